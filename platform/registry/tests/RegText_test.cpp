/*
 * Checks the conversions between registry data and text, using only strings and byte vectors; no
 * key is opened. Key paths and command arguments are tested in one direction, from text to a root
 * and sub-key or to bytes. The export format is tested both ways: the table in FormCases fixes the
 * text for given bytes, and a second test sends the same table through FormatExportText and
 * ParseExportText and expects the bytes back. The remaining tests cover hand-written files,
 * refused files and the plain output meant for people.
 */
#include "platform/registry/RegText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/base/Utf.h"

namespace {

using zu::reg::TextKey;
using zu::reg::TextValue;

// Takes ints so that characters and numbers can be mixed in one list without narrowing errors.
std::vector<BYTE> B(std::initializer_list<int> b) {
  std::vector<BYTE> v;
  for (int x : b) v.push_back(static_cast<BYTE>(x));
  return v;
}

// Copies the UTF-16 units as they lie in memory and adds no terminator: W(u"abc") is six bytes. A
// case that needs the NUL passes a u16string with an explicit length, since a plain literal would
// be cut at its first NUL.
std::vector<BYTE> W(std::u16string_view s) {
  std::vector<BYTE> v(s.size() * 2);
  // An empty vector may have a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (!s.empty()) std::memcpy(v.data(), s.data(), v.size());
  return v;
}

// Bytes in decimal, for failure messages only.
std::string Printable(const std::vector<BYTE>& data) {
  std::string s;
  for (BYTE b : data) s += std::to_string(b) + " ";
  return s;
}

// Root names are accepted in the short and the long form and in any case, while the rest of the
// path keeps its spelling. HKLMX shows that the whole first name must match, not just its
// beginning.
TEST(RegText, KeyPaths) {
  struct Case {
    const char16_t* text;
    bool ok;
    HKEY root;
    const char16_t* sub;
  };
  const Case cases[] = {
      {u"HKCU\\Software\\Corvo\\Zu\\Logging", true, HKEY_CURRENT_USER, u"Software\\Corvo\\Zu\\Logging"},
      {u"hkey_local_machine\\SYSTEM", true, HKEY_LOCAL_MACHINE, u"SYSTEM"},
      {u"HKCR", true, HKEY_CLASSES_ROOT, u""},
      {u"HKEY_USERS\\.DEFAULT", true, HKEY_USERS, u".DEFAULT"},
      {u"HKLMX\\a", false, nullptr, u""},
      {u"Software\\Corvo", false, nullptr, u""},
      {u"", false, nullptr, u""},
  };
  for (const auto& c : cases) {
    HKEY root = nullptr;
    std::u16string sub;
    bool ok = zu::reg::ParseKeyPath(c.text, root, sub);
    EXPECT_EQ(ok, c.ok) << zu::ToUtf8(c.text);
    // After a refusal the two outputs are not looked at, so the table makes no promise about them.
    if (!ok) continue;
    EXPECT_EQ(root, c.root) << zu::ToUtf8(c.text);
    EXPECT_EQ(sub, c.sub) << zu::ToUtf8(c.text);
  }
  // The name given back is the long form.
  EXPECT_EQ(zu::reg::RootName(HKEY_CLASSES_ROOT), u"HKEY_CLASSES_ROOT");
}

TEST(RegText, DataFromArguments) {
  struct Case {
    const char* type;
    std::vector<std::string> args;
    bool ok;
    std::vector<BYTE> data;
  };
  // Pairs of neighbours mark the limits: 4294967295 is the largest number four bytes hold and
  // 4294967296 must fail instead of wrapping to 0. Strings gain a terminator, so "C:\Temp" is 7 +
  // 1 units or 16 bytes, and the list a, bc becomes a, NUL, b, c, NUL, NUL. An empty list item is
  // refused because its NUL would read as the end of the list. Binary digits may be separated
  // between bytes but not inside one, so "01,FF 10:20" is four bytes and "0 1" is an error.
  const Case cases[] = {
      {"dword", {"15"}, true, B({15, 0, 0, 0})},
      {"dword", {"0x0F"}, true, B({15, 0, 0, 0})},
      {"REG_DWORD", {"4294967295"}, true, B({255, 255, 255, 255})},
      {"dword", {"4294967296"}, false, {}},
      {"dword", {"-1"}, false, {}},
      {"dword", {"12abc"}, false, {}},
      {"dword", {"0x"}, false, {}},
      {"dword", {""}, false, {}},
      {"dword", {"1", "2"}, false, {}},
      {"qword", {"0xffffffffffffffff"}, true, B({255, 255, 255, 255, 255, 255, 255, 255})},
      {"qword", {"18446744073709551616"}, false, {}},
      {"sz", {"C:\\Temp"}, true, W(std::u16string(u"C:\\Temp\0", 8))},
      {"sz", {""}, true, B({0, 0})},
      {"sz", {"\xc3\xa9"}, true, B({0xe9, 0, 0, 0})},
      {"sz", {"\xff"}, false, {}},
      {"sz", {}, false, {}},
      {"expand_sz", {"%TEMP%"}, true, W(std::u16string(u"%TEMP%\0", 7))},
      {"multi_sz", {"a", "bc"}, true, W(std::u16string(u"a\0bc\0\0", 6))},
      {"multi_sz", {}, true, B({0, 0})},
      {"multi_sz", {"a", ""}, false, {}},
      {"binary", {"01ff"}, true, B({1, 255})},
      {"binary", {"01,FF 10:20"}, true, B({1, 255, 16, 32})},
      {"binary", {""}, true, {}},
      {"binary", {"1ff"}, false, {}},
      {"binary", {"zz"}, false, {}},
      {"binary", {"0 1"}, false, {}},
      {"none", {}, true, {}},
      {"none", {"00"}, true, B({0})},
  };
  for (const auto& c : cases) {
    DWORD type = 0;
    // The short and the REG_ spelling both have to give a type here; "dword" and "REG_DWORD" are
    // each in the table.
    ASSERT_TRUE(zu::reg::ParseTypeName(c.type, type)) << c.type;
    std::vector<BYTE> data;
    std::string error;
    std::string what = std::string(c.type) + " " + (c.args.empty() ? "(none)" : c.args[0]);
    DWORD e = zu::reg::DataFromArguments(type, c.args, data, error);
    EXPECT_EQ(e == ERROR_SUCCESS, c.ok) << what;
    if (e == ERROR_SUCCESS) {
      EXPECT_EQ(data, c.data) << what << ": " << Printable(data);
    } else {
      // Whatever is wrong with an argument, the caller gets this one number and a text that
      // explains it.
      EXPECT_EQ(e, ERROR_INVALID_DATA) << what;
      EXPECT_FALSE(error.empty()) << what;
    }
  }
  DWORD type = 0;
  EXPECT_FALSE(zu::reg::ParseTypeName("string", type));
}

// Values whose export form is chosen by their bytes; each must come back exactly.
struct FormCase {
  const char* what;
  DWORD type;
  std::vector<BYTE> data;
  const char* form;
};

// Built once on first use and shared by the two tests below, so a form added here is checked for
// its text and for its way back.
const std::vector<FormCase>& FormCases() {
  // The readable form is used only if it can give back the exact bytes; otherwise the bytes are
  // listed after the type number in hexadecimal. "abc" with its NUL is written as quoted text, but
  // without the NUL as hex(1):61,00,62,00,63,00. An inner NUL, a tab, an odd size or an unpaired
  // surrogate forces the same fallback. Numbers are written as values, so the qword bytes 1 to 8
  // appear as 0807060504030201, while a qword of four bytes becomes hex(b), type 11.
  static const std::vector<FormCase> cases = {
      {"string", REG_SZ, W(std::u16string(u"abc\0", 4)), "\"abc\""},
      {"quote and backslash", REG_SZ, W(std::u16string(u"a\"\\b\0", 5)), "\"a\\\"\\\\b\""},
      {"non-ASCII", REG_SZ, W(std::u16string(u"\u00e9\U0001F600\0", 4)), "\"\xc3\xa9\xf0\x9f\x98\x80\""},
      {"empty string", REG_SZ, B({0, 0}), "\"\""},
      {"no data at all", REG_SZ, {}, "hex(1):"},
      {"string without terminator", REG_SZ, W(u"abc"), "hex(1):61,00,62,00,63,00"},
      {"string with an inner NUL", REG_SZ, W(std::u16string(u"a\0b\0", 4)), "hex(1):61,00,00,00,62,00,00,00"},
      {"string with a tab", REG_SZ, W(std::u16string(u"a\tb\0", 4)), "hex(1):61,00,09,00,62,00,00,00"},
      {"string of odd size", REG_SZ, B({'a', 0, 0}), "hex(1):61,00,00"},
      {"unpaired surrogate", REG_SZ, W(std::u16string(u"\xd800\0", 2)), "hex(1):00,d8,00,00"},
      {"expand string", REG_EXPAND_SZ, W(std::u16string(u"%TEMP%\0", 7)), "expand:\"%TEMP%\""},
      {"list", REG_MULTI_SZ, W(std::u16string(u"a\0b c\0\0", 7)), "multi:\"a\",\"b c\""},
      {"empty list", REG_MULTI_SZ, B({0, 0}), "multi:"},
      {"list without its closing NUL", REG_MULTI_SZ, W(std::u16string(u"a\0", 2)), "hex(7):61,00,00,00"},
      {"list with an empty item", REG_MULTI_SZ, W(std::u16string(u"a\0\0b\0\0", 6)),
       "hex(7):61,00,00,00,00,00,62,00,00,00,00,00"},
      {"dword", REG_DWORD, B({0x0f, 0, 0, 0x80}), "dword:8000000f"},
      {"dword of two bytes", REG_DWORD, B({1, 2}), "hex(4):01,02"},
      {"qword", REG_QWORD, B({1, 2, 3, 4, 5, 6, 7, 8}), "qword:0807060504030201"},
      {"qword of four bytes", REG_QWORD, B({1, 0, 0, 0}), "hex(b):01,00,00,00"},
      {"binary", REG_BINARY, B({0, 0xff}), "hex:00,ff"},
      {"empty binary", REG_BINARY, {}, "hex:"},
      {"none", REG_NONE, B({7}), "hex(0):07"},
      {"unknown type", 0x12345, B({1}), "hex(12345):01"},
  };
  return cases;
}

TEST(RegText, ExportFormFollowsTheBytes) {
  for (const auto& c : FormCases()) EXPECT_EQ(zu::reg::FormatData(c.type, c.data), c.form) << c.what;
}

// Compares bytes and types, not text, so a form that looks right but parses to something slightly
// different fails here.
TEST(RegText, ExportThenParseGivesTheSameBytes) {
  TextKey key;
  key.root = HKEY_LOCAL_MACHINE;
  // The brackets and the non-ASCII letter are part of the name: the parser must not end the key
  // line at the first "]".
  key.path = u"Software\\Round \u00e9\\[x]";
  int n = 0;
  // The names va, vb and so on keep the values apart, and the index printed on failure leads back
  // to the row in the table.
  for (const auto& c : FormCases())
    key.values.push_back(
        TextValue{u"v" + std::u16string(1, static_cast<char16_t>(u'a' + n++)), false, c.type, c.data});
  key.values.push_back(TextValue{u"", false, REG_SZ, W(std::u16string(u"d\0", 2))});
  // A name with an equals sign, quotes and a backslash, the characters that have a meaning in the
  // line around it.
  key.values.push_back(TextValue{u"=\"quoted\\name\"", false, REG_DWORD, B({1, 0, 0, 0})});
  // A bare root with no path and no values must still produce a line of its own, or only one key
  // would come back.
  TextKey empty;
  empty.root = HKEY_CURRENT_USER;
  std::string text, error;
  ASSERT_EQ(zu::reg::FormatExportText({key, empty}, text, error), ERROR_SUCCESS) << error;
  std::vector<TextKey> back;
  ASSERT_EQ(zu::reg::ParseExportText(text, back, error), ERROR_SUCCESS) << error << "\n" << text;
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].root, HKEY_LOCAL_MACHINE);
  EXPECT_EQ(back[0].path, key.path);
  ASSERT_EQ(back[0].values.size(), key.values.size());
  for (size_t i = 0; i < key.values.size(); ++i) {
    EXPECT_EQ(back[0].values[i].name, key.values[i].name) << i;
    EXPECT_EQ(back[0].values[i].type, key.values[i].type) << i;
    EXPECT_EQ(back[0].values[i].data, key.values[i].data) << i << ": " << Printable(back[0].values[i].data);
  }
  EXPECT_EQ(back[1].root, HKEY_CURRENT_USER);
  EXPECT_TRUE(back[1].path.empty());
}

// A line break or control character in a name would break the line structure of the file. Data can
// fall back to the hex form, but names have no such form, so the whole export is refused.
TEST(RegText, NamesThatCannotBeWrittenAreRefused) {
  std::string text, error;
  TextKey badValue{HKEY_CURRENT_USER, u"Software", false, {TextValue{u"a\nb", false, REG_NONE, {}}}};
  EXPECT_EQ(zu::reg::FormatExportText({badValue}, text, error), ERROR_INVALID_DATA);
  // The message names the key that holds the bad value, so it can be found in a large export.
  EXPECT_NE(error.find("Software"), std::string::npos) << error;
  TextKey badKey{HKEY_CURRENT_USER, u"Soft\u0001ware", false, {}};
  EXPECT_EQ(zu::reg::FormatExportText({badKey}, text, error), ERROR_INVALID_DATA);
}

// Gathers the liberties of hand-edited files: a byte order mark, both kinds of line end, a
// comment, a blank line, indentation, spaces in a hex list, a dword of one digit and a last line
// without a line end.
TEST(RegText, ParseAcceptsTheFileAsPeopleWriteIt) {
  const std::string text =
      "\xEF\xBB\xBFZuRegistry 1\r\n"
      "; configuration for the logging\r\n"
      "\r\n"
      "[HKCU\\Software\\Corvo\\Zu\\Logging]\r\n"
      "  \"LogCategories\"=dword:f\r\n"
      "\"Blob\"=hex: 01, 02 ,03\r\n"
      "\"Old\"=-\r\n"
      "@=\"root value\"\r\n"
      "[-HKEY_LOCAL_MACHINE\\Software\\Stale]\n"
      "[HKLM\\Software\\Plain]";
  std::vector<TextKey> keys;
  std::string error;
  ASSERT_EQ(zu::reg::ParseExportText(text, keys, error), ERROR_SUCCESS) << error;
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys[0].root, HKEY_CURRENT_USER);
  ASSERT_EQ(keys[0].values.size(), 4u);
  // "f" is read as the number 15 and stored low byte first.
  EXPECT_EQ(keys[0].values[0].data, B({15, 0, 0, 0}));
  EXPECT_EQ(keys[0].values[1].data, B({1, 2, 3}));
  // A minus sign in place of the data marks the value for deletion; one after the opening bracket,
  // as in the next section, does so for the whole key.
  EXPECT_TRUE(keys[0].values[2].remove);
  EXPECT_EQ(keys[0].values[3].name, u"");
  EXPECT_TRUE(keys[1].remove);
  EXPECT_EQ(keys[1].path, u"Software\\Stale");
  EXPECT_FALSE(keys[2].remove);
}

TEST(RegText, ParseErrorsNameTheLine) {
  const std::string head = "ZuRegistry 1\n[HKCU\\Software\\X]\n";
  struct Case {
    const char* what;
    std::string text;
    const char* line;
  };
  // The limits come from the sizes: a dword has at most eight hexadecimal digits and a qword
  // sixteen, so nine and seventeen are refused. The row with the NUL gives its length of 14
  // explicitly, because a string made from the bare literal would stop at the NUL and test
  // something else. An empty file has no line to name, so its message has its own wording.
  const Case cases[] = {
      {"no header", "[HKCU\\Software]\n", "line 1:"},
      {"empty file", "", "the file does not start"},
      {"value before any key", "ZuRegistry 1\n\"a\"=dword:1\n", "line 2:"},
      {"unknown root", "ZuRegistry 1\n[HKXX\\Software]\n", "line 2:"},
      {"empty name in a key path", "ZuRegistry 1\n[HKCU\\a\\\\b]\n", "line 2:"},
      {"deleting a root", "ZuRegistry 1\n[-HKCU]\n", "line 2:"},
      {"value in a deleted key", "ZuRegistry 1\n[-HKCU\\a]\n\"v\"=-\n", "line 3:"},
      {"dword not hexadecimal", head + "\"a\"=dword:xyz\n", "line 3:"},
      {"dword of nine digits", head + "\"a\"=dword:123456789\n", "line 3:"},
      {"qword of seventeen digits", head + "\"a\"=qword:12345678901234567\n", "line 3:"},
      {"unterminated name", head + "\"a=dword:1\n", "line 3:"},
      {"unknown escape", head + "\"a\"=\"x\\ny\"\n", "line 3:"},
      {"text after the data", head + "\"a\"=\"x\" y\n", "line 3:"},
      {"half a byte", head + "\"a\"=hex:1\n", "line 3:"},
      {"bad type number", head + "\"a\"=hex(zz):01\n", "line 3:"},
      {"no equals sign", head + "\"a\" dword:1\n", "line 3:"},
      {"unknown data form", head + "\"a\"=string:x\n", "line 3:"},
      {"empty list item", head + "\"a\"=multi:\"x\",\"\"\n", "line 3:"},
      {"list without comma", head + "\"a\"=multi:\"x\"\"y\"\n", "line 3:"},
      {"not UTF-8", head + "\"a\"=\"\xff\"\n", "line 3:"},
      {"a line that is nothing", head + "junk\n", "line 3:"},
      {"a NUL in a value name", head + std::string("\"a\0b\"=dword:1\n", 14), "line 3:"},
      {"a control character in a key", "ZuRegistry 1\n[HKCU\\a\x01]\n", "line 2:"},
  };
  for (const auto& c : cases) {
    std::vector<TextKey> keys;
    std::string error;
    EXPECT_EQ(zu::reg::ParseExportText(c.text, keys, error), ERROR_INVALID_DATA) << c.what;
    // rfind from position 0 is a test for the beginning of the text; a line number further on
    // would not count.
    EXPECT_EQ(error.rfind(c.line, 0), 0u) << c.what << ": " << error;
    EXPECT_TRUE(keys.empty()) << c.what;
  }
}

// This form is for reading and cannot be turned back into the data: the terminator is dropped, so
// a string with one and a string without one print alike. Numbers are decimal, with byte 4 of a
// qword counting 2^32, which gives 4294967296. A dword of the wrong size is shown as bytes rather
// than as a number.
TEST(RegText, PlainDataForPeople) {
  EXPECT_EQ(zu::reg::PlainData(REG_SZ, W(std::u16string(u"C:\\x\0", 5))), "C:\\x\n");
  EXPECT_EQ(zu::reg::PlainData(REG_SZ, W(u"bare")), "bare\n");
  EXPECT_EQ(zu::reg::PlainData(REG_MULTI_SZ, W(std::u16string(u"a\0b\0\0", 5))), "a\nb\n");
  EXPECT_EQ(zu::reg::PlainData(REG_DWORD, B({0x0f, 0, 0, 0})), "15\n");
  EXPECT_EQ(zu::reg::PlainData(REG_QWORD, B({0, 0, 0, 0, 1, 0, 0, 0})), "4294967296\n");
  EXPECT_EQ(zu::reg::PlainData(REG_DWORD, B({1, 2})), "01 02\n");
  EXPECT_EQ(zu::reg::PlainData(REG_BINARY, B({0, 0xab})), "00 ab\n");
}

}  // namespace
