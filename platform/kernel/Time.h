#pragma once
// Tick counts, sleeps, performance counter, system and local time, FILETIME/SYSTEMTIME conversions. All on the
// layer's clock (platform/kernel/Clock.h), so a virtual clock moves them together. Local time is the process's
// time zone (TZ, else the system's).
#include <cstdint>

#include "platform/base/WinTypes.h"

struct TIME_ZONE_INFORMATION {
  LONG Bias;
  WCHAR StandardName[32];
  SYSTEMTIME StandardDate;
  LONG StandardBias;
  WCHAR DaylightName[32];
  SYSTEMTIME DaylightDate;
  LONG DaylightBias;
};
using LPTIME_ZONE_INFORMATION = TIME_ZONE_INFORMATION*;
static_assert(sizeof(TIME_ZONE_INFORMATION) == 172);

constexpr DWORD TIME_ZONE_ID_UNKNOWN = 0;
constexpr DWORD TIME_ZONE_ID_STANDARD = 1;
constexpr DWORD TIME_ZONE_ID_DAYLIGHT = 2;
constexpr DWORD TIME_ZONE_ID_INVALID = 0xFFFFFFFFu;

// Milliseconds since boot; the 32-bit form wraps after 49.7 days.
ZU_WINAPI DWORD GetTickCount();
ZU_WINAPI ULONGLONG GetTickCount64();
// Sleep(0) yields; Sleep(INFINITE) never returns. No APCs exist, so SleepEx returns 0.
ZU_WINAPI void Sleep(DWORD dwMilliseconds);
ZU_WINAPI DWORD SleepEx(DWORD dwMilliseconds, BOOL bAlertable);
// 10 MHz, as on current Windows.
ZU_WINAPI BOOL QueryPerformanceCounter(LARGE_INTEGER* lpPerformanceCount);
ZU_WINAPI BOOL QueryPerformanceFrequency(LARGE_INTEGER* lpFrequency);

ZU_WINAPI void GetSystemTime(LPSYSTEMTIME lpSystemTime);
ZU_WINAPI void GetLocalTime(LPSYSTEMTIME lpSystemTime);
ZU_WINAPI void GetSystemTimeAsFileTime(LPFILETIME lpSystemTimeAsFileTime);
// Invalid fields (month 13, 30 February, year before 1601 …) give ERROR_INVALID_PARAMETER; wDayOfWeek is ignored.
ZU_WINAPI BOOL SystemTimeToFileTime(const SYSTEMTIME* lpSystemTime, LPFILETIME lpFileTime);
// Values beyond 0x7FFFFFFFFFFFFFFF give ERROR_INVALID_PARAMETER.
ZU_WINAPI BOOL FileTimeToSystemTime(const FILETIME* lpFileTime, LPSYSTEMTIME lpSystemTime);
// With the current bias, as Windows does (not the bias in force at that time).
ZU_WINAPI BOOL FileTimeToLocalFileTime(const FILETIME* lpFileTime, LPFILETIME lpLocalFileTime);
ZU_WINAPI BOOL LocalFileTimeToFileTime(const FILETIME* lpLocalFileTime, LPFILETIME lpFileTime);
// Only the process's own time zone (lpTimeZoneInformation null); with the rules in force at that time.
ZU_WINAPI BOOL SystemTimeToTzSpecificLocalTime(const TIME_ZONE_INFORMATION* lpTimeZoneInformation,
                                               const SYSTEMTIME* lpUniversalTime, LPSYSTEMTIME lpLocalTime);
ZU_WINAPI BOOL TzSpecificLocalTimeToSystemTime(const TIME_ZONE_INFORMATION* lpTimeZoneInformation,
                                               const SYSTEMTIME* lpLocalTime, LPSYSTEMTIME lpUniversalTime);
// Bias and names of the current zone; transition dates are left zero.
ZU_WINAPI DWORD GetTimeZoneInformation(LPTIME_ZONE_INFORMATION lpTimeZoneInformation);
ZU_WINAPI LONG CompareFileTime(const FILETIME* lpFileTime1, const FILETIME* lpFileTime2);

namespace zu {

// FILETIME (100 ns since 1601-01-01 UTC) and Unix time, for the families that take times from the file system.
FILETIME FileTimeFromUnixNs(std::int64_t unixNs);
std::int64_t UnixNsFromFileTime(const FILETIME& fileTime);

}  // namespace zu
