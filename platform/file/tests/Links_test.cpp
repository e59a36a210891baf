// Symbolic links as Windows shows them: marked REPARSE_POINT, removed as links, never emptied through.
#include "platform/file/File.h"
#include "platform/testing/TestRoot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Builds C:\links anew for each case: a folder holding a nested file, a read-only file, and links
// to that folder, that file and a name that is never created. L gives the Linux path used to set
// up and inspect the disk, W the Windows path handed to the functions under test.
class LinksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Leftovers must go first, since symlink fails when the link name already exists. remove_all
    // deletes links without following them.
    fs::remove_all(L(""));
    fs::create_directories(L("target/inner"));
    std::ofstream(L("target/inner/keep.txt")) << "K";
    std::ofstream(L("file.txt")) << "F";
    // With no write bit for anyone, the file should show as READONLY, and so should filelink,
    // which points to it.
    fs::permissions(L("file.txt"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    ASSERT_EQ(symlink(L("target").c_str(), L("dirlink").c_str()), 0);
    ASSERT_EQ(symlink(L("file.txt").c_str(), L("filelink").c_str()), 0);
    ASSERT_EQ(symlink(L("nowhere").c_str(), L("dangling").c_str()), 0);
  }
  std::string L(const std::string& rel) { return zu::testing::Root() + "/c/links/" + rel; }
  static std::u16string W(const std::u16string& rel) { return u"C:\\links\\" + rel; }
};

TEST_F(LinksTest, Attributes) {
  const struct {
    const char16_t* name;
    DWORD attributes;
  } cases[] = {
      {u"dirlink", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT},
      {u"filelink", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_REPARSE_POINT},  // the target's read-only state
      {u"dangling", FILE_ATTRIBUTE_REPARSE_POINT},
      {u"target", FILE_ATTRIBUTE_DIRECTORY},
      {u"file.txt", FILE_ATTRIBUTE_READONLY},
  };
  for (const auto& c : cases) {
    const std::u16string path = W(c.name);
    // The whole attribute value is compared, so a stray extra bit fails as well as a missing one.
    EXPECT_EQ(GetFileAttributesW(path.c_str()), c.attributes) << fs::path(c.name);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ASSERT_TRUE(GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) << fs::path(c.name);
    EXPECT_EQ(data.dwFileAttributes, c.attributes) << fs::path(c.name);
  }
}

TEST_F(LinksTest, FindListsEveryLinkDanglingToo) {
  WIN32_FIND_DATAW data{};
  HANDLE find = FindFirstFileW(W(u"*").c_str(), &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  std::vector<std::pair<std::u16string, DWORD>> entries;
  // FindFirstFileW has already delivered an entry, so it is stored before FindNextFileW overwrites
  // data.
  do entries.emplace_back(data.cFileName, data.dwFileAttributes);
  while (FindNextFileW(find, &data));
  FindClose(find);
  const auto attributesOf = [&](const std::u16string& name) {
    auto it = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.first == name; });
    // A name that was not listed yields INVALID_FILE_ATTRIBUTES, which fails the comparison
    // instead of dereferencing end().
    return it == entries.end() ? INVALID_FILE_ATTRIBUTES : it->second;
  };
  EXPECT_EQ(attributesOf(u"dangling"), FILE_ATTRIBUTE_REPARSE_POINT);
  EXPECT_EQ(attributesOf(u"dirlink"), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT);
  EXPECT_EQ(attributesOf(u"filelink"), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_REPARSE_POINT);
}

TEST_F(LinksTest, RemovedAsLinks) {
  SetLastError(0xdeadbeef);
  EXPECT_TRUE(RemoveDirectoryW(W(u"dirlink").c_str()));
  EXPECT_FALSE(fs::is_symlink(fs::symlink_status(L("dirlink"))));
  // The nested file still being there shows that only the link went, not the folder behind it.
  EXPECT_TRUE(fs::exists(L("target/inner/keep.txt")));
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(RemoveDirectoryW(W(u"filelink").c_str())) << "a link to a file is no folder";
  EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
  EXPECT_TRUE(DeleteFileW(W(u"filelink").c_str())) << "the link has no read-only state of its own";
  EXPECT_TRUE(DeleteFileW(W(u"dangling").c_str()));
  EXPECT_TRUE(fs::exists(L("file.txt")));
  // symlink_status looks at the link itself. A plain exists follows it and would call dangling
  // absent even while the link remained.
  EXPECT_FALSE(fs::exists(fs::symlink_status(L("filelink"))));
  EXPECT_FALSE(fs::exists(fs::symlink_status(L("dangling"))));
}

}  // namespace
