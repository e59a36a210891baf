#pragma once
// The operating-system version the layer presents: Windows 10 (10.0.19045, the NT platform), unless the
// environment variable ZU_OS_VERSION names another as "major.minor[.build]" ("6.3", "6.1.7601") or as
// major * 100 + minor ("603"); a value of another form is ignored. It is read at every call, so a test may change
// it between calls. RtlGetVersion is what "ntdll.dll" exports; GetVersionExW answers the same.
#include "platform/base/Export.h"
#include "platform/kernel/SystemVersion.h"

using NTSTATUS = LONG;
constexpr NTSTATUS STATUS_SUCCESS = 0;
constexpr NTSTATUS STATUS_INVALID_PARAMETER = static_cast<NTSTATUS>(0xC000000D);

using RTL_OSVERSIONINFOW = OSVERSIONINFOW;
using PRTL_OSVERSIONINFOW = OSVERSIONINFOW*;
using RTL_OSVERSIONINFOEXW = OSVERSIONINFOEXW;

// The size field must be that of OSVERSIONINFOW or OSVERSIONINFOEXW (the extended fields are then filled too);
// otherwise STATUS_INVALID_PARAMETER.
ZU_WINAPI NTSTATUS RtlGetVersion(PRTL_OSVERSIONINFOW lpVersionInformation);

namespace zu {

// Fills the record as RtlGetVersion does; false for a null record or a wrong size field.
bool FillOsVersion(OSVERSIONINFOW* info);

}  // namespace zu
