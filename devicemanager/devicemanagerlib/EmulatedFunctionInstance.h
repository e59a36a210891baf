#pragma once
// A WSD function instance that Function Discovery no longer lists (the device is offline): only its identity, for
// the removal of the device's WSD installation.
#include <atomic>
#include <string>

#include "platform/functiondiscovery/FunctionDiscovery.h"

namespace ZuDeviceManager {

// Never deletes itself: its owner constructs it (count 1) and destroys it.
class CEmulatedFunctionInstance : public IFunctionInstance, public IPropertyStore {
 public:
  explicit CEmulatedFunctionInstance(std::u16string wsIdentity) : m_wsIdentity(std::move(wsIdentity)) {}
  virtual ~CEmulatedFunctionInstance() = default;
  CEmulatedFunctionInstance(const CEmulatedFunctionInstance&) = delete;
  CEmulatedFunctionInstance& operator=(const CEmulatedFunctionInstance&) = delete;

  // IUnknown (both faces)
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_ulRefs; }
  ULONG STDMETHODCALLTYPE Release() override { return --m_ulRefs; }

  // IFunctionInstance
  HRESULT STDMETHODCALLTYPE QueryService(REFGUID, REFIID, void**) override { return E_NOTIMPL; }
  // "Provider\Microsoft.Networking.WSD//" and the identity.
  HRESULT STDMETHODCALLTYPE GetID(WCHAR** ppszCoMemIdentity) override;
  HRESULT STDMETHODCALLTYPE GetProviderInstanceID(WCHAR**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OpenPropertyStore(DWORD dwStgAccess, IPropertyStore** ppStore) override;
  HRESULT STDMETHODCALLTYPE GetCategory(WCHAR**, WCHAR**) override { return E_NOTIMPL; }

  // IPropertyStore: the global identity alone; every other key is empty.
  HRESULT STDMETHODCALLTYPE GetCount(DWORD*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetAt(DWORD, PROPERTYKEY*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetValue(REFPROPERTYKEY key, PROPVARIANT* pv) override;
  HRESULT STDMETHODCALLTYPE SetValue(REFPROPERTYKEY, const PROPVARIANT&) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Commit() override { return E_NOTIMPL; }

 private:
  std::atomic<ULONG> m_ulRefs{1};
  std::u16string m_wsIdentity;
};

}  // namespace ZuDeviceManager
