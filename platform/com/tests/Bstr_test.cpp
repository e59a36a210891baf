/*
 * Checks the BSTR functions against the memory layout that callers rely on: a 4-byte length in
 * bytes, then the characters, then a two-byte terminator. Prefix reads that length straight from
 * memory, so the stored value is compared with what SysStringLen and SysStringByteLen report. The
 * remaining tests cover null strings, refused sizes and reallocation from a string's own text.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/com/Com.h"

namespace {

// Reads the length field that lies in the 4 bytes before the pointer. The argument must be a
// non-null BSTR; memcpy avoids reading the bytes through a pointer of another type.
UINT Prefix(BSTR s) {
  UINT bytes = 0;
  std::memcpy(&bytes, reinterpret_cast<const BYTE*>(s) - 4, 4);
  return bytes;
}

TEST(Bstr, HasTheWindowsLayout) {
  BSTR s = SysAllocString(u"fax");
  ASSERT_NE(s, nullptr);
  // Three characters of two bytes each give 6; the terminator is not counted.
  EXPECT_EQ(Prefix(s), 6u) << "byte length before the characters";
  EXPECT_EQ(std::u16string(s), u"fax");
  EXPECT_EQ(s[3], 0) << "terminated";
  EXPECT_EQ(SysStringLen(s), 3u);
  EXPECT_EQ(SysStringByteLen(s), 6u);
  SysFreeString(s);
}

// The strings are allocated while the table is built and freed at the end of each turn of the
// loop. In the odd case 3 bytes make 3 / 2 = 1 whole character, built from 'a' (0x61) in the low
// byte and 'b' (0x62) in the high byte, that is 0x6261; the third byte shows up in the byte length
// alone.
TEST(Bstr, AllocationTable) {
  struct Case {
    const char* name;
    BSTR s;
    UINT chars;
    UINT bytes;
    std::u16string content;
  } cases[] = {
      {"empty text", SysAllocString(u""), 0, 0, u""},
      {"embedded null kept by length", SysAllocStringLen(u"a\0b", 3), 3, 6, std::u16string(u"a\0b", 3)},
      {"prefix of a text", SysAllocStringLen(u"abcdef", 2), 2, 4, u"ab"},
      {"null source gives zeroes", SysAllocStringLen(nullptr, 4), 4, 8, std::u16string(4, u'\0')},
      {"odd byte length", SysAllocStringByteLen("abc", 3), 1, 3,
       std::u16string(1, static_cast<char16_t>('a' | 'b' << 8))},
      {"bytes from null", SysAllocStringByteLen(nullptr, 2), 1, 2, std::u16string(1, u'\0')},
  };
  for (const auto& c : cases) {
    ASSERT_NE(c.s, nullptr) << c.name;
    EXPECT_EQ(SysStringLen(c.s), c.chars) << c.name;
    EXPECT_EQ(SysStringByteLen(c.s), c.bytes) << c.name;
    EXPECT_EQ(Prefix(c.s), c.bytes) << c.name;
    // Compared by length, not up to the first null, so embedded nulls count.
    EXPECT_EQ(std::u16string(c.s, c.chars), c.content) << c.name;
    const BYTE* raw = reinterpret_cast<const BYTE*>(c.s);
    // Both terminator bytes follow the last data byte, even at an odd offset: for 3 bytes they are
    // raw[3] and raw[4].
    EXPECT_EQ(raw[c.bytes], 0) << c.name << ": terminator after the bytes";
    EXPECT_EQ(raw[c.bytes + 1], 0) << c.name;
    SysFreeString(c.s);
  }
}

TEST(Bstr, NullIsTheEmptyString) {
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  EXPECT_EQ(SysStringByteLen(nullptr), 0u);
  SysFreeString(nullptr);
}

TEST(Bstr, OverLongRequestsFailCleanly) {
  EXPECT_EQ(SysAllocStringLen(nullptr, 0xFFFFFFFFu), nullptr);
  EXPECT_EQ(SysAllocStringByteLen(nullptr, 0xFFFFFFF0u), nullptr);
  BSTR s = SysAllocString(u"kept");
  // Twice 0x80000000 is 0x100000000, which wraps to 0 in 32 bits. A size computed that way would
  // look tiny, so the request has to be refused before the old string is touched.
  EXPECT_FALSE(SysReAllocStringLen(&s, nullptr, 0x80000000u));
  EXPECT_EQ(std::u16string(s), u"kept") << "a failed reallocation keeps the old string";
  SysFreeString(s);
}

TEST(Bstr, ReallocationReplacesAndMayReadItsOwnText) {
  BSTR s = SysAllocString(u"recipient");
  // The source points into the string being replaced: "recipient" from index 3 is "ipient". The
  // new text must be copied before the old block is freed.
  ASSERT_TRUE(SysReAllocString(&s, s + 3));
  EXPECT_EQ(std::u16string(s), u"ipient");
  EXPECT_EQ(SysStringLen(s), 6u);
  ASSERT_TRUE(SysReAllocStringLen(&s, s, 2));
  EXPECT_EQ(std::u16string(s), u"ip");
  // A null source gives an allocated empty string here, whereas SysAllocString(nullptr) gives
  // null.
  ASSERT_TRUE(SysReAllocString(&s, nullptr));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(SysStringLen(s), 0u);
  SysFreeString(s);

  BSTR none = nullptr;
  // A null BSTR is a valid starting point and acts as a plain allocation; a null address, as in
  // the last check, is refused.
  ASSERT_TRUE(SysReAllocString(&none, u"new"));
  EXPECT_EQ(std::u16string(none), u"new");
  SysFreeString(none);
  EXPECT_FALSE(SysReAllocString(nullptr, u"x"));
}

}  // namespace
