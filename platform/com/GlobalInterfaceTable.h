#pragma once
// The process's global interface table: an interface registered from one thread is fetched from any other by
// its cookie. There is no marshalling here, so a fetch is a QueryInterface on the registered object.
#include "platform/com/Unknown.h"

DEFINE_GUID(IID_IGlobalInterfaceTable, 0x00000146, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
DEFINE_GUID(CLSID_StdGlobalInterfaceTable, 0x00000323, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
            0x46);

struct IGlobalInterfaceTable : IUnknown {
  // Holds one reference on the object's riid interface until revoked; E_NOINTERFACE when it has none.
  virtual HRESULT STDMETHODCALLTYPE RegisterInterfaceInGlobal(IUnknown* pUnk, REFIID riid, DWORD* pdwCookie) = 0;
  virtual HRESULT STDMETHODCALLTYPE RevokeInterfaceFromGlobal(DWORD dwCookie) = 0;
  // E_INVALIDARG for a cookie that is not (or no longer) registered.
  virtual HRESULT STDMETHODCALLTYPE GetInterfaceFromGlobal(DWORD dwCookie, REFIID riid, void** ppv) = 0;
};
