#pragma once
// Program identifiers and running objects: HKEY_CLASSES_ROOT\<ProgID>\CLSID holds the class identifier in text.
#include <string>

#include "platform/base/Export.h"
#include "platform/com/GlobalInterfaceTable.h"
#include "platform/com/Unknown.h"

DEFINE_GUID(IID_IRunnableObject, 0x00000126, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);

struct IBindCtx;
struct IRunnableObject : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetRunningClass(LPCLSID lpClsid) = 0;
  virtual HRESULT STDMETHODCALLTYPE Run(IBindCtx* pbc) = 0;
  virtual BOOL STDMETHODCALLTYPE IsRunning() = 0;
  virtual HRESULT STDMETHODCALLTYPE LockRunning(BOOL fLock, BOOL fLastUnlockCloses) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetContainedObject(BOOL fContained) = 0;
};

// CO_E_CLASSSTRING (and GUID_NULL) for an unregistered or malformed ProgID; E_INVALIDARG for null arguments.
ZU_WINAPI HRESULT CLSIDFromProgID(LPCOLESTR lpszProgID, LPCLSID lpclsid);
// Runs an object that offers IRunnableObject; any other object counts as running (S_OK). Null: E_INVALIDARG.
ZU_WINAPI HRESULT OleRun(LPUNKNOWN pUnknown);

namespace zu::com {
// A class identifier from configuration text: "{...}" through CLSIDFromString, anything else as a ProgID.
ZU_API HRESULT ClassIdFromText(LPCOLESTR text, CLSID* clsid);
// What a server's registration writes under HKEY_CLASSES_ROOT: CLSID\{clsid}\InprocServer32 = the module's
// Windows path and, when given, <progId>\CLSID = {clsid}. A Win32 error, 0 on success.
ZU_API LONG RegisterInprocServerKeys(REFCLSID clsid, const std::u16string& modulePath, const std::u16string& progId);
// The global interface table as CoCreateInstance of CLSID_StdGlobalInterfaceTable gives it (one reference), or
// null with the failure in hr (no apartment on this thread, for one).
ZU_API IGlobalInterfaceTable* CreateStdGlobalInterfaceTable(HRESULT& hr);
// Creates the class in any context (23) for IUnknown, runs it with OleRun and answers riid on it.
ZU_API HRESULT CreateRunningObject(REFCLSID clsid, REFIID riid, void** ppv);
}  // namespace zu::com
