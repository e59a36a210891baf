#pragma once
// DeviceIoControl on device handles.
//
// Not built yet: fails with ERROR_CALL_NOT_IMPLEMENTED and returns FALSE.
#include "platform/base/Export.h"
#include "platform/file/FileIo.h"

ZU_WINAPI BOOL DeviceIoControl(HANDLE hDevice, DWORD dwIoControlCode, LPVOID lpInBuffer, DWORD nInBufferSize,
                               LPVOID lpOutBuffer, DWORD nOutBufferSize, LPDWORD lpBytesReturned,
                               LPOVERLAPPED lpOverlapped);
