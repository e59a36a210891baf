// The discovery library functions: the COM discovery server when it can be created and registered, else the
// fallback library "ScoutlibDyn.dll".
#include <mutex>
#include <set>
#include <string>

#include "devicemanager/discoverylibproxy/DiscoveryLib.h"
#include "devicemanager/discoverylibproxy/DiscoveryServerProxyCom.h"
#include "foundation/logging/Logging.h"
#include "foundation/utils/LinkwrightConfig.h"
#include "platform/module/Library.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::DiscoveryLibProxy);

namespace ZuDiscoveryProxyCom {
namespace {

// The loaded fallback library and its entry points. The pointers are usable only while hModule is
// loaded, so both are reset together. An entry can be null on its own, which is why callers test
// the pointer they need.
struct Fallback {
  HMODULE hModule = nullptr;
  ZuDiscovery::PFN_InitDiscoveryLib pfnInit = nullptr;
  ZuDiscovery::PFN_TermDiscoveryLib pfnTerm = nullptr;
  ZuDiscovery::PFN_CreateDiscoveryServer pfnCreate = nullptr;
  ZuDiscovery::PFN_DestroyDiscoveryServer pfnDestroy = nullptr;
};

// State behind the library functions, used under StateLock. A nonzero dwCookie means that the COM
// server is registered, and it is what the functions go by when they choose between COM and the
// fallback.
struct LibraryState {
  DWORD dwInitCount = 0;
  bool bPortMonitorMode = false;
  std::u16string wsDiscoveryObj;
  std::u16string wsPortMonitorDiscoveryObj;
  // The library's own reference; the global interface table holds another one for as long as the
  // cookie is registered.
  IDiscoveryServerCom* pServer = nullptr;
  DWORD dwCookie = 0;
  Fallback fallback;
  // The proxies handed out and not yet destroyed. The library owns them and deletes what is left
  // at the last TermDiscoveryLib.
  std::set<CDiscoveryServerProxyCom*> proxies;

  // At process end the server is released and its registration revoked.
  ~LibraryState() {
    // Does something only if the last TermDiscoveryLib has not run; that function leaves the
    // cookie at 0 and the server null.
    if (dwCookie != 0) {
      if (IGlobalInterfaceTable* pTable = zu::com::ProcessGlobalInterfaceTable()) pTable->RevokeInterfaceFromGlobal(dwCookie);
      dwCookie = 0;
    }
    if (pServer) pServer->Release();
    pServer = nullptr;
  }
};

LibraryState& State() {
  static LibraryState s_state;
  return s_state;
}

// The library's state is shared by every thread that searches: the search by MAC address runs on a thread of its
// own while its caller goes on with a search by address.
std::recursive_mutex& StateLock() {
  // Allocated and not deleted, so the lock stays usable while static objects are destroyed at
  // process end. It is recursive because component code is called with the lock held, and a call
  // back into the library on the same thread must not block.
  static std::recursive_mutex* const s_pLock = new std::recursive_mutex;
  return *s_pLock;
}

// Finds the module that contains this very function, be it a DLL or the program. The reference
// count is left unchanged, so the handle must not be freed.
HMODULE ThisModule() {
  HMODULE hModule = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&ThisModule), &hModule);
  return hModule;
}

// The configured text of the key in effect; read again while it is empty.
const std::u16string& ConfiguredObject() {
  // Each mode has its own stored text, so a change of mode cannot return the text of the other
  // key. The reference points into the shared state; callers hold the lock while they use it.
  LibraryState& s = State();
  const WCHAR* pszKey = s.bPortMonitorMode ? u"PortMonitorDiscoveryObj" : u"DiscoveryObj";
  return ZuUtils::ReadLinkwrightValue(pszKey, s.bPortMonitorMode ? s.wsPortMonitorDiscoveryObj : s.wsDiscoveryObj);
}

// Creates the server anew and registers it; the last HRESULT of the attempt.
HRESULT CreateAndRegisterServer() {
  LibraryState& s = State();
  const std::u16string& wsObject = ConfiguredObject();
  CLSID clsid = CLSID_DiscoveryServer;
  // An empty text means the built-in class. A text that cannot be converted ends the attempt
  // before anything is changed, so an earlier server and its cookie stay in use.
  HRESULT hr = wsObject.empty() ? S_OK : zu::com::ClassIdFromText(wsObject.c_str(), &clsid);
  if (FAILED(hr)) {
    ZU_LOG_MODULE(ZuLogging::kLogError, u"DiscoveryLibProxyCom - Failed to create discovery interface instance");
    return hr;
  }
  // Drops the library's reference to the previous server. If that server is still registered, the
  // table keeps it alive until the cookie is revoked below.
  if (s.pServer) s.pServer->Release();
  s.pServer = nullptr;
  hr = zu::com::CreateRunningObject(clsid, IID_IDiscoveryServerCom, reinterpret_cast<void**>(&s.pServer));
  // A failure here does not return at once: the cookie of the previous server still has to be
  // revoked, or callers would take the old registration for a working one.
  if (FAILED(hr)) {
    s.pServer = nullptr;
    ZU_LOG_MODULE(ZuLogging::kLogError, u"DiscoveryLibProxyCom - Failed to create discovery interface instance");
  }
  HRESULT hrTable = S_OK;
  IGlobalInterfaceTable* pTable = zu::com::CreateStdGlobalInterfaceTable(hrTable);
  if (pTable == nullptr) {
    ZU_LOG_MODULE(ZuLogging::kLogError, u"DiscoveryLibProxyCom - Failed to register discovery interface");
    // The first failure is the one reported; the table's own error is used when the server itself
    // was created.
    return FAILED(hr) ? hr : hrTable;
  }
  if (s.dwCookie != 0) {
    const HRESULT hrRevoke = pTable->RevokeInterfaceFromGlobal(s.dwCookie);
    if (SUCCEEDED(hrRevoke)) s.dwCookie = 0;
    // A failed creation keeps its own code, so the result of the revocation cannot cover it up.
    if (s.pServer == nullptr) hr = FAILED(hr) ? hr : hrRevoke;
  }
  if (s.pServer) {
    hr = pTable->RegisterInterfaceInGlobal(s.pServer, IID_IDiscoveryServerCom, &s.dwCookie);
    // The cookie is set back to 0 because callers go by it: 0 sends them to the fallback library.
    if (FAILED(hr)) {
      s.dwCookie = 0;
      ZU_LOG_MODULE(ZuLogging::kLogError, u"DiscoveryLibProxyCom - Failed to register discovery interface");
    }
  }
  pTable->Release();
  return hr;
}

// Unloads the fallback and clears its entry points in the same step, so no later call can jump
// into unloaded code. It must run after pfnTerm, which lives in that library.
void FreeScoutlibDyn() {
  Fallback& f = State().fallback;
  if (f.hModule == nullptr) return;
  FreeLibrary(f.hModule);
  f = Fallback{};
}

}  // namespace

// "ScoutlibDyn.dll" by name, else the file named like this module with "_ScoutlibDyn.dll" for its extension.
bool InitScoutlibDynFunctions() {
  WCHAR szPath[MAX_PATH + 1] = {};
  const DWORD dwLength = GetModuleFileNameW(ThisModule(), szPath, MAX_PATH);
  std::u16string wsSecond;
  // 0 means failure, and a length of MAX_PATH means the path was cut off. In both cases the second
  // name stays empty and is not tried.
  if (dwLength > 0 && dwLength < MAX_PATH) {
    wsSecond.assign(szPath, dwLength);
    // Cuts at the last dot: "C:\App\Proxy.dll" becomes "C:\App\Proxy_ScoutlibDyn.dll".
    const size_t dot = wsSecond.rfind(u'.');
    if (dot != std::u16string::npos) wsSecond.erase(dot);
    wsSecond += u"_ScoutlibDyn.dll";
  }
  HMODULE hModule = LoadLibraryW(u"ScoutlibDyn.dll");
  if (hModule == nullptr && !wsSecond.empty()) hModule = LoadLibraryW(wsSecond.c_str());
  if (hModule == nullptr) return false;
  Fallback& f = State().fallback;
  // Each load is counted by the loader; only the handle of the latest is kept.
  f.hModule = hModule;
  // A missing export does not make the load fail. The function returns true once the library is
  // loaded, and each caller checks the entry it wants.
  f.pfnInit = zu::ProcAs<ZuDiscovery::PFN_InitDiscoveryLib>(GetProcAddress(hModule, "InitDiscoveryLib"));
  f.pfnTerm = zu::ProcAs<ZuDiscovery::PFN_TermDiscoveryLib>(GetProcAddress(hModule, "TermDiscoveryLib"));
  f.pfnCreate = zu::ProcAs<ZuDiscovery::PFN_CreateDiscoveryServer>(GetProcAddress(hModule, "CreateDiscoveryServer"));
  f.pfnDestroy =
      zu::ProcAs<ZuDiscovery::PFN_DestroyDiscoveryServer>(GetProcAddress(hModule, "DestroyDiscoveryServer"));
  return true;
}

}  // namespace ZuDiscoveryProxyCom

namespace ZuDiscovery {

using ZuDiscoveryProxyCom::State;

// The mode is read when the server is created, so it must be set before InitDiscoveryLib to affect
// that call; a server that is already running is not replaced.
void SetPortMonitorMode() {
  std::lock_guard<std::recursive_mutex> guard(ZuDiscoveryProxyCom::StateLock());
  State().bPortMonitorMode = true;
}

bool GetPortMonitorMode() {
  std::lock_guard<std::recursive_mutex> guard(ZuDiscoveryProxyCom::StateLock());
  return State().bPortMonitorMode;
}

// Counts the call, then builds and registers the server anew, even when one exists. The count goes
// up before the outcome is known, so a failed call must also be matched by TermDiscoveryLib.
DWORD InitDiscoveryLib() {
  std::lock_guard<std::recursive_mutex> guard(ZuDiscoveryProxyCom::StateLock());
  auto& s = State();
  ++s.dwInitCount;
  const HRESULT hr = ZuDiscoveryProxyCom::CreateAndRegisterServer();
  // The cookie decides and not hr. If the class text is bad while an older registration remains,
  // the result is kDiscoveryComFailed and the fallback is not loaded.
  if (s.dwCookie != 0) {
    ZU_LOG_MODULE(ZuLogging::kLogInfo, u"DiscoveryLibProxyCom - InitDiscoveryLib hr=0x%08X", hr);
    return FAILED(hr) ? kDiscoveryComFailed : kDiscoveryOK;
  }
  if (ZuDiscoveryProxyCom::InitScoutlibDynFunctions() && s.fallback.pfnInit) return s.fallback.pfnInit();
  return kDiscoveryNotAvailable;
}

DWORD TermDiscoveryLib() {
  std::lock_guard<std::recursive_mutex> guard(ZuDiscoveryProxyCom::StateLock());
  auto& s = State();
  if (s.dwInitCount == 0) {
    ZU_LOG_MODULE(ZuLogging::kLogError, u"DiscoveryLibProxyCom - g_DiscoveryLibProxyInitCount <= 0");
    return kDiscoveryNotAvailable;
  }
  // Only the call that brings the count to 0 tears down. After two InitDiscoveryLib calls, the
  // first TermDiscoveryLib returns kDiscoveryOK and leaves the server and the proxies in place.
  if (--s.dwInitCount != 0) return kDiscoveryOK;
  if (s.dwCookie != 0) {
    HRESULT hr = S_OK;
    if (IGlobalInterfaceTable* pTable = zu::com::CreateStdGlobalInterfaceTable(hr)) {
      pTable->RevokeInterfaceFromGlobal(s.dwCookie);
      pTable->Release();
    }
    // Cleared even when the table could not be obtained, so the library counts as unregistered
    // from here on.
    s.dwCookie = 0;
  } else if (s.fallback.pfnTerm) {
    s.fallback.pfnTerm();
    ZuDiscoveryProxyCom::FreeScoutlibDyn();
  }
  if (s.pServer) s.pServer->Release();
  s.pServer = nullptr;
  // Deletes the proxies that clients have not destroyed, so pointers from CreateDiscoveryServer
  // are invalid after the last TermDiscoveryLib.
  for (ZuDiscoveryProxyCom::CDiscoveryServerProxyCom* pProxy : s.proxies) delete pProxy;
  s.proxies.clear();
  return kDiscoveryOK;
}

DWORD CreateDiscoveryServer(DWORD dwReserved, IDiscoveryServer** ppServer) {
  std::lock_guard<std::recursive_mutex> guard(ZuDiscoveryProxyCom::StateLock());
  auto& s = State();
  // The count is checked before the argument: without InitDiscoveryLib the result is
  // kDiscoveryNotAvailable even for a null ppServer.
  if (s.dwInitCount == 0) {
    ZU_LOG_MODULE(ZuLogging::kLogError,
                  u"DiscoveryLibProxyCom - CreateDiscoveryServer - g_DiscoveryLibProxyInitCount <= 0");
    return kDiscoveryNotAvailable;
  }
  if (ppServer == nullptr) {
    ZU_LOG_MODULE(ZuLogging::kLogError, u"DiscoveryLibCom - ppDiscoveryServer null");
    return kDiscoveryInvalidArg;
  }
  if (s.dwCookie != 0) {
    try {
      // The proxy receives the address of the cookie and not its value. The address lies in the
      // static state, and a later InitDiscoveryLib changes the value stored there.
      auto* pProxy = new ZuDiscoveryProxyCom::CDiscoveryServerProxyCom(&s.dwCookie);
      s.proxies.insert(pProxy);
      *ppServer = pProxy;
      return kDiscoveryOK;
    } catch (...) {
      ZU_LOG_MODULE(ZuLogging::kLogError, u"DiscoveryLibProxyCom - exception in CreateDiscoveryServer");
      return kDiscoveryOutOfMemory;
    }
  }
  // A server from the fallback is not entered in the proxies; the fallback made it and must
  // destroy it.
  return s.fallback.pfnCreate ? s.fallback.pfnCreate(dwReserved, ppServer) : kDiscoveryNotAvailable;
}

DWORD DestroyDiscoveryServer(IDiscoveryServer* pServer) {
  std::lock_guard<std::recursive_mutex> guard(ZuDiscoveryProxyCom::StateLock());
  auto& s = State();
  if (s.dwInitCount == 0) {
    ZU_LOG_MODULE(ZuLogging::kLogError,
                  u"DiscoveryLibProxyCom - DestroyDiscoveryServer - g_DiscoveryLibProxyInitCount <= 0");
    return kDiscoveryNotAvailable;
  }
  if (s.dwCookie != 0) {
    try {
      // Compared as servers: a pointer this library did not create is never taken for a proxy.
      for (auto it = s.proxies.begin(); it != s.proxies.end(); ++it) {
        if (static_cast<IDiscoveryServer*>(*it) != pServer) continue;
        // The pointer is copied first, because erasing the entry invalidates the iterator.
        // Returning right after the delete keeps the loop from stepping on from it.
        ZuDiscoveryProxyCom::CDiscoveryServerProxyCom* pProxy = *it;
        s.proxies.erase(it);
        delete pProxy;
        return kDiscoveryOK;
      }
      // Covers null, a foreign pointer and a proxy that was destroyed before: none of them is in
      // the set, and nothing is deleted.
      return kDiscoveryInvalidArg;
    } catch (...) {
      ZU_LOG_MODULE(ZuLogging::kLogError, u"DiscoveryLibProxyCom - exception in DestroyDiscoveryServer");
      return kDiscoveryNotAvailable;
    }
  }
  return s.fallback.pfnDestroy ? s.fallback.pfnDestroy(pServer) : kDiscoveryNotAvailable;
}

}  // namespace ZuDiscovery
