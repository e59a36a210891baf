/*
 * Sends searches out through an interface fetched by cookie and brings their results back
 * separately as events. A search method passes its text to Search, which fetches the interface,
 * makes the call and releases it again. Events enter through the sink's callback into Dispatch,
 * which checks the argument and picks a Proxy_ handler, and the handler walks the client set
 * through ForEachClient. The set is shared between the caller's threads and the event thread, so
 * m_Lock guards each use of it. The lock therefore has to exist before the sink is connected and
 * until after it is disconnected.
 */
#include "devicemanager/discoverylibproxy/DiscoveryServerProxyCom.h"

#include <cstring>
#include <new>

#include "foundation/logging/Logging.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::DiscoveryLibProxy);

namespace ZuDiscoveryProxyCom {
namespace {

// Copied byte by byte, since the record arrives as plain bytes and a cast would assume alignment
// and type.
DWORD U32At(const BYTE* pRecord, size_t offset) {
  DWORD v = 0;
  std::memcpy(&v, pRecord + offset, sizeof v);
  return v;
}

// Takes the length from the BSTR itself, so a text with an embedded null is kept whole. The string
// still belongs to the record and is not freed here.
std::u16string TextAt(const BYTE* pRecord, size_t offset) {
  BSTR b = nullptr;
  std::memcpy(&b, pRecord + offset, sizeof b);
  return b ? std::u16string(b, SysStringLen(b)) : std::u16string();
}

}  // namespace

CDiscoveredDeviceProxyCom::CDiscoveredDeviceProxyCom(const BYTE* pRecord)
    : CDiscoveredDevice(TextAt(pRecord, kEventIdentifier), TextAt(pRecord, kEventMAC),
                        TextAt(pRecord, kEventHostName), TextAt(pRecord, kEventIPAddress),
                        TextAt(pRecord, kEventManufacturer), TextAt(pRecord, kEventModelName),
                        TextAt(pRecord, kEventSerialNumber), U32At(pRecord, kEventFunctions),
                        U32At(pRecord, kEventNetworkType)),
      m_wsExtra(TextAt(pRecord, kEventExtra)) {}

// The callback captures this, so the object must stay at its address for as long as the sink is
// connected; the class is not copyable for that reason too.
CDiscoveryServerProxyCom::CDiscoveryServerProxyCom(const DWORD* pCookie)
    : m_Sink(DIID_IDiscoveryServerEvents,
             [this](DISPID dispid, DISPPARAMS* pParams, VARIANT* pResult) { return Dispatch(dispid, pParams, pResult); }),
      m_pCookie(pCookie) {
  // Comes before Advise because an event may arrive as soon as the sink is connected, and its
  // handler takes this lock.
  InitializeCriticalSection(&m_Lock);
  HRESULT hr = S_OK;
  IDiscoveryServerCom* pServer = GetInterface(hr);
  if (pServer == nullptr) return;  // no events, and searches answer 12
  hr = m_Sink.Advise(pServer);
  // Construction goes on after a failure: searches can still be sent, but their events do not
  // arrive.
  if (FAILED(hr)) ZU_LOG_MODULE(ZuLogging::kLogError, u"DiscoveryLibProxyCom - Advise failed, hr=0x%08X", hr);
  pServer->Release();
}

CDiscoveryServerProxyCom::~CDiscoveryServerProxyCom() {
  // Disconnecting comes before the lock is deleted, as a handler still running would need it. The
  // cookie is read once more here, so the variable behind m_pCookie must outlive this object.
  if (m_Sink.IsConnected()) {
    HRESULT hr = S_OK;
    IDiscoveryServerCom* pServer = GetInterface(hr);
    m_Sink.Unadvise(pServer);
    if (pServer) pServer->Release();
  }
  DeleteCriticalSection(&m_Lock);
}

// Gives the caller a reference to release, or null with a failure code in hr. A cookie of 0 means
// that no interface is registered and leaves E_FAIL. The table hands out a pointer that suits the
// calling thread's apartment, which a stored pointer would not do.
IDiscoveryServerCom* CDiscoveryServerProxyCom::GetInterface(HRESULT& hr) {
  hr = E_FAIL;
  if (m_pCookie == nullptr || *m_pCookie == 0) return nullptr;
  IGlobalInterfaceTable* pTable = zu::com::CreateStdGlobalInterfaceTable(hr);
  if (pTable == nullptr) return nullptr;
  IDiscoveryServerCom* pServer = nullptr;
  hr = pTable->GetInterfaceFromGlobal(*m_pCookie, IID_IDiscoveryServerCom, reinterpret_cast<void**>(&pServer));
  pTable->Release();
  return SUCCEEDED(hr) ? pServer : nullptr;
}

// The set holds plain pointers and owns nothing, so a client must live until it is unregistered. A
// second registration leaves the set as it is.
DWORD CDiscoveryServerProxyCom::RegisterClient(ZuDiscovery::IDiscoveryClient* pClient) {
  if (pClient == nullptr) return ZuDiscovery::kDiscoveryInvalidArg;
  EnterCriticalSection(&m_Lock);
  DWORD dwResult = ZuDiscovery::kDiscoveryOK;
  // An insertion can run out of memory; catching it here makes sure the lock is released.
  try {
    if (!m_Clients.insert(pClient).second) dwResult = ZuDiscovery::kDiscoveryAlreadyRegistered;
  } catch (...) {
    dwResult = ZuDiscovery::kDiscoveryOutOfMemory;
  }
  LeaveCriticalSection(&m_Lock);
  return dwResult;
}

// Called from another thread during an event, this waits until the walk over the clients has
// ended.
DWORD CDiscoveryServerProxyCom::UnregisterClient(ZuDiscovery::IDiscoveryClient* pClient) {
  if (pClient == nullptr) return ZuDiscovery::kDiscoveryInvalidArg;
  EnterCriticalSection(&m_Lock);
  const bool bRemoved = m_Clients.erase(pClient) != 0;
  LeaveCriticalSection(&m_Lock);
  return bRemoved ? ZuDiscovery::kDiscoveryOK : ZuDiscovery::kDiscoveryNotRegistered;
}

DWORD CDiscoveryServerProxyCom::SearchById(const WCHAR* pszIdentifier, DWORD) {
  if (pszIdentifier == nullptr) {
    ZU_LOG_MODULE(ZuLogging::kLogError, u"DiscoveryLibProxyCom - SearchById - No ID was passed in. Aborting search.");
    return ZuDiscovery::kDiscoveryNoSearchText;
  }
  return Search(Method::ById, pszIdentifier);
}

DWORD CDiscoveryServerProxyCom::SearchByAddress(const WCHAR* pszAddress, DWORD) {
  if (pszAddress == nullptr) {
    ZU_LOG_MODULE(ZuLogging::kLogError,
                  u"DiscoveryLibProxyCom - SearchByAddress - No Address was passed in. Aborting search.");
    return ZuDiscovery::kDiscoveryNoSearchText;
  }
  return Search(Method::ByAddress, pszAddress);
}

// Unlike the other two searches, this one accepts a null text.
DWORD CDiscoveryServerProxyCom::SearchByType(const WCHAR* pszType, DWORD) {
  return Search(Method::ByType, pszType);
}

// An OK answer says only that the server took the call. A failing HRESULT goes to the log, and the
// caller gets kDiscoveryNotAvailable whatever its value.
DWORD CDiscoveryServerProxyCom::Search(Method method, const WCHAR* pszText) {
  const char16_t* pszName =
      method == Method::ById ? u"SearchById" : method == Method::ByAddress ? u"SearchByAddress" : u"SearchByType";
  HRESULT hr = S_OK;
  IDiscoveryServerCom* pServer = GetInterface(hr);
  if (pServer == nullptr) {
    ZU_LOG_MODULE(ZuLogging::kLogError, u"DiscoveryLibProxyCom - %s failed to get the discovery interface, HR = 0x%08X",
                  pszName, hr);
    return ZuDiscovery::kDiscoveryNotAvailable;
  }
  // A null type goes to the server as a null BSTR.
  BSTR bstrText = pszText ? SysAllocString(pszText) : nullptr;
  // A null BSTR means lack of memory only when there was a text to copy.
  if (pszText && bstrText == nullptr) {
    pServer->Release();
    return ZuDiscovery::kDiscoveryOutOfMemory;
  }
  hr = method == Method::ById        ? pServer->SearchById(bstrText)
       : method == Method::ByAddress ? pServer->SearchByAddress(bstrText)
                                     : pServer->SearchByType(bstrText);
  SysFreeString(bstrText);
  pServer->Release();
  if (FAILED(hr)) {
    ZU_LOG_MODULE(ZuLogging::kLogError, u"DiscoveryLibProxyCom - %s exception, Error = 0x%08X", pszName, hr);
    return ZuDiscovery::kDiscoveryNotAvailable;
  }
  return ZuDiscovery::kDiscoveryOK;
}

// The callback answers whether to go on: false ends the walk, while an exception does not. The
// catch sits inside the loop, so the lock is released either way. Clients run with the lock held,
// so a slow one delays registration on other threads.
template <typename Call>
void CDiscoveryServerProxyCom::ForEachClient(const char16_t* pszWhat, Call call) {
  EnterCriticalSection(&m_Lock);
  for (ZuDiscovery::IDiscoveryClient* pClient : m_Clients) {
    try {
      if (!call(pClient)) break;
    } catch (...) {
      ZU_LOG_MODULE(ZuLogging::kLogError, u"IDiscoveryClient->%s threw an exception", pszWhat);
    }
  }
  LeaveCriticalSection(&m_Lock);
}

// The device lives on the stack for this one event, so a client copies what it wants to keep. The
// comma expression calls Add and then yields true, which keeps the walk going.
void CDiscoveryServerProxyCom::Proxy_Add(const BYTE* pRecord) {
  CDiscoveredDeviceProxyCom device(pRecord);
  ForEachClient(u"Add", [&](ZuDiscovery::IDiscoveryClient* p) { return p->Add(&device), true; });
}

void CDiscoveryServerProxyCom::Proxy_Remove(const BYTE* pRecord) {
  CDiscoveredDeviceProxyCom device(pRecord);
  ForEachClient(u"Remove", [&](ZuDiscovery::IDiscoveryClient* p) { return p->Remove(&device), true; });
}

void CDiscoveryServerProxyCom::Proxy_SearchComplete() {
  ForEachClient(u"SearchComplete", [](ZuDiscovery::IDiscoveryClient* p) { return p->SearchComplete(), true; });
}

void CDiscoveryServerProxyCom::Proxy_SearchFailed(UINT uResult) {
  ForEachClient(u"SearchFailed", [&](ZuDiscovery::IDiscoveryClient* p) { return p->SearchFailed(uResult), true; });
}

// Stays true with no clients, and a client that throws leaves it unchanged. The first false ends
// the walk, so no later client can turn it back.
bool CDiscoveryServerProxyCom::Proxy_SearchProgress(BYTE bPercent) {
  bool bGoOn = true;
  ForEachClient(u"SearchProgress", [&](ZuDiscovery::IDiscoveryClient* p) { return bGoOn = p->SearchProgress(bPercent); });
  return bGoOn;
}

// The lambda accepts exactly one argument and ignores the by-reference flag: VT_UI1 | VT_BYREF is
// 0x4011 and becomes 0x11, which is VT_UI1. The cases then test the flag again to choose between
// the pointer and the value.
HRESULT CDiscoveryServerProxyCom::Dispatch(DISPID dispid, DISPPARAMS* pParams, VARIANT* pResult) {
  const auto arg = [&](VARTYPE vt) -> VARIANT* {
    if (pParams->cArgs != 1) return nullptr;
    VARIANT* v = &pParams->rgvarg[0];
    return (v->vt & ~VT_BYREF) == vt ? v : nullptr;
  };
  switch (dispid) {
    case kDispidAdd:
    case kDispidRemove: {
      VARIANT* v = arg(VT_RECORD);
      const BYTE* pRecord = v ? static_cast<const BYTE*>(zu::com::RecordArgument(*v)) : nullptr;
      if (pRecord == nullptr) return DISP_E_TYPEMISMATCH;
      dispid == kDispidAdd ? Proxy_Add(pRecord) : Proxy_Remove(pRecord);
      return S_OK;
    }
    case kDispidSearchComplete:
      Proxy_SearchComplete();
      return S_OK;
    case kDispidSearchFailed: {
      VARIANT* v = arg(VT_UINT);
      if (v == nullptr) return DISP_E_TYPEMISMATCH;
      Proxy_SearchFailed((v->vt & VT_BYREF) ? *v->puintVal : v->uintVal);
      return S_OK;
    }
    case kDispidSearchProgress: {
      VARIANT* v = arg(VT_UI1);
      if (v == nullptr) return DISP_E_TYPEMISMATCH;
      const bool bGoOn = Proxy_SearchProgress((v->vt & VT_BYREF) ? *v->pbVal : v->bVal);
      // The caller may pass no result. VariantInit treats the target as uninitialised, so nothing
      // it held before is freed.
      if (pResult) {
        VariantInit(pResult);
        pResult->vt = VT_BOOL;
        pResult->boolVal = bGoOn ? VARIANT_TRUE : VARIANT_FALSE;
      }
      return S_OK;
    }
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
}

}  // namespace ZuDiscoveryProxyCom
