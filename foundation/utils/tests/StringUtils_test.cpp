/*
 * Checks the CStringUtils helpers for affixes, UTF-8 and UTF-16 conversion, trimming, splitting,
 * replacing, GUID text, URL escaping, case-insensitive search and lower-casing. Tables pair inputs
 * with expected results, so a new edge case is usually one more row. Where a helper writes through
 * a reference, the target may be preloaded with a recognisable value, which tells an overwritten
 * result from an untouched or appended one. GUIDs are also formatted and parsed back, tying the
 * two directions together.
 */
#include "foundation/utils/StringUtils.h"

#include "platform/base/Utf.h"
#include "platform/base/WinError.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using ZuUtils::CStringUtils;

namespace {

// Readable failure messages for UTF-16 values.
std::string Show(const std::u16string& text) { return "\"" + zu::ToUtf8(text) + "\""; }

constexpr std::size_t npos = std::u16string::npos;

}  // namespace

// The comparison is case-sensitive. An empty affix matches at both ends, even in empty text, and
// an affix longer than the text does not match.
TEST(StringUtils, StartsWithEndsWith) {
  struct Case {
    const char16_t* text;
    const char16_t* affix;
    bool starts;
    bool ends;
  } cases[] = {
      {u"ABC", u"AB", true, false},  {u"ABC", u"BC", false, true},  {u"ABC", u"ab", false, false},
      {u"ABC", u"bc", false, false}, {u"ABC", u"ABC", true, true},  {u"AB", u"ABC", false, false},
      {u"ABC", u"", true, true},     {u"", u"", true, true},        {u"", u"A", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CStringUtils::StartsWith(c.text, c.affix), c.starts) << Show(c.text) << " " << Show(c.affix);
    EXPECT_EQ(CStringUtils::EndsWith(c.text, c.affix), c.ends) << Show(c.text) << " " << Show(c.affix);
  }
}

// Null text gives an empty string whatever the length, and an invalid byte becomes U+FFFD. The
// literals are split after \xFF because a hex escape takes as many hex digits as follow, and the b
// would be read as one of them.
TEST(StringUtils, MultiByteToWide) {
  struct Case {
    const char* name;
    const char* text;
    // Counts bytes. -1 means up to the terminating zero, while 0 and other negative values give an
    // empty result.
    INT length;
    std::u16string expected;
  } cases[] = {
      {"null", nullptr, -1, u""},
      {"null with length", nullptr, 4, u""},
      {"empty", "", -1, u""},
      {"e acute, zero-terminated", "\xC3\xA9", -1, u"\u00E9"},
      {"euro", "\xE2\x82\xAC", -1, u"\u20AC"},
      {"outside the BMP", "\xF0\x9F\x98\x80", -1, u"\U0001F600"},
      {"stops at the zero", "ab\0cd", -1, u"ab"},
      {"explicit length", "abc", 2, u"ab"},
      {"explicit full length", "abc", 3, u"abc"},
      {"length zero", "abc", 0, u""},
      {"invalid byte", "a\xFF" "b", -1, u"a\uFFFD" "b"},
      {"negative length", "abc", -2, u""},
  };
  for (const auto& c : cases) {
    std::u16string got = CStringUtils::MultiByteToWide(c.text, c.length);
    EXPECT_EQ(got, c.expected) << c.name << ": " << Show(got);
  }
  EXPECT_EQ(CStringUtils::MultiByteToWide(std::string("x\xC3\xA9")), u"x\u00E9");
}

TEST(StringUtils, MultiByteToWideNeverReadsPastTheZero) {
  // A caller's length beyond the text: only the text and zeros are converted.
  std::u16string got = CStringUtils::MultiByteToWide("ab", 5);
  // The literal occupies three bytes, so a length of 5 reaches two bytes past it. The exact size
  // of the result is left open: it must hold the text, and whatever follows must be zeros.
  ASSERT_GE(got.size(), 2u);
  EXPECT_EQ(got.substr(0, 2), u"ab");
  for (std::size_t i = 2; i < got.size(); ++i) EXPECT_EQ(got[i], u'\0') << i;
}

TEST(StringUtils, WideToMultiByte) {
  struct Case {
    const char* name;
    const char16_t* text;
    // Counts UTF-16 units, with the same meaning of -1, 0 and other negative values as in the
    // opposite direction.
    INT length;
    std::string expected;
  } cases[] = {
      {"null", nullptr, -1, ""},
      {"empty", u"", -1, ""},
      {"e acute", u"\u00E9", -1, "\xC3\xA9"},
      {"euro", u"\u20AC", -1, "\xE2\x82\xAC"},
      {"outside the BMP", u"\U0001F600", -1, "\xF0\x9F\x98\x80"},
      {"explicit length", u"abc", 1, "a"},
      {"length zero", u"abc", 0, ""},
      {"negative length", u"abc", -7, ""},
  };
  for (const auto& c : cases) {
    std::string got = CStringUtils::WideToMultiByte(c.text, c.length);
    EXPECT_EQ(got, c.expected) << c.name << ": " << got;
  }
  const char16_t lone[] = {u'a', 0xD800, u'b', 0};
  EXPECT_EQ(CStringUtils::WideToMultiByte(lone), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(CStringUtils::WideToMultiByte(std::u16string(u"\u00E9t\u00E9")), "\xC3\xA9t\xC3\xA9");
}

// Only the six ASCII whitespace characters are trimmed. The last row passes its length explicitly,
// because the text begins with a zero that would otherwise end it; that zero is not whitespace and
// stays.
TEST(StringUtils, TrimLeft) {
  struct Case {
    std::u16string text;
    std::u16string expected;
  } cases[] = {
      {u" \t\n\r\f\vabc", u"abc"},
      {u"  abc  \t", u"abc  \t"},  // the right end stays
      {u"a b", u"a b"},
      {u" \t\r\n", u""},
      {u"", u""},
      {u"\u00A0abc", u"\u00A0abc"},  // no-break space is not trimmed
      {u"\u2003abc", u"\u2003abc"},
      {std::u16string(u"\0abc", 4), std::u16string(u"\0abc", 4)},
  };
  for (const auto& c : cases) EXPECT_EQ(CStringUtils::TrimLeft(c.text), c.expected) << Show(c.text);
}

// The delimiters form a set of single characters, not one separator string, so ",;" splits at
// either. Empty items are dropped, spaces around an item are kept, and with no delimiters the
// whole text is one item.
TEST(StringUtils, Split) {
  struct Case {
    const char16_t* text;
    const char16_t* delimiters;
    std::vector<std::u16string> items;
  } cases[] = {
      {u";A100;;B200;", u";", {u"A100", u"B200"}},
      {u"A100", u";", {u"A100"}},
      {u"", u";", {}},
      {u";;;", u";", {}},
      {u"a b;c", u"", {u"a b;c"}},
      {u"a,b;;c, d", u",;", {u"a", u"b", u"c", u" d"}},
      {u"\u00E9;\u20AC", u";", {u"\u00E9", u"\u20AC"}},
  };
  for (const auto& c : cases) {
    // The old item must be gone afterwards, also for input that yields no items.
    std::vector<std::u16string> items = {u"left over"};
    EXPECT_EQ(CStringUtils::Split(c.text, c.delimiters, items), S_OK) << Show(c.text);
    EXPECT_EQ(items, c.items) << Show(c.text) << " at " << Show(c.delimiters);
  }
}

// The search runs from left to right and continues behind each match: in "aaa" the first two
// characters become "b" and the single "a" left over no longer matches, giving "ba". An empty
// search string changes nothing, and case matters.
TEST(StringUtils, ReplaceAll) {
  struct Case {
    const char16_t* text;
    const char16_t* search;
    const char16_t* replacement;
    const char16_t* expected;
  } cases[] = {
      {u"aaa", u"aa", u"b", u"ba"},
      {u"abc", u"x", u"y", u"abc"},
      {u"", u"a", u"b", u""},
      {u"abc", u"", u"x", u"abc"},
      {u"00:1B:63:84:45:E6", u":", u"", u"001B638445E6"},
      {u"aXa", u"a", u"aa", u"aaXaa"},  // the replacement is not searched again
      {u"ab", u"ab", u"", u""},
      {u"ABC", u"b", u"x", u"ABC"},
      {u"abab", u"ab", u"-", u"--"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CStringUtils::ReplaceAll(c.text, c.search, c.replacement), c.expected)
        << Show(c.text) << " " << Show(c.search);
}

namespace {

constexpr GUID kUsbPrint = {0x28D78FAD, 0x5A12, 0x11D1, {0xAE, 0x5B, 0x00, 0x00, 0xF8, 0x03, 0xA8, 0xC2}};
// Differs from the GUIDs that the parsing rows produce, so a rejected text can be shown to leave
// the output untouched.
constexpr GUID kSentinel = {0x01020304, 0x0506, 0x0708, {9, 10, 11, 12, 13, 14, 15, 16}};

}  // namespace

// The first three fields may have fewer digits than their full width, so "1-2-3" is accepted. The
// last two groups are read as byte pairs, 04 05 and then 06 to 0B, and a missing pair makes the
// text invalid. The opening brace is required.
TEST(StringUtils, StringToGuid) {
  struct Case {
    const char16_t* text;
    bool ok;
    GUID expected;
  } cases[] = {
      {u"{28D78FAD-5A12-11D1-AE5B-0000F803A8C2}", true, kUsbPrint},
      {u"{28d78fad-5a12-11d1-ae5b-0000f803a8c2}", true, kUsbPrint},
      {u"{28D78FAD-5A12-11D1-AE5B-0000F803A8C2", true, kUsbPrint},  // the closing brace is not checked
      {u"{28D78FAD-5A12-11D1-AE5B-0000F803A8C2}trailing", true, kUsbPrint},
      {u"{00000000-0000-0000-0000-000000000000}", true, GUID_NULL},
      {u"{1-2-3-0405-060708090A0B}", true, {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}}},
      {u"28D78FAD-5A12-11D1-AE5B-0000F803A8C2", false, kSentinel},
      {u"", false, kSentinel},
      {u"{", false, kSentinel},
      {u"{28D78FAD-5A12-11D1-AE5B-0000F803A8}", false, kSentinel},
      {u"{28D78FAD5A12-11D1-AE5B-0000F803A8C2}", false, kSentinel},
      {u"{128D78FAD-5A12-11D1-AE5B-0000F803A8C2}", false, kSentinel},  // nine digits in the first field
      {u"{GGD78FAD-5A12-11D1-AE5B-0000F803A8C2}", false, kSentinel},
      {u"{28D78FAD-5A12-11D1-AE5B-", false, kSentinel},
  };
  for (const auto& c : cases) {
    // Set again for each row, since an accepted text overwrites it.
    GUID guid = kSentinel;
    EXPECT_EQ(CStringUtils::StringToGuid(c.text, guid), c.ok) << Show(c.text);
    EXPECT_EQ(guid, c.expected) << Show(c.text);
  }
}

TEST(StringUtils, GuidToString) {
  struct Case {
    GUID guid;
    const char16_t* expected;
  } cases[] = {
      {kUsbPrint, u"{28D78FAD-5A12-11D1-AE5B-0000F803A8C2}"},
      {GUID_NULL, u"{00000000-0000-0000-0000-000000000000}"},
      {{0xABCDEF01, 0xabcd, 0xef01, {0xab, 0xcd, 0xef, 0x01, 0x23, 0x45, 0x67, 0x89}},
       u"{ABCDEF01-ABCD-EF01-ABCD-EF0123456789}"},
      {{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}}, u"{00000001-0002-0003-0405-060708090A0B}"},
      {{0xFFFFFFFF, 0xFFFF, 0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
       u"{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}"},
  };
  for (const auto& c : cases) {
    std::u16string text = u"old";
    EXPECT_TRUE(CStringUtils::GuidToString(c.guid, text));
    EXPECT_EQ(text, c.expected) << Show(text);
    // 32 hex digits, 4 hyphens and 2 braces. Fields are padded with zeros, so the length does not
    // depend on the value.
    EXPECT_EQ(text.size(), 38u);
    // Parsing the text back must give the same GUID. In the all-zero row the value would match
    // even if nothing were written, so there the return value is what counts.
    GUID back = GUID_NULL;
    EXPECT_TRUE(CStringUtils::StringToGuid(text, back)) << Show(text);
    EXPECT_EQ(back, c.guid) << Show(text);
  }
}

// Characters that are escaped are first encoded as UTF-8, and each byte becomes a percent sign
// with two upper-case hex digits: U+20AC is E2 82 AC, giving "%E2%82%AC". The text ends at an
// embedded zero, so "ab", a zero and "cd" give just "ab".
TEST(StringUtils, UrlEscape) {
  struct Case {
    std::u16string text;
    std::u16string expected;
  } cases[] = {
      {u"a/b c", u"a%2Fb%20c"},
      {u"AZaz09-_.!*'()", u"AZaz09-_.!*'()"},
      {u"caf\u00E9", u"caf\u00E9"},   // letters outside ASCII stay
      {u"\u20AC", u"%E2%82%AC"},       // as UTF-8: must not collide with U+00AC
      {u"\u00AC", u"%C2%AC"},
      {u"\U0001F600", u"%F0%9F%98%80"},
      {std::u16string(1, char16_t(0xD800)), u"%EF%BF%BD"},  // a lone surrogate has no UTF-8 form
      {u"%~:\\?&=#+", u"%25%7E%3A%5C%3F%26%3D%23%2B"},
      {u"\x01\x7F", u"%01%7F"},
      {std::u16string(u"ab\0cd", 5), u"ab"},
      {u"", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(CStringUtils::UrlEscape(c.text), c.expected) << Show(c.text);
}

TEST(StringUtils, FindNoCase) {
  // The part before the brace has 4 + 4 + 9 + 9 = 26 characters, so the GUID is found at index 26.
  const std::u16string path = u"\\\\?\\usb#vid_03f0&pid_1234#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}";
  struct Case {
    const char* name;
    std::u16string text;
    std::u16string search;
    // The first position tried, itself included: "CA" from 2 in "abcabc" is found at 2. The result
    // is an index into the whole text, not relative to start. An empty search matches at start as
    // long as start is not beyond the end.
    std::size_t start;
    // How many characters of the search string are used, limited to its size. "BCD" with length 2
    // looks for "BC" and finds it at 1, and "B" with length 10 still looks for one character.
    std::size_t length;
    std::size_t expected;
  } cases[] = {
      {"other case", u"Hello World", u"WORLD", 0, 5, 6},
      {"after the match", u"Hello World", u"world", 7, 5, npos},
      {"from the start position", u"abcabc", u"BC", 2, 2, 4},
      {"at the start position", u"abcabc", u"CA", 2, 2, 2},
      {"first characters of the search", u"abc", u"BCD", 0, 2, 1},
      {"length beyond the search", u"abc", u"B", 0, 10, 1},
      {"empty search inside", u"abc", u"", 1, 0, 1},
      {"empty search at the end", u"abc", u"", 3, 0, 3},
      {"empty search beyond", u"abc", u"", 4, 0, npos},
      {"start beyond the text", u"abc", u"c", 5, 1, npos},
      {"longer than the rest", u"abc", u"bcd", 1, 3, npos},
      {"longer than the text", u"abc", u"abcd", 0, 4, npos},
      {"empty text", u"", u"a", 0, 1, npos},
      {"device path", path, u"{28D78FAD-5A12-11D1-AE5B-0000F803A8C2}", 0, 38, 26},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CStringUtils::FindNoCase(c.text, c.search, c.start, c.length), c.expected) << c.name;
}

TEST(StringUtils, MakeLower) {
  // Digits, spaces and punctuation must stay as they are. The bracket is a deliberate neighbour:
  // "[" directly follows "Z" in ASCII, so a range that reaches one too far would change it.
  std::u16string text = u"Fax Queue ABC-1 [Z]";
  CStringUtils::MakeLower(text);
  EXPECT_EQ(text, u"fax queue abc-1 [z]");
  // An empty string has no first character to work on and must come back empty.
  std::u16string empty;
  CStringUtils::MakeLower(empty);
  EXPECT_EQ(empty, u"");
}
