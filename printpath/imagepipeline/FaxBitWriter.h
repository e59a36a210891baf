#pragma once
// Writes codes most significant bit first. Fewer than 8 bits stay pending between codes; every Put stores the
// whole 64-bit word and moves on by the bytes completed, so no code costs a branch (which the varying code
// lengths of a dithered page would mispredict). The price is that 8 bytes past Output() must be writable: the
// caller gives the coder that room beyond a row's worst case.
// Hot loops work on a local copy: the bytes it stores could otherwise alias the writer itself, and its fields
// would go through memory on every code.
#include <bit>
#include <cstdint>
#include <cstring>

#include "platform/base/WinTypes.h"

namespace ZuImagePipeline {

class CFaxBitWriter {
 public:
  // The room a writer needs past the last byte it completes.
  static constexpr size_t kSlackBytes = 8;
  // The longest code one Put takes.
  static constexpr DWORD kMaxPutBits = 56;

  // Pending bits survive; only the destination changes.
  void SetOutput(BYTE* pb) { m_pb = pb; }
  BYTE* Output() const { return m_pb; }
  // Drops everything pending (a new page).
  void Clear() {
    m_qwBits = 0;
    m_cBits = 0;
  }

  // cBits from 1 to kMaxPutBits, code right-aligned with no bits above it. The word takes the code from below,
  // so a code costs the shift and the or on the word's chain; the store and the count are off it.
  void Put(uint64_t qwCode, DWORD cBits) {
    m_qwBits = (m_qwBits << cBits) | qwCode;
    m_cBits += cBits;
    uint64_t out = m_qwBits << (64 - m_cBits);
    if constexpr (std::endian::native == std::endian::little) out = __builtin_bswap64(out);
    std::memcpy(m_pb, &out, sizeof out);
    m_pb += m_cBits >> 3;
    m_cBits &= 7;
  }

  // Zero bits up to the next byte boundary, and every whole byte out.
  void Align() {
    const DWORD cPad = (8 - m_cBits) & 7;
    m_qwBits <<= cPad;
    m_cBits += cPad;
    FlushBytes();
  }

  // Moves every whole byte out; fewer than 8 bits stay.
  void FlushBytes() {
    while (m_cBits >= 8) {
      m_cBits -= 8;
      *m_pb++ = static_cast<BYTE>(m_qwBits >> m_cBits);
    }
  }

  DWORD PendingBits() const { return m_cBits; }

 private:
  uint64_t m_qwBits = 0;  // the pending bits are the lowest m_cBits; those above are spent
  DWORD m_cBits = 0;
  BYTE* m_pb = nullptr;
};

}  // namespace ZuImagePipeline
