#pragma once
// The file I/O wrapper: reading, writing, the file pointer and the end of file, closing.
#include "platform/file/FileIo.h"

namespace ZuWinApi {

class IFileApi {
 public:
  virtual BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
                        LPOVERLAPPED lpOverlapped) = 0;
  virtual BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
                         LPOVERLAPPED lpOverlapped) = 0;
  virtual BOOL SetEndOfFile(HANDLE hFile) = 0;
  virtual DWORD SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh,
                               DWORD dwMoveMethod) = 0;
  virtual BOOL CloseHandle(HANDLE hObject) = 0;

 protected:
  // Not deleted through the interface: it has no virtual destructor.
  ~IFileApi() = default;
};

// Forwards every operation to the layer.
class CFileApi : public IFileApi {
 public:
  constexpr CFileApi() = default;

  BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
                LPOVERLAPPED lpOverlapped) override;
  BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
                 LPOVERLAPPED lpOverlapped) override;
  BOOL SetEndOfFile(HANDLE hFile) override;
  DWORD SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh, DWORD dwMoveMethod) override;
  BOOL CloseHandle(HANDLE hObject) override;
};

extern IFileApi* g_pFileApi;

}  // namespace ZuWinApi
