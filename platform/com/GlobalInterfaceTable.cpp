#include "platform/com/GlobalInterfaceTable.h"

#include <map>
#include <mutex>

#include "platform/com/Apartment.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ComObject.h"

namespace {

struct Entry {
  IUnknown* object;  // one reference, on the registered interface
  IID iid;
};

// One table per process that lives as long as the process; its reference count is only nominal.
class GlobalInterfaceTable final : public IGlobalInterfaceTable {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    return zu::com::QueryAnswers<zu::com::Answer<IGlobalInterfaceTable, IID_IGlobalInterfaceTable>>(this, riid, ppv);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }

  HRESULT STDMETHODCALLTYPE RegisterInterfaceInGlobal(IUnknown* pUnk, REFIID riid, DWORD* pdwCookie) override {
    if (!pdwCookie) return E_INVALIDARG;
    *pdwCookie = 0;
    if (!pUnk) return E_INVALIDARG;
    HRESULT hr = zu::com::CheckApartment();
    if (FAILED(hr)) return hr;
    void* itf = nullptr;
    hr = pUnk->QueryInterface(riid, &itf);
    if (FAILED(hr)) return hr;
    std::lock_guard lock(mutex_);
    DWORD cookie = next_++;
    if (next_ == 0) next_ = 1;
    entries_[cookie] = {static_cast<IUnknown*>(itf), riid};
    *pdwCookie = cookie;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE RevokeInterfaceFromGlobal(DWORD dwCookie) override {
    HRESULT hr = zu::com::CheckApartment();
    if (FAILED(hr)) return hr;
    IUnknown* object = nullptr;
    {
      std::lock_guard lock(mutex_);
      auto it = entries_.find(dwCookie);
      if (it == entries_.end()) return E_INVALIDARG;
      object = it->second.object;
      entries_.erase(it);
    }
    object->Release();  // outside the lock: the object may use the table as it goes
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE GetInterfaceFromGlobal(DWORD dwCookie, REFIID riid, void** ppv) override {
    if (!ppv) return E_INVALIDARG;
    *ppv = nullptr;
    HRESULT hr = zu::com::CheckApartment();
    if (FAILED(hr)) return hr;
    IUnknown* object = nullptr;
    {
      std::lock_guard lock(mutex_);
      auto it = entries_.find(dwCookie);
      if (it == entries_.end()) return E_INVALIDARG;
      object = it->second.object;
      object->AddRef();  // keeps it alive past a concurrent revoke
    }
    hr = object->QueryInterface(riid, ppv);
    object->Release();
    return hr;
  }

 private:
  std::mutex mutex_;
  std::map<DWORD, Entry> entries_;
  DWORD next_ = 1;
};

}  // namespace

namespace zu::com {

IGlobalInterfaceTable* ProcessGlobalInterfaceTable() {
  static auto* table = new GlobalInterfaceTable;  // never destroyed: objects may outlive static destruction
  return table;
}

}  // namespace zu::com
