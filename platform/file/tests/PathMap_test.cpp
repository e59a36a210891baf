/*
 * Checks the translation of paths between Windows and Linux form in both directions, and the step
 * that first turns a Windows path into a full one. Drives and shares land in folders below the
 * test root, such as c, d and unc, while Z: stands for the Linux root itself. Relative inputs
 * resolve against the process's current directory, so the expected values depend on the chdir done
 * in SetUp. GetFullWindowsPath and MapToLinuxPath return an error code, whereas ToLinuxPath
 * returns an empty string and leaves the code in the last error.
 */
#include "platform/file/PathMap.h"

#include "platform/base/Root.h"
#include "platform/base/Utf.h"
#include "platform/base/WinError.h"
#include "platform/testing/TestRoot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace {

// Runs the case with the current directory at C:\work\sub.
class PathMapTest : public ::testing::Test {
 protected:
  // The current directory belongs to the whole process and one case below moves it to "/", so it
  // is set again before each case.
  void SetUp() override {
    std::filesystem::create_directories(zu::testing::Root() + "/c/work/sub");
    ASSERT_EQ(chdir((zu::testing::Root() + "/c/work/sub").c_str()), 0);
  }
};

// One row of the full path table; err counts only when out is null, and a row with out set must
// return 0.
struct FullCase {
  const char16_t* in;
  const char16_t* out;  // null: fails with err
  DWORD err;
};

TEST_F(PathMapTest, FullPathTable) {
  const FullCase cases[] = {
      {u"C:\\a\\b", u"C:\\a\\b", 0},
      {u"c:/a//b/", u"C:\\a\\b\\", 0},
      {u"C:\\a\\.\\b\\..\\c", u"C:\\a\\c", 0},
      {u"C:\\..\\..\\x", u"C:\\x", 0},
      {u"C:\\a\\..", u"C:\\", 0},
      {u"C:", u"C:\\work\\sub", 0},
      {u"C:x", u"C:\\work\\sub\\x", 0},
      {u"D:x", u"D:\\x", 0},
      {u"x\\y", u"C:\\work\\sub\\x\\y", 0},
      {u"..\\..\\..\\x", u"C:\\x", 0},
      {u"\\x", u"C:\\x", 0},
      {u".", u"C:\\work\\sub", 0},
      {u"C:\\a\\file. . ", u"C:\\a\\file", 0},
      {u"C:\\dir.\\f", u"C:\\dir\\f", 0},
      {u"C:\\a\\...\\f", u"C:\\a\\...\\f", 0},
      {u"\\\\server\\share\\..\\..\\f", u"\\\\server\\share\\f", 0},
      {u"\\\\server", u"\\\\server", 0},
      {u"\\\\?\\C:\\a\\file.", u"\\\\?\\C:\\a\\file.", 0},
      {u"\\\\?\\C:\\a\\..\\..\\b", u"\\\\?\\C:\\b", 0},
      {u"\\\\?\\UNC\\srv\\sh\\f", u"\\\\?\\UNC\\srv\\sh\\f", 0},
      {u"\\\\.\\pipe\\p", u"\\\\.\\pipe\\p", 0},
      {u"", nullptr, ERROR_INVALID_NAME},
      {u"1:\\a", nullptr, ERROR_INVALID_NAME},
  };
  for (const auto& c : cases) {
    std::u16string full;
    DWORD err = zu::GetFullWindowsPath(c.in, full);
    std::string name = zu::ToUtf8(c.in);
    if (c.out) {
      EXPECT_EQ(err, 0u) << name;
      EXPECT_EQ(zu::ToUtf8(full), zu::ToUtf8(c.out)) << name;
    } else {
      EXPECT_EQ(err, c.err) << name;
    }
  }
}

// One row of the Linux path table; err is compared with the last error, and only when out is null.
struct MapCase {
  const char16_t* in;
  const char* out;  // relative to the root unless it begins with '/'; null: fails with err
  DWORD err;
};

TEST_F(PathMapTest, LinuxPathTable) {
  // Extra .. steps cannot leave a drive's folder: C:\..\..\etc\passwd becomes c/etc/passwd below
  // the root, not /etc/passwd. Wildcards pass through, as *.bmp shows, while a bar, a control
  // character or a second colon is refused. A server without a share has nothing to map to.
  const MapCase cases[] = {
      {u"C:\\ProgramData\\Corvo\\x.ini", "c/ProgramData/Corvo/x.ini", 0},
      {u"c:\\A\\", "c/A/", 0},
      {u"C:\\", "c/", 0},
      {u"D:\\data", "d/data", 0},
      {u"Z:\\etc\\hosts", "/etc/hosts", 0},
      {u"z:\\", "/", 0},
      {u"Z:\\..\\..", "/", 0},
      {u"C:\\..\\..\\etc\\passwd", "c/etc/passwd", 0},
      {u"\\\\?\\C:\\..\\x", "c/x", 0},
      {u"\\\\.\\C:\\x", "c/x", 0},
      {u"\\\\srv\\share\\f.txt", "unc/srv/share/f.txt", 0},
      {u"\\\\?\\UNC\\srv\\share\\..\\..\\f", "unc/srv/share/f", 0},
      {u"rel.txt", "c/work/sub/rel.txt", 0},
      {u"C:\\a\\*.bmp", "c/a/*.bmp", 0},
      {u"\\\\srv", nullptr, ERROR_BAD_NETPATH},
      {u"\\\\srv\\", nullptr, ERROR_BAD_NETPATH},
      {u"\\\\.\\pipe\\x", nullptr, ERROR_FILE_NOT_FOUND},
      {u"\\\\?\\usb#vid_1&pid_2#{guid}", nullptr, ERROR_FILE_NOT_FOUND},
      {u"C:\\a|b", nullptr, ERROR_INVALID_NAME},
      {u"C:\\a\\b:stream", nullptr, ERROR_INVALID_NAME},
      {u"C:\\a\x01", nullptr, ERROR_INVALID_NAME},
      {u"", nullptr, ERROR_INVALID_NAME},
  };
  const std::string root = zu::testing::Root();
  for (const auto& c : cases) {
    std::string name = zu::ToUtf8(c.in);
    // Preset to a value that no row expects, so a failure that forgets to set the last error is
    // noticed.
    SetLastError(0xdeadbeef);
    std::string got = zu::ToLinuxPath(c.in);
    if (c.out) {
      // "/etc/hosts" is taken as it stands, while "c/A/" is put after the root.
      std::string want = c.out[0] == '/' ? std::string(c.out) : root + "/" + c.out;
      EXPECT_EQ(got, want) << name;
    } else {
      EXPECT_EQ(got, "") << name;
      EXPECT_EQ(GetLastError(), c.err) << name;
    }
  }
}

// The string is built in pieces because assigning one literal would stop at the zero. All six
// characters must reach the mapping, which may not cut the name to C:\a.
TEST_F(PathMapTest, EmbeddedZeroIsRefused) {
  std::u16string s = u"C:\\a";
  s += u'\0';
  s += u"b";
  std::string out;
  EXPECT_EQ(zu::MapToLinuxPath(s, out), ERROR_INVALID_NAME);
}

TEST_F(PathMapTest, WindowsPathTable) {
  const std::string root = zu::testing::Root();
  const struct {
    std::string in;
    const char16_t* out;
  } cases[] = {
      {root + "/c/ProgramData/x", u"C:\\ProgramData\\x"},
      {root + "/c", u"C:\\"},
      {root + "/c/", u"C:\\"},
      {root + "/d/f", u"D:\\f"},
      {root + "/unc/srv/share/f", u"\\\\srv\\share\\f"},
      {root + "/registry/HKLM", nullptr},  // outside every drive folder
      {root + "/cc/x", nullptr},
      {root + "/z/x", nullptr},  // Z: is the Linux root, not the root's z folder
      {"/etc/hosts", u"Z:\\etc\\hosts"},
      {"/", u"Z:\\"},
      {root + "/c/a/../b", u"C:\\b"},
      {"f.txt", u"C:\\work\\sub\\f.txt"},
  };
  for (const auto& c : cases) {
    // A null out means that no drive folder holds the path, so Z: plus the whole Linux path is
    // expected, with backslashes. The row with /cc/x makes sure that /c is matched as a whole
    // folder name and not as a mere prefix.
    std::u16string want = c.out ? std::u16string(c.out) : u"Z:" + zu::ToUtf16(c.in);
    if (!c.out)
      for (auto& ch : want)
        if (ch == u'/') ch = u'\\';
    EXPECT_EQ(zu::ToUtf8(zu::ToWindowsPath(c.in)), zu::ToUtf8(want)) << c.in;
  }
}

TEST_F(PathMapTest, RoundTripsAndCurrentDirectory) {
  EXPECT_EQ(zu::ToUtf8(zu::CurrentWindowsDirectory()), "C:\\work\\sub");
  for (const char16_t* p : {u"C:\\a\\b.txt", u"Q:\\x", u"\\\\s\\sh\\f", u"Z:\\tmp\\x"})
    EXPECT_EQ(zu::ToUtf8(zu::ToWindowsPath(zu::ToLinuxPath(p))), zu::ToUtf8(p));
  // Outside every drive folder, the current directory is seen through Z:, and paths beginning with
  // a single backslash follow it there.
  ASSERT_EQ(chdir("/"), 0);
  EXPECT_EQ(zu::ToUtf8(zu::CurrentWindowsDirectory()), "Z:\\");
  EXPECT_EQ(zu::ToLinuxPath(u"\\tmp"), "/tmp");  // root-relative: the current drive is Z:
}

TEST_F(PathMapTest, DevicePaths) {
  EXPECT_TRUE(zu::IsDevicePath(u"\\\\.\\pipe\\x"));
  EXPECT_TRUE(zu::IsDevicePath(u"\\\\?\\usb#vid_03f0"));
  EXPECT_FALSE(zu::IsDevicePath(u"\\\\?\\C:\\x"));
  EXPECT_FALSE(zu::IsDevicePath(u"\\\\?\\UNC\\s\\sh"));
  EXPECT_FALSE(zu::IsDevicePath(u"C:\\x"));
}

}  // namespace
