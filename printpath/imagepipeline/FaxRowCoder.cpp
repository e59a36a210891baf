#include "printpath/imagepipeline/FaxRowCoder.h"

#include <bit>
#include <cstring>

#include "printpath/imagepipeline/FaxCodeTables.h"

namespace ZuImagePipeline {

namespace {

constexpr DWORD kSentinels = 3;  // the width closes a list three times, so b2 and a2 need no bound checks
constexpr DWORD kScanSlack = 8;  // a byte's changes are stored eight at a time, whatever their count
constexpr DWORD kLead = 1;       // a 0 before a list: the change before the first is right of no pixel

// For each byte of change marks (pixel 0 at the top bit), the offsets of its changes in pixel order, then
// padding, and their count. A byte's changes cost one table row and two stores, with no branch on their number:
// dithered rows change every pixel or two, and a loop over the changes would mispredict its exit on every word.
struct ChangeOffsets {
  DWORD at[256][8];  // as wide as the list, so that a row is two vector adds
  BYTE count[256];
};

constexpr ChangeOffsets MakeChangeOffsets() {
  ChangeOffsets t{};
  for (unsigned m = 0; m < 256; ++m) {
    BYTE n = 0;
    for (unsigned i = 0; i < 8; ++i) {
      if (m & (0x80u >> i)) t.at[m][n++] = i;
    }
    for (unsigned i = n; i < 8; ++i) t.at[m][i] = 0;
    t.count[m] = n;
  }
  return t;
}

constexpr ChangeOffsets kChangeOffsets = MakeChangeOffsets();

inline uint64_t LoadBigEndian64(const BYTE* pb) {
  uint64_t v;
  std::memcpy(&v, pb, sizeof v);
  if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
  return v;
}

// The bytes of a row's last, partial word from the top; the rest zero.
inline uint64_t LoadTail(const BYTE* pb, DWORD cb) {
  uint64_t v = 0;
  for (DWORD i = 0; i < cb; ++i) v |= static_cast<uint64_t>(pb[i]) << (56 - 8 * i);
  return v;
}

// Four list entries as one value; the compiler makes it a vector register where the machine has them.
typedef DWORD Entries4 __attribute__((vector_size(16)));

// The changes marked in the first nBytes bytes of a word (pixel 0 at the top bit), a byte at a time; each byte
// writes eight entries whatever its count.
inline DWORD* AppendWord(DWORD* pdw, uint64_t marks, DWORD dwBase, unsigned nBytes) {
  Entries4 base = {dwBase, dwBase, dwBase, dwBase};
  const Entries4 step = {8, 8, 8, 8};
#pragma GCC unroll 8
  for (unsigned b = 0; b < nBytes; ++b) {
    marks = std::rotl(marks, 8);
    const unsigned m = static_cast<unsigned>(marks) & 0xFF;
    Entries4 lo, hi;
    std::memcpy(&lo, kChangeOffsets.at[m], sizeof lo);
    std::memcpy(&hi, kChangeOffsets.at[m] + 4, sizeof hi);
    lo += base;
    hi += base;
    std::memcpy(pdw, &lo, sizeof lo);
    std::memcpy(pdw + 4, &hi, sizeof hi);
    pdw += kChangeOffsets.count[m];
    base += step;
  }
  return pdw;
}

inline void PutRun(CFaxBitWriter& writer, const FaxRunCode* runs, DWORD dwRun) {
  if (dwRun >= kFaxRunTableSize) [[unlikely]] {
    const FaxCode& longest = kFaxExtendedMakeUp[kFaxExtendedCount - 1];
    do {
      writer.Put(longest.wBits, longest.cBits);
      dwRun -= kFaxLongestMakeUp;
    } while (dwRun >= kFaxRunTableSize);
  }
  const FaxRunCode& code = runs[dwRun];
  writer.Put(code.dwBits, code.cBits);
}

// Two runs below kFaxRunTableSize as one code of at most 50 bits.
inline void PutRunPair(CFaxBitWriter& writer, const FaxRunCode& first, const FaxRunCode& second) {
  writer.Put((static_cast<uint64_t>(first.dwBits) << second.cBits) | second.dwBits, first.cBits + second.cBits);
}

// n V0 codes: one bit each.
inline void PutOnes(CFaxBitWriter& writer, DWORD n) {
  constexpr DWORD kMost = CFaxBitWriter::kMaxPutBits;
  while (n > kMost) {
    writer.Put((1ull << kMost) - 1, kMost);
    n -= kMost;
  }
  writer.Put((1ull << n) - 1, n);
}

inline void PutCode(CFaxBitWriter& writer, const FaxCode& code) {
  writer.Put(code.wBits, code.cBits);
}

// A row of many changes (a dithered picture) is mostly short runs; a sparse one (text) mixes short and long
// ones at random, where a branch between the two would be mispredicted. The loop is chosen once a row.
enum class RowKind { kSparse, kDense };

template <RowKind kKind>
void Code1DRow(const DWORD* pdw, DWORD dwWidth, CFaxBitWriter& w) {
  // A white and a black run at a time, as one code; the row ends after a white run or a black one.
  DWORD dwFrom = 0;
  for (;; pdw += 2) {
    const DWORD dwToWhite = pdw[0];
    const DWORD dwToBlack = pdw[1];
    if (dwToBlack >= dwWidth) break;
    const DWORD dwWhite = dwToWhite - dwFrom;
    const DWORD dwBlack = dwToBlack - dwToWhite;
    if (kKind == RowKind::kDense && (dwWhite | dwBlack) < kFaxShortRun) {
      const FaxRunCode& pair = kFaxShortWhiteBlack[dwWhite * kFaxShortRun + dwBlack];
      w.Put(pair.dwBits, pair.cBits);
    } else if ((dwWhite | dwBlack) >= kFaxRunTableSize) [[unlikely]] {
      PutRun(w, kFaxWhiteRuns.data(), dwWhite);
      PutRun(w, kFaxBlackRuns.data(), dwBlack);
    } else {
      PutRunPair(w, kFaxWhiteRuns[dwWhite], kFaxBlackRuns[dwBlack]);
    }
    dwFrom = dwToBlack;
  }
  PutRun(w, kFaxWhiteRuns.data(), pdw[0] - dwFrom);
  if (pdw[0] < dwWidth) PutRun(w, kFaxBlackRuns.data(), dwWidth - pdw[0]);
}

// A horizontal step: the mode code and both runs as one code, 3 + 25 + 25 bits at most; from the table of short
// pairs when the row is dense (where most pairs are short, so the branch is mostly taken).
inline void PutHorizontal(CFaxBitWriter& w, bool black, DWORD dwFirst, DWORD dwSecond, bool shortPairs) {
  const FaxRunCode* first = black ? kFaxBlackRuns.data() : kFaxWhiteRuns.data();
  const FaxRunCode* second = black ? kFaxWhiteRuns.data() : kFaxBlackRuns.data();
  if (shortPairs && (dwFirst | dwSecond) < kFaxShortRun) {
    const FaxRunCode& pair = (black ? kFaxShortBlackWhite : kFaxShortWhiteBlack)[dwFirst * kFaxShortRun + dwSecond];
    w.Put((static_cast<uint64_t>(kFaxHorizontal.wBits) << pair.cBits) | pair.dwBits,
          kFaxHorizontal.cBits + pair.cBits);
  } else if ((dwFirst | dwSecond) >= kFaxRunTableSize) [[unlikely]] {
    PutCode(w, kFaxHorizontal);
    PutRun(w, first, dwFirst);
    PutRun(w, second, dwSecond);
  } else {
    const FaxRunCode& r1 = first[dwFirst];
    const FaxRunCode& r2 = second[dwSecond];
    const uint64_t code =
        ((((static_cast<uint64_t>(kFaxHorizontal.wBits) << r1.cBits) | r1.dwBits) << r2.cBits) | r2.dwBits);
    w.Put(code, kFaxHorizontal.cBits + r1.cBits + r2.cBits);
  }
}

// A sparse row (text): mostly V0 steps, many in a row, and searches for b1 that go one change on, which the
// branch predictor learns.
void Code2DSparse(const DWORD* cur, const DWORD* ref, DWORD dwWidth, CFaxBitWriter& w) {
  // a0 starts as an imaginary white element before the first pixel. k counts the current row's changes at or
  // before a0, so its parity is a0's colour; j is the first reference change right of a0. b1 is the first
  // reference change right of a0 of the colour opposite a0's, which is j or j + 1 by parity (reference changes
  // alternate, the first to black).
  const LONG lWidth = static_cast<LONG>(dwWidth);
  LONG a0 = -1;
  DWORD k = 0;
  DWORD j = 0;
  for (;;) {
    const LONG a1 = static_cast<LONG>(cur[k]);
    while (static_cast<LONG>(ref[j]) <= a0) ++j;
    const DWORD jb = j + ((j ^ k) & 1);
    const LONG b1 = static_cast<LONG>(ref[jb]);
    if (a1 == b1) {
      // V0, and as long as the rows keep agreeing, V0 again: with b1 on a1, b1 of the next step is the
      // reference's next change. Text rows are mostly made of such steps.
      DWORD n = 0;
      LONG at;
      do {
        at = static_cast<LONG>(cur[k + n]);
        ++n;
      } while (at < lWidth && cur[k + n] == ref[jb + n]);
      PutOnes(w, n);
      if (at >= lWidth) break;
      a0 = at;
      k += n;
      j = jb + n;
      continue;
    }
    const LONG b2 = static_cast<LONG>(ref[jb + 1]);
    if (b2 < a1) {
      PutCode(w, kFaxPass);
      a0 = b2;
      continue;
    }
    const LONG d = a1 - b1;
    if (d >= -3 && d <= 3) {
      PutCode(w, kFaxVertical[d + 3]);
      a0 = a1;
      ++k;
    } else {
      const LONG a2 = static_cast<LONG>(cur[k + 1]);
      const bool black = (k & 1) != 0;
      const DWORD dwFirst = static_cast<DWORD>(a1 - (a0 < 0 ? 0 : a0));
      const DWORD dwSecond = static_cast<DWORD>(a2 - a1);
      PutHorizontal(w, black, dwFirst, dwSecond, false);
      a0 = a2;
      k += 2;
    }
    if (a0 >= lWidth) break;
  }
}

// A dense row (a dithered picture): the modes mix without a pattern, and a search for b1 would mispredict its
// exit on most steps. After a pass or a vertical step the next b1 follows from what the step saw, by branches
// taken far less evenly.
void Code2DDense(const DWORD* cur, const DWORD* ref, DWORD dwWidth, CFaxBitWriter& w) {
  // As in the general loop, with b1 itself (pb1) kept instead of j, and a1 (pa1) instead of k: pointers on the
  // step's chain stay in registers, where indices beside their bases were spilled.
  const LONG lWidth = static_cast<LONG>(dwWidth);
  LONG a0 = -1;
  const DWORD* pa1 = cur;
  const DWORD* pb1 = ref;
  for (;;) {
    const LONG a1 = static_cast<LONG>(*pa1);
    const LONG b1 = static_cast<LONG>(*pb1);
    if (a1 == b1) {
      DWORD n = 0;
      LONG at;
      do {
        at = static_cast<LONG>(pa1[n]);
        ++n;
      } while (at < lWidth && pa1[n] == pb1[n]);
      PutOnes(w, n);
      if (at >= lWidth) break;
      a0 = at;
      pa1 += n;
      pb1 += n;
      continue;
    }
    const LONG b2 = static_cast<LONG>(pb1[1]);
    if (b2 < a1) {
      PutCode(w, kFaxPass);
      a0 = b2;
      pb1 += 2;  // the change after b2 lies right of it and has b1's colour
      continue;
    }
    const LONG d = a1 - b1;
    if (d >= -3 && d <= 3) {
      PutCode(w, kFaxVertical[d + 3]);
      // The colour flips, so b1 moves one change on, unless b2 is on a1 (then the first change right of a1 is the
      // one after b2, and b1 the one after that), or a1 lies left of b1 with the change before b1 right of it
      // (then that change is b1).
      if (b2 == a1) {
        pb1 += 3;
      } else if (static_cast<LONG>(pb1[-1]) > a1) {
        pb1 -= 1;
      } else {
        pb1 += 1;
      }
      a0 = a1;
      ++pa1;
    } else {
      const LONG a2 = static_cast<LONG>(pa1[1]);
      const DWORD k = static_cast<DWORD>(pa1 - cur);
      const bool black = (k & 1) != 0;
      const DWORD dwFirst = static_cast<DWORD>(a1 - (a0 < 0 ? 0 : a0));
      const DWORD dwSecond = static_cast<DWORD>(a2 - a1);
      PutHorizontal(w, black, dwFirst, dwSecond, true);
      a0 = a2;
      pa1 += 2;
      // At the row's end the reference holds nothing right of a0 but its sentinels: no search.
      if (a0 >= lWidth) break;
      // The first change right of a0 was at b1's index - 1 or later, and so is the first right of a2.
      DWORD j = pb1 == ref ? 0 : static_cast<DWORD>(pb1 - ref) - 1;
      while (static_cast<LONG>(ref[j]) <= a0) ++j;
      pb1 = ref + j + ((j ^ (k + 2)) & 1);
    }
    if (a0 >= lWidth) break;
  }
}

}  // namespace

bool CFaxRowCoder::Init(DWORD dwWidth) {
  if (dwWidth == 0 || dwWidth > kMaxWidth) return false;
  const size_t cb = (kLead + static_cast<size_t>(dwWidth) + kSentinels + kScanSlack) * sizeof(DWORD);
  if (!m_current.Allocate(cb) || !m_reference.Allocate(cb)) return false;
  m_dwWidth = dwWidth;
  m_pdwCurrent = reinterpret_cast<DWORD*>(m_current.Data()) + kLead;  // the lead entry stays 0
  m_pdwReference = reinterpret_cast<DWORD*>(m_reference.Data()) + kLead;
  ClearReference();
  for (DWORD i = 0; i < kSentinels; ++i) m_pdwCurrent[i] = dwWidth;
  return true;
}

void CFaxRowCoder::ClearReference() {
  for (DWORD i = 0; i < kSentinels; ++i) m_pdwReference[i] = m_dwWidth;
}

void CFaxRowCoder::Scan(const BYTE* pbRow) {
  // A changing element is a pixel whose colour differs from the one before it; the pixel before the first is
  // white. Word by word: the row xor itself moved one pixel on marks every change. A word all of the colour
  // running into it has none, which text pages are mostly made of.
  DWORD* pdw = m_pdwCurrent;
  uint64_t carry = 0;  // the previous word's last pixel, as 0 or 1
  const DWORD dwFullWords = m_dwWidth / 64;
  for (DWORD w = 0; w < dwFullWords; ++w) {
    uint64_t raw;
    std::memcpy(&raw, pbRow + 8 * w, sizeof raw);
    if (raw == 0 - carry) continue;
    const uint64_t v = LoadBigEndian64(pbRow + 8 * w);
    pdw = AppendWord(pdw, v ^ ((v >> 1) | (carry << 63)), 64 * w, 8);
    carry = v & 1;
  }
  const DWORD dwRest = m_dwWidth % 64;
  if (dwRest != 0) {
    const uint64_t v = LoadTail(pbRow + 8 * dwFullWords, (dwRest + 7) / 8);
    const uint64_t inRow = ~0ull << (64 - dwRest);
    pdw = AppendWord(pdw, (v ^ ((v >> 1) | (carry << 63))) & inRow, 64 * dwFullWords, (dwRest + 7) / 8);
  }
  m_dwChanges = static_cast<DWORD>(pdw - m_pdwCurrent);
  for (DWORD i = 0; i < kSentinels; ++i) pdw[i] = m_dwWidth;
}

void CFaxRowCoder::Code1D(CFaxBitWriter& writer) const {
  CFaxBitWriter w = writer;
  if (Dense()) {
    Code1DRow<RowKind::kDense>(m_pdwCurrent, m_dwWidth, w);
  } else {
    Code1DRow<RowKind::kSparse>(m_pdwCurrent, m_dwWidth, w);
  }
  writer = w;
}

void CFaxRowCoder::Code2D(CFaxBitWriter& writer) const {
  CFaxBitWriter w = writer;
  if (Dense()) {
    Code2DDense(m_pdwCurrent, m_pdwReference, m_dwWidth, w);
  } else {
    Code2DSparse(m_pdwCurrent, m_pdwReference, m_dwWidth, w);
  }
  writer = w;
}

void CFaxRowCoder::Advance() {
  DWORD* p = m_pdwReference;
  m_pdwReference = m_pdwCurrent;
  m_pdwCurrent = p;
}

}  // namespace ZuImagePipeline
