/*
 * Allocates, measures and frees length-prefixed strings, each in one malloc block. Allocate hands
 * out a pointer just past the prefix, and BlockOf steps back over it to read the length or free
 * the block, so both work only on pointers that Allocate returned.
 */
#include "platform/com/Bstr.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr std::size_t kPrefix = sizeof(UINT);
// Small enough that the length fits the UINT prefix and adding prefix and terminator can't
// overflow a 32-bit size_t.
constexpr std::size_t kMaxBytes = 0x7FFFFFF0u;

std::size_t Length(const OLECHAR* s) {
  std::size_t n = 0;
  while (s[n]) ++n;
  return n;
}

// A block of prefix, bytes and terminator; the bytes come from `src` or are zero.
BSTR Allocate(const void* src, std::size_t bytes) {
  if (bytes > kMaxBytes) return nullptr;
  // For a two-character string this is 4 + 4 + 2 = 10 bytes, and the caller gets the address 4
  // bytes in.
  auto* block = static_cast<BYTE*>(std::malloc(kPrefix + bytes + sizeof(OLECHAR)));
  if (!block) return nullptr;
  UINT prefix = static_cast<UINT>(bytes);
  std::memcpy(block, &prefix, kPrefix);
  BYTE* data = block + kPrefix;
  if (src)
    std::memcpy(data, src, bytes);
  else
    std::memset(data, 0, bytes);
  std::memset(data + bytes, 0, sizeof(OLECHAR));
  return reinterpret_cast<BSTR>(data);
}

BYTE* BlockOf(BSTR s) {
  return reinterpret_cast<BYTE*>(s) - kPrefix;
}

}  // namespace

BSTR SysAllocString(const OLECHAR* psz) {
  if (!psz) return nullptr;
  return Allocate(psz, Length(psz) * sizeof(OLECHAR));
}

BSTR SysAllocStringLen(const OLECHAR* strIn, UINT ui) {
  return Allocate(strIn, static_cast<std::size_t>(ui) * sizeof(OLECHAR));
}

BSTR SysAllocStringByteLen(LPCSTR psz, UINT len) {
  return Allocate(psz, len);
}

INT SysReAllocStringLen(BSTR* pbstr, const OLECHAR* psz, UINT len) {
  if (!pbstr) return FALSE;
  // Copy before freeing: psz may point into the old string.
  BSTR fresh = SysAllocStringLen(psz, len);
  // On failure *pbstr still holds the old string, untouched.
  if (!fresh) return FALSE;
  SysFreeString(*pbstr);
  *pbstr = fresh;
  return TRUE;
}

INT SysReAllocString(BSTR* pbstr, const OLECHAR* psz) {
  return SysReAllocStringLen(pbstr, psz ? psz : u"", psz ? static_cast<UINT>(Length(psz)) : 0);
}

void SysFreeString(BSTR bstrString) {
  if (bstrString) std::free(BlockOf(bstrString));
}

UINT SysStringByteLen(BSTR bstr) {
  if (!bstr) return 0;
  UINT bytes = 0;
  std::memcpy(&bytes, BlockOf(bstr), kPrefix);
  return bytes;
}

UINT SysStringLen(BSTR pbstr) {
  // An odd byte length rounds down: 5 bytes count as 2 characters.
  return SysStringByteLen(pbstr) / sizeof(OLECHAR);
}
