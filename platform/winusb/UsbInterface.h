#pragma once
// USB device interfaces of this machine: a device-interface path ("\\?\usb#vid_aaaa&pid_bbbb#sn#{guid}") is an
// AF_UNIX socket that a USB emulator (sim/usb/zu-usb) listens on below the root, C:\ZuStandIns\Usb\<hash>.
// CreateFileW opens it; ReadFile and WriteFile on the handle are the interface's plain transfers (the USB
// printing class), the WinUSB stand-in's pipe transfers go through TransferPipe. Records: UsbWire.h.
//
// As on Windows a read pends until the device sends something: an overlapped ReadFile returns ERROR_IO_PENDING
// and completes when the bytes come, CancelIo ends it (it returns once the device has answered the cancel, so the
// OVERLAPPED is free afterwards). A write completes at once. Once the device is gone (unplugged, the emulator
// ended) every transfer fails with ERROR_DEVICE_NOT_CONNECTED (1167), at once.
//
// Interfaces of the four WinUSB classes take only pipe transfers (ReadFile/WriteFile fail with
// ERROR_INVALID_FUNCTION); the others only plain ones.
#include <string>
#include <string_view>

#include "platform/base/Export.h"
#include "platform/base/WinTypes.h"
#include "platform/file/FileIo.h"

namespace zu::usb {

// The socket of an interface path (the path compared without case), below the root.
ZU_API std::string InterfaceSocketPath(std::u16string_view interfacePath);
// Whether the path names an interface of a WinUSB class.
ZU_API bool IsWinUsbPath(std::u16string_view interfacePath);

// For the emulator: a listening socket at the interface's place (a stale one is replaced), or -1 with errno.
ZU_API int ListenInterface(std::u16string_view interfacePath);
// Removes the interface's socket file.
ZU_API void RemoveInterface(std::u16string_view interfacePath);

// Whether the handle is an open interface of a WinUSB class.
ZU_API bool IsWinUsbHandle(HANDLE device);
// A transfer on a pipe of a WinUSB interface handle: pipe ids with the high bit are IN (read), the others OUT.
// FALSE with ERROR_INVALID_HANDLE for a handle that is no WinUSB interface; otherwise as ReadFile/WriteFile.
ZU_API BOOL TransferPipe(HANDLE device, UCHAR pipeId, void* buffer, DWORD size, DWORD* done, OVERLAPPED* ov);

}  // namespace zu::usb
