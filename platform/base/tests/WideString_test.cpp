/*
 * Checks the C string functions for 16-bit units: comparison and search, bounded copy and append,
 * case change in place, duplication and tokenizing. Tables cover the cases that differ only in
 * data, and single checks follow for null pointers, array forms and state kept between calls.
 * Buffers are filled with '#' before many writes, so that a missing terminator or a write past the
 * end becomes visible. The bounded functions report failure through their result and, given a
 * usable buffer, leave it as an empty string.
 */
#include "platform/base/WideString.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/base/Utf.h"

namespace {

// Tokenizers return null at the end, and a string must not be built from null, so a failed check
// prints a marker instead.
std::string U8(const WCHAR* s) {
  return s ? zu::ToUtf8(s) : "<null>";
}

TEST(WideString, LengthCompareSearch) {
  EXPECT_EQ(wcslen(u""), 0u);
  EXPECT_EQ(wcslen(u"h\x00E9llo"), 5u);
  EXPECT_EQ(wcsnlen(u"hello", 3), 3u);
  EXPECT_EQ(wcsnlen(u"hi", 10), 2u);
  // The expected values are signs: cmp for the full compare, ncmp3 for the first three units, icmp
  // without case. For "_" and "A", 0x5F is above 0x41, but below 0x61 once A is folded to a.
  struct Cmp {
    const WCHAR* a;
    const WCHAR* b;
    int cmp, ncmp3, icmp;
  } cmps[] = {
      {u"abc", u"abc", 0, 0, 0},  {u"abc", u"abd", -1, -1, -1},
      {u"abcd", u"abc", 1, 0, 1}, {u"ABC", u"abc", -1, -1, 0},
      {u"abc", u"ABD", 1, 1, -1}, {u"\x00C9", u"\x00E9", -1, -1, -1},  // only ASCII folds in the "C" locale
      {u"\xFFFF", u"a", 1, 1, 1},                                      // units compare unsigned
      {u"_", u"A", 1, 1, -1},  // _wcsicmp compares lower-case forms, as MSVC does
  };
  for (const auto& c : cmps) {
    auto sign = [](int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; };
    EXPECT_EQ(sign(wcscmp(c.a, c.b)), c.cmp) << U8(c.a) << " vs " << U8(c.b);
    EXPECT_EQ(sign(wcsncmp(c.a, c.b, 3)), c.ncmp3) << U8(c.a) << " vs " << U8(c.b);
    EXPECT_EQ(sign(_wcsicmp(c.a, c.b)), c.icmp) << U8(c.a) << " vs " << U8(c.b);
    // The expected sign is derived from the other columns. That holds only while no row differs in
    // case within the first three units and in letters after them; such a pair is checked
    // separately below.
    EXPECT_EQ(sign(_wcsnicmp(c.a, c.b, 3)), c.ncmp3 == 0 ? 0 : sign(_wcsicmp(c.a, c.b))) << U8(c.a);
  }
  EXPECT_EQ(_wcsnicmp(u"abcX", u"ABCy", 3), 0);
  EXPECT_EQ(wcsncmp(u"ab", u"cd", 0), 0);

  const WCHAR* s = u"a;b;c";
  EXPECT_EQ(wcschr(s, u';'), s + 1);
  EXPECT_EQ(wcsrchr(s, u';'), s + 3);
  EXPECT_EQ(wcschr(s, u'\0'), s + 5) << "the terminator is part of the string";
  EXPECT_EQ(wcschr(s, u'x'), nullptr);
  const WCHAR* hw = u"hello world";
  EXPECT_EQ(wcsstr(hw, u"o w"), hw + 4);
  EXPECT_EQ(wcsstr(hw, u""), hw);
  EXPECT_EQ(wcsstr(hw, u"worlds"), nullptr);
  // The earliest match in the text wins, not the first character of the set: the o at index 4
  // comes before the w at 6.
  EXPECT_EQ(wcspbrk(hw, u"wo"), hw + 4);
  EXPECT_EQ(wcspbrk(hw, u"xyz"), nullptr);
  EXPECT_EQ(wcsspn(u"  \tx", u" \t"), 3u);
  EXPECT_EQ(wcscspn(u"abc;d", u";,"), 3u);
  // With no match the result is the full length, not an error value.
  EXPECT_EQ(wcscspn(u"abc", u";"), 3u);
  WCHAR m[4];
  wmemset(m, u'x', 4);
  EXPECT_EQ(wmemcmp(m, u"xxxx", 4), 0);
  wmemcpy(m, u"ab\0d", 4);
  EXPECT_EQ(wmemcmp(m, u"ab\0d", 4), 0) << "copies past a zero";
  EXPECT_EQ(wmemcmp(m, u"ab\0e", 4), -1);
}

TEST(WideString, SecureCopyAndCatContracts) {
  // The size must cover the terminator, so "abc" fits 4 units and "abcd" gives ERANGE. _TRUNCATE
  // keeps what fits and returns STRUNCATE: "ab" in 5 units has room for two more, giving "abcd". A
  // null source is accepted only with a count of zero, where the copy empties the buffer and the
  // append leaves it unchanged.
  struct Case {
    const char* name;
    int op;  // 0 wcscpy_s, 1 wcsncpy_s, 2 wcscat_s, 3 wcsncat_s
    const WCHAR* initial;
    size_t size;
    const WCHAR* src;
    size_t count;
    errno_t ret;
    std::u16string result;
  } cases[] = {
      {"cpy fits", 0, u"", 4, u"abc", 0, 0, u"abc"},
      {"cpy too long", 0, u"zz", 4, u"abcd", 0, ERANGE, u""},
      {"cpy null source", 0, u"zz", 4, nullptr, 0, EINVAL, u""},
      {"ncpy part", 1, u"", 8, u"abcdef", 3, 0, u"abc"},
      {"ncpy count longer than source", 1, u"", 8, u"ab", 5, 0, u"ab"},
      {"ncpy too long", 1, u"zz", 4, u"abcdef", 4, ERANGE, u""},
      {"ncpy truncate", 1, u"", 4, u"abcdef", _TRUNCATE, STRUNCATE, u"abc"},
      {"ncpy truncate fits", 1, u"", 4, u"abc", _TRUNCATE, 0, u"abc"},
      {"ncpy zero count", 1, u"zz", 4, nullptr, 0, 0, u""},
      {"ncpy null source", 1, u"zz", 4, nullptr, 2, EINVAL, u""},
      {"cat fits", 2, u"ab", 5, u"cd", 0, 0, u"abcd"},
      {"cat too long", 2, u"ab", 4, u"cd", 0, ERANGE, u""},
      {"cat null source", 2, u"ab", 4, nullptr, 0, EINVAL, u""},
      {"cat unterminated destination", 2, u"abcd", 4, u"x", 0, EINVAL, u""},
      {"ncat part", 3, u"ab", 8, u"cdef", 2, 0, u"abcd"},
      {"ncat truncate", 3, u"ab", 5, u"cdef", _TRUNCATE, STRUNCATE, u"abcd"},
      {"ncat too long", 3, u"ab", 4, u"cdef", 3, ERANGE, u""},
      {"ncat zero count", 3, u"ab", 4, nullptr, 0, 0, u"ab"},
  };
  for (const auto& c : cases) {
    WCHAR buf[16];
    std::fill(std::begin(buf), std::end(buf), u'#');
    std::u16string init(c.initial);
    std::copy(init.begin(), init.end(), buf);
    // The terminator is left out if the initial text fills the whole size, which sets up the row
    // with the unterminated destination.
    if (init.size() < c.size) buf[init.size()] = 0;
    errno_t r = 0;
    switch (c.op) {
      case 0:
        r = wcscpy_s(buf, c.size, c.src);
        break;
      case 1:
        r = wcsncpy_s(buf, c.size, c.src, c.count);
        break;
      case 2:
        r = wcscat_s(buf, c.size, c.src);
        break;
      case 3:
        r = wcsncat_s(buf, c.size, c.src, c.count);
        break;
    }
    EXPECT_EQ(r, c.ret) << c.name;
    // The search for the terminator stops at c.size, so an unterminated result shows up as a
    // mismatch instead of being read past its end.
    EXPECT_EQ(zu::ToUtf8(std::u16string(buf, std::find(buf, buf + c.size, u'\0'))), zu::ToUtf8(c.result)) << c.name;
    EXPECT_EQ(buf[c.size], u'#') << c.name << ": wrote past the buffer";
  }
  EXPECT_EQ(wcscpy_s(nullptr, 4, u"a"), EINVAL);
  WCHAR one[1] = {u'q'};
  EXPECT_EQ(wcscpy_s(one, 0, u"a"), EINVAL);
  EXPECT_EQ(one[0], u'q') << "a zero size leaves the buffer alone";
  WCHAR arr[4];
  EXPECT_EQ(wcscpy_s(arr, u"abcd"), ERANGE) << "array form knows the size";
  EXPECT_EQ(wcscpy_s(arr, u"abc"), 0);
  // Depends on the copy just above: "abc" and its terminator already fill all four units.
  EXPECT_EQ(wcscat_s(arr, u"d"), ERANGE);
}

TEST(WideString, CaseInPlaceAndDup) {
  WCHAR s[] = u"Mixed \x00C9t\x00E9 Case";
  // The size includes the terminator, which the function must find within it; the array of three
  // letters below has none and is refused.
  EXPECT_EQ(_wcsupr_s(s, std::size(s)), 0);
  EXPECT_EQ(zu::ToUtf8(s), "MIXED \xC3\x89T\xC3\xA9 CASE") << "only ASCII changes in the C locale";
  EXPECT_EQ(_wcslwr_s(s), 0);
  EXPECT_EQ(zu::ToUtf8(s), "mixed \xC3\x89t\xC3\xA9 case");
  WCHAR unterminated[3] = {u'A', u'B', u'C'};
  EXPECT_EQ(_wcslwr_s(unterminated, 3), EINVAL);
  EXPECT_EQ(unterminated[0], 0);
  EXPECT_EQ(_wcsupr_s(nullptr, 3), EINVAL);

  WCHAR* d = _wcsdup(u"copy me");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(std::u16string(d), u"copy me");
  // The duplicate belongs to the caller and is released with free.
  free(d);
  EXPECT_EQ(_wcsdup(nullptr), nullptr);

  WCHAR pad[6];
  std::fill(std::begin(pad), std::end(pad), u'#');
  wcsncpy(pad, u"ab", 5);
  // Both strings are built with length 6, since the zeros inside would otherwise end the
  // comparison early.
  EXPECT_EQ(std::u16string(pad, 6), std::u16string(u"ab\0\0\0#", 6)) << "wcsncpy pads with zeros";
  wcscpy(pad, u"xy");
  wcscat(pad, u"z");
  EXPECT_EQ(std::u16string(pad), u"xyz");
}

// Collects all tokens using either tokenizer. The text is taken by value because tokenizing writes
// zeros into it, so the caller's string stays intact for the second run. Only the first call
// passes the text; later calls pass null and continue from ctx.
std::vector<std::string> Tokens(std::u16string text, const WCHAR* delim, bool secure) {
  std::vector<std::string> out;
  WCHAR* ctx = nullptr;
  for (WCHAR* t = secure ? wcstok_s(text.data(), delim, &ctx) : wcstok(text.data(), delim, &ctx); t;
       t = secure ? wcstok_s(nullptr, delim, &ctx) : wcstok(nullptr, delim, &ctx))
    out.push_back(zu::ToUtf8(t));
  return out;
}

TEST(WideString, Tokenizer) {
  using V = std::vector<std::string>;
  // Runs of delimiters, also at the start or end, produce no empty tokens, and an empty delimiter
  // set returns the whole text as one token.
  struct Case {
    std::u16string text;
    const WCHAR* delim;
    V tokens;
  } cases[] = {
      {u";A100;;B200;", u";", V{"A100", "B200"}},
      {u"no delimiters", u";", V{"no delimiters"}},
      {u"", u";", V{}},
      {u";;;", u";", V{}},
      {u"a, b,,c ", u", ", V{"a", "b", "c"}},
      {u"abc", u"", V{"abc"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Tokens(c.text, c.delim, true), c.tokens) << zu::ToUtf8(c.text);
    EXPECT_EQ(Tokens(c.text, c.delim, false), c.tokens) << zu::ToUtf8(c.text);
  }
  // Two tokenizers at once do not disturb each other.
  std::u16string a = u"1,2", b = u"x,y";
  // Each string has its own saved position; the calls alternate to show that neither advances the
  // other.
  WCHAR *ca = nullptr, *cb = nullptr;
  EXPECT_EQ(U8(wcstok_s(a.data(), u",", &ca)), "1");
  EXPECT_EQ(U8(wcstok_s(b.data(), u",", &cb)), "x");
  EXPECT_EQ(U8(wcstok_s(nullptr, u",", &ca)), "2");
  EXPECT_EQ(U8(wcstok_s(nullptr, u",", &cb)), "y");
  EXPECT_EQ(wcstok_s(nullptr, u",", &ca), nullptr);
  EXPECT_EQ(wcstok_s(nullptr, u",", &ca), nullptr) << "stays at the end";

  errno = 0;
  WCHAR* none = nullptr;
  EXPECT_EQ(wcstok_s(nullptr, u",", &none), nullptr) << "no string and no saved position";
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(wcstok_s(a.data(), nullptr, &ca), nullptr);
  EXPECT_EQ(wcstok_s(a.data(), u",", nullptr), nullptr);
}

}  // namespace
