/*
 * Checks how SystemTimeWrapper turns a file time, given as FILETIME or as a 64-bit count of 100 ns
 * units, into SYSTEMTIME fields. Valid input must give the exact calendar fields, a failed
 * conversion must give all zeros, and assignment must copy every field.
 */
#include "foundation/utils/SystemTimeWrapper.h"

#include "platform/kernel/Time.h"

#include <gtest/gtest.h>

#include <cstring>

using ZuUtils::SystemTimeWrapper;

namespace {

struct Fields {
  WORD year, month, dayOfWeek, day, hour, minute, second, milliseconds;
};

void ExpectFields(const SYSTEMTIME& t, const Fields& f, const char* name) {
  EXPECT_EQ(t.wYear, f.year) << name;
  EXPECT_EQ(t.wMonth, f.month) << name;
  EXPECT_EQ(t.wDayOfWeek, f.dayOfWeek) << name;
  EXPECT_EQ(t.wDay, f.day) << name;
  EXPECT_EQ(t.wHour, f.hour) << name;
  EXPECT_EQ(t.wMinute, f.minute) << name;
  EXPECT_EQ(t.wSecond, f.second) << name;
  EXPECT_EQ(t.wMilliseconds, f.milliseconds) << name;
}

constexpr Fields kEpoch = {1601, 1, 1, 1, 0, 0, 0, 0};  // a Monday
constexpr Fields kZero = {0, 0, 0, 0, 0, 0, 0, 0};

TEST(SystemTimeWrapper, FromFileTimes) {
  // Equal size means the wrapper adds no data of its own, so comparing the SYSTEMTIME part covers
  // the whole object.
  static_assert(sizeof(SystemTimeWrapper) == sizeof(SYSTEMTIME));
  ExpectFields(SystemTimeWrapper(), kEpoch, "no arguments");
  ExpectFields(SystemTimeWrapper(0LL), kEpoch, "count 0");
  ExpectFields(SystemTimeWrapper(FILETIME{0, 0}), kEpoch, "FILETIME 0");

  // 2024-02-29 12:34:56.789, a Thursday.
  const SYSTEMTIME leap = {2024, 2, 0, 29, 12, 34, 56, 789};
  FILETIME ft{};
  // SystemTimeToFileTime ignores the day of the week, so the 0 in the input does no harm; the 4
  // expected below is worked out on the way back.
  ASSERT_TRUE(SystemTimeToFileTime(&leap, &ft));
  const Fields expected = {2024, 2, 4, 29, 12, 34, 56, 789};
  ExpectFields(SystemTimeWrapper(ft), expected, "FILETIME form");
  // The halves are joined unsigned so that the low word is not sign-extended into the high one.
  const long long count = static_cast<long long>((static_cast<unsigned long long>(ft.dwHighDateTime) << 32) |
                                                 ft.dwLowDateTime);
  ExpectFields(SystemTimeWrapper(count), expected, "count form");
  // 100 ns below a millisecond are dropped.
  ExpectFields(SystemTimeWrapper(count + 9999), expected, "sub-millisecond rest");
}

TEST(SystemTimeWrapper, FailedConversionGivesAllZero) {
  ExpectFields(SystemTimeWrapper(-1LL), kZero, "negative count");
  // This high word sets the top bit of the 64-bit value, which FileTimeToSystemTime rejects; -1
  // sets it as well.
  ExpectFields(SystemTimeWrapper(FILETIME{0, 0x80000000u}), kZero, "beyond the last valid file time");
}

TEST(SystemTimeWrapper, Assignment) {
  // Any valid time other than the epoch will do, since b starts at the epoch and must visibly
  // change.
  SystemTimeWrapper a(FILETIME{0, 0x01000000u});
  SystemTimeWrapper b;
  b = a;
  EXPECT_EQ(std::memcmp(static_cast<SYSTEMTIME*>(&a), static_cast<SYSTEMTIME*>(&b), sizeof(SYSTEMTIME)), 0);
  SystemTimeWrapper& self = b;
  b = self;
  EXPECT_EQ(std::memcmp(static_cast<SYSTEMTIME*>(&a), static_cast<SYSTEMTIME*>(&b), sizeof(SYSTEMTIME)), 0);
  SystemTimeWrapper zero(-1LL);
  b = zero;
  ExpectFields(b, kZero, "assigned a failed conversion");
}

}  // namespace
