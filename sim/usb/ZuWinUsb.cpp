// ZuWinUsb.so, standing in for "winusb.dll" (ZU_STANDINS="winusb.dll=.../ZuWinUsb.so"): the six WinUSB entry
// points the USB connection calls, over the interfaces of this machine (platform/winusb/UsbInterface.h). An
// interface has one setting with two bulk endpoints, IN 0x81 and OUT 0x02, as the device's WinUSB functions do.
#include <mutex>
#include <new>
#include <set>

#include "platform/winusb/UsbInterface.h"
#include "platform/winusb/WinUsb.h"

namespace {

constexpr UCHAR kBulkIn = 0x81;
constexpr UCHAR kBulkOut = 0x02;
constexpr USHORT kMaxPacket = 512;

// The object behind a WinUSB handle. It borrows the device handle: WinUsb_Free deletes this record
// and leaves the device open for the caller to close.
struct Interface {
  HANDLE device;
};

std::mutex g_lock;
// The handles now valid, guarded by g_lock. A handle is looked up here before it is used, so an
// unknown or freed one is turned down without being dereferenced.
std::set<Interface*> g_interfaces;

Interface* Find(WINUSB_INTERFACE_HANDLE handle) {
  std::lock_guard<std::mutex> guard(g_lock);
  auto it = g_interfaces.find(static_cast<Interface*>(handle));
  return it == g_interfaces.end() ? nullptr : *it;
}

// Sets the last error and returns FALSE, so that a caller can fail in one return statement.
BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// Common path of both pipe calls: the handle must be known, the pipe must be the one for the
// direction, and the caller must supply a place for the result, either a count or an OVERLAPPED.
// The outcome, pending or complete, is that of TransferPipe.
BOOL Transfer(WINUSB_INTERFACE_HANDLE handle, UCHAR pipe, UCHAR expected, PUCHAR buffer, ULONG length,
              PULONG transferred, OVERLAPPED* overlapped) {
  Interface* pInterface = Find(handle);
  if (!pInterface) return Fail(ERROR_INVALID_HANDLE);
  if (pipe != expected) return Fail(ERROR_INVALID_PARAMETER);
  if (!transferred && !overlapped) return Fail(ERROR_INVALID_PARAMETER);
  return zu::usb::TransferPipe(pInterface->device, pipe, buffer, length, transferred, overlapped);
}

}  // namespace

extern "C" {
#pragma GCC visibility push(default)

BOOL WinUsb_Initialize(HANDLE DeviceHandle, PWINUSB_INTERFACE_HANDLE InterfaceHandle) {
  if (!InterfaceHandle) return Fail(ERROR_INVALID_PARAMETER);
  *InterfaceHandle = nullptr;
  // The output is cleared before this check, so a failed call leaves a null handle instead of an
  // old value.
  if (!zu::usb::IsWinUsbHandle(DeviceHandle)) return Fail(ERROR_INVALID_HANDLE);
  auto* pInterface = new (std::nothrow) Interface{DeviceHandle};
  if (!pInterface) return Fail(ERROR_NOT_ENOUGH_MEMORY);
  std::lock_guard<std::mutex> guard(g_lock);
  g_interfaces.insert(pInterface);
  *InterfaceHandle = pInterface;
  return TRUE;
}

BOOL WinUsb_Free(WINUSB_INTERFACE_HANDLE InterfaceHandle) {
  std::lock_guard<std::mutex> guard(g_lock);
  auto* pInterface = static_cast<Interface*>(InterfaceHandle);
  // Erasing by pointer value tells whether the handle was live. A second free finds nothing and
  // fails with ERROR_INVALID_HANDLE before the delete.
  if (!g_interfaces.erase(pInterface)) return Fail(ERROR_INVALID_HANDLE);
  delete pInterface;
  return TRUE;
}

BOOL WinUsb_QueryInterfaceSettings(WINUSB_INTERFACE_HANDLE InterfaceHandle, UCHAR AlternateInterfaceNumber,
                                   PUSB_INTERFACE_DESCRIPTOR UsbAltInterfaceDescriptor) {
  if (!Find(InterfaceHandle)) return Fail(ERROR_INVALID_HANDLE);
  if (!UsbAltInterfaceDescriptor) return Fail(ERROR_INVALID_PARAMETER);
  // Setting 0 is the only one, and ERROR_NO_MORE_ITEMS tells a caller counting upwards to stop.
  // The descriptor reports 2 endpoints, matching the two indexes WinUsb_QueryPipe accepts, and the
  // vendor-specific class 0xFF.
  if (AlternateInterfaceNumber != 0) return Fail(ERROR_NO_MORE_ITEMS);
  *UsbAltInterfaceDescriptor = {sizeof(USB_INTERFACE_DESCRIPTOR), USB_INTERFACE_DESCRIPTOR_TYPE, 0, 0, 2, 0xFF, 0,
                                0, 0};
  return TRUE;
}

BOOL WinUsb_QueryPipe(WINUSB_INTERFACE_HANDLE InterfaceHandle, UCHAR AlternateInterfaceNumber, UCHAR PipeIndex,
                      PWINUSB_PIPE_INFORMATION PipeInformation) {
  if (!Find(InterfaceHandle)) return Fail(ERROR_INVALID_HANDLE);
  if (!PipeInformation) return Fail(ERROR_INVALID_PARAMETER);
  // Index 0 gives the IN pipe 0x81 and index 1 the OUT pipe 0x02; index 2 ends the enumeration.
  if (AlternateInterfaceNumber != 0 || PipeIndex > 1) return Fail(ERROR_NO_MORE_ITEMS);
  *PipeInformation = {UsbdPipeTypeBulk, PipeIndex == 0 ? kBulkIn : kBulkOut, kMaxPacket, 0};
  return TRUE;
}

BOOL WinUsb_ReadPipe(WINUSB_INTERFACE_HANDLE InterfaceHandle, UCHAR PipeID, PUCHAR Buffer, ULONG BufferLength,
                     PULONG LengthTransferred, OVERLAPPED* Overlapped) {
  // Reading from 0x02 fails in Transfer with ERROR_INVALID_PARAMETER, so nothing is sent over the
  // device handle.
  return Transfer(InterfaceHandle, PipeID, kBulkIn, Buffer, BufferLength, LengthTransferred, Overlapped);
}

BOOL WinUsb_WritePipe(WINUSB_INTERFACE_HANDLE InterfaceHandle, UCHAR PipeID, PUCHAR Buffer, ULONG BufferLength,
                      PULONG LengthTransferred, OVERLAPPED* Overlapped) {
  // The mirror case: only 0x02 is accepted, and a write to 0x81 fails the same way.
  return Transfer(InterfaceHandle, PipeID, kBulkOut, Buffer, BufferLength, LengthTransferred, Overlapped);
}

#pragma GCC visibility pop
}
