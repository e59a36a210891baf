/*
 * Serves the module's two COM class factories and answers whether the module may be unloaded.
 * GetClassObject matches the class id and builds a CClassFactory specialised by RenderKind or
 * UIKind; its CreateInstance then has the kind make the plug-in object and queries that for the
 * wanted interface. LockServer moves the kind's own count, and CanUnloadNow reads both. Live
 * factories and objects move neither count, so a client that needs the module to stay loaded must
 * hold a lock.
 */
#include "printpath/module/OemCF.h"

#include <new>

#include "foundation/logging/Logging.h"
#include "platform/com/ComObject.h"
#include "platform/kernel/Interlocked.h"
#include "printpath/oemui/OemUI.h"
#include "printpath/plugin/PluginObjects.h"
#include "printpath/plugin/PrintOemInterfaces.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::CorvoAioUniFaxDLLLogObj);

namespace ZuPlugin {

HINSTANCE g_hModule = nullptr;
HINSTANCE g_hInstance = nullptr;

namespace {

// Signed, and nothing stops them at zero: an unlock without an earlier lock leaves -1, which
// blocks unloading just as 1 does.
LONG g_cRenderLocks = 0;
LONG g_cUILocks = 0;

// One factory class per plug-in class: what it creates, which lock count it moves, the names it traces under.
struct RenderKind {
  static constexpr const char16_t* kQueryInterface = u"IOemCF::QueryInterface";
  static constexpr const char16_t* kCreateInstance = u"IOemCF::CreateInstance";
  static constexpr const char16_t* kLockServer = u"IOemCF::LockServer";
  static LONG* Locks() { return &g_cRenderLocks; }
  static IUnknown* Create() { return CreateOemUniObject(); }
};
struct UIKind {
  static constexpr const char16_t* kQueryInterface = u"IOemUICF::QueryInterface";
  static constexpr const char16_t* kCreateInstance = u"IOemUICF::CreateInstance";
  static constexpr const char16_t* kLockServer = u"IOemUICF::LockServer";
  static LONG* Locks() { return &g_cUILocks; }
  static IUnknown* Create() { return CreateOemUIObject(); }
};

template <class Kind>
class CClassFactory final : public zu::com::ComObject<zu::com::Answer<IClassFactory, IID_IClassFactory>> {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    ZU_LOG_FUNCTION(Kind::kQueryInterface);
    const HRESULT hr = ComObject::QueryInterface(riid, ppv);
    // Success is returned directly, so only a refused interface goes through SetResult.
    return hr == S_OK ? hr : zuLog.SetResult(hr);
  }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppv) override {
    ZU_LOG_FUNCTION(Kind::kCreateInstance);
    if (ppv == nullptr) return zuLog.SetResult(E_POINTER);
    *ppv = nullptr;
    // Checked after the out pointer is cleared, so a refused caller reads null and not its old
    // value.
    if (pUnkOuter != nullptr) return zuLog.SetResult(CLASS_E_NOAGGREGATION);
    IUnknown* pObject = Kind::Create();
    if (pObject == nullptr) return zuLog.SetResult(E_OUTOFMEMORY);
    const HRESULT hr = pObject->QueryInterface(riid, ppv);
    // Drops the creating reference. After a successful query the caller's reference keeps the
    // object alive; after a failed one this release destroys it.
    pObject->Release();
    return zuLog.SetResult(hr);
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL bLock) override {
    ZU_LOG_FUNCTION(Kind::kLockServer);
    if (bLock) {
      InterlockedIncrement(Kind::Locks());
    } else {
      InterlockedDecrement(Kind::Locks());
    }
    return S_OK;
  }
};

}  // namespace

BOOL ModuleMain(HINSTANCE hInstance, DWORD dwReason, void*) {
  // 1 is DLL_PROCESS_ATTACH; a call with another reason leaves the stored handles as they are.
  if (dwReason == 1) {
    g_hModule = hInstance;
    g_hInstance = hInstance;
  }
  return TRUE;
}

HRESULT GetClassObject(REFCLSID rclsid, REFIID riid, void** ppv) {
  ZU_LOG_FUNCTION(u"DllGetClassObject");
  if (ppv == nullptr) return zuLog.SetResult(E_POINTER);
  *ppv = nullptr;
  IClassFactory* pFactory = nullptr;
  // The class is decided before the interface is looked at, so an unknown class gets
  // CLASS_E_CLASSNOTAVAILABLE whatever riid is, and E_NOINTERFACE can only come from a known one.
  if (rclsid == CLSID_OEMRENDER) {
    pFactory = new (std::nothrow) CClassFactory<RenderKind>;
  } else if (rclsid == CLSID_OEMUI) {
    pFactory = new (std::nothrow) CClassFactory<UIKind>;
  } else {
    return zuLog.SetResult(CLASS_E_CLASSNOTAVAILABLE);
  }
  if (pFactory == nullptr) return zuLog.SetResult(E_OUTOFMEMORY);
  const HRESULT hr = pFactory->QueryInterface(riid, ppv);
  pFactory->Release();
  return zuLog.SetResult(hr);
}

HRESULT CanUnloadNow() {
  ZU_LOG_FUNCTION(u"DllCanUnloadNow");
  // Each count is compared by itself, because a sum would let a render count of 1 and a UI count
  // of -1 cancel out.
  return g_cRenderLocks == 0 && g_cUILocks == 0 ? S_OK : S_FALSE;
}

LONG RenderLockCount() {
  return g_cRenderLocks;
}

LONG UILockCount() {
  return g_cUILocks;
}

}  // namespace ZuPlugin
