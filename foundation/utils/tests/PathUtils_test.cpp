#include "foundation/utils/PathUtils.h"

#include "foundation/utils/SxSConfig.h"
#include "platform/base/Utf.h"
#include "platform/base/WinError.h"
#include "platform/file/File.h"
#include "platform/file/PathMap.h"
#include "platform/module/Library.h"
#include "platform/testing/TestRoot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>

using ZuUtils::CPathUtils;

namespace {

std::string Show(const std::u16string& text) { return "\"" + zu::ToUtf8(text) + "\""; }

bool IsLinuxDir(const std::u16string& windowsPath) {
  struct stat st {};
  return stat(zu::ToLinuxPath(windowsPath).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::u16string TempDir() { return zu::ToWindowsPath(zu::testing::MakeTempDir("path")); }

TEST(PathUtils, CombinePath) {
  struct Case {
    const char16_t* first;
    const char16_t* second;
    bool trailing;
    const char16_t* expected;
  } cases[] = {
      {u"C:\\a\\", u"\\b", false, u"C:\\a\\b"},
      {u"C:\\a\\\\", u"b", false, u"C:\\a\\\\b"},    // one extra backslash removed, one kept
      {u"C:\\a", u"\\\\b", false, u"C:\\a\\\\b"},
      {u"C:\\a", u"b", false, u"C:\\a\\b"},
      {u"", u"b", false, u"b"},
      {u"C:\\a", u"", false, u"C:\\a"},
      {u"", u"", false, u""},
      {u"C:\\a", u"b", true, u"C:\\a\\b\\"},
      {u"C:\\a", u"b\\", true, u"C:\\a\\b\\"},
      {u"", u"", true, u"\\"},
      {u"\\", u"\\", false, u"\\"},
      {u"C:\\a", u"", true, u"C:\\a\\"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CPathUtils::CombinePath(c.first, c.second, c.trailing), c.expected)
        << Show(c.first) << " + " << Show(c.second) << " trailing " << c.trailing;
}

TEST(PathUtils, GetFileNameAndStripFilename) {
  struct Case {
    const char16_t* path;
    const char16_t* name;
    const char16_t* directory;
  } cases[] = {
      {u"C:\\a\\b.txt", u"b.txt", u"C:\\a"},
      {u"C:\\b.txt", u"b.txt", u"C:\\"},
      {u"C:b.txt", u"b.txt", u"C:"},
      {u"\\b", u"b", u"\\"},
      {u"b.txt", u"b.txt", u""},
      {u"name", u"name", u""},
      {u"\\\\server\\share\\f", u"f", u"\\\\server\\share"},
      {u"C:\\a\\", u"", u"C:\\a"},
      {u"C:\\", u"", u"C:\\"},
      {u"C:", u"", u"C:"},
      {u"\\", u"", u"\\"},
      {u"", u"", u""},
      {u"a/b", u"a/b", u""},  // only the backslash separates
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CPathUtils::GetFileName(c.path), c.name) << Show(c.path);
    EXPECT_EQ(CPathUtils::StripFilename(c.path), c.directory) << Show(c.path);
  }
}

TEST(PathUtils, StripFilenameOfLongPaths) {
  // A directory part too long for the C runtime's splitting means "no drive"; it changes only a result at
  // index 2 or without a backslash, so long paths still lose exactly their last component.
  const std::u16string longDir = u"C:\\" + std::u16string(300, u'd');
  EXPECT_EQ(CPathUtils::StripFilename(longDir + u"\\f.txt"), longDir);
  EXPECT_EQ(CPathUtils::StripFilename(u"C:" + std::u16string(300, u'n')), u"") << "the split fails: no drive";
  EXPECT_EQ(CPathUtils::StripFilename(u"C:" + std::u16string(200, u'n')), u"C:");
}

TEST(PathUtils, NormalizeSlashes) {
  EXPECT_EQ(CPathUtils::NormalizeSlashes(u"C:/a\\b//c/"), u"C:\\a\\b\\\\c\\");
  EXPECT_EQ(CPathUtils::NormalizeSlashes(u""), u"");
}

TEST(PathUtils, GetPathOfExecutable) {
  WCHAR szModule[MAX_PATH] = {};
  ASSERT_GT(GetModuleFileNameW(nullptr, szModule, MAX_PATH), 0u);
  const std::u16string folder = CPathUtils::GetPathOfExecutable(nullptr);
  EXPECT_EQ(folder, CPathUtils::StripFilename(szModule));
  EXPECT_TRUE(CPathUtils::DirectoryExists(folder)) << Show(folder);
  SetLastError(0xdeadbeef);
  EXPECT_EQ(CPathUtils::GetPathOfExecutable(reinterpret_cast<HMODULE>(0x10)), u"") << "an unknown module";
}

TEST(PathUtils, CreatePathHierarchy) {
  const std::u16string base = TempDir();
  // Parent exists: one folder.
  EXPECT_EQ(CPathUtils::CreatePathHierarchy(base + u"\\one"), S_OK);
  EXPECT_TRUE(IsLinuxDir(base + u"\\one"));
  // Several missing levels, with a trailing backslash.
  EXPECT_EQ(CPathUtils::CreatePathHierarchy(base + u"\\a\\b\\c\\"), S_OK);
  EXPECT_TRUE(IsLinuxDir(base + u"\\a\\b\\c"));
  // Existing: nothing to do.
  EXPECT_EQ(CPathUtils::CreatePathHierarchy(base + u"\\a"), S_OK);
  EXPECT_TRUE(CPathUtils::DirectoryExists(base + u"\\a\\b"));
  EXPECT_FALSE(CPathUtils::DirectoryExists(base + u"\\nothing"));
  EXPECT_EQ(CPathUtils::CreatePathHierarchy(u""), ZuUtils::ZU_E_EMPTY_PATH);
  EXPECT_EQ(ZuUtils::ZU_E_EMPTY_PATH, static_cast<HRESULT>(0x8004FFFF));
}

TEST(PathUtils, CreatePathHierarchyWithAFileInTheWay) {
  const std::u16string base = TempDir();
  std::ofstream(zu::ToLinuxPath(base + u"\\file")) << "x";
  EXPECT_EQ(CPathUtils::CreatePathHierarchy(base + u"\\file"), E_FAIL) << "a file is no folder";
  EXPECT_EQ(CPathUtils::CreatePathHierarchy(base + u"\\file\\below"), E_FAIL);
  EXPECT_EQ(CPathUtils::CreatePathHierarchy(base + u"\\file\\below\\deeper"), E_FAIL);
  EXPECT_FALSE(CPathUtils::DirectoryExists(base + u"\\file"));
  // What was made before a failure stays.
  std::ofstream(zu::ToLinuxPath(base + u"\\x")) << "x";
  EXPECT_EQ(CPathUtils::CreatePathHierarchy(base + u"\\made\\x"), S_OK);
  EXPECT_TRUE(IsLinuxDir(base + u"\\made"));
}

TEST(PathUtils, CreatePathHierarchyRelativeAndRoots) {
  const std::string linux = zu::testing::MakeTempDir("cwd");
  ASSERT_TRUE(SetCurrentDirectoryW(zu::ToWindowsPath(linux).c_str()));
  // A single component has no parent part: it is made in the current directory.
  EXPECT_EQ(CPathUtils::CreatePathHierarchy(u"rel"), S_OK);
  EXPECT_TRUE(IsLinuxDir(zu::ToWindowsPath(linux + "/rel")));
  EXPECT_EQ(CPathUtils::CreatePathHierarchy(u"rel2\\sub"), S_OK);
  EXPECT_TRUE(IsLinuxDir(zu::ToWindowsPath(linux + "/rel2/sub")));
  // A root is its own parent: the walk ends there instead of asking for the same parent again.
  EXPECT_EQ(CPathUtils::CreatePathHierarchy(u"C:\\"), S_OK);
  EXPECT_EQ(CPathUtils::CreatePathHierarchy(u"\\"), S_OK);
  // A share is never made: below a missing one the walk fails, below an existing one it works. (An earlier run
  // of the test in this process made the share.)
  std::filesystem::remove_all(zu::testing::Root() + "/unc/hier");
  EXPECT_EQ(CPathUtils::CreatePathHierarchy(u"\\\\hier\\share\\dir"), E_FAIL);
  std::filesystem::create_directories(zu::testing::Root() + "/unc/hier/share");
  EXPECT_EQ(CPathUtils::CreatePathHierarchy(u"\\\\hier\\share\\dir\\sub"), S_OK);
  EXPECT_TRUE(CPathUtils::DirectoryExists(u"\\\\hier\\share\\dir\\sub"));
  // A name Windows never allows ends the walk with a failure, not a loop.
  EXPECT_EQ(CPathUtils::CreatePathHierarchy(u"C:\\bad|name\\sub"), E_FAIL);
}

TEST(PathUtils, CreatePathHierarchyOfManyComponents) {
  // Deep enough for a recursive walk to matter; far beyond MAX_PATH.
  std::u16string deep = TempDir();
  for (int i = 0; i < 600; ++i) deep += u"\\d";
  EXPECT_EQ(CPathUtils::CreatePathHierarchy(deep), S_OK);
  EXPECT_TRUE(CPathUtils::DirectoryExists(deep));
}

class DataDirectory : public ::testing::Test {
 protected:
  void SetUp() override { ZuUtils::CSxSConfig::ResetForTesting(); }
  void TearDown() override { ZuUtils::CSxSConfig::ResetForTesting(); }
};

TEST_F(DataDirectory, UserFolderNeverReadsTheConfiguredDataFolder) {
  ZuUtils::CSxSConfig::SetSxSProductFolder(u"PathProduct");
  const std::u16string product = ZuUtils::CSxSConfig::GetProductFolder();
  ASSERT_EQ(CPathUtils::CreatePathHierarchy(product), S_OK);
  ASSERT_TRUE(WritePrivateProfileStringW(u"Directories", u"DataFolder", u"C:\\Configured",
                                         (product + u"\\config.ini").c_str()));
  WCHAR szLocal[MAX_PATH] = {}, szCommon[MAX_PATH] = {};
  ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, szLocal), S_OK);
  ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, 0, szCommon), S_OK);

  // An earlier run of the test in this process made the user folder.
  std::filesystem::remove_all(zu::ToLinuxPath(std::u16string(szLocal) + u"\\Corvo\\PathProduct"));
  const std::u16string user = CPathUtils::GetZuwerkDataDirectory(false, false);
  EXPECT_EQ(user, std::u16string(szLocal) + u"\\Corvo\\PathProduct");
  EXPECT_FALSE(IsLinuxDir(user)) << "not asked to create it";
  EXPECT_EQ(CPathUtils::GetZuwerkDataDirectory(false, true), user);
  EXPECT_TRUE(IsLinuxDir(user));

  EXPECT_EQ(CPathUtils::GetZuwerkDataDirectory(true, true), u"C:\\Configured") << "the configured folder wins";
  EXPECT_TRUE(IsLinuxDir(u"C:\\Configured"));
  ZuUtils::CSxSConfig::ClearCache();
  ZuUtils::CSxSConfig::SetSxSProductFolder(u"PathProduct");
  ASSERT_TRUE(WritePrivateProfileStringW(u"Directories", u"DataFolder", nullptr, (product + u"\\config.ini").c_str()));
  EXPECT_EQ(CPathUtils::GetZuwerkDataDirectory(true, false), std::u16string(szCommon) + u"\\Corvo\\PathProduct");
}

}  // namespace
