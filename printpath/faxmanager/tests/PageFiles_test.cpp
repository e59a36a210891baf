#include "printpath/faxmanager/PageFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/base/Utf.h"
#include "platform/file/PathMap.h"
#include "platform/testing/TestRoot.h"

namespace {

using namespace ZuFax;

TEST(PageFilesTest, MakePageFileName) {
  struct Case {
    std::u16string prefix;
    DWORD n;
    std::u16string extension;
    std::u16string expected;
  } cases[] = {
      {u"", 2, u"*", u"CL2PG???.*"},
      {u"", 0, u"*", u"CL?PG???.*"},
      {u"C:\\job\\", 1, u"bmp", u"C:\\job\\CL1PG???.bmp"},
      {u"", 2, u"", u"CL2PG???.*"},
      {u"", 12, u"bmp", u"CL12PG???.bmp"},
  };
  // The name goes in as the folder prefix and comes out with the pattern appended. Number 0 turns
  // into a single ? wildcard, and an empty extension into *.
  for (const Case& c : cases) {
    std::u16string name = c.prefix;
    makePageFileName(name, c.n, c.extension);
    EXPECT_EQ(c.expected, name) << "n " << c.n << ", extension " << zu::ToUtf8(c.extension);
  }
}

TEST(PageFilesTest, SplitExtension) {
  const std::u16string longPath = u"C:\\" + std::u16string(300, u'a') + u".7";
  // A number counts only with one to four digits after the last dot of the file name. Longer digit
  // runs stay in the base, while .bmp and .0 are cut off yet report 0xFFFFFFFF, the value for no
  // number. The long path has 305 characters, more than MAX_PATH.
  struct Case {
    std::u16string path;
    std::u16string base;
    DWORD number;
  } cases[] = {
      {u"C:\\jobs\\17.5", u"C:\\jobs\\17", 5},
      {u"C:\\jobs\\folder", u"C:\\jobs\\folder", 0xFFFFFFFF},
      {u"C:\\a.b\\folder1", u"C:\\a.b\\folder1", 0xFFFFFFFF},
      {u"C:\\jobs\\x.bmp", u"C:\\jobs\\x", 0xFFFFFFFF},
      {u"C:\\jobs\\17.1234", u"C:\\jobs\\17", 1234},
      {u"C:\\jobs\\17.12345", u"C:\\jobs\\17.12345", 0xFFFFFFFF},
      {u"C:\\jobs\\17.0", u"C:\\jobs\\17", 0xFFFFFFFF},
      {u"ab.12", u"ab", 12},
      {u"a.5", u"a.5", 0xFFFFFFFF},
      {u"", u"", 0xFFFFFFFF},
      {longPath, longPath.substr(0, longPath.size() - 2), 7},
  };
  for (const Case& c : cases) {
    // Both outputs start with wrong values, so a path that leaves either of them unwritten fails,
    // the empty path included.
    std::u16string base = u"stale";
    DWORD number = 0;
    pfmSplitExtension(c.path, base, number);
    EXPECT_EQ(c.base, base) << zu::ToUtf8(c.path);
    EXPECT_EQ(c.number, number) << zu::ToUtf8(c.path);
  }
}

class PageCountTest : public ::testing::Test {
 protected:
  void SetUp() override { m_dir = zu::testing::MakeTempDir("pages"); }
  void Touch(const std::string& name) { std::ofstream(m_dir + "/" + name) << "x"; }
  std::u16string Folder(const std::string& sub = "") { return zu::ToWindowsPath(m_dir + sub); }
  std::string m_dir;
};

TEST_F(PageCountTest, CountsThePageFilesOfOneNumber) {
  Touch("CL2PG001.bmp");
  Touch("CL2PG002.bmp");
  Touch("cl2pg003.BMP");
  Touch("CL1PG001.bmp");
  // The three wildcards stand for exactly three characters, so 001_stage1 does not match.
  Touch("CL2PG001_stage1.bmp");
  EXPECT_EQ(3, pfmGetNumPages(Folder(), 2)) << "case-insensitive, other numbers and stage files left out";
  EXPECT_EQ(3, pfmGetNumPages(Folder() + u"\\", 2)) << "a trailing backslash";
  EXPECT_EQ(1, pfmGetNumPages(Folder(), 1));
  EXPECT_EQ(4, pfmGetNumPages(Folder(), 0)) << "CL?PG matches every single-digit number";
}

TEST_F(PageCountTest, EmptyMissingAndNoPath) {
  EXPECT_EQ(0, pfmGetNumPages(Folder(), 2)) << "empty folder";
  EXPECT_EQ(0, pfmGetNumPages(Folder("/missing"), 2)) << "missing folder";
  // An empty path is an error and gives -1, unlike a missing folder, which counts as 0 pages.
  EXPECT_EQ(-1, pfmGetNumPages(u"", 2)) << "empty path";
}

TEST_F(PageCountTest, FolderNameLosesANumberAfterADot) {
  ASSERT_EQ(0, std::system(("mkdir '" + m_dir + "/17'").c_str()));
  std::ofstream(m_dir + "/17/CL2PG001.bmp") << "x";
  EXPECT_EQ(1, pfmGetNumPages(Folder("/17.5"), 2)) << "searched in .../17";
}

TEST_F(PageCountTest, CountStopsAt999) {
  // Makes 1000 matching files, 000 to 999, one more than the highest count returned.
  for (int i = 0; i < 1000; ++i) {
    char name[32];
    std::snprintf(name, sizeof(name), "CL2PG%03d.bmp", i);
    Touch(name);
  }
  EXPECT_EQ(999, pfmGetNumPages(Folder(), 2));
}

}  // namespace
