// An in-process server for the class-registry tests: one class, counted objects and locks, so that
// DllCanUnloadNow answers S_OK only when nothing of the module is in use.
#include <atomic>

#include "platform/com/tests/TestObject.h"

DEFINE_GUID(CLSID_TestServer, 0x5A1E2001, 0x7C3B, 0x4D2A, 0x9E, 0x10, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66);

namespace {

// Counts living objects, factory references and server locks in one number. A reference that is
// not given back keeps the module loaded.
std::atomic<int> g_inUse{0};

class ServerObject final : public zu::com::ComObject<zu::com::Answer<ITestValue, IID_ITestValue>> {
 public:
  ServerObject() { ++g_inUse; }
  int STDMETHODCALLTYPE Value() override { return 2001; }

 private:
  ~ServerObject() override { --g_inUse; }
};

class Factory final : public IClassFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    return zu::com::QueryAnswers<zu::com::Answer<IClassFactory, IID_IClassFactory>>(this, riid, ppv);
  }
  // The factory is a global and is never deleted by its count, so the results are fixed numbers
  // and the real counting goes to g_inUse.
  ULONG STDMETHODCALLTYPE AddRef() override {
    ++g_inUse;
    return 2;
  }
  ULONG STDMETHODCALLTYPE Release() override {
    --g_inUse;
    return 1;
  }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    // The object starts with one reference. A successful query adds the caller's, and the Release
    // below drops the first; after a failed query that Release destroys the object and g_inUse
    // falls back.
    auto* object = new ServerObject;
    HRESULT hr = object->QueryInterface(riid, ppv);
    object->Release();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
    g_inUse += lock ? 1 : -1;
    return S_OK;
  }
};

Factory g_factory;

}  // namespace

ZU_ENTRY HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (!(rclsid == CLSID_TestServer)) return CLASS_E_CLASSNOTAVAILABLE;
  // A successful query counts a reference for the caller, so the module is in use from here on.
  return g_factory.QueryInterface(riid, ppv);
}

ZU_ENTRY HRESULT DllCanUnloadNow() {
  return g_inUse.load() == 0 ? S_OK : S_FALSE;
}
