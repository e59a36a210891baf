/*
 * Checks the Windows calls that act on paths: attributes, making and removing folders, deleting,
 * moving and copying. Each test starts from a small tree rebuilt under C:\fs, changes it through
 * drive paths and confirms the outcome through the Linux paths of the same files. Refused calls
 * are checked for their exact error code, with a marker stored first so that an older code cannot
 * pass. Steps within a test build on what earlier steps left, so their order matters.
 */
#include "platform/file/File.h"
#include "platform/testing/TestRoot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// A missing file reads as an empty string, so a comparison with non-empty text also proves that
// the file exists.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class FileSystemTest : public ::testing::Test {
 protected:
  // Each file holds its own letter, so after a move or copy the content tells which file ended up
  // under a name.
  void SetUp() override {
    std::filesystem::remove_all(L(""));
    std::filesystem::create_directories(L("dir/sub"));
    std::ofstream(L("a.txt")) << "A";
    std::ofstream(L("b.txt")) << "B";
    std::ofstream(L("dir/sub/f")) << "F";
    std::ofstream(L(".hidden")) << "H";
  }
  std::string L(const std::string& rel) { return zu::testing::Root() + "/c/fs/" + rel; }
};

TEST_F(FileSystemTest, Attributes) {
  // The error depends on which part of the path is missing: the last name gives
  // ERROR_FILE_NOT_FOUND, a folder before it ERROR_PATH_NOT_FOUND. A leading dot makes a file
  // hidden, and a wildcard is an invalid name here, not a search.
  const struct {
    const char16_t* name;
    DWORD attributes;  // INVALID_FILE_ATTRIBUTES: fails with err
    DWORD err;
  } cases[] = {
      {u"C:\\fs\\a.txt", FILE_ATTRIBUTE_NORMAL, 0},
      {u"C:\\fs\\dir", FILE_ATTRIBUTE_DIRECTORY, 0},
      {u"C:\\fs\\.hidden", FILE_ATTRIBUTE_HIDDEN, 0},
      {u"C:\\fs\\missing", INVALID_FILE_ATTRIBUTES, ERROR_FILE_NOT_FOUND},
      {u"C:\\fs\\nodir\\x", INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND},
      {u"C:\\fs\\*.txt", INVALID_FILE_ATTRIBUTES, ERROR_INVALID_NAME},
      {u"", INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND},
  };
  for (const auto& c : cases) {
    SetLastError(0xdeadbeef);
    EXPECT_EQ(GetFileAttributesW(c.name), c.attributes) << zu::ToUtf8(c.name);
    // The err column counts for failing rows only; after a success the last error is not looked
    // at.
    if (c.attributes == INVALID_FILE_ATTRIBUTES) {
      EXPECT_EQ(GetLastError(), c.err) << zu::ToUtf8(c.name);
    }
  }
  // The archive bit is accepted but not reported back: the next line reads the read-only bit
  // alone.
  ASSERT_TRUE(SetFileAttributesW(u"C:\\fs\\a.txt", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_EQ(GetFileAttributesW(u"C:\\fs\\a.txt"), FILE_ATTRIBUTE_READONLY);
  ASSERT_TRUE(SetFileAttributesW(u"C:\\fs\\a.txt", FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(GetFileAttributesW(u"C:\\fs\\a.txt"), FILE_ATTRIBUTE_NORMAL);
  // The "\\?\" form that long-path callers build works the same.
  EXPECT_EQ(GetFileAttributesW(u"\\\\?\\C:\\fs\\dir"), FILE_ATTRIBUTE_DIRECTORY);
}

TEST_F(FileSystemTest, Folders) {
  // The folder is made before the table because the first row tries to create it again, and it
  // must stay empty for the removal at the end.
  EXPECT_TRUE(CreateDirectoryW(u"C:\\fs\\new", nullptr));
  const struct {
    // CreateDirectoryW takes a second argument, so its rows wrap it in lambdas without captures,
    // which convert to this pointer type.
    BOOL (*fn)(LPCWSTR);
    const char16_t* name;
    DWORD err;
  } cases[] = {
      {[](LPCWSTR n) { return CreateDirectoryW(n, nullptr); }, u"C:\\fs\\new", ERROR_ALREADY_EXISTS},
      {[](LPCWSTR n) { return CreateDirectoryW(n, nullptr); }, u"C:\\fs\\a.txt", ERROR_ALREADY_EXISTS},
      {[](LPCWSTR n) { return CreateDirectoryW(n, nullptr); }, u"C:\\fs\\no\\deeper", ERROR_PATH_NOT_FOUND},
      {RemoveDirectoryW, u"C:\\fs\\dir", ERROR_DIR_NOT_EMPTY},
      {RemoveDirectoryW, u"C:\\fs\\a.txt", ERROR_DIRECTORY},
      {RemoveDirectoryW, u"C:\\fs\\none", ERROR_FILE_NOT_FOUND},
      {DeleteFileW, u"C:\\fs\\dir", ERROR_ACCESS_DENIED},
      {DeleteFileW, u"C:\\fs\\none", ERROR_FILE_NOT_FOUND},
  };
  for (const auto& c : cases) {
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(c.fn(c.name)) << zu::ToUtf8(c.name);
    EXPECT_EQ(GetLastError(), c.err) << zu::ToUtf8(c.name);
  }
  EXPECT_TRUE(RemoveDirectoryW(u"C:\\fs\\new"));
  EXPECT_FALSE(std::filesystem::exists(L("new")));
}

TEST_F(FileSystemTest, DeleteRefusesReadOnlyFiles) {
  ASSERT_TRUE(SetFileAttributesW(u"C:\\fs\\a.txt", FILE_ATTRIBUTE_READONLY));
  SetLastError(0xdeadbeef);
  // On Linux, removing a file depends on the rights to its folder and not on the file's own mode,
  // so this refusal does not come from the system by itself.
  EXPECT_FALSE(DeleteFileW(u"C:\\fs\\a.txt"));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  ASSERT_TRUE(SetFileAttributesW(u"C:\\fs\\a.txt", FILE_ATTRIBUTE_NORMAL));
  EXPECT_TRUE(DeleteFileW(u"C:\\fs\\a.txt"));
  EXPECT_FALSE(std::filesystem::exists(L("a.txt")));
}

TEST_F(FileSystemTest, MoveRules) {
  SetLastError(0xdeadbeef);
  // A plain Linux rename would replace b.txt silently, so its content is checked as well as the
  // error.
  EXPECT_FALSE(MoveFileW(u"C:\\fs\\a.txt", u"C:\\fs\\b.txt"));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(Slurp(L("b.txt")), "B");
  ASSERT_TRUE(MoveFileExW(u"C:\\fs\\a.txt", u"C:\\fs\\b.txt", MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(Slurp(L("b.txt")), "A");
  EXPECT_FALSE(std::filesystem::exists(L("a.txt")));
  ASSERT_TRUE(MoveFileW(u"C:\\fs\\b.txt", u"C:\\fs\\dir\\sub\\moved.txt"));  // across folders
  EXPECT_EQ(Slurp(L("dir/sub/moved.txt")), "A");
  // The folder takes its content along: f from the set-up, and moved.txt from the step before.
  ASSERT_TRUE(MoveFileW(u"C:\\fs\\dir\\sub", u"C:\\fs\\sub2"));  // folders move too
  EXPECT_TRUE(std::filesystem::exists(L("sub2/f")));
  SetLastError(0xdeadbeef);
  // MOVEFILE_REPLACE_EXISTING covers files only; a folder as the target is still refused.
  EXPECT_FALSE(MoveFileExW(u"C:\\fs\\.hidden", u"C:\\fs\\dir", MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(MoveFileW(u"C:\\fs\\none", u"C:\\fs\\x"));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  SetLastError(0xdeadbeef);
  // Here the source exists and the target's folder does not, hence a different code from the
  // missing source above.
  EXPECT_FALSE(MoveFileW(u"C:\\fs\\.hidden", u"C:\\fs\\nodir\\x"));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  // A file open without FILE_SHARE_DELETE cannot be moved away.
  HANDLE h = CreateFileW(u"C:\\fs\\.hidden", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(MoveFileW(u"C:\\fs\\.hidden", u"C:\\fs\\y"));
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  CloseHandle(h);
}

TEST_F(FileSystemTest, CopyRules) {
  ASSERT_TRUE(SetFileAttributesW(u"C:\\fs\\a.txt", FILE_ATTRIBUTE_READONLY));
  // The last argument is TRUE to fail when the target exists. c.txt is new, so the copy goes
  // through, and it inherits the read-only attribute that the next refusal relies on.
  ASSERT_TRUE(CopyFileW(u"C:\\fs\\a.txt", u"C:\\fs\\c.txt", TRUE));
  EXPECT_EQ(Slurp(L("c.txt")), "A");
  EXPECT_EQ(GetFileAttributesW(u"C:\\fs\\c.txt"), FILE_ATTRIBUTE_READONLY);  // attributes come along
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(CopyFileW(u"C:\\fs\\b.txt", u"C:\\fs\\c.txt", FALSE));  // a read-only target
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  SetLastError(0xdeadbeef);
  // a.txt is read-only as well, but with TRUE the existing target is what gets reported.
  EXPECT_FALSE(CopyFileW(u"C:\\fs\\b.txt", u"C:\\fs\\a.txt", TRUE));
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
  // This copy puts "B" in the target first, so the "A" read after the second copy can only come
  // from a replacement.
  ASSERT_TRUE(CopyFileW(u"C:\\fs\\b.txt", u"C:\\fs\\dir\\b.txt", FALSE));
  ASSERT_TRUE(CopyFileW(u"C:\\fs\\a.txt", u"C:\\fs\\dir\\b.txt", FALSE));  // replaces
  EXPECT_EQ(Slurp(L("dir/b.txt")), "A");
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(CopyFileW(u"C:\\fs\\dir", u"C:\\fs\\d2", FALSE));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(CopyFileW(u"C:\\fs\\b.txt", u"C:\\fs\\nodir\\b.txt", FALSE));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  // A source open for writing without shared writing cannot be read for the copy.
  HANDLE h = CreateFileW(u"C:\\fs\\b.txt", GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  SetLastError(0xdeadbeef);
  // The open handle lets others read, but the copy's own read would have to tolerate its writing,
  // and it does not.
  EXPECT_FALSE(CopyFileW(u"C:\\fs\\b.txt", u"C:\\fs\\e.txt", FALSE));
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  CloseHandle(h);
  // No temporary copy is left anywhere.
  for (auto& e : std::filesystem::recursive_directory_iterator(L("")))
    EXPECT_EQ(e.path().filename().string().find(".zu-copy"), std::string::npos) << e.path();
}

}  // namespace
