/*
 * Runs the command functions against the real registry calls below the test root. Tests set up
 * keys with Put, call a command and then compare its error number, its output text or the keys
 * themselves, which Dump reads back through the enumeration functions. Export, delete and import
 * are also run as one chain, where the file written by the first is the only source for the last.
 * The commands return a Win32 error number and fill a message, which the assertions print when a
 * step fails.
 */
#include "platform/registry/RegCommands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/registry/Registry.h"
#include "platform/testing/TestRoot.h"

namespace {

namespace fs = std::filesystem;

struct Val {
  std::u16string name;
  DWORD type;
  std::vector<BYTE> data;
  // Lets two Dump results be compared with ==. Type and raw bytes both count, so a string that
  // gained a terminator on the way is a difference.
  bool operator==(const Val& o) const { return name == o.name && type == o.type && data == o.data; }
};

// Everything below a key: "path" -> values, in enumeration order.
std::vector<std::pair<std::u16string, std::vector<Val>>> Dump(HKEY root, const std::u16string& path) {
  std::vector<std::pair<std::u16string, std::vector<Val>>> out;
  HKEY h = nullptr;
  // A key that cannot be opened gives an empty list, whereas an existing key gives at least its
  // own entry, even without values. The tests rely on this to tell whether a key exists.
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return out;
  std::vector<Val> values;
  for (DWORD i = 0;; ++i) {
    // Room for 255 characters and the terminator. That is enough for any key name; value names may
    // be longer, so tests that use Dump must keep theirs short, or the loop ends at the long one.
    WCHAR name[256];
    DWORD cch = 256, type = 0, cb = 0;
    // The null data pointer asks only for the size, which the second call then uses. That call
    // needs cch set back to 256, because the first one replaced it with the length of the name.
    if (RegEnumValueW(h, i, name, &cch, nullptr, &type, nullptr, &cb) != ERROR_SUCCESS) break;
    std::vector<BYTE> data(cb);
    cch = 256;
    RegEnumValueW(h, i, name, &cch, nullptr, &type, data.data(), &cb);
    values.push_back(Val{std::u16string(name, cch), type, data});
  }
  out.emplace_back(path, values);
  for (DWORD i = 0;; ++i) {
    WCHAR name[256];
    DWORD cch = 256;
    if (RegEnumKeyExW(h, i, name, &cch, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    // A key's own entry comes before those of its sub-keys. The path must not be empty: joining ""
    // and "Software" would give a leading backslash, which RegOpenKeyExW refuses.
    auto sub = Dump(root, path + u"\\" + std::u16string(name, cch));
    out.insert(out.end(), sub.begin(), sub.end());
  }
  RegCloseKey(h);
  return out;
}

void Put(const char16_t* path, const char16_t* name, DWORD type, std::vector<BYTE> data) {
  HKEY h = nullptr;
  // A failed ASSERT here leaves only Put; the test is marked as failed but goes on.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(h, name, 0, type, data.data(), static_cast<DWORD>(data.size())), ERROR_SUCCESS);
  RegCloseKey(h);
}

// Used to show the exported text when a comparison fails.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The values are chosen to be awkward: a string without a terminator, a type number with no name
// and a key with no values. An export that wrote them as ordinary text, or left out the empty key,
// would not restore the same dump.
TEST(RegCommands, ExportThenImportRestoresEveryValueExactly) {
  Put(u"Software\\Trip", u"", REG_SZ, {'d', 0, 0, 0});
  Put(u"Software\\Trip", u"Bare", REG_SZ, {'a', 0, 'b', 0});
  Put(u"Software\\Trip", u"Dword", REG_DWORD, {1, 0, 0, 0});
  Put(u"Software\\Trip\\Sub", u"Odd", 0x777, {9, 9, 9});
  Put(u"Software\\Trip\\Sub", u"List", REG_MULTI_SZ, {'x', 0, 0, 0, 0, 0});
  HKEY empty = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Trip\\Empty", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &empty, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(empty);
  auto before = Dump(HKEY_CURRENT_USER, u"Software\\Trip");
  // The key itself, Empty and Sub.
  ASSERT_EQ(before.size(), 3u);

  std::string file = zu::testing::MakeTempDir() + "/trip.reg", message;
  // The trailing backslash is deliberate: a path typed that way names the same key.
  ASSERT_EQ(zu::reg::ExportCommand(u"HKCU\\Software\\Trip\\", file, message), ERROR_SUCCESS) << message;
  // Without the deletion the old values would still be there, and the comparison after the import
  // would prove nothing.
  ASSERT_EQ(zu::reg::DeleteKeyCommand(u"HKCU\\Software\\Trip", message), ERROR_SUCCESS) << message;
  EXPECT_TRUE(Dump(HKEY_CURRENT_USER, u"Software\\Trip").empty());
  ASSERT_EQ(zu::reg::ImportCommand(file, message), ERROR_SUCCESS) << message;
  EXPECT_EQ(Dump(HKEY_CURRENT_USER, u"Software\\Trip"), before) << Slurp(file);
  // Nothing but the export itself in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(file).parent_path()), fs::directory_iterator()), 1);
}

// The error is on the last line, after lines that would create a key and delete another. The whole
// text must therefore be parsed before the first change is made.
TEST(RegCommands, MalformedImportChangesNothing) {
  const std::string text =
      "ZuRegistry 1\n"
      "[HKCU\\Software\\Half]\n"
      "\"Good\"=dword:1\n"
      "[-HKCU\\Software\\Keep]\n"
      "[HKCU\\Software\\Half\\More]\n"
      "\"Bad\"=dword:nothex\n";
  Put(u"Software\\Keep", u"V", REG_DWORD, {1, 0, 0, 0});
  std::string message;
  EXPECT_EQ(zu::reg::ImportText(text, message), ERROR_INVALID_DATA);
  EXPECT_EQ(message.rfind("line 6:", 0), 0u) << message;
  EXPECT_TRUE(Dump(HKEY_CURRENT_USER, u"Software\\Half").empty()) << "no key of the file was made";
  EXPECT_EQ(Dump(HKEY_CURRENT_USER, u"Software\\Keep").size(), 1u) << "no deletion of the file was done";
}

TEST(RegCommands, FailuresGiveTheErrorAndAMessage) {
  Put(u"Software\\Cmd", u"V", REG_DWORD, {1, 0, 0, 0});
  const std::string missingFolder = zu::testing::Root() + "/no/such/folder/x.reg";
  std::string out, message;
  struct Case {
    const char* what;
    DWORD got;
    DWORD want;
  };
  // The commands run while this table is built, in the order written, and share `out` and
  // `message`. After that only the last message is left, which is why the message check below
  // repeats one call.
  const Case cases[] = {
      {"get a missing value", zu::reg::GetValueCommand(u"HKCU\\Software\\Cmd", u"Missing", out, message),
       ERROR_FILE_NOT_FOUND},
      {"get below a missing key", zu::reg::GetValueCommand(u"HKCU\\Software\\Nope", u"V", out, message),
       ERROR_FILE_NOT_FOUND},
      {"list an unknown root", zu::reg::ListCommand(u"HKXY\\Software", out, message), ERROR_INVALID_PARAMETER},
      {"set an unknown type", zu::reg::SetCommand(u"HKCU\\Software\\Cmd", u"V", "string", {"x"}, message),
       ERROR_INVALID_PARAMETER},
      {"set bad data", zu::reg::SetCommand(u"HKCU\\Software\\Cmd", u"V", "dword", {"x"}, message),
       ERROR_INVALID_DATA},
      {"set below HKEY_USERS", zu::reg::SetCommand(u"HKU\\S-1-5-18", u"V", "dword", {"1"}, message),
       ERROR_ACCESS_DENIED},
      {"delete a missing value", zu::reg::DeleteValueCommand(u"HKCU\\Software\\Cmd", u"Missing", message),
       ERROR_FILE_NOT_FOUND},
      {"delete a root", zu::reg::DeleteKeyCommand(u"HKLM\\", message), ERROR_ACCESS_DENIED},
      {"delete a missing key", zu::reg::DeleteKeyCommand(u"HKCU\\Software\\Nope", message), ERROR_FILE_NOT_FOUND},
      {"export a missing key", zu::reg::ExportCommand(u"HKCU\\Software\\Nope", missingFolder, message),
       ERROR_FILE_NOT_FOUND},
      {"export into a missing folder", zu::reg::ExportCommand(u"HKCU\\Software\\Cmd", missingFolder, message),
       ERROR_FILE_NOT_FOUND},
      {"import a missing file", zu::reg::ImportCommand(missingFolder, message), ERROR_FILE_NOT_FOUND},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
  // The message names what failed and why.
  zu::reg::GetValueCommand(u"HKCU\\Software\\Nope", u"V", out, message);
  EXPECT_NE(message.find("HKCU\\Software\\Nope"), std::string::npos) << message;
  // ERROR_FILE_NOT_FOUND has the number 2.
  EXPECT_NE(message.find("error 2"), std::string::npos) << message;
  EXPECT_FALSE(fs::exists(missingFolder));
  // The value is as it was.
  ASSERT_EQ(zu::reg::GetValueCommand(u"HKCU\\Software\\Cmd", u"V", out, message), ERROR_SUCCESS);
  EXPECT_EQ(out, "1\n");
}

// The text format is line based and cannot hold a line break in a name, so the export must fail.
// The folder must then be empty, without a partial or temporary file.
TEST(RegCommands, ExportThatCannotBeWrittenLeavesNoFile) {
  Put(u"Software\\Unwritable", u"line\nbreak", REG_DWORD, {1, 0, 0, 0});
  std::string folder = zu::testing::MakeTempDir(), message;
  EXPECT_EQ(zu::reg::ExportCommand(u"HKCU\\Software\\Unwritable", folder + "/x.reg", message), ERROR_INVALID_DATA);
  EXPECT_NE(message.find("Unwritable"), std::string::npos) << message;
  EXPECT_TRUE(fs::is_empty(folder));
}

TEST(RegCommands, ListAndGet) {
  Put(u"Software\\Listed", u"N", REG_DWORD, {0x10, 0, 0, 0});
  Put(u"Software\\Listed\\Child", u"", REG_SZ, {'c', 0, 0, 0});
  std::string out, message;
  ASSERT_EQ(zu::reg::ListCommand(u"HKEY_CURRENT_USER\\software\\listed", out, message), ERROR_SUCCESS) << message;
  // Sub-keys come first, marked by a trailing backslash, then values in the export form, where a
  // dword has eight hexadecimal digits: 0x10 gives 00000010.
  EXPECT_EQ(out, "Child\\\n\"N\"=dword:00000010\n");
  ASSERT_EQ(zu::reg::GetValuesCommand(u"HKCU\\Software\\Listed\\Child", out, message), ERROR_SUCCESS);
  // The value with the empty name is written as @.
  EXPECT_EQ(out, "@=\"c\"\n");
  ASSERT_EQ(zu::reg::SetCommand(u"HKCU\\Software\\Listed", u"M", "multi_sz", {"one", "two"}, message), ERROR_SUCCESS);
  // Set as "M" and asked for as "m": value names are found without regard to case.
  ASSERT_EQ(zu::reg::GetValueCommand(u"HKCU\\Software\\Listed", u"m", out, message), ERROR_SUCCESS);
  EXPECT_EQ(out, "one\ntwo\n");
}

}  // namespace
