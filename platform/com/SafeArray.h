#pragma once
// SAFEARRAY with the Windows layout, as far as the system uses it: arrays of one-byte elements (VT_I1, VT_UI1),
// held by value in VARIANTs of type VT_ARRAY | VT_I1 or VT_ARRAY | VT_UI1. Other element types are refused
// (a null array from the Create forms, E_INVALIDARG elsewhere).
#include "platform/base/Export.h"
#include "platform/com/ComTypes.h"

struct SAFEARRAYBOUND {
  ULONG cElements;
  LONG lLbound;
};

struct SAFEARRAY {
  USHORT cDims;
  USHORT fFeatures;
  ULONG cbElements;
  ULONG cLocks;
  PVOID pvData;
  SAFEARRAYBOUND rgsabound[1];
};
static_assert(sizeof(SAFEARRAY) == 32, "SAFEARRAY has the x64 size");
using LPSAFEARRAY = SAFEARRAY*;

constexpr USHORT FADF_HAVEVARTYPE = 0x0080;
constexpr HRESULT DISP_E_ARRAYISLOCKED = static_cast<HRESULT>(0x8002000D);
constexpr HRESULT DISP_E_BADINDEX = static_cast<HRESULT>(0x8002000B);

// One dimension only (cDims 1); the elements start zeroed.
ZU_WINAPI SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, SAFEARRAYBOUND* rgsabound);
ZU_WINAPI SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements);
// DISP_E_ARRAYISLOCKED while data is accessed.
ZU_WINAPI HRESULT SafeArrayDestroy(SAFEARRAY* psa);
ZU_WINAPI HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** ppvData);
ZU_WINAPI HRESULT SafeArrayUnaccessData(SAFEARRAY* psa);
ZU_WINAPI HRESULT SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** ppsaOut);
ZU_WINAPI UINT SafeArrayGetDim(SAFEARRAY* psa);
ZU_WINAPI UINT SafeArrayGetElemsize(SAFEARRAY* psa);
ZU_WINAPI HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* plLbound);
ZU_WINAPI HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* plUbound);
ZU_WINAPI HRESULT SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* pvt);

namespace zu::com {
// The element type a VARIANT of type VT_ARRAY | vt may hold by value.
ZU_API bool IsByteArrayType(VARTYPE vt);
// Bytes of a one-dimensional byte array (0 for null).
ZU_API ULONG ByteArrayLength(const SAFEARRAY* psa);
}  // namespace zu::com
