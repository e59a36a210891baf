#include "platform/kernel/NamedObject.h"

#include <cstring>
#include <mutex>
#include <string_view>
#include <unistd.h>
#include <unordered_map>

namespace zu::kernel::detail {
namespace {

// Constant-initialised: named objects are made from static constructors of other files too.
constexpr std::u16string_view kGlobal = u"Global\\";
constexpr std::u16string_view kLocal = u"Local\\";
constexpr std::u16string_view kSession = u"Session\\";

// This process's object per named entry (by serial). Guarded by the kernel lock.
std::unordered_map<std::uint64_t, std::weak_ptr<KernelObject>>& Proxies() {
  static auto* map = new std::unordered_map<std::uint64_t, std::weak_ptr<KernelObject>>;
  return *map;
}

bool SameProcess(const ProcessId& a, const ProcessId& b) { return a.pid == b.pid && a.startTime == b.startTime; }

void FreeEntry(NamedEntry& e) {
  if (e.kind == static_cast<std::uint32_t>(ObjectKind::Mapping)) ::unlink(MappingDataPath(e.serial).c_str());
  e.used = 0;
}

// Drops holders that have ended; true when someone still holds the entry.
bool SweepHolders(NamedEntry& e) {
  bool held = false;
  for (Holder& h : e.holders) {
    if (h.count == 0) continue;
    if (!ProcessAlive(h.process)) h.count = 0;
    else held = true;
  }
  return held;
}

bool AddHolder(NamedEntry& e) {
  const ProcessId& self = SelfProcess();
  Holder* free = nullptr;
  for (Holder& h : e.holders) {
    if (h.count > 0 && SameProcess(h.process, self)) {
      ++h.count;
      return true;
    }
    if (h.count == 0 && !free) free = &h;
  }
  if (!free) {
    SweepHolders(e);
    for (Holder& h : e.holders)
      if (h.count == 0) free = &h;
  }
  if (!free) return false;
  free->process = self;
  free->count = 1;
  return true;
}

bool Matches(const NamedEntry& e, const std::u16string& key) {
  return e.used && e.nameLength == key.size() && std::memcmp(e.name, key.data(), key.size() * sizeof(char16_t)) == 0;
}

NamedEntry* FreeSlot(RootSegment& seg) {
  for (NamedEntry& e : seg.entries)
    if (!e.used) return &e;
  // A full table: reclaim entries whose holders all ended without closing them.
  NamedEntry* found = nullptr;
  for (NamedEntry& e : seg.entries) {
    if (!SweepHolders(e)) {
      FreeEntry(e);
      if (!found) found = &e;
    }
  }
  return found;
}

}  // namespace

StateHolder::~StateHolder() {
  if (!m_entry) return;
  LockKernel();
  NamedEntry& e = *m_entry;
  if (e.used && e.serial == m_serial) {
    const ProcessId& self = SelfProcess();
    bool held = false;
    for (Holder& h : e.holders) {
      if (h.count > 0 && SameProcess(h.process, self)) --h.count;
      if (h.count > 0) held = true;
    }
    if (!held) FreeEntry(e);
  }
  auto it = Proxies().find(m_serial);
  if (it != Proxies().end() && it->second.expired()) Proxies().erase(it);
  UnlockKernel();
}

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
  if (rest.empty()) return ERROR_INVALID_NAME;
  if (rest.find(u'\\') != std::u16string::npos) return ERROR_PATH_NOT_FOUND;
  key = prefix + rest;
  return 0;
}

NamedLookup FindNamed(const std::u16string& key, ObjectKind kind, bool create) {
  NamedLookup r;
  RootSegment& seg = Segment();
  for (NamedEntry& e : seg.entries) {
    if (!Matches(e, key)) continue;
    if (!SweepHolders(e)) {
      FreeEntry(e);  // everyone who held it has ended: the object is gone
      break;
    }
    if (e.kind != static_cast<std::uint32_t>(kind)) {
      r.error = ERROR_INVALID_HANDLE;
      return r;
    }
    r.existed = true;
    r.entry = &e;
    auto it = Proxies().find(e.serial);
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
  e->serial = seg.nextSerial++;
  e->nameLength = static_cast<std::uint32_t>(key.size());
  std::memcpy(e->name, key.data(), key.size() * sizeof(char16_t));
  e->used = 1;
  r.entry = e;
  return r;
}

bool RegisterProxy(NamedEntry* entry, const std::shared_ptr<KernelObject>& object) {
  if (!AddHolder(*entry)) return false;
  Proxies()[entry->serial] = object;
  return true;
}

void DiscardEntry(NamedEntry* entry) { FreeEntry(*entry); }

std::string MappingDataPath(std::uint64_t serial) { return SegmentDir() + "/map-" + std::to_string(serial); }

}  // namespace zu::kernel::detail
