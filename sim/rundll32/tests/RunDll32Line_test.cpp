// The runner's reading of its command line.
#include <gtest/gtest.h>

#include "platform/base/Utf.h"
#include "sim/rundll32/RunDll32Line.h"

namespace {

// Each row is one command line with the parts expected of it; rows with ok false leave the parts
// empty because they are not compared. In the "text kept" row two blanks follow E: the first is
// the separator, the second already belongs to the text.
TEST(RunDll32LineTest, SplitsProgramLibraryEntryAndText) {
  struct Case {
    const char* name;
    std::u16string line;
    bool ok;
    std::u16string dll, entry, text;
  } cases[] = {
      {"plain", u"RunDLL32.exe C:\\x\\a.dll,RunDLLEntry 1\n2", true, u"C:\\x\\a.dll", u"RunDLLEntry", u"1\n2"},
      {"blanks in the path", u"RunDLL32.exe Z:\\my dir\\a b.dll,E text", true, u"Z:\\my dir\\a b.dll", u"E", u"text"},
      {"quoted library", u"\"C:\\Win dir\\rundll32.exe\" \"Z:\\a,b.dll\",E x", true, u"Z:\\a,b.dll", u"E", u"x"},
      {"text kept byte for byte", u"r Z:\\a.dll,E  \"q\" \\\\ \t end\t", true, u"Z:\\a.dll", u"E",
       u" \"q\" \\\\ \t end\t"},
      {"tab separator", u"r a.dll,E\tt", true, u"a.dll", u"E", u"t"},
      {"no text", u"r a.dll,E", true, u"a.dll", u"E", u""},
      {"no comma", u"r a.dll E x", false, u"", u"", u""},
      {"no entry", u"r a.dll, x", false, u"", u"", u""},
      {"nothing", u"r", false, u"", u"", u""},
      {"unclosed quote", u"r \"a.dll,E x", false, u"", u"", u""},
  };
  for (const Case& c : cases) {
    zu::rundll32::Line line;
    ASSERT_EQ(zu::rundll32::Parse(c.line, line), c.ok) << c.name;
    // A refused line can leave parts behind: for "r a.dll, x" Parse has stored a.dll before it
    // finds the entry empty.
    if (!c.ok) continue;
    EXPECT_EQ(line.dll, c.dll) << c.name << ": " << zu::ToUtf8(line.dll);
    EXPECT_EQ(line.entry, c.entry) << c.name;
    EXPECT_EQ(line.text, c.text) << c.name << ": " << zu::ToUtf8(line.text);
  }
}

}  // namespace
