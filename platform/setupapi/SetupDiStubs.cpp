// The SetupAPI's entries the device tree does not answer yet: each fails as an unbuilt entry does.
#include "platform/base/NotBuilt.h"
#include "platform/setupapi/SetupDi.h"

using zu::trace::Channel;

namespace {
// The entries that return a key signal failure with INVALID_HANDLE_VALUE, not null. A null here
// would pass a caller's test against INVALID_HANDLE_VALUE and be taken for an open key.
const HKEY kBadKey = reinterpret_cast<HKEY>(INVALID_HANDLE_VALUE);
}

// The parameters stay unnamed because none is read or written, so a caller's size or type variable
// keeps the value it had before the call. The name reported comes from __func__, which is why the
// call sits in the entry itself; inside a shared helper it would give the helper's name.
BOOL SetupDiGetDeviceRegistryPropertyW(HDEVINFO, PSP_DEVINFO_DATA, DWORD, PDWORD, PBYTE, DWORD, PDWORD) {
  return zu::NotBuilt(Channel::SetupApi, __func__, FALSE);
}
BOOL SetupDiRemoveDevice(HDEVINFO, PSP_DEVINFO_DATA) {
  return zu::NotBuilt(Channel::SetupApi, __func__, FALSE);
}

HKEY SetupDiOpenClassRegKey(const GUID*, REGSAM) {
  return zu::NotBuilt(Channel::SetupApi, __func__, kBadKey);
}
HKEY SetupDiOpenDevRegKey(HDEVINFO, PSP_DEVINFO_DATA, DWORD, DWORD, DWORD, REGSAM) {
  return zu::NotBuilt(Channel::SetupApi, __func__, kBadKey);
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
// With no result to return, this entry can do no more than report the call.
void SetupCloseInfFile(HINF) {
  zu::ReportNotBuilt(Channel::SetupApi, __func__);
}
