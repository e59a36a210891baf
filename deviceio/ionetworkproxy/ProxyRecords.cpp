/*
 * Keeps fields at fixed offsets in a zeroed heap block and moves them with memcpy, so no struct
 * layout or alignment is needed. Zero bytes read as a null BSTR or an empty VARIANT, so the
 * setters and the destructor can free what an owned offset holds without knowing whether it was
 * ever set. Apart from the destructor, no method checks for a failed allocation, so Bytes() must
 * be tested first.
 */
#include "deviceio/ionetworkproxy/ProxyRecords.h"

#include <cstdlib>

namespace ZuIOStack {

CRecord::CRecord(size_t size, std::vector<size_t> texts, std::vector<size_t> variants)
    : m_pBytes(static_cast<BYTE*>(std::calloc(size ? size : 1, 1))),
      m_Texts(std::move(texts)),
      m_Variants(std::move(variants)) {}

CRecord::~CRecord() {
  if (m_pBytes == nullptr) return;
  for (size_t offset : m_Texts) {
    BSTR b = nullptr;
    std::memcpy(&b, m_pBytes + offset, sizeof b);
    SysFreeString(b);
  }
  for (size_t offset : m_Variants) {
    VARIANT v;
    std::memcpy(&v, m_pBytes + offset, sizeof v);
    VariantClear(&v);
  }
  std::free(m_pBytes);
}

void CRecord::PutBool(size_t offset, bool b) {
  // VARIANT_BOOL takes two bytes and true is -1, not 1.
  const VARIANT_BOOL v = b ? VARIANT_TRUE : VARIANT_FALSE;
  std::memcpy(m_pBytes + offset, &v, sizeof v);
}

bool CRecord::PutText(size_t offset, const std::u16string& text) {
  BSTR old = nullptr;
  std::memcpy(&old, m_pBytes + offset, sizeof old);
  SysFreeString(old);
  // The old string is already freed; if this fails, null is stored over it, so the destructor
  // cannot free it twice.
  BSTR b = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  std::memcpy(m_pBytes + offset, &b, sizeof b);
  return b != nullptr;
}

bool CRecord::PutByteArray(size_t offset, const BYTE* pBytes, DWORD ulCount) {
  // The new array is complete before the old VARIANT is cleared, so a failed allocation leaves the
  // old value in place.
  SAFEARRAY* psa = SafeArrayCreateVector(VT_I1, 0, ulCount);
  if (psa == nullptr) return false;
  if (ulCount) std::memcpy(psa->pvData, pBytes, ulCount);
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_ARRAY | VT_I1;
  v.parray = psa;
  VARIANT old;
  std::memcpy(&old, m_pBytes + offset, sizeof old);
  VariantClear(&old);
  std::memcpy(m_pBytes + offset, &v, sizeof v);
  return true;
}

DWORD CRecord::U32(size_t offset) const {
  DWORD v = 0;
  std::memcpy(&v, m_pBytes + offset, 4);
  return v;
}

ULONGLONG CRecord::U64(size_t offset) const {
  ULONGLONG v = 0;
  std::memcpy(&v, m_pBytes + offset, 8);
  return v;
}

bool CRecord::Bool(size_t offset) const {
  VARIANT_BOOL v = 0;
  std::memcpy(&v, m_pBytes + offset, sizeof v);
  return v != VARIANT_FALSE;
}

std::u16string CRecord::Text(size_t offset) const {
  BSTR b = nullptr;
  std::memcpy(&b, m_pBytes + offset, sizeof b);
  // The length comes from the BSTR itself, so embedded null characters survive.
  return b ? std::u16string(b, SysStringLen(b)) : std::u16string();
}

const SAFEARRAY* CRecord::ByteArrayAt(size_t offset) const {
  VARIANT v;
  std::memcpy(&v, m_pBytes + offset, sizeof v);
  return (v.vt & VT_ARRAY) && zu::com::IsByteArrayType(v.vt & VT_TYPEMASK) ? v.parray : nullptr;
}

}  // namespace ZuIOStack
