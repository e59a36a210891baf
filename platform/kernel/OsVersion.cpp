/*
 * Answers version queries from a record worked out afresh on each call. The environment text is
 * parsed into three numbers, a missing build comes from a small table, and text that does not
 * parse gives way to the default. One filler writes the caller's record, and the two exported
 * functions differ only in how they report its refusal.
 */
#include "platform/kernel/OsVersion.h"

#include <cstdlib>
#include <cstring>

namespace {

struct Version {
  DWORD major, minor, build;
};

constexpr Version kDefault = {10, 0, 19045};

// The release build of a version named without one.
DWORD KnownBuild(DWORD major, DWORD minor) {
  static constexpr Version kKnown[] = {{10, 0, 19045}, {6, 3, 9600}, {6, 2, 9200}, {6, 1, 7601}, {6, 0, 6002}};
  for (const Version& v : kKnown)
    if (v.major == major && v.minor == minor) return v.build;
  // A pair outside the table is still accepted: "5.1" is presented with build 0.
  return 0;
}

// A run of at most 9 decimal digits; false when there is none or it is longer.
bool ReadNumber(const char*& p, DWORD& value) {
  if (*p < '0' || *p > '9') return false;
  value = 0;
  for (int n = 0; *p >= '0' && *p <= '9'; ++p, ++n) {
    if (n == 9) return false;
    value = value * 10 + static_cast<DWORD>(*p - '0');
  }
  return true;
}

bool Parse(const char* text, Version& v) {
  const char* p = text;
  DWORD first = 0;
  if (!ReadNumber(p, first)) return false;
  if (*p == '\0') {
    // The short form splits by hundreds: "603" gives 603 / 100 = 6 and 603 % 100 = 3, and the
    // table adds build 9600.
    v = {first / 100, first % 100, KnownBuild(first / 100, first % 100)};
    return true;
  }
  if (*p++ != '.' || !ReadNumber(p, v.minor)) return false;
  v.major = first;
  v.build = KnownBuild(v.major, v.minor);
  // The table's build stands unless a third number follows; "6.1." fails here, as a dot needs a
  // digit after it.
  if (*p == '.' && !ReadNumber(++p, v.build)) return false;
  return *p == '\0';
}

Version Current() {
  Version v{};
  const char* text = std::getenv("ZU_OS_VERSION");
  return text && Parse(text, v) ? v : kDefault;
}

}  // namespace

namespace zu {

bool FillOsVersion(OSVERSIONINFOW* info) {
  if (!info) return false;
  const DWORD size = info->dwOSVersionInfoSize;
  if (size != sizeof(OSVERSIONINFOW) && size != sizeof(OSVERSIONINFOEXW)) return false;
  const Version v = Current();
  std::memset(static_cast<void*>(info), 0, size);
  // The clearing above wiped this field too, so it is written back from the copy.
  info->dwOSVersionInfoSize = size;
  info->dwMajorVersion = v.major;
  info->dwMinorVersion = v.minor;
  info->dwBuildNumber = v.build;
  info->dwPlatformId = VER_PLATFORM_WIN32_NT;
  if (size == sizeof(OSVERSIONINFOEXW)) reinterpret_cast<OSVERSIONINFOEXW*>(info)->wProductType = VER_NT_WORKSTATION;
  return true;
}

}  // namespace zu

NTSTATUS RtlGetVersion(PRTL_OSVERSIONINFOW lpVersionInformation) {
  return zu::FillOsVersion(lpVersionInformation) ? STATUS_SUCCESS : STATUS_INVALID_PARAMETER;
}

BOOL GetVersionExW(LPOSVERSIONINFOW lpVersionInformation) {
  if (zu::FillOsVersion(lpVersionInformation)) return TRUE;
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return FALSE;
}
