/*
 * Carries out key and value operations on OpenKey handles, which hold a root, a path and an id
 * instead of a pointer, so the key is looked up again on every call. Each public function chooses
 * its route by the root. The user and machine roots go straight to their HiveStore; the classes
 * root is a view computed from Software\Classes in both hives; the users root is an empty key that
 * refuses changes. An operation on the classes view is made of several separate hive calls, so it
 * is not one atomic step.
 */
#include "platform/registry/KeyOps.h"

#include <algorithm>

#include "platform/registry/HiveStore.h"
#include "platform/registry/KeyName.h"

namespace zu::reg {
namespace {

const std::vector<std::u16string>& ClassesPrefix() {
  static const std::vector<std::u16string> prefix{u"Software", u"Classes"};
  return prefix;
}

std::vector<std::u16string> Join(const std::vector<std::u16string>& a, const std::vector<std::u16string>& b) {
  std::vector<std::u16string> r(a);
  r.insert(r.end(), b.begin(), b.end());
  return r;
}

// Every root but CurrentUser maps to the machine hive, so ClassesRoot and Users must be sorted out
// before this is called.
HiveId HiveOf(RootKind root) {
  return root == RootKind::CurrentUser ? HiveId::User : HiveId::Machine;
}

bool IsHive(RootKind root) {
  return root == RootKind::CurrentUser || root == RootKind::LocalMachine;
}

// The key of the classes view in one of the two hives.
OpenKey Side(const OpenKey& classesKey, RootKind hive) {
  // The id is 0, which FindById takes as any key: a handle on the view follows its path and does
  // not notice that a key was deleted and made again.
  return OpenKey{hive, Join(ClassesPrefix(), classesKey.path), 0, classesKey.access};
}

// ERROR_SUCCESS when the key is there, ERROR_FILE_NOT_FOUND when not, or the hive's failure.
DWORD Probe(RootKind hive, const std::vector<std::u16string>& path) {
  return HiveStore::For(HiveOf(hive)).Read([&](const Hive& h) -> DWORD {
    return h.Find(path) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
  });
}

// Copies names, times and values out, so the snapshot stays valid after the store's lock is
// released and the hive changes.
void Fill(const Key& k, KeySnapshot& out) {
  out.lastWrite = k.lastWrite;
  out.subkeys.clear();
  out.subkeys.reserve(k.subkeys.size());
  for (auto& s : k.subkeys) out.subkeys.push_back(SubkeyInfo{s->name, s->lastWrite});
  out.values = k.values;
}

// The id check makes a key that was deleted and created again under the same name report
// ERROR_KEY_DELETED.
DWORD SnapshotHive(const OpenKey& key, KeySnapshot& out) {
  return HiveStore::For(HiveOf(key.root)).Read([&](const Hive& h) -> DWORD {
    const Key* k = h.FindById(key.path, key.id);
    if (!k) return ERROR_KEY_DELETED;
    Fill(*k, out);
    return ERROR_SUCCESS;
  });
}

// The user's entries first; the machine's add what the user's lack.
void Merge(const KeySnapshot& user, const KeySnapshot& machine, KeySnapshot& out) {
  out.lastWrite = std::max(user.lastWrite, machine.lastWrite);
  out.subkeys = user.subkeys;
  for (auto& s : machine.subkeys) {
    // Inserting at the lower bound keeps the merged list in folded-name order. User keys {b, d}
    // and machine keys {A, B, c} give A, b, c, d, with the user's entry kept for b.
    auto pos =
        std::lower_bound(out.subkeys.begin(), out.subkeys.end(), s,
                         [](const SubkeyInfo& a, const SubkeyInfo& b) { return CompareNames(a.name, b.name) < 0; });
    if (pos == out.subkeys.end() || !NamesEqual(pos->name, s.name)) out.subkeys.insert(pos, s);
  }
  out.values = user.values;
  for (auto& v : machine.values) {
    // Values have no sorted order, so the machine's are appended after the user's in their own
    // order, skipping names the user's side already has in any case.
    bool shadowed = std::any_of(user.values.begin(), user.values.end(),
                                [&](const Value& u) { return NamesEqual(u.name, v.name); });
    if (!shadowed) out.values.push_back(v);
  }
}

DWORD SnapshotClasses(const OpenKey& key, KeySnapshot& out) {
  KeySnapshot user, machine;
  DWORD eu = SnapshotHive(Side(key, RootKind::CurrentUser), user);
  DWORD em = SnapshotHive(Side(key, RootKind::LocalMachine), machine);
  // A key missing on one side is normal for the view, and its snapshot just stays empty; any other
  // failure, such as an unreadable hive, fails the whole call.
  if (eu != ERROR_SUCCESS && eu != ERROR_KEY_DELETED) return eu;
  if (em != ERROR_SUCCESS && em != ERROR_KEY_DELETED) return em;
  // With an empty path this falls through to an empty snapshot, since the root of the view exists
  // even when neither hive has Software\Classes.
  if (eu != ERROR_SUCCESS && em != ERROR_SUCCESS && !key.path.empty()) return ERROR_KEY_DELETED;
  Merge(user, machine, out);
  return ERROR_SUCCESS;
}

// The classes key exists in either hive (the root of the view always does).
DWORD ProbeClasses(const std::vector<std::u16string>& path, bool& inUser, bool& inMachine) {
  inUser = inMachine = false;
  DWORD eu = Probe(RootKind::CurrentUser, Join(ClassesPrefix(), path));
  DWORD em = Probe(RootKind::LocalMachine, Join(ClassesPrefix(), path));
  // Only a plain "not there" counts as absent. A hive that cannot be read must not pass for one
  // without the key, or callers would choose a side on false grounds.
  if (eu != ERROR_SUCCESS && eu != ERROR_FILE_NOT_FOUND) return eu;
  if (em != ERROR_SUCCESS && em != ERROR_FILE_NOT_FOUND) return em;
  inUser = eu == ERROR_SUCCESS;
  inMachine = em == ERROR_SUCCESS;
  return ERROR_SUCCESS;
}

// Walks from the parent, checked by its id, and returns the id of the key reached. With no names
// it gives a handle to the parent itself. The access field comes back as 0, not the parent's.
DWORD OpenInHive(const OpenKey& parent, const std::vector<std::u16string>& names, OpenKey& out) {
  return HiveStore::For(HiveOf(parent.root)).Read([&](const Hive& h) -> DWORD {
    const Key* k = h.FindById(parent.path, parent.id);
    if (!k) return ERROR_KEY_DELETED;
    std::vector<std::u16string> path = parent.path;
    for (auto& n : names) {
      k = k->FindSubkey(n);
      if (!k) return ERROR_FILE_NOT_FOUND;
      // The stored spelling goes into the path, not the one the caller typed.
      path.push_back(k->name);
    }
    out = OpenKey{parent.root, std::move(path), k->id, 0};
    return ERROR_SUCCESS;
  });
}

// Walks the names under the hive's lock and makes the ones that are missing. The results are set
// before the file is written, so out and created mean something only when the call returns
// ERROR_SUCCESS.
DWORD CreateInHive(const OpenKey& parent, const std::vector<std::u16string>& names, bool mayCreate, OpenKey& out,
                   bool& created) {
  if (parent.path.size() + names.size() > ZU_REG_MAX_DEPTH) return ERROR_INVALID_PARAMETER;
  return HiveStore::For(HiveOf(parent.root)).Write([&](Hive& h, bool& changed) -> DWORD {
    Key* k = h.FindById(parent.path, parent.id);
    if (!k) return ERROR_KEY_DELETED;
    std::vector<std::u16string> path = parent.path;
    for (auto& n : names) {
      Key* next = k->FindSubkey(n);
      if (!next) {
        // Checked only at a missing name, so a path that exists in full opens without the right to
        // create. Nothing has been changed yet when this returns.
        if (!mayCreate) return ERROR_ACCESS_DENIED;
        auto fresh = std::make_unique<Key>();
        fresh->name = n;
        fresh->id = h.nextId++;
        Touch(*fresh);
        // Only the first missing name hangs under a key that existed before; the further parents
        // were made and stamped in this same call. Creating a\b\c where only a exists touches a
        // and makes b and c.
        if (!changed) Touch(*k);
        // Taken before ownership moves into the list; the key itself stays where it is on the
        // heap, so the pointer remains good.
        next = fresh.get();
        k->subkeys.insert(k->subkeys.begin() + static_cast<std::ptrdiff_t>(k->SubkeyPosition(n)), std::move(fresh));
        changed = true;
      }
      path.push_back(next->name);
      k = next;
    }
    // True when at least one key was made. It is false when another process created the whole path
    // between the caller's look and this lock.
    created = changed;
    out = OpenKey{parent.root, std::move(path), k->id, 0};
    return ERROR_SUCCESS;
  });
}

DWORD WriteInHive(const OpenKey& key, std::u16string_view name, DWORD type, const std::vector<BYTE>& data) {
  return HiveStore::For(HiveOf(key.root)).Write([&](Hive& h, bool& changed) -> DWORD {
    Key* k = h.FindById(key.path, key.id);
    if (!k) return ERROR_KEY_DELETED;
    if (Value* v = k->FindValue(name)) {
      // An existing value keeps its place in the list and the spelling of its name; only type and
      // data are replaced.
      v->type = type;
      v->data = data;
    } else {
      k->values.push_back(Value{std::u16string(name), type, data});
    }
    Touch(*k);
    // Set even when the new data equals the old, so each successful call moves the last-write time
    // and writes the file.
    changed = true;
    return ERROR_SUCCESS;
  });
}

DWORD RemoveValueInHive(const OpenKey& key, std::u16string_view name) {
  return HiveStore::For(HiveOf(key.root)).Write([&](Hive& h, bool& changed) -> DWORD {
    Key* k = h.FindById(key.path, key.id);
    if (!k) return ERROR_KEY_DELETED;
    auto it =
        std::find_if(k->values.begin(), k->values.end(), [&](const Value& v) { return NamesEqual(v.name, name); });
    // Returning with changed unset means the file is not written.
    if (it == k->values.end()) return ERROR_FILE_NOT_FOUND;
    k->values.erase(it);
    Touch(*k);
    changed = true;
    return ERROR_SUCCESS;
  });
}

// Finds the target below the handle's key and removes it or empties it, depending on the mode. The
// parent is tracked along the way because removal takes place in the parent's list.
DWORD RemoveKeyInHive(const OpenKey& key, const std::vector<std::u16string>& names, DeleteMode mode) {
  return HiveStore::For(HiveOf(key.root)).Write([&](Hive& h, bool& changed) -> DWORD {
    Key* target = h.FindById(key.path, key.id);
    if (!target) return ERROR_KEY_DELETED;
    Key* parent = nullptr;
    // With no names the target is the handle's own key, so its parent is found by dropping the
    // last path element. For a hive's root there is none and parent stays null.
    if (names.empty() && !key.path.empty())
      parent = h.Find(std::vector<std::u16string>(key.path.begin(), key.path.end() - 1));
    for (auto& n : names) {
      parent = target;
      target = target->FindSubkey(n);
      if (!target) return ERROR_FILE_NOT_FOUND;
    }
    if (mode == DeleteMode::Contents) {
      // Emptying a key that is already empty succeeds without a write or a new time.
      if (target->subkeys.empty() && target->values.empty()) return ERROR_SUCCESS;
      // The key itself stays with its id, so handles to it go on working, while those to its
      // former sub-keys get ERROR_KEY_DELETED.
      target->subkeys.clear();
      target->values.clear();
      Touch(*target);
      changed = true;
      return ERROR_SUCCESS;
    }
    if (!parent) return ERROR_ACCESS_DENIED;  // a hive's root stays
    if (mode == DeleteMode::KeyOnly && !target->subkeys.empty()) return ERROR_ACCESS_DENIED;
    auto& list = parent->subkeys;
    // The list owns its keys, so erasing this entry frees the whole subtree; target must not be
    // used afterwards.
    list.erase(
        std::find_if(list.begin(), list.end(), [&](const std::unique_ptr<Key>& k) { return k.get() == target; }));
    Touch(*parent);
    changed = true;
    return ERROR_SUCCESS;
  });
}

// Where a change to an existing classes key goes.
DWORD ClassesWriteSide(const OpenKey& key, OpenKey& side) {
  if (key.path.empty()) {
    // The view's root is HKLM's (made when HKLM has no Software\Classes yet).
    OpenKey machineRoot{RootKind::LocalMachine, {}, 0, 0};
    bool created = false;
    return CreateInHive(machineRoot, ClassesPrefix(), true, side, created);
  }
  bool inUser = false, inMachine = false;
  if (DWORD e = ProbeClasses(key.path, inUser, inMachine)) return e;
  // The handle's key was there when it was opened, so finding it in neither hive means it has been
  // deleted since.
  if (!inUser && !inMachine) return ERROR_KEY_DELETED;
  side = Side(key, inMachine ? RootKind::LocalMachine : RootKind::CurrentUser);
  return ERROR_SUCCESS;
}

DWORD CreateClasses(const OpenKey& parent, const std::vector<std::u16string>& names, bool mayCreate, OpenKey& out,
                    bool& created) {
  std::vector<std::u16string> full = Join(parent.path, names);
  bool inUser = false, inMachine = false;
  if (DWORD e = ProbeClasses(parent.path, inUser, inMachine)) return e;
  if (!inUser && !inMachine && !parent.path.empty()) return ERROR_KEY_DELETED;
  // The root of the view needs no creation, and created keeps the false that CreateSubkey gave it.
  if (full.empty()) {
    out = OpenKey{RootKind::ClassesRoot, {}, 0, 0};
    return ERROR_SUCCESS;
  }
  // The deepest key on the way decides the hive; the view's root counts as HKLM's.
  RootKind hive = RootKind::LocalMachine;
  // Tries the full path first and then ever shorter ones. For a\b\c with only a present, and only
  // in the user's hive, it probes a\b\c, a\b and a, then makes b and c in the user's hive.
  for (size_t depth = full.size(); depth > 0; --depth) {
    std::vector<std::u16string> prefix(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(depth));
    if (DWORD e = ProbeClasses(prefix, inUser, inMachine)) return e;
    if (inUser || inMachine) {
      if (depth == full.size()) {
        out = OpenKey{RootKind::ClassesRoot, full, 0, 0};
        created = false;
        return ERROR_SUCCESS;
      }
      hive = inMachine ? RootKind::LocalMachine : RootKind::CurrentUser;
      break;
    }
  }
  OpenKey hiveRoot{hive, {}, 0, 0};
  OpenKey ignored;
  // Starts at the hive's own root, so a missing Software\Classes is made on the way. Its two names
  // count towards the depth limit in CreateInHive.
  if (DWORD e = CreateInHive(hiveRoot, Join(ClassesPrefix(), full), mayCreate, ignored, created)) return e;
  out = OpenKey{RootKind::ClassesRoot, full, 0, 0};
  return ERROR_SUCCESS;
}

// Runs a deletion on both hives of the view: done when either did it.
template <class Op>
DWORD OnBothSides(const OpenKey& key, Op op) {
  DWORD eu = op(Side(key, RootKind::CurrentUser));
  DWORD em = op(Side(key, RootKind::LocalMachine));
  if (eu == ERROR_SUCCESS || em == ERROR_SUCCESS) return ERROR_SUCCESS;
  for (DWORD e : {eu, em})
    if (e != ERROR_FILE_NOT_FOUND && e != ERROR_KEY_DELETED) return e;
  // The root of the view cannot have been deleted, so when both hives lack Software\Classes the
  // answer is that the item was not found.
  if (eu == ERROR_FILE_NOT_FOUND || em == ERROR_FILE_NOT_FOUND || key.path.empty()) return ERROR_FILE_NOT_FOUND;
  return ERROR_KEY_DELETED;
}

}  // namespace

DWORD SnapshotKey(const OpenKey& key, KeySnapshot& out) {
  // Cleared first, so old content of the caller's object does not survive; for the users root this
  // empty snapshot is the result.
  out = KeySnapshot();
  switch (key.root) {
    case RootKind::ClassesRoot:
      return SnapshotClasses(key, out);
    case RootKind::Users:
      return ERROR_SUCCESS;
    case RootKind::CurrentUser:
    case RootKind::LocalMachine:
      return SnapshotHive(key, out);
  }
  return ERROR_INVALID_HANDLE;
}

DWORD ReadValue(const OpenKey& key, std::u16string_view name, Value& out) {
  if (IsHive(key.root)) {
    // One value copied, not the key's whole list.
    return HiveStore::For(HiveOf(key.root)).Read([&](const Hive& h) -> DWORD {
      const Key* k = h.FindById(key.path, key.id);
      if (!k) return ERROR_KEY_DELETED;
      const Value* v = k->FindValue(name);
      if (!v) return ERROR_FILE_NOT_FOUND;
      out = *v;
      return ERROR_SUCCESS;
    });
  }
  KeySnapshot snap;
  if (DWORD e = SnapshotKey(key, snap)) return e;
  // The merged list leaves out machine values hidden by the user's, so at most one entry matches
  // and the user's wins.
  for (auto& v : snap.values)
    if (NamesEqual(v.name, name)) {
      out = v;
      return ERROR_SUCCESS;
    }
  return ERROR_FILE_NOT_FOUND;
}

DWORD OpenSubkey(const OpenKey& parent, const std::vector<std::u16string>& names, OpenKey& out) {
  if (IsHive(parent.root)) return OpenInHive(parent, names, out);
  if (parent.root == RootKind::Users) {
    if (!names.empty()) return ERROR_FILE_NOT_FOUND;
    out = OpenKey{RootKind::Users, {}, 0, 0};
    return ERROR_SUCCESS;
  }
  bool inUser = false, inMachine = false;
  if (DWORD e = ProbeClasses(parent.path, inUser, inMachine)) return e;
  // The parent is probed separately to tell a deleted parent (ERROR_KEY_DELETED) from a missing
  // sub-key (ERROR_FILE_NOT_FOUND).
  if (!inUser && !inMachine && !parent.path.empty()) return ERROR_KEY_DELETED;
  std::vector<std::u16string> full = Join(parent.path, names);
  if (DWORD e = ProbeClasses(full, inUser, inMachine)) return e;
  if (!inUser && !inMachine && !full.empty()) return ERROR_FILE_NOT_FOUND;
  // The path keeps the caller's spelling, and the id stays 0 because the view may stand for a key
  // in each hive.
  out = OpenKey{RootKind::ClassesRoot, std::move(full), 0, 0};
  return ERROR_SUCCESS;
}

DWORD CreateSubkey(const OpenKey& parent, const std::vector<std::u16string>& names, bool mayCreate, OpenKey& out,
                   bool& created) {
  created = false;
  if (parent.root == RootKind::Users) {
    if (!names.empty()) return ERROR_ACCESS_DENIED;
    out = OpenKey{RootKind::Users, {}, 0, 0};
    return ERROR_SUCCESS;
  }
  if (parent.root == RootKind::ClassesRoot) return CreateClasses(parent, names, mayCreate, out, created);
  // Opening an existing key needs no write (and works on a hive this process may not write).
  DWORD e = OpenInHive(parent, names, out);
  // Success returns here too, with created still false. Only a missing name goes on to the locked
  // walk, which looks again from the parent.
  if (e != ERROR_FILE_NOT_FOUND) return e;
  return CreateInHive(parent, names, mayCreate, out, created);
}

DWORD WriteValue(const OpenKey& key, std::u16string_view name, DWORD type, const std::vector<BYTE>& data) {
  switch (key.root) {
    case RootKind::Users:
      return ERROR_ACCESS_DENIED;
    case RootKind::ClassesRoot: {
      OpenKey side;
      if (DWORD e = ClassesWriteSide(key, side)) return e;
      return WriteInHive(side, name, type, data);
    }
    case RootKind::CurrentUser:
    case RootKind::LocalMachine:
      return WriteInHive(key, name, type, data);
  }
  return ERROR_INVALID_HANDLE;
}

DWORD RemoveValue(const OpenKey& key, std::u16string_view name) {
  switch (key.root) {
    case RootKind::Users:
      return ERROR_ACCESS_DENIED;
    case RootKind::ClassesRoot:
      // Both hives are cleared, because removing only the user's value would let a machine value
      // of the same name show through the view.
      return OnBothSides(key, [&](const OpenKey& side) { return RemoveValueInHive(side, name); });
    case RootKind::CurrentUser:
    case RootKind::LocalMachine:
      return RemoveValueInHive(key, name);
  }
  return ERROR_INVALID_HANDLE;
}

DWORD RemoveSubkey(const OpenKey& key, const std::vector<std::u16string>& names, DeleteMode mode) {
  switch (key.root) {
    case RootKind::Users:
      return ERROR_ACCESS_DENIED;
    case RootKind::ClassesRoot: {
      // The view's root can be emptied but not removed.
      if (names.empty() && key.path.empty() && mode != DeleteMode::Contents) return ERROR_ACCESS_DENIED;
      // The merged view is checked before either side is touched. If only the machine's key had
      // sub-keys, the user's would otherwise be deleted, the machine's refused, and the call
      // reported as done.
      if (mode == DeleteMode::KeyOnly) {
        // Sub-keys in either hive keep the key.
        OpenKey target;
        if (DWORD e = OpenSubkey(key, names, target)) return e;
        KeySnapshot snap;
        if (DWORD e = SnapshotKey(target, snap)) return e;
        if (!snap.subkeys.empty()) return ERROR_ACCESS_DENIED;
      }
      return OnBothSides(key, [&](const OpenKey& side) { return RemoveKeyInHive(side, names, mode); });
    }
    case RootKind::CurrentUser:
    case RootKind::LocalMachine:
      return RemoveKeyInHive(key, names, mode);
  }
  return ERROR_INVALID_HANDLE;
}

DWORD FlushHives(const OpenKey& key) {
  switch (key.root) {
    case RootKind::Users:
      return ERROR_SUCCESS;
    case RootKind::ClassesRoot:
      // A failure here returns at once, before the machine's hive is flushed.
      if (DWORD e = HiveStore::For(HiveId::User).Flush()) return e;
      return HiveStore::For(HiveId::Machine).Flush();
    case RootKind::CurrentUser:
    case RootKind::LocalMachine:
      return HiveStore::For(HiveOf(key.root)).Flush();
  }
  return ERROR_INVALID_HANDLE;
}

}  // namespace zu::reg
