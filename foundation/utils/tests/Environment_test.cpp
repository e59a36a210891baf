/*
 * Runs ExpandEnvironment over a table of texts, with two variables that are set first and removed
 * at the end because they belong to the whole process. Undefined names and a lone percent sign
 * must come back unchanged.
 */
#include "foundation/utils/Environment.h"

#include "platform/base/Utf.h"
#include "platform/file/Environment.h"

#include <gtest/gtest.h>

namespace {

TEST(ExpandEnvironment, Texts) {
  ASSERT_TRUE(SetEnvironmentVariableW(u"ZU_HN_FOLDER", u"C:\\Data"));
  // Long enough to need a large result: with its brackets the expanded text has 5002 characters.
  const std::u16string longValue(5000, u'v');
  ASSERT_TRUE(SetEnvironmentVariableW(u"ZU_HN_LONG", longValue.c_str()));
  struct Case {
    std::u16string text;
    std::u16string expected;
  } cases[] = {
      {u"%ZU_HN_FOLDER%\\Corvo", u"C:\\Data\\Corvo"},
      {u"%zu_hn_folder%", u"C:\\Data"},  // names ignore case
      {u"%ZU_HN_UNDEFINED%\\x", u"%ZU_HN_UNDEFINED%\\x"},
      {u"100% sure", u"100% sure"},
      {u"", u""},
      {u"[%ZU_HN_LONG%]", u"[" + longValue + u"]"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ZuUtils::ExpandEnvironment(c.text), c.expected) << zu::ToUtf8(c.text).substr(0, 40);
  SetEnvironmentVariableW(u"ZU_HN_FOLDER", nullptr);
  SetEnvironmentVariableW(u"ZU_HN_LONG", nullptr);
}

}  // namespace
