// Device control before the layer builds it.
#include "platform/base/NotBuilt.h"
#include "platform/file/DeviceIo.h"

BOOL DeviceIoControl(HANDLE, DWORD, LPVOID, DWORD, LPVOID, DWORD, LPDWORD, LPOVERLAPPED) {
  return zu::NotBuilt(zu::trace::Channel::File, __func__, FALSE);
}
