/*
 * Checks conversions between calendar fields, FILETIME ticks of 100 ns since 1601, Unix time and
 * local time. Fixed dates are converted both ways against known tick counts, and impossible dates
 * must be refused. The local-time tests run under their own TZ rule, which the fixture sets and
 * then restores, so they don't depend on the zone of the host. Checks on the current time accept
 * either offset of that rule, as the season is not known.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/kernel/Kernel.h"

namespace {

// The high half is widened before the shift, as shifting a 32-bit value by 32 is undefined.
ULONGLONG Ticks(const FILETIME& f) { return (static_cast<ULONGLONG>(f.dwHighDateTime) << 32) | f.dwLowDateTime; }
FILETIME Ft(ULONGLONG v) { return FILETIME{static_cast<DWORD>(v), static_cast<DWORD>(v >> 32)}; }

TEST(Time, SystemTimeToFileTimeAndBack) {
  struct Case {
    SYSTEMTIME st;  // wDayOfWeek as FileTimeToSystemTime gives it
    ULONGLONG ticks;
  } cases[] = {
      {{1601, 1, 1, 1, 0, 0, 0, 0}, 0},
      {{1970, 1, 4, 1, 0, 0, 0, 0}, 116444736000000000ull},
      {{2000, 2, 2, 29, 23, 59, 59, 999}, 125963423999990000ull},
      {{2021, 4, 2, 20, 12, 34, 56, 789}, 132633956967890000ull},
      {{30827, 12, 5, 31, 23, 59, 59, 999}, 0x7FFF35F4F06C58F0ull},
  };
  for (const auto& c : cases) {
    FILETIME ft{};
    ASSERT_TRUE(SystemTimeToFileTime(&c.st, &ft)) << c.st.wYear;
    EXPECT_EQ(Ticks(ft), c.ticks) << c.st.wYear;
    SYSTEMTIME back{};
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
    // A bytewise comparison works because SYSTEMTIME is eight 16-bit fields without padding; it
    // covers the day of the week too.
    EXPECT_EQ(std::memcmp(&back, &c.st, sizeof back), 0)
        << c.st.wYear << ": day of week " << back.wDayOfWeek << " ms " << back.wMilliseconds;
  }
}

TEST(Time, InvalidCalendarFieldsAreRefused) {
  SYSTEMTIME cases[] = {
      {1600, 12, 0, 31, 0, 0, 0, 0},  // before 1601
      {2021, 13, 0, 1, 0, 0, 0, 0},   {2021, 0, 0, 1, 0, 0, 0, 0},  {2021, 2, 0, 29, 0, 0, 0, 0},
      {2100, 2, 0, 29, 0, 0, 0, 0},   // not a leap year
      {2021, 4, 0, 31, 0, 0, 0, 0},   {2021, 4, 0, 0, 0, 0, 0, 0},  {2021, 4, 0, 1, 24, 0, 0, 0},
      {2021, 4, 0, 1, 0, 60, 0, 0},   {2021, 4, 0, 1, 0, 0, 60, 0}, {2021, 4, 0, 1, 0, 0, 0, 1000},
  };
  for (const auto& st : cases) {
    FILETIME ft{1, 1};
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(SystemTimeToFileTime(&st, &ft)) << st.wYear << "-" << st.wMonth << "-" << st.wDay;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  // The top bit is set, so the value is negative when read as a signed 64-bit number.
  FILETIME tooBig = Ft(0x8000000000000000ull);
  SYSTEMTIME st;
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(FileTimeToSystemTime(&tooBig, &st));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(Time, UnixConversions) {
  EXPECT_EQ(Ticks(zu::FileTimeFromUnixNs(0)), 116444736000000000ull);
  // 15 ticks of 100 ns past the Unix epoch are 1500 ns.
  EXPECT_EQ(zu::UnixNsFromFileTime(Ft(116444736000000000ull + 15)), 1500);
  FILETIME a = Ft(2), b = Ft(1);
  EXPECT_EQ(CompareFileTime(&a, &b), 1);
  EXPECT_EQ(CompareFileTime(&b, &a), -1);
  EXPECT_EQ(CompareFileTime(&a, &a), 0);
}

// A zone with daylight time given as a POSIX rule, so no time-zone database is needed.
class LocalTime : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    // Copied at once, because setenv may invalidate the pointer from getenv.
    m_saved = tz ? tz : "";
    m_had = tz != nullptr;
    // POSIX counts the offset westwards, so -1 means UTC+1. Daylight time runs from the last
    // Sunday in March to the last Sunday in October, ending at 03:00.
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
  }
  void TearDown() override {
    if (m_had) setenv("TZ", m_saved.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }
  std::string m_saved;
  // Tells an unset TZ from one set to an empty string, so that TearDown restores exactly what was
  // there.
  bool m_had = false;
};

TEST_F(LocalTime, ConversionsUseTheRulesInForceAtThatTime) {
  SYSTEMTIME winter{2021, 1, 0, 15, 12, 0, 0, 0}, summer{2021, 7, 0, 15, 12, 0, 0, 0}, local{};
  ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(nullptr, &winter, &local));
  EXPECT_EQ(local.wHour, 13);
  ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(nullptr, &summer, &local));
  EXPECT_EQ(local.wHour, 14);
  SYSTEMTIME utc{};
  // local still holds the summer result, so 14:00 has to come back as 12:00.
  ASSERT_TRUE(TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc));
  EXPECT_EQ(utc.wHour, 12);
}

TEST_F(LocalTime, TimeZoneInformationAndLocalClock) {
  TIME_ZONE_INFORMATION tz{};
  DWORD id = GetTimeZoneInformation(&tz);
  EXPECT_TRUE(id == TIME_ZONE_ID_STANDARD || id == TIME_ZONE_ID_DAYLIGHT);
  // Bias is in minutes with UTC = local + bias, so UTC+1 is -60, and daylight time adds another
  // -60.
  EXPECT_EQ(tz.Bias, -60);
  EXPECT_EQ(tz.DaylightBias, -60);
  EXPECT_EQ(std::u16string(tz.StandardName), u"CET");

  SYSTEMTIME sys{}, loc{};
  GetSystemTime(&sys);
  GetLocalTime(&loc);
  // Adding 24 keeps the difference positive across midnight: local 0 and UTC 23 give (0 - 23 + 24)
  // % 24 = 1.
  int diff = (loc.wHour - sys.wHour + 24) % 24;
  EXPECT_TRUE(diff == 1 || diff == 2) << "local is UTC+1 or +2, got +" << diff;

  FILETIME now{}, localFt{}, back{};
  GetSystemTimeAsFileTime(&now);
  FileTimeToLocalFileTime(&now, &localFt);
  LocalFileTimeToFileTime(&localFt, &back);
  EXPECT_EQ(Ticks(back), Ticks(now));
  // One hour is 3600 * 10,000,000 = 36,000,000,000 ticks; daylight time gives twice that.
  EXPECT_TRUE(Ticks(localFt) - Ticks(now) == 36000000000ull || Ticks(localFt) - Ticks(now) == 72000000000ull);
}

TEST(Time, SystemTimeAgreesWithTheHostClock) {
  SYSTEMTIME st{};
  GetSystemTime(&st);
  time_t t = time(nullptr);
  tm utc{};
  gmtime_r(&t, &utc);
  // tm_year counts from 1900, while tm_wday starts at Sunday = 0 just as wDayOfWeek does.
  EXPECT_EQ(st.wYear, utc.tm_year + 1900);
  EXPECT_EQ(st.wDayOfWeek, utc.tm_wday);
}

}  // namespace
