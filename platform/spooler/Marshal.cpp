/*
 * Lays out variable-length results in a caller's buffer, using one running offset that starts just
 * past the fixed records. Pack runs the same filler with a null base and then with the real one,
 * so a filler must ask for the same pieces in the same order both times. PackResult turns the
 * outcome into the BOOL and last-error form.
 */
#include "platform/spooler/Marshal.h"

#include "platform/spooler/PrinterHandle.h"

namespace zu::spool {

BYTE* Packer::Reserve(size_t size, size_t align) {
  // Aligns the offset, not the address, so the result is only as aligned as the buffer's start:
  // offset 13 with align 8 gives 20 / 8 * 8 = 16.
  m_used = (m_used + align - 1) / align * align;
  BYTE* at = m_base ? m_base + m_used : nullptr;
  m_used += size;
  return at;
}

LPWSTR Packer::String(std::u16string_view text) {
  BYTE* at = Reserve((text.size() + 1) * sizeof(WCHAR), alignof(WCHAR));
  if (!at) return nullptr;
  std::memcpy(at, text.data(), text.size() * sizeof(WCHAR));
  std::memset(at + text.size() * sizeof(WCHAR), 0, sizeof(WCHAR));
  return reinterpret_cast<LPWSTR>(at);
}

LPWSTR Packer::MultiString(const std::vector<std::u16string>& texts) {
  std::u16string joined;
  for (const auto& t : texts) {
    joined += t;
    joined += u'\0';
  }
  return String(joined);
}

BYTE* Packer::Bytes(const std::vector<BYTE>& bytes) {
  if (bytes.empty()) return nullptr;
  BYTE* at = Reserve(bytes.size(), 8);
  if (at) std::memcpy(at, bytes.data(), bytes.size());
  return at;
}

DWORD Pack(BYTE* buffer, DWORD cbBuf, size_t fixedSize, DWORD& needed, const std::function<void(Packer&)>& fill) {
  Packer measure(nullptr, fixedSize);
  fill(measure);
  if (measure.Used() > 0xFFFFFFFFu) {
    needed = 0xFFFFFFFFu;
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  needed = static_cast<DWORD>(measure.Used());
  // An empty enumeration succeeds here, even with a null buffer.
  if (needed == 0) return ERROR_SUCCESS;
  if (!buffer || cbBuf < needed) return ERROR_INSUFFICIENT_BUFFER;
  Packer write(buffer, fixedSize);
  fill(write);
  return ERROR_SUCCESS;
}

BOOL PackResult(BYTE* buffer, DWORD cbBuf, LPDWORD pcbNeeded, LPDWORD pcReturned, size_t count, size_t recordSize,
                const std::function<void(Packer&)>& fill) {
  if (!pcbNeeded || !pcReturned) return FailBool(ERROR_INVALID_PARAMETER);
  *pcReturned = 0;
  DWORD needed = 0;
  DWORD e = Pack(buffer, cbBuf, count * recordSize, needed, fill);
  *pcbNeeded = needed;
  if (e) return FailBool(e);
  *pcReturned = static_cast<DWORD>(count);
  return TRUE;
}

}  // namespace zu::spool
