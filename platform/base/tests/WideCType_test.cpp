#include "platform/base/WideCType.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/base/Utf.h"

namespace {

TEST(WideCType, Classification) {
  // Columns: alpha digit alnum space upper lower xdigit punct cntrl print.
  struct Case {
    WCHAR c;
    const char* classes;
  } cases[] = {
      {u'a', "a.a..lx..p"},      {u'A', "a.a.u.x..p"},      {u'z', "a.a..l...p"},
      {u'5', ".da...x..p"},      {u' ', "...s.....p"},      {u'\t', "...s....c."},
      {u'\n', "...s....c."},     {u'\0', "........c."},     {u'\x7F', "........c."},
      {u'!', ".......p.p"},      {u'_', ".......p.p"},      {u'+', ".......p.p"},  // symbols count as punctuation
      {u'\x00E9', "a.a..l...p"},                                                   // é
      {u'\x00C9', "a.a.u....p"},                                                   // É
      {u'\x00DF', "a.a..l...p"},                                                   // ß
      {u'\x00A0', "...s.....p"},                                                   // no-break space
      {u'\x0085', "...s....c."}, {u'\x20AC', ".......p.p"},                        // €
      {u'\x00B2', ".........p"},  // superscript two is a number, not a decimal digit
      {u'\x0661', ".da......p"},  // Arabic-Indic one
      {u'\x03A3', "a.a.u....p"},  // Σ
      {u'\x4E2D', "a.a......p"},  // a CJK ideograph: a letter of neither case
      {u'\x3000', "...s.....p"},  // ideographic space
      {u'\x0301', ".........p"},  // combining acute: printable, not a letter
      {u'\xD800', ".........."},  // surrogate
      {u'\xE000', ".........."},  // private use
      {u'\xFFFF', ".........."},
  };
  for (const auto& c : cases) {
    std::string got;
    got += iswalpha(c.c) ? 'a' : '.';
    got += iswdigit(c.c) ? 'd' : '.';
    got += iswalnum(c.c) ? 'a' : '.';
    got += iswspace(c.c) ? 's' : '.';
    got += iswupper(c.c) ? 'u' : '.';
    got += iswlower(c.c) ? 'l' : '.';
    got += iswxdigit(c.c) ? 'x' : '.';
    got += iswpunct(c.c) ? 'p' : '.';
    got += iswcntrl(c.c) ? 'c' : '.';
    got += iswprint(c.c) ? 'p' : '.';
    EXPECT_EQ(got, c.classes) << "U+" << std::hex << static_cast<int>(c.c);
  }
}

TEST(WideCType, CLocaleCaseIsAsciiOnly) {
  struct Case {
    WCHAR c, upper, lower;
  } cases[] = {
      {u'a', u'A', u'a'},
      {u'Z', u'Z', u'z'},
      {u'0', u'0', u'0'},
      {u'@', u'@', u'@'},
      {u'[', u'[', u'['},
      {u'\x00E9', u'\x00E9', u'\x00E9'},
      {u'\x00C9', u'\x00C9', u'\x00C9'},
      {u'\x03C3', u'\x03C3', u'\x03C3'},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(towupper(c.c), c.upper) << "U+" << std::hex << static_cast<int>(c.c);
    EXPECT_EQ(towlower(c.c), c.lower) << "U+" << std::hex << static_cast<int>(c.c);
  }
}

TEST(WideCType, InvariantCase) {
  struct Case {
    WCHAR c, upper, lower;
  } cases[] = {
      {u'a', u'A', u'a'},
      {u'\x00E9', u'\x00C9', u'\x00E9'},  // é
      {u'\x00FF', u'\x0178', u'\x00FF'},  // ÿ -> Ÿ, outside Latin-1
      {u'\x00DF', u'\x00DF', u'\x00DF'},  // ß has no one-unit upper case
      {u'\x03C2', u'\x03A3', u'\x03C2'},  // final sigma
      {u'\x0130', u'\x0130', u'i'},       // İ lower-cases to plain i
      {u'\x0131', u'I', u'\x0131'},       // dotless ı
      {u'\x0416', u'\x0416', u'\x0436'},  // Ж
      {u'\x1FB3', u'\x1FBC', u'\x1FB3'},  // ᾳ: the simple mapping, not the two-unit full one
      {u'\xFF41', u'\xFF21', u'\xFF41'},  // fullwidth a
      {u'\xAB70', u'\x13A0', u'\xAB70'},  // Cherokee: a delta beyond 16 signed bits
      {u'5', u'5', u'5'},
      {u'\xD801', u'\xD801', u'\xD801'},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(zu::ToUpperInvariant(c.c), c.upper) << "U+" << std::hex << static_cast<int>(c.c);
    EXPECT_EQ(zu::ToLowerInvariant(c.c), c.lower) << "U+" << std::hex << static_cast<int>(c.c);
  }
  EXPECT_EQ(zu::ToUpperInvariant(u"Stra\x00DF"
                                 u"e \x00E9t\x00E9"),
            u"STRA\x00DF"
            u"E \x00C9T\x00C9");
  EXPECT_EQ(zu::ToLowerInvariant(u"\x0414\x041E\x041C"), u"\x0434\x043E\x043C");

  EXPECT_TRUE(zu::EqualsNoCase(u"Fax Queue \x00C9", u"fAX qUEUE \x00E9"));
  EXPECT_FALSE(zu::EqualsNoCase(u"abc", u"abcd"));
  EXPECT_FALSE(
      zu::EqualsNoCase(u"stra\x00DF"
                       u"e",
                       u"STRASSE"))
      << "one unit never matches two";
  EXPECT_TRUE(zu::EqualsNoCase(u"", u""));
  EXPECT_LT(zu::CompareNoCase(u"abc", u"ABD"), 0);
  EXPECT_GT(zu::CompareNoCase(u"abcd", u"ABC"), 0);
  EXPECT_EQ(zu::CompareNoCase(u"\x03C3\x03C2", u"\x03A3\x03A3"), 0);
}

TEST(WideCType, DecimalDigitValue) {
  struct Case {
    WCHAR c;
    int value;
  } cases[] = {{u'0', 0},      {u'9', 9},      {u'a', -1},      {u'\x0669', 9},
               {u'\x0966', 0}, {u'\xFF15', 5}, {u'\x00B2', -1}, {u'\x2163', -1}};
  for (const auto& c : cases)
    EXPECT_EQ(zu::DecimalDigitValue(c.c), c.value) << "U+" << std::hex << static_cast<int>(c.c);
}

}  // namespace
