// Stands in for the user-interface plug-in object until it is built: IUnknown only.
#include <atomic>

#include "printpath/plugin/PluginObjects.h"

namespace {

class COemUIPlaceholder final : public IUnknown {
 public:
  // A failed query sets the caller's pointer to null; a successful one adds a reference that the
  // caller must release.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    if (riid == IID_IUnknown) {
      *ppv = static_cast<IUnknown*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_cRef; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is kept in a local because the member is gone once the object deletes itself.
    const ULONG cRef = --m_cRef;
    if (cRef == 0) delete this;
    return cRef;
  }

 private:
  // Starts at 1, the reference that CreateOemUIObject hands to its caller.
  std::atomic<ULONG> m_cRef{1};
};

}  // namespace

IUnknown* CreateOemUIObject() {
  return new COemUIPlaceholder;
}
