/*
 * Checks two independent rules for a typed number: IsValidNumber looks for a character that is not
 * allowed, so an empty text passes, while ContainsANumber is satisfied by one ASCII digit
 * anywhere, even in an invalid text.
 */
#include <gtest/gtest.h>

#include "platform/base/Utf.h"
#include "senddialog/frame/DovecastDialogUIColleague.h"

namespace {

using ZuDovecastBusinessLogicLib::CDovecastDialogUIColleague;

// Of the letters, upper-case R and W pass while lower-case r and w do not.
TEST(NumberRulesTest, TypedNumbers) {
  struct Case {
    std::u16string text;
    bool valid, digit;
  } cases[] = {
      {u"", true, false},
      {u"+1 (555) 123-4567", true, true},
      {u"555,1234.#*RW", true, true},
      {u"---", true, false},
      {u"555-1234 r", false, true},
      {u"555w", false, true},
      {u"Anna", false, false},
      {u"555;1234", false, true},
      {u"555\t1234", false, true},
      {u"555:1234", false, true},
      {u"\uFF15\uFF15", false, false},  // fullwidth digits are neither
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.valid, CDovecastDialogUIColleague::IsValidNumber(c.text)) << zu::ToUtf8(c.text);
    EXPECT_EQ(c.digit, CDovecastDialogUIColleague::ContainsANumber(c.text)) << zu::ToUtf8(c.text);
  }
}

}  // namespace
