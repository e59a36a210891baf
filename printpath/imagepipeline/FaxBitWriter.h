#pragma once
// Writes codes most significant bit first. Bits collect in a 64-bit word and leave it 32 at a time, so one code
// costs a shift, an or and a compare; the caller guarantees the room (the coder checks a row's worst case once).
// Hot loops work on a local copy: the bytes it stores could otherwise alias the writer itself, and its fields
// would go through memory on every code.
#include <bit>
#include <cstdint>
#include <cstring>

#include "platform/base/WinTypes.h"

namespace ZuImagePipeline {

class CFaxBitWriter {
 public:
  // Pending bits survive; only the destination changes.
  void SetOutput(BYTE* pb) { m_pb = pb; }
  BYTE* Output() const { return m_pb; }
  // Drops everything pending (a new page).
  void Clear() {
    m_qwBits = 0;
    m_cBits = 0;
  }

  // cBits from 1 to 32, code right-aligned. Fewer than 32 bits are pending before and after.
  void Put(DWORD dwCode, DWORD cBits) {
    m_qwBits |= static_cast<uint64_t>(dwCode) << (64 - m_cBits - cBits);
    m_cBits += cBits;
    if (m_cBits >= 32) {
      uint32_t top = static_cast<uint32_t>(m_qwBits >> 32);
      if constexpr (std::endian::native == std::endian::little) top = __builtin_bswap32(top);
      std::memcpy(m_pb, &top, sizeof top);
      m_pb += 4;
      m_qwBits <<= 32;
      m_cBits -= 32;
    }
  }

  // Zero bits up to the next byte boundary.
  void Align() { m_cBits = (m_cBits + 7) & ~7u; }

  // Moves every whole byte out; fewer than 8 bits stay.
  void FlushBytes() {
    while (m_cBits >= 8) {
      *m_pb++ = static_cast<BYTE>(m_qwBits >> 56);
      m_qwBits <<= 8;
      m_cBits -= 8;
    }
  }

  DWORD PendingBits() const { return m_cBits; }

 private:
  uint64_t m_qwBits = 0;  // pending bits from the top
  DWORD m_cBits = 0;
  BYTE* m_pb = nullptr;
};

}  // namespace ZuImagePipeline
