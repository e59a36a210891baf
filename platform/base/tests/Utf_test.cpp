/*
 * Converts valid text of one to four UTF-8 bytes per character in both directions, then checks how
 * malformed input is replaced.
 */
#include "platform/base/Utf.h"

#include <gtest/gtest.h>

TEST(Utf, RoundTripsAndReplacesInvalid) {
  struct Case {
    std::string utf8;
    std::u16string utf16;
  } cases[] = {
      {"", u""},
      {"abc", u"abc"},
      {"\xC3\xA9", u"\u00E9"},
      {"\xE2\x82\xAC", u"\u20AC"},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(zu::ToUtf16(c.utf8), c.utf16) << c.utf8;
    EXPECT_EQ(zu::ToUtf8(c.utf16), c.utf8) << c.utf8;
  }
  EXPECT_EQ(zu::ToUtf16("\xC0\xAF"), u"\xFFFD\xFFFD");  // overlong '/'
  // The cut-off sequence yields one replacement per leftover byte, not one for the whole.
  EXPECT_EQ(zu::ToUtf16("a\xE2\x82"), u"a\xFFFD\xFFFD");
  EXPECT_EQ(zu::ToUtf8(std::u16string(1, u'\xD800')), "\xEF\xBF\xBD");
}
