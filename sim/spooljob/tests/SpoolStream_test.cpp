#include "sim/spooljob/SpoolStream.h"

#include <gtest/gtest.h>

namespace zu::spooljob {
namespace {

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

TEST(SpoolStream, DamagedStreamsAreRefusedWithWhatWasRead) {
  const std::vector<BYTE> good = Sample();
  struct Case {
    const char* name;
    std::vector<BYTE> bytes;
  };
  std::vector<BYTE> truncated(good.begin(), good.end() - 2);
  std::vector<BYTE> noEnd(good.begin(), good.end() - 12);
  std::vector<BYTE> trailing = good;
  trailing.insert(trailing.end(), {'P', 'A', 'G', 'E', 0, 0, 0, 0});
  std::vector<BYTE> oversized = good;
  oversized[8 + 4] = 0xFF, oversized[8 + 5] = 0xFF, oversized[8 + 6] = 0xFF, oversized[8 + 7] = 0x7F;
  std::vector<BYTE> badTag = good;
  badTag[8] = 'X';
  std::vector<BYTE> badVersion = good;
  badVersion[4] = 2;
  const Case cases[] = {{"empty", {}},           {"truncated", truncated}, {"no end", noEnd},
                        {"after end", trailing}, {"oversized", oversized}, {"unknown tag", badTag},
                        {"version", badVersion}};
  for (const Case& c : cases) {
    std::vector<Record> records;
    std::string error;
    EXPECT_FALSE(Read(c.bytes, records, error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
  }
  std::vector<Record> records;
  std::string error;
  ASSERT_FALSE(Read(noEnd, records, error));
  EXPECT_EQ(records.size(), 4u);  // the pages before the fault are still there for the caller to report
}

}  // namespace
}  // namespace zu::spooljob
