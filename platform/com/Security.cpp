/*
 * Answers COM security calls from their arguments alone: nothing is stored, and a null proxy is
 * the one failure.
 */
#include "platform/com/Security.h"

HRESULT CoInitializeSecurity(PSECURITY_DESCRIPTOR, LONG, SOLE_AUTHENTICATION_SERVICE*, void*, DWORD, DWORD, void*,
                             DWORD, void*) {
  return S_OK;
}

HRESULT CoSetProxyBlanket(IUnknown* pProxy, DWORD, DWORD, OLECHAR*, DWORD, DWORD, RPC_AUTH_IDENTITY_HANDLE, DWORD) {
  return pProxy ? S_OK : E_INVALIDARG;
}
