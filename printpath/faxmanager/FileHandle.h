#pragma once
// A Windows file handle that closes itself, with the whole-buffer reads and writes the page steps use.
#include <string>

#include "platform/file/FileIo.h"
#include "platform/kernel/Handle.h"

namespace ZuFax {

class CFileHandle {
 public:
  CFileHandle() = default;
  ~CFileHandle() { Close(); }
  CFileHandle(const CFileHandle&) = delete;
  CFileHandle& operator=(const CFileHandle&) = delete;

  bool OpenForReading(const std::u16string& wsPath) {
    Close();
    m_h = CreateFileW(wsPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                      nullptr);
    return IsOpen();
  }
  // Replaces an existing file.
  bool Create(const std::u16string& wsPath) {
    Close();
    m_h = CreateFileW(wsPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    return IsOpen();
  }
  bool IsOpen() const { return m_h != INVALID_HANDLE_VALUE; }
  // False when the handle cannot be closed.
  bool Close() {
    if (!IsOpen()) return true;
    const bool ok = CloseHandle(m_h) != FALSE;
    m_h = INVALID_HANDLE_VALUE;
    return ok;
  }

  bool Size(ULONGLONG* pSize) const {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(m_h, &size) || size.QuadPart < 0) return false;
    *pSize = static_cast<ULONGLONG>(size.QuadPart);
    return true;
  }
  bool Seek(ULONGLONG position) const {
    LARGE_INTEGER to{};
    to.QuadPart = static_cast<LONGLONG>(position);
    return SetFilePointerEx(m_h, to, nullptr, FILE_BEGIN) != FALSE;
  }
  // Up to cb bytes; *pcbRead may be short at the end of the file.
  bool Read(void* pv, DWORD cb, DWORD* pcbRead) const { return ReadFile(m_h, pv, cb, pcbRead, nullptr) != FALSE; }
  bool ReadExactly(void* pv, DWORD cb) const {
    DWORD read = 0;
    return Read(pv, cb, &read) && read == cb;
  }
  bool WriteExactly(const void* pv, DWORD cb) const {
    DWORD written = 0;
    return WriteFile(m_h, pv, cb, &written, nullptr) && written == cb;
  }

 private:
  HANDLE m_h = INVALID_HANDLE_VALUE;
};

}  // namespace ZuFax
