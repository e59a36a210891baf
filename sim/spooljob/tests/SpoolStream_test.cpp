/*
 * Checks that a stream made by Writer comes back unchanged, and that damaged ones are refused.
 * Each check goes both ways: through Read in memory, and through Index and Load on a file, which
 * must agree with each other. Sample supplies the stream, and the damaged ones are made by cutting
 * or patching its bytes at fixed places, so a change to Sample's first or last record affects them
 * too.
 */
#include "sim/spooljob/SpoolStream.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

namespace zu::spooljob {
namespace {

// Every kind of record once, plus an empty page, which is valid and must not be dropped: five
// records in all.
std::vector<BYTE> Sample() {
  Writer w;
  w.DocumentName(u"Letter \u00e9");
  const char16_t text[] = u"a\tb";
  w.Escape(0x7000, text, 3 * 2);  // no terminator: the reader must keep exactly the bytes given
  w.Page({'B', 'M', 1, 2});
  w.Page({});
  w.EndDoc(kEndAborted);
  return w.Bytes();
}

TEST(SpoolStream, RoundTripKeepsEveryRecordExactly) {
  std::vector<Record> records;
  std::string error;
  ASSERT_TRUE(Read(Sample(), records, error)) << error;
  ASSERT_EQ(records.size(), 5u);
  EXPECT_EQ(records[0].documentName, u"Letter \u00e9");
  EXPECT_EQ(records[1].escape, 0x7000u);
  EXPECT_EQ(records[1].bytes, (std::vector<BYTE>{'a', 0, '\t', 0, 'b', 0}));
  EXPECT_EQ(records[2].bytes, (std::vector<BYTE>{'B', 'M', 1, 2}));
  EXPECT_TRUE(records[3].bytes.empty());
  EXPECT_EQ(records[4].kind, RecordKind::EndDoc);
  EXPECT_EQ(records[4].endFlags, kEndAborted);
}

// An unlinked temporary file holding the bytes, open for reading.
int FileWith(const std::vector<BYTE>& bytes) {
  char name[] = "/tmp/zu-spooljob-XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) return -1;
  // The file lives on until its descriptor is closed, so nothing stays behind in /tmp. FileSource
  // closes it.
  unlink(name);
  // Writing leaves the file position at the end, which does not matter because FileSource reads by
  // offset.
  if (!bytes.empty() && write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    close(fd);
    return -1;
  }
  return fd;
}

TEST(SpoolStream, AFileIsIndexedByItsHeadersAndEachRecordLoadedWhenWanted) {
  const std::vector<BYTE> stream = Sample();
  std::vector<Record> whole;
  std::string error;
  ASSERT_TRUE(Read(stream, whole, error)) << error;
  const FileSource file(FileWith(stream));
  ASSERT_TRUE(file.Valid());
  std::vector<RecordRef> refs;
  ASSERT_TRUE(Index(file, refs, error)) << error;
  ASSERT_EQ(refs.size(), whole.size());
  // Counts from the last record down to 0; the test comes before the decrement, so the unsigned
  // index does not wrap inside the loop.
  for (size_t i = refs.size(); i-- > 0;) {  // in any order
    Record r;
    ASSERT_TRUE(Load(file, refs[i], r, error)) << i << ": " << error;
    EXPECT_EQ(r.kind, whole[i].kind) << i;
    EXPECT_EQ(r.documentName, whole[i].documentName) << i;
    EXPECT_EQ(r.escape, whole[i].escape) << i;
    EXPECT_EQ(r.endFlags, whole[i].endFlags) << i;
    EXPECT_EQ(r.bytes, whole[i].bytes) << i;
  }
  // A record past what the file holds (a file cut after it was indexed) is an error, not a short record.
  Record r;
  // Starts 2 bytes before the end and asks for 8: the first pread gives 2, the next gives 0, and
  // ReadAt returns false.
  const RecordRef beyond{RecordKind::Page, stream.size() - 2, 8};
  EXPECT_FALSE(Load(file, beyond, r, error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(FileSource(-1).Valid());
}

TEST(SpoolStream, DamagedStreamsAreRefusedWithWhatWasRead) {
  const std::vector<BYTE> good = Sample();
  struct Case {
    const char* name;
    std::vector<BYTE> bytes;
  };
  // The closing ENDD record takes 12 bytes: tag, length and flags. Cutting 2 leaves its flags
  // incomplete; cutting 12 removes it whole, so the stream ends cleanly but without an end.
  std::vector<BYTE> truncated(good.begin(), good.end() - 2);
  std::vector<BYTE> noEnd(good.begin(), good.end() - 12);
  std::vector<BYTE> trailing = good;
  trailing.insert(trailing.end(), {'P', 'A', 'G', 'E', 0, 0, 0, 0});
  std::vector<BYTE> oversized = good;
  // The first record starts at byte 8, behind magic and version, so its length is in bytes 12 to
  // 15. They become 0x7FFFFFFF, above kMaxRecordBytes and beyond the stream's end.
  oversized[8 + 4] = 0xFF, oversized[8 + 5] = 0xFF, oversized[8 + 6] = 0xFF, oversized[8 + 7] = 0x7F;
  std::vector<BYTE> badTag = good;
  badTag[8] = 'X';
  std::vector<BYTE> badVersion = good;
  // The low byte of the version, which makes it 2.
  badVersion[4] = 2;
  const Case cases[] = {{"empty", {}},           {"truncated", truncated}, {"no end", noEnd},
                        {"after end", trailing}, {"oversized", oversized}, {"unknown tag", badTag},
                        {"version", badVersion}};
  for (const Case& c : cases) {
    std::vector<Record> records;
    std::string error;
    EXPECT_FALSE(Read(c.bytes, records, error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
    // Read from a file record by record, the same stream gives the same refusal.
    std::vector<RecordRef> refs;
    std::string fileError;
    const FileSource file(FileWith(c.bytes));
    ASSERT_TRUE(file.Valid()) << c.name;
    EXPECT_FALSE(Index(file, refs, fileError)) << c.name;
    EXPECT_EQ(fileError, error) << c.name;
    // Index stops at the same record as Read, so both report the same number before the fault.
    EXPECT_EQ(refs.size(), records.size()) << c.name;
  }
  std::vector<Record> records;
  std::string error;
  // Only ENDD is gone, so the name, the escape and both pages are still returned.
  ASSERT_FALSE(Read(noEnd, records, error));
  EXPECT_EQ(records.size(), 4u);  // the pages before the fault are still there for the caller to report
}

}  // namespace
}  // namespace zu::spooljob
