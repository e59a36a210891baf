/*
 * Checks how INI files are read, listed and changed through the private profile functions. A case
 * puts exact bytes on disk with Write, calls the functions on kIni, and compares either the
 * returned text or the raw bytes that Slurp reads back, so line ends and encoding count too. Text
 * without a byte order mark is treated as Windows-1252, and a file that begins with FF FE as
 * little-endian UTF-16. SetUp empties the folder first, because some cases need the file to be
 * absent or to be the only entry.
 */
#include "platform/file/File.h"
#include "platform/testing/TestRoot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// Returns the bytes unconverted. A file that cannot be opened gives an empty string, the same as
// an empty file.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Names the same file as Linux() below, so the two must change together.
constexpr const char16_t* kIni = u"C:\\cfg\\config.ini";

class ProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::remove_all(zu::testing::Root() + "/c/cfg");
    std::filesystem::create_directories(zu::testing::Root() + "/c/cfg");
  }
  std::string Linux() { return zu::testing::Root() + "/c/cfg/config.ini"; }
  // The temporary stream closes at the end of the statement, so the bytes are in the file before
  // the next call reads it.
  void Write(const std::string& bytes) { std::ofstream(Linux(), std::ios::binary) << bytes; }
  // Reads through a buffer two characters larger than the size it reports. The result is cut by
  // the returned count and not at the first zero, so the zeros inside section and key lists
  // survive.
  std::u16string Get(const char16_t* section, const char16_t* key, const char16_t* def = u"dflt", DWORD size = 64,
                     DWORD* ret = nullptr) {
    std::u16string buf(size + 2, u'#');
    DWORD n = GetPrivateProfileStringW(section, key, def, buf.data(), size, kIni);
    if (ret) *ret = n;
    return buf.substr(0, n);
  }
};

TEST_F(ProfileTest, ReadRulesTable) {
  // The bytes E9 and 80 are not valid UTF-8; they must come back as é and €, their Windows-1252
  // meaning.
  Write(
      "; comment\r\n"
      "orphan=before any section\r\n"
      "[DeviceInfo]\r\n"
      "ModelName=Model 100\r\n"
      "  Spaced Key  =   padded value  \r\n"
      "Quoted=\"in quotes\"\r\n"
      "Single='single'\r\n"
      "Unbalanced=\"open\r\n"
      "Empty=\r\n"
      "NoEquals\r\n"
      ";Hidden=x\r\n"
      "Dup=first\r\n"
      "Dup=second\r\n"
      "Eq=a=b\r\n"
      "Ansi=caf\xe9 \x80\r\n"
      "[ Other ]   trailing text\n"
      "k=v\n"
      "[deviceinfo]\n"
      "Late=from a second section of the same name\n");
  // The default stands in only for a key that is not found: Empty and NoEquals both give an empty
  // string. A pair of matching quotes is removed, a lone one stays. The line splits at its first
  // equals sign, so Eq gives a=b, and of two equal keys the first wins. Lines before the first
  // section cannot be reached, even with an empty section name.
  const struct {
    const char16_t* section;
    const char16_t* key;
    const char16_t* want;
  } cases[] = {
      {u"DeviceInfo", u"ModelName", u"Model 100"},
      {u"DEVICEINFO", u"modelname", u"Model 100"},
      {u"DeviceInfo", u"Spaced Key", u"padded value"},
      {u"DeviceInfo", u"Quoted", u"in quotes"},
      {u"DeviceInfo", u"Single", u"single"},
      {u"DeviceInfo", u"Unbalanced", u"\"open"},
      {u"DeviceInfo", u"Empty", u""},
      {u"DeviceInfo", u"NoEquals", u""},
      {u"DeviceInfo", u"Hidden", u"dflt"},
      {u";Hidden", u"x", u"dflt"},
      {u"DeviceInfo", u"Dup", u"first"},
      {u"DeviceInfo", u"Eq", u"a=b"},
      {u"DeviceInfo", u"Ansi", u"caf\u00e9 \u20ac"},
      {u"DeviceInfo", u"Missing", u"dflt"},
      {u"DeviceInfo", u"Late", u"dflt"},  // only the first section of a name counts
      {u"Other", u"k", u"v"},
      {u"Nope", u"k", u"dflt"},
      {u"", u"orphan", u"dflt"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(zu::ToUtf8(Get(c.section, c.key)), zu::ToUtf8(c.want)) << zu::ToUtf8(c.section) << "/" << zu::ToUtf8(c.key);
}

TEST_F(ProfileTest, BufferAndDefaultRules) {
  Write("[s]\r\nk=abcdef\r\n");
  DWORD n = 0;
  EXPECT_EQ(zu::ToUtf8(Get(u"s", u"k", u"", 4, &n)), "abc");  // cut to nSize - 1
  EXPECT_EQ(n, 3u);
  // Seven is the smallest size that holds abcdef whole, six characters and the terminator.
  EXPECT_EQ(zu::ToUtf8(Get(u"s", u"k", u"", 7, &n)), "abcdef");
  EXPECT_EQ(n, 6u);
  EXPECT_EQ(zu::ToUtf8(Get(u"s", u"x", u"def   ", 64, &n)), "def");  // trailing blanks of the default go
  EXPECT_EQ(zu::ToUtf8(Get(u"s", u"x", nullptr, 64, &n)), "");
  EXPECT_EQ(n, 0u);
  // A value this long shows that reading and writing are not held to some smaller fixed length;
  // the only cut is the caller's size, 512 - 1 = 511.
  std::u16string big(1500, u'x');
  ASSERT_TRUE(WritePrivateProfileStringW(u"s", u"big", big.c_str(), kIni));
  EXPECT_EQ(Get(u"s", u"big", u"", 2000).size(), 1500u);
  EXPECT_EQ(Get(u"s", u"big", u"", 512, &n).size(), 511u);
  EXPECT_EQ(n, 511u);
}

TEST_F(ProfileTest, ListsOfSectionsAndKeys) {
  Write("[one]\r\na=1\r\nb=2\r\n[two]\r\n[three]\r\nc=3\r\n");
  DWORD n = 0;
  std::u16string all = Get(nullptr, nullptr, u"", 64, &n);
  // The length is given because the literal contains zeros. Each name counts with its own zero, 4
  // + 4 + 6 = 14; the extra zero that closes the list is not counted.
  EXPECT_EQ(all, std::u16string(u"one\0two\0three\0", 14));
  EXPECT_EQ(n, 14u);
  EXPECT_EQ(Get(u"ONE", nullptr, u"", 64, &n), std::u16string(u"a\0b\0", 4));
  EXPECT_EQ(Get(u"two", nullptr, u"", 64, &n), u"");
  // Cut lists end with two zeros and return nSize - 2.
  std::u16string buf(10, u'#');
  // Of the size 8, two places go to the closing zeros, so six characters remain: "one", its zero
  // and "tw".
  n = GetPrivateProfileStringW(nullptr, nullptr, u"", buf.data(), 8, kIni);
  EXPECT_EQ(n, 6u);
  EXPECT_EQ(buf.substr(0, 8), std::u16string(u"one\0tw\0\0", 8));
  n = GetPrivateProfileSectionNamesW(buf.data(), 10, kIni);
  EXPECT_EQ(n, 8u);
  // Whole lines are returned here, not just keys. Both lines with their zeros make 8, and one
  // character more is compared to include the closing zero.
  n = GetPrivateProfileSectionW(u"one", buf.data(), 10, kIni);
  EXPECT_EQ(buf.substr(0, n + 1), std::u16string(u"a=1\0b=2\0\0", 9));
}

TEST_F(ProfileTest, MissingFileReadsAsEmpty) {
  DWORD n = 0;
  SetLastError(0xdeadbeef);
  // The default is returned even though the file is missing, and the last error tells this apart
  // from a missing key. Reading must not create the file.
  EXPECT_EQ(zu::ToUtf8(Get(u"s", u"k", u"fallback", 64, &n)), "fallback");
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(GetPrivateProfileIntW(u"s", u"k", 42, kIni), 42u);
  EXPECT_FALSE(std::filesystem::exists(Linux()));
}

TEST_F(ProfileTest, IntegerRules) {
  Write("[n]\r\na=-42\r\nb=12abc\r\nc=abc\r\nd=0x1F\r\ne=\r\nf=  7\r\n");
  const struct {
    const char16_t* key;
    // Digits are read up to the first other character, so 12abc gives 12 and abc gives 0. The
    // default 99 serves only a missing or empty value. 0x1F is read as hexadecimal, 31, and -42
    // comes back wrapped to unsigned.
    UINT want;
  } cases[] = {{u"a", static_cast<UINT>(-42)}, {u"b", 12}, {u"c", 0}, {u"d", 31}, {u"e", 99}, {u"f", 7}, {u"z", 99}};
  for (const auto& c : cases) EXPECT_EQ(GetPrivateProfileIntW(u"n", c.key, 99, kIni), c.want) << zu::ToUtf8(c.key);
}

TEST_F(ProfileTest, WritesKeepTheFileShapeAndEncoding) {
  // No file exists yet, so this first write has to create it along with the section.
  ASSERT_TRUE(WritePrivateProfileStringW(u"DeviceInfo", u"ModelName", u"M1", kIni));
  ASSERT_TRUE(WritePrivateProfileStringW(u"DeviceInfo", u"DeviceGroup", u"Ink", kIni));
  ASSERT_TRUE(WritePrivateProfileStringW(u"Directories", u"DataFolder", u"C:\\data", kIni));
  ASSERT_TRUE(WritePrivateProfileStringW(u"deviceinfo", u"MODELNAME", u"M2", kIni));  // keeps the stored spelling
  // The new key goes to the end of its own section, ahead of [Directories], and not to the end of
  // the file.
  ASSERT_TRUE(WritePrivateProfileStringW(u"DeviceInfo", u"Euro", u"\u20ac", kIni));
  EXPECT_EQ(Slurp(Linux()),
            "[DeviceInfo]\r\nModelName=M2\r\nDeviceGroup=Ink\r\nEuro=\x80\r\n[Directories]\r\nDataFolder=C:\\data\r\n");
  ASSERT_TRUE(WritePrivateProfileStringW(u"DeviceInfo", u"DeviceGroup", nullptr, kIni));  // null value: key goes
  ASSERT_TRUE(WritePrivateProfileStringW(u"Directories", nullptr, nullptr, kIni));       // null key: section goes
  ASSERT_TRUE(WritePrivateProfileStringW(u"Nothing", u"x", nullptr, kIni));              // deleting nothing is fine
  EXPECT_EQ(Slurp(Linux()), "[DeviceInfo]\r\nModelName=M2\r\nEuro=\x80\r\n");
}

TEST_F(ProfileTest, Utf16FilesStayUtf16) {
  // The length 20 is needed because of the zeros: ten characters of two bytes each. The value is
  // the byte pair 16 04, low byte first, which is U+0416.
  const std::string bom16 = std::string("\xFF\xFE", 2) + std::string("[\0s\0]\0\r\0\n\0k\0=\0\x16\x04\r\0\n\0", 20);
  Write(bom16);
  EXPECT_EQ(zu::ToUtf8(Get(u"s", u"k")), zu::ToUtf8(u"\u0416"));
  // This character does not exist in Windows-1252, so reading it back below shows that the file
  // was rewritten as UTF-16.
  ASSERT_TRUE(WritePrivateProfileStringW(u"s", u"n", u"\u4e2d", kIni));
  const std::string bytes = Slurp(Linux());
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
  EXPECT_EQ(zu::ToUtf8(Get(u"s", u"n")), zu::ToUtf8(u"\u4e2d"));
}

TEST_F(ProfileTest, SectionWritesAndNarrowForms) {
  Write("[a]\r\nx=1\r\n;note\r\n[b]\r\ny=2\r\n");
  // The list's second closing zero is the literal's own terminator. The old key x is replaced by
  // the new lines, while the comment line stays and ends up after them.
  ASSERT_TRUE(WritePrivateProfileSectionW(u"a", u"p=1\0q=2\0", kIni));
  EXPECT_EQ(Slurp(Linux()), "[a]\r\np=1\r\nq=2\r\n;note\r\n[b]\r\ny=2\r\n");
  // A null list removes the section together with its header.
  ASSERT_TRUE(WritePrivateProfileSectionW(u"b", nullptr, kIni));
  ASSERT_TRUE(WritePrivateProfileStringA("coverpage", "ZU_CPF_Sender_From", "Anna", "C:\\cfg\\config.ini"));
  char buf[32] = {};
  // The narrow forms follow the same rules: keys match in any case, and size 3 below leaves room
  // for "An" and the terminator.
  EXPECT_EQ(GetPrivateProfileStringA("coverpage", "zu_cpf_sender_from", "", buf, sizeof buf, "C:\\cfg\\config.ini"), 4u);
  EXPECT_STREQ(buf, "Anna");
  EXPECT_EQ(GetPrivateProfileStringA("coverpage", "ZU_CPF_Sender_From", "", buf, 3, "C:\\cfg\\config.ini"), 2u);
  EXPECT_STREQ(buf, "An");
}

TEST_F(ProfileTest, WriteFailures) {
  SetLastError(0xdeadbeef);
  // Writing may create a file but not the folder it belongs in.
  EXPECT_FALSE(WritePrivateProfileStringW(u"s", u"k", u"v", u"C:\\nofolder\\x.ini"));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  Write("[s]\r\nk=v\r\n");
  // Takes away write permission on the file while its folder stays writable; the write must still
  // be refused and the old bytes kept.
  std::filesystem::permissions(Linux(), std::filesystem::perms::owner_read);
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(WritePrivateProfileStringW(u"s", u"k", u"w", kIni));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(Slurp(Linux()), "[s]\r\nk=v\r\n");
  SetLastError(0xdeadbeef);
  // A null section lists all sections when reading, but is an invalid parameter when writing.
  EXPECT_FALSE(WritePrivateProfileStringW(nullptr, u"k", u"v", kIni));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // No temporary is left beside the file.
  size_t entries = 0;
  // The path of an entry is never empty, so each entry adds one, and config.ini must be the only
  // one.
  for (auto& e : std::filesystem::directory_iterator(zu::testing::Root() + "/c/cfg")) entries += !e.path().empty();
  EXPECT_EQ(entries, 1u);
}

TEST_F(ProfileTest, BareNamesLiveInTheWindowsFolder) {
  // The folder has to exist beforehand, since a write does not create it.
  std::filesystem::create_directories(zu::testing::Root() + "/c/Windows");
  // A name without any folder goes to C:\Windows and not to the current directory.
  ASSERT_TRUE(WritePrivateProfileStringW(u"s", u"k", u"v", u"bare.ini"));
  EXPECT_TRUE(std::filesystem::exists(zu::testing::Root() + "/c/Windows/bare.ini"));
}

}  // namespace
