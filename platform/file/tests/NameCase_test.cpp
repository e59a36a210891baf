// Names found without regard to case, through the mapping and through every file function.
#include "platform/file/File.h"
#include "platform/testing/TestRoot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// C:\nc holds Folder\Sub\Report.TXT, and pairs that differ only in case: twin.txt and TWIN.txt, Dup and DUP.
class NameCaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::remove_all(L(""));
    fs::create_directories(L("Folder/Sub"));
    fs::create_directories(L("Dup"));
    fs::create_directories(L("DUP"));
    std::ofstream(L("Folder/Sub/Report.TXT")) << "report";
    std::ofstream(L("twin.txt")) << "lower";
    std::ofstream(L("TWIN.txt")) << "upper";
  }
  static std::string L(const std::string& rel) { return zu::testing::Root() + "/c/nc/" + rel; }

  // The content read through CreateFileW, or the last error as "error N".
  static std::string ReadThrough(const char16_t* name) {
    SetLastError(0xdeadbeef);
    HANDLE h = CreateFileW(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return "error " + std::to_string(GetLastError());
    char buf[64];
    DWORD n = 0;
    BOOL ok = ReadFile(h, buf, sizeof buf, &n, nullptr);
    CloseHandle(h);
    return ok ? std::string(buf, n) : "read failed";
  }
};

TEST_F(NameCaseTest, LookupsInOtherCase) {
  const struct {
    const char16_t* name;
    const char* mapped;  // below C:\nc; null when the mapping fails with err
    const char* content;  // what CreateFileW reads, or "error N"
    DWORD attributes;     // GetFileAttributesW; INVALID_FILE_ATTRIBUTES fails with err
    DWORD err;
  } cases[] = {
      {u"C:\\nc\\Folder\\Sub\\Report.TXT", "Folder/Sub/Report.TXT", "report", FILE_ATTRIBUTE_NORMAL, 0},
      {u"C:\\nc\\folder\\sub\\report.txt", "Folder/Sub/Report.TXT", "report", FILE_ATTRIBUTE_NORMAL, 0},
      {u"C:\\NC\\FOLDER\\SUB\\REPORT.TXT", "Folder/Sub/Report.TXT", "report", FILE_ATTRIBUTE_NORMAL, 0},
      {u"\\\\?\\C:\\nc\\fOLDER\\Sub\\report.TXT", "Folder/Sub/Report.TXT", "report", FILE_ATTRIBUTE_NORMAL, 0},
      {u"c:/nc/folder/SUB/", "Folder/Sub/", "error 5", FILE_ATTRIBUTE_DIRECTORY, 0},
      {u"C:\\nc\\folder\\sub\\..\\SUB\\Report.txt", "Folder/Sub/Report.TXT", "report", FILE_ATTRIBUTE_NORMAL, 0},
      // A name missing everywhere keeps its spelling, also below a folder found in other case.
      {u"C:\\nc\\FOLDER\\Missing.txt", "Folder/Missing.txt", "error 2", INVALID_FILE_ATTRIBUTES, ERROR_FILE_NOT_FOUND},
      {u"C:\\nc\\FOLDER\\NoDir\\x.TXT", "Folder/NoDir/x.TXT", "error 3", INVALID_FILE_ATTRIBUTES,
       ERROR_PATH_NOT_FOUND},
      // Below a file there is nothing to find.
      {u"C:\\nc\\folder\\sub\\report.txt\\x", "Folder/Sub/Report.TXT/x", "error 3", INVALID_FILE_ATTRIBUTES,
       ERROR_PATH_NOT_FOUND},
      // Names that differ only in case: the exact one wins, any other spelling is refused.
      {u"C:\\nc\\twin.txt", "twin.txt", "lower", FILE_ATTRIBUTE_NORMAL, 0},
      {u"C:\\nc\\TWIN.txt", "TWIN.txt", "upper", FILE_ATTRIBUTE_NORMAL, 0},
      {u"C:\\nc\\Twin.txt", nullptr, "error 1921", INVALID_FILE_ATTRIBUTES, ERROR_CANT_RESOLVE_FILENAME},
      {u"C:\\nc\\Dup", "Dup", "error 5", FILE_ATTRIBUTE_DIRECTORY, 0},
      {u"C:\\nc\\dup", nullptr, "error 1921", INVALID_FILE_ATTRIBUTES, ERROR_CANT_RESOLVE_FILENAME},
      {u"C:\\nc\\dUp\\new.txt", nullptr, "error 1921", INVALID_FILE_ATTRIBUTES, ERROR_CANT_RESOLVE_FILENAME},
  };
  for (const auto& c : cases) {
    const std::string name = zu::ToUtf8(c.name);
    std::string mapped;
    const DWORD mapErr = zu::MapToLinuxPath(c.name, mapped);
    if (c.mapped) {
      EXPECT_EQ(mapErr, 0u) << name;
      EXPECT_EQ(mapped, L(c.mapped)) << name;
    } else {
      EXPECT_EQ(mapErr, c.err) << name;
    }
    EXPECT_EQ(ReadThrough(c.name), c.content) << name;
    SetLastError(0xdeadbeef);
    EXPECT_EQ(GetFileAttributesW(c.name), c.attributes) << name;
    if (c.attributes == INVALID_FILE_ATTRIBUTES) {
      EXPECT_EQ(GetLastError(), c.err) << name;
    }
  }
}

TEST_F(NameCaseTest, OtherDrivesAndShares) {
  fs::create_directories(zu::testing::Root() + "/unc/NcServer/Share/Dir");
  fs::create_directories(zu::testing::Root() + "/d/NcData");
  const std::u16string z = u"Z:" + zu::ToUtf16(zu::testing::Root()) + u"/c/NC/folder";
  const struct {
    std::u16string name;
    std::string mapped;
  } cases[] = {
      {u"\\\\NCSERVER\\share\\dir\\f.txt", zu::testing::Root() + "/unc/NcServer/Share/Dir/f.txt"},
      {u"\\\\?\\UNC\\ncserver\\SHARE\\DIR", zu::testing::Root() + "/unc/NcServer/Share/Dir"},
      {u"D:\\NCDATA\\x", zu::testing::Root() + "/d/NcData/x"},
      {z, L("Folder")},
  };
  for (const auto& c : cases) EXPECT_EQ(zu::ToLinuxPath(c.name), c.mapped) << zu::ToUtf8(c.name);
}

TEST_F(NameCaseTest, CreatingKeepsTheCallersSpelling) {
  HANDLE h = CreateFileW(u"C:\\NC\\FOLDER\\Fresh.Txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  EXPECT_TRUE(fs::exists(L("Folder/Fresh.Txt")));
  EXPECT_FALSE(fs::exists(L("FOLDER")));

  // An existing file in other case is the same file: not created anew, opened and truncated as itself.
  SetLastError(0xdeadbeef);
  EXPECT_EQ(CreateFileW(u"C:\\nc\\folder\\sub\\REPORT.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
  h = CreateFileW(u"C:\\nc\\folder\\sub\\REPORT.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  EXPECT_EQ(Slurp(L("Folder/Sub/Report.TXT")), "");
  EXPECT_FALSE(fs::exists(L("Folder/Sub/REPORT.txt")));

  // An ambiguous name creates nothing.
  SetLastError(0xdeadbeef);
  EXPECT_EQ(CreateFileW(u"C:\\nc\\Twin.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_CANT_RESOLVE_FILENAME);
  EXPECT_FALSE(fs::exists(L("Twin.txt")));
  EXPECT_EQ(Slurp(L("twin.txt")), "lower");
}

TEST_F(NameCaseTest, FoldersFindDeleteAndMove) {
  // Folders: created below a folder found in other case, with the caller's spelling; found again in any case.
  ASSERT_TRUE(CreateDirectoryW(u"C:\\nc\\FOLDER\\New", nullptr));
  EXPECT_TRUE(fs::is_directory(L("Folder/New")));
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(CreateDirectoryW(u"C:\\nc\\folder\\NEW", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_TRUE(RemoveDirectoryW(u"C:\\NC\\folder\\new"));
  EXPECT_FALSE(fs::exists(L("Folder/New")));

  // Find: the folder in other case, the names as they are on disk.
  WIN32_FIND_DATAW data{};
  HANDLE find = FindFirstFileW(u"C:\\nc\\FOLDER\\SUB\\*.txt", &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  EXPECT_EQ(std::u16string(data.cFileName), u"Report.TXT");
  FindClose(find);
  find = FindFirstFileW(u"C:\\nc\\dup\\*", &data);
  EXPECT_EQ(find, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_CANT_RESOLVE_FILENAME);

  // Move: from and to other-case paths; a rename that changes case only takes the new spelling.
  ASSERT_TRUE(MoveFileW(u"C:\\NC\\folder\\SUB\\report.txt", u"C:\\nc\\FOLDER\\moved.txt"));
  EXPECT_TRUE(fs::exists(L("Folder/moved.txt")));
  EXPECT_FALSE(fs::exists(L("Folder/Sub/Report.TXT")));
  ASSERT_TRUE(MoveFileW(u"C:\\nc\\folder\\moved.txt", u"C:\\nc\\folder\\MOVED.TXT"));
  EXPECT_TRUE(fs::exists(L("Folder/MOVED.TXT")));
  EXPECT_FALSE(fs::exists(L("Folder/moved.txt")));
  ASSERT_TRUE(MoveFileExW(u"C:\\nc\\folder\\moved.txt", u"C:\\nc\\folder\\MOVED.TXT", 0));
  EXPECT_TRUE(fs::exists(L("Folder/MOVED.TXT")));

  // Delete: in other case; the exact twin only.
  EXPECT_TRUE(DeleteFileW(u"C:\\nc\\FOLDER\\moved.txt"));
  EXPECT_FALSE(fs::exists(L("Folder/MOVED.TXT")));
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(DeleteFileW(u"C:\\nc\\Twin.TXT"));
  EXPECT_EQ(GetLastError(), ERROR_CANT_RESOLVE_FILENAME);
  EXPECT_TRUE(DeleteFileW(u"C:\\nc\\TWIN.txt"));
  EXPECT_EQ(Slurp(L("twin.txt")), "lower");
  // With one twin left the other spelling finds it.
  EXPECT_TRUE(DeleteFileW(u"C:\\nc\\Twin.TXT"));
  EXPECT_FALSE(fs::exists(L("twin.txt")));
}

}  // namespace
