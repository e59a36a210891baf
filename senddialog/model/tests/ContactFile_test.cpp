/*
 * Exercises the recent-recipients file from both ends: lists are saved and their raw bytes
 * inspected, and prepared bytes are loaded and the contacts compared. A test that needs files
 * makes its own temporary folder, reads and writes there through the Linux path, and hands the
 * list class the Windows form of the same path. Two tests go below the file: one feeds the decoder
 * directly, cut at each possible place, and the other parses the text of a single record.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/base/Utf.h"
#include "platform/base/WinError.h"
#include "platform/file/PathMap.h"
#include "platform/testing/TestRoot.h"
#include "senddialog/model/AddressBookContactList.h"
#include "senddialog/model/ContactFileCodec.h"

namespace {

using WindowsAddressBook::CAddressBookContactList;

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// Splits at CR LF only and drops a tail without one, so "a\r\nb" gives just "a". A lone LF stays
// inside its line, which lets the line counts below notice a wrong line end.
std::vector<std::string> Lines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < bytes.size()) {
    const size_t end = bytes.find("\r\n", pos);
    if (end == std::string::npos) break;
    lines.push_back(bytes.substr(pos, end - pos));
    pos = end + 2;
  }
  return lines;
}

struct Files {
  std::string dir = zu::testing::MakeTempDir("contacts");
  std::string Linux(const char* name) const { return dir + "/" + name; }
  // The list class takes Windows paths and the stream helpers Linux ones; both forms name the same
  // file in this folder.
  std::u16string Windows(const char* name) const { return zu::ToWindowsPath(Linux(name)); }
};

CAddressBookContact Person(std::u16string first, std::u16string last) {
  CAddressBookContact c;
  c.m_wsFirstName = std::move(first);
  c.m_wsLastName = std::move(last);
  return c;
}

TEST(ContactFileTest, TwoContactsAreThirtyLines) {
  Files files;
  CAddressBookContactList list;
  CAddressBookContact cafe = Person(u"Café", u"中");
  cafe.m_wsContactID = u"0";
  cafe.m_wsHomeFax = u"555-0100";
  const BYTE id[4] = {1, 2, 3, 4};
  cafe.SetEntryID(4, id);
  list.m_ContactList.push_back(cafe);
  list.m_ContactList.push_back(Person(u"Ann", u""));
  ASSERT_EQ(S_OK, list.SaveContactListToFile(files.Windows("r.dat")));

  const std::string bytes = ReadBytes(files.Linux("r.dat"));
  const std::vector<std::string> lines = Lines(bytes);
  // A record is a header, 13 field lines and an empty line, 15 in all. The second header is
  // therefore at index 15, and the closing empty lines are at 14 and 29.
  ASSERT_EQ(30u, lines.size());
  // Two bytes of CR LF per line must add up to the file size; a fragment after the last line end,
  // which Lines drops, would make the sums differ.
  EXPECT_EQ(bytes.size(), [&] { size_t n = 0; for (auto& l : lines) n += l.size() + 2; return n; }());
  EXPECT_EQ("[contact-info]", lines[0]);
  EXPECT_EQ("[contact-info]", lines[15]);
  EXPECT_EQ("", lines[14]);
  EXPECT_EQ("", lines[29]);
  EXPECT_EQ("Caf\xC3\xA9", lines[4]);
  EXPECT_EQ("\xE4\xB8\xAD", lines[5]);

  CAddressBookContactList back;
  ASSERT_EQ(S_OK, back.LoadContactListFromFile(files.Windows("r.dat")));
  ASSERT_EQ(2u, back.m_ContactList.size());
  const CAddressBookContact& first = back.m_ContactList.front();
  // Going by index compares the fields left empty as well as the four set above, so a value that
  // slipped into a neighbouring field would show.
  for (size_t i = 0; i < CAddressBookContact::kFieldCount; ++i)
    EXPECT_EQ(*cafe.Field(i), *first.Field(i)) << "field " << i;
  EXPECT_EQ(0u, first.m_cbEntryID) << "the identifier is not stored";
  EXPECT_EQ(u"Ann", back.m_ContactList.back().m_wsFirstName);
}

TEST(ContactFileTest, OutsideTheBasicPlaneAsPythonSurrogatePass) {
  Files files;
  CAddressBookContactList list;
  list.m_ContactList.push_back(Person(u"\U0001F600", u"x"));
  ASSERT_EQ(S_OK, list.SaveContactListToFile(files.Windows("s.dat")));
  const std::vector<std::string> lines = Lines(ReadBytes(files.Linux("s.dat")));
  ASSERT_GE(lines.size(), 5u);
  // U+1F600 is the pair D83D DE00. Each half is written by itself, as ED A0 BD and ED B8 80, where
  // ordinary UTF-8 would have F0 9F 98 80.
  EXPECT_EQ("\xED\xA0\xBD\xED\xB8\x80", lines[4]);

  // A file python wrote, per UTF-16 unit with surrogatepass; and one with the four-byte form.
  const std::string script =
      "import sys\n"
      "def enc(s):\n"
      "    u = s.encode('utf-16-le')\n"
      "    return b''.join(chr(int.from_bytes(u[i:i+2], 'little')).encode('utf-8', 'surrogatepass')"
      " for i in range(0, len(u), 2))\n"
      "fields = ['1', '', '', '\\U0001F600 \\u00e9', 'Lee'] + [''] * 8\n"
      "data = b'[contact-info]\\r\\n' + b''.join(enc(f) + b'\\r\\n' for f in fields) + b'\\r\\n'\n"
      "open(sys.argv[1], 'wb').write(data)\n"
      "open(sys.argv[2], 'wb').write(data.replace(enc('\\U0001F600'), '\\U0001F600'.encode('utf-8')))\n";
  WriteBytes(files.Linux("gen.py"), script);
  const std::string command = "python3 '" + files.Linux("gen.py") + "' '" + files.Linux("py.dat") + "' '" +
                              files.Linux("py4.dat") + "'";
  // Stops the test at once if the script fails: a file that does not exist loads with S_OK and no
  // contacts, so the checks below would fail for a misleading reason.
  ASSERT_EQ(0, std::system(command.c_str())) << "python3 is needed (scripts/deps.txt)";
  for (const char* name : {"py.dat", "py4.dat"}) {
    CAddressBookContactList back;
    ASSERT_EQ(S_OK, back.LoadContactListFromFile(files.Windows(name)));
    ASSERT_EQ(1u, back.m_ContactList.size()) << name;
    EXPECT_EQ(u"\U0001F600 \u00e9", back.m_ContactList.front().m_wsFirstName) << name;
    EXPECT_EQ(u"Lee", back.m_ContactList.front().m_wsLastName) << name;
  }
  CAddressBookContactList again;
  ASSERT_EQ(S_OK, again.LoadContactListFromFile(files.Windows("py.dat")));
  // Only the surrogate-half file can come back byte for byte. The four-byte file would be saved
  // with three-byte halves and so differ from what was read.
  ASSERT_EQ(S_OK, again.SaveContactListToFile(files.Windows("again.dat")));
  EXPECT_EQ(ReadBytes(files.Linux("py.dat")), ReadBytes(files.Linux("again.dat"))) << "loads and saves unchanged";
}

TEST(ContactFileTest, EmptyListLeavesTheFileAndEmptyPathFails) {
  Files files;
  WriteBytes(files.Linux("keep.dat"), "old content\r\n");
  CAddressBookContactList empty;
  // Saving an empty list succeeds and writes nothing, so contacts already on disk survive it.
  EXPECT_EQ(S_OK, empty.SaveContactListToFile(files.Windows("keep.dat")));
  EXPECT_EQ("old content\r\n", ReadBytes(files.Linux("keep.dat")));

  CAddressBookContactList one;
  one.m_ContactList.push_back(Person(u"A", u"B"));
  EXPECT_EQ(static_cast<HRESULT>(0x83E8C5E8), one.SaveContactListToFile(u""));
  EXPECT_EQ(static_cast<HRESULT>(0x83E8C5E8), one.LoadContactListFromFile(u""));
  // The failed load has still emptied the list, so a caller cannot count on its old contacts after
  // an error.
  EXPECT_TRUE(one.m_ContactList.empty());
}

TEST(ContactFileTest, SaveThatCannotOpenReportsTheError) {
  Files files;
  CAddressBookContactList one;
  one.m_ContactList.push_back(Person(u"A", u"B"));
  const HRESULT hr = one.SaveContactListToFile(files.Windows("missing-folder") + u"\\r.dat");
  EXPECT_TRUE(FAILED(hr)) << std::hex << hr;
  // The shift and mask keep the facility part of the HRESULT, so any Win32 code passes:
  // 0x80070003, for instance, gives 7.
  EXPECT_EQ(7u, (static_cast<DWORD>(hr) >> 16) & 0x1FFF) << "a Win32 error as HRESULT";
}

// A record begins at its header, so a header with nothing after it still gives one empty contact,
// while text with no header gives none. Damage stays local: the 0xFF byte becomes one U+FFFD
// inside its field and the third record is read as usual. In the last case the input ends inside a
// sequence and without a line end, yet the field is kept.
TEST(ContactFileTest, ReadingOddFiles) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::u16string> firstNames;  // one per record expected
  } cases[] = {
      {"empty file", "", {}},
      {"one empty line", "\r\n", {}},
      {"header only", "[contact-info]\r\n", {u""}},
      {"lone LF line ends", "[contact-info]\n1\n\n\nAnn\n", {u"Ann"}},
      {"lines before the first header", "x\n[contact-info]\n\n\nAnn\n", {u"Ann"}},
      {"a field that is a header ends the record",
       "[contact-info]\r\n1\r\n\r\n\r\nAnn\r\n[contact-info]\r\n2\r\n\r\n\r\nBob\r\n", {u"Ann", u"Bob"}},
      {"extra lines beyond 13 are ignored",
       "[contact-info]\n" + std::string(20, '\n') + "[contact-info]\n0\n\n\nZed\n", {u"", u"Zed"}},
      {"0xFF in record 2 of 3",
       "[contact-info]\n0\n\n\nA\n[contact-info]\n1\n\n\nB\xFF" "C\n[contact-info]\n2\n\n\nD\n",
       {u"A", u"B\uFFFDC", u"D"}},
      {"a cut sequence at the end", "[contact-info]\n0\n\n\nA\xE4\xB8", {u"A\uFFFD"}},
  };
  Files files;
  for (const Case& c : cases) {
    WriteBytes(files.Linux("odd.dat"), c.bytes);
    CAddressBookContactList list;
    ASSERT_EQ(S_OK, list.LoadContactListFromFile(files.Windows("odd.dat"))) << c.name;
    // The counts must agree before the loop, which indexes firstNames by the contact's position.
    ASSERT_EQ(c.firstNames.size(), list.m_ContactList.size()) << c.name;
    size_t i = 0;
    for (const CAddressBookContact& contact : list.m_ContactList)
      EXPECT_EQ(c.firstNames[i++], contact.m_wsFirstName) << c.name << ": got " << zu::ToUtf8(contact.m_wsFirstName);
  }
  CAddressBookContactList missing;
  missing.m_ContactList.push_back(Person(u"A", u"B"));
  // A file that is not there counts as an empty list, not as an error, and the contact put in
  // beforehand must be gone.
  EXPECT_EQ(S_OK, missing.LoadContactListFromFile(files.Windows("none.dat")));
  EXPECT_TRUE(missing.m_ContactList.empty());
}

TEST(ContactFileTest, LineBreakInAFieldIsWrittenAsASpace) {
  Files files;
  CAddressBookContactList list;
  // CR and LF each become one space, so "Lee\r\nX" comes back with two. Written raw, the line feed
  // would end the field early and push the later ones, such as the fax number, down a line.
  CAddressBookContact c = Person(u"Ann\nMarie", u"Lee\r\nX");
  c.m_wsHomeFax = u"555-0100";
  list.m_ContactList.push_back(c);
  ASSERT_EQ(S_OK, list.SaveContactListToFile(files.Windows("lf.dat")));
  EXPECT_EQ(15u, Lines(ReadBytes(files.Linux("lf.dat"))).size());
  CAddressBookContactList back;
  ASSERT_EQ(S_OK, back.LoadContactListFromFile(files.Windows("lf.dat")));
  ASSERT_EQ(1u, back.m_ContactList.size());
  EXPECT_EQ(u"Ann Marie", back.m_ContactList.front().m_wsFirstName);
  EXPECT_EQ(u"Lee  X", back.m_ContactList.front().m_wsLastName);
  EXPECT_EQ(u"555-0100", back.m_ContactList.front().m_wsHomeFax) << "later fields keep their place";
}

TEST(ContactFileTest, DecoderResumesAtEverySplit) {
  // The bytes hold sequences of one to four bytes, then two faults: FF starts no sequence, and C3
  // is cut short by Z. Each fault gives one U+FFFD, and Z is still read as itself.
  const std::string bytes = "A\xC3\xA9\xE4\xB8\xAD\xED\xA0\xBD\xED\xB8\x80\xF0\x9F\x98\x80\xFF\xC3Z";
  const std::u16string expected = u"A\u00E9\u4E2D\U0001F600\U0001F600\uFFFD\uFFFDZ";
  // The bound is inclusive, so the 19 bytes are tried at 20 splits, the first and last with one
  // empty buffer. A new decoder each time keeps state from leaking between splits.
  for (size_t split = 0; split <= bytes.size(); ++split) {
    WindowsAddressBook::CContactFileDecoder decoder;
    std::u16string out;
    decoder.Feed(bytes.data(), split, out);
    decoder.Feed(bytes.data() + split, bytes.size() - split, out);
    decoder.Finish(out);
    EXPECT_EQ(expected, out) << "split at " << split;
  }
  EXPECT_EQ("\xED\xA0\xBD\xED\xB8\x80", WindowsAddressBook::EncodeContactFileText(u"\U0001F600"));
}

TEST(AddressBookContactTest, DeserializeCountsLines) {
  CAddressBookContact c;
  c.m_wsEmailAddress = u"stale";
  // Too few lines give false, but the fields that were found are set and the rest emptied, so the
  // object is changed even on failure.
  EXPECT_FALSE(c.Deserialize(u"1\n2\n3"));
  EXPECT_EQ(u"3", c.m_wsTitle) << "a last line without its line feed counts";
  EXPECT_EQ(u"", c.m_wsEmailAddress);
  CAddressBookContact full;
  full.m_wsPrimaryFax = u"9";
  EXPECT_TRUE(c.Deserialize(full.Serialize()));
  EXPECT_EQ(u"9", c.m_wsPrimaryFax);
}

}  // namespace
