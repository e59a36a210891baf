#pragma once
// How an object is handed out: the creator takes the creation reference, initialises the object, views it as the
// interface it hands out, takes the receiver's reference on that view and lets the creation reference go.
#include "foundation/utils/Disposable.h"
#include "platform/base/WinError.h"

namespace ZuDeviceModel {

template <class View, class Object, class Init>
HRESULT HandOut(Object* pObject, View** ppView, Init&& init) {
  pObject->AddRef();
  HRESULT hr = init(pObject);
  if (SUCCEEDED(hr)) {
    View* pView = dynamic_cast<View*>(static_cast<IDisposable*>(pObject));
    if (pView) {
      pView->AddRef();
      *ppView = pView;
      hr = S_OK;
    } else {
      hr = E_NOINTERFACE;
    }
  }
  pObject->Dispose();
  return hr;
}

// Replaces a held pointer: the new one is referenced before the old one goes, so passing the same object again
// keeps it alive. Null is held as null.
template <class T>
void ReplaceHeld(T*& held, T* pNew) {
  if (pNew) pNew->AddRef();
  if (held) held->Dispose();
  held = pNew;
}

}  // namespace ZuDeviceModel
