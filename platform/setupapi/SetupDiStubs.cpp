// The SetupAPI before the device tree's stand-in exists: each function fails as an unbuilt entry does.
#include "platform/setupapi/SetupDi.h"

namespace {

template <class T>
T NotBuilt(T failure) {
  SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
  return failure;
}

BOOL Fail() {
  return NotBuilt<BOOL>(FALSE);
}
HKEY BadKey() {
  return NotBuilt(reinterpret_cast<HKEY>(INVALID_HANDLE_VALUE));
}

}  // namespace

BOOL SetupDiCreateDeviceInfoW(HDEVINFO, PCWSTR, const GUID*, PCWSTR, HWND, DWORD, PSP_DEVINFO_DATA) {
  return Fail();
}
BOOL SetupDiGetDeviceRegistryPropertyW(HDEVINFO, PSP_DEVINFO_DATA, DWORD, PDWORD, PBYTE, DWORD, PDWORD) {
  return Fail();
}
BOOL SetupDiRemoveDevice(HDEVINFO, PSP_DEVINFO_DATA) {
  return Fail();
}

HKEY SetupDiOpenClassRegKey(const GUID*, REGSAM) {
  return BadKey();
}
HKEY SetupDiCreateDevRegKeyW(HDEVINFO, PSP_DEVINFO_DATA, DWORD, DWORD, DWORD, HINF, PCWSTR) {
  return BadKey();
}
HKEY SetupDiOpenDevRegKey(HDEVINFO, PSP_DEVINFO_DATA, DWORD, DWORD, DWORD, REGSAM) {
  return BadKey();
}

BOOL SetupDiBuildDriverInfoList(HDEVINFO, PSP_DEVINFO_DATA, DWORD) {
  return Fail();
}
BOOL SetupDiDestroyDriverInfoList(HDEVINFO, PSP_DEVINFO_DATA, DWORD) {
  return Fail();
}
BOOL SetupDiGetSelectedDriverW(HDEVINFO, PSP_DEVINFO_DATA, PSP_DRVINFO_DATA_W) {
  return Fail();
}
BOOL SetupDiGetDriverInfoDetailW(HDEVINFO, PSP_DEVINFO_DATA, PSP_DRVINFO_DATA_W, PSP_DRVINFO_DETAIL_DATA_W, DWORD,
                                 PDWORD) {
  return Fail();
}

HINF SetupOpenInfFileW(PCWSTR, PCWSTR, DWORD, PUINT) {
  return NotBuilt(INVALID_HANDLE_VALUE);
}
BOOL SetupFindFirstLineW(HINF, PCWSTR, PCWSTR, PINFCONTEXT) {
  return Fail();
}
BOOL SetupGetLineTextW(PINFCONTEXT, HINF, PCWSTR, PCWSTR, PWSTR, DWORD, PDWORD) {
  return Fail();
}
void SetupCloseInfFile(HINF) {
  SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
}
