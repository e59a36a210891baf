#include "printpath/imagepipeline/FaxRowCoder.h"

#include <bit>
#include <cstring>

#include "printpath/imagepipeline/FaxCodeTables.h"

namespace ZuImagePipeline {

namespace {

constexpr DWORD kSentinels = 3;  // the width closes a list three times, so b2 and a2 need no bound checks

// Pixels arrive most significant bit first; the scan wants pixel i of a word at bit i, so that the changes come
// out in order from the lowest set bit (count trailing zeros, clear lowest bit: no serial shift per change).
inline uint64_t ReverseBitsInBytes(uint64_t v) {
  v = ((v >> 4) & 0x0F0F0F0F0F0F0F0Full) | ((v & 0x0F0F0F0F0F0F0F0Full) << 4);
  v = ((v >> 2) & 0x3333333333333333ull) | ((v & 0x3333333333333333ull) << 2);
  return ((v >> 1) & 0x5555555555555555ull) | ((v & 0x5555555555555555ull) << 1);
}

inline uint64_t LoadLittleEndian64(const BYTE* pb) {
  uint64_t v;
  std::memcpy(&v, pb, sizeof v);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  return v;
}

// The bytes of a row's last, partial word; the rest zero.
inline uint64_t LoadTail(const BYTE* pb, DWORD cb) {
  uint64_t v = 0;
  for (DWORD i = 0; i < cb; ++i) v |= static_cast<uint64_t>(pb[i]) << (8 * i);
  return v;
}

// Appends dwBase plus the index of every set bit of t, lowest first.
inline DWORD* AppendChanges(uint64_t t, DWORD dwBase, DWORD* pdw) {
  while (t != 0) {
    *pdw++ = dwBase + static_cast<DWORD>(__builtin_ctzll(t));
    t &= t - 1;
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

inline void PutCode(CFaxBitWriter& writer, const FaxCode& code) {
  writer.Put(code.wBits, code.cBits);
}

}  // namespace

bool CFaxRowCoder::Init(DWORD dwWidth) {
  if (dwWidth == 0 || dwWidth > kMaxWidth) return false;
  const size_t cb = (static_cast<size_t>(dwWidth) + kSentinels) * sizeof(DWORD);
  if (!m_current.Allocate(cb) || !m_reference.Allocate(cb)) return false;
  m_dwWidth = dwWidth;
  m_pdwCurrent = reinterpret_cast<DWORD*>(m_current.Data());
  m_pdwReference = reinterpret_cast<DWORD*>(m_reference.Data());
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
  uint64_t carry = 0;  // the previous word's last pixel, as bit 0
  const DWORD dwFullWords = m_dwWidth / 64;
  for (DWORD w = 0; w < dwFullWords; ++w) {
    uint64_t raw;
    std::memcpy(&raw, pbRow + 8 * w, sizeof raw);
    if (raw == 0 - carry) continue;
    const uint64_t v = ReverseBitsInBytes(LoadLittleEndian64(pbRow + 8 * w));
    pdw = AppendChanges(v ^ ((v << 1) | carry), 64 * w, pdw);
    carry = v >> 63;
  }
  const DWORD dwRest = m_dwWidth % 64;
  if (dwRest != 0) {
    const uint64_t v = ReverseBitsInBytes(LoadTail(pbRow + 8 * dwFullWords, (dwRest + 7) / 8));
    const uint64_t inRow = (1ull << dwRest) - 1;
    pdw = AppendChanges((v ^ ((v << 1) | carry)) & inRow, 64 * dwFullWords, pdw);
  }
  for (DWORD i = 0; i < kSentinels; ++i) pdw[i] = m_dwWidth;
}

void CFaxRowCoder::Code1D(CFaxBitWriter& writer) const {
  CFaxBitWriter w = writer;
  const DWORD* pdw = m_pdwCurrent;
  const DWORD dwWidth = m_dwWidth;
  DWORD dwFrom = 0;
  for (;;) {
    DWORD dwTo = *pdw++;
    PutRun(w, kFaxWhiteRuns.data(), dwTo - dwFrom);
    if (dwTo >= dwWidth) break;
    dwFrom = dwTo;
    dwTo = *pdw++;
    PutRun(w, kFaxBlackRuns.data(), dwTo - dwFrom);
    if (dwTo >= dwWidth) break;
    dwFrom = dwTo;
  }
  writer = w;
}

void CFaxRowCoder::Code2D(CFaxBitWriter& writer) const {
  // a0 starts as an imaginary white element before the first pixel. k counts the current row's changes at or
  // before a0, so its parity is a0's colour; j is the first reference change right of a0. b1 is the first
  // reference change right of a0 of the colour opposite a0's, which is j or j + 1 by parity (reference changes
  // alternate, the first to black).
  CFaxBitWriter w = writer;
  const DWORD* cur = m_pdwCurrent;
  const DWORD* ref = m_pdwReference;
  const LONG lWidth = static_cast<LONG>(m_dwWidth);
  LONG a0 = -1;
  DWORD k = 0;
  DWORD j = 0;
  for (;;) {
    const LONG a1 = static_cast<LONG>(cur[k]);
    while (static_cast<LONG>(ref[j]) <= a0) ++j;
    const DWORD jb = j + ((j ^ k) & 1);
    const LONG b1 = static_cast<LONG>(ref[jb]);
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
      PutCode(w, kFaxHorizontal);
      PutRun(w, black ? kFaxBlackRuns.data() : kFaxWhiteRuns.data(), static_cast<DWORD>(a1 - (a0 < 0 ? 0 : a0)));
      PutRun(w, black ? kFaxWhiteRuns.data() : kFaxBlackRuns.data(), static_cast<DWORD>(a2 - a1));
      a0 = a2;
      k += 2;
    }
    if (a0 >= lWidth) break;
  }
  writer = w;
}

void CFaxRowCoder::Advance() {
  DWORD* p = m_pdwReference;
  m_pdwReference = m_pdwCurrent;
  m_pdwCurrent = p;
}

}  // namespace ZuImagePipeline
