// Tracing into the folders of a Windows profile in a fresh root, with no folder made by hand.
#include <gtest/gtest.h>

#include <cstdlib>

#include "foundation/logging/Logging.h"
#include "foundation/testing/LogTestSupport.h"
#include "platform/file/Environment.h"

namespace ZuLogging::testing {
namespace {

TEST(LogProfileFoldersTest, AUniqueNameInTheDefaultTempFolderOfAFreshRootIsWritten) {
  unsetenv("TEMP");  // the layer's %TEMP% below the profile, not the Linux one
  unsetenv("TMP");
  ClearLogKey();
  Configure(ModuleKey(u"LogTest"), kLogEntry | kLogExit, kLogOptUniqueName, 0, u"%TEMP%\\fax.log");
  CLogSourceFile file{"src/LogProfileFolders_test.cpp"};
  {
    CLogModule module("LogTest", u"Apr 20 2021", u"11:14:08", 30);
    CLogFunction f(&module, &file, u"A::f", 1);
  }
  const std::u16string temp = zu::ExpandEnvironment(u"%TEMP%");
  ASSERT_EQ(temp.find(u"C:\\Users\\"), 0u) << zu::ToUtf8(temp);
  const std::vector<std::u16string> names = FilesIn(temp, u"fax*.tmp");
  ASSERT_EQ(1u, names.size()) << "no log file in " << zu::ToUtf8(temp);
  EXPECT_EQ((std::vector<std::string>{"(->) A::f", "(<-) A::f"}),
            ReadLines(zu::ToLinuxPath(temp + u"\\" + names[0])));
}

}  // namespace
}  // namespace ZuLogging::testing
