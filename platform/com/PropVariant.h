#pragma once
// The property value of structured storage, shared by WIA and Function Discovery. A PROPVARIANT owns what it
// holds: strings, CLSIDs and vector elements in task memory (CoTaskMemAlloc), BSTRs from SysAllocString.
#include "platform/base/Export.h"
#include "platform/com/ComTypes.h"
#include "platform/com/Variant.h"

struct CAL {
  ULONG cElems;
  LONG* pElems;
};

struct CACLSID {
  ULONG cElems;
  CLSID* pElems;
};

struct CALPWSTR {
  ULONG cElems;
  LPWSTR* pElems;
};

struct PROPVARIANT {
  VARTYPE vt;
  WORD wReserved1;
  WORD wReserved2;
  WORD wReserved3;
  union {
    LONG lVal;
    ULONG ulVal;
    LONGLONG hVal;
    ULONGLONG uhVal;
    FLOAT fltVal;
    double dblVal;
    BSTR bstrVal;
    LPWSTR pwszVal;
    CLSID* puuid;
    CAL cal;
    CACLSID cauuid;
    CALPWSTR calpwstr;
  };
};
static_assert(sizeof(PROPVARIANT) == 24, "PROPVARIANT has the x64 size");

ZU_WINAPI void PropVariantInit(PROPVARIANT* pvar);
// Frees what the value holds and leaves it VT_EMPTY; DISP_E_BADVARTYPE (value untouched) for a kind this layer
// never gives.
ZU_WINAPI HRESULT PropVariantClear(PROPVARIANT* pvar);
ZU_WINAPI HRESULT FreePropVariantArray(ULONG cVariants, PROPVARIANT* rgvars);
