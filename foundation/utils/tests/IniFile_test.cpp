/*
 * Exercises CIniFile on a temporary file, with Put and Raw reaching the same file directly through
 * the profile functions. Reads can thus be checked against text the class did not write, and
 * writes against text it did not read back. The typed reads share one rule: a missing or empty key
 * returns false and leaves the caller's variable alone. Text that is present but does not parse is
 * handled per type, which the case tables spell out. The remaining tests cover long values,
 * oversized numbers, narrow calls and bad paths.
 */
#include "foundation/utils/IniFile.h"

#include "platform/base/Utf.h"
#include "platform/file/FileSystem.h"
#include "platform/file/PathMap.h"
#include "platform/file/Profile.h"
#include "platform/testing/TestRoot.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

using ZuUtils::CIniFile;

namespace {

// The quotes make empty text and stray blanks visible in a failure message.
std::string Show(const std::u16string& text) { return "\"" + zu::ToUtf8(text) + "\""; }

class IniFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Only the folder exists at this point. SetFileName must accept a path whose file has not been
    // created; the first write creates it.
    m_wsPath = zu::ToWindowsPath(zu::testing::MakeTempDir("ini")) + u"\\t.ini";
    ASSERT_TRUE(m_ini.SetFileName(m_wsPath));
  }

  // Writes the raw text of a key, bypassing the class.
  void Put(LPCWSTR key, const std::u16string& value) {
    ASSERT_TRUE(WritePrivateProfileStringW(u"S", key, value.c_str(), m_wsPath.c_str()));
  }

  // The raw text of a key, or "<missing>".
  std::u16string Raw(LPCWSTR key) {
    WCHAR buffer[400];
    // The default text tells an absent key from one present with an empty value, which comes back
    // as "".
    GetPrivateProfileStringW(u"S", key, u"<missing>", buffer, 400, m_wsPath.c_str());
    return buffer;
  }

  std::u16string m_wsPath;
  CIniFile m_ini;
};

TEST_F(IniFileTest, FileNameEmptyIsRefusedAndTheOldPathKept) {
  EXPECT_EQ(m_ini.GetFileName(), m_wsPath);
  EXPECT_FALSE(m_ini.SetFileName(u""));
  EXPECT_EQ(m_ini.GetFileName(), m_wsPath);
  // A new object has no path until SetFileName succeeds.
  EXPECT_TRUE(CIniFile().GetFileName().empty());
}

TEST_F(IniFileTest, BoolAndYesNoTexts) {
  ASSERT_TRUE(m_ini.WriteBool(u"S", u"on", true));
  ASSERT_TRUE(m_ini.WriteBool(u"S", u"off", false));
  ASSERT_TRUE(m_ini.WriteYesNo(u"S", u"yes", 1));
  ASSERT_TRUE(m_ini.WriteYesNo(u"S", u"two", 2));
  EXPECT_EQ(Raw(u"on"), u"true");
  EXPECT_EQ(Raw(u"off"), u"false");
  EXPECT_EQ(Raw(u"yes"), u"Yes");
  EXPECT_EQ(Raw(u"two"), u"No") << "only 1 is Yes";

  // Each text is read both as a bool and as yes/no. Any non-empty text makes the read return true,
  // even if it is not recognized; the value is then false or 0. So "1" is not true for ReadBool,
  // and "true" is 0 for ReadYesNo.
  struct Case {
    const char16_t* text;
    bool boolValue;
    DWORD yesNo;
  } cases[] = {
      {u"true", true, 0}, {u"TRUE", true, 0}, {u"tRuE", true, 0}, {u"1", false, 0},    {u"yes", false, 1},
      {u"Yes", false, 1}, {u"YES", false, 1}, {u"No", false, 0},  {u"truex", false, 0}, {u"y", false, 0},
  };
  for (const auto& c : cases) {
    Put(u"k", c.text);
    // Starts as the opposite of the expected value, so a read that stores nothing is caught. The
    // 77 below does the same, being neither 0 nor 1.
    bool b = !c.boolValue;
    DWORD d = 77;
    EXPECT_TRUE(m_ini.ReadBool(u"S", u"k", b)) << Show(c.text);
    EXPECT_EQ(b, c.boolValue) << Show(c.text);
    EXPECT_TRUE(m_ini.ReadYesNo(u"S", u"k", d)) << Show(c.text);
    EXPECT_EQ(d, c.yesNo) << Show(c.text);
  }
}

TEST_F(IniFileTest, MissingOrEmptyValueIsAbsentAndLeavesTypedValuesAlone) {
  Put(u"empty", u"");
  // An empty value and a missing key must behave alike in every read form.
  for (LPCWSTR key : {u"empty", u"missing"}) {
    const std::string name = zu::ToUtf8(key);
    std::u16string text = u"old";
    EXPECT_FALSE(m_ini.ReadString(u"S", key, text)) << name;
    EXPECT_EQ(text, u"") << name << ": ReadString empties the value";
    text = u"default";
    EXPECT_FALSE(m_ini.ReadStringDefault(u"S", key, text)) << name;
    EXPECT_EQ(text, u"default") << name << ": ReadStringDefault keeps the caller's value";
    // The presets from here on are not the zero of their type, so a failed read that stored a
    // default would show.
    bool b = true;
    EXPECT_FALSE(m_ini.ReadBool(u"S", key, b)) << name;
    EXPECT_TRUE(b) << name;
    INT n = 5;
    EXPECT_FALSE(m_ini.ReadInt(u"S", key, n)) << name;
    EXPECT_EQ(n, 5) << name;
    double d = 2.5;
    EXPECT_FALSE(m_ini.ReadDouble(u"S", key, d)) << name;
    EXPECT_EQ(d, 2.5) << name;
    DWORD y = 9;
    EXPECT_FALSE(m_ini.ReadYesNo(u"S", key, y)) << name;
    EXPECT_EQ(y, 9u) << name;
    std::string narrow = "old";
    // The narrow read follows ReadString, not ReadStringDefault: it empties the caller's text on
    // failure.
    EXPECT_FALSE(m_ini.ReadStringA("S", zu::ToUtf8(key).c_str(), narrow)) << name;
    EXPECT_EQ(narrow, "") << name;
  }
  std::u16string text = u"x";
  EXPECT_TRUE(m_ini.WriteString(u"S", u"present", u"value"));
  EXPECT_TRUE(m_ini.ReadStringDefault(u"S", u"present", text));
  EXPECT_EQ(text, u"value");
}

TEST_F(IniFileTest, LongValuesAreReadWholeAcrossBufferGrowth) {
  // Around each 512-unit step of the buffer: the profile function signals a cut text with size - 1.
  for (size_t length : {510u, 511u, 512u, 1022u, 1023u, 1024u, 1500u, 5000u}) {
    std::u16string value;
    // The alphabet repeats every 26 characters, and 512 is not a multiple of 26. A piece lost or
    // doubled at a buffer step therefore changes the text.
    for (size_t i = 0; i < length; ++i) value += static_cast<char16_t>(u'a' + i % 26);
    ASSERT_TRUE(m_ini.WriteString(u"S", u"long", value)) << length;
    std::u16string read;
    EXPECT_TRUE(m_ini.ReadString(u"S", u"long", read)) << length;
    EXPECT_EQ(read.size(), length);
    EXPECT_EQ(read, value) << length;
    std::string narrow;
    EXPECT_TRUE(m_ini.ReadStringA("S", "long", narrow)) << length;
    // The letters are plain ASCII, so UTF-8 and code page 1252 give the same bytes.
    EXPECT_EQ(narrow, zu::ToUtf8(value)) << length;
  }
}

// Parsing stops at the first character that does not fit, so "12abc" gives 12. A result of 0
// counts as success only if the text is exactly "0": "0x10" stops at the x with 0 and returns
// false, as do "00" and "-0". Numbers out of range are clamped, so 99999999999 gives INT_MAX and
// still returns true.
TEST_F(IniFileTest, ReadIntAcceptsNumbersAndOnlyTheZeroWrittenAsZero) {
  struct Case {
    const char16_t* text;
    INT value;
    bool result;
  } cases[] = {
      {u"-42", -42, true}, {u"0", 0, true},        {u"abc", 0, false},     {u"12abc", 12, true},
      {u"00", 0, false},   {u"0x10", 0, false},    {u"-0", 0, false},      {u"+7", 7, true},
      {u"2147483647", INT_MAX, true},             {u"-2147483648", INT_MIN, true},
      {u"99999999999", INT_MAX, true},            {u"x1", 0, false},
  };
  for (const auto& c : cases) {
    Put(u"n", c.text);
    // Text that fails to parse overwrites this preset with 0, unlike a missing key, which leaves
    // the variable alone.
    INT n = 1234;
    EXPECT_EQ(m_ini.ReadInt(u"S", u"n", n), c.result) << Show(c.text);
    EXPECT_EQ(n, c.value) << Show(c.text) << ": the value is set in both cases";
  }
}

TEST_F(IniFileTest, NumbersWrittenAndReadBack) {
  ASSERT_TRUE(m_ini.WriteInt(u"S", u"min", INT_MIN));
  EXPECT_EQ(Raw(u"min"), u"-2147483648");
  ASSERT_TRUE(m_ini.WriteDouble(u"S", u"d", 1.5));
  // Doubles are stored in fixed notation with six decimals.
  EXPECT_EQ(Raw(u"d"), u"1.500000");
  double d = 0;
  EXPECT_TRUE(m_ini.ReadDouble(u"S", u"d", d));
  EXPECT_EQ(d, 1.5);

  // The zero rule of ReadInt holds here too: "0" succeeds, but "0.0" returns false although its
  // value is also 0. Exponents are understood and trailing text is ignored, so "3e2x" is 300.
  struct Case {
    const char16_t* text;
    double value;
    bool result;
  } cases[] = {
      {u"0", 0.0, true},  {u"0.0", 0.0, false}, {u"abc", 0.0, false},
      {u"-2.25", -2.25, true}, {u"3e2x", 300.0, true},
  };
  for (const auto& c : cases) {
    Put(u"d", c.text);
    double value = 99;
    EXPECT_EQ(m_ini.ReadDouble(u"S", u"d", value), c.result) << Show(c.text);
    EXPECT_EQ(value, c.value) << Show(c.text);
  }
}

TEST_F(IniFileTest, DoubleTooLongForItsBufferIsNotWritten) {
  // In fixed notation 1e300 takes 301 digits, a point and six decimals, 308 characters in all.
  EXPECT_FALSE(m_ini.WriteDouble(u"S", u"huge", 1e300)) << "301 digits do not fit 260 characters";
  // The failed write must leave no key behind, not even a shortened number.
  EXPECT_EQ(Raw(u"huge"), u"<missing>");
}

TEST_F(IniFileTest, StringFormsAndDelete) {
  const std::u16string object = u"object";
  EXPECT_TRUE(m_ini.WriteString(u"S", u"a", object));
  EXPECT_TRUE(m_ini.WriteString(u"S", u"b", std::u16string_view(u"view")));
  EXPECT_TRUE(m_ini.WriteString(u"S", u"c", u"pointer"));
  EXPECT_TRUE(m_ini.WriteStringA("S", "d", "narrow"));
  EXPECT_EQ(Raw(u"a"), u"object");
  EXPECT_EQ(Raw(u"b"), u"view");
  EXPECT_EQ(Raw(u"c"), u"pointer");
  EXPECT_EQ(Raw(u"d"), u"narrow");

  EXPECT_TRUE(m_ini.DeleteValue(u"S", u"a"));
  EXPECT_EQ(Raw(u"a"), u"<missing>");
  // Deleting one key must leave its neighbours in the section.
  EXPECT_EQ(Raw(u"b"), u"view");
  // A null key would remove the whole section through the profile function.
  EXPECT_FALSE(m_ini.DeleteValue(u"S", nullptr));
  EXPECT_EQ(Raw(u"b"), u"view");
}

TEST_F(IniFileTest, NarrowFormsUseThePathBelowU0100) {
  // The accented letter is U+00E9, which has a byte in code page 1252, so the path survives
  // conversion to narrow text.
  const std::u16string folder = zu::ToWindowsPath(zu::testing::MakeTempDir("ini")) + u"\\caf\u00E9";
  // The profile functions create a missing file but not a missing folder.
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  CIniFile ini;
  ASSERT_TRUE(ini.SetFileName(folder + u"\\n.ini"));
  // One value is written wide and read narrow, the next the other way round. Both succeed only if
  // the two forms reach the same file.
  ASSERT_TRUE(ini.WriteString(u"S", u"k", u"wide"));
  std::string value;
  EXPECT_TRUE(ini.ReadStringA("S", "k", value));
  EXPECT_EQ(value, "wide");
  EXPECT_TRUE(ini.WriteStringA("S", "n", "narrow"));
  std::u16string wide;
  EXPECT_TRUE(ini.ReadString(u"S", u"n", wide));
  EXPECT_EQ(wide, u"narrow");
}

TEST_F(IniFileTest, UnreadableOrUnwritableFileReportsFalse) {
  CIniFile ini;
  // Setting the path succeeds even though its folder is absent; the failure appears only when a
  // value is read, written or deleted.
  ASSERT_TRUE(ini.SetFileName(zu::ToWindowsPath(zu::testing::MakeTempDir("ini")) + u"\\missing\\x.ini"));
  std::u16string text;
  EXPECT_FALSE(ini.ReadString(u"S", u"k", text));
  EXPECT_FALSE(ini.WriteString(u"S", u"k", u"v")) << "the folder does not exist";
  EXPECT_FALSE(ini.WriteInt(u"S", u"k", 1));
  EXPECT_FALSE(ini.DeleteValue(u"S", u"k"));
}

}  // namespace
