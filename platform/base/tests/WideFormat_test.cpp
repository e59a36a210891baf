/*
 * Pins down the printf family for 16-bit text to the Microsoft rules, which differ from the host C
 * library in conversions, sizes and failure results. FormatW and FormatA return strings, so the
 * tables use them to check the text itself. The buffer functions are then checked for what they
 * return, what they leave in the buffer and whether they stay inside it. Those contracts differ
 * per function: swprintf_s empties the buffer when the text does not fit, _snwprintf_s may cut it,
 * and _snwprintf may leave it without a terminator.
 */
#include "platform/base/WideFormat.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "platform/base/Utf.h"

namespace {

// Comparing as UTF-8 lets a failed check print readable text instead of a list of code units.
std::string U8(const std::u16string& s) {
  return zu::ToUtf8(s);
}

// In a wide format %s takes wide text and %S narrow text. Size prefixes cut the argument down:
// 70000 with %hd is 70000 - 65536 = 4464, and 300 with %hhd is 300 - 256 = 44. A precision on an
// integer switches off the 0 flag, so %08.3d of 7 pads with spaces to "     007". A negative *
// width means left alignment. Rounding works on the exact binary value: 2.675 is stored slightly
// low and gives 2.67, while the true tie 2.5 goes to the even 2.
TEST(WideFormat, MsvcConversionRules) {
  const WCHAR* nullWide = nullptr;
  const char* nullNarrow = nullptr;
  struct Case {
    std::u16string got;
    std::u16string want;
  } cases[] = {
      {zu::FormatW(u"%s|%ls|%ws", u"wide", u"ls", u"ws"), u"wide|ls|ws"},
      {zu::FormatW(u"%S|%hs", "narrow", "hs"), u"narrow|hs"},
      {zu::FormatW(u"%S", "caf\xE9 \x80"), u"café €"},  // narrow text is code page 1252
      {zu::FormatW(u"%s|%S", nullWide, nullNarrow), u"(null)|(null)"},
      {zu::FormatW(u"%c%C%lc%hc", u'\x20AC', 'A', u'\x0142', '\xE9'), u"€Ałé"},
      {zu::FormatW(u"%d %i %u", -5, 7, -1), u"-5 7 4294967295"},
      {zu::FormatW(u"%ld %lu", -2147483647 - 1, 4294967295u), u"-2147483648 4294967295"},  // long is 32-bit
      {zu::FormatW(u"%I64d %I64u %I64x", -9223372036854775807LL - 1, 18446744073709551615ULL, 0x1234567890ABCDEFULL),
       u"-9223372036854775808 18446744073709551615 1234567890abcdef"},
      {zu::FormatW(u"%lld %llu %zu %Iu %I32d", -1LL, 1ULL << 40, size_t{1} << 33, size_t{7}, -3),
       u"-1 1099511627776 8589934592 7 -3"},
      {zu::FormatW(u"%hd %hu %hhd %hhu", 70000, 70000, 300, 300), u"4464 4464 44 44"},
      {zu::FormatW(u"%08X|%08x|%X|%#x|%#X|%#x", 0xBEEFu, 0xbeefu, 0xABCDEFu, 255, 255, 0),
       u"0000BEEF|0000beef|ABCDEF|0xff|0XFF|0"},
      {zu::FormatW(u"%o|%#o|%#o", 8, 8, 0), u"10|010|0"},
      {zu::FormatW(u"[%5d][%-5d][%05d][%+d][% d][%+d]", 42, 42, -42, 42, 42, 0),
       u"[   42][42   ][-0042][+42][ 42][+0]"},
      {zu::FormatW(u"[%.3d][%8.3d][%-8.3d|][%08.3d][%.0d]", 7, -7, 7, 7, 0),
       u"[007][    -007][007     |][     007][]"},
      {zu::FormatW(u"[%*d][%-*d][%.*d][%*d]", 4, 1, 4, 2, 3, 3, -4, 5), u"[   1][2   ][003][5   ]"},
      {zu::FormatW(u"[%10s][%-10s][%.2s][%*.*s]", u"abc", u"abc", u"abcdef", 4, 1, u"xyz"),
       u"[       abc][abc       ][ab][   x]"},
      {zu::FormatW(u"[%5S][%.3S][%3c][%-3c]", "ab", "abcdef", u'x', u'y'), u"[   ab][abc][  x][y  ]"},
      {zu::FormatW(u"%p|%p", reinterpret_cast<void*>(0x12AB), nullptr), u"00000000000012AB|0000000000000000"},
      {zu::FormatW(u"[%20p]", reinterpret_cast<void*>(0xFFFFFFFFFFFFFFFFull)), u"[    FFFFFFFFFFFFFFFF]"},
      {zu::FormatW(u"100%% %d%%", 5), u"100% 5%"},
      {zu::FormatW(u"%f|%.2f|%10.3f|%-8.1f|%+.1f|%.0f|%#.0f", 3.14159, 2.675, -1.5, 2.25, 1.0, 2.5, 3.0),
       u"3.141590|2.67|    -1.500|2.2     |+1.0|2|3."},
      {zu::FormatW(u"%e|%E|%.2e|%g|%g|%G|%g", 12345.678, 0.000123, 0.0, 100000.0, 1000000.0, 1e-5, 0.0001),
       u"1.234568e+04|1.230000E-04|0.00e+00|100000|1e+06|1E-05|0.0001"},
      {zu::FormatW(u"%a|%A|%.2a|%a", 1.0, -0.5, 1.0, 0.0),
       u"0x1.0000000000000p+0|-0X1.0000000000000P-1|0x1.00p+0|0x0.0000000000000p+0"},
      {zu::FormatW(u"%.0f|%f", 1e15, 1e-7), u"1000000000000000|0.000000"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(U8(cases[i].got), U8(cases[i].want)) << "case " << i;
}

TEST(WideFormat, InfinityAndNan) {
  double inf = std::numeric_limits<double>::infinity();
  double qnan = std::numeric_limits<double>::quiet_NaN();
  // volatile keeps the division at run time. A result folded by the compiler could have another
  // sign or payload and would then not print as -nan(ind).
  volatile double zero = 0.0;
  double ind = zero / zero;  // the processor's default NaN: sign set, empty payload
  double snan = std::numeric_limits<double>::signaling_NaN();
  struct Case {
    std::u16string got;
    std::u16string want;
  } cases[] = {
      {zu::FormatW(u"%f|%f|%e|%g", inf, -inf, inf, -inf), u"inf|-inf|inf|-inf"},
      {zu::FormatW(u"%F|%E|%G|%A", inf, -inf, inf, inf), u"INF|-INF|INF|INF"},
      {zu::FormatW(u"%f|%F|%f|%f", qnan, qnan, ind, snan), u"nan|NAN|-nan(ind)|nan(snan)"},
      {zu::FormatW(u"[%6f][%-6f][%+f][% f]", inf, inf, inf, inf), u"[   inf][inf   ][+inf][ inf]"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(U8(cases[i].got), U8(cases[i].want)) << "case " << i;
}

TEST(WideFormat, RefusedFormats) {
  int n = 0;
  WCHAR buf[16] = u"untouched";
  // All these calls run while the table is being built and share one buffer, so the loop can check
  // only their results. In the last row each width alone fits an int, but together they make
  // 4294967294 characters, more than the int result can report.
  struct Case {
    const char* name;
    int got;
  } cases[] = {
      {"%n", swprintf_s(buf, 16, u"ab%n", &n)},
      {"unknown conversion", swprintf_s(buf, 16, u"%y", 1)},
      {"trailing percent", swprintf_s(buf, 16, u"ab%")},
      {"ends after flags and width", swprintf_s(buf, 16, u"%-5")},
      {"ends after a size", swprintf_s(buf, 16, u"%I64")},
      {"ends after ll", swprintf_s(buf, 16, u"%ll")},
      {"I6 is no size", swprintf_s(buf, 16, u"%I6d", 1)},
      {"width past INT_MAX", swprintf_s(buf, 16, u"%99999999999d", 1)},
      {"_snwprintf_s %n", _snwprintf_s(buf, 16, _TRUNCATE, u"%n", &n)},
      {"_scwprintf %n", _scwprintf(u"%n", &n)},
      {"sprintf_s %n", sprintf_s(reinterpret_cast<char*>(buf), 16, "%n", &n)},
      {"text past INT_MAX", _scwprintf(u"%*d%*d", INT_MAX, 1, INT_MAX, 1)},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, -1) << c.name;
  EXPECT_EQ(n, 0) << "%n must never write";
  EXPECT_EQ(zu::FormatW(u"x%n", &n), u"");
  // This width is within the int range, so the call fails for lack of room in 16 units, and the
  // buffer ends up empty.
  EXPECT_EQ(swprintf_s(buf, 16, u"%*d", INT_MAX, 1), -1) << "a huge width is counted, never written";
  EXPECT_EQ(buf[0], 0);
}

TEST(WideFormat, SwprintfSBufferContract) {
  WCHAR buf[8];
  // Seven characters plus the terminator fill the eight units exactly, the longest text that
  // succeeds.
  EXPECT_EQ(swprintf_s(buf, 8, u"%s", u"1234567"), 7);
  EXPECT_EQ(std::u16string(buf), u"1234567");
  errno = 0;
  EXPECT_EQ(swprintf_s(buf, 8, u"%s", u"12345678"), -1) << "needs 9 units with the terminator";
  EXPECT_EQ(buf[0], 0) << "buffer emptied";
  EXPECT_EQ(errno, ERANGE);
  EXPECT_EQ(swprintf_s(nullptr, 8, u"x"), -1);
  EXPECT_EQ(swprintf_s(buf, 0, u"x"), -1);
  // A nonzero first unit is planted so that the zero found below must come from the call with the
  // null format.
  buf[0] = u'z';
  EXPECT_EQ(swprintf_s(buf, 8, nullptr), -1);
  EXPECT_EQ(buf[0], 0);
  // The text has 32 hexadecimal digits, 4 hyphens and 2 braces, which makes 38 units, plus one for
  // the terminator.
  WCHAR guid[39];
  EXPECT_EQ(swprintf_s(guid, u"{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", 0x28D78FADu, 0x5A12, 0x11D1, 0xAE,
                       0x5B, 0, 0, 0xF8, 3, 0xA8, 0xC2),
            38)
      << "array form takes the size from the array";
  EXPECT_EQ(std::u16string(guid), u"{28D78FAD-5A12-11D1-AE5B-0000F803A8C2}");
}

// The result is the text length if everything fits and -1 otherwise. What stays behind depends on
// the count: one below the buffer size keeps that many units, _TRUNCATE keeps size - 1 units, and
// a count at or above the size empties the buffer if the text is too long. So "abcdef" in 4 units
// leaves "abc" with _TRUNCATE but nothing with a count of 4 or 10.
TEST(WideFormat, SnwprintfSTruncation) {
  struct Case {
    const char* name;
    size_t bufSize;
    size_t maxCount;
    const WCHAR* text;
    int ret;
    std::u16string content;
  } cases[] = {
      {"fits", 8, _TRUNCATE, u"abc", 3, u"abc"},
      {"_TRUNCATE cuts to the buffer", 4, _TRUNCATE, u"abcdef", -1, u"abc"},
      {"_TRUNCATE exact fit", 4, _TRUNCATE, u"abc", 3, u"abc"},
      {"count below buffer cuts to count", 8, 2, u"abcdef", -1, u"ab"},
      {"count below buffer, text fits", 8, 5, u"abc", 3, u"abc"},
      {"count at buffer size, too long", 4, 4, u"abcdef", -1, u""},
      {"count above buffer size, too long", 4, 10, u"abcdef", -1, u""},
      {"count above buffer size, fits", 4, 10, u"abc", 3, u"abc"},
      {"count zero", 4, 0, u"abc", -1, u""},
  };
  for (const auto& c : cases) {
    WCHAR buf[16];
    // The filler exposes a missing terminator and a write at buf[bufSize]. The array must stay
    // larger than the largest bufSize in the table for that check to be in range.
    std::fill(std::begin(buf), std::end(buf), u'#');
    EXPECT_EQ(_snwprintf_s(buf, c.bufSize, c.maxCount, u"%s", c.text), c.ret) << c.name;
    EXPECT_EQ(U8(buf), U8(c.content)) << c.name;
    EXPECT_EQ(buf[c.bufSize], u'#') << c.name << ": wrote past the buffer";
  }
}

TEST(WideFormat, LegacySnwprintf) {
  WCHAR buf[8];
  std::fill(std::begin(buf), std::end(buf), u'#');
  EXPECT_EQ(_snwprintf(buf, 8, u"%d", 123), 3);
  EXPECT_EQ(std::u16string(buf), u"123");
  std::fill(std::begin(buf), std::end(buf), u'#');
  EXPECT_EQ(_snwprintf(buf, 4, u"abcd"), 4) << "exactly full: counted, not terminated";
  // The string is built with an explicit length because the buffer has no terminator here. The
  // fifth unit shows that nothing was written past the count.
  EXPECT_EQ(std::u16string(buf, 5), u"abcd#");
  std::fill(std::begin(buf), std::end(buf), u'#');
  // The buffer ends up the same as for "abcd", so only the result, -1 instead of 4, tells a cut
  // text from an exact fit.
  EXPECT_EQ(_snwprintf(buf, 4, u"abcdef"), -1);
  EXPECT_EQ(std::u16string(buf, 5), u"abcd#");
  EXPECT_EQ(_snwprintf(nullptr, 0, u"abcdef"), 6) << "size query";
}

TEST(WideFormat, CountAndStringForms) {
  EXPECT_EQ(_scwprintf(u"%s-%d", u"abc", 12345), 9);
  EXPECT_EQ(_scprintf("%S", u"wide"), 4);
  EXPECT_EQ(zu::FormatW(u"%s", std::u16string(3000, u'x').c_str()).size(), 3000u);
  EXPECT_EQ(zu::FormatW(u""), u"");
  EXPECT_EQ(zu::FormatW(nullptr), u"");
  // The expected string is built by length, since a literal "\0" would convert to an empty string.
  EXPECT_EQ(U8(zu::FormatW(u"%c", u'\0')), std::string(1, '\0')) << "a zero character is part of the text";
}

TEST(WideFormat, NarrowForms) {
  char buf[32];
  // In a narrow format the roles swap: %S and %C take wide arguments. Each wide character here
  // becomes a single byte, so the length is 10.
  EXPECT_EQ(sprintf_s(buf, "%s|%S|%ls|%hs|%C", "n", u"w\x00E9", u"l", "h", u'\x20AC'), 10);
  EXPECT_STREQ(buf, "n|w\xE9|l|h|\x80") << "wide text enters as code page 1252";
  EXPECT_EQ(sprintf_s(buf, "%S", u"\x0100\x4E00"), 2);
  EXPECT_STREQ(buf, "A?") << "best fit, else '?'";
  EXPECT_EQ(sprintf_s(buf, 4, "%s", "abcd"), -1);
  EXPECT_STREQ(buf, "");
  // Unlike sprintf_s just above, truncation keeps the first three digits and still returns -1.
  EXPECT_EQ(_snprintf_s(buf, 4, _TRUNCATE, "%d", 123456), -1);
  EXPECT_STREQ(buf, "123");
  EXPECT_EQ(zu::FormatA("%I64d|%p|%08.3f", -1LL, reinterpret_cast<void*>(0xAB), 3.14159),
            "-1|00000000000000AB|0003.142");
}

TEST(WideFormat, WsprintfW) {
  // wsprintfW takes no buffer size, so the array must hold its maximum of 1024 units, terminator
  // included.
  WCHAR buf[1100];
  EXPECT_EQ(wsprintfW(buf, u"%s=%d %S %lu %x %c", u"a", -3, "n", 7u, 255, u'z'), 13);
  EXPECT_EQ(std::u16string(buf), u"a=-3 n 7 ff z");
  EXPECT_EQ(wsprintfW(buf, u"%f|%y", 1.0), 3) << "no floating point: the letter is copied";
  EXPECT_EQ(std::u16string(buf), u"f|y");
  std::u16string longText(2000, u'x');
  EXPECT_EQ(wsprintfW(buf, u"%s", longText.c_str()), 1023) << "user32 stops at 1024 units";
  EXPECT_EQ(buf[1023], 0);
}

}  // namespace
