/*
 * Tests the version-information calls on the test program's own block, on a block built at compile
 * time from kTwo, and on damaged blocks and files that have none. A file is read in order: ask for
 * the size, load the block into a buffer of that size, then query it. Queries return pointers into
 * the buffer, so it has to outlive them. Text() does this for string values and copies the result
 * out.
 */
#include "platform/file/File.h"
#include "platform/file/VersionBlock.h"
#include "platform/testing/TestRoot.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <fstream>
#include <unistd.h>
#include <vector>

namespace {

std::u16string OwnExecutable() {
  char buf[PATH_MAX];
  // readlink writes no terminator, so the string is built from the returned count; a failure gives
  // an empty path.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  return zu::ToWindowsPath(std::string(buf, n > 0 ? static_cast<size_t>(n) : 0));
}

std::u16string Text(const std::vector<unsigned char>& block, const char16_t* sub) {
  LPVOID p = nullptr;
  UINT len = 0;
  // The marker keeps a missing entry apart from one whose text is empty.
  if (!VerQueryValueW(block.data(), sub, &p, &len)) return u"<none>";
  return std::u16string(static_cast<const char16_t*>(p), len ? len - 1 : 0);
}

TEST(Version, OwnExecutableCarriesTheDefaultBlock) {
  const std::u16string exe = OwnExecutable() + u".exe";  // as the module functions name it
  // Starts at a value other than 0 to show that the call resets it.
  DWORD handle = 7;
  const DWORD size = GetFileVersionInfoSizeW(exe.c_str(), &handle);
  ASSERT_GT(size, 0u);
  EXPECT_EQ(handle, 0u);
  std::vector<unsigned char> block(size);
  ASSERT_TRUE(GetFileVersionInfoW(exe.c_str(), 0, size, block.data()));

  LPVOID p = nullptr;
  UINT len = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\", &p, &len));
  ASSERT_EQ(len, sizeof(VS_FIXEDFILEINFO));
  const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(p);
  EXPECT_EQ(fixed->dwSignature, VS_FFI_SIGNATURE);
  // The high word is the major and the low word the minor number, so this is version 1.0.
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
  EXPECT_EQ(fixed->dwFileType, VFT_APP);

  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation", &p, &len));
  ASSERT_EQ(len, 4u);
  // Language and code page together name the string table: 0x0409 and 1200, which is 0x04B0, give
  // "040904b0".
  const auto* tr = static_cast<const WORD*>(p);
  EXPECT_EQ(tr[0], 0x0409);
  EXPECT_EQ(tr[1], 1200);

  EXPECT_EQ(zu::ToUtf8(Text(block, u"\\StringFileInfo\\040904b0\\CompanyName")), "Corvo");
  // Table and value names are found without regard to case.
  EXPECT_EQ(zu::ToUtf8(Text(block, u"\\StringFileInfo\\040904B0\\fileversion")), "1.0.0.0");
  EXPECT_EQ(zu::ToUtf8(Text(block, u"\\StringFileInfo\\040904b0\\OriginalFilename")), "platform_file_tests.exe");
  EXPECT_EQ(zu::ToUtf8(Text(block, u"\\StringFileInfo\\040904b0\\ProductName")), "Dovecast");

  // A name that is not there leaves the caller's pointer alone.
  LPVOID kept = &len;
  EXPECT_FALSE(VerQueryValueW(block.data(), u"\\StringFileInfo\\040904b0\\NoSuchName", &kept, &len));
  EXPECT_EQ(kept, &len);
  EXPECT_FALSE(VerQueryValueW(block.data(), u"\\StringFileInfo\\04070000\\CompanyName", &kept, &len));
}

// Being constexpr, it can serve as the template argument that sizes the block. Its language 0x0407
// and code page 1252 (0x04E4) make the table name "040704e4".
constexpr zu::version::Fields kTwo = {u"2.5.0.17",
                                      u"2.5",
                                      2,
                                      0x0407,
                                      1252,
                                      {{u"FileVersion", u"2.5.0.17"}, {u"Empty", u""}, {u"Comments", u"\u00e4\u00f6"}},
                                      3};

TEST(Version, BlockLayoutAndQueries) {
  constexpr auto bytes = zu::version::Build<zu::version::Size(kTwo)>(kTwo);
  std::vector<unsigned char> block(bytes.begin(), bytes.end());
  // The block starts with its own total length as a 16-bit number, low byte first.
  EXPECT_EQ(block[0] | (block[1] << 8), static_cast<int>(block.size()));
  LPVOID p = nullptr;
  UINT len = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\", &p, &len));
  const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(p);
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00020005u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0x00000011u);
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00020005u);
  EXPECT_EQ(fixed->dwFileType, VFT_DLL);
  EXPECT_EQ(zu::ToUtf8(Text(block, u"\\StringFileInfo\\040704e4\\FileVersion")), "2.5.0.17");
  EXPECT_EQ(zu::ToUtf8(Text(block, u"StringFileInfo\\040704e4\\Empty")), "");
  EXPECT_EQ(zu::ToUtf8(Text(block, u"\\StringFileInfo\\040704e4\\Comments")), zu::ToUtf8(u"\u00e4\u00f6"));
}

TEST(Version, MalformedBlocksAreRefused) {
  constexpr auto bytes = zu::version::Build<zu::version::Size(kTwo)>(kTwo);
  // Every cut of the block claims its own length; no query may read past it.
  for (size_t cut = 6; cut < bytes.size(); cut += 2) {
    // The shortest cut, 6 bytes, is just the three 16-bit header words; steps of 2 keep to whole
    // characters.
    std::vector<unsigned char> block(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
    // The length field is rewritten to match the cut, as the query learns the size of the block
    // from there alone. A cut of 300 (0x012C) is stored as 0x2C, 0x01.
    block[0] = static_cast<unsigned char>(cut & 0xFF);
    block[1] = static_cast<unsigned char>(cut >> 8);
    LPVOID p = nullptr;
    UINT len = 0;
    if (VerQueryValueW(block.data(), u"\\StringFileInfo\\040704e4\\Comments", &p, &len)) {
      const auto* v = static_cast<const unsigned char*>(p);
      // Finding the value is allowed as long as it ends inside the block; len counts 16-bit
      // characters, hence the doubling.
      EXPECT_LE(v + len * 2, block.data() + block.size()) << cut;
    }
  }
  std::vector<unsigned char> junk(64, 0xFF);  // claims its 64 bytes, holds no key terminator
  junk[0] = 64;
  junk[1] = 0;
  LPVOID p = nullptr;
  UINT len = 0;
  EXPECT_FALSE(VerQueryValueW(junk.data(), u"\\", &p, &len));
}

TEST(Version, FilesWithoutABlock) {
  const std::string dir = zu::testing::MakeTempDir("ver");
  std::ofstream(dir + "/plain.txt") << "not an ELF file";
  const std::u16string plain = zu::ToWindowsPath(dir + "/plain.txt");
  SetLastError(0xdeadbeef);
  // The file exists but is no executable, which is reported differently from a missing file and
  // from an executable without version data.
  EXPECT_EQ(GetFileVersionInfoSizeW(plain.c_str(), nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_BAD_FORMAT);
  SetLastError(0xdeadbeef);
  EXPECT_EQ(GetFileVersionInfoSizeW(u"C:\\missing.dll", nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  // An ELF file without the section: a system program.
  SetLastError(0xdeadbeef);
  EXPECT_EQ(GetFileVersionInfoSizeW(zu::ToWindowsPath("/bin/true").c_str(), nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_TYPE_NOT_FOUND);
}

}  // namespace
