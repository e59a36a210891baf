/*
 * Checks the byte form of a hive in memory, without touching the registry folder. One group of
 * helpers builds a Hive object that goes through SerializeHive and back through ParseHive. Another
 * writes key records byte by byte, so that a test can state counts, lengths and orders that a Hive
 * object would not produce. Such payloads pass through Seal first, which gives them a proper
 * header, so a refusal comes from the payload's own content and not from the seal.
 */
#include "platform/registry/HiveFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/registry/Registry.h"

namespace {

using zu::reg::Hive;
using zu::reg::Key;

// Inserts the key at the place SubkeyPosition gives, because sub-keys are kept sorted and
// ParseHive refuses a file in which they are not. The returned pointer stays valid after the move,
// and after later insertions, since the vector holds unique_ptrs and only those change place.
Key* AddKey(Key& parent, std::u16string name, std::uint64_t id) {
  auto k = std::make_unique<Key>();
  k->name = std::move(name);
  k->id = id;
  // The time depends on the id, so a mix-up of records shows in the result: key 5 must come back
  // with 0x01D7000000000005.
  k->lastWrite = 0x01D7000000000000ull + id;
  Key* raw = k.get();
  parent.subkeys.insert(parent.subkeys.begin() + static_cast<std::ptrdiff_t>(parent.SubkeyPosition(raw->name)),
                        std::move(k));
  return raw;
}

Hive SampleHive() {
  Hive h;
  h.generation = 0x1122334455667788ull;
  h.sequence = 42;
  // Above the highest id used below, which is 7.
  h.nextId = 10;
  Key* sw = AddKey(*h.root, u"Software", 2);
  Key* log = AddKey(*AddKey(*AddKey(*sw, u"Corvo", 3), u"Zu", 4), u"Logging", 5);
  log->values.push_back({u"LogCategories", REG_DWORD, {0x0f, 0, 0, 0}});
  // An empty name is the key's default value. The value after it has a type with no constant and
  // no data, so the round trip also covers what the registry does not interpret.
  log->values.push_back({u"", REG_SZ, {'d', 0, 0, 0}});
  log->values.push_back({u"\u00e9\u4e2d", 0x12345, {}});
  AddKey(*sw, u"alpha", 6);
  AddKey(*sw, u"\u00c9t\u00e9", 7);
  return h;
}

// Little-endian fields for hand-made payloads.
void U32(std::string& s, std::uint32_t v) {
  // Low byte first: 0x00000102 is written as 02 01 00 00.
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
}
void U64(std::string& s, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
}
// The length counts UTF-16 units, not bytes, and no terminator follows. "v" becomes 01 00 00 00 76
// 00.
void Name(std::string& s, std::u16string_view n) {
  U32(s, static_cast<std::uint32_t>(n.size()));
  for (char16_t c : n) {
    s.push_back(static_cast<char>(c & 0xff));
    s.push_back(static_cast<char>(c >> 8));
  }
}
// A key record's head: id, time, name, then the caller adds values and sub-keys.
std::string KeyHead(std::u16string_view name, std::uint64_t id = 1) {
  // The caller must add the value count with its values and then the sub-key count with its
  // sub-keys, in this order, or the record does not parse.
  std::string s;
  U64(s, id);
  U64(s, 0);
  Name(s, name);
  return s;
}
std::string EmptyKey(std::u16string_view name, std::uint64_t id) {
  std::string s = KeyHead(name, id);
  U32(s, 0);
  U32(s, 0);
  return s;
}

// The header values are fixed, whatever ids the payload holds. The 512-level chain uses ids up to
// 513, above this nextId, and is still expected to parse.
std::string Seal(const std::string& payload) {
  zu::reg::HiveHeader h;
  h.generation = 1;
  h.sequence = 1;
  h.nextId = 100;
  return zu::reg::SealHive(h, payload);
}

TEST(HiveFile, RoundTripKeepsEverything) {
  Hive h = SampleHive();
  std::string bytes = zu::reg::SerializeHive(h);
  Hive back;
  ASSERT_TRUE(zu::reg::ParseHive(bytes, back));
  EXPECT_EQ(back.generation, h.generation);
  EXPECT_EQ(back.sequence, 42u);
  EXPECT_EQ(back.nextId, 10u);
  // Comparing the bytes of a second serialization covers the fields that are not checked one by
  // one.
  EXPECT_EQ(zu::reg::SerializeHive(back), bytes);
  // The path is spelled in other cases than SampleHive uses, so this also shows that Find ignores
  // case.
  const Key* log = back.Find({u"SOFTWARE", u"corvo", u"ZU", u"logging"});
  ASSERT_NE(log, nullptr);
  EXPECT_EQ(log->id, 5u);
  EXPECT_EQ(log->lastWrite, 0x01D7000000000005ull);
  ASSERT_EQ(log->values.size(), 3u);
  EXPECT_EQ(log->values[2].name, u"\u00e9\u4e2d");
  EXPECT_EQ(log->values[2].type, 0x12345u);
}

TEST(HiveFile, EveryTruncationAndEveryFlippedByteIsRefused) {
  std::string bytes = zu::reg::SerializeHive(SampleHive());
  for (size_t len = 0; len < bytes.size(); ++len) {
    Hive h = SampleHive();
    EXPECT_FALSE(zu::reg::ParseHive(std::string_view(bytes).substr(0, len), h)) << "cut at " << len;
    EXPECT_EQ(h.sequence, 42u) << "a refused file leaves the hive as it was";
  }
  for (size_t pos = 0; pos < bytes.size(); ++pos) {
    std::string bad = bytes;
    // XOR with 0x20 changes one bit whatever the byte was, so no round of the loop tests an
    // unchanged file.
    bad[pos] = static_cast<char>(bad[pos] ^ 0x20);
    Hive h;
    EXPECT_FALSE(zu::reg::ParseHive(bad, h)) << "byte " << pos << " flipped";
  }
  Hive h;
  EXPECT_FALSE(zu::reg::ParseHive(bytes + "x", h)) << "a byte too many";
}

TEST(HiveFile, WellSealedButMalformedPayloadsAreRefused) {
  auto withSubkeys = [](std::initializer_list<std::string> subs) {
    std::string s = KeyHead(u"");
    U32(s, 0);
    U32(s, static_cast<std::uint32_t>(subs.size()));
    for (auto& k : subs) s += k;
    return s;
  };
  // The payload ends right after the count, so the parser has to compare a count with the bytes
  // left before it relies on it.
  std::string hugeValueCount = KeyHead(u"");
  U32(hugeValueCount, 0xFFFFFFFFu);
  std::string hugeData = KeyHead(u"");
  U32(hugeData, 1);
  Name(hugeData, u"v");
  U32(hugeData, REG_BINARY);
  U32(hugeData, 0x7FFFFFFFu);
  // One character over the limit of 255; the value name below is likewise one over 16383. The rest
  // of both records is well formed, so only the length can cause the refusal.
  std::string longName = withSubkeys({EmptyKey(std::u16string(256, u'k'), 2)});
  std::string longValueName = KeyHead(u"");
  U32(longValueName, 1);
  Name(longValueName, std::u16string(16384, u'v'));
  U32(longValueName, REG_NONE);
  U32(longValueName, 0);
  U32(longValueName, 0);
  // A chain of keys `levels` deep below the root: each record opens the next one.
  auto chain = [](int levels) {
    std::string s;
    // Sub-keys come last in a record, so nesting is plain appending: chain(2) is the root with
    // count 1, "d" with count 1 and "d" with count 0. That makes levels + 1 records.
    for (int i = 0; i <= levels; ++i) {
      s += KeyHead(i == 0 ? u"" : u"d", static_cast<std::uint64_t>(i + 1));
      U32(s, 0);
      U32(s, i == levels ? 0 : 1);
    }
    return s;
  };
  struct Case {
    const char* what;
    std::string payload;
  };
  // Order and equality ignore case: "b" before "A" is out of order, and "a" with "A" is the same
  // name twice.
  const Case cases[] = {
      {"empty payload", ""},
      {"value count beyond the file", hugeValueCount},
      {"data size beyond the file", hugeData},
      {"key name over 255 characters", longName},
      {"value name over 16383 characters", longValueName},
      {"sub-keys out of order", withSubkeys({EmptyKey(u"b", 2), EmptyKey(u"A", 3)})},
      {"the same sub-key twice", withSubkeys({EmptyKey(u"a", 2), EmptyKey(u"A", 3)})},
      {"a sub-key without a name", withSubkeys({EmptyKey(u"", 2)})},
      {"a backslash in a name", withSubkeys({EmptyKey(u"a\\b", 2)})},
      {"a named root", EmptyKey(u"root", 1)},
      {"nesting deeper than 512", chain(513)},
      {"bytes after the root", EmptyKey(u"", 1) + "x"},
  };
  for (const auto& c : cases) {
    Hive h;
    EXPECT_FALSE(zu::reg::ParseHive(Seal(c.payload), h)) << c.what;
  }
  // The hand-made form itself is right: the smallest hive and an ordered pair parse.
  Hive h;
  EXPECT_TRUE(zu::reg::ParseHive(Seal(EmptyKey(u"", 1)), h));
  EXPECT_TRUE(zu::reg::ParseHive(Seal(withSubkeys({EmptyKey(u"A", 2), EmptyKey(u"b", 3)})), h));
  EXPECT_TRUE(zu::reg::ParseHive(Seal(chain(512)), h)) << "512 levels are allowed";
}

}  // namespace
