/*
 * Answers clock, sleep, calendar and time-zone calls, with a signed 64-bit count of 100-ns ticks
 * since 1601 as the common form. SYSTEMTIME goes in and out through ToTicks and FromTicks,
 * FILETIME through Ticks and FromTicksFt, and local time is the same count shifted by an offset in
 * seconds east of UTC. ToTicks does not check its input, so its callers run ValidSystemTime first.
 * Dates come from zu::WallNs, sleeping and counters from zu::MonotonicNs.
 */
#include "platform/kernel/Time.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <sched.h>

#include "platform/base/Utf.h"
#include "platform/base/WinError.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/KernelInternal.h"

namespace {

constexpr std::int64_t kTicksPerMs = 10000;
constexpr std::int64_t kMsPerDay = 86400000;
// 100-ns ticks from 1601-01-01 to 1970-01-01.
constexpr std::int64_t kUnixEpochTicks = 116444736000000000;
// Must agree with kUnixEpochTicks: 134774 days of 864000000000 ticks make 116444736000000000.
constexpr std::int64_t kDays1601To1970 = 134774;

// Days from 1970-01-01 to a Gregorian date. Years start in March here, which puts the leap day
// last, and are grouped in eras of 400 years or 146097 days. For 1970-01-01, y becomes 1969, era
// 4, yoe 369, doy 306 and doe 135080, and 4 * 146097 + 135080 - 719468 = 0.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // (153 * n + 2) / 5 is the number of days before month n counted from March: 0, 31, 61 for
  // March, April, May.
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The inverse of DaysFromCivil. January and February close the March-based year, so the last step
// moves them into the next calendar year.
void CivilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes the leap days out before dividing by 365. On the last day of an era, doe 146096, this is
  // (146096 - 100 + 4 - 1) / 365 = 399; without the last term it would give 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
}

bool IsLeap(unsigned y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

unsigned DaysInMonth(unsigned y, unsigned m) {
  static const unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

// Ticks since 1601 (non-negative) to the calendar.
SYSTEMTIME FromTicks(std::int64_t ticks) {
  // Anything below a millisecond is dropped. Division rounds towards zero, so negative ticks would
  // give wrong fields.
  std::int64_t ms = ticks / kTicksPerMs;
  std::int64_t days = ms / kMsPerDay;
  std::int64_t msOfDay = ms % kMsPerDay;
  std::int64_t y;
  unsigned m, d;
  CivilFromDays(days - kDays1601To1970, y, m, d);
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(y);
  st.wMonth = static_cast<WORD>(m);
  st.wDay = static_cast<WORD>(d);
  st.wDayOfWeek = static_cast<WORD>((days + 1) % 7);  // 1601-01-01 was a Monday
  st.wHour = static_cast<WORD>(msOfDay / 3600000);
  st.wMinute = static_cast<WORD>(msOfDay / 60000 % 60);
  st.wSecond = static_cast<WORD>(msOfDay / 1000 % 60);
  st.wMilliseconds = static_cast<WORD>(msOfDay % 1000);
  return st;
}

bool ValidSystemTime(const SYSTEMTIME& st) {
  // The month is tested before DaysInMonth uses it as an index. Up to year 30827 the tick count
  // fits in a signed 64-bit value; wDayOfWeek is not looked at.
  return st.wYear >= 1601 && st.wYear <= 30827 && st.wMonth >= 1 && st.wMonth <= 12 && st.wDay >= 1 &&
         st.wDay <= DaysInMonth(st.wYear, st.wMonth) && st.wHour < 24 && st.wMinute < 60 && st.wSecond < 60 &&
         st.wMilliseconds < 1000;
}

std::int64_t ToTicks(const SYSTEMTIME& st) {
  std::int64_t days = DaysFromCivil(st.wYear, st.wMonth, st.wDay) + kDays1601To1970;
  std::int64_t ms = days * kMsPerDay + st.wHour * 3600000LL + st.wMinute * 60000LL + st.wSecond * 1000LL +
                    st.wMilliseconds;
  return ms * kTicksPerMs;
}

// A FILETIME with its top bit set comes out negative, which FileTimeToSystemTime refuses.
std::int64_t Ticks(const FILETIME& ft) {
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
}

FILETIME FromTicksFt(std::int64_t ticks) {
  auto v = static_cast<std::uint64_t>(ticks);
  return FILETIME{static_cast<DWORD>(v & 0xFFFFFFFFu), static_cast<DWORD>(v >> 32)};
}

// Seconds east of UTC in force at a Unix time.
long OffsetAt(time_t t) {
  tm local{};
  localtime_r(&t, &local);
  return local.tm_gmtoff;
}

std::int64_t NowTicks() { return zu::WallNs() / 100 + kUnixEpochTicks; }

bool Fail(DWORD err) {
  SetLastError(err);
  return false;
}

}  // namespace

namespace zu {

FILETIME FileTimeFromUnixNs(std::int64_t unixNs) { return FromTicksFt(unixNs / 100 + kUnixEpochTicks); }
std::int64_t UnixNsFromFileTime(const FILETIME& fileTime) { return (Ticks(fileTime) - kUnixEpochTicks) * 100; }

}  // namespace zu

// Keeps the low 32 bits, so it wraps to 0 after 2^32 ms, about 49.7 days.
DWORD GetTickCount() { return static_cast<DWORD>(GetTickCount64()); }
ULONGLONG GetTickCount64() { return static_cast<ULONGLONG>(zu::MonotonicNs() / 1000000); }

void Sleep(DWORD dwMilliseconds) { SleepEx(dwMilliseconds, FALSE); }

DWORD SleepEx(DWORD dwMilliseconds, BOOL) {
  if (dwMilliseconds == 0) {
    sched_yield();
    return 0;
  }
  std::int64_t deadline = zu::kernel::detail::DeadlineAfter(dwMilliseconds);
  for (;;) {
    std::uint32_t seen = zu::kernel::detail::Generation();
    if (zu::MonotonicNs() >= deadline) return 0;
    // Any return from here leads back to the clock test, so waking early does not shorten the
    // sleep.
    zu::kernel::detail::BlockUntil(seen, deadline, false);
  }
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* lpPerformanceCount) {
  if (!lpPerformanceCount) return Fail(ERROR_NOACCESS);
  // Units of 100 ns match the fixed frequency of 10000000 per second: 1 ms is 10000 counts.
  lpPerformanceCount->QuadPart = zu::MonotonicNs() / 100;
  return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* lpFrequency) {
  if (!lpFrequency) return Fail(ERROR_NOACCESS);
  lpFrequency->QuadPart = 10000000;
  return TRUE;
}

void GetSystemTime(LPSYSTEMTIME lpSystemTime) {
  if (lpSystemTime) *lpSystemTime = FromTicks(NowTicks());
}

void GetLocalTime(LPSYSTEMTIME lpSystemTime) {
  if (!lpSystemTime) return;
  std::int64_t ticks = NowTicks();
  time_t t = static_cast<time_t>((ticks - kUnixEpochTicks) / 10000000);
  *lpSystemTime = FromTicks(ticks + static_cast<std::int64_t>(OffsetAt(t)) * 10000000);
}

void GetSystemTimeAsFileTime(LPFILETIME lpSystemTimeAsFileTime) {
  if (lpSystemTimeAsFileTime) *lpSystemTimeAsFileTime = FromTicksFt(NowTicks());
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* lpSystemTime, LPFILETIME lpFileTime) {
  if (!lpSystemTime || !lpFileTime || !ValidSystemTime(*lpSystemTime)) return Fail(ERROR_INVALID_PARAMETER);
  *lpFileTime = FromTicksFt(ToTicks(*lpSystemTime));
  return TRUE;
}

BOOL FileTimeToSystemTime(const FILETIME* lpFileTime, LPSYSTEMTIME lpSystemTime) {
  if (!lpFileTime || !lpSystemTime || Ticks(*lpFileTime) < 0) return Fail(ERROR_INVALID_PARAMETER);
  *lpSystemTime = FromTicks(Ticks(*lpFileTime));
  return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* lpFileTime, LPFILETIME lpLocalFileTime) {
  if (!lpFileTime || !lpLocalFileTime) return Fail(ERROR_INVALID_PARAMETER);
  // The offset is the one in force now, not at the file time: a January time converted in July
  // gets the summer offset. LocalFileTimeToFileTime does the same, so the two undo each other
  // while the offset stays unchanged.
  long offset = OffsetAt(static_cast<time_t>(zu::WallNs() / 1000000000));
  *lpLocalFileTime = FromTicksFt(Ticks(*lpFileTime) + static_cast<std::int64_t>(offset) * 10000000);
  return TRUE;
}

BOOL LocalFileTimeToFileTime(const FILETIME* lpLocalFileTime, LPFILETIME lpFileTime) {
  if (!lpFileTime || !lpLocalFileTime) return Fail(ERROR_INVALID_PARAMETER);
  long offset = OffsetAt(static_cast<time_t>(zu::WallNs() / 1000000000));
  *lpFileTime = FromTicksFt(Ticks(*lpLocalFileTime) - static_cast<std::int64_t>(offset) * 10000000);
  return TRUE;
}

BOOL SystemTimeToTzSpecificLocalTime(const TIME_ZONE_INFORMATION* lpTimeZoneInformation,
                                     const SYSTEMTIME* lpUniversalTime, LPSYSTEMTIME lpLocalTime) {
  if (!lpUniversalTime || !lpLocalTime || !ValidSystemTime(*lpUniversalTime)) return Fail(ERROR_INVALID_PARAMETER);
  std::int64_t ticks = ToTicks(*lpUniversalTime);
  std::int64_t offsetSeconds;
  if (lpTimeZoneInformation) {
    // Bias counts minutes west of UTC, hence the sign: Bias -60 with StandardBias 0 gives 3600
    // seconds east.
    offsetSeconds = -static_cast<std::int64_t>(lpTimeZoneInformation->Bias + lpTimeZoneInformation->StandardBias) * 60;
  } else {
    // Here the offset is the one in force at the converted time, unlike in
    // FileTimeToLocalFileTime.
    offsetSeconds = OffsetAt(static_cast<time_t>((ticks - kUnixEpochTicks) / 10000000));
  }
  *lpLocalTime = FromTicks(ticks + offsetSeconds * 10000000);
  return TRUE;
}

BOOL TzSpecificLocalTimeToSystemTime(const TIME_ZONE_INFORMATION* lpTimeZoneInformation,
                                     const SYSTEMTIME* lpLocalTime, LPSYSTEMTIME lpUniversalTime) {
  if (!lpLocalTime || !lpUniversalTime || !ValidSystemTime(*lpLocalTime)) return Fail(ERROR_INVALID_PARAMETER);
  std::int64_t ticks = ToTicks(*lpLocalTime);
  std::int64_t offsetSeconds;
  if (lpTimeZoneInformation) {
    offsetSeconds = -static_cast<std::int64_t>(lpTimeZoneInformation->Bias + lpTimeZoneInformation->StandardBias) * 60;
  } else {
    tm local{};
    local.tm_year = lpLocalTime->wYear - 1900;
    local.tm_mon = lpLocalTime->wMonth - 1;
    local.tm_mday = lpLocalTime->wDay;
    local.tm_hour = lpLocalTime->wHour;
    local.tm_min = lpLocalTime->wMinute;
    local.tm_sec = lpLocalTime->wSecond;
    // Lets mktime decide whether daylight time applies; its tm_gmtoff is then the offset wanted.
    // If mktime returns -1, the offset is 0 and the local time is taken as UTC.
    local.tm_isdst = -1;
    time_t t = mktime(&local);
    offsetSeconds = t == static_cast<time_t>(-1) ? 0 : local.tm_gmtoff;
  }
  std::int64_t utc = ticks - offsetSeconds * 10000000;
  // One hour east of UTC, 00:30 on 1601-01-01 falls before tick 0, which FromTicks cannot take.
  if (utc < 0) return Fail(ERROR_INVALID_PARAMETER);
  *lpUniversalTime = FromTicks(utc);
  return TRUE;
}

DWORD GetTimeZoneInformation(LPTIME_ZONE_INFORMATION lpTimeZoneInformation) {
  if (!lpTimeZoneInformation) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return TIME_ZONE_ID_INVALID;
  }
  // localtime_r need not set tzname, which is read below.
  tzset();
  // The zeros also end the two names, of which copyName writes at most 31 characters, and leave
  // StandardBias at 0.
  std::memset(lpTimeZoneInformation, 0, sizeof *lpTimeZoneInformation);
  time_t now = static_cast<time_t>(zu::WallNs() / 1000000000);
  tm local{};
  localtime_r(&now, &local);
  // The standard offset is that of whichever of January and July is not daylight time.
  long standard = local.tm_gmtoff, daylight = local.tm_gmtoff;
  bool hasDaylight = false;
  // Probing both months suits either hemisphere: where January has daylight time, July supplies
  // the standard offset, and the reverse.
  for (int month : {0, 6}) {
    tm probe{};
    probe.tm_year = local.tm_year;
    probe.tm_mon = month;
    probe.tm_mday = 15;
    probe.tm_hour = 12;
    probe.tm_isdst = -1;
    mktime(&probe);
    if (probe.tm_isdst > 0) {
      daylight = probe.tm_gmtoff;
      hasDaylight = true;
    } else {
      standard = probe.tm_gmtoff;
    }
  }
  // For a zone at UTC+1 with summer at UTC+2, Bias is -3600 / 60 = -60 and DaylightBias is -(7200
  // - 3600) / 60 = -60.
  lpTimeZoneInformation->Bias = static_cast<LONG>(-standard / 60);
  lpTimeZoneInformation->DaylightBias = hasDaylight ? static_cast<LONG>(-(daylight - standard) / 60) : 0;
  auto copyName = [](WCHAR* dst, const char* src) {
    std::u16string n = zu::ToUtf16(src ? src : "");
    n.resize(std::min<size_t>(n.size(), 31));
    std::memcpy(dst, n.data(), n.size() * sizeof(WCHAR));
  };
  copyName(lpTimeZoneInformation->StandardName, tzname[0]);
  copyName(lpTimeZoneInformation->DaylightName, tzname[1]);
  if (!hasDaylight) return TIME_ZONE_ID_UNKNOWN;
  return local.tm_isdst > 0 ? TIME_ZONE_ID_DAYLIGHT : TIME_ZONE_ID_STANDARD;
}

LONG CompareFileTime(const FILETIME* lpFileTime1, const FILETIME* lpFileTime2) {
  if (!lpFileTime1 || !lpFileTime2) return 0;
  // Compared unsigned, so values with the top bit set sort last.
  auto a = static_cast<std::uint64_t>(Ticks(*lpFileTime1));
  auto b = static_cast<std::uint64_t>(Ticks(*lpFileTime2));
  return a < b ? -1 : (a > b ? 1 : 0);
}
