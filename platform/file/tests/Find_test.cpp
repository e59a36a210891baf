/*
 * Checks wildcard matching and directory searches. A table runs the matcher on its own; the
 * fixture tests search a small folder through FindFirstFileW and FindNextFileW. The fixture's
 * helper drives a whole search, from the first result to closing the handle, and returns the
 * names, while the attribute test opens its searches itself because it needs the full record.
 */
#include "platform/file/File.h"
#include "platform/testing/TestRoot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace {

TEST(FindPattern, DosRulesTable) {
  const struct {
    const char16_t* pattern;
    const char16_t* name;
    bool match;
  } cases[] = {
      {u"*", u"anything.txt", true},
      {u"*.*", u"noext", true},
      {u"*.*", u"a.b.c", true},
      {u"*.", u"noext", true},
      {u"*.", u"a.b", false},
      {u"*.bmp", u"PAGE.BMP", true},
      {u"*.bmp", u"a.bmp.pcx", false},
      {u"*.bmp", u"a.b.bmp", true},
      {u"x.*", u"x", true},
      {u"x.*", u"x.txt", true},
      {u"?", u"a", true},
      {u"?", u"ab", false},
      {u"a?", u"a", true},  // "?" at the end may match nothing
      {u"???.bmp", u"ab.bmp", true},
      {u"???.bmp", u"abc.bmp", true},
      {u"???.bmp", u"abcd.bmp", false},
      {u"a?c", u"a.c", false},  // "?" does not match a dot
      {u"CL2PG???.*", u"cl2pg001.bmp", true},
      {u"CL2PG???.*", u"CL2PG01.bmp", true},
      {u"CL2PG???.*", u"CL2PG0001.bmp", false},
      {u"CL2PG???.*", u"CL3PG001.bmp", false},
      {u"config.ini", u"CONFIG.INI", true},
      {u"config.ini", u"config.ini.bak", false},
      {u"*a*b*c*d*e*f*g*h*", u"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
      {u"\u00e9t\u00e9.txt", u"\u00c9T\u00c9.TXT", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(zu::file::MatchesPattern(c.pattern, c.name), c.match)
        << zu::ToUtf8(c.pattern) << " vs " << zu::ToUtf8(c.name);
}

class FindTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = zu::testing::Root() + "/c/job";
    std::filesystem::remove_all(m_dir);
    std::filesystem::create_directories(m_dir + "/sub");
    // Each file contains its own name, which fixes its size: b.txt has 5 bytes.
    for (const char* f : {"b.txt", "a.bmp", "C.bmp", "noext"}) std::ofstream(m_dir + "/" + f) << f;
  }
  // Names found for a pattern, in order; the error when the search does not start.
  std::vector<std::string> Names(const char16_t* pattern, DWORD* err = nullptr) {
    std::vector<std::string> out;
    WIN32_FIND_DATAW d;
    SetLastError(0xdeadbeef);
    HANDLE h = FindFirstFileW(pattern, &d);
    if (h == INVALID_HANDLE_VALUE) {
      if (err) *err = GetLastError();
      return out;
    }
    // The first result arrives with FindFirstFileW, so it is stored before FindNextFileW is asked
    // for another.
    do out.push_back(zu::ToUtf8(d.cFileName));
    while (FindNextFileW(h, &d));
    // FindNextFileW returns false both at the end and on failure; only this code marks a complete
    // listing.
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(h));
    return out;
  }
  std::string m_dir;
};

TEST_F(FindTest, ListsDotsFirstThenNamesInOrder) {
  using V = std::vector<std::string>;
  // The order ignores case: C.bmp follows b.txt, where a comparison by bytes would put the capital
  // first.
  EXPECT_EQ(Names(u"C:\\job\\*"), (V{".", "..", "a.bmp", "b.txt", "C.bmp", "noext", "sub"}));
  EXPECT_EQ(Names(u"C:\\job\\*.*"), (V{".", "..", "a.bmp", "b.txt", "C.bmp", "noext", "sub"}));
  EXPECT_EQ(Names(u"C:\\job\\*.BMP"), (V{"a.bmp", "C.bmp"}));
  EXPECT_EQ(Names(u"C:\\job\\*."), (V{".", "..", "noext", "sub"}));
  // Forward slashes and a lower-case drive are accepted, and the result has the spelling on disk,
  // not that of the pattern.
  EXPECT_EQ(Names(u"c:/job/B.TXT"), (V{"b.txt"}));
}

TEST_F(FindTest, RootsHaveNoDotEntries) {
  std::vector<std::string> names = Names(u"C:\\*");
  ASSERT_FALSE(names.empty());
  EXPECT_NE(names.front(), ".");
  // The share \\srv\share lies under unc/srv/share in the test root, and its top counts as a root
  // just as a drive's does.
  std::filesystem::create_directories(zu::testing::Root() + "/unc/srv/share/x");
  EXPECT_EQ(Names(u"\\\\srv\\share\\*"), std::vector<std::string>{"x"});
}

TEST_F(FindTest, AttributesAndSize) {
  WIN32_FIND_DATAW d;
  HANDLE h = FindFirstFileW(u"C:\\job\\b.txt", &d);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(d.dwFileAttributes, FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(d.nFileSizeLow, 5u);
  FindClose(h);
  // Without a wildcard or a trailing separator the search finds the folder itself, not what is in
  // it.
  h = FindFirstFileW(u"C:\\job\\sub", &d);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(d.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
  FindClose(h);
}

TEST_F(FindTest, Errors) {
  // A folder with no match differs from a folder that is not there, and a file used as a folder
  // counts as the latter. Wildcards are allowed in the last part only.
  const struct {
    const char16_t* pattern;
    DWORD err;
  } cases[] = {
      {u"C:\\job\\*.xyz", ERROR_FILE_NOT_FOUND},
      {u"C:\\nojob\\*", ERROR_PATH_NOT_FOUND},
      {u"C:\\job\\b.txt\\*", ERROR_PATH_NOT_FOUND},
      {u"C:\\j*b\\*", ERROR_INVALID_NAME},
      {u"C:\\job\\", ERROR_FILE_NOT_FOUND},
      {u"", ERROR_PATH_NOT_FOUND},
  };
  for (const auto& c : cases) {
    DWORD err = 0;
    EXPECT_TRUE(Names(c.pattern, &err).empty()) << zu::ToUtf8(c.pattern);
    EXPECT_EQ(err, c.err) << zu::ToUtf8(c.pattern);
  }
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(FindClose(INVALID_HANDLE_VALUE));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

}  // namespace
