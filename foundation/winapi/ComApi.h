#pragma once
// The COM wrapper: objects, GUIDs, apartments, OLE, memory streams, call security, and two helpers: releasing an
// interface and wrapping one in a VARIANT.
#include "platform/com/ComTypes.h"
#include "platform/com/Security.h"
#include "platform/com/Stream.h"
#include "platform/com/Unknown.h"
#include "platform/com/Variant.h"

namespace ZuWinApi {

class IComApi {
 public:
  virtual HRESULT CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid,
                                   LPVOID* ppv) = 0;
  virtual HRESULT CoCreateGuid(GUID* pguid) = 0;
  virtual HRESULT CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit) = 0;
  virtual void CoUninitialize() = 0;
  virtual HRESULT OleInitialize(LPVOID pvReserved) = 0;
  virtual void OleUninitialize() = 0;
  virtual HRESULT CreateStreamOnHGlobal(HGLOBAL hGlobal, BOOL fDeleteOnRelease, LPSTREAM* ppstm) = 0;
  // The interface's Release result (its remaining count); E_INVALIDARG for null, calling nothing.
  virtual HRESULT ReleaseInterface(IUnknown* pUnknown) = 0;
  // Fills *pVariant with VT_UNKNOWN holding the interface (one reference of its own; null stays null) and returns
  // the result of clearing the temporary it was built in. When the copy fails, *pVariant becomes VT_ERROR with the
  // failure and _com_error is thrown with it.
  virtual HRESULT WrapInVariant(IUnknown* pUnknown, VARIANT* pVariant) = 0;
  virtual HRESULT CoInitializeSecurity(PSECURITY_DESCRIPTOR pSecDesc, LONG cAuthSvc,
                                       SOLE_AUTHENTICATION_SERVICE* asAuthSvc, void* pReserved1, DWORD dwAuthnLevel,
                                       DWORD dwImpLevel, void* pAuthList, DWORD dwCapabilities, void* pReserved3) = 0;
  virtual HRESULT CoSetProxyBlanket(IUnknown* pProxy, DWORD dwAuthnSvc, DWORD dwAuthzSvc, OLECHAR* pServerPrincName,
                                    DWORD dwAuthnLevel, DWORD dwImpLevel, RPC_AUTH_IDENTITY_HANDLE pAuthInfo,
                                    DWORD dwCapabilities) = 0;

 protected:
  // Not deleted through the interface: it has no virtual destructor.
  ~IComApi() = default;
};

// Forwards to the layer; the two helpers as described above.
class CComApi : public IComApi {
 public:
  constexpr CComApi() = default;

  HRESULT CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid,
                           LPVOID* ppv) override;
  HRESULT CoCreateGuid(GUID* pguid) override;
  HRESULT CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit) override;
  void CoUninitialize() override;
  HRESULT OleInitialize(LPVOID pvReserved) override;
  void OleUninitialize() override;
  HRESULT CreateStreamOnHGlobal(HGLOBAL hGlobal, BOOL fDeleteOnRelease, LPSTREAM* ppstm) override;
  HRESULT ReleaseInterface(IUnknown* pUnknown) override;
  HRESULT WrapInVariant(IUnknown* pUnknown, VARIANT* pVariant) override;
  HRESULT CoInitializeSecurity(PSECURITY_DESCRIPTOR pSecDesc, LONG cAuthSvc, SOLE_AUTHENTICATION_SERVICE* asAuthSvc,
                               void* pReserved1, DWORD dwAuthnLevel, DWORD dwImpLevel, void* pAuthList,
                               DWORD dwCapabilities, void* pReserved3) override;
  HRESULT CoSetProxyBlanket(IUnknown* pProxy, DWORD dwAuthnSvc, DWORD dwAuthzSvc, OLECHAR* pServerPrincName,
                            DWORD dwAuthnLevel, DWORD dwImpLevel, RPC_AUTH_IDENTITY_HANDLE pAuthInfo,
                            DWORD dwCapabilities) override;
};

extern IComApi* g_pComApi;

}  // namespace ZuWinApi
