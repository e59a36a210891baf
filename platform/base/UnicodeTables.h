#pragma once
// Generated tables behind the classification, case and code-page functions (UnicodeTables.cpp, written by
// MakeUnicodeTables.py). Internal to platform/base.
#include <cstddef>
#include <cstdint>

namespace zu::tables {

constexpr unsigned kBlock = 64;  // units per table block: index[c / kBlock] picks the block, c % kBlock the entry

enum ClassBit : uint8_t {
  kUpper = 1,
  kLower = 2,
  kDigit = 4,
  kSpace = 8,
  kPunct = 16,
  kCntrl = 32,
  kAlpha = 64,
  kPrint = 128,
};

struct BestFit {
  uint16_t from;
  uint16_t to;
};

extern const uint8_t kClassIndex[1024];
extern const uint8_t kClassBlocks[][kBlock];
extern const uint8_t kUpperIndex[1024];
extern const uint16_t kUpperBlocks[][kBlock];  // (upper - c) mod 2^16
extern const uint8_t kLowerIndex[1024];
extern const uint16_t kLowerBlocks[][kBlock];
extern const uint16_t kDigitZeros[];  // the digit zero of every decimal script, ascending
extern const size_t kDigitZeroCount;
extern const uint16_t kCp1252High[128];  // bytes 0x80-0xFF
extern const uint16_t kCp437High[128];
extern const BestFit kBestFit[];  // ascending by from
extern const size_t kBestFitCount;

inline uint8_t ClassOf(char16_t c) {
  return kClassBlocks[kClassIndex[c / kBlock]][c % kBlock];
}
inline char16_t UpperOf(char16_t c) {
  return static_cast<char16_t>(c + kUpperBlocks[kUpperIndex[c / kBlock]][c % kBlock]);
}
inline char16_t LowerOf(char16_t c) {
  return static_cast<char16_t>(c + kLowerBlocks[kLowerIndex[c / kBlock]][c % kBlock]);
}

}  // namespace zu::tables
