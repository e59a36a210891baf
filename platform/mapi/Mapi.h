#pragma once
// Extended MAPI as far as the address-book import uses it: the four functions of "mapi32.dll", the session, the
// address book with its address dialog, persons, distribution lists and their contents tables.
//
// A stand-in: the mail client's address book is $ZU_ROOT/mapi/store.json (see Store.cpp for its form), read at
// MAPILogonEx. Every call, with its flags and result, is appended to $ZU_ROOT/mapi/log.jsonl; MAPIUninitialize
// also logs the blocks handed out and not given back to MAPIFreeBuffer, and the objects not released.
#include "platform/base/Export.h"
#include "platform/mapi/MapiDefs.h"

struct IMAPISession : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetLastError(HRESULT hResult, ULONG ulFlags, LPVOID* lppMAPIError) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetMsgStoresTable(ULONG ulFlags, LPMAPITABLE* lppTable) = 0;
  virtual HRESULT STDMETHODCALLTYPE OpenMsgStore(ULONG_PTR ulUIParam, ULONG cbEntryID, LPENTRYID lpEntryID,
                                                 LPCIID lpInterface, ULONG ulFlags, LPVOID* lppMDB) = 0;
  virtual HRESULT STDMETHODCALLTYPE OpenAddressBook(ULONG_PTR ulUIParam, LPCIID lpInterface, ULONG ulFlags,
                                                    LPADRBOOK* lppAdrBook) = 0;
};
using LPMAPISESSION = IMAPISession*;

// The functions of "mapi32.dll".
ZU_WINAPI HRESULT MAPIInitialize(LPVOID lpMapiInit);
ZU_WINAPI void MAPIUninitialize();
ZU_WINAPI HRESULT MAPILogonEx(ULONG_PTR ulUIParam, LPWSTR lpszProfileName, LPWSTR lpszPassword, ULONG flFlags,
                              LPMAPISESSION* lppSession);
ZU_WINAPI ULONG MAPIFreeBuffer(LPVOID lpBuffer);

using LPMAPIINITIALIZE = HRESULT (*)(LPVOID lpMapiInit);
using LPMAPIUNINITIALIZE = void (*)();
using LPMAPILOGONEX = HRESULT (*)(ULONG_PTR ulUIParam, LPWSTR lpszProfileName, LPWSTR lpszPassword, ULONG flFlags,
                                  LPMAPISESSION* lppSession);
using LPMAPIFREEBUFFER = ULONG (*)(LPVOID lpBuffer);
