/*
 * Manages the root's table of named objects, which its processes share. Entries hang in hash
 * buckets, and each has a list of holders that counts holds per process. FindNamed finds or makes
 * an entry, RegisterProxy adds this process's hold and remembers its object, and the StateHolder
 * destructor gives the hold back, freeing the entry with the last one. Holds left by processes
 * that ended are dropped when a lookup meets them or when space runs out. Links are an index plus
 * one, with 0 as the end, and the code relies on the kernel lock throughout.
 */
#include "platform/kernel/NamedObject.h"

#include <cstring>
#include <mutex>
#include <string_view>
#include <unistd.h>
#include <unordered_map>

#include "platform/base/Trace.h"

namespace zu::kernel::detail {
namespace {

// Constant-initialised: named objects are made from static constructors of other files too.
constexpr std::u16string_view kGlobal = u"Global\\";
constexpr std::u16string_view kLocal = u"Local\\";
constexpr std::u16string_view kSession = u"Session\\";

// This process's object per named entry (by serial). Guarded by the kernel lock.
std::unordered_map<std::uint64_t, std::weak_ptr<KernelObject>>& Proxies() {
  // Weak pointers, so that the table does not itself keep objects, and thus their holds, alive.
  static auto* map = new std::unordered_map<std::uint64_t, std::weak_ptr<KernelObject>>;
  return *map;
}

// The system reuses process ids, so the start time is needed to tell a holder from a later process
// with the same id.
bool SameProcess(const ProcessId& a, const ProcessId& b) { return a.pid == b.pid && a.startTime == b.startTime; }

std::uint32_t IndexOf(const RootSegment& seg, const NamedEntry& e) {
  return static_cast<std::uint32_t>(&e - seg.entries);
}

// Returns the bucket's head by reference so that callers can relink it. The units are hashed as
// they stand, which makes names that differ in case different names.
std::uint32_t& Bucket(RootSegment& seg, const char16_t* name, std::uint32_t length) {
  std::uint32_t h = 2166136261u;  // FNV-1a over the UTF-16 units
  for (std::uint32_t i = 0; i < length; ++i) h = (h ^ name[i]) * 16777619u;
  return seg.buckets[h % kNameBuckets];
}

void FreeHolder(RootSegment& seg, std::uint32_t link) {
  Holder& h = seg.holderPool[link - 1];
  h.count = 0;
  h.next = seg.freeHolders;
  seg.freeHolders = link;
}

// Unlinks the holders of `e` for which `drop` is true and frees them.
template <class Drop>
void DropHolders(RootSegment& seg, NamedEntry& e, Drop drop) {
  // Walks the links themselves and not the holders, so removing the first needs no special case.
  for (std::uint32_t* link = &e.holders; *link;) {
    Holder& h = seg.holderPool[*link - 1];
    if (!drop(h)) {
      link = &h.next;
      continue;
    }
    // Saved first, because the next statement overwrites the link that names the holder being
    // freed.
    std::uint32_t gone = *link;
    *link = h.next;
    FreeHolder(seg, gone);
  }
}

void FreeEntry(NamedEntry& e) {
  RootSegment& seg = Segment();
  // For a mapping of a caller's file this path is a symbolic link, so the file itself stays.
  // Processes that already have a section's data open or mapped keep it.
  if (e.kind == static_cast<std::uint32_t>(ObjectKind::Mapping)) ::unlink(MappingDataPath(e.serial).c_str());
  DropHolders(seg, e, [](const Holder&) { return true; });
  const std::uint32_t self = IndexOf(seg, e) + 1;
  // The bucket is computed again from the stored name, which therefore has to stay intact until
  // the entry is unlinked.
  for (std::uint32_t* link = &Bucket(seg, e.name, e.nameLength); *link; link = &seg.entries[*link - 1].next) {
    if (*link == self) {
      *link = e.next;
      break;
    }
  }
  e.used = 0;
  // The same field chains both buckets and free entries, so it may be reused only once the bucket
  // no longer leads here.
  e.next = seg.freeEntries;
  seg.freeEntries = self;
}

// Whether processes live, each asked about once: a sweep of the whole table meets a process in many entries.
class Liveness {
 public:
  bool Alive(const ProcessId& p) {
    auto [it, fresh] = m_known.try_emplace(p.pid, p.startTime, false);
    // A known pid with another start time is a different process, so it is asked about afresh and
    // replaces the old answer.
    if (fresh || it->second.first != p.startTime) it->second = {p.startTime, ProcessAlive(p)};
    return it->second.second;
  }

 private:
  std::unordered_map<std::int32_t, std::pair<std::uint64_t, bool>> m_known;
};

// True when a process still holds the entry. Holders that have ended are dropped on the way, up to the first
// that lives: the answer needs no more, and this process's own hold answers without a system call.
bool Held(NamedEntry& e, Liveness& live) {
  RootSegment& seg = Segment();
  const ProcessId& self = SelfProcess();
  for (std::uint32_t link = e.holders; link; link = seg.holderPool[link - 1].next) {
    const Holder& h = seg.holderPool[link - 1];
    if (h.count > 0 && SameProcess(h.process, self)) return true;
  }
  bool held = false;
  // With holders A (ended), B (alive) and C (ended), A is dropped, B settles the answer and C
  // stays for a later pass.
  DropHolders(seg, e, [&](const Holder& h) {
    if (held) return false;
    held = h.count > 0 && live.Alive(h.process);
    return !held;
  });
  return held;
}

// Every hold of a process that has ended, in every entry (when the pool of holds is exhausted).
void SweepAllHolders(RootSegment& seg) {
  Liveness live;
  // An entry may be left here without holders. It is not freed at once, but Held answers false for
  // it at the next lookup or when the table is full.
  for (std::uint32_t i = 0; i < seg.entriesUsed; ++i) {
    NamedEntry& e = seg.entries[i];
    if (e.used) DropHolders(seg, e, [&](const Holder& h) { return h.count == 0 || !live.Alive(h.process); });
  }
}

std::uint32_t TakeHolder(RootSegment& seg) {
  if (seg.freeHolders) {
    std::uint32_t link = seg.freeHolders;
    seg.freeHolders = seg.holderPool[link - 1].next;
    return link;
  }
  // The count after the increment is already the link form: the first call returns 1, which stands
  // for holderPool[0].
  if (seg.holdersUsed < kMaxHolders) return ++seg.holdersUsed;
  return 0;
}

// A process has one record per entry and counts its further holds in it. False means the pool is
// full even after holds of ended processes were swept.
bool AddHolder(NamedEntry& e) {
  RootSegment& seg = Segment();
  const ProcessId& self = SelfProcess();
  for (std::uint32_t link = e.holders; link; link = seg.holderPool[link - 1].next) {
    Holder& h = seg.holderPool[link - 1];
    if (SameProcess(h.process, self)) {
      ++h.count;
      return true;
    }
  }
  std::uint32_t link = TakeHolder(seg);
  if (!link) {
    SweepAllHolders(seg);
    link = TakeHolder(seg);
  }
  if (!link) {
    zu::trace::Line(zu::trace::Channel::Kernel, "named objects: all %u holds of the root are taken",
                    static_cast<unsigned>(kMaxHolders));
    return false;
  }
  Holder& h = seg.holderPool[link - 1];
  h.process = self;
  h.count = 1;
  // Read after the sweep, which may have shortened this entry's list.
  h.next = e.holders;
  e.holders = link;
  return true;
}

bool Matches(const NamedEntry& e, const std::u16string& key) {
  return e.used && e.nameLength == key.size() && std::memcmp(e.name, key.data(), key.size() * sizeof(char16_t)) == 0;
}

// The slot returned may still contain an earlier object's data; FindNamed clears it.
NamedEntry* TakeEntry(RootSegment& seg) {
  if (seg.freeEntries) {
    NamedEntry* e = &seg.entries[seg.freeEntries - 1];
    seg.freeEntries = e->next;
    return e;
  }
  if (seg.entriesUsed < kMaxNamedObjects) return &seg.entries[seg.entriesUsed++];
  return nullptr;
}

NamedEntry* FreeSlot(RootSegment& seg) {
  if (NamedEntry* e = TakeEntry(seg)) return e;
  // A full table: reclaim entries whose holders all ended without closing them.
  Liveness live;
  for (std::uint32_t i = 0; i < seg.entriesUsed; ++i) {
    NamedEntry& e = seg.entries[i];
    // FreeEntry puts the slot on the free list, where the second TakeEntry finds it.
    if (e.used && !Held(e, live)) FreeEntry(e);
  }
  if (NamedEntry* e = TakeEntry(seg)) return e;
  zu::trace::Line(zu::trace::Channel::Kernel, "named objects: all %u entries of the root are in use",
                  static_cast<unsigned>(kMaxNamedObjects));
  return nullptr;
}

}  // namespace

StateHolder::~StateHolder() {
  if (!m_entry) return;
  LockKernel();
  NamedEntry& e = *m_entry;
  // The slot may have been freed and given to another object since; the serial shows whether it is
  // still the one this holder was bound to.
  if (e.used && e.serial == m_serial) {
    RootSegment& seg = Segment();
    const ProcessId& self = SelfProcess();
    // Counts down this process's record and drops it only at zero: from 2 it goes to 1 and the
    // entry stays held.
    DropHolders(seg, e, [&](Holder& h) { return SameProcess(h.process, self) && --h.count == 0; });
    if (!e.holders) FreeEntry(e);
  }
  auto it = Proxies().find(m_serial);
  // Between this object's last reference and the lock, another thread may have registered a new
  // object under the same serial; that live one has to stay.
  if (it != Proxies().end() && it->second.expired()) Proxies().erase(it);
  UnlockKernel();
}

// Brings equivalent names to one key: "Foo", "Local\Foo" and "Session\1\Foo" all give "Local\Foo",
// while "Global\Foo" stays apart. A null or empty name succeeds with an empty key, which callers
// take as unnamed.
DWORD NameKey(LPCWSTR name, std::u16string& key) {
  key.clear();
  if (!name || !*name) return 0;
  std::u16string n(name);
  if (n.size() > kMaxNameLength) return ERROR_FILENAME_EXCED_RANGE;
  std::u16string prefix(kLocal);
  std::u16string rest = n;
  if (n.compare(0, kGlobal.size(), kGlobal) == 0) {
    prefix = kGlobal;
    rest = n.substr(kGlobal.size());
  } else if (n.compare(0, kLocal.size(), kLocal) == 0) {
    rest = n.substr(kLocal.size());
  } else if (n.compare(0, kSession.size(), kSession) == 0) {
    // "Session\<n>\name": this layer has one session, the local namespace.
    size_t slash = n.find(u'\\', kSession.size());
    if (slash == std::u16string::npos) return ERROR_PATH_NOT_FOUND;
    rest = n.substr(slash + 1);
  }
  // A prefix with nothing after it, such as "Global\", ends here.
  if (rest.empty()) return ERROR_INVALID_NAME;
  if (rest.find(u'\\') != std::u16string::npos) return ERROR_PATH_NOT_FOUND;
  key = prefix + rest;
  return 0;
}

// Call with the kernel lock held and keep it until the result has been used, since the entry
// pointer leads into the shared table.
NamedLookup FindNamed(const std::u16string& key, ObjectKind kind, bool create) {
  NamedLookup r;
  RootSegment& seg = Segment();
  const std::uint32_t length = static_cast<std::uint32_t>(key.size());
  for (std::uint32_t link = Bucket(seg, key.data(), length); link; link = seg.entries[link - 1].next) {
    NamedEntry& e = seg.entries[link - 1];
    if (!Matches(e, key)) continue;
    Liveness live;
    if (!Held(e, live)) {
      FreeEntry(e);  // everyone who held it has ended: the object is gone
      break;
    }
    // All kinds share one namespace, so a name held by an object of another kind is an error even
    // when creating.
    if (e.kind != static_cast<std::uint32_t>(kind)) {
      r.error = ERROR_INVALID_HANDLE;
      return r;
    }
    r.existed = true;
    r.entry = &e;
    auto it = Proxies().find(e.serial);
    // A null proxy beside existed means that this process has no live object for the entry, and
    // the caller must build one.
    if (it != Proxies().end()) r.proxy = it->second.lock();
    return r;
  }
  if (!create) {
    r.error = ERROR_FILE_NOT_FOUND;
    return r;
  }
  NamedEntry* e = FreeSlot(seg);
  if (!e) {
    r.error = ERROR_NOT_ENOUGH_MEMORY;
    return r;
  }
  std::memset(static_cast<void*>(e), 0, sizeof *e);
  e->kind = static_cast<std::uint32_t>(kind);
  // Serials count upwards and are not handed out again when a slot is, so they tell apart
  // successive objects in one slot or under one name.
  e->serial = seg.nextSerial++;
  e->nameLength = length;
  std::memcpy(e->name, key.data(), key.size() * sizeof(char16_t));
  std::uint32_t& bucket = Bucket(seg, e->name, length);
  e->next = bucket;
  bucket = IndexOf(seg, *e) + 1;
  e->used = 1;
  // The new entry has no holder yet. Before releasing the lock the caller must register one or
  // discard the entry, or the next lookup will free it as abandoned.
  r.entry = e;
  return r;
}

bool RegisterProxy(NamedEntry* entry, const std::shared_ptr<KernelObject>& object) {
  if (!AddHolder(*entry)) return false;
  // Replaces an expired pointer left under the same serial, if there is one.
  Proxies()[entry->serial] = object;
  return true;
}

// For a new entry whose object could not be completed; a mapping's data file goes with it.
void DiscardEntry(NamedEntry* entry) { FreeEntry(*entry); }

// Built from the serial and not the name, so characters in the name cannot affect the path: serial
// 7 gives "map-7" in the segment's directory.
std::string MappingDataPath(std::uint64_t serial) { return SegmentDir() + "/map-" + std::to_string(serial); }

}  // namespace zu::kernel::detail
