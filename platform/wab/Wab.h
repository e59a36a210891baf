#pragma once
// The Windows Address Book: WABOpen, IWABObject and the MAPI interfaces behind it (MapiDefs.h). Declared from
// public knowledge of the API; the layer keeps the book in the store of WabStore.h. String properties are the wide
// (PT_UNICODE) forms.
#include "platform/base/Export.h"
#include "platform/mapi/MapiDefs.h"

struct WAB_PARAM;
using LPWAB_PARAM = WAB_PARAM*;

// The WAB's own memory: a block from AllocateBuffer owns the blocks AllocateMore links to it, and FreeBuffer of
// it frees them all.
struct IWABObject : IUnknown {
  virtual SCODE STDMETHODCALLTYPE AllocateBuffer(ULONG cbSize, LPVOID* lppBuffer) = 0;
  virtual SCODE STDMETHODCALLTYPE AllocateMore(ULONG cbSize, LPVOID lpObject, LPVOID* lppBuffer) = 0;
  virtual ULONG STDMETHODCALLTYPE FreeBuffer(LPVOID lpBuffer) = 0;
};
using LPWABOBJECT = IWABObject*;

using LPWABOPEN = HRESULT(STDMETHODCALLTYPE*)(LPADRBOOK* lppAdrBook, LPWABOBJECT* lppWABObject, LPWAB_PARAM lpWP,
                                              DWORD Reserved2);

ZU_WINAPI HRESULT STDMETHODCALLTYPE WABOpen(LPADRBOOK* lppAdrBook, LPWABOBJECT* lppWABObject, LPWAB_PARAM lpWP,
                                            DWORD Reserved2);
