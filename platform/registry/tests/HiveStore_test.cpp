// The hive files below the root: damaged files are reported and kept, failed writes change nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/registry/Registry.h"
#include "platform/testing/TestRoot.h"

namespace {

namespace fs = std::filesystem;

// Set as the last error before registry calls and expected unchanged after them, because the
// functions report errors only through their return value.
constexpr DWORD kSentinel = 0xdeadbeef;

std::string Folder() {
  return zu::testing::Root() + "/registry";
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Writes in place, without the temporary file and rename the registry uses, so a test can put
// arbitrary bytes under a hive's name.
void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Any failure gives 0xFFFFFFFF, so tests store small numbers that cannot be taken for it.
DWORD ReadDword(const char16_t* key, const char16_t* name) {
  DWORD v = 0, cb = 4;
  LSTATUS rc = RegGetValueW(HKEY_LOCAL_MACHINE, key, name, RRF_RT_REG_DWORD, nullptr, &v, &cb);
  return rc == ERROR_SUCCESS ? v : 0xFFFFFFFFu;
}

// Makes the key if it is missing and then sets the value, so the error returned may come from
// either step. The handle is closed even when setting the value fails.
LSTATUS SetDword(const char16_t* key, const char16_t* name, DWORD v) {
  HKEY h = nullptr;
  LSTATUS rc = RegCreateKeyExW(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr);
  if (rc != ERROR_SUCCESS) return rc;
  rc = RegSetValueExW(h, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4);
  RegCloseKey(h);
  return rc;
}

TEST(HiveStore, OneFilePerHiveBelowTheRoot) {
  ASSERT_EQ(SetDword(u"Software\\Layout", u"V", 1), ERROR_SUCCESS);
  EXPECT_TRUE(fs::is_regular_file(Folder() + "/HKLM.hive"));
  EXPECT_FALSE(fs::exists(Folder() + "/HKLM.hive.tmp")) << "no temporary file stays";
  HKEY h = nullptr;
  ASSERT_EQ(
      RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Layout", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
      ERROR_SUCCESS);
  RegCloseKey(h);
  EXPECT_TRUE(fs::is_regular_file(Folder() + "/HKCU.hive"));
}

// Four kinds of damage are put in the hive's place in turn. Reading and writing must both give
// ERROR_BADDB, and the bytes on disk must stay as they are: a writer that took an unreadable hive
// for an empty one would wipe out the data that could still be rescued.
TEST(HiveStore, DamagedHiveIsReportedAndNeverOverwritten) {
  ASSERT_EQ(SetDword(u"Software\\Damage", u"V", 7), ERROR_SUCCESS);
  std::string good = ReadFile(Folder() + "/HKLM.hive");
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"truncated", good.substr(0, good.size() / 2)},
      {"header only", good.substr(0, 48)},
      {"empty", ""},
      {"not a hive", "REGEDIT4\r\n"},
  };
  for (const auto& c : cases) {
    WriteFile(Folder() + "/HKLM.hive", c.bytes);
    SetLastError(kSentinel);
    DWORD v = 0, cb = 4;
    EXPECT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE, u"Software\\Damage", u"V", RRF_RT_ANY, nullptr, &v, &cb), ERROR_BADDB)
        << c.what;
    EXPECT_EQ(SetDword(u"Software\\Damage", u"V", 8), ERROR_BADDB) << c.what;
    EXPECT_EQ(GetLastError(), kSentinel) << c.what;
    EXPECT_EQ(ReadFile(Folder() + "/HKLM.hive"), c.bytes) << c.what << ": the damaged file is left for inspection";
  }
  // The other hive is not affected, and the good file, put back, is read again.
  HKEY h = nullptr;
  EXPECT_EQ(
      RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Fine", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
      ERROR_SUCCESS);
  RegCloseKey(h);
  WriteFile(Folder() + "/HKLM.hive", good);
  // Still 7: none of the attempts to write 8 may have reached the file or a copy in memory that
  // would be used now.
  EXPECT_EQ(ReadDword(u"Software\\Damage", u"V"), 7u);
  EXPECT_EQ(SetDword(u"Software\\Damage", u"V", 9), ERROR_SUCCESS);
  EXPECT_EQ(ReadDword(u"Software\\Damage", u"V"), 9u);
}

TEST(HiveStore, LeftoverTemporaryFileIsIgnoredAndReplaced) {
  // What a writer killed before its rename leaves behind.
  ASSERT_EQ(SetDword(u"Software\\Leftover", u"V", 1), ERROR_SUCCESS);
  // The leftover is this file without its last three bytes, so reading it by mistake would not
  // give a complete hive.
  std::string good = ReadFile(Folder() + "/HKLM.hive");
  WriteFile(Folder() + "/HKLM.hive.tmp", good.substr(0, good.size() - 3));
  EXPECT_EQ(ReadDword(u"Software\\Leftover", u"V"), 1u);
  EXPECT_EQ(SetDword(u"Software\\Leftover", u"W", 2), ERROR_SUCCESS);
  EXPECT_FALSE(fs::exists(Folder() + "/HKLM.hive.tmp"));
  // The new file must carry over the old values as well, since each change writes the whole hive.
  EXPECT_EQ(ReadDword(u"Software\\Leftover", u"V"), 1u);
  EXPECT_EQ(ReadDword(u"Software\\Leftover", u"W"), 2u);
}

TEST(HiveStore, ALinkPlantedAtTheTemporaryNameCannotRedirectAWrite) {
  std::string outside = fs::temp_directory_path().string() + "/zu-outside-XXXXXX";
  // mkdtemp replaces the X characters in the string itself, so from here on `outside` holds the
  // real folder name.
  ASSERT_NE(mkdtemp(outside.data()), nullptr);
  // A guard object, because a failed ASSERT leaves the test early and the folder must go then too.
  // The error_code form of remove_all keeps a failed removal from throwing out of the destructor.
  struct Remove {
    std::string dir;
    ~Remove() {
      std::error_code ec;
      fs::remove_all(dir, ec);
    }
  } removeOutside{outside};
  const std::string victim = outside + "/victim";
  WriteFile(victim, "untouched");
  // The key is made before the link is planted, so the write that meets the link is the value
  // change below.
  HKEY h = nullptr;
  ASSERT_EQ(
      RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Planted", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
      ERROR_SUCCESS);
  fs::create_symlink(victim, Folder() + "/HKCU.hive.tmp");
  DWORD v = 5;
  EXPECT_EQ(RegSetValueExW(h, u"V", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4), ERROR_SUCCESS);
  EXPECT_EQ(RegFlushKey(h), ERROR_SUCCESS);
  RegCloseKey(h);
  // Opening the temporary name for writing through the link would have changed this file.
  EXPECT_EQ(ReadFile(victim), "untouched");
  // Renaming the link itself onto the hive's name would leave a link here.
  EXPECT_FALSE(fs::is_symlink(Folder() + "/HKCU.hive"));
  EXPECT_FALSE(fs::exists(Folder() + "/HKCU.hive.tmp"));
  DWORD got = 0, cb = 4;
  EXPECT_EQ(RegGetValueW(HKEY_CURRENT_USER, u"Software\\Planted", u"V", RRF_RT_REG_DWORD, nullptr, &got, &cb),
            ERROR_SUCCESS);
  EXPECT_EQ(got, 5u);
}

// Covers both kinds of change: the first call sets a value in an existing key, the second needs a
// new key. Neither may show afterwards, on disk or in what this process reads, so a change must
// not become visible before its file is written.
TEST(HiveStore, FailedWriteChangesNothing) {
  ASSERT_EQ(SetDword(u"Software\\Failed", u"V", 1), ERROR_SUCCESS);
  std::string before = ReadFile(Folder() + "/HKLM.hive");
  // The temporary file cannot be made (a folder stands in its place).
  fs::create_directory(Folder() + "/HKLM.hive.tmp");
  SetLastError(kSentinel);
  EXPECT_EQ(SetDword(u"Software\\Failed", u"V", 2), ERROR_CANTWRITE);
  EXPECT_EQ(SetDword(u"Software\\Failed\\New", u"V", 2), ERROR_CANTWRITE);
  EXPECT_EQ(GetLastError(), kSentinel);
  EXPECT_EQ(ReadFile(Folder() + "/HKLM.hive"), before);
  EXPECT_EQ(ReadDword(u"Software\\Failed", u"V"), 1u) << "this process's copy is unchanged too";
  HKEY h = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Failed\\New", 0, KEY_READ, &h), ERROR_FILE_NOT_FOUND);
  // With the obstacle gone the next write succeeds, so a failed write leaves no lasting error
  // state or lock behind.
  fs::remove(Folder() + "/HKLM.hive.tmp");
  EXPECT_EQ(SetDword(u"Software\\Failed", u"V", 3), ERROR_SUCCESS);
  EXPECT_EQ(ReadDword(u"Software\\Failed", u"V"), 3u);
}

TEST(HiveStore, ReadsNeedNoFolder) {
  // A fresh root: nothing below it yet, every hive empty.
  fs::remove_all(Folder());
  HKEY h = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Corvo\\Zu\\Logging", 0, KEY_READ, &h), ERROR_FILE_NOT_FOUND);
  // Starts at a number other than the expected one, so the 0 below must have been written by the
  // call.
  DWORD subkeys = 9;
  EXPECT_EQ(RegQueryInfoKeyW(HKEY_LOCAL_MACHINE, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(subkeys, 0u);
  EXPECT_FALSE(fs::exists(Folder())) << "reading makes no files";
}

}  // namespace
