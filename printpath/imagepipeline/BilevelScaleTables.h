#pragma once
// Bit tables of the bilevel scaler, built once per process: they keep thin lines while changing the width, and
// pick the bytes whose black pixels may be folded into the next row when a row is dropped.
#include "platform/base/WinTypes.h"

namespace ZuImagePipeline {

struct BilevelScaleTables {
  BYTE abReduce[8][256];      // row k (1 to 7): the k output bits of a byte, in the low k bits, first pixel highest
  WORD awEnlarge[5][256];     // 8, 10, 12, 14 and 16 output bits of a byte, in the low bits, first pixel highest
  bool abSingleRun[256];      // black pixels form exactly one run, the byte read as a ring
  BYTE abSmooth[4096];        // three pixels for a pair, from 4 pixels of the previous, current and next rows
};

const BilevelScaleTables& GetBilevelScaleTables();

// The smoothing index of the pair starting at pixel x (pixels x − 1 to x + 2 of each row; outside the row white).
DWORD SmoothIndex(const BYTE* prev, const BYTE* cur, const BYTE* next, LONG x, LONG width);

}  // namespace ZuImagePipeline
