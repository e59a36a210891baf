// File names of printers and the text form of the spooler's records.
#include "platform/spooler/SpoolText.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using zu::spool::FileNameOf;

// Letters are folded to upper case before escaping, and each escaped UTF-8 byte becomes % and two
// hex digits: é turns into É, U+00C9, and comes out as %C3%89. The percent sign is escaped as
// well, so the names "/" and "%2F" get different files.
TEST(SpoolText, NamesBecomeOnePlainFileName) {
  struct Case {
    const char* what;
    std::u16string name;
    std::string file;
  } cases[] = {
      {"plain", u"Fax", "FAX"},
      {"dot dot", u"..", "%2E%2E"},
      {"slash", u"a/b", "A%2FB"},
      {"server path", u"\\\\server\\queue", "%5C%5CSERVER%5CQUEUE"},
      {"control character", u"a\nb\x01", "A%0AB%01"},
      {"percent is escaped too", u"%41", "%2541"},
      {"non-ASCII letters fold", u"fax é", "FAX%20%C3%89"},
  };
  for (const auto& c : cases) {
    std::string file = FileNameOf(c.name);
    EXPECT_EQ(file, c.file) << c.what;
    // With no slash or dot the result can neither reach another folder nor be "..".
    EXPECT_EQ(file.find_first_of("/."), std::string::npos) << c.what;
  }
}

TEST(SpoolText, LetterCaseGivesTheSameFileAndLongNamesStayApart) {
  EXPECT_EQ(FileNameOf(u"Dovecast Fax"), FileNameOf(u"DOVECAST fax"));
  // Escaped in full, 220 slashes take 660 characters, and the two names differ only in the last
  // one, so a plain cut to 160 would merge them.
  std::u16string a(220, u'/'), b = a;
  b.back() = u'\\';
  EXPECT_LE(FileNameOf(a).size(), 160u);
  EXPECT_NE(FileNameOf(a), FileNameOf(b)) << "names cut to the same prefix keep a hash of the whole";
}

TEST(SpoolText, RecordsKeepEveryTextAndRefuseDamage) {
  zu::spool::RecordText r;
  // The lone surrogate has no valid UTF-8 form, so it needs an escape to survive the file.
  const std::u16string odd = u"line\nbreak \\ back \xD800 lone \xD83D\xDE00 pair";
  r.Put("Name", odd);
  r.PutNumber("Number", 4294967296ull);
  r.PutBytes("Bytes", {0, 0xff, 0x10});
  std::string file = r.Serialize("printer");
  // Three fields and the header make four; a raw line break from the text would make five.
  EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 4) << "one line per field and the header";

  zu::spool::RecordText back;
  ASSERT_TRUE(zu::spool::RecordText::Parse(file, "printer", back));
  std::u16string text;
  std::uint64_t n = 0;
  std::vector<BYTE> bytes;
  ASSERT_TRUE(back.Text("Name", text));
  EXPECT_EQ(text, odd);
  ASSERT_TRUE(back.Number("Number", n));
  EXPECT_EQ(n, 4294967296ull);
  // The 7 shows that a refused read leaves the caller's value alone.
  DWORD small = 7;
  EXPECT_FALSE(back.Number32("Number", small)) << "too big for 32 bits";
  EXPECT_EQ(small, 7u);
  ASSERT_TRUE(back.Bytes("Bytes", bytes));
  EXPECT_EQ(bytes, (std::vector<BYTE>{0, 0xff, 0x10}));

  struct Bad {
    const char* what;
    std::string file;
  } bad[] = {
      {"other kind", "ZuSpool 1 job\nName=x\n"},
      {"cut short", "ZuSpool 1 printer\nName=x"},
      {"line without key", "ZuSpool 1 printer\n=x\n"},
      {"no header", "Name=x\n"},
  };
  // "cut short" lacks just the final line break, which is how a partly written record is noticed.
  for (const auto& c : bad) EXPECT_FALSE(zu::spool::RecordText::Parse(c.file, "printer", back)) << c.what;
  std::u16string out = u"kept";
  EXPECT_FALSE(zu::spool::DecodeText("\\u12", out));
  EXPECT_FALSE(zu::spool::DecodeText("\xC3", out)) << "a cut UTF-8 sequence";
  EXPECT_EQ(out, u"kept");
}

}  // namespace
