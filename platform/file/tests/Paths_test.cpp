/*
 * Exercises the Win32 calls that form, shorten, search for and report paths, with files placed
 * below the test root and then looked up by Windows name. Full, current, long and Windows folder
 * names follow one buffer rule: success returns the length without the terminator, a buffer too
 * small returns the size needed with it. A return of 0 means failure, with the reason in the last
 * error. The current directory and TMP are state of the whole process, and SetUp resets only the
 * directory.
 */
#include "platform/file/File.h"
#include "platform/testing/TestRoot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <unistd.h>

namespace {

// Starts each case in C:\work. The folders are made first because SetCurrentDirectoryW refuses a
// missing one.
class PathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(zu::testing::Root() + "/c/work/sub");
    ASSERT_TRUE(SetCurrentDirectoryW(u"C:\\work"));
  }
};

TEST_F(PathsTest, FullPathNameBufferRules) {
  WCHAR buf[64];
  LPWSTR part = nullptr;
  EXPECT_EQ(GetFullPathNameW(u"sub\\f.txt", 64, buf, &part), 17u);
  EXPECT_EQ(zu::ToUtf8(buf), "C:\\work\\sub\\f.txt");
  EXPECT_EQ(zu::ToUtf8(part), "f.txt");
  // A path ending in a backslash has no file part, so part must become null and not keep its
  // earlier pointer into buf.
  EXPECT_EQ(GetFullPathNameW(u"sub\\", 64, buf, &part), 12u);
  EXPECT_EQ(part, nullptr);
  EXPECT_EQ(GetFullPathNameW(u"sub\\f.txt", 5, buf, &part), 18u);  // the size needed with the terminator
  SetLastError(0xdeadbeef);
  EXPECT_EQ(GetFullPathNameW(u"", 64, buf, &part), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
}

TEST_F(PathsTest, CurrentDirectory) {
  WCHAR buf[64];
  EXPECT_EQ(GetCurrentDirectoryW(64, buf), 7u);
  EXPECT_EQ(zu::ToUtf8(buf), "C:\\work");
  // Size 0 with no buffer asks for the room needed: 7 characters of C:\work and the terminator.
  EXPECT_EQ(GetCurrentDirectoryW(0, nullptr), 8u);
  ASSERT_TRUE(SetCurrentDirectoryW(u"sub"));
  GetCurrentDirectoryW(64, buf);
  EXPECT_EQ(zu::ToUtf8(buf), "C:\\work\\sub");
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(SetCurrentDirectoryW(u"C:\\nowhere"));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(PathsTest, LongAndShortNamesNeedAnExistingName) {
  std::ofstream(zu::testing::Root() + "/c/work/Long Name.txt") << "x";
  WCHAR buf[64];
  // The short form equals the long one here: 8 characters of folder and 13 of name make 21.
  EXPECT_EQ(GetShortPathNameW(u"C:\\work\\Long Name.txt", buf, 64), 21u);
  EXPECT_EQ(zu::ToUtf8(buf), "C:\\work\\Long Name.txt");
  EXPECT_EQ(GetLongPathNameW(u"C:\\work\\Long Name.txt", buf, 5), 22u);
  SetLastError(0xdeadbeef);
  EXPECT_EQ(GetLongPathNameW(u"C:\\work\\none.txt", buf, 64), 0u);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(PathsTest, TempPathAndTempFileNames) {
  // TMP has no closing backslash and this case makes no such folder. GetTempPathW is expected to
  // add the backslash, 11 + 1 = 12 characters, and to leave the folder in place.
  SetEnvironmentVariableW(u"TMP", u"C:\\work\\tmp");
  WCHAR dir[MAX_PATH];
  EXPECT_EQ(GetTempPathW(MAX_PATH, dir), 12u);
  EXPECT_EQ(zu::ToUtf8(dir), "C:\\work\\tmp\\");
  EXPECT_TRUE(std::filesystem::is_directory(zu::testing::Root() + "/c/work/tmp"));
  WCHAR name[MAX_PATH];
  // Number 0 lets the function pick one and create the file, which keeps the next call from
  // getting the same name. Only three characters of the prefix are used, so ZuLog gives ZuL.
  const UINT unique = GetTempFileNameW(dir, u"ZuLog", 0, name);
  ASSERT_NE(unique, 0u);
  EXPECT_TRUE(std::regex_match(zu::ToUtf8(name), std::regex(R"(C:\\work\\tmp\\ZuL[0-9A-F]{1,4}\.tmp)"))) << zu::ToUtf8(name);
  EXPECT_TRUE(std::filesystem::exists(zu::ToLinuxPath(name)));  // created empty
  WCHAR second[MAX_PATH];
  ASSERT_NE(GetTempFileNameW(dir, u"ZuLog", 0, second), 0u);
  EXPECT_NE(zu::ToUtf8(second), zu::ToUtf8(name));
  EXPECT_EQ(GetTempFileNameW(u"C:\\work", u"PRE", 0x1A2B, name), 0x1A2Bu);  // formed only
  EXPECT_EQ(zu::ToUtf8(name), "C:\\work\\PRE1A2B.tmp");
  EXPECT_FALSE(std::filesystem::exists(zu::ToLinuxPath(name)));
  SetLastError(0xdeadbeef);
  EXPECT_EQ(GetTempFileNameW(u"C:\\missing", u"x", 0, name), 0u);
  EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
}

TEST_F(PathsTest, SearchPathOrderAndRules) {
  std::ofstream(zu::testing::Root() + "/c/work/log.txt") << "x";
  std::filesystem::create_directories(zu::testing::Root() + "/c/Windows/System32");
  std::ofstream(zu::testing::Root() + "/c/Windows/System32/sys.dll") << "x";
  WCHAR buf[MAX_PATH];
  LPWSTR part = nullptr;
  EXPECT_GT(SearchPathW(nullptr, u"log.txt", nullptr, MAX_PATH, buf, &part), 0u);  // the current directory
  EXPECT_EQ(zu::ToUtf8(buf), "C:\\work\\log.txt");
  EXPECT_EQ(zu::ToUtf8(part), "log.txt");
  // The extension is appended because "sys" has none, and the system folder is searched without
  // being listed.
  EXPECT_GT(SearchPathW(nullptr, u"sys", u".dll", MAX_PATH, buf, nullptr), 0u);
  EXPECT_EQ(zu::ToUtf8(buf), "C:\\Windows\\System32\\sys.dll");
  // A folder in the list that does not exist is passed over and the search goes on to the next.
  EXPECT_GT(SearchPathW(u"C:\\nothing;C:\\work", u"log.txt", nullptr, MAX_PATH, buf, nullptr), 0u);
  EXPECT_GT(SearchPathW(nullptr, u".\\log.txt", nullptr, MAX_PATH, buf, nullptr), 0u);
  SetLastError(0xdeadbeef);
  EXPECT_EQ(SearchPathW(nullptr, u"absent.txt", nullptr, MAX_PATH, buf, nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(PathsTest, WindowsFoldersAndDiskSpace) {
  WCHAR buf[MAX_PATH];
  // C:\Windows\System32 has 19 characters; C:\Windows has 10, so the short buffer below reports
  // 11.
  EXPECT_EQ(GetSystemDirectoryW(buf, MAX_PATH), 19u);
  EXPECT_EQ(zu::ToUtf8(buf), "C:\\Windows\\System32");
  EXPECT_EQ(GetWindowsDirectoryW(buf, 3), 11u);
  ULARGE_INTEGER free, total, totalFree;
  ASSERT_TRUE(GetDiskFreeSpaceExW(u"C:\\work", &free, &total, &totalFree));
  EXPECT_GT(total.QuadPart, 0u);
  EXPECT_LE(free.QuadPart, total.QuadPart);
  SetLastError(0xdeadbeef);
  // Outputs that are not wanted may be null. A missing folder gives ERROR_PATH_NOT_FOUND here, but
  // ERROR_FILE_NOT_FOUND from SetCurrentDirectoryW.
  EXPECT_FALSE(GetDiskFreeSpaceExW(u"C:\\none", &free, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

}  // namespace
