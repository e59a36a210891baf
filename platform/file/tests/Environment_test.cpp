/*
 * Checks the Windows environment and shell-folder calls as they behave over a Linux process:
 * reading, setting, deleting and expanding variables, and the folder paths that follow from them.
 * Two helpers turn the wide-character calls into UTF-8 strings that compare with plain literals.
 * All cases share one process environment, so what one sets or deletes stays for the next. The
 * shell-folder case therefore sets ProgramData itself and puts ProgramFiles back when it leaves.
 */
#include "platform/file/File.h"
#include "platform/testing/TestRoot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

std::string Get(const char16_t* name) {
  WCHAR buf[512];
  DWORD n = GetEnvironmentVariableW(name, buf, 512);
  return n ? zu::ToUtf8(std::u16string_view(buf, n)) : "<none>";
}

// The count returned includes the terminator, so the buffer is converted as a terminated string
// and n only tells success from failure.
std::string Expand(const char16_t* text) {
  WCHAR buf[512];
  DWORD n = ExpandEnvironmentStringsW(text, buf, 512);
  return n ? zu::ToUtf8(buf) : "<fail>";
}

TEST(Environment, WindowsVariablesAndTheirOverrides) {
  setenv("TMP", "/tmp", 1);  // a Linux path is not a Windows value
  setenv("TEMP", "C:\\MyTemp", 1);
  const std::string user = zu::ToUtf8(zu::WindowsUserName());
  EXPECT_EQ(Get(u"TMP"), "C:\\Users\\" + user + "\\AppData\\Local\\Temp");
  EXPECT_EQ(Get(u"temp"), "C:\\MyTemp");
  EXPECT_EQ(Get(u"APPDATA"), "C:\\Users\\" + user + "\\AppData\\Roaming");
  EXPECT_EQ(Get(u"ProgramData"), "C:\\ProgramData");
  EXPECT_EQ(Get(u"ProgramFiles"), "C:\\Program Files");
  EXPECT_EQ(Get(u"SystemRoot"), "C:\\Windows");
  EXPECT_EQ(Get(u"WINDIR"), "C:\\Windows");
  EXPECT_EQ(Get(u"USERNAME"), user);
  EXPECT_EQ(Get(u"ComputerName"), zu::ToUtf8(zu::WindowsComputerName()));
}

TEST(Environment, GetSetRules) {
  // The marker shows that the error code read afterwards was set by the call under test and not
  // left by an earlier one.
  SetLastError(0xdeadbeef);
  EXPECT_EQ(GetEnvironmentVariableW(u"ZU_SURELY_MISSING", nullptr, 0), 0u);
  EXPECT_EQ(GetLastError(), ERROR_ENVVAR_NOT_FOUND);
  ASSERT_TRUE(SetEnvironmentVariableW(u"Zu_Mixed", u"value"));
  EXPECT_EQ(Get(u"ZU_MIXED"), "value");
  EXPECT_STREQ(getenv("Zu_Mixed"), "value");  // children inherit it
  WCHAR small[3];
  EXPECT_EQ(GetEnvironmentVariableW(u"zu_mixed", small, 3), 6u);  // size needed with the terminator
  ASSERT_TRUE(SetEnvironmentVariableW(u"ZU_MIXED", u"other"));   // replaces, whatever the case
  // The entry moves to the new spelling; otherwise the C environment would hold two names that
  // differ only in case.
  EXPECT_EQ(getenv("Zu_Mixed"), nullptr);
  EXPECT_EQ(Get(u"zu_mixed"), "other");
  ASSERT_TRUE(SetEnvironmentVariableW(u"ZU_MIXED", nullptr));
  EXPECT_EQ(Get(u"ZU_MIXED"), "<none>");
  ASSERT_TRUE(SetEnvironmentVariableW(u"ProgramData", nullptr));  // a default can be deleted too
  EXPECT_EQ(Get(u"ProgramData"), "<none>");
  ASSERT_TRUE(SetEnvironmentVariableW(u"ZU_EMPTY", u""));
  SetLastError(0xdeadbeef);
  // A return of 0 is ambiguous here: a last error of 0 means empty, while ERROR_ENVVAR_NOT_FOUND
  // means missing.
  WCHAR buf[4] = {u'x'};
  EXPECT_EQ(GetEnvironmentVariableW(u"ZU_EMPTY", buf, 4), 0u);
  EXPECT_EQ(GetLastError(), 0u);
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(SetEnvironmentVariableW(u"A=B", u"x"));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(SetEnvironmentVariableW(u"", u"x"));
}

TEST(Environment, ExpansionTable) {
  SetEnvironmentVariableW(u"ZU_A", u"alpha");
  SetEnvironmentVariableW(u"ZU_B", u"beta");
  // Unknown names and unpaired percent signs stay as written. The second row keeps x, y and z and
  // finds zu_a whatever its case: x + alpha + y + beta + z.
  const struct {
    const char16_t* in;
    const char* out;
  } cases[] = {
      {u"%ZU_A%", "alpha"},
      {u"x%zu_a%y%ZU_B%z", "xalphaybetaz"},
      {u"%ZU_UNDEFINED%", "%ZU_UNDEFINED%"},
      {u"%ZU_UNDEFINED%ZU_B%", "%ZU_UNDEFINEDbeta"},  // the closing "%" of an unknown name may open the next
      {u"100%", "100%"},
      {u"%%", "%%"},
      {u"%ZU_A", "%ZU_A"},
      {u"no variables", "no variables"},
      {u"%SystemRoot%\\System32", "C:\\Windows\\System32"},
  };
  for (const auto& c : cases) EXPECT_EQ(Expand(c.in), c.out) << zu::ToUtf8(c.in);
  // The size asked for first, as the callers do: needed characters with the terminator.
  EXPECT_EQ(ExpandEnvironmentStringsW(u"%ZU_A%!", nullptr, 0), 7u);
  // "alpha!" is 6 characters, 7 with the terminator, and a buffer that is too short gets the same
  // answer as none.
  WCHAR small[4];
  EXPECT_EQ(ExpandEnvironmentStringsW(u"%ZU_A%!", small, 4), 7u);
  SetLastError(0xdeadbeef);
  EXPECT_EQ(ExpandEnvironmentStringsW(nullptr, small, 4), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(ShellFolders, CsidlAndKnownFoldersFollowTheEnvironmentAndExist) {
  SetEnvironmentVariableW(u"ProgramData", u"C:\\ProgramData");  // whatever an earlier case in this process did
  WCHAR previous[MAX_PATH];
  const DWORD nPrevious = GetEnvironmentVariableW(u"ProgramFiles", previous, MAX_PATH);
  SetEnvironmentVariableW(u"ProgramFiles", u"C:\\PF");
  // Later tests of the process see the value it had.
  struct Restore {
    const WCHAR* value;
    // The destructor also runs when an ASSERT leaves the test early. A null value deletes the
    // variable, which is right when it was not set before.
    ~Restore() { SetEnvironmentVariableW(u"ProgramFiles", value); }
  } restore{nPrevious != 0 && nPrevious < MAX_PATH ? previous : nullptr};
  WCHAR path[MAX_PATH];
  ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES, nullptr, SHGFP_TYPE_CURRENT, path), S_OK);
  EXPECT_EQ(zu::ToUtf8(path), "C:\\PF");
  // The folder has to exist on disk even though the call did not pass the create flag.
  EXPECT_TRUE(std::filesystem::is_directory(zu::testing::Root() + "/c/PF"));
  ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, path), S_OK);
  EXPECT_EQ(zu::ToUtf8(path), "C:\\ProgramData");
  ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, path), S_OK);
  EXPECT_EQ(zu::ToUtf8(path), "C:\\Users\\" + zu::ToUtf8(zu::WindowsUserName()) + "\\AppData\\Local");
  ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_SYSTEM, nullptr, 0, path), S_OK);
  EXPECT_EQ(zu::ToUtf8(path), "C:\\Windows\\System32");
  EXPECT_EQ(SHGetFolderPathW(nullptr, 0x7F, nullptr, 0, path), E_INVALIDARG);
  EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, nullptr), E_INVALIDARG);
  EXPECT_TRUE(SHGetSpecialFolderPathW(nullptr, path, CSIDL_WINDOWS, FALSE));
  EXPECT_EQ(zu::ToUtf8(path), "C:\\Windows");

  PWSTR known = nullptr;
  ASSERT_EQ(SHGetKnownFolderPath(FOLDERID_ProgramData, 0, nullptr, &known), S_OK);
  EXPECT_EQ(zu::ToUtf8(known), "C:\\ProgramData");
  free(known);
  // A junk pointer goes in to show that the failing call itself clears the output.
  known = reinterpret_cast<PWSTR>(1);
  EXPECT_EQ(SHGetKnownFolderPath(GUID_NULL, 0, nullptr, &known), E_INVALIDARG);
  EXPECT_EQ(known, nullptr);
}

}  // namespace
