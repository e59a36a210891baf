/*
 * Answers the plug-in's queries for a single driver setting from a string held by the host, and
 * notes each feature name asked for, including those it then refuses.
 */
#include "sim/unidrv-host/DriverHelper.h"

#include <cstring>

#include "platform/com/ComObject.h"

namespace zu::unidrv {

HRESULT CDriverHelper::QueryInterface(REFIID riid, void** ppv) {
  return zu::com::QueryAnswers<zu::com::Answer<IPrintOemDriverUni, IID_IPrintOemDriverUni>>(this, riid, ppv);
}

ULONG CDriverHelper::AddRef() {
  return ++m_cRef;
}

// The host owns the object; the count only shows whether the plug-in gave back what it took.
ULONG CDriverHelper::Release() {
  return --m_cRef;
}

HRESULT CDriverHelper::DrvGetDriverSetting(void*, PCSTR Feature, void* pOutput, DWORD cbSize, DWORD* pcbNeeded,
                                           DWORD* pdwOptionsReturned) {
  // A null name is recorded as an empty string, because a std::string cannot be built from null.
  m_asked.push_back(Feature ? Feature : "");
  if (Feature == nullptr || std::strcmp(Feature, "Orientation") != 0 || !m_orientation) return E_FAIL;
  const DWORD cbValue = static_cast<DWORD>(m_orientation->size() + 1);
  // The size, terminating zero included, is given before the buffer is checked, so a call with no
  // buffer fails but still learns it: "PORTRAIT" needs 9 bytes.
  if (pcbNeeded) *pcbNeeded = cbValue;
  if (pOutput == nullptr || cbSize < cbValue) return E_FAIL;
  std::memcpy(pOutput, m_orientation->c_str(), cbValue);
  if (pdwOptionsReturned) *pdwOptionsReturned = 1;
  return S_OK;
}

}  // namespace zu::unidrv
