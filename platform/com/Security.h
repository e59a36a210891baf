#pragma once
// COM call security. There is no remoting here, so the settings are accepted and have no effect.
#include "platform/base/Export.h"
#include "platform/com/Unknown.h"

struct SOLE_AUTHENTICATION_SERVICE;
using PSECURITY_DESCRIPTOR = void*;
using RPC_AUTH_IDENTITY_HANDLE = void*;

ZU_WINAPI HRESULT CoInitializeSecurity(PSECURITY_DESCRIPTOR pSecDesc, LONG cAuthSvc,
                                       SOLE_AUTHENTICATION_SERVICE* asAuthSvc, void* pReserved1, DWORD dwAuthnLevel,
                                       DWORD dwImpLevel, void* pAuthList, DWORD dwCapabilities, void* pReserved3);
ZU_WINAPI HRESULT CoSetProxyBlanket(IUnknown* pProxy, DWORD dwAuthnSvc, DWORD dwAuthzSvc, OLECHAR* pServerPrincName,
                                    DWORD dwAuthnLevel, DWORD dwImpLevel, RPC_AUTH_IDENTITY_HANDLE pAuthInfo,
                                    DWORD dwCapabilities);
