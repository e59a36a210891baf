// FindFirstPrinterChangeNotification, FindNextPrinterChangeNotification, FindClosePrinterChangeNotification.
#include "platform/spooler/Notify.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/kernel/Handle.h"
#include "platform/spooler/PrinterHandle.h"
#include "platform/spooler/Spooler.h"
#include "platform/spooler/SpoolStore.h"

namespace zu::spool {
namespace {

// One counter for each bit of a 32-bit DWORD mask, which makes the file 32 * 4 = 128 bytes.
constexpr size_t kCounters = 32;
constexpr size_t kFileSize = kCounters * sizeof(std::uint32_t);

// The counters of one file, mapped for the life of the object.
class Counters {
 public:
  // `create`: make the file when it is missing (its folder must exist).
  Counters(const std::string& path, bool create) {
    int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0666);
    if (fd < 0) return;
    struct stat st {};
    // Only ever grown, so two processes making the file at once agree.
    if (fstat(fd, &st) == 0 && (static_cast<size_t>(st.st_size) >= kFileSize || ftruncate(fd, kFileSize) == 0)) {
      void* p = mmap(nullptr, kFileSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
      if (p != MAP_FAILED) m_counters = static_cast<std::uint32_t*>(p);
    }
    // The mapping outlives the descriptor, so nothing needs to stay open but the mapped page
    // itself.
    close(fd);
  }
  ~Counters() {
    if (m_counters) munmap(m_counters, kFileSize);
  }
  // The destructor unmaps, so a copy would unmap the same address a second time.
  Counters(const Counters&) = delete;
  Counters& operator=(const Counters&) = delete;

  bool Valid() const { return m_counters != nullptr; }
  // Atomic because another process may be bumping the same word; the acquire pairs with the
  // release in Bump. Needs Valid(), as a failed mapping leaves the pointer null.
  std::uint32_t Get(size_t bit) const { return __atomic_load_n(&m_counters[bit], __ATOMIC_ACQUIRE); }
  // Flags 0x5 raise counters 0 and 2. A counter may wrap from 0xFFFFFFFF to 0, since readers only
  // test whether it differs from the value they saw.
  void Bump(DWORD flags) {
    for (size_t bit = 0; bit < kCounters; ++bit)
      if (flags & (1u << bit)) __atomic_add_fetch(&m_counters[bit], 1, __ATOMIC_ACQ_REL);
  }

 private:
  std::uint32_t* m_counters = nullptr;
};

std::string ServerCounterPath() {
  return SpoolDir() + "/changes";
}

// The waitable behind a notification handle. Test compares counters without consuming anything, so
// the handle stays signalled across waits until CatchUp moves m_seen forward.
class PrinterChange : public kernel::KernelObject, public kernel::Waitable {
 public:
  // Takes the current counters as already seen, so changes made before the handle existed do not
  // signal it.
  PrinterChange(const std::string& path, DWORD filter)
      : KernelObject(kernel::ObjectKind::ChangeNotification), m_counters(path, true), m_filter(filter) {
    if (m_counters.Valid())
      for (size_t bit = 0; bit < kCounters; ++bit) m_seen[bit] = m_counters.Get(bit);
  }
  bool Valid() const { return m_counters.Valid(); }
  Waitable* AsWaitable() override { return this; }
  kernel::WaitState Test() override {
    return Changed() ? kernel::WaitState::Signalled : kernel::WaitState::NotSignalled;
  }
  // With the kernel lock held, as the waiters that read m_seen hold it.
  DWORD CatchUp() {
    DWORD changed = Changed();
    for (size_t bit = 0; bit < kCounters; ++bit) m_seen[bit] = m_counters.Get(bit);
    return changed;
  }

 private:
  // With filter 0x6, if counters 1 and 3 have moved, the result is 0x2. Several bumps of one
  // counter still give a single bit.
  DWORD Changed() const {
    DWORD bits = 0;
    for (size_t bit = 0; bit < kCounters; ++bit)
      if ((m_filter & (1u << bit)) && m_counters.Get(bit) != m_seen[bit]) bits |= 1u << bit;
    return bits;
  }

  Counters m_counters;
  DWORD m_filter;
  // Counter values as of creation or the last CatchUp. Bits outside the filter are copied as well
  // but not compared.
  std::uint32_t m_seen[kCounters] = {};
};

std::shared_ptr<PrinterChange> LookupChange(HANDLE h) {
  return std::dynamic_pointer_cast<PrinterChange>(kernel::LookupHandle(h, kernel::ObjectKind::ChangeNotification));
}

}  // namespace

// Best effort: a counter file that cannot be opened or mapped is passed over, and the caller gets
// no error.
void NoteChange(std::u16string_view printer, DWORD flags) {
  if (!printer.empty()) {
    // Never creates a printer's folder: a printer that is gone has no one to tell.
    Counters mine(PrinterDir(printer) + "/changes", false);
    if (mine.Valid()) mine.Bump(flags);
  }
  Counters all(ServerCounterPath(), true);
  if (all.Valid()) all.Bump(flags);
  // Must follow the bumps: a waiter woken earlier would test unchanged counters and go back to
  // waiting.
  kernel::NotifyWaiters();
}

}  // namespace zu::spool

using namespace zu::spool;

HANDLE FindFirstPrinterChangeNotification(HANDLE hPrinter, DWORD fdwFilter, DWORD, LPVOID) {
  auto h = LookupPrinterHandle(hPrinter);
  if (!h || (h->kind != PrinterHandle::Kind::Printer && h->kind != PrinterHandle::Kind::Server))
    return Fail(ERROR_INVALID_HANDLE, INVALID_HANDLE_VALUE);
  // Field-level options (the last argument) are not kept: a change of any field counts as its group's change.
  DWORD filter = fdwFilter & PRINTER_CHANGE_ALL;
  // Bits outside PRINTER_CHANGE_ALL were just masked off. A filter with none left is refused, as
  // its handle could not become signalled.
  if (filter == 0) return Fail(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
  std::string path = ServerCounterPath();
  if (h->kind == PrinterHandle::Kind::Printer) {
    PrinterRecord p;
    SpoolLock lock(false);
    // The printer must load before its path is used, because Counters can create the file but not
    // the folder around it.
    if (DWORD e = lock.Error() ? lock.Error() : LoadPrinter(h->name, p)) return Fail(e, INVALID_HANDLE_VALUE);
    path = PrinterDir(h->name) + "/changes";
  } else {
    SpoolLock lock(false);  // makes the spooler's folder
    if (lock.Error()) return Fail(lock.Error(), INVALID_HANDLE_VALUE);
  }
  auto change = std::make_shared<PrinterChange>(path, filter);
  if (!change->Valid()) return Fail(ERROR_NOT_ENOUGH_MEMORY, INVALID_HANDLE_VALUE);
  HANDLE handle = zu::kernel::InsertHandle(change);
  if (!handle) return Fail(ERROR_NOT_ENOUGH_MEMORY, INVALID_HANDLE_VALUE);
  return handle;
}

BOOL FindNextPrinterChangeNotification(HANDLE hChange, PDWORD pdwChange, LPVOID, LPVOID* ppPrinterNotifyInfo) {
  auto change = LookupChange(hChange);
  if (!change) return FailBool(ERROR_INVALID_HANDLE);
  DWORD bits = 0;
  {
    zu::kernel::KernelLock lock;
    bits = change->CatchUp();
  }
  if (pdwChange) *pdwChange = bits;
  // No field details are kept, so the caller gets a null pointer and has nothing to free.
  if (ppPrinterNotifyInfo) *ppPrinterNotifyInfo = nullptr;
  return TRUE;
}

BOOL FindClosePrinterChangeNotification(HANDLE hChange) {
  // The lookup comes first so that a handle of another kind is refused here instead of being
  // removed.
  if (!LookupChange(hChange) || !zu::kernel::RemoveHandle(hChange)) return FailBool(ERROR_INVALID_HANDLE);
  return TRUE;
}
