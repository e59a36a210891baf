// The text form: golden texts written from the grammar, round trips, and texts that must fail.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/CodePage.h"
#include "platform/base/Utf.h"
#include "printpath/settings/DovecastSettingsInfo.h"
#include "printpath/settings/SettingsFields.h"

namespace {

using namespace ZuDovecastBusinessLogicLib;

// The line feed goes after each entry, the last one included, because the reader rejects a final
// count line that lacks it. An empty vector gives an empty text.
std::u16string Lines(const std::vector<std::u16string>& lines) {
  std::u16string text;
  for (const std::u16string& line : lines) text += line + u'\n';
  return text;
}

// The 23 lines of a record with the defaults.
const std::vector<std::u16string> kEmptyLines = {
    u"", u"", u"", u"InkJet", u"", u"", u"", u"", u"", u"",    // printer .. file name
    u"0", u"0", u"0", u"1", u"0", u"4", u"0", u"0", u"-1", u"5",  // job id .. media size
    u"0",                                                          // recipients
    u"0", u"0",                                                    // scanned, cover
};

// One recipient takes 13 lines. The tick 4000000000 is above 2147483647, so it has to be read as
// an unsigned number.
std::vector<std::u16string> Block(const std::u16string& index, const std::u16string& status,
                                  const std::u16string& name, const std::u16string& company,
                                  const std::u16string& number) {
  return {index, u"1", u"4000000000", u"60", status, u"2", name, company, number, u"0", u"1", u"0", u"1"};
}

// A job with three recipients, two scanned pages and three cover pages.
std::vector<std::u16string> FullLines() {
  // The first 21 lines have the same layout as in kEmptyLines: ten strings, ten numbers, then the
  // recipient count at index 20. That count must match the number of blocks added below.
  std::vector<std::u16string> lines = {
      u"Fax Queue", u"Report.docx", u"USB\\VID_03F0&PID_1234\\CN12345", u"Tonerra", u"",
      u"jdoe", u"WORKGROUP", u"DESK-7", u"Report.docx", u"Report.docx",
      u"42", u"123456789", u"0", u"0", u"1", u"8", u"3", u"4", u"2", u"1",
      u"3"};
  // The blocks fill indexes 21 to 59, three times 13 lines. Between them they carry leading
  // spaces, an empty company, commas inside names and letters outside ASCII.
  for (auto block : {Block(u"0", u"8", u"  Smith, John", u"", u"555-1234"),
                     Block(u"1", u"6", u"Doe, Jane", u"Acme Ltd", u"+49 (30) 1234 R"),
                     Block(u"2", u"10", u"Üller", u"Éclair & Co", u"0,,99#")})
    lines.insert(lines.end(), block.begin(), block.end());
  // A list with entries is written as its count, one folder line and then the bare file names. An
  // empty list is just the count 0 with no folder line, as kEmptyLines shows.
  for (const char16_t* l : {u"2", u"C:\\ProgramData\\Scans", u"scan1.bmp", u"scan2.bmp", u"3",
                            u"C:\\Users\\jdoe\\Render", u"cover1.bmp", u"cover2.bmp", u"cover3.bmp"})
    lines.push_back(l);
  return lines;
}

// The fresh record fixes the defaults, and the used record shows that reading replaces old values.
// Serialize returns the same text that it puts in its argument.
TEST(DovecastSettingsTextTest, EmptyRecordIsTwentyThreeLines) {
  const std::u16string golden = Lines(kEmptyLines);
  CDovecastSettingsInfo fresh;
  std::u16string text;
  EXPECT_EQ(golden, fresh.Serialize(text));
  // Ten strings, ten numbers, the recipient count and two path counts make 23.
  EXPECT_EQ(23, std::count(text.begin(), text.end(), u'\n'));

  CDovecastSettingsInfo read;
  // A stale value must be overwritten by an empty line; a reader that skipped empty lines would
  // leave "old" here.
  read.m_wsPrinterName = u"old";
  ASSERT_TRUE(read.Deserialize(golden));
  EXPECT_EQ(u"", read.m_wsPrinterName);
  EXPECT_EQ(-1, read.m_nCurrentPage);
  EXPECT_EQ(golden, read.Serialize(text));
}

// Each value in FullLines is checked against the field it lands in, so swapping two lines in the
// reader shows up even if the writer swaps them too.
TEST(DovecastSettingsTextTest, GoldenTextReadsAndWritesBackByteForByte) {
  const std::u16string golden = Lines(FullLines());
  CDovecastSettingsInfo s;
  ASSERT_TRUE(s.Deserialize(golden));

  EXPECT_EQ(u"Fax Queue", s.m_wsPrinterName);
  EXPECT_EQ(u"Tonerra", s.m_wsDeviceType);
  EXPECT_EQ(u"WORKGROUP", s.m_wsFaxUserDomain);
  EXPECT_EQ(42u, s.m_dwJobId);
  EXPECT_EQ(123456789u, s.m_dwCreationTick);
  EXPECT_EQ(0, s.m_nDeviceFlag);
  EXPECT_EQ(1, s.m_bColor);
  EXPECT_EQ(8, s.m_nContrastIndex);
  EXPECT_EQ(3, s.m_nResolutionIndex);
  EXPECT_EQ(4, s.m_nPagesPerRecipient);
  EXPECT_EQ(2, s.m_nCurrentPage);
  EXPECT_EQ(1, s.m_nMediaSize);
  ASSERT_EQ(3u, s.m_vRecipients.size());
  const RecipientState& first = s.m_vRecipients[0];
  EXPECT_EQ(u"  Smith, John", first.m_wsName) << "leading spaces stay";
  EXPECT_EQ(u"", first.m_wsCompany) << "an empty company stays empty";
  // This value does not fit a signed 32-bit field.
  EXPECT_EQ(4000000000u, first.m_dwLastAttemptTick);
  EXPECT_EQ(60, first.m_nRetryDelay);
  // Status 8 and reason 2 of the first block are numeric values in the text, so renumbering these
  // constants changes what stored text means.
  EXPECT_EQ(kStatusRetryWait, first.m_nStatus);
  EXPECT_EQ(kReasonNoAnswer, first.m_nReason);
  EXPECT_EQ(1, first.m_bRetryCommand);
  EXPECT_EQ(1, first.m_bCancellable);
  EXPECT_EQ(u"+49 (30) 1234 R", s.m_vRecipients[1].m_wsFaxNumber);
  EXPECT_EQ(u"Éclair & Co", s.m_vRecipients[2].m_wsCompany);
  // The reader joins the folder line and each name with a backslash to get full paths again.
  EXPECT_EQ((std::vector<std::u16string>{u"C:\\ProgramData\\Scans\\scan1.bmp", u"C:\\ProgramData\\Scans\\scan2.bmp"}),
            s.m_vScannedFiles);
  ASSERT_EQ(3u, s.m_vCoverPageFiles.size());
  EXPECT_EQ(u"C:\\Users\\jdoe\\Render\\cover3.bmp", s.m_vCoverPageFiles[2]);

  std::u16string text;
  s.Serialize(text);
  // Comparing little-endian bytes checks each UTF-16 unit, the leading spaces and the final line
  // feed.
  EXPECT_EQ(zu::Utf16ToLeBytes(golden), zu::Utf16ToLeBytes(text));
}

// Starts from the golden record and changes three fields to values that are easy to lose: two
// negative numbers and a string with spaces at both ends.
TEST(DovecastSettingsTextTest, RecordRoundTripsThroughText) {
  CDovecastSettingsInfo s;
  ASSERT_TRUE(s.Deserialize(Lines(FullLines())));
  s.m_nCurrentPage = -1;
  s.m_vRecipients[1].m_nIndex = -7;
  // The space in front and the one behind must both survive, so string fields have to be read as
  // whole lines without trimming.
  s.m_wsDialingPrefix = u" 9, ";

  std::u16string text;
  s.Serialize(text);
  EXPECT_NE(std::u16string::npos, text.find(u"\n-1\n")) << "current page -1 as a minus sign and a 1";
  CDovecastSettingsInfo back;
  ASSERT_TRUE(back.Deserialize(text));
  // The two listings are compared as text, so a failure prints the fields that differ.
  EXPECT_EQ(DescribeSettings(s), DescribeSettings(back));
}

// The text has room for one folder per list, taken from the first path. D:\b\two.bmp therefore
// comes back as C:\a\two.bmp, and callers must keep the files of one list in one folder.
TEST(DovecastSettingsTextTest, PathsOfAListComeBackInTheFirstPathsFolder) {
  CDovecastSettingsInfo s;
  s.m_vScannedFiles = {u"C:\\a\\one.bmp", u"D:\\b\\two.bmp"};
  // Without a folder, the path must come back as the bare name, with no backslash put in front.
  s.m_vCoverPageFiles = {u"cover.bmp"};
  std::u16string text;
  CDovecastSettingsInfo back;
  ASSERT_TRUE(back.Deserialize(s.Serialize(text)));
  EXPECT_EQ((std::vector<std::u16string>{u"C:\\a\\one.bmp", u"C:\\a\\two.bmp"}), back.m_vScannedFiles);
  EXPECT_EQ(std::vector<std::u16string>{u"cover.bmp"}, back.m_vCoverPageFiles) << "a name without a folder";
}

// The reader finds fields by counting lines, so the writer turns a line feed inside a string into
// a space. Written raw, the one in the name would put 5551234 in the company line and move 999 on
// to a numeric field.
TEST(DovecastSettingsTextTest, LineFeedInsideAStringKeepsLaterLinesInPlace) {
  CDovecastSettingsInfo s;
  s.m_wsDocumentName = u"two\nlines";
  s.m_vRecipients.resize(1);
  s.m_vRecipients[0].m_wsName = u"A\n5551234";
  s.m_vRecipients[0].m_wsFaxNumber = u"999";
  std::u16string text;
  s.Serialize(text);
  // The 23 lines of a record without recipients plus the 13 of one block make 36; an unreplaced
  // line feed would raise the count.
  EXPECT_EQ(23 + 13, std::count(text.begin(), text.end(), u'\n')) << "one line a field";
  CDovecastSettingsInfo back;
  ASSERT_TRUE(back.Deserialize(text));
  EXPECT_EQ(u"two lines", back.m_wsDocumentName);
  EXPECT_EQ(u"A 5551234", back.m_vRecipients[0].m_wsName);
  EXPECT_EQ(u"999", back.m_vRecipients[0].m_wsFaxNumber);
}

// Each text breaks one rule of the grammar. Beyond the false result, the record must not have
// grown to match a count that the text does not back up.
TEST(DovecastSettingsTextTest, TextsThatFail) {
  std::u16string emptyRecord = Lines(kEmptyLines);
  std::vector<std::u16string> oneBlockCountThree = FullLines();
  // Erases indexes 34 to 59, the second and third blocks. The count still says 3, so the reader
  // meets the scanned list where it expects the second recipient.
  oneBlockCountThree.erase(oneBlockCountThree.begin() + 21 + 13, oneBlockCountThree.begin() + 21 + 39);
  std::vector<std::u16string> bigCount = kEmptyLines;
  // The largest unsigned 64-bit value is a readable number, so the failure has to come from the
  // missing blocks. Reserving space for that count up front would be fatal.
  bigCount[20] = u"18446744073709551615";
  std::vector<std::u16string> bigPathCount = kEmptyLines;
  // Index 21 is the count of scanned files; no folder line or names follow to match it.
  bigPathCount[21] = u"4000000000";
  // The lines come in by value, so each case changes a private copy and kEmptyLines stays as it
  // is.
  auto with = [](std::vector<std::u16string> lines, size_t at, const std::u16string& value) {
    lines[at] = value;
    return Lines(lines);
  };
  // Index 10 is the unsigned job id, which takes neither letters nor a minus sign. Index 14 is a
  // signed field, where 2147483648 is one past the largest value. Index 20 is the recipient count,
  // and twenty nines exceed even 64 bits.
  struct Case {
    const char* name;
    std::u16string text;
  } cases[] = {
      {"empty text", u""},
      {"final count line without its line feed", emptyRecord.substr(0, emptyRecord.size() - 1)},
      {"count 3 with one recipient block", Lines(oneBlockCountThree)},
      {"text ends inside the numbers", Lines({u"p", u"d", u"i", u"t", u"", u"", u"", u"", u"", u"", u"1"})},
      {"non-number for the job id", with(kEmptyLines, 10, u"abc")},
      {"negative job id", with(kEmptyLines, 10, u"-1")},
      {"signed field out of range", with(kEmptyLines, 14, u"2147483648")},
      {"recipient count larger than the text", Lines(bigCount)},
      {"recipient count beyond 64 bits", with(kEmptyLines, 20, u"99999999999999999999")},
      {"path count larger than the text", Lines(bigPathCount)},
  };
  for (const Case& c : cases) {
    CDovecastSettingsInfo s;
    EXPECT_FALSE(s.Deserialize(c.text)) << c.name;
    // The text with a single complete block may leave one recipient behind. More than one would
    // mean that entries were created from the count and not from the lines.
    EXPECT_LE(s.m_vRecipients.size(), 1u) << c.name;
    EXPECT_TRUE(s.m_vScannedFiles.empty()) << c.name;
  }
}

// Cut at every offset: only a cut inside the last file name reads (that line may end without its line feed),
// and no cut makes more entries or paths than the text holds.
TEST(DovecastSettingsTextTest, EveryCutOfATextFailsCleanly) {
  const std::u16string golden = Lines(FullLines());
  // The search starts at size - 2 to step over the final line feed, so it finds the one before the
  // last name. Adding 1 gives the offset where cover3.bmp starts.
  const size_t lastLine = golden.rfind(u'\n', golden.size() - 2) + 1;
  for (size_t cut = 0; cut < golden.size(); ++cut) {
    CDovecastSettingsInfo s;
    const bool ok = s.Deserialize(golden.substr(0, cut));
    // A cut exactly at lastLine leaves no character of the name, and reading that line fails. The
    // ten cuts after it leave "c" up to "cover3.bmp", which read as names because a file name
    // cannot be told from a shortened one.
    EXPECT_EQ(cut > lastLine, ok) << "cut at " << cut;
    EXPECT_LE(s.m_vRecipients.size(), 3u) << "cut at " << cut;
    EXPECT_LE(s.m_vScannedFiles.size(), 2u) << "cut at " << cut;
    EXPECT_LE(s.m_vCoverPageFiles.size(), 3u) << "cut at " << cut;
  }
}

// Deserialize writes straight into the record and does not roll back. After a false result the
// record is a mix of new and old values, so a caller that needs the old ones must read into a
// separate record.
TEST(DovecastSettingsTextTest, FieldsReadBeforeAFailureStayChanged) {
  std::vector<std::u16string> lines = FullLines();
  lines[15] = u"x";  // contrast index
  CDovecastSettingsInfo s;
  // The path lists come after the bad line, so this old entry must still be there at the end.
  s.m_vScannedFiles = {u"C:\\old\\kept.bmp"};
  EXPECT_FALSE(s.Deserialize(Lines(lines)));
  EXPECT_EQ(u"Fax Queue", s.m_wsPrinterName);
  EXPECT_EQ(1, s.m_bColor) << "the line before the bad one";
  // 4 is the default from a new record: a number that cannot be read leaves its field alone.
  EXPECT_EQ(4, s.m_nContrastIndex) << "the bad line";
  // The text holds 3 for this field, but reading stopped one line earlier, so the default 0
  // remains.
  EXPECT_EQ(0, s.m_nResolutionIndex) << "after the failure";
  EXPECT_TRUE(s.m_vRecipients.empty());
  EXPECT_EQ(std::vector<std::u16string>{u"C:\\old\\kept.bmp"}, s.m_vScannedFiles);
}

// Two recipients read into a record with three: the reader overwrites two and keeps the third, assignment
// drops it.
TEST(DovecastSettingsTextTest, SurplusRecipientsStayUnderDeserializeAndGoUnderAssignment) {
  CDovecastSettingsInfo three;
  ASSERT_TRUE(three.Deserialize(Lines(FullLines())));
  // Differs from three in a dropped last recipient and a new first name, so the checks can tell
  // overwritten entries from kept ones.
  CDovecastSettingsInfo two = three;
  two.m_vRecipients.pop_back();
  two.m_vRecipients[0].m_wsName = u"New";
  std::u16string text;
  two.Serialize(text);

  // The target starts with three recipients and the text holds two. Whoever reads into a used
  // record has to expect leftover entries past the count in the text.
  CDovecastSettingsInfo target = three;
  ASSERT_TRUE(target.Deserialize(text));
  ASSERT_EQ(3u, target.m_vRecipients.size());
  EXPECT_EQ(u"New", target.m_vRecipients[0].m_wsName);
  EXPECT_EQ(u"Üller", target.m_vRecipients[2].m_wsName) << "the third as it was";

  // The same data through operator= gives exactly the source's recipients, so assignment is the
  // way to replace a whole record.
  CDovecastSettingsInfo assigned = three;
  assigned = two;
  ASSERT_EQ(2u, assigned.m_vRecipients.size());
  EXPECT_EQ(u"New", assigned.m_vRecipients[0].m_wsName);
  EXPECT_EQ(DescribeSettings(two), DescribeSettings(assigned));
}

// operator= leaves the target's m_bCancelRefused as it was, whether the source has it set or
// clear, while the copy constructor takes it over. Swapping one for the other in calling code
// changes the flag.
TEST(DovecastSettingsTextTest, AssignmentKeepsTheCancelRefusedFlag) {
  CDovecastSettingsInfo source;
  source.m_bCancelRefused = true;
  source.m_dwJobId = 9;
  CDovecastSettingsInfo target;
  target = source;
  EXPECT_FALSE(target.m_bCancelRefused) << "not in the text form";
  EXPECT_EQ(9u, target.m_dwJobId);
  target.m_bCancelRefused = true;
  // A default record resets the job id from 9 to 0, yet the flag set just above stays.
  target = CDovecastSettingsInfo();
  EXPECT_TRUE(target.m_bCancelRefused);
  EXPECT_EQ(0u, target.m_dwJobId);
  EXPECT_TRUE(CDovecastSettingsInfo(source).m_bCancelRefused) << "copy construction copies every field";

  // Assigning a record to itself must leave its fields intact, which an operator= that clears the
  // target first would break.
  CDovecastSettingsInfo& self = target;
  target = self;
  EXPECT_EQ(0u, target.m_dwJobId);
}

// Nothing separates the records. The counts inside each one tell the reader where it ends, so one
// wrong count would also spoil the records after it.
TEST(DovecastSettingsTextTest, RecordsFollowOneAnotherInOneText) {
  CDovecastSettingsInfo a, b;
  a.m_dwJobId = 1;
  b.m_dwJobId = 2;
  b.m_vRecipients.resize(2);
  std::u16string ta, tb;
  a.Serialize(ta);
  b.Serialize(tb);
  std::vector<CDovecastSettingsInfo> records;
  ASSERT_TRUE(ReadSettingsRecords(ta + tb, records));
  ASSERT_EQ(2u, records.size());
  EXPECT_EQ(1u, records[0].m_dwJobId);
  EXPECT_EQ(2u, records[1].m_vRecipients.size());
  records.clear();
  // The first 30 units of tb are 16 for the ten strings and 14 for seven numbers. The second
  // record thus breaks off after its resolution index, while the first one is already stored.
  EXPECT_FALSE(ReadSettingsRecords(ta + tb.substr(0, 30), records));
  EXPECT_EQ(1u, records.size()) << "the record before the cut one";
  records.clear();
  EXPECT_FALSE(ReadSettingsRecords(u"", records)) << "an empty text holds no record";
  EXPECT_TRUE(records.empty());
}

TEST(SettingsFieldsTest, ListingShowsControlCharactersInsideStrings) {
  CDovecastSettingsInfo s;
  // The explicit length keeps the zero inside the string; built from the bare literal, it would
  // end after the A.
  s.m_wsPrinterName = std::u16string(u"A\0B", 3);
  // Covers a tab, an escape, 7F and 85, which are replaced, and an accented letter and a
  // backslash, which are not. Since the backslash is not doubled, the listing is for reading and
  // cannot be parsed back without doubt.
  s.m_wsDocumentName = u"tab\there\x1B[2J\x7F\x85 \u00e9\\";
  RecipientState r;
  r.m_wsName = std::u16string(u"\0", 1);
  s.m_vRecipients.push_back(r);
  s.m_vScannedFiles.push_back(u"C:\\s\\a\rb.bmp");
  const std::string listing = DescribeSettings(s);
  for (const char* expected : {"printer: A\\u0000B\n", "document: tab\\u0009here\\u001B[2J\\u007F\\u0085 \xC3\xA9\\\n",
                               "    name: \\u0000\n", "  C:\\s\\a\\u000Db.bmp\n", "cover page files: 0\n"})
    EXPECT_NE(std::string::npos, listing.find(expected)) << expected << " in\n" << listing;
  // A raw zero would cut the listing short for code that treats it as a C string.
  EXPECT_EQ(std::string::npos, listing.find('\0'));
}

}  // namespace
