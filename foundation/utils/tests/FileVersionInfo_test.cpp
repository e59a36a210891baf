/*
 * Checks what CFileVersionInfo reports for a module given by its Windows-style path: the fixed
 * block, the translation count and the named strings. One table runs over modules that carry
 * version data, another over paths that yield none. Two more tests cover a file with two
 * translations and null arguments. Strings that should have content go through Text(), which shows
 * a null pointer as "<null>" and so keeps it apart from an empty string.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "foundation/winapi/FileVersionInfo.h"
#include "platform/base/Utf.h"
#include "platform/file/PathMap.h"
#include "platform/module/Library.h"
#include "platform/testing/TestRoot.h"

namespace ZuUtils {
namespace {

// Returning std::string makes EXPECT_EQ compare contents; two raw wide pointers would be compared
// by address.
std::string Text(LPCWSTR value) { return value != nullptr ? zu::ToUtf8(value) : "<null>"; }

// A null module handle asks for the executable of the calling process. The buffer starts zeroed,
// so a failed call gives an empty path.
std::u16string OwnExecutable() {
  WCHAR szPath[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, szPath, MAX_PATH);
  return szPath;
}

TEST(FileVersionInfo, ReadsTheProjectsExecutablesAndModules) {
  struct Case {
    const char* name;
    std::u16string path;
    const char* description;
    // Expected dwFileType: 1 is VFT_APP, 2 is VFT_DLL.
    DWORD fileType;
  };
  const Case cases[] = {
      {"this test program", OwnExecutable(), "foundation_utils_tests", 1},
      {"zu-reg", zu::ToWindowsPath(ZU_REG_TOOL), "zu-reg", 1},
      {"a shared module", zu::ToWindowsPath(ZU_COM_SERVER), "ComServer", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CFileVersionInfo info(c.path.c_str());
    EXPECT_EQ("1.0.0.0", Text(info.GetFileVersion()));
    EXPECT_EQ("1.0.0.0", Text(info.GetProductVersion()));
    EXPECT_EQ("Corvo", Text(info.GetCompanyName()));
    EXPECT_EQ("Dovecast", Text(info.GetProductName()));
    EXPECT_EQ(c.description, Text(info.GetFileDescription()));
    EXPECT_EQ("Copyright (C) Corvo", Text(info.GetStringValue(u"LegalCopyright")));
    EXPECT_EQ("<null>", Text(info.GetStringValue(u"NoSuchName")));
    EXPECT_EQ(1u, info.GetTranslationCount());
    // Must be an ASSERT, because the lines below dereference the pointer.
    ASSERT_NE(nullptr, info.GetFixedInfo());
    EXPECT_EQ(VS_FFI_SIGNATURE, info.GetFixedInfo()->dwSignature);
    // The high word is the major number and the low word the minor, so 1.0 is 0x00010000.
    EXPECT_EQ(0x00010000u, info.GetFixedInfo()->dwFileVersionMS);
    EXPECT_EQ(c.fileType, info.GetFixedInfo()->dwFileType);
  }
}

TEST(FileVersionInfo, LastTranslationWithTheNameWins) {
  CFileVersionInfo info(zu::ToWindowsPath(ZU_TWO_TRANSLATIONS).c_str());
  EXPECT_EQ(2u, info.GetTranslationCount());
  EXPECT_EQ("2.2.2.2", Text(info.GetFileVersion()));
  EXPECT_EQ("First Co", Text(info.GetCompanyName())) << "only the first table has it";
  EXPECT_EQ("Second Product", Text(info.GetProductName())) << "only the second table has it";
  EXPECT_EQ("<null>", Text(info.GetFileDescription()));
}

TEST(FileVersionInfo, FilesWithoutVersionGiveNullEverywhere) {
  std::string folder = zu::testing::MakeTempDir("ver");
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // file is opened below.
  std::ofstream(folder + "/plain.dll") << "not a module";
  struct Case {
    const char* name;
    std::u16string path;
  };
  const Case cases[] = {
      {"not an ELF file", zu::ToWindowsPath(folder + "/plain.dll")},
      {"an ELF file without version section", u"Z:\\bin\\sh"},
      {"missing file", zu::ToWindowsPath(folder + "/missing.dll")},
      {"empty path", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CFileVersionInfo info(c.path.c_str());
    EXPECT_EQ(nullptr, info.GetFileVersion());
    EXPECT_EQ(nullptr, info.GetCompanyName());
    EXPECT_EQ(nullptr, info.GetProductVersion());
    EXPECT_EQ(nullptr, info.GetFixedInfo());
    EXPECT_EQ(0u, info.GetTranslationCount());
  }
}

TEST(FileVersionInfo, NullPathAndNullName) {
  CFileVersionInfo none(nullptr);
  EXPECT_EQ(nullptr, none.GetFileVersion());
  EXPECT_EQ(nullptr, none.GetStringValue(u"FileVersion"));
  CFileVersionInfo own(OwnExecutable().c_str());
  EXPECT_EQ(nullptr, own.GetStringValue(nullptr));
  // The call through the base reference must give the same answer as the object itself.
  AFileVersionInfo& asInterface = own;
  EXPECT_EQ("1.0.0.0", Text(asInterface.GetFileVersion()));
}

}  // namespace
}  // namespace ZuUtils
