// Device control before the layer builds it.
#include "platform/file/DeviceIo.h"

BOOL DeviceIoControl(HANDLE, DWORD, LPVOID, DWORD, LPVOID, DWORD, LPDWORD, LPOVERLAPPED) {
  SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
  return FALSE;
}
