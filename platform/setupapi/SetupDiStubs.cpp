// The SetupAPI before the device tree's stand-in exists: each function fails as an unbuilt entry does.
#include "platform/base/NotBuilt.h"
#include "platform/setupapi/SetupDi.h"

using zu::trace::Channel;

namespace {
const HKEY kBadKey = reinterpret_cast<HKEY>(INVALID_HANDLE_VALUE);
}

HDEVINFO SetupDiGetClassDevsW(const GUID*, PCWSTR, HWND, DWORD) {
  return zu::NotBuilt(Channel::SetupApi, __func__, INVALID_HANDLE_VALUE);
}
HDEVINFO SetupDiCreateDeviceInfoList(const GUID*, HWND) {
  return zu::NotBuilt(Channel::SetupApi, __func__, INVALID_HANDLE_VALUE);
}
BOOL SetupDiDestroyDeviceInfoList(HDEVINFO) {
  return zu::NotBuilt(Channel::SetupApi, __func__, FALSE);
}
BOOL SetupDiEnumDeviceInfo(HDEVINFO, DWORD, PSP_DEVINFO_DATA) {
  return zu::NotBuilt(Channel::SetupApi, __func__, FALSE);
}
BOOL SetupDiOpenDeviceInfoW(HDEVINFO, PCWSTR, HWND, DWORD, PSP_DEVINFO_DATA) {
  return zu::NotBuilt(Channel::SetupApi, __func__, FALSE);
}
BOOL SetupDiCreateDeviceInfoW(HDEVINFO, PCWSTR, const GUID*, PCWSTR, HWND, DWORD, PSP_DEVINFO_DATA) {
  return zu::NotBuilt(Channel::SetupApi, __func__, FALSE);
}
BOOL SetupDiGetDeviceRegistryPropertyW(HDEVINFO, PSP_DEVINFO_DATA, DWORD, PDWORD, PBYTE, DWORD, PDWORD) {
  return zu::NotBuilt(Channel::SetupApi, __func__, FALSE);
}
BOOL SetupDiRemoveDevice(HDEVINFO, PSP_DEVINFO_DATA) {
  return zu::NotBuilt(Channel::SetupApi, __func__, FALSE);
}

BOOL SetupDiEnumDeviceInterfaces(HDEVINFO, PSP_DEVINFO_DATA, const GUID*, DWORD, PSP_DEVICE_INTERFACE_DATA) {
  return zu::NotBuilt(Channel::SetupApi, __func__, FALSE);
}
BOOL SetupDiGetDeviceInterfaceDetailW(HDEVINFO, PSP_DEVICE_INTERFACE_DATA, PSP_DEVICE_INTERFACE_DETAIL_DATA_W, DWORD,
                                      PDWORD, PSP_DEVINFO_DATA) {
  return zu::NotBuilt(Channel::SetupApi, __func__, FALSE);
}

BOOL SetupDiGetDeviceInstallParamsW(HDEVINFO, PSP_DEVINFO_DATA, PSP_DEVINSTALL_PARAMS_W) {
  return zu::NotBuilt(Channel::SetupApi, __func__, FALSE);
}
BOOL SetupDiSetDeviceInstallParamsW(HDEVINFO, PSP_DEVINFO_DATA, PSP_DEVINSTALL_PARAMS_W) {
  return zu::NotBuilt(Channel::SetupApi, __func__, FALSE);
}
BOOL SetupDiSetClassInstallParamsW(HDEVINFO, PSP_DEVINFO_DATA, PSP_CLASSINSTALL_HEADER, DWORD) {
  return zu::NotBuilt(Channel::SetupApi, __func__, FALSE);
}
BOOL SetupDiCallClassInstaller(DI_FUNCTION, HDEVINFO, PSP_DEVINFO_DATA) {
  return zu::NotBuilt(Channel::SetupApi, __func__, FALSE);
}

HKEY SetupDiOpenClassRegKey(const GUID*, REGSAM) {
  return zu::NotBuilt(Channel::SetupApi, __func__, kBadKey);
}
HKEY SetupDiCreateDevRegKeyW(HDEVINFO, PSP_DEVINFO_DATA, DWORD, DWORD, DWORD, HINF, PCWSTR) {
  return zu::NotBuilt(Channel::SetupApi, __func__, kBadKey);
}
HKEY SetupDiOpenDevRegKey(HDEVINFO, PSP_DEVINFO_DATA, DWORD, DWORD, DWORD, REGSAM) {
  return zu::NotBuilt(Channel::SetupApi, __func__, kBadKey);
}

BOOL SetupDiBuildDriverInfoList(HDEVINFO, PSP_DEVINFO_DATA, DWORD) {
  return zu::NotBuilt(Channel::SetupApi, __func__, FALSE);
}
BOOL SetupDiDestroyDriverInfoList(HDEVINFO, PSP_DEVINFO_DATA, DWORD) {
  return zu::NotBuilt(Channel::SetupApi, __func__, FALSE);
}
BOOL SetupDiGetSelectedDriverW(HDEVINFO, PSP_DEVINFO_DATA, PSP_DRVINFO_DATA_W) {
  return zu::NotBuilt(Channel::SetupApi, __func__, FALSE);
}
BOOL SetupDiGetDriverInfoDetailW(HDEVINFO, PSP_DEVINFO_DATA, PSP_DRVINFO_DATA_W, PSP_DRVINFO_DETAIL_DATA_W, DWORD,
                                 PDWORD) {
  return zu::NotBuilt(Channel::SetupApi, __func__, FALSE);
}

HINF SetupOpenInfFileW(PCWSTR, PCWSTR, DWORD, PUINT) {
  return zu::NotBuilt(Channel::SetupApi, __func__, INVALID_HANDLE_VALUE);
}
BOOL SetupFindFirstLineW(HINF, PCWSTR, PCWSTR, PINFCONTEXT) {
  return zu::NotBuilt(Channel::SetupApi, __func__, FALSE);
}
BOOL SetupGetLineTextW(PINFCONTEXT, HINF, PCWSTR, PCWSTR, PWSTR, DWORD, PDWORD) {
  return zu::NotBuilt(Channel::SetupApi, __func__, FALSE);
}
void SetupCloseInfFile(HINF) {
  zu::ReportNotBuilt(Channel::SetupApi, __func__);
}
