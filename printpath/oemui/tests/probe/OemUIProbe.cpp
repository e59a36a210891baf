// A module for the application host's tests until the driver's module carries the user-interface plug-in: the
// user-interface class factory, and a status-monitor entry that first records what it was called with (into
// $ZU_RUNDLL_PROBE_OUT: "pid N" and the text as UTF-16LE) before it runs the monitor.
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "platform/base/Export.h"
#include "printpath/DovecastStatus/DovecastStatusEntry.h"
#include "printpath/oemui/OemUI.h"

namespace {

class COemUIFactory final : public IClassFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IClassFactory) {
      *ppv = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_cRef; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG cRef = --m_cRef;
    if (cRef == 0) delete this;
    return cRef;
  }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* pOuter, REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    if (pOuter != nullptr) return CLASS_E_NOAGGREGATION;
    IUnknown* pObject = CreateOemUIObject();
    const HRESULT hr = pObject->QueryInterface(riid, ppv);
    pObject->Release();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

 private:
  std::atomic<ULONG> m_cRef{1};
};

}  // namespace

HRESULT hrOEMDevMode(DWORD, POEMDMPARAM) {
  return E_NOTIMPL;
}

ZU_ENTRY HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  if (!(rclsid == CLSID_OEMUI)) return CLASS_E_CLASSNOTAVAILABLE;
  auto* pFactory = new COemUIFactory;
  const HRESULT hr = pFactory->QueryInterface(riid, ppv);
  pFactory->Release();
  return hr;
}

ZU_ENTRY void RunDLLEntryW(HWND, HINSTANCE, LPWSTR pszCommandLine, int) {
  if (const char* out = std::getenv("ZU_RUNDLL_PROBE_OUT")) {
    if (FILE* f = std::fopen(out, "wb")) {
      size_t n = 0;
      while (pszCommandLine[n] != 0) ++n;
      std::fprintf(f, "pid %d\n", static_cast<int>(getpid()));
      std::fwrite(pszCommandLine, sizeof(WCHAR), n, f);
      std::fclose(f);
    }
  }
  ZuDovecastStatus::RunStatusMonitor(pszCommandLine);
}
