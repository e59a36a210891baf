#pragma once
// Internal: filling a caller's buffer the way the spooler's enumerations and queries do: an array of fixed-size
// records at the start, the texts and DEVMODEs they point to after it.
//
// Pack runs the filler twice: once to measure (nothing is written to the caller's buffer) and, when the result
// fits, once more to write. A buffer that is too small (or null) gives ERROR_INSUFFICIENT_BUFFER with the size
// needed; the caller's buffer is then untouched.
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/WinError.h"

namespace zu::spool {

class Packer {
 public:
  Packer(BYTE* base, size_t fixedSize) : m_base(base), m_used(fixedSize) {}

  // A text with its terminating zero.
  LPWSTR String(std::u16string_view text);
  // Texts each with their zero, then one more zero.
  LPWSTR MultiString(const std::vector<std::u16string>& texts);
  // Bytes aligned for a structure; null for none.
  BYTE* Bytes(const std::vector<BYTE>& bytes);
  // Writes record `index` of the fixed array.
  template <class T>
  void Record(size_t index, const T& record) {
    if (m_base) std::memcpy(m_base + index * sizeof(T), &record, sizeof(T));
  }
  size_t Used() const { return m_used; }

 private:
  BYTE* Reserve(size_t size, size_t align);
  BYTE* m_base;  // null while measuring
  size_t m_used;
};

// `fill` writes the records with Packer::Record and their data with the other members.
DWORD Pack(BYTE* buffer, DWORD cbBuf, size_t fixedSize, DWORD& needed, const std::function<void(Packer&)>& fill);

// The BOOL form the enumerations return: sets *pcbNeeded (and *pcReturned to `count` or 0), the last error.
BOOL PackResult(BYTE* buffer, DWORD cbBuf, LPDWORD pcbNeeded, LPDWORD pcReturned, size_t count, size_t recordSize,
                const std::function<void(Packer&)>& fill);

}  // namespace zu::spool
