#pragma once
// The run-length and mode codes of one- and two-dimensional fax coding, and the run tables the coder reads: for
// every run below kFaxRunTableSize the make-up code (if any) and the terminating code joined into one code.
#include <array>

#include "platform/base/WinTypes.h"

namespace ZuImagePipeline {

// A code of at most 13 bits, right-aligned.
struct FaxCode {
  WORD wBits;
  BYTE cBits;
};

// A joined make-up and terminating code, right-aligned, at most 25 bits.
struct FaxRunCode {
  DWORD dwBits;
  DWORD cBits;
};

constexpr DWORD kFaxTerminatingCount = 64;  // runs 0 to 63
constexpr DWORD kFaxMakeUpCount = 27;       // runs 64 to 1728, per colour
constexpr DWORD kFaxExtendedCount = 13;     // runs 1792 to 2560, both colours
constexpr DWORD kFaxLongestMakeUp = 2560;
constexpr DWORD kFaxRunTableSize = kFaxLongestMakeUp;  // longer runs first take make-up codes of 2560

extern const FaxCode kFaxWhiteTerminating[kFaxTerminatingCount];
extern const FaxCode kFaxBlackTerminating[kFaxTerminatingCount];
extern const FaxCode kFaxWhiteMakeUp[kFaxMakeUpCount];  // index n: run 64 × (n + 1)
extern const FaxCode kFaxBlackMakeUp[kFaxMakeUpCount];
extern const FaxCode kFaxExtendedMakeUp[kFaxExtendedCount];  // index n: run 1792 + 64 × n

extern const std::array<FaxRunCode, kFaxRunTableSize> kFaxWhiteRuns;
extern const std::array<FaxRunCode, kFaxRunTableSize> kFaxBlackRuns;

// Two runs below kFaxShortRun, as dithered pictures are made of, joined into one code: index first run ×
// kFaxShortRun + second run. One table read instead of two, and no joining.
constexpr DWORD kFaxShortRun = 16;
constexpr DWORD kFaxShortPairCount = kFaxShortRun * kFaxShortRun;
extern const std::array<FaxRunCode, kFaxShortPairCount> kFaxShortWhiteBlack;
extern const std::array<FaxRunCode, kFaxShortPairCount> kFaxShortBlackWhite;

constexpr FaxCode kFaxEol = {0x001, 12};      // 000000000001
constexpr FaxCode kFaxPass = {0x1, 4};        // 0001
constexpr FaxCode kFaxHorizontal = {0x1, 3};  // 001
// Vertical modes by a1 − b1 + 3: VL3, VL2, VL1, V0, VR1, VR2, VR3.
constexpr FaxCode kFaxVertical[7] = {{0x02, 7}, {0x02, 6}, {0x2, 3}, {0x1, 1}, {0x3, 3}, {0x03, 6}, {0x03, 7}};

}  // namespace ZuImagePipeline
