/*
 * Empties a property value, freeing the task memory behind a text or a list of texts.
 */
#include "platform/functiondiscovery/FunctionDiscovery.h"

#include "platform/com/TaskMem.h"

HRESULT PropVariantClear(PROPVARIANT* pvar) {
  if (pvar == nullptr) return E_INVALIDARG;
  if (pvar->vt == VT_LPWSTR) {
    CoTaskMemFree(pvar->pwszVal);
  } else if (pvar->vt == (VT_VECTOR | VT_LPWSTR)) {
    // Each text is an allocation of its own and must go before the array that points to it.
    for (ULONG i = 0; i < pvar->calpwstr.cElems; ++i) CoTaskMemFree(pvar->calpwstr.pElems[i]);
    CoTaskMemFree(pvar->calpwstr.pElems);
  } else if (pvar->vt != VT_EMPTY) {
    // Other types are refused and left unchanged.
    return DISP_E_BADVARTYPE;
  }
  PropVariantInit(pvar);
  return S_OK;
}
