/*
 * Builds Windows file mappings on descriptors and mmap. A handle leads to a MappingObject, which
 * owns the descriptor and the size and protection that views are checked against; each mapped view
 * is recorded by base address in a table of the process, and that record is what unmapping and
 * flushing work from. Named mappings are found or created in the root's table of named entries
 * while the kernel lock is held, and their data is reached through a path made from the entry's
 * serial. The views have a mutex of their own, separate from the kernel lock.
 */
#include "platform/kernel/Mapping.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/ErrnoMap.h"
#include "platform/kernel/KernelInternal.h"
#include "platform/kernel/NamedObject.h"

namespace zu::kernel::detail {
namespace {

// Shared by the handles and views that refer to it; the last one to go closes the descriptor and
// then, through the holder, gives back the hold on the named entry.
class MappingObject : public KernelObject {
 public:
  MappingObject() : KernelObject(ObjectKind::Mapping) {}
  ~MappingObject() override {
    // Closing the descriptor does not disturb pages already mapped from it.
    if (fd >= 0) ::close(fd);
  }
  int fd = -1;
  // In bytes, as requested and not rounded to pages; MapViewOfFile checks offsets and lengths
  // against it.
  std::uint64_t size = 0;
  DWORD protect = 0;
  // A mapping of a caller's file, whose flush must reach that file's disk. A section without one (memory or the
  // root's named data file) has nothing a flush could owe: its MAP_SHARED views are coherent between processes.
  bool ofFile = false;
  // Stays unbound for an unnamed mapping, and its destructor then does nothing. When bound, the
  // destructor takes the kernel lock.
  StateHolder holder;
};

// The shared pointer keeps the mapping, and with it a named entry's hold, until the view is
// unmapped, even after the last handle is closed.
struct View {
  size_t length;
  std::shared_ptr<MappingObject> mapping;
};

// Ordered by base address, so that ViewAt can find the view around an address in its middle.
struct Views {
  std::mutex lock;
  std::map<std::uintptr_t, View> byBase;
};

// Created on first use and not destroyed at exit, so static destructors that still unmap views
// find the table intact.
Views& TheViews() {
  static auto* views = new Views;
  return *views;
}

// PAGE_WRITECOPY does not count: it permits private copies, which MapViewOfFile grants under every
// accepted protection, but no writes to the shared data.
bool Writable(DWORD protect) { return protect == PAGE_READWRITE || protect == PAGE_EXECUTE_READWRITE; }

// Compares whole values, so a combination such as 0x06 is refused, as are PAGE_NOACCESS and
// PAGE_EXECUTE.
bool ValidProtect(DWORD protect) {
  switch (protect) {
    case PAGE_READONLY:
    case PAGE_READWRITE:
    case PAGE_WRITECOPY:
    case PAGE_EXECUTE_READ:
    case PAGE_EXECUTE_READWRITE:
    case PAGE_EXECUTE_WRITECOPY:
      return true;
    default:
      return false;
  }
}

std::uint64_t FdSize(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

// A file this process may only read still opens, for reading. A shared write view of it is then
// refused by mmap, and MapViewOfFile reports ERROR_ACCESS_DENIED.
int OpenData(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0 && errno == EACCES) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  return fd;
}

// The named entry of a mapping of a file is a link to that file; a section's is its data file itself.
bool NamedDataIsOfFile(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Opens an existing named mapping's data for another handle to it.
DWORD OpenNamedData(const std::string& path, const NamedEntry& entry, MappingObject& m) {
  m.fd = OpenData(path);
  if (m.fd < 0) return zu::Win32FromErrno(errno);
  // Size and protection come from the entry, as its creator recorded them, not from the present
  // caller's arguments.
  m.size = entry.state.mappingSize;
  m.protect = entry.state.protect;
  m.ofFile = NamedDataIsOfFile(path);
  return 0;
}

// The descriptor and size of a new mapping's data; 0 or the error.
DWORD PrepareData(HANDLE file, DWORD protect, std::uint64_t requested, const std::string& namedPath,
                  MappingObject& m) {
  if (file == INVALID_HANDLE_VALUE) {
    if (requested == 0) return ERROR_INVALID_PARAMETER;
    // off_t is signed; a larger size would turn negative on its way to ftruncate.
    if (requested > static_cast<std::uint64_t>(LLONG_MAX)) return ERROR_NOT_ENOUGH_MEMORY;
    // Without a name the memory lives only as long as its descriptors and views. With one it is a
    // file that others can open, and O_TRUNC makes it start empty so that ftruncate fills it with
    // zeros.
    m.fd = namedPath.empty() ? ::memfd_create("zu-mapping", MFD_CLOEXEC)
                             : ::open(namedPath.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (m.fd < 0) return zu::Win32FromErrno(errno);
    // A section the system cannot back: Windows answers ERROR_NOT_ENOUGH_MEMORY for a size past what it can
    // commit, where the layer's map would say ERROR_FILE_TOO_LARGE or ERROR_DISK_FULL.
    if (::ftruncate(m.fd, static_cast<off_t>(requested)) != 0)
      return errno == EFBIG || errno == ENOSPC || errno == EDQUOT || errno == EINVAL ? ERROR_NOT_ENOUGH_MEMORY
                                                                                     : zu::Win32FromErrno(errno);
    m.size = requested;
    return 0;
  }
  auto obj = LookupHandle(file);
  int source = obj ? obj->FileDescriptor() : -1;
  if (source < 0) return ERROR_INVALID_HANDLE;
  std::uint64_t fileSize = FdSize(source);
  if (requested == 0 && fileSize == 0) return ERROR_FILE_INVALID;
  // Only a writable protection may lengthen the caller's file. With a file of 4096 bytes and a
  // request of 65536, PAGE_READWRITE extends the file itself, while PAGE_READONLY fails with
  // ERROR_NOT_ENOUGH_MEMORY.
  if (requested > fileSize) {
    if (!Writable(protect)) return ERROR_NOT_ENOUGH_MEMORY;
    if (requested > static_cast<std::uint64_t>(LLONG_MAX) || ::ftruncate(source, static_cast<off_t>(requested)) != 0)
      return ERROR_DISK_FULL;
    fileSize = requested;
  }
  // A descriptor of its own lets the mapping outlive the caller's file handle.
  m.fd = ::fcntl(source, F_DUPFD_CLOEXEC, 0);
  if (m.fd < 0) return zu::Win32FromErrno(errno);
  // A request below the file's size limits the mapping to the first bytes: 4096 of a 10000-byte
  // file gives 4096, and 0 gives 10000.
  m.size = requested ? requested : fileSize;
  m.ofFile = true;
  if (!namedPath.empty()) {
    // Other processes of the root reach the file through a link beside the named entry.
    char link[64];
    // The kernel presents each open descriptor as a link here, which turns the descriptor back
    // into a path.
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", source);
    char target[PATH_MAX];
    ssize_t n = ::readlink(link, target, sizeof target - 1);
    if (n > 0) {
      // readlink writes no terminator; the buffer size passed to it left one byte for this.
      target[n] = 0;
      ::unlink(namedPath.c_str());
      if (::symlink(target, namedPath.c_str()) != 0) return zu::Win32FromErrno(errno);
    }
  }
  return 0;
}

std::shared_ptr<MappingObject> LookupMapping(HANDLE h) {
  auto obj = std::dynamic_pointer_cast<MappingObject>(LookupHandle(h, ObjectKind::Mapping));
  if (!obj) SetLastError(ERROR_INVALID_HANDLE);
  return obj;
}

// Runs after the kernel lock has been released. A successful call sets the last error too, since
// ERROR_ALREADY_EXISTS beside a valid handle is how the caller learns that the name was taken.
HANDLE Finish(const std::shared_ptr<MappingObject>& obj, bool inherit, bool existed) {
  HANDLE h = InsertHandle(obj, inherit);
  if (!h) return nullptr;
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return h;
}

}  // namespace
}  // namespace zu::kernel::detail

using namespace zu::kernel;
using namespace zu::kernel::detail;

HANDLE CreateFileMappingW(HANDLE hFile, LPSECURITY_ATTRIBUTES lpFileMappingAttributes, DWORD flProtect,
                          DWORD dwMaximumSizeHigh, DWORD dwMaximumSizeLow, LPCWSTR lpName) {
  // The low byte holds the page protection. SEC_COMMIT and SEC_RESERVE lie above it and have no
  // effect here; SEC_IMAGE is refused.
  DWORD protect = flProtect & 0xFF;
  if (!ValidProtect(protect) || (flProtect & SEC_IMAGE)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!hFile) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  std::u16string key;
  if (DWORD err = NameKey(lpName, key)) {
    SetLastError(err);
    return nullptr;
  }
  // The two halves form one 64-bit size: high 1 and low 0 ask for 4 GiB.
  std::uint64_t requested = (static_cast<std::uint64_t>(dwMaximumSizeHigh) << 32) | dwMaximumSizeLow;
  bool inherit = lpFileMappingAttributes && lpFileMappingAttributes->bInheritHandle;
  std::shared_ptr<MappingObject> obj;  // outlives the lock: its destructor may take it
  bool existed = false;
  {
    // Lookup, preparation of the data and registration share one hold of the lock, so no other
    // process meets a new entry that has no data or no holder yet.
    KernelLock lock;
    NamedLookup r;
    if (!key.empty()) {
      r = FindNamed(key, ObjectKind::Mapping, true);
      if (r.error) {
        SetLastError(r.error);
        return nullptr;
      }
      existed = r.existed;
      // An object this process already has for the entry is reused, and the new handle adds no
      // further hold.
      if (r.proxy) obj = std::static_pointer_cast<MappingObject>(r.proxy);
    }
    if (!obj) {
      obj = std::make_shared<MappingObject>();
      DWORD err = 0;
      if (existed) {
        err = OpenNamedData(MappingDataPath(r.entry->serial), *r.entry, *obj);
      } else {
        obj->protect = protect;
        err = PrepareData(hFile, protect, requested, r.entry ? MappingDataPath(r.entry->serial) : std::string(), *obj);
      }
      // The hold is taken before the holder is bound: if this fails, the object's destructor must
      // not give back a hold it never had.
      if (!err && r.entry && !RegisterProxy(r.entry, obj)) err = ERROR_NOT_ENOUGH_MEMORY;
      if (err) {
        // Only an entry made by this call is removed; an existing one still belongs to its other
        // holders.
        if (r.entry && !existed) DiscardEntry(r.entry);
        SetLastError(err);
        return nullptr;
      }
      if (r.entry) {
        obj->holder.Bind(r.entry);
        // Publishes what OpenNamedData will read in other processes. For an entry that existed,
        // this writes back the same values.
        r.entry->state.mappingSize = obj->size;
        r.entry->state.protect = obj->protect;
      }
    }
  }
  return Finish(obj, inherit, existed);
}

// The requested access is ignored; whether a view may write depends on the mapping's recorded
// protection. An unnamed key cannot be opened and gives ERROR_INVALID_PARAMETER.
HANDLE OpenFileMappingW(DWORD, BOOL bInheritHandle, LPCWSTR lpName) {
  std::u16string key;
  DWORD err = NameKey(lpName, key);
  if (!err && key.empty()) err = ERROR_INVALID_PARAMETER;
  if (err) {
    SetLastError(err);
    return nullptr;
  }
  std::shared_ptr<MappingObject> obj;
  {
    KernelLock lock;
    NamedLookup r = FindNamed(key, ObjectKind::Mapping, false);
    if (r.error) {
      SetLastError(r.error);
      return nullptr;
    }
    if (r.proxy) {
      obj = std::static_pointer_cast<MappingObject>(r.proxy);
    } else {
      obj = std::make_shared<MappingObject>();
      DWORD err = OpenNamedData(MappingDataPath(r.entry->serial), *r.entry, *obj);
      if (err || !RegisterProxy(r.entry, obj)) {
        SetLastError(err ? err : ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
      }
      obj->holder.Bind(r.entry);
    }
  }
  return Finish(obj, bInheritHandle != FALSE, false);
}

LPVOID MapViewOfFile(HANDLE hFileMappingObject, DWORD dwDesiredAccess, DWORD dwFileOffsetHigh,
                     DWORD dwFileOffsetLow, SIZE_T dwNumberOfBytesToMap) {
  auto m = LookupMapping(hFileMappingObject);
  if (!m) return nullptr;
  std::uint64_t offset = (static_cast<std::uint64_t>(dwFileOffsetHigh) << 32) | dwFileOffsetLow;
  // Stricter than mmap, which needs only page alignment: with 4 KiB pages it would accept offset
  // 0x1000, which is refused here.
  if (offset % ZU_ALLOCATION_GRANULARITY != 0) {
    SetLastError(ERROR_MAPPED_ALIGNMENT);
    return nullptr;
  }
  // Write wins over copy. FILE_MAP_ALL_ACCESS contains both bits, so it gives a shared writable
  // view and not a private one.
  bool copy = (dwDesiredAccess & FILE_MAP_COPY) != 0 && (dwDesiredAccess & FILE_MAP_WRITE) == 0;
  bool write = (dwDesiredAccess & FILE_MAP_WRITE) != 0 || dwDesiredAccess == FILE_MAP_ALL_ACCESS;
  // The offset is checked first so that the subtraction cannot wrap; adding offset and length
  // could. For a size of 0x30000 and offset 0x20000, up to 0x10000 bytes pass.
  if ((write && !Writable(m->protect)) || offset >= m->size ||
      dwNumberOfBytesToMap > m->size - offset) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  size_t length = dwNumberOfBytesToMap ? dwNumberOfBytesToMap : static_cast<size_t>(m->size - offset);
  int prot = PROT_READ | (write || copy ? PROT_WRITE : 0);
  // MAP_PRIVATE gives a copy view its own pages on first write, so its changes reach neither the
  // file nor other views.
  void* p = ::mmap(nullptr, length, prot, copy ? MAP_PRIVATE : MAP_SHARED, m->fd, static_cast<off_t>(offset));
  if (p == MAP_FAILED) {
    SetLastError(errno == ENOMEM ? ERROR_NOT_ENOUGH_MEMORY : ERROR_ACCESS_DENIED);
    return nullptr;
  }
  Views& v = TheViews();
  std::lock_guard<std::mutex> g(v.lock);
  v.byBase[reinterpret_cast<std::uintptr_t>(p)] = View{length, m};
  return p;
}

BOOL UnmapViewOfFile(LPCVOID lpBaseAddress) {
  std::shared_ptr<MappingObject> mapping;  // released after the lock
  Views& v = TheViews();
  std::lock_guard<std::mutex> g(v.lock);
  auto it = v.byBase.find(reinterpret_cast<std::uintptr_t>(lpBaseAddress));
  if (it == v.byBase.end()) {
    SetLastError(ERROR_INVALID_ADDRESS);
    return FALSE;
  }
  ::munmap(const_cast<void*>(lpBaseAddress), it->second.length);
  // Moved out because this may be the last reference, whose destructor can take the kernel lock;
  // that must not happen while the views' lock is held.
  mapping = std::move(it->second.mapping);
  // Erased under the same hold of the lock as munmap. Another thread may be given this address at
  // once, and its new record must not be the one removed.
  v.byBase.erase(it);
  return TRUE;
}

namespace {
// The view holding the address and the end of that view (under the views' lock); null when none does.
const View* ViewAt(Views& v, std::uintptr_t addr, std::uintptr_t* base) {
  // upper_bound finds the first view that starts above the address, so the candidate is the one
  // before it. With views at 0x10000 (length 0x2000) and 0x20000, address 0x11000 belongs to the
  // first and 0x12000 to none.
  auto it = v.byBase.upper_bound(addr);
  if (it == v.byBase.begin() || addr >= std::prev(it)->first + std::prev(it)->second.length) return nullptr;
  --it;
  *base = it->first;
  return &it->second;
}
}  // namespace

bool zu::kernel::FlushOfViewReachesAFile(LPCVOID address) {
  Views& v = TheViews();
  std::lock_guard<std::mutex> g(v.lock);
  std::uintptr_t base = 0;
  const View* view = ViewAt(v, reinterpret_cast<std::uintptr_t>(address), &base);
  return view && view->mapping->ofFile;
}

BOOL FlushViewOfFile(LPCVOID lpBaseAddress, SIZE_T dwNumberOfBytesToFlush) {
  auto addr = reinterpret_cast<std::uintptr_t>(lpBaseAddress);
  Views& v = TheViews();
  std::lock_guard<std::mutex> g(v.lock);
  std::uintptr_t base = 0;
  const View* view = ViewAt(v, addr, &base);
  if (!view) {
    SetLastError(ERROR_INVALID_ADDRESS);
    return FALSE;
  }
  if (!view->mapping->ofFile) return TRUE;
  std::uintptr_t end = base + view->length;
  // Compared with the space left instead of added to the address, so a huge count cannot overflow
  // and is cut at the view's end.
  std::uintptr_t last = dwNumberOfBytesToFlush && dwNumberOfBytesToFlush < end - addr ? addr + dwNumberOfBytesToFlush : end;
  std::uintptr_t page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  // msync needs a page-aligned start: with 4 KiB pages, 0x11234 becomes 0x11000.
  std::uintptr_t start = addr / page * page;
  if (::msync(reinterpret_cast<void*>(start), last - start, MS_SYNC) != 0) {
    SetLastError(zu::Win32FromErrno(errno));
    return FALSE;
  }
  return TRUE;
}
