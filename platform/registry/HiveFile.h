#pragma once
// The hive file: binary, little-endian, written whole on every change.
//
//   header (48 bytes)
//     0  8  magic "ZUHIVE1\n"
//     8  4  format version, 1
//    12  4  reserved, 0
//    16  8  generation: random, chosen when the file is first made
//    24  8  sequence: +1 on every write
//    32  8  next key id
//    40  4  payload size in bytes (the file is exactly header + payload)
//    44  4  checksum: FNV-1a (32-bit) of bytes 8-43 and the payload
//   payload: the root key
//     key:   u64 id, u64 last-write (FILETIME ticks), u32 name length (UTF-16 units), name,
//            u32 value count, values, u32 sub-key count, sub-keys (in folded-name order)
//     value: u32 name length (UTF-16 units), name, u32 type, u32 data size, data
//
// The reader trusts nothing: a short file, a bad checksum, a length that runs past the end, a name over the
// limits, sub-keys out of order or nesting deeper than the registry allows all make the file unreadable.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/registry/Hive.h"

namespace zu::reg {

constexpr size_t kHiveHeaderSize = 48;

struct HiveHeader {
  std::uint64_t generation = 0;
  std::uint64_t sequence = 0;
  std::uint64_t nextId = 0;
  std::uint32_t payloadSize = 0;
  std::uint32_t checksum = 0;
};

// `sizeHint`: about the size of the file (the last one written), to spare the growing of the buffer.
std::string SerializeHive(const Hive& hive, size_t sizeHint = 0);
// A file of the header's fields (its payload size and checksum computed) and that payload.
std::string SealHive(const HiveHeader& header, std::string_view payload);

// False for anything but a well-formed header.
bool ParseHiveHeader(std::string_view bytes, HiveHeader& header);
// False (hive untouched) for anything but a well-formed file.
bool ParseHive(std::string_view bytes, Hive& hive);

}  // namespace zu::reg
