/*
 * Checks the small text streams under the settings format, which write decimal numbers and read
 * numbers and whole lines back. The number reader skips white space, line feeds included, and
 * stops at the first character that does not belong to the number, while the line reader takes
 * everything up to the next line feed. Both share the end and failure states, so a number that
 * runs into the end of the text also decides whether a later line can be read.
 */
#include "printpath/settings/WideTextStream.h"

#include <gtest/gtest.h>

#include "platform/base/Utf.h"

namespace {

using ZuDovecastBusinessLogicLib::CWideInStream;
using ZuDovecastBusinessLogicLib::CWideOutStream;

// The smallest INT is written as -2147483647 - 1 because the literal 2147483648 does not fit an
// INT before the minus is applied.
TEST(WideTextStreamTest, WritesDecimalNumbers) {
  CWideOutStream os;
  os << INT(-1) << u' ' << INT(-2147483647 - 1) << u' ' << DWORD(4294967295u) << u' ' << ULONGLONG(0)
     << u' ' << INT(1200) << std::u16string_view(u" x");
  EXPECT_EQ(u"-1 -2147483648 4294967295 0 1200 x", os.str());
}

// The last column tells the two ends apart: eof is set when the reader runs out of text, as with
// "7", but not when a line feed or letter stops it.
TEST(WideTextStreamTest, ReadsNumbersAsFormattedExtraction) {
  struct Case {
    const char* name;
    std::u16string text;
    bool ok;
    INT value;
    bool eof;
  } cases[] = {
      {"plain", u"12\n", true, 12, false},
      {"white space and line feeds skipped", u" \t\n\n 7\n", true, 7, false},
      {"at the end", u"7", true, 7, true},
      {"plus sign", u"+5\n", true, 5, false},
      {"minus one", u"-1\n", true, -1, false},
      {"largest", u"2147483647\n", true, 2147483647, false},
      {"smallest", u"-2147483648\n", true, -2147483647 - 1, false},
      {"stops at a letter", u"12abc\n", true, 12, false},
      {"too large", u"2147483648\n", false, 99, false},
      {"too small", u"-2147483649\n", false, 99, false},
      {"letters", u"abc\n", false, 99, false},
      {"sign alone", u"-\n", false, 99, false},
      {"empty", u"", false, 99, true},
      {"white space only", u" \n ", false, 99, true},
  };
  for (const Case& c : cases) {
    CWideInStream is(c.text);
    // 99 must still be there after a failed read. The settings reader depends on this, as a bad
    // line leaves the field with its earlier value.
    INT value = 99;
    is >> value;
    EXPECT_EQ(c.ok, !is.fail()) << c.name;
    EXPECT_EQ(c.value, value) << c.name;
    EXPECT_EQ(c.eof, is.eof()) << c.name;
  }
}

// A minus sign is accepted for zero alone. The last case is minus 2 to the power of 64, which
// would wrap to 0 in 64-bit arithmetic and look valid unless overflow is noticed while the digits
// are added up.
TEST(WideTextStreamTest, UnsignedTargetsTakeNoNegativeValue) {
  struct Case {
    const char* name;
    std::u16string text;
    bool ok;
    DWORD value;
  } cases[] = {
      {"largest", u"4294967295\n", true, 4294967295u},
      {"too large", u"4294967296\n", false, 7},
      {"minus zero", u"-0\n", true, 0},
      {"minus one", u"-1\n", false, 7},
      {"many digits wrapping 64 bits", u"-18446744073709551616\n", false, 7},
  };
  for (const Case& c : cases) {
    CWideInStream is(c.text);
    DWORD value = 7;
    is >> value;
    EXPECT_EQ(c.ok, !is.fail()) << c.name;
    EXPECT_EQ(c.value, value) << c.name;
  }
  // The first number is the largest that 64 bits hold and must read exactly; the second is one
  // more.
  CWideInStream big(u"18446744073709551615 18446744073709551616");
  ULONGLONG n = 0;
  big >> n;
  EXPECT_EQ(18446744073709551615ull, n);
  big >> n;
  EXPECT_TRUE(big.fail()) << "one past the 64-bit range";
}

// An empty line counts as a line that was read, whereas no text at all makes GetLine return false.
// That lets an empty string field be told from a text that has ended.
TEST(WideTextStreamTest, GetLineTakesTheRestOfTheLine) {
  CWideInStream is(u"  abc \n\nlast");
  std::u16string line = u"x";
  EXPECT_TRUE(is.GetLine(line));
  EXPECT_EQ(u"  abc ", line) << "spaces stay";
  EXPECT_TRUE(is.GetLine(line));
  EXPECT_EQ(u"", line) << "an empty line";
  EXPECT_TRUE(is.GetLine(line));
  EXPECT_EQ(u"last", line) << "a last line without its line feed";
  EXPECT_TRUE(is.eof());
  // A failed read leaves the caller's string as it was.
  line = u"kept";
  EXPECT_FALSE(is.GetLine(line)) << "nothing left";
  EXPECT_EQ(u"kept", line);
}

TEST(WideTextStreamTest, NothingIsReadAfterEndOrFailure) {
  // A number that ends the text sets eof; the line end that should follow is then missing.
  CWideInStream atEnd(u"0");
  // "0" reads well but uses up the text, so the GetLine that should drop the rest of its line
  // fails. This is why a settings text whose last count has no line feed is rejected.
  INT n = 5;
  atEnd >> n;
  EXPECT_FALSE(atEnd.fail());
  std::u16string rest;
  EXPECT_FALSE(atEnd.GetLine(rest)) << "dropping the rest of a count line without its line feed";

  // Failure is lasting: the 12 on the next line would be readable, but the stream no longer moves.
  // Callers can therefore read several fields and test the state once.
  CWideInStream failed(u"x\n12\nline\n");
  failed >> n;
  ASSERT_TRUE(failed.fail());
  n = 5;
  failed >> n;
  EXPECT_EQ(5, n) << "a failed stream reads no number";
  EXPECT_FALSE(failed.GetLine(rest));
  EXPECT_TRUE(rest.empty()) << "and no line";
}

}  // namespace
