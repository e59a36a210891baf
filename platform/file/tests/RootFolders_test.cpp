// A fresh root has the folders of a Windows machine once a path on drive C: is used.
#include "platform/file/RootFolders.h"

#include "platform/base/Utf.h"
#include "platform/file/Environment.h"
#include "platform/file/PathMap.h"
#include "platform/file/ShellFolders.h"
#include "platform/testing/TestRoot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

// Points the process at a root that does not exist yet, and back at the test's own root afterwards.
class FreshRootTest : public ::testing::Test {
 protected:
  // Only the parent folder is made here, so a folder found under m_root later was made by the code
  // under test. TEMP and TMP are unset to keep inherited settings out of the test.
  void SetUp() override {
    m_root = zu::testing::MakeTempDir("fresh root") + "/root";
    setenv("ZU_ROOT", m_root.c_str(), 1);
    unsetenv("TEMP");
    unsetenv("TMP");
  }
  void TearDown() override { setenv("ZU_ROOT", zu::testing::Root().c_str(), 1); }
  std::string m_root;
};

// A name without a default becomes an empty path.
std::u16string Default(const char16_t* name) { return zu::DefaultEnvironmentValue(name).value_or(u""); }

TEST_F(FreshRootTest, TheFirstPathOnDriveCMakesTheStandardFolders) {
  ASSERT_FALSE(std::filesystem::exists(m_root));
  // This translation is the trigger: the folders checked below appear because of it, although the
  // path itself names nothing that exists. The drive letter becomes the lower-case folder "c"
  // under the root.
  ASSERT_EQ(zu::ToLinuxPath(u"C:\\anything\\x.txt"), m_root + "/c/anything/x.txt");
  const std::u16string user = zu::WindowsUserName();
  struct Case {
    const char* what;
    std::u16string windowsPath;
  } cases[] = {
      {"%TEMP%", Default(u"TEMP")},
      {"%TMP%", Default(u"TMP")},
      {"%APPDATA%", Default(u"APPDATA")},
      {"%LOCALAPPDATA%", Default(u"LOCALAPPDATA")},
      {"%USERPROFILE%", Default(u"USERPROFILE")},
      {"%PROGRAMDATA%", Default(u"PROGRAMDATA")},
      {"%ALLUSERSPROFILE%", Default(u"ALLUSERSPROFILE")},
      {"%PUBLIC%", Default(u"PUBLIC")},
      {"%SystemRoot%", Default(u"SYSTEMROOT")},
      {"%ProgramFiles%", Default(u"PROGRAMFILES")},
      {"common application data", zu::SpecialFolderPath(CSIDL_COMMON_APPDATA)},
      {"local application data", zu::SpecialFolderPath(CSIDL_LOCAL_APPDATA)},
      {"roaming application data", zu::SpecialFolderPath(CSIDL_APPDATA)},
      {"the temp folder's Windows form", u"C:\\Users\\" + user + u"\\AppData\\Local\\Temp"},
  };
  for (const Case& c : cases) {
    std::string mapped;
    // The mapping returns 0 on success. A failed mapping ends the test, while a missing folder is
    // reported and the loop goes on to the next case.
    ASSERT_EQ(zu::MapToLinuxPath(c.windowsPath, mapped), 0u) << c.what;
    EXPECT_TRUE(std::filesystem::is_directory(mapped)) << c.what << ": " << mapped;
  }
}

TEST_F(FreshRootTest, OtherDrivesAndTheLinuxRootMakeNothing) {
  // Drive Z: is the Linux root itself, so the result has no m_root in front; D: maps to the folder
  // "d" below the root but is not created.
  ASSERT_EQ(zu::ToLinuxPath(u"Z:\\tmp"), "/tmp");
  ASSERT_EQ(zu::ToLinuxPath(u"D:\\x"), m_root + "/d/x");
  EXPECT_FALSE(std::filesystem::exists(m_root)) << "only drive C: stands for the machine's own disk";
}

TEST_F(FreshRootTest, AFolderRemovedLaterIsNotMadeAgainInTheSameProcess) {
  ASSERT_FALSE(zu::ToLinuxPath(u"C:\\x").empty());
  const std::string temp = zu::ToLinuxPath(Default(u"TEMP"));
  ASSERT_TRUE(std::filesystem::is_directory(temp));
  // This call removes an empty directory only, so the temp folder must still be empty here. The
  // next path on C: would bring the folder back if each translation made the folders anew.
  std::filesystem::remove(temp);
  ASSERT_FALSE(zu::ToLinuxPath(u"C:\\y").empty());
  EXPECT_FALSE(std::filesystem::exists(temp)) << "as on Windows, a deleted folder stays deleted";
}

}  // namespace
