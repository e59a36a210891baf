// A stand-in "winusb.dll" with three of WinUSB's 22 exports, so that a test sees both a resolved entry point and
// missing ones. The others are left out on purpose.
#include "platform/base/WinTypes.h"

namespace {
void* g_lastFreed = nullptr;
}

extern "C" {
#pragma GCC visibility push(default)

// Hands the device handle back as the interface handle; refuses a null device.
BOOL WinUsb_Initialize(HANDLE DeviceHandle, PVOID* InterfaceHandle) {
  if (!DeviceHandle || !InterfaceHandle) return FALSE;
  *InterfaceHandle = DeviceHandle;
  return TRUE;
}

BOOL WinUsb_Free(PVOID InterfaceHandle) {
  g_lastFreed = InterfaceHandle;
  return InterfaceHandle != nullptr;
}

// Answers the start position for interface descriptors (type 4), nothing for other types.
PVOID WinUsb_ParseDescriptors(PVOID, ULONG, PVOID StartPosition, LONG DescriptorType) {
  return DescriptorType == 4 ? StartPosition : nullptr;
}

// For the test: the handle the last WinUsb_Free got.
PVOID FakeWinUsbLastFreed() {
  return g_lastFreed;
}
#pragma GCC visibility pop
}
