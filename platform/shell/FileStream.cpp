/*
 * Opens a file with CreateFileW and hands it out as a COM stream. The storage mode is first turned
 * into access, sharing and disposition; the handle then belongs to the stream object, which closes
 * it when it is destroyed. The stream position is the handle's own file pointer, so reads, writes,
 * seeks and size changes share it, and a mutex keeps the steps of one call together. Failures of
 * the file calls come back as HRESULTs built from the last error.
 */
#include "platform/shell/FileStream.h"

#include <cstring>
#include <mutex>
#include <string>

#include "platform/com/ComObject.h"
#include "platform/com/StorageMode.h"
#include "platform/com/TaskMem.h"
#include "platform/file/FileIo.h"
#include "platform/file/FileSystem.h"
#include "platform/kernel/Handle.h"

namespace {

// Call it straight after the failing call, before another can replace the last error. Error 5
// becomes 0x80070005; a zero would become S_OK and turn the failure into a success, so it gives
// E_FAIL.
HRESULT LastErrorResult() {
  const DWORD err = GetLastError();
  return err == ERROR_SUCCESS ? E_FAIL : HRESULT_FROM_WIN32(err);
}

class FileStream final : public zu::com::ComObject<zu::com::Answer<IStream, IID_ISequentialStream, IID_IStream>> {
 public:
  FileStream(HANDLE file, std::u16string path, DWORD mode) : file_(file), path_(std::move(path)), mode_(mode) {}

  HRESULT STDMETHODCALLTYPE Read(void* pv, ULONG cb, ULONG* pcbRead) override {
    if (pcbRead) *pcbRead = 0;
    if (!pv) return STG_E_INVALIDPOINTER;
    std::lock_guard lock(mutex_);
    DWORD got = 0;
    if (!ReadFile(file_, pv, cb, &got, nullptr)) return LastErrorResult();
    if (pcbRead) *pcbRead = got;
    // A short read at the end is a success with fewer bytes, as on Windows' file stream.
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Write(const void* pv, ULONG cb, ULONG* pcbWritten) override {
    if (pcbWritten) *pcbWritten = 0;
    if (!pv) return STG_E_INVALIDPOINTER;
    std::lock_guard lock(mutex_);
    DWORD put = 0;
    if (!WriteFile(file_, pv, cb, &put, nullptr)) return LastErrorResult();
    if (pcbWritten) *pcbWritten = put;
    // The count has already been reported, so a caller can see how much of a short write reached
    // the file.
    return put == cb ? S_OK : STG_E_MEDIUMFULL;
  }

  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition) override {
    // The three stream origins have the same values, 0 to 2, as the file pointer's, so the origin
    // is passed on unchanged.
    if (dwOrigin > STREAM_SEEK_END) return STG_E_INVALIDFUNCTION;
    std::lock_guard lock(mutex_);
    LARGE_INTEGER now{};
    if (!SetFilePointerEx(file_, dlibMove, &now, dwOrigin)) {
      return GetLastError() == ERROR_NEGATIVE_SEEK ? STG_E_INVALIDFUNCTION : LastErrorResult();
    }
    if (plibNewPosition) plibNewPosition->QuadPart = static_cast<ULONGLONG>(now.QuadPart);
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER libNewSize) override {
    // The file calls take a signed size, in which anything larger would turn negative.
    if (libNewSize.QuadPart > 0x7FFFFFFFFFFFFFFFull) return STG_E_INVALIDFUNCTION;
    std::lock_guard lock(mutex_);
    // The position stays where it was, as IStream::SetSize asks.
    LARGE_INTEGER zero{}, position{};
    // Moving by zero from the current position reads it without changing it.
    if (!SetFilePointerEx(file_, zero, &position, FILE_CURRENT)) return LastErrorResult();
    LARGE_INTEGER size{};
    size.QuadPart = static_cast<LONGLONG>(libNewSize.QuadPart);
    HRESULT hr = S_OK;
    // SetEndOfFile cuts or extends the file at the file pointer, which therefore has to move
    // first. The error is taken before the position is restored, as that call may change it. With
    // the position at 100, a new size of 10 leaves it at 100, beyond the end.
    if (!SetFilePointerEx(file_, size, nullptr, FILE_BEGIN) || !SetEndOfFile(file_)) hr = LastErrorResult();
    SetFilePointerEx(file_, position, nullptr, FILE_BEGIN);
    return hr;
  }

  // Takes no lock itself: Read locks for each chunk, and the mutex is not recursive, so holding it
  // here would deadlock. A request for 40000 bytes goes in chunks of 16384, 16384 and 7232.
  // Reaching the end of the file early is a success, with the counts showing what was copied.
  HRESULT STDMETHODCALLTYPE CopyTo(IStream* pstm, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead,
                                   ULARGE_INTEGER* pcbWritten) override {
    if (pcbRead) pcbRead->QuadPart = 0;
    if (pcbWritten) pcbWritten->QuadPart = 0;
    if (!pstm) return STG_E_INVALIDPOINTER;
    BYTE chunk[16384];
    for (ULONGLONG left = cb.QuadPart; left > 0;) {
      ULONG got = 0;
      HRESULT hr = Read(chunk, static_cast<ULONG>(left < sizeof chunk ? left : sizeof chunk), &got);
      if (FAILED(hr)) return hr;
      if (got == 0) break;
      if (pcbRead) pcbRead->QuadPart += got;
      ULONG put = 0;
      hr = pstm->Write(chunk, got, &put);
      // Added before the result is checked, so the bytes of a partly failed write are counted too.
      if (pcbWritten) pcbWritten->QuadPart += put;
      if (FAILED(hr)) return hr;
      left -= got;
    }
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Commit(DWORD) override {
    std::lock_guard lock(mutex_);
    // FlushFileBuffers needs write access, which a stream opened for reading lacks, and such a
    // stream has nothing to flush.
    if ((mode_ & 3) == STGM_READ) return S_OK;
    return FlushFileBuffers(file_) ? S_OK : LastErrorResult();
  }
  HRESULT STDMETHODCALLTYPE Revert() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return STG_E_INVALIDFUNCTION;
  }
  HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return STG_E_INVALIDFUNCTION;
  }

  HRESULT STDMETHODCALLTYPE Stat(STATSTG* pstatstg, DWORD grfStatFlag) override {
    if (!pstatstg) return STG_E_INVALIDPOINTER;
    // Leaves the name null and the unused fields zero on the paths that don't fill them.
    std::memset(pstatstg, 0, sizeof *pstatstg);
    std::lock_guard lock(mutex_);
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file_, &size)) return LastErrorResult();
    pstatstg->type = STGTY_STREAM;
    pstatstg->cbSize.QuadPart = static_cast<ULONGLONG>(size.QuadPart);
    pstatstg->grfMode = mode_;
    GetFileTime(file_, &pstatstg->ctime, &pstatstg->atime, &pstatstg->mtime);
    if (!(grfStatFlag & STATFLAG_NONAME)) {
      const size_t bytes = (path_.size() + 1) * sizeof(WCHAR);
      // The name passes to the caller, so it must come from COM's task allocator.
      auto* name = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
      if (!name) return E_OUTOFMEMORY;
      std::memcpy(name, path_.c_str(), bytes);
      pstatstg->pwcsName = name;
    }
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return E_NOTIMPL; }

 private:
  ~FileStream() override {
    // The handle has to be closed first: the file is opened without delete sharing, so deleting it
    // while open would fail.
    CloseHandle(file_);
    if (mode_ & STGM_DELETEONRELEASE) DeleteFileW(path_.c_str());
  }

  HANDLE file_;
  std::u16string path_;
  // The full mode as given, since Stat, Commit and the destructor read different parts of it.
  DWORD mode_;
  std::mutex mutex_;
};

// The stream modes say what others are denied, the file flags what they are allowed, so the sense
// is reversed: denying writes leaves FILE_SHARE_READ.
DWORD ShareOf(DWORD grfMode) {
  switch (grfMode & 0x70) {
    case STGM_SHARE_EXCLUSIVE:
      return 0;
    case STGM_SHARE_DENY_WRITE:
      return FILE_SHARE_READ;
    case STGM_SHARE_DENY_READ:
      return FILE_SHARE_WRITE;
    default:
      return FILE_SHARE_READ | FILE_SHARE_WRITE;
  }
}

}  // namespace

HRESULT SHCreateStreamOnFileEx(LPCWSTR pszFile, DWORD grfMode, DWORD dwAttributes, BOOL fCreate,
                               IStream* pstmTemplate, IStream** ppstm) {
  if (!ppstm) return E_INVALIDARG;
  *ppstm = nullptr;
  if (!pszFile || !*pszFile || pstmTemplate) return E_INVALIDARG;
  if (grfMode & STGM_TRANSACTED) return STG_E_INVALIDFLAG;
  DWORD access = 0;
  switch (grfMode & 3) {
    case STGM_READ:
      access = GENERIC_READ;
      break;
    case STGM_WRITE:
      access = GENERIC_WRITE;
      break;
    case STGM_READWRITE:
      access = GENERIC_READ | GENERIC_WRITE;
      break;
    default:
      return STG_E_INVALIDFLAG;
  }
  // STGM_CREATE wins over fCreate: it replaces an existing file, where fCreate alone refuses one.
  const DWORD disposition = (grfMode & STGM_CREATE) ? CREATE_ALWAYS : fCreate ? CREATE_NEW : OPEN_EXISTING;
  const DWORD attributes = dwAttributes ? dwAttributes : FILE_ATTRIBUTE_NORMAL;
  // Clears an older error, so that a failed open which sets none yields E_FAIL and not an
  // unrelated code.
  SetLastError(ERROR_SUCCESS);
  HANDLE file = CreateFileW(pszFile, access, ShareOf(grfMode), nullptr, disposition, attributes, nullptr);
  if (file == INVALID_HANDLE_VALUE) return LastErrorResult();
  *ppstm = new FileStream(file, pszFile, grfMode);
  return S_OK;
}
