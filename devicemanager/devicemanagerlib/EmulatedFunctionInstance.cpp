/*
 * Presents a single stored identity both as a function instance and as its property store.
 * OpenPropertyStore returns the same object under its other interface, and GetID and GetValue each
 * hand out a fresh copy of text built from the identity.
 */
#include "devicemanager/devicemanagerlib/EmulatedFunctionInstance.h"

#include "platform/com/ComObject.h"

namespace ZuDeviceManager {
using zu::fd::TaskMemCopy;

HRESULT CEmulatedFunctionInstance::QueryInterface(REFIID riid, void** ppv) {
  return zu::com::QueryAnswers<zu::com::Answer<IFunctionInstance, IID_IFunctionInstance>,
                               zu::com::Answer<IPropertyStore, IID_IPropertyStore>>(this, riid, ppv);
}

HRESULT CEmulatedFunctionInstance::GetID(WCHAR** ppszCoMemIdentity) {
  if (ppszCoMemIdentity == nullptr) return E_INVALIDARG;
  *ppszCoMemIdentity = TaskMemCopy(std::u16string(FCTN_CATEGORY_WSDISCOVERY) + u"//" + m_wsIdentity);
  return *ppszCoMemIdentity != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT CEmulatedFunctionInstance::OpenPropertyStore(DWORD, IPropertyStore** ppStore) {
  if (ppStore == nullptr) return E_INVALIDARG;
  *ppStore = static_cast<IPropertyStore*>(this);
  // The caller releases the store like any other, so the reference is counted even though Release
  // never deletes the object.
  AddRef();
  return S_OK;
}

// An unknown key is no failure: it gives S_OK with an empty value.
HRESULT CEmulatedFunctionInstance::GetValue(REFPROPERTYKEY key, PROPVARIANT* pv) {
  if (pv == nullptr) return E_INVALIDARG;
  PropVariantInit(pv);  // an out value: whatever it held is not ours to free
  if (key == PKEY_PNPX_GlobalIdentity) {
    pv->pwszVal = TaskMemCopy(m_wsIdentity);
    if (pv->pwszVal == nullptr) return E_OUTOFMEMORY;
    // The type is set only once the copy exists, so after a failed allocation the value is still
    // empty and can be cleared.
    pv->vt = VT_LPWSTR;
  }
  return S_OK;
}

}  // namespace ZuDeviceManager
