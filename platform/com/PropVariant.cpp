/*
 * Empties PROPVARIANTs, singly or in arrays, freeing each kind of content with the function that
 * matches its allocator.
 */
#include "platform/com/PropVariant.h"

#include <cstring>

#include "platform/com/Bstr.h"
#include "platform/com/TaskMem.h"

void PropVariantInit(PROPVARIANT* pvar) {
  if (pvar) std::memset(pvar, 0, sizeof *pvar);
}

HRESULT PropVariantClear(PROPVARIANT* pvar) {
  if (!pvar) return S_OK;
  // The match is on the whole vt, vector flag included, so a vector of a kind not listed falls to
  // the default, which returns before the reset.
  switch (pvar->vt) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_I4:
    case VT_UI4:
    case VT_I8:
    case VT_UI8:
    case VT_R4:
    case VT_R8:
      break;
    case VT_BSTR:
      SysFreeString(pvar->bstrVal);
      break;
    case VT_LPWSTR:
      CoTaskMemFree(pvar->pwszVal);
      break;
    case VT_CLSID:
      CoTaskMemFree(pvar->puuid);
      break;
    case VT_VECTOR | VT_I4:
    case VT_VECTOR | VT_UI4:
      CoTaskMemFree(pvar->cal.pElems);
      break;
    case VT_VECTOR | VT_CLSID:
      CoTaskMemFree(pvar->cauuid.pElems);
      break;
    case VT_VECTOR | VT_LPWSTR:
      // The strings go first, since their pointers lie in the array freed next.
      for (ULONG i = 0; i < pvar->calpwstr.cElems; ++i) CoTaskMemFree(pvar->calpwstr.pElems[i]);
      CoTaskMemFree(pvar->calpwstr.pElems);
      break;
    default:
      return DISP_E_BADVARTYPE;
  }
  PropVariantInit(pvar);
  return S_OK;
}

HRESULT FreePropVariantArray(ULONG cVariants, PROPVARIANT* rgvars) {
  if (!rgvars && cVariants) return E_INVALIDARG;
  HRESULT hr = S_OK;
  for (ULONG i = 0; i < cVariants; ++i) {
    // One bad element does not stop the loop: the rest are still cleared.
    if (PropVariantClear(&rgvars[i]) != S_OK) hr = DISP_E_BADVARTYPE;
  }
  return hr;
}
