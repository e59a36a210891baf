// Dates and times in a locale's pictures or a caller's, with the flags and errors the callers rely on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include "platform/base/Utf.h"
#include "platform/kernel/Kernel.h"

namespace {

// The third SYSTEMTIME field is the day of the week, left at 0 in both constants. That is right
// for 27 December 2026, a Sunday, but 4 March 2026 is a Wednesday. The picture test still expects
// "Wed", so the weekday has to come from the date and not from this field.
constexpr SYSTEMTIME kAfternoon = {2026, 12, 0, 27, 13, 5, 9, 0};
// Single-digit day, month, minute and second tell padded pictures from unpadded ones, and hour 0
// exercises midnight, which a 12-hour clock writes as 12.
constexpr SYSTEMTIME kMorning = {2026, 3, 0, 4, 0, 7, 3, 0};
constexpr LCID kGerman = 0x0407, kUsEnglish = 0x0409, kKorean = 0x0412;

// Turns a failure into the text "error N", so a failed call shows its error code in the comparison
// instead of an empty string. The count returned includes the terminating null: for "27.12.2026" n
// is 11 and 10 characters are kept.
std::string Date(LCID lcid, DWORD flags, const SYSTEMTIME& st, const char16_t* picture = nullptr) {
  WCHAR buffer[80];
  const int n = GetDateFormatW(lcid, flags, &st, picture, buffer, 80);
  return n > 0 ? zu::ToUtf8(std::u16string(buffer, n - 1)) : "error " + std::to_string(GetLastError());
}

// Works as Date does for the time of day: "13:05:09" comes back as n = 9, of which 8 characters
// are kept.
std::string Time(LCID lcid, DWORD flags, const SYSTEMTIME& st, const char16_t* picture = nullptr) {
  WCHAR buffer[80];
  const int n = GetTimeFormatW(lcid, flags, &st, picture, buffer, 80);
  return n > 0 ? zu::ToUtf8(std::u16string(buffer, n - 1)) : "error " + std::to_string(GetLastError());
}

// The number of letters selects the form of a field: for 4 March, d gives 4, dd gives 04 and ddd
// gives Wed, while y and yy both give 26. Single quotes enclose literal text and a doubled quote
// stands for one quote character, so ''yyyy'' becomes '2026'.
TEST(DateTimeFormatTest, ShortDatesOfLocalesAndPictures) {
  struct Case {
    LCID lcid;
    const char16_t* picture;
    SYSTEMTIME st;
    const char* expected;
  } const cases[] = {
      {kGerman, nullptr, kAfternoon, "27.12.2026"},
      {kGerman, nullptr, kMorning, "04.03.2026"},
      {kUsEnglish, nullptr, kMorning, "3/4/2026"},
      {0x0809, nullptr, kMorning, "04/03/2026"},
      {0x041D, nullptr, kMorning, "2026-03-04"},
      {0x0C07, nullptr, kMorning, "04.03.2026"},      // a territory of the table
      {0x1407, nullptr, kMorning, "04.03.2026"},      // one that is not: its language's first
      {0x0402, nullptr, kMorning, "4.3.2026 \xD0\xB3."},  // quoted text of the picture
      {LOCALE_INVARIANT, nullptr, kMorning, "03/04/2026"},
      {kUsEnglish, u"dddd, MMMM d, yy", kAfternoon, "Sunday, December 27, 26"},
      {kUsEnglish, u"ddd MMM dd y", kMorning, "Wed Mar 04 26"},
      {kUsEnglish, u"'day' d 'of' ''yyyy''", kMorning, "day 4 of '2026'"},
  };
  // A picture goes with flags 0, because DATE_SHORTDATE together with a picture is refused with
  // ERROR_INVALID_FLAGS, as SizesAndErrors checks.
  for (const Case& c : cases) EXPECT_EQ(Date(c.lcid, c.picture ? 0 : DATE_SHORTDATE, c.st, c.picture), c.expected)
      << std::hex << c.lcid << " " << (c.picture ? zu::ToUtf8(c.picture) : "");
}

// The clock and the marker are independent. TIME_FORCE24HOURFORMAT alone turns 1:05:09 PM into
// 13:05:09 PM, and TIME_NOTIMEMARKER alone drops the marker but keeps the 12-hour 1:05:09. Leaving
// out seconds or minutes also removes the separator in front of them.
TEST(DateTimeFormatTest, TimesWithTheFlags) {
  struct Case {
    LCID lcid;
    DWORD flags;
    SYSTEMTIME st;
    const char* expected;
  } const cases[] = {
      {kGerman, TIME_FORCE24HOURFORMAT, kAfternoon, "13:05:09"},
      {kGerman, 0, kMorning, "00:07:03"},
      {kUsEnglish, 0, kAfternoon, "1:05:09 PM"},
      {kUsEnglish, 0, kMorning, "12:07:03 AM"},
      {kUsEnglish, TIME_FORCE24HOURFORMAT, kAfternoon, "13:05:09 PM"},
      {kUsEnglish, TIME_FORCE24HOURFORMAT | TIME_NOTIMEMARKER, kAfternoon, "13:05:09"},
      {kUsEnglish, TIME_NOSECONDS, kAfternoon, "1:05 PM"},
      {kUsEnglish, TIME_NOMINUTESORSECONDS, kAfternoon, "1 PM"},
      {kKorean, TIME_NOTIMEMARKER, kAfternoon, "1:05:09"},
      {0x040B, TIME_NOSECONDS, kAfternoon, "13.05"},
  };
  // std::hex stays in force on the stream, so the locale and the flags are both printed in
  // hexadecimal.
  for (const Case& c : cases)
    EXPECT_EQ(Time(c.lcid, c.flags, c.st), c.expected) << std::hex << c.lcid << " flags " << c.flags;
}

TEST(DateTimeFormatTest, TheUserLocaleFollowsLang) {
  // The optional keeps an unset LANG apart from one set to the empty string. The value is copied
  // because the setenv below may invalidate the pointer getenv returned.
  std::optional<std::string> saved;
  if (const char* lang = std::getenv("LANG")) saved = lang;
  setenv("LANG", "de_DE.UTF-8", 1);
  EXPECT_EQ(Date(LOCALE_USER_DEFAULT, DATE_SHORTDATE, kAfternoon), "27.12.2026");
  EXPECT_EQ(Time(LOCALE_USER_DEFAULT, TIME_FORCE24HOURFORMAT, kAfternoon), "13:05:09");
  unsetenv("LANG");
  // Without LANG the user's locale falls back to US English, hence month before day.
  EXPECT_EQ(Date(LOCALE_USER_DEFAULT, DATE_SHORTDATE, kAfternoon), "12/27/2026");
  // If LANG was not set at the start, the unsetenv above has already restored that state.
  if (saved) setenv("LANG", saved->c_str(), 1);
}

TEST(DateTimeFormatTest, SizesAndErrors) {
  SetLastError(0xdeadbeef);
  // A null buffer with size 0 asks only for the size needed: 10 characters and the terminating
  // null.
  EXPECT_EQ(GetDateFormatW(kGerman, DATE_SHORTDATE, &kAfternoon, nullptr, nullptr, 0), 11) << "the size with its end";
  // One short of the need: the 10 characters would fit but not their terminating null, so the call
  // fails.
  WCHAR small[10];
  SetLastError(0xdeadbeef);
  EXPECT_EQ(GetDateFormatW(kGerman, DATE_SHORTDATE, &kAfternoon, nullptr, small, 10), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  WCHAR exact[11];
  EXPECT_EQ(GetDateFormatW(kGerman, DATE_SHORTDATE, &kAfternoon, nullptr, exact, 11), 11);
  EXPECT_EQ(std::u16string(exact), u"27.12.2026");

  // Day 30 is within the range of a day in general; only together with February is it wrong, so
  // the check has to know the length of the month.
  constexpr SYSTEMTIME kBadDay = {2026, 2, 0, 30, 0, 0, 0, 0};
  constexpr SYSTEMTIME kBadHour = {2026, 2, 0, 3, 24, 0, 0, 0};
  struct Case {
    const char* name;
    // The std::function lets one table hold date and time calls with different arguments. The
    // lambdas capture exact by reference, so they must run inside this test.
    std::function<int()> call;
    DWORD error;
  } const cases[] = {
      {"picture and flags", [&] { return GetDateFormatW(kGerman, DATE_SHORTDATE, &kAfternoon, u"d", exact, 11); },
       ERROR_INVALID_FLAGS},
      {"unknown date flag", [&] { return GetDateFormatW(kGerman, 0x100, &kAfternoon, nullptr, exact, 11); },
       ERROR_INVALID_FLAGS},
      {"unknown time flag", [&] { return GetTimeFormatW(kGerman, 0x100, &kAfternoon, nullptr, exact, 11); },
       ERROR_INVALID_FLAGS},
      {"30 February", [&] { return GetDateFormatW(kGerman, DATE_SHORTDATE, &kBadDay, nullptr, exact, 11); },
       ERROR_INVALID_PARAMETER},
      {"hour 24", [&] { return GetTimeFormatW(kGerman, 0, &kBadHour, nullptr, exact, 11); }, ERROR_INVALID_PARAMETER},
      {"unknown language", [&] { return GetDateFormatW(0x0477, DATE_SHORTDATE, &kAfternoon, nullptr, exact, 11); },
       ERROR_INVALID_PARAMETER},
      {"a sort order", [&] { return GetDateFormatW(0x10407, DATE_SHORTDATE, &kAfternoon, nullptr, exact, 11); },
       ERROR_INVALID_PARAMETER},
      {"a size without buffer",
       [&] { return GetDateFormatW(kGerman, DATE_SHORTDATE, &kAfternoon, nullptr, nullptr, 11); },
       ERROR_INVALID_PARAMETER},
      {"the long date", [&] { return GetDateFormatW(kGerman, DATE_LONGDATE, &kAfternoon, nullptr, exact, 11); },
       ERROR_CALL_NOT_IMPLEMENTED},
  };
  for (const Case& c : cases) {
    // Resetting the error for each case keeps the code left by the previous one from passing as
    // this one's.
    SetLastError(0xdeadbeef);
    EXPECT_EQ(c.call(), 0) << c.name;
    EXPECT_EQ(GetLastError(), c.error) << c.name;
  }
}

TEST(DateTimeFormatTest, WithoutATimeTheLocalTimeIsFormatted) {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  WCHAR buffer[20];
  // The picture asks for the year alone, so seconds passing between the two readings of the clock
  // do not show in the comparison.
  ASSERT_GT(GetDateFormatW(LOCALE_INVARIANT, 0, nullptr, u"yyyy", buffer, 20), 0);
  EXPECT_EQ(std::u16string(buffer), zu::ToUtf16(std::to_string(now.wYear)));
}

}  // namespace
