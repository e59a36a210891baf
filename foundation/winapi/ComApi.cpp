/*
 * Carries COM calls from the IComApi interface to the global functions and adds two helpers that
 * manage reference counts. Callers use g_pComApi, which is set at compile time to a static CComApi
 * without data. The plain forwards return the layer's result as it is; WrapInVariant is the
 * exception, as it reports a failed copy by throwing.
 */
#include "foundation/winapi/ComApi.h"

#include "foundation/winapi/StaticInstance.h"
#include "platform/com/Apartment.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ComError.h"
#include "platform/com/Guid.h"

namespace ZuWinApi {
namespace {

constinit detail::StaticInstance<CComApi> s_instance;

}  // namespace

constinit IComApi* g_pComApi = &s_instance.object;

HRESULT CComApi::ReleaseInterface(IUnknown* pUnknown) {
  if (!pUnknown) return E_INVALIDARG;
  // The cast turns a count into an HRESULT, so 0 reads as S_OK and 1 as S_FALSE; do not take the
  // value as a status beyond telling it from E_INVALIDARG.
  return static_cast<HRESULT>(pUnknown->Release());
}

// With a starting count of 1, AddRef makes it 2, the copy 3 and the final clear 2, which leaves
// the caller's reference and the VARIANT's. *pVariant must be initialized beforehand, because
// VariantCopy clears its old content.
HRESULT CComApi::WrapInVariant(IUnknown* pUnknown, VARIANT* pVariant) {
  VARIANT held;
  ::VariantInit(&held);
  held.vt = VT_UNKNOWN;
  held.punkVal = pUnknown;
  // Balances the Release that VariantClear does on the temporary; without it the clear would use
  // up the caller's reference.
  if (pUnknown) pUnknown->AddRef();
  if (pVariant != &held) {
    HRESULT hr = ::VariantCopy(pVariant, &held);
    if (FAILED(hr)) {
      // The temporary's reference goes before the throw, or the interface would never be freed.
      ::VariantClear(&held);
      // With a null pVariant there is nowhere to store the error, but the exception is still
      // thrown.
      if (pVariant) {
        pVariant->vt = VT_ERROR;
        pVariant->scode = hr;
      }
      throw _com_error(hr);
    }
  }
  return ::VariantClear(&held);
}

HRESULT CComApi::CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid,
                                  LPVOID* ppv) {
  return ::CoCreateInstance(rclsid, pUnkOuter, dwClsContext, riid, ppv);
}
HRESULT CComApi::CoCreateGuid(GUID* pguid) {
  return ::CoCreateGuid(pguid);
}
// S_FALSE also counts as success and needs its own CoUninitialize; a failure must not be paired
// with one.
HRESULT CComApi::CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit) {
  return ::CoInitializeEx(pvReserved, dwCoInit);
}
void CComApi::CoUninitialize() {
  ::CoUninitialize();
}
HRESULT CComApi::OleInitialize(LPVOID pvReserved) {
  return ::OleInitialize(pvReserved);
}
void CComApi::OleUninitialize() {
  ::OleUninitialize();
}
// With fDeleteOnRelease set, the stream's last Release frees the memory, so the caller must not
// free hGlobal as well.
HRESULT CComApi::CreateStreamOnHGlobal(HGLOBAL hGlobal, BOOL fDeleteOnRelease, LPSTREAM* ppstm) {
  return ::CreateStreamOnHGlobal(hGlobal, fDeleteOnRelease, ppstm);
}
HRESULT CComApi::CoInitializeSecurity(PSECURITY_DESCRIPTOR pSecDesc, LONG cAuthSvc,
                                      SOLE_AUTHENTICATION_SERVICE* asAuthSvc, void* pReserved1, DWORD dwAuthnLevel,
                                      DWORD dwImpLevel, void* pAuthList, DWORD dwCapabilities, void* pReserved3) {
  return ::CoInitializeSecurity(pSecDesc, cAuthSvc, asAuthSvc, pReserved1, dwAuthnLevel, dwImpLevel, pAuthList,
                                dwCapabilities, pReserved3);
}
HRESULT CComApi::CoSetProxyBlanket(IUnknown* pProxy, DWORD dwAuthnSvc, DWORD dwAuthzSvc, OLECHAR* pServerPrincName,
                                   DWORD dwAuthnLevel, DWORD dwImpLevel, RPC_AUTH_IDENTITY_HANDLE pAuthInfo,
                                   DWORD dwCapabilities) {
  return ::CoSetProxyBlanket(pProxy, dwAuthnSvc, dwAuthzSvc, pServerPrincName, dwAuthnLevel, dwImpLevel, pAuthInfo,
                             dwCapabilities);
}

}  // namespace ZuWinApi
