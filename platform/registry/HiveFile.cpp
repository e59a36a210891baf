/*
 * Turns a hive into the bytes of its file and back. Writing serializes the key tree depth-first
 * into a payload, then SealHive puts the header in front with the payload's size and checksum.
 * Reading goes the other way: header, exact size and checksum are checked before the tree is
 * parsed, and the caller's hive changes only after all of it passed. WriteKey and ReadKey must
 * handle the same fields in the same order.
 */
#include "platform/registry/HiveFile.h"

#include <cstring>

#include "platform/registry/KeyName.h"
#include "platform/registry/Registry.h"

namespace zu::reg {
namespace {

constexpr char kMagic[8] = {'Z', 'U', 'H', 'I', 'V', 'E', '1', '\n'};
constexpr std::uint32_t kVersion = 1;
// The smallest value on disk: name length, type and data size at 4 bytes each, with an empty name
// and no data.
constexpr size_t kMinValueRecord = 12;
// Id and last-write time at 8 bytes each, then name length, value count and sub-key count at 4
// each.
constexpr size_t kMinKeyRecord = 28;
constexpr size_t kChecksumOffset = 44;

// FNV-1a (32-bit) over the header's fields before the checksum and the payload.
std::uint32_t Checksum(std::string_view header, std::string_view payload) {
  std::uint32_t h = 2166136261u;
  auto feed = [&h](std::string_view bytes) {
    for (unsigned char c : bytes) {
      h ^= c;
      h *= 16777619u;
    }
  };
  // Starts after the magic and stops before the checksum field, so 36 header bytes are fed. The
  // sum is the same whether or not the header already holds its checksum.
  feed(header.substr(sizeof kMagic, kChecksumOffset - sizeof kMagic));
  feed(payload);
  return h;
}

class Writer {
 public:
  explicit Writer(std::string& out) : m_out(out) {}
  void U32(std::uint32_t v) {
    // Shifting byte by byte fixes the order on any host: 0x01020304 is written as 04 03 02 01.
    for (int i = 0; i < 4; ++i) m_out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  }
  void U64(std::uint64_t v) {
    for (int i = 0; i < 8; ++i) m_out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  }
  void Name(const std::u16string& n) {
    U32(static_cast<std::uint32_t>(n.size()));
    size_t at = m_out.size();
    m_out.resize(at + 2 * n.size());
    for (char16_t c : n) {
      m_out[at++] = static_cast<char>(c & 0xFF);
      m_out[at++] = static_cast<char>(c >> 8);
    }
  }
  void Bytes(const std::vector<BYTE>& b) {
    U32(static_cast<std::uint32_t>(b.size()));
    m_out.append(reinterpret_cast<const char*>(b.data()), b.size());
  }

 private:
  std::string& m_out;
};

// Sub-keys are written in the order they are held; ReadKey rejects the file if that order is not
// strictly ascending.
void WriteKey(Writer& w, const Key& key) {
  w.U64(key.id);
  w.U64(key.lastWrite);
  w.Name(key.name);
  w.U32(static_cast<std::uint32_t>(key.values.size()));
  for (auto& v : key.values) {
    w.Name(v.name);
    w.U32(v.type);
    w.Bytes(v.data);
  }
  w.U32(static_cast<std::uint32_t>(key.subkeys.size()));
  for (auto& k : key.subkeys) WriteKey(w, *k);
}

class Reader {
 public:
  explicit Reader(std::string_view in) : m_in(in) {}
  size_t Left() const { return m_in.size() - m_pos; }
  bool U32(std::uint32_t& v) {
    if (Left() < 4) return false;
    v = 0;
    for (int i = 0; i < 4; ++i)
      v |= static_cast<std::uint32_t>(static_cast<unsigned char>(m_in[m_pos + i])) << (8 * i);
    m_pos += 4;
    return true;
  }
  bool U64(std::uint64_t& v) {
    if (Left() < 8) return false;
    v = 0;
    for (int i = 0; i < 8; ++i)
      v |= static_cast<std::uint64_t>(static_cast<unsigned char>(m_in[m_pos + i])) << (8 * i);
    m_pos += 8;
    return true;
  }
  bool Name(std::u16string& n, std::uint32_t maxUnits) {
    std::uint32_t len = 0;
    // Halving what is left, rather than doubling len, keeps a huge stored length from wrapping in
    // 32 bits and passing the check.
    if (!U32(len) || len > maxUnits || Left() / 2 < len) return false;
    n.resize(len);
    for (std::uint32_t i = 0; i < len; ++i) {
      auto lo = static_cast<unsigned char>(m_in[m_pos + 2 * i]);
      auto hi = static_cast<unsigned char>(m_in[m_pos + 2 * i + 1]);
      n[i] = static_cast<char16_t>(lo | (hi << 8));
    }
    m_pos += 2 * static_cast<size_t>(len);
    return true;
  }
  bool Bytes(std::vector<BYTE>& b) {
    std::uint32_t len = 0;
    // The length is checked before the assignment, so a false length can neither read past the
    // input nor cause a large allocation.
    if (!U32(len) || Left() < len) return false;
    b.assign(m_in.begin() + m_pos, m_in.begin() + m_pos + len);
    m_pos += len;
    return true;
  }

 private:
  std::string_view m_in;
  size_t m_pos = 0;
};

bool ReadKey(Reader& r, Key& key, unsigned depth, bool isRoot) {
  // The root is at depth 0. The limit also bounds the recursion, whatever the file contains.
  if (depth > ZU_REG_MAX_DEPTH) return false;
  if (!r.U64(key.id) || !r.U64(key.lastWrite) || !r.Name(key.name, ZU_REG_MAX_KEY_NAME)) return false;
  // The root must have an empty name and all other keys a non-empty one. A backslash would make a
  // key that no split path could reach.
  if (isRoot != key.name.empty() || key.name.find(u'\\') != std::u16string::npos) return false;
  std::uint32_t count = 0;
  // Each record needs a minimum of bytes, so the count is bounded before memory is set aside for
  // it: with 120 bytes left, at most 10 values are believed.
  if (!r.U32(count) || count > r.Left() / kMinValueRecord) return false;
  key.values.resize(count);
  for (auto& v : key.values)
    if (!r.Name(v.name, ZU_REG_MAX_VALUE_NAME) || !r.U32(v.type) || !r.Bytes(v.data)) return false;
  if (!r.U32(count) || count > r.Left() / kMinKeyRecord) return false;
  key.subkeys.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    auto sub = std::make_unique<Key>();
    if (!ReadKey(r, *sub, depth + 1, false)) return false;
    // Equality fails too, so two names differing only in case cannot be siblings, and the binary
    // search in Key::SubkeyPosition can rely on the order.
    if (!key.subkeys.empty() && CompareNames(key.subkeys.back()->name, sub->name) >= 0) return false;
    key.subkeys.push_back(std::move(sub));
  }
  return true;
}

}  // namespace

std::string SealHive(const HiveHeader& header, std::string_view payload) {
  std::string out(kMagic, sizeof kMagic);
  Writer hw(out);
  hw.U32(kVersion);
  hw.U32(0);
  hw.U64(header.generation);
  hw.U64(header.sequence);
  hw.U64(header.nextId);
  hw.U32(static_cast<std::uint32_t>(payload.size()));
  // At this point out holds exactly the 44 bytes before the checksum, which is all that Checksum
  // reads of a header.
  hw.U32(Checksum(out, payload));
  out += payload;
  return out;
}

std::string SerializeHive(const Hive& hive, size_t sizeHint) {
  std::string payload;
  payload.reserve(sizeHint);
  Writer pw(payload);
  WriteKey(pw, *hive.root);
  HiveHeader header;
  header.generation = hive.generation;
  header.sequence = hive.sequence;
  header.nextId = hive.nextId;
  return SealHive(header, payload);
}

bool ParseHiveHeader(std::string_view bytes, HiveHeader& header) {
  if (bytes.size() < kHiveHeaderSize || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) return false;
  Reader r(bytes.substr(sizeof kMagic, kHiveHeaderSize - sizeof kMagic));
  std::uint32_t version = 0, reserved = 0;
  // Filled locally and copied out at the end, so a failed parse leaves the caller's header as it
  // was.
  HiveHeader h;
  if (!r.U32(version) || !r.U32(reserved) || !r.U64(h.generation) || !r.U64(h.sequence) || !r.U64(h.nextId) ||
      !r.U32(h.payloadSize) || !r.U32(h.checksum))
    return false;
  if (version != kVersion) return false;
  header = h;
  return true;
}

bool ParseHive(std::string_view bytes, Hive& hive) {
  HiveHeader h;
  if (!ParseHiveHeader(bytes, h) || bytes.size() - kHiveHeaderSize != h.payloadSize) return false;
  std::string_view payload = bytes.substr(kHiveHeaderSize);
  if (Checksum(bytes.substr(0, kHiveHeaderSize), payload) != h.checksum) return false;
  Reader r(payload);
  auto root = std::make_unique<Key>();
  // Bytes left over after the root key make the file invalid, even when the checksum matches.
  if (!ReadKey(r, *root, 0, true) || r.Left() != 0) return false;
  hive.generation = h.generation;
  hive.sequence = h.sequence;
  hive.nextId = h.nextId;
  hive.root = std::move(root);
  return true;
}

}  // namespace zu::reg
