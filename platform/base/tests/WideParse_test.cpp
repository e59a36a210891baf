/*
 * Covers the number parsers for 16-bit text: signed and unsigned integers of 32 and 64 bits,
 * floating point, and the _wto shorthands. What is checked is the value, how far the end pointer
 * moved where one is passed, and errno. Since out-of-range input yields a limit value that valid
 * input can also produce, errno is what separates the two. Successful calls leave errno alone, so
 * it is cleared before a call whose errno is checked.
 */
#include "platform/base/WideParse.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <string>

#include "platform/base/Utf.h"

namespace {

// When no number is found, consumed is 0 even after leading white space: the end pointer goes back
// to the start of the text, as in the row with three spaces.
struct IntCase {
  const WCHAR* text;
  int base;
  long long value;
  size_t consumed;  // units up to *endptr
  int err;          // errno, 0 when untouched
};

// The same table drives the 32-bit and the 64-bit parsers, with their own limits.
TEST(WideParse, Wcstol) {
  // Overflow clamps the value but still consumes all the digits: "2147483648" gives 2147483647
  // with 10 units read and ERANGE. The negative limit lies one further out, so "-2147483648" is
  // still in range. Base 0 picks the base from the prefix: "0x1A" is 26, "017" is 15.
  IntCase cases[] = {
      {u"123", 10, 123, 3, 0},
      {u"  \t\n-42xyz", 10, -42, 7, 0},
      {u"+7", 10, 7, 2, 0},
      {u"2147483647", 10, 2147483647, 10, 0},
      {u"2147483648", 10, 2147483647, 10, ERANGE},
      {u"-2147483648", 10, -2147483647LL - 1, 11, 0},
      {u"-2147483649", 10, -2147483647LL - 1, 11, ERANGE},
      {u"99999999999999999999999", 10, 2147483647, 23, ERANGE},
      {u"0x1A", 0, 26, 4, 0},
      {u"0X1a", 16, 26, 4, 0},
      {u"1a", 16, 26, 2, 0},
      {u"017", 0, 15, 3, 0},
      {u"019", 0, 1, 2, 0},  // octal stops at 9
      {u"0x", 0, 0, 1, 0},   // no hexadecimal digit: the 0 alone is the number
      {u"0xg", 16, 0, 1, 0},
      {u"z", 36, 35, 1, 0},
      {u"101", 2, 5, 3, 0},
      {u"", 10, 0, 0, 0},
      {u"   ", 10, 0, 0, 0},
      {u"-", 10, 0, 0, 0},
      {u"abc", 10, 0, 0, 0},
      {u"\x0661\x0662", 10, 12, 2, 0},  // Arabic-Indic digits, as the CRT reads them
      {u"\xFF11\xFF10", 10, 10, 2, 0},  // fullwidth digits
      {u"\x00A0"
       u"5",
       10, 5, 2, 0},  // no-break space is white space
      {u"12", 1, 0, 0, EINVAL},
      {u"12", 37, 0, 0, EINVAL},
      {u"12", -1, 0, 0, EINVAL},
  };
  for (const auto& c : cases) {
    // The end pointer starts at a bogus address, so a parser that fails to store it is caught,
    // also in the rows with an invalid base, which expect it at the start of the text.
    WCHAR* end = reinterpret_cast<WCHAR*>(1);
    errno = 0;
    LONG v = wcstol(c.text, &end, c.base);
    EXPECT_EQ(v, c.value) << zu::ToUtf8(c.text) << " base " << c.base;
    EXPECT_EQ(end - c.text, static_cast<ptrdiff_t>(c.consumed)) << zu::ToUtf8(c.text) << " base " << c.base;
    EXPECT_EQ(errno, c.err) << zu::ToUtf8(c.text) << " base " << c.base;
  }
}

TEST(WideParse, UnsignedAndSixtyFourBit) {
  // Brings parsers with different result types into one table by widening to unsigned 64 bits.
  // Negative signed results are sign-extended, which is why the rows for -12 and -16 cast their
  // expected values the same way. An unsigned 32-bit result keeps its upper half zero.
  auto run = [](auto fn) {
    errno = 0;
    unsigned long long v = static_cast<unsigned long long>(fn());
    return std::pair{v, errno};
  };
  // Unsigned parsers accept a minus sign and negate modulo 2^32 or 2^64: "-4294967295" gives
  // 4294967296 - 4294967295 = 1 without an error. Only digits too large before negation count as
  // overflow, and then the result is the maximum.
  struct Row {
    const char* name;
    std::pair<unsigned long long, int> got;
    unsigned long long want;
    int err;
  } rows[] = {
      {"ul max", run([] { return wcstoul(u"4294967295", nullptr, 10); }), 4294967295ull, 0},
      {"ul overflow", run([] { return wcstoul(u"4294967296", nullptr, 10); }), 4294967295ull, ERANGE},
      {"ul -1 wraps", run([] { return wcstoul(u"-1", nullptr, 10); }), 4294967295ull, 0},
      {"ul -4294967295", run([] { return wcstoul(u"-4294967295", nullptr, 10); }), 1ull, 0},
      {"ul negative overflow", run([] { return wcstoul(u"-4294967296", nullptr, 10); }), 4294967295ull, ERANGE},
      {"ul hex", run([] { return wcstoul(u"0xFFFFFFFF", nullptr, 0); }), 4294967295ull, 0},
      {"i64 max", run([] { return _wcstoi64(u"9223372036854775807", nullptr, 10); }), 9223372036854775807ull, 0},
      {"i64 overflow", run([] { return _wcstoi64(u"9223372036854775808", nullptr, 10); }), 9223372036854775807ull,
       ERANGE},
      {"i64 min", run([] { return _wcstoi64(u"-9223372036854775808", nullptr, 10); }), 1ull << 63, 0},
      {"i64 below min", run([] { return _wcstoi64(u"-9223372036854775809", nullptr, 10); }), 1ull << 63, ERANGE},
      {"ui64 max", run([] { return _wcstoui64(u"18446744073709551615", nullptr, 10); }), ~0ull, 0},
      {"ui64 overflow", run([] { return _wcstoui64(u"18446744073709551616", nullptr, 10); }), ~0ull, ERANGE},
      {"ui64 -1", run([] { return _wcstoui64(u"-1", nullptr, 10); }), ~0ull, 0},
      {"ll", run([] { return wcstoll(u"-0x10", nullptr, 16); }), static_cast<unsigned long long>(-16LL), 0},
      {"ull", run([] { return wcstoull(u"0777", nullptr, 0); }), 511ull, 0},
      {"_wtoi", run([] { return _wtoi(u" -12abc"); }), static_cast<unsigned long long>(-12LL), 0},
      {"_wtoi saturates", run([] { return _wtoi(u"3000000000"); }), 2147483647ull, ERANGE},
      {"_wtol", run([] { return _wtol(u"77"); }), 77ull, 0},
      {"_wtoi64", run([] { return _wtoi64(u"5000000000"); }), 5000000000ull, 0},
      {"_wtoi null", run([] { return _wtoi(nullptr); }), 0ull, 0},
      {"wcstol null", run([] {
         // A null string makes wcstol set EINVAL, whereas _wtoi in the row above returns 0 and
         // leaves errno untouched.
         const WCHAR* none = nullptr;
         return wcstol(none, nullptr, 10);
       }),
       0ull, EINVAL},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(r.got.first, r.want) << r.name;
    EXPECT_EQ(r.got.second, r.err) << r.name;
  }
}

// "1e999" and "infinity" give the same value, but only the first sets ERANGE. In "  -1.5e3x" the
// two spaces count towards the 8 units consumed.
TEST(WideParse, FloatingPoint) {
  struct Case {
    const WCHAR* text;
    double value;
    size_t consumed;
    int err;
  } cases[] = {
      {u"3.25", 3.25, 4, 0},
      {u"  -1.5e3x", -1500.0, 8, 0},
      {u".5", 0.5, 2, 0},
      {u"1e", 1.0, 1, 0},  // the exponent needs digits
      {u"0x1.8p1", 3.0, 7, 0},
      {u"1e999", HUGE_VAL, 5, ERANGE},
      {u"-1e999", -HUGE_VAL, 6, ERANGE},
      {u"infinity", HUGE_VAL, 8, 0},
      {u"-INF", -HUGE_VAL, 4, 0},
      {u"abc", 0.0, 0, 0},
      {u"", 0.0, 0, 0},
      {u"1,5", 1.0, 1, 0},  // '.' is the decimal point whatever the locale
      {u"2\x00E9", 2.0, 1, 0},
  };
  for (const auto& c : cases) {
    WCHAR* end = nullptr;
    errno = 0;
    double v = wcstod(c.text, &end);
    // Exact comparison works because the finite values in the table can all be represented exactly
    // in binary.
    EXPECT_EQ(v, c.value) << zu::ToUtf8(c.text);
    EXPECT_EQ(end - c.text, static_cast<ptrdiff_t>(c.consumed)) << zu::ToUtf8(c.text);
    EXPECT_EQ(errno, c.err) << zu::ToUtf8(c.text);
  }
  WCHAR* end = nullptr;
  // NaN equals nothing, itself included, so it cannot be a row of the table. The end pointer at
  // the terminator shows that the part in parentheses was consumed too.
  EXPECT_TRUE(std::isnan(wcstod(u"nan(123)", &end)));
  EXPECT_EQ(*end, 0);
  EXPECT_EQ(wcstof(u"0.1", nullptr), 0.1f);
  errno = 0;
  // 1e39 fits a double but not a float, so the range check must use the limits of float.
  EXPECT_EQ(wcstof(u"1e39", nullptr), HUGE_VALF);
  EXPECT_EQ(errno, ERANGE);
  EXPECT_EQ(_wtof(u" 2.5kg"), 2.5);
  EXPECT_EQ(_wtof(nullptr), 0.0);
}

}  // namespace
