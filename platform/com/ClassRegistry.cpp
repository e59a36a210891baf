/*
 * Resolves a CLSID to a class object and creates instances through it. CoCreateInstance asks
 * CoGetClassObject for an IClassFactory, which tries the built-in table class, then the registered
 * creators, then in-process server modules. The registration list and the cookie counter share
 * g_mutex; creators run after it is released, so they may call back into the registry.
 */
#include "platform/com/ClassRegistry.h"

#include <memory>
#include <mutex>
#include <vector>

#include "platform/com/Apartment.h"
#include "platform/com/ComObject.h"
#include "platform/com/InprocServer.h"

namespace {

struct Registration {
  DWORD cookie;
  CLSID clsid;
  DWORD contexts;
  // Shared so that a lookup can keep the creator alive while another thread revokes the
  // registration.
  std::shared_ptr<const zu::com::ClassObjectCreator> creator;
};

std::mutex g_mutex;
std::vector<Registration>& Registrations() {
  static auto* list = new std::vector<Registration>;  // outlives static destruction
  return *list;
}
DWORD g_nextCookie = 1;

std::shared_ptr<const zu::com::ClassObjectCreator> FindCreator(REFCLSID clsid, DWORD contexts) {
  std::lock_guard lock(g_mutex);
  const auto& list = Registrations();
  // Walks from the back so the newest registration wins. One common context bit is enough: a
  // request for 0x5 matches a registration for 0x1 or 0x4.
  for (auto it = list.rbegin(); it != list.rend(); ++it)
    if (it->clsid == clsid && (it->contexts & contexts)) return it->creator;
  return nullptr;
}

// The factory of RegisterClassInstances.
class InstanceFactory final : public zu::com::ComObject<zu::com::Answer<IClassFactory, IID_IClassFactory>> {
 public:
  // The function is shared with the registration's lambda, so a factory still held by a client
  // works after the class is revoked.
  explicit InstanceFactory(std::shared_ptr<const zu::com::InstanceCreator> create) : create_(std::move(create)) {}

  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    return (*create_)(riid, ppv);
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

 private:
  std::shared_ptr<const zu::com::InstanceCreator> create_;
};

// The factory of the global interface table: every instance is the one table.
class TableFactory final : public IClassFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    return zu::com::QueryAnswers<zu::com::Answer<IClassFactory, IID_IClassFactory>>(this, riid, ppv);
  }
  // The counts are constants because the one factory is a function-local static that no Release
  // may destroy.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    return zu::com::ProcessGlobalInterfaceTable()->QueryInterface(riid, ppv);
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

// The found flag tells a recognised class from a failed query: an unsupported riid gives
// E_NOINTERFACE with found true, and CoGetClassObject stops there instead of searching on.
HRESULT BuiltInClassObject(REFCLSID clsid, DWORD contexts, REFIID riid, LPVOID* ppv, bool& found) {
  found = clsid == CLSID_StdGlobalInterfaceTable && (contexts & CLSCTX_INPROC_SERVER);
  if (!found) return REGDB_E_CLASSNOTREG;
  static TableFactory factory;
  return factory.QueryInterface(riid, ppv);
}

}  // namespace

HRESULT CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, COSERVERINFO* pServerInfo, REFIID riid, LPVOID* ppv) {
  if (!ppv) return E_INVALIDARG;
  *ppv = nullptr;
  HRESULT hr = zu::com::CheckApartment();
  if (FAILED(hr)) return hr;
  if (pServerInfo) return E_NOTIMPL;  // no remote machines here
  bool found = false;
  hr = BuiltInClassObject(rclsid, dwClsContext, riid, ppv, found);
  if (found) return hr;
  if (auto creator = FindCreator(rclsid, dwClsContext)) return (*creator)(riid, ppv);
  if (dwClsContext & CLSCTX_INPROC_SERVER) return zu::com::InprocServerClassObject(rclsid, riid, ppv);
  return REGDB_E_CLASSNOTREG;
}

HRESULT CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid, LPVOID* ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  IClassFactory* factory = nullptr;
  HRESULT hr = CoGetClassObject(rclsid, dwClsContext, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  if (FAILED(hr)) return hr;
  hr = factory->CreateInstance(pUnkOuter, riid, ppv);
  factory->Release();
  // Callers see null on failure even if the factory left a value behind.
  if (FAILED(hr)) *ppv = nullptr;
  return hr;
}

void CoFreeUnusedLibraries() {
  zu::com::FreeUnusedInprocServers();
}
void CoFreeUnusedLibrariesEx(DWORD, DWORD) {
  zu::com::FreeUnusedInprocServers();
}

namespace zu::com {

DWORD RegisterClassFactory(REFCLSID clsid, ClassObjectCreator creator, DWORD contexts) {
  auto shared = std::make_shared<const ClassObjectCreator>(std::move(creator));
  std::lock_guard lock(g_mutex);
  DWORD cookie = g_nextCookie++;
  // After cookie 0xFFFFFFFF the counter wraps to 0, which is skipped because no registration may
  // have that cookie.
  if (g_nextCookie == 0) g_nextCookie = 1;
  Registrations().push_back({cookie, clsid, contexts, std::move(shared)});
  return cookie;
}

DWORD RegisterClassInstances(REFCLSID clsid, InstanceCreator create, DWORD contexts) {
  auto shared = std::make_shared<const InstanceCreator>(std::move(create));
  return RegisterClassFactory(
      clsid,
      [shared](REFIID riid, void** ppv) -> HRESULT {
        // Starts with one reference; a successful query adds the caller's. Release then drops the
        // first, leaving the caller's reference or, after a failed query, deleting the factory.
        auto* factory = new InstanceFactory(shared);
        HRESULT hr = factory->QueryInterface(riid, ppv);
        factory->Release();
        return hr;
      },
      contexts);
}

bool RevokeClassFactory(DWORD cookie) {
  // Locals die in reverse order, so this one, declared before the lock, outlives it. Destroying
  // the creator may run destructors of its captures, and one that entered the registry would
  // deadlock on g_mutex.
  std::shared_ptr<const ClassObjectCreator> dropped;  // destroyed outside the lock
  std::lock_guard lock(g_mutex);
  auto& list = Registrations();
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (it->cookie == cookie) {
      dropped = std::move(it->creator);
      list.erase(it);
      return true;
    }
  }
  return false;
}

}  // namespace zu::com
