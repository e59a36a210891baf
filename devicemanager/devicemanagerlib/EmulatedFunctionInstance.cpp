#include "devicemanager/devicemanagerlib/EmulatedFunctionInstance.h"

namespace ZuDeviceManager {
using zu::fd::TaskMemCopy;

HRESULT CEmulatedFunctionInstance::QueryInterface(REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_IFunctionInstance))
    *ppv = static_cast<IFunctionInstance*>(this);
  else if (IsEqualGUID(riid, IID_IPropertyStore))
    *ppv = static_cast<IPropertyStore*>(this);
  else
    return E_NOINTERFACE;
  AddRef();
  return S_OK;
}

HRESULT CEmulatedFunctionInstance::GetID(WCHAR** ppszCoMemIdentity) {
  if (ppszCoMemIdentity == nullptr) return E_INVALIDARG;
  *ppszCoMemIdentity = TaskMemCopy(std::u16string(FCTN_CATEGORY_WSDISCOVERY) + u"//" + m_wsIdentity);
  return *ppszCoMemIdentity != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT CEmulatedFunctionInstance::OpenPropertyStore(DWORD, IPropertyStore** ppStore) {
  if (ppStore == nullptr) return E_INVALIDARG;
  *ppStore = static_cast<IPropertyStore*>(this);
  AddRef();
  return S_OK;
}

HRESULT CEmulatedFunctionInstance::GetValue(REFPROPERTYKEY key, PROPVARIANT* pv) {
  if (pv == nullptr) return E_INVALIDARG;
  PropVariantInit(pv);  // an out value: whatever it held is not ours to free
  if (key == PKEY_PNPX_GlobalIdentity) {
    pv->pwszVal = TaskMemCopy(m_wsIdentity);
    if (pv->pwszVal == nullptr) return E_OUTOFMEMORY;
    pv->vt = VT_LPWSTR;
  }
  return S_OK;
}

}  // namespace ZuDeviceManager
