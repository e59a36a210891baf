#pragma once
// Class objects: CoCreateInstance and CoGetClassObject find a class
//  1. among the layer's own classes (the global interface table),
//  2. among the classes the process registered in code (zu::com::RegisterClassFactory), newest first,
//  3. for an in-process context, under HKEY_CLASSES_ROOT\CLSID\{clsid}\InprocServer32, whose default value is
//     the module's path: the module is loaded once and asked through its exported DllGetClassObject;
//     CoFreeUnusedLibraries unloads the modules whose DllCanUnloadNow answers S_OK.
// A thread without an apartment gets CO_E_NOTINITIALIZED, an unknown class REGDB_E_CLASSNOTREG.
#include <functional>

#include "platform/base/Export.h"
#include "platform/com/GlobalInterfaceTable.h"
#include "platform/com/Unknown.h"

struct COSERVERINFO {
  DWORD dwReserved1;
  LPWSTR pwszName;
  void* pAuthInfo;
  DWORD dwReserved2;
};

ZU_WINAPI HRESULT CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, COSERVERINFO* pServerInfo, REFIID riid,
                                   LPVOID* ppv);
ZU_WINAPI HRESULT CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid,
                                   LPVOID* ppv);
ZU_WINAPI void CoFreeUnusedLibraries();
ZU_WINAPI void CoFreeUnusedLibrariesEx(DWORD dwUnloadDelay, DWORD dwReserved);

// The signatures of an in-process server's exports.
using LPFNGETCLASSOBJECT = HRESULT (*)(REFCLSID rclsid, REFIID riid, LPVOID* ppv);
using LPFNCANUNLOADNOW = HRESULT (*)();

namespace zu::com {

// Answers a request for the class object (usually IID_IClassFactory) with one reference in *ppv.
using ClassObjectCreator = std::function<HRESULT(REFIID riid, void** ppv)>;
// Makes one new object and answers riid on it (one reference in *ppv).
using InstanceCreator = std::function<HRESULT(REFIID riid, void** ppv)>;

// Registers a class for the given contexts (in-process by default; a stand-in for an out-of-process server
// registers with CLSCTX_LOCAL_SERVER). Returns the cookie that revokes it (never 0).
ZU_API DWORD RegisterClassFactory(REFCLSID clsid, ClassObjectCreator creator, DWORD contexts = CLSCTX_INPROC_SERVER);
// Registers a class whose factory makes objects with `create` and refuses aggregation.
ZU_API DWORD RegisterClassInstances(REFCLSID clsid, InstanceCreator create, DWORD contexts = CLSCTX_INPROC_SERVER);
// False when the cookie is not registered.
ZU_API bool RevokeClassFactory(DWORD cookie);

// The process's table (CoCreateInstance of CLSID_StdGlobalInterfaceTable gives the same one).
ZU_API IGlobalInterfaceTable* ProcessGlobalInterfaceTable();

}  // namespace zu::com
