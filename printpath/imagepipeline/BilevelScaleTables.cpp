/*
 * Builds the lookup tables for scaling one-bit rows, where a set bit is black and the first pixel
 * is the highest bit. Build works out every entry from the pixel rules below, and
 * GetBilevelScaleTables shares the one result. SmoothIndex packs three rows of four pixels in the
 * order in which Smooth takes them apart, so the two must change together.
 */
#include "printpath/imagepipeline/BilevelScaleTables.h"

namespace ZuImagePipeline {

namespace {

inline int Pixel(DWORD v, int i) { return (v >> (7 - i)) & 1; }

// Output bit j samples the pixel at its centre; a black run that no sample hit still gets its centre bit unless
// a neighbour of that bit is black already (so that lines survive and halftones do not darken).
BYTE Reduce(DWORD v, int k) {
  int bits[8] = {};
  // For k = 4 the samples are pixels 1, 3, 5 and 7; for k = 3 they are 1, 4 and 6.
  for (int j = 0; j < k; ++j) bits[j] = Pixel(v, (2 * j + 1) * 8 / (2 * k));
  for (int a = 0; a < 8;) {
    if (!Pixel(v, a)) {
      ++a;
      continue;
    }
    int b = a;
    while (b + 1 < 8 && Pixel(v, b + 1)) ++b;
    bool hit = false;
    for (int j = 0; j < k; ++j) {
      const int s = (2 * j + 1) * 8 / (2 * k);
      if (s >= a && s <= b) hit = true;
    }
    if (!hit) {
      // Scales the middle of the run to an output bit. With k = 4 a lone black pixel 2 is missed
      // by the samples, and (2 + 2 + 1) * 4 / 16 = 1 sets bit 1.
      int c = (a + b + 1) * k / 16;
      if (c > k - 1) c = k - 1;
      const bool crowded = bits[c] || (c > 0 && bits[c - 1]) || (c + 1 < k && bits[c + 1]);
      if (!crowded) bits[c] = 1;
    }
    a = b + 1;
  }
  BYTE out = 0;
  for (int j = 0; j < k; ++j) out = static_cast<BYTE>((out << 1) | bits[j]);
  return out;
}

// Repeats the pixels whose bit is set in `doubled`.
WORD Enlarge(DWORD v, DWORD doubled) {
  WORD out = 0;
  for (int i = 0; i < 8; ++i) {
    out = static_cast<WORD>((out << 1) | Pixel(v, i));
    // With 0x11 pixels 3 and 7 come out twice, which makes 10 bits.
    if (doubled & (0x80u >> i)) out = static_cast<WORD>((out << 1) | Pixel(v, i));
  }
  return out;
}

bool SingleRun(DWORD v) {
  if (v == 0) return false;
  int starts = 0;
  // Counts changes from white to black, with pixel 0 following pixel 7, so 0x81 is one run. An
  // all-black byte has no such change and still passes.
  for (int i = 0; i < 8; ++i) starts += !Pixel(v, i) && Pixel(v, (i + 1) & 7);
  return starts <= 1;
}

BYTE Smooth(DWORD index) {
  const DWORD prev = (index >> 8) & 15, cur = (index >> 4) & 15, next = index & 15;
  const int p = (cur >> 2) & 1, q = (cur >> 1) & 1;
  int mid = p;
  if (p != q) {
    // When the pair differs, the four pixels above and below it vote, and a tie of two gives
    // black.
    const int votes = ((prev >> 2) & 1) + ((prev >> 1) & 1) + ((next >> 2) & 1) + ((next >> 1) & 1);
    mid = votes >= 2;
  }
  return static_cast<BYTE>((p << 2) | (mid << 1) | q);
}

BilevelScaleTables Build() {
  BilevelScaleTables t{};
  constexpr DWORD kDoubled[5] = {0x00, 0x11, 0x55, 0xEE, 0xFF};  // pixels repeated for 8 .. 16 bits
  for (DWORD v = 0; v < 256; ++v) {
    for (int k = 1; k < 8; ++k) t.abReduce[k][v] = Reduce(v, k);
    for (int m = 0; m < 5; ++m) t.awEnlarge[m][v] = Enlarge(v, kDoubled[m]);
    t.abSingleRun[v] = SingleRun(v);
  }
  for (DWORD i = 0; i < 4096; ++i) t.abSmooth[i] = Smooth(i);
  return t;
}

inline DWORD BitAt(const BYTE* row, LONG x, LONG width) {
  if (x < 0 || x >= width) return 0;
  return (row[x >> 3] >> (7 - (x & 7))) & 1;
}

inline DWORD Four(const BYTE* row, LONG x, LONG width) {
  return (BitAt(row, x - 1, width) << 3) | (BitAt(row, x, width) << 2) | (BitAt(row, x + 1, width) << 1) |
         BitAt(row, x + 2, width);
}

}  // namespace

const BilevelScaleTables& GetBilevelScaleTables() {
  static const BilevelScaleTables tables = Build();
  return tables;
}

DWORD SmoothIndex(const BYTE* prev, const BYTE* cur, const BYTE* next, LONG x, LONG width) {
  return (Four(prev, x, width) << 8) | (Four(cur, x, width) << 4) | Four(next, x, width);
}

}  // namespace ZuImagePipeline
