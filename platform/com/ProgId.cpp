/*
 * Resolves class identifiers from ProgIDs or braced text, writes the registry keys that such
 * lookups read, and creates objects in the running state. ClassIdFromText chooses between the two
 * text forms, and CLSIDFromProgID reads back the ProgID key that RegisterInprocServerKeys writes.
 * CreateRunningObject joins CoCreateInstance and OleRun. No state is kept here beyond the
 * registry.
 */
#include "platform/com/ProgId.h"

#include <string>
#include <vector>

#include "platform/com/ClassRegistry.h"
#include "platform/com/Guid.h"
#include "platform/registry/Registry.h"

HRESULT CLSIDFromProgID(LPCOLESTR lpszProgID, LPCLSID lpclsid) {
  if (!lpszProgID || !lpclsid) return E_INVALIDARG;
  *lpclsid = GUID{};
  // A ProgID is one key name: a separator would reach another key.
  const std::u16string progId = lpszProgID;
  if (progId.empty() || progId.find(u'\\') != std::u16string::npos) return CO_E_CLASSSTRING;
  const std::u16string subKey = progId + u"\\CLSID";
  // A braced CLSID takes 39 of these 64 characters with its terminator; a value too long for the
  // buffer makes RegGetValueW fail and is answered like a missing one.
  WCHAR text[64] = {};
  DWORD bytes = sizeof(text);
  if (RegGetValueW(HKEY_CLASSES_ROOT, subKey.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, text, &bytes) !=
      ERROR_SUCCESS)
    return CO_E_CLASSSTRING;
  CLSID clsid{};
  if (FAILED(CLSIDFromString(text, &clsid))) return CO_E_CLASSSTRING;
  *lpclsid = clsid;
  return S_OK;
}

HRESULT OleRun(LPUNKNOWN pUnknown) {
  if (!pUnknown) return E_INVALIDARG;
  IRunnableObject* runnable = nullptr;
  if (FAILED(pUnknown->QueryInterface(IID_IRunnableObject, reinterpret_cast<void**>(&runnable))) || !runnable)
    return S_OK;
  const HRESULT hr = runnable->Run(nullptr);
  runnable->Release();
  return hr;
}

namespace zu::com {

HRESULT ClassIdFromText(LPCOLESTR text, CLSID* clsid) {
  if (!text || !clsid) return E_INVALIDARG;
  // Text that starts with a brace but is malformed fails; it is not tried as a ProgID.
  return text[0] == u'{' ? CLSIDFromString(text, clsid) : CLSIDFromProgID(text, clsid);
}

namespace {

LONG SetDefaultValue(const std::u16string& subKey, const std::u16string& value) {
  HKEY key = nullptr;
  LONG st = RegCreateKeyExW(HKEY_CLASSES_ROOT, subKey.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
  if (st != ERROR_SUCCESS) return st;
  // The byte count includes the terminator: "abc" is stored as (3 + 1) * 2 = 8 bytes.
  st = RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                      static_cast<DWORD>((value.size() + 1) * sizeof(WCHAR)));
  RegCloseKey(key);
  return st;
}

}  // namespace

LONG RegisterInprocServerKeys(REFCLSID clsid, const std::u16string& modulePath, const std::u16string& progId) {
  OLECHAR text[39];
  StringFromGUID2(clsid, text, 39);
  LONG st = SetDefaultValue(u"CLSID\\" + std::u16string(text) + u"\\InprocServer32", modulePath);
  // Written only once the module path is in place; if this step fails, the first key stays.
  if (st == ERROR_SUCCESS && !progId.empty()) st = SetDefaultValue(progId + u"\\CLSID", text);
  return st;
}

IGlobalInterfaceTable* CreateStdGlobalInterfaceTable(HRESULT& hr) {
  IGlobalInterfaceTable* table = nullptr;
  hr = CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER, IID_IGlobalInterfaceTable,
                        reinterpret_cast<void**>(&table));
  return SUCCEEDED(hr) ? table : nullptr;
}

HRESULT CreateRunningObject(REFCLSID clsid, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  // Created for IUnknown first, because the object is to be run before it is asked for riid.
  IUnknown* unknown = nullptr;
  HRESULT hr = CoCreateInstance(clsid, nullptr,
                                CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER,
                                IID_IUnknown, reinterpret_cast<void**>(&unknown));
  if (FAILED(hr)) return hr;
  hr = OleRun(unknown);
  if (SUCCEEDED(hr)) hr = unknown->QueryInterface(riid, ppv);
  // Drops the creation reference on success and failure alike; after success the one in ppv keeps
  // the object alive.
  unknown->Release();
  return hr;
}

}  // namespace zu::com
