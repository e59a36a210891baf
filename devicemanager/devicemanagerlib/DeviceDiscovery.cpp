/*
 * Runs one network search at a time and turns what the discovery component reports into devices
 * and a single result. Each public search stores its targets with Reset, wraps the server call in
 * a function object and passes it to SearchForDevices, which registers this object as the client.
 * The server then reports through Add, Remove, SearchComplete, SearchFailed and SearchProgress.
 * These callbacks and the function objects share m_hrSearch, which starts as not found and becomes
 * the search's result.
 */
#include "devicemanager/devicemanagerlib/DeviceDiscovery.h"

#include <new>
#include <string>

#include "devicemanager/devicemanagerlib/NetworkDevice.h"
#include "devicemanager/devicemanagerlib/NetworkDevices.h"
#include "foundation/logging/Logging.h"
#include "foundation/utils/StringUtils.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::DeviceManagerLib);

namespace ZuDeviceManager {
namespace {

constexpr DWORD kSearchProgressMessage = 7;

// Compares without regard to case; a null identifier is read as empty text.
bool SameIdentifier(const std::u16string& wsGUID, const WCHAR* pszIdentifier) {
  return EqualsNoCase(wsGUID, pszIdentifier ? std::u16string(pszIdentifier) : std::u16string());
}

}  // namespace

// Never yields success, not even for 0. SearchForDevices relies on this: when the server call
// returns 0 but leaves a null pointer, the result is ZU_E_DM_NOT_INITIALIZED.
HRESULT MapDiscoveryResult(DWORD dwResult) {
  switch (dwResult) {
    case 1:
      return ZU_E_DM_FAILURE;
    case 2:
    case 13:
      return ZU_E_DM_DISCOVERY_COMPONENT;
    case 3:
      return ZU_E_DM_CANCELLED;
    case 4:
      return ZU_E_DM_OUTOFMEMORY;
    case 5:
      return ZU_E_DM_INVALID_ARG;
    case 8:
      return ZU_E_DM_NO_INTERFACE;
    case 11:
      return ZU_E_DM_DISCOVERY_FAILED;
    default:  // 0, 6, 7, 9, 10, 12 and anything out of range
      return ZU_E_DM_NOT_INITIALIZED;
  }
}

HRESULT CDiscoveryClient::SearchForDevices(CSearchFunction& search) {
  ZU_LOG_FUNCTION(u"ZuDeviceManager::CDiscoveryClient::SearchForDevices");
  DWORD dw = ZuDiscovery::InitDiscoveryLib();
  if (dw != 0) {
    ZU_LOG(ZuLogging::kLogError, u"InitDiscoveryLib failed, err=%d", dw);
    return zuLog.SetResult(MapDiscoveryResult(dw));
  }
  // From here on the library is loaded, so failures are kept in hr instead of returning, and
  // control still reaches TermDiscoveryLib.
  HRESULT hr = S_OK;
  ZuDiscovery::IDiscoveryServer* pServer = nullptr;
  dw = ZuDiscovery::CreateDiscoveryServer(0, &pServer);
  if (dw != 0 || pServer == nullptr) {
    ZU_LOG(ZuLogging::kLogError, u"CreateDiscoveryServer failed, err=%d", dw);
    hr = MapDiscoveryResult(dw);
  } else {
    dw = pServer->RegisterClient(this);
    if (dw != 0) {
      ZU_LOG(ZuLogging::kLogError, u"IDiscoveryServer::RegisterClient failed, err=%d", dw);
      hr = MapDiscoveryResult(dw);
    } else {
      hr = search(pServer);
      // Teardown undoes the setup in reverse order. Its failures are only traced and leave the
      // search's result in hr untouched.
      dw = pServer->UnregisterClient(this);
      if (dw != 0) ZU_LOG(ZuLogging::kLogError, u"IDiscoveryServer::UnregisterClient failed, err=%d", dw);
    }
    dw = ZuDiscovery::DestroyDiscoveryServer(pServer);
    if (dw != 0) ZU_LOG(ZuLogging::kLogError, u"DestroyDiscoveryServer failed, err=%d", dw);
  }
  dw = ZuDiscovery::TermDiscoveryLib();
  if (dw != 0) ZU_LOG(ZuLogging::kLogError, u"TermDiscoveryLib failed, err=%d", dw);
  return zuLog.SetResult(hr);
}

// The three searches as function objects: call the server, and a failing call overrides the callbacks' outcome.
class CDeviceDiscovery::CSearchById : public CDiscoveryClient::CSearchFunction {
 public:
  CSearchById(HRESULT& hrSearch, const WCHAR* pszText) : m_hrSearch(hrSearch), m_pszText(pszText) {}
  HRESULT operator()(ZuDiscovery::IDiscoveryServer* pServer) override {
    return Outcome(pServer->SearchById(m_pszText, 0), u"IDiscoveryServer::SearchById failed, err=%d");
  }

 protected:
  // When the call succeeds, the value the callbacks left is returned; if no device was reported,
  // that is still the ZU_E_DM_NOT_FOUND set by Reset.
  HRESULT Outcome(DWORD dw, const char16_t* pszFailure) {
    if (dw != 0) {
      ZU_LOG_MODULE(ZuLogging::kLogError, pszFailure, dw);
      m_hrSearch = MapDiscoveryResult(dw);
    }
    return m_hrSearch;
  }
  // A reference to the owner's result, so that writes made by callbacks during the search are seen
  // when Outcome returns it.
  HRESULT& m_hrSearch;
  // Borrowed: the text must outlive the search.
  const WCHAR* m_pszText;
};

class CDeviceDiscovery::CSearchByAddress : public CSearchById {
 public:
  using CSearchById::CSearchById;
  HRESULT operator()(ZuDiscovery::IDiscoveryServer* pServer) override {
    return Outcome(pServer->SearchByAddress(m_pszText, 0), u"IDiscoveryServer::SearchByAddress failed, err=%d");
  }
};

class CDeviceDiscovery::CSearchByType : public CSearchById {
 public:
  using CSearchById::CSearchById;
  HRESULT operator()(ZuDiscovery::IDiscoveryServer* pServer) override {
    return Outcome(pServer->SearchByType(m_pszText, 0), u"IDiscoveryServer::SearchByType failed, err=%d");
  }
};

// Must run before each search. Add and Remove look at the target first, so one left over from an
// earlier search would divert the devices of a search by type.
void CDeviceDiscovery::Reset(CNetworkDevice* pTarget, CNetworkDevices* pFound, CNetworkDevices* pAll) {
  m_pTargetDevice = pTarget;
  m_pFoundDevices = pFound;
  m_pAllDevices = pAll;
  m_hrSearch = ZU_E_DM_NOT_FOUND;
}

HRESULT CDeviceDiscovery::SearchById(const WCHAR* pszIdentifier, CNetworkDevice* pTarget) {
  ZU_LOG_FUNCTION_ARGS(u"ZuDeviceManager::CDeviceDiscovery::SearchById", u"%s", pszIdentifier ? pszIdentifier : u"");
  if (pszIdentifier == nullptr || *pszIdentifier == 0 || pTarget == nullptr)
    return zuLog.SetResult(ZU_E_DM_INVALID_ARG);
  try {
    std::u16string wsId = pszIdentifier;
    // The prefix test ignores case: "1234" becomes "uuid:1234", while "UUID:1234" stays as it is.
    if (!StartsWithNoCase(wsId, u"urn:") && !StartsWithNoCase(wsId, u"uuid:")) wsId = u"uuid:" + wsId;
    Reset(pTarget, nullptr, nullptr);
    CSearchById search(m_hrSearch, wsId.c_str());
    return zuLog.SetResult(SearchForDevices(search));
  } catch (const std::bad_alloc&) {
    return zuLog.SetResult(ZU_E_DM_OUTOFMEMORY);
  }
}

HRESULT CDeviceDiscovery::SearchByAddress(const WCHAR* pszAddress, CNetworkDevice* pTarget) {
  ZU_LOG_FUNCTION_ARGS(u"ZuDeviceManager::CDeviceDiscovery::SearchByAddress", u"%s", pszAddress ? pszAddress : u"");
  if (pszAddress == nullptr || *pszAddress == 0 || pTarget == nullptr) return zuLog.SetResult(ZU_E_DM_INVALID_ARG);
  Reset(pTarget, nullptr, nullptr);
  CSearchByAddress search(m_hrSearch, pszAddress);
  return zuLog.SetResult(SearchForDevices(search));
}

HRESULT CDeviceDiscovery::SearchByType(const WCHAR* pszType, CNetworkDevices* pFound, CNetworkDevices* pAll) {
  ZU_LOG_FUNCTION(u"ZuDeviceManager::CDeviceDiscovery::SearchByType");
  if (pFound == nullptr) return zuLog.SetResult(ZU_E_DM_INVALID_ARG);
  Reset(nullptr, pFound, pAll);
  CSearchByType search(m_hrSearch, pszType);
  return zuLog.SetResult(SearchForDevices(search));
}

// Offers a reported device to the target or, in a search by type, to the collections. The callback
// hears only of a device that was taken with S_OK.
void CDeviceDiscovery::Add(ZuDiscovery::IDiscoveredDevice* pDevice) {
  if (pDevice == nullptr) return;
  HRESULT hrCandidate = ZU_E_DM_NOT_INITIALIZED;
  CNetworkDevice* pTaken = nullptr;
  const WCHAR* pszId = pDevice->GetIdentifier();
  if (m_pTargetDevice) {
    const std::u16string& wsGUID = m_pTargetDevice->GetGUID();
    // A target without a GUID takes whichever device is reported; one with a GUID takes only its
    // match.
    if (wsGUID.empty() || SameIdentifier(wsGUID, pszId)) {
      pTaken = m_pTargetDevice;
      hrCandidate = m_pTargetDevice->Init(pDevice, nullptr);
    }
  } else if (m_pFoundDevices) {
    CNetworkDevice* pKnown = nullptr;
    if (m_pFoundDevices->FindDevice(pszId, &pKnown) == S_OK && pKnown != nullptr) {
      ZU_LOG_MODULE(ZuLogging::kLogInfo, u"Ignoring a duplicate network device\n");
      return;
    }
    // This comes before the found collection decides, so a device refused there is still kept
    // here. The result is ignored and does not affect the search.
    if (m_pAllDevices) m_pAllDevices->AddDevice(pDevice, nullptr, nullptr, false);
    hrCandidate = m_pFoundDevices->AddDevice(pDevice, &pTaken, nullptr, true);
  }
  if (hrCandidate == S_OK && pTaken != nullptr) {
    m_hrSearch = S_OK;
    if (m_pCallback) m_pCallback->OnAddDevice(pTaken);
  } else if (m_hrSearch != S_OK) {
    m_hrSearch = hrCandidate;
  }
}

// Marks the device offline and tells the callback, but leaves it in its collection. The search
// result does not change.
void CDeviceDiscovery::Remove(ZuDiscovery::IDiscoveredDevice* pDevice) {
  if (pDevice == nullptr) return;
  const WCHAR* pszId = pDevice->GetIdentifier();
  CNetworkDevice* pGone = nullptr;
  if (m_pTargetDevice) {
    const std::u16string& wsGUID = m_pTargetDevice->GetGUID();
    if (!wsGUID.empty() && !SameIdentifier(wsGUID, pszId)) return;
    pGone = m_pTargetDevice;
  } else if (m_pFoundDevices && m_pFoundDevices->GetCount() != 0) {
    if (m_pFoundDevices->FindDevice(pszId, &pGone) != S_OK) pGone = nullptr;
  }
  if (pGone == nullptr) return;
  pGone->SetOnline(false);
  if (m_pCallback) m_pCallback->OnRemoveDevice(pGone);
}

void CDeviceDiscovery::TellOutcome() {
  if (m_pCallback == nullptr) return;
  if (m_hrSearch != S_OK)
    m_pCallback->OnSearchFailed(m_hrSearch);
  else
    m_pCallback->OnSearchComplete();
}

void CDeviceDiscovery::SearchComplete() { TellOutcome(); }

void CDeviceDiscovery::SearchFailed(DWORD dwResult) {
  // A failure counts only while nothing has been found. With ZU_E_DM_NOT_FOUND stored, 3 becomes
  // ZU_E_DM_CANCELLED and the callback gets OnSearchFailed; with S_OK stored it gets
  // OnSearchComplete. A value of 0 keeps the stored result.
  if (m_hrSearch != S_OK && dwResult != 0) m_hrSearch = MapDiscoveryResult(dwResult);
  TellOutcome();
}

bool CDeviceDiscovery::SearchProgress(BYTE bPercent) {
  // Without a callback nobody can ask for a stop, so the search goes on.
  if (m_pCallback == nullptr) return true;
  return m_pCallback->OnSearchProgress(static_cast<double>(bPercent), kSearchProgressMessage);
}

}  // namespace ZuDeviceManager
