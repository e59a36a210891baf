// The network device's WSD printing: the Function Discovery notification, the installation through a WSD query and
// the PnP-X association, the address update, and the removal of the WSD print queue.
#include <new>

#include "devicemanager/devicemanagerlib/DevNode.h"
#include "devicemanager/devicemanagerlib/DeviceFunction.h"
#include "devicemanager/devicemanagerlib/EmulatedFunctionInstance.h"
#include "devicemanager/devicemanagerlib/FunctionDiscoveryWalk.h"
#include "devicemanager/devicemanagerlib/NetworkDevice.h"
#include "devicemanager/devicemanagerlib/PrintUtil.h"
#include "devicemanager/devicemanagerlib/WSDNetworkDevice.h"
#include "foundation/logging/Logging.h"
#include "foundation/utils/PrintUtil.h"
#include "foundation/utils/ProgressAggregator.h"
#include "foundation/utils/ServiceControl.h"
#include "foundation/winapi/ComApi.h"
#include "foundation/winapi/KernelApi.h"
#include "foundation/winapi/RegistryApi.h"
#include "foundation/winapi/SpoolerApi.h"
#include "platform/com/Apartment.h"
#include "platform/com/ComObject.h"
#include "platform/com/TaskMem.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::DeviceManagerLib);

namespace ZuDeviceManager {
namespace {

// The order matters: the index of a name here is the index of its handle in m_hFDEvents, and
// kSuccessEvent picks the first.
constexpr const WCHAR* kEventNames[4] = {u"FDOperationSuccess", u"FDOperationTimedOut", u"FDOperationCancelled",
                                         u"FDUnknownErrorEvent"};
constexpr DWORD kSuccessEvent = 0;
// One wait in milliseconds for each search round. A device that does not answer costs 10 + 20 + 30
// + 40 + 50 = 150 seconds before the search gives up.
constexpr DWORD kDiscoveryWaits[] = {10000, 20000, 30000, 40000, 50000};
// The checks are one second apart, so 300 of them allow 299 sleeps, about five minutes, for the
// new queue to become ready.
constexpr DWORD kReadyChecks = 300;
constexpr const WCHAR* kMigrationKey = u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Print\\PrinterMigration";
constexpr DWORD kAllContexts = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER |
                               CLSCTX_REMOTE_SERVER;

int Int(DWORD dw) {
  return static_cast<int>(dw);
}

// Takes the pointer by reference and nulls it, so a second call on the same variable does nothing
// and error paths can release without testing first.
template <class T>
void SafeRelease(T*& p) {
  if (p != nullptr) p->Release();
  p = nullptr;
}

// COM for the duration of one WSD operation.
class CComScope {
 public:
  // Scopes may nest: InstallWSDPrint holds one while GetPrinterFunctionInstancePointer opens
  // another. On a thread already in a single-threaded apartment CoInitializeEx answers S_FALSE,
  // which is a success and needs its own CoUninitialize.
  CComScope() : m_hr(ZuWinApi::g_pComApi->CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {
    zu::fd::RegisterFunctionDiscovery();
  }
  ~CComScope() {
    // A failed CoInitializeEx, as on a thread that already joined the other kind of apartment,
    // took no reference. Calling CoUninitialize for it would undo somebody else's initialisation.
    if (SUCCEEDED(m_hr)) CoUninitialize();
  }

 private:
  HRESULT m_hr;
};

}  // namespace

CNetworkDevice::CNetworkDevice() {
  for (DWORD i = 0; i < 4; ++i) {
    // The event is auto-reset, so a successful wait also consumes the signal. It is created
    // signalled, and a name already in use opens the existing event in its present state, hence
    // the reset right after.
    m_hFDEvents[i] = ZuWinApi::g_pKernelApi->CreateEventW(nullptr, FALSE, TRUE, kEventNames[i]);
    if (m_hFDEvents[i] != nullptr) ZuWinApi::g_pKernelApi->ResetEvent(m_hFDEvents[i]);
  }
}

CNetworkDevice::~CNetworkDevice() {
  for (HANDLE& h : m_hFDEvents) {
    if (h != nullptr) ZuWinApi::g_pKernelApi->CloseHandle(h);
    h = nullptr;
  }
  // InstallWSDPrint creates the collection on first use and keeps it for later calls, so its
  // reference ends with the device.
  SafeRelease(m_pFunctionInstanceCollection);
}

HRESULT CNetworkDevice::QueryInterface(REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_INVALIDARG;
  return zu::com::QueryAnswers<zu::com::Answer<IFunctionDiscoveryNotification, IID_IFunctionDiscoveryNotification>>(
      this, riid, ppv);
}

// AddRef and Release only keep a count. Reaching zero deletes nothing, because the device belongs
// to its C++ owner, so a query holding this callback has to be released before the device is
// destroyed.
ULONG CNetworkDevice::AddRef() {
  return ++m_ulNotifyRefs;
}

ULONG CNetworkDevice::Release() {
  return --m_ulNotifyRefs;
}

// Called by Function Discovery while GetPrinterFunctionInstancePointer waits. An added instance
// goes into m_pFunctionInstanceCollection, where InstallWSDPrint picks it up; removals and changes
// are logged and do not end the wait.
HRESULT CNetworkDevice::OnUpdate(QueryUpdateAction action, FDQUERYCONTEXT, IFunctionInstance* pInstance) {
  ZU_LOG_FUNCTION(u"ZuDeviceManager::CNetworkDevice::OnUpdate");
  if (action != QUA_ADD) {
    ZU_LOG(ZuLogging::kLogInfo, action == QUA_REMOVE ? u"FDNotification::OnUpdate - QUA_REMOVE"
                                                     : u"FDNotification::OnUpdate - QUA_CHANGE");
    return S_OK;
  }
  if (m_pFunctionInstanceCollection == nullptr || pInstance == nullptr) {
    ZU_LOG(ZuLogging::kLogError, u"FDNotification::OnUpdate - m_pFunctionInstanceCollection Invalid");
  } else {
    // GetID allocates the text with the COM task allocator, so it is freed with CoTaskMemFree
    // below, which accepts null when GetID failed.
    WCHAR* pszId = nullptr;
    HRESULT hr = pInstance->GetID(&pszId);
    IFunctionInstance* pKnown = nullptr;
    DWORD dwIndex = 0;
    if (FAILED(hr)) {
      ZU_LOG(ZuLogging::kLogError, u"FDNotification::OnUpdate - Get failed with: 0x%08x\n", hr);
    } else if (FAILED(m_pFunctionInstanceCollection->Get(pszId, &dwIndex, &pKnown))) {
      // Each search round can report the same device again. Looking up the ID first keeps one
      // entry per instance.
      hr = m_pFunctionInstanceCollection->Add(pInstance);
      if (FAILED(hr)) ZU_LOG(ZuLogging::kLogError, u"FDNotification::OnUpdate - Add failed with: 0x%08x\n", hr);
    }
    SafeRelease(pKnown);
    CoTaskMemFree(pszId);
    DWORD dwCount = 0;
    if (SUCCEEDED(m_pFunctionInstanceCollection->GetCount(&dwCount)) && dwCount != 1)
      ZU_LOG(ZuLogging::kLogWarning, u"Getting more than 1 device responding to the Function Discovery call");
  }
  // Signalled for an add even if the instance could not be stored. The search then counts as
  // finished, and a collection left empty shows up later as a null instance in DoWsdInstall.
  ZuWinApi::g_pKernelApi->SetEvent(m_hFDEvents[kSuccessEvent]);
  return S_OK;
}

// Logs without signalling, so a provider error does not cut the current wait short.
HRESULT CNetworkDevice::OnError(HRESULT hr, FDQUERYCONTEXT, const WCHAR*) {
  ZU_LOG_FUNCTION(u"ZuDeviceManager::CNetworkDevice::OnError");
  ZU_LOG(ZuLogging::kLogError, u"****** FD ERROR: 0x%08x\n", hr);
  return S_OK;
}

// The end of a search sets no event either: a round that completes without a device still runs its
// wait to the end before the next one starts.
HRESULT CNetworkDevice::OnEvent(DWORD dwEventID, FDQUERYCONTEXT, const WCHAR*) {
  ZU_LOG_FUNCTION(u"ZuDeviceManager::CNetworkDevice::OnEvent");
  ZU_LOG(ZuLogging::kLogInfo, u"FDNotification::OnEvent %d", Int(dwEventID));
  if (dwEventID == FD_EVENTID_SEARCHCOMPLETE) ZU_LOG(ZuLogging::kLogInfo, u"Got the FD_EVENTID_SEARCHCOMPLETE event.");
  return S_OK;
}

// Finds the device, associates it with Windows and waits for its queue, then brings the stored
// printer data up to date. UpdatePrinterInstance returns nothing, so a failure there does not
// change the result.
HRESULT CNetworkDevice::InstallWSDPrint(ZuUtils::IProgress* pProgress) {
  ZU_LOG_FUNCTION(u"ZuDeviceManager::CNetworkDevice::InstallWSDPrint");
  CComScope com;
  // A failure here leaves the member null and is turned into the error return by the check that
  // follows.
  if (m_pFunctionInstanceCollection == nullptr &&
      FAILED(ZuWinApi::g_pComApi->CoCreateInstance(CLSID_FunctionInstanceCollection, nullptr, CLSCTX_INPROC_SERVER,
                                                   IID_IFunctionInstanceCollection,
                                                   reinterpret_cast<void**>(&m_pFunctionInstanceCollection)))) {
    ZU_LOG(ZuLogging::kLogError, u"FDNotification::Initialize - CoCreateInstance of FunctionInstanceCollection failed.");
    ZU_LOG(ZuLogging::kLogError, u"GetPrinterInstance failed");
  }
  if (m_pFunctionInstanceCollection == nullptr) {
    ZU_LOG(ZuLogging::kLogError, u"m_pFunctionInstanceCollection is invalid");
    return zuLog.SetResult(ZU_E_DM_NOT_INITIALIZED);
  }
  HRESULT hr = GetPrinterFunctionInstancePointer();
  // Only a timed-out search by GUID is repeated, this time by address or host name. The flag stays
  // false afterwards, so later installs on this object skip the search by GUID.
  if (hr == ZU_E_DM_DISCOVERY_FAILED && m_bMulticastEnabled) {
    m_bMulticastEnabled = false;
    ZU_LOG(ZuLogging::kLogWarning,
           u"Setting multicast to be false and retryingthe GetPrinterFunctionInstancePointer call again to force the "
           u"install to go via IP");
    hr = GetPrinterFunctionInstancePointer();
  }
  if (FAILED(hr)) return zuLog.SetResult(hr);
  // Stays null without a caller's progress or when the allocation fails. DoWsdInstall tests the
  // pointer, so the install then runs without progress and cannot be cancelled.
  ZuUtils::CProgressAggregator* pWait = pProgress ? new (std::nothrow) ZuUtils::CProgressAggregator(pProgress, 1)
                                                  : nullptr;
  m_pWSDProgress = pWait;
  IFunctionInstance* pInstance = nullptr;
  // A failure is only logged here, since pInstance stays null and DoWsdInstall answers that with
  // ZU_E_DM_NOT_INITIALIZED.
  if (FAILED(m_pFunctionInstanceCollection->Item(0, &pInstance))) ZU_LOG(ZuLogging::kLogError, u"Failed to find a WSD printer");
  hr = DoWsdInstall(pInstance);
  SafeRelease(pInstance);
  if (SUCCEEDED(hr)) {
    ZU_LOG(ZuLogging::kLogInfo, u"Install completed");
    UpdatePrinterInstance();
  } else {
    ZU_LOG(ZuLogging::kLogError, u"WSD Install failed");
  }
  // The member borrows the local object, so it is cleared before the delete to leave no dangling
  // pointer.
  m_pWSDProgress = nullptr;
  delete pWait;
  return zuLog.SetResult(hr);
}

// Runs one search and blocks until OnUpdate signals an added device or the rounds are used up. The
// instance itself is not returned: it lands in m_pFunctionInstanceCollection.
// ZU_E_DM_DISCOVERY_FAILED means a timeout, while setup errors give ZU_E_DM_NOT_INITIALIZED, and
// InstallWSDPrint retries only on the former.
HRESULT CNetworkDevice::GetPrinterFunctionInstancePointer() {
  ZU_LOG_FUNCTION(u"ZuDeviceManager::CNetworkDevice::GetPrinterFunctionInstancePointer");
  // These Windows services host the Function Discovery providers and publish resources on the
  // network. A disabled one is enabled first; the outcome is not checked, and the search is tried
  // anyway.
  for (const WCHAR* pszService : {u"fdPHost", u"FDResPub"})
    if (ZuUtils::CServiceControl::DoQuerySvcDisabled(pszService)) ZuUtils::CServiceControl::DoEnableSvc(pszService);
  CComScope com;
  IFunctionDiscovery* pDiscovery = nullptr;
  if (FAILED(ZuWinApi::g_pComApi->CoCreateInstance(CLSID_FunctionDiscovery, nullptr, kAllContexts,
                                                   IID_IFunctionDiscovery, reinterpret_cast<void**>(&pDiscovery))) ||
      pDiscovery == nullptr) {
    ZU_LOG(ZuLogging::kLogError, u"FD failed to CoCreate an FD for install.");
    return zuLog.SetResult(ZU_E_DM_NOT_INITIALIZED);
  }
  IFunctionInstanceCollectionQuery* pQuery = nullptr;
  FDQUERYCONTEXT context = 0;
  // Passing this as the notification object makes the query asynchronous: devices arrive through
  // OnUpdate and not through the collection Execute returns.
  HRESULT hr = pDiscovery->CreateInstanceCollectionQuery(FCTN_CATEGORY_WSDISCOVERY, nullptr, TRUE, this, &context,
                                                         &pQuery);
  if (FAILED(hr) || pQuery == nullptr) {
    ZU_LOG(ZuLogging::kLogError, u"FD failed to create query instance for %s to install.", m_wsIPAddress.c_str());
    SafeRelease(pDiscovery);
    return zuLog.SetResult(ZU_E_DM_NOT_INITIALIZED);
  }
  std::u16string wsName;
  std::u16string wsValue;
  // The constraint narrows the query to one device. With multicast on it is matched by its GUID,
  // otherwise the probe is sent straight to its address or host name.
  if (m_bMulticastEnabled) {
    ZU_LOG(ZuLogging::kLogInfo, u"Installing WSD device by GUID");
    wsName = FD_QUERYCONSTRAINT_PROVIDERINSTANCEID;
    wsValue = m_wsGUID;
  } else {
    std::u16string wsAddress;
    if (m_bDefaultToSearchByIP) {
      ZU_LOG(ZuLogging::kLogInfo, u"Installing WSD device by IP");
      // An IPv6 address needs brackets inside a URL: a:b becomes [a:b], while text without a colon
      // or already starting with a bracket is kept. The colon test comes first, so front() is not
      // reached on an empty string.
      const bool bIPv6 = m_wsIPAddress.find(u':') != std::u16string::npos && m_wsIPAddress.front() != u'[';
      wsAddress = bIPv6 ? u"[" + m_wsIPAddress + u"]" : m_wsIPAddress;
    } else {
      ZU_LOG(ZuLogging::kLogInfo, u"Installing WSD device by Hostname");
      wsAddress = m_wsHostName;
    }
    wsName = WSD_QUERYCONSTRAINT_REMOTEADDRESS;
    wsValue = u"http://" + wsAddress + u"/StableWSDiscoveryEndpoint/schemas-xmlsoap-org_ws_2005_04_discovery";
  }
  if (FAILED(pQuery->AddQueryConstraint(wsName.c_str(), wsValue.c_str()))) {
    ZU_LOG(ZuLogging::kLogError, u"FD failed to AddQueryConstraint for %s to install.", m_wsIPAddress.c_str());
    SafeRelease(pQuery);
    SafeRelease(pDiscovery);
    return zuLog.SetResult(ZU_E_DM_NOT_INITIALIZED);
  }
  // Drops a signal left by an earlier search. Without this the first wait would return at once and
  // report a device that was not found.
  ZuWinApi::g_pKernelApi->ResetEvent(m_hFDEvents[kSuccessEvent]);
  // The result stays a timeout unless a round below changes it.
  hr = ZU_E_DM_DISCOVERY_FAILED;
  for (DWORD dwWait : kDiscoveryWaits) {
    // The results come through OnUpdate, so whatever collection Execute hands out is released
    // unused.
    IFunctionInstanceCollection* pIgnored = nullptr;
    const HRESULT hrExecute = pQuery->Execute(&pIgnored);
    SafeRelease(pIgnored);
    // E_PENDING is the normal answer of an asynchronous query. Any other value, even a success
    // code, ends the search, as no later notification is counted on.
    if (hrExecute != E_PENDING) {
      ZU_LOG(ZuLogging::kLogError, u"FD failed to execute query instance to install.");
      hr = ZU_E_DM_NOT_INITIALIZED;
      break;
    }
    if (ZuWinApi::g_pKernelApi->WaitForSingleObject(m_hFDEvents[kSuccessEvent], dwWait) == WAIT_OBJECT_0) {
      hr = S_OK;
      break;
    }
  }
  if (hr == ZU_E_DM_DISCOVERY_FAILED)
    ZU_LOG(ZuLogging::kLogError, u"FD - Timed-out discovering device at %s.", m_wsIPAddress.c_str());
  // Releasing the query waits for its reports, so none reaches the device later.
  SafeRelease(pQuery);
  SafeRelease(pDiscovery);
  return zuLog.SetResult(hr);
}

// Associates the found device through PnP-X, which makes Windows install it in the background, and
// then polls until its queue is ready. The caller keeps its reference to pInstance.
HRESULT CNetworkDevice::DoWsdInstall(IFunctionInstance* pInstance) {
  ZU_LOG_FUNCTION(u"ZuDeviceManager::CNetworkDevice::DoWsdInstall");
  m_bWSDInstall = true;
  if (pInstance == nullptr) {
    ZU_LOG(ZuLogging::kLogError, u"DoWsdInstall - pIFunctionInstance passed in is NULL.");
    return zuLog.SetResult(ZU_E_DM_NOT_INITIALIZED);
  }
  IPNPXAssociation* pAssociation = nullptr;
  if (FAILED(pInstance->QueryService(CLSID_PNPXAssociation, IID_IPNPXAssociation,
                                     reinterpret_cast<void**>(&pAssociation))) ||
      pAssociation == nullptr) {
    ZU_LOG(ZuLogging::kLogError, u"FD failed to query association service.");
    return zuLog.SetResult(ZU_E_DM_NOT_INITIALIZED);
  }
  // The association is needed just for this call, so it is released before the result is tested
  // and no error path has to do it.
  const HRESULT hrAssociate = pAssociation->Associate(nullptr);
  SafeRelease(pAssociation);
  if (FAILED(hrAssociate)) {
    ZU_LOG(ZuLogging::kLogError, u"FD failed to associate the device.");
    return zuLog.SetResult(ZU_E_DM_NOT_INITIALIZED);
  }
  IPropertyStore* pStore = nullptr;
  if (FAILED(pInstance->OpenPropertyStore(STGM_READ, &pStore)) || pStore == nullptr) {
    ZU_LOG(ZuLogging::kLogError, u"FD failed to open the property store.");
    return zuLog.SetResult(ZU_E_DM_NOT_INITIALIZED);
  }
  // The friendly name is stored in m_wsWSDPrinterName, under which UpdatePrinterInstance later
  // opens the queue. Without it the install stops, although the association has already been made.
  const bool bName = ReadPropertyText(pStore, PKEY_Device_FriendlyName, m_wsWSDPrinterName);
  SafeRelease(pStore);
  if (!bName) {
    ZU_LOG(ZuLogging::kLogError, u"FD failed to get PKEY_Device_FriendlyName from the property store.");
    return zuLog.SetResult(ZU_E_DM_NOT_INITIALIZED);
  }
  for (DWORD i = 0; i < kReadyChecks; ++i) {
    if (IsWsdPrinterReady()) return S_OK;
    // The last check, at i = 299, leaves the loop before another message and a sleep that no check
    // would follow.
    if (i + 1 == kReadyChecks) {
      ZU_LOG(ZuLogging::kLogError, u"Timed-out Waiting for %s to be ready", m_wsWSDPrinterName.c_str());
      break;
    }
    ZU_LOG(ZuLogging::kLogInfo, u"Waiting for %s to be ready", m_wsWSDPrinterName.c_str());
    // A false answer from the progress means the user cancelled. It is asked once per second,
    // between the checks.
    if (m_pWSDProgress != nullptr && !m_pWSDProgress->SetMessage(0)) return zuLog.SetResult(ZU_E_DM_CANCELLED);
    ZuWinApi::g_pKernelApi->Sleep(1000);
  }
  // This is the same code as a timed-out search. InstallWSDPrint does not search again for it,
  // because its retry looks at the search result alone, but UpdateWSDIPAddress treats both
  // timeouts alike.
  return zuLog.SetResult(ZU_E_DM_DISCOVERY_FAILED);
}

// Runs after a successful install. During an address update the new queue is first renamed to the
// name of the old one, so users keep the printer name they know; then the WSD state is written and
// the printer data refreshed.
void CNetworkDevice::UpdatePrinterInstance() {
  ZU_LOG_FUNCTION(u"ZuDeviceManager::CNetworkDevice::UpdatePrinterInstance");
  if (m_bWSDAddressUpdate) {
    if (m_wsPreviousQueueName.empty()) {
      ZU_LOG(ZuLogging::kLogWarning, u"No original printer name was found.");
    } else {
      ZU_LOG(ZuLogging::kLogInfo, u"Changing the port of Original Printer Name: %s to the new wsd port",
             m_wsPreviousQueueName.c_str());
      // OpenPrinterW takes a non-const string, so it gets a local copy instead of the member's
      // buffer.
      std::u16string wsName = m_wsWSDPrinterName;
      HANDLE hPrinter = nullptr;
      PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
      if (!ZuWinApi::g_pSpoolerApi->OpenPrinterW(wsName.data(), &hPrinter, &defaults)) {
        ZU_LOG(ZuLogging::kLogError, u"Failed to open printer: %s", wsName.c_str());
      } else {
        DWORD cbNeeded = 0;
        // The first call fails on purpose and reports the needed size in cbNeeded. If that stays 0
        // the rename is skipped.
        ZuWinApi::g_pSpoolerApi->GetPrinterW(hPrinter, 2, nullptr, 0, &cbNeeded);
        std::vector<BYTE> buffer(cbNeeded);
        // pPrinterName will point into this string, so it has to outlive the SetPrinterW call.
        std::u16string wsNew = m_wsPreviousQueueName;
        if (cbNeeded != 0 &&
            ZuWinApi::g_pSpoolerApi->GetPrinterW(hPrinter, 2, buffer.data(), cbNeeded, &cbNeeded)) {
          // The strings of the structure lie in the same buffer. Replacing one pointer changes the
          // name and writes the other settings back as they were read.
          auto* pInfo = reinterpret_cast<PRINTER_INFO_2W*>(buffer.data());
          pInfo->pPrinterName = wsNew.data();
          // The member takes the old name only once the spooler has accepted it, so it keeps
          // naming a queue that exists.
          if (ZuWinApi::g_pSpoolerApi->SetPrinterW(hPrinter, 2, buffer.data(), 0))
            m_wsWSDPrinterName = wsNew;
          else
            ZU_LOG(ZuLogging::kLogError, u"Failed to open printer: %s", wsNew.c_str());
        }
        ZuWinApi::g_pSpoolerApi->ClosePrinter(hPrinter);
      }
    }
  }
  m_bWSDInstall = true;
  m_IniFile.WriteBool(u"DeviceInfo", u"WSDInstall", true);
  // Without a device instance ID the saving, the loading and the container assignment are all left
  // out.
  if (m_wsPrinterDeviceInstanceId.empty()) return;
  if (!SavePrinterInfo()) ZU_LOG(ZuLogging::kLogError, u"SavePrinterInfo failed");
  if (!LoadPrinterInfo()) ZU_LOG(ZuLogging::kLogError, u"LoadPrinterInfo failed");
  // Read after LoadPrinterInfo. If the print function is missing or has no name, the name of the
  // WSD queue stands in.
  const std::u16string wsQueue = m_pFunctions[kFunctionPrint] ? m_pFunctions[kFunctionPrint]->GetFriendlyName() : u"";
  SetPrinterContainerID(wsQueue.empty() ? m_wsWSDPrinterName : wsQueue);
}

// Moves the device to its new address by removing the WSD queue and installing it again.
// m_bWSDAddressUpdate is set for the duration so that UpdatePrinterInstance restores the old queue
// name.
HRESULT CNetworkDevice::UpdateWSDIPAddress() {
  ZU_LOG_FUNCTION(u"ZuDeviceManager::CNetworkDevice::UpdateWSDIPAddress");
  m_bWSDAddressUpdate = true;
  // Has to be read before the uninstall, while the old queue is still there to be named.
  m_wsPreviousQueueName = m_pFunctions[kFunctionPrint] ? m_pFunctions[kFunctionPrint]->GetFriendlyName() : u"";
  // Forced, so failures of the removal do not stop the reinstall, and the driver is kept because
  // the new queue needs it again.
  HRESULT hr = UninstallWSDPrint(true, true);
  if (SUCCEEDED(hr)) {
    hr = InstallWSDPrint(nullptr);
    // A device that does not answer in time is not an error for the address update; other install
    // errors are passed on.
    if (hr == ZU_E_DM_DISCOVERY_FAILED) {
      ZU_LOG(ZuLogging::kLogWarning, u"InstallWSDPrint returned timeout - resetting error");
      hr = S_OK;
    }
  }
  // Cleared on success and failure alike, otherwise a later ordinary install would rename its
  // queue too.
  m_bWSDAddressUpdate = false;
  return zuLog.SetResult(hr);
}

// Removes the print jobs, then the queue and, unless bKeepDriver, the driver. With bForce every
// step is still tried, but errors and a needed restart are not reported.
HRESULT CNetworkDevice::UninstallWSDPrint(bool bForce, bool bKeepDriver) {
  ZU_LOG_FUNCTION(u"ZuDeviceManager::CNetworkDevice::UninstallWSDPrint");
  // Both names are copied first, because the print function may be reset further down.
  const std::u16string wsQueue = m_pFunctions[kFunctionPrint] ? m_pFunctions[kFunctionPrint]->GetFriendlyName() : u"";
  const std::u16string wsDriver = m_pFunctions[kFunctionPrint] ? m_pFunctions[kFunctionPrint]->GetDriverName() : u"";
  HRESULT hr = CPrintUtil::DeleteAllPrintJobs(wsQueue);
  if (FAILED(hr))
    ZU_LOG(ZuLogging::kLogError, u"CPrintUtil::DeleteAllPrintJobs(%s) failed with error %d", wsQueue.c_str(), Int(hr));
  hr = S_OK;
  // Three attempts in order: the association of a device that is present, then that of an offline
  // one, then the queue itself through the spooler. The first success ends the chain, and hr
  // carries a failure only if the last one fails too.
  if (!DeleteWSDInstance() && FAILED(DeleteWSDOfflineDevice(bKeepDriver))) hr = DeleteThisDevicesWSDQueue();
  bool bRestart = false;
  if (!bKeepDriver) {
    // The driver is left in place when the queue could not be removed, since a queue may still be
    // using it.
    if (hr == S_OK) {
      hr = UninstallDriver(wsDriver, bRestart, u"CPrintUtil::UninstallPrinterDriver(%s) access denied error");
    }
    if (m_pFunctions[kFunctionPrint]) m_pFunctions[kFunctionPrint]->Reset();
  }
  if (bForce) return S_OK;
  if (FAILED(hr)) return zuLog.SetResult(hr);
  return zuLog.SetResult(bRestart ? ZU_E_DM_RESTART_REQUIRED : S_OK);
}

// Only a queue of this device: one whose node carries this device's container.
HRESULT CNetworkDevice::DeleteThisDevicesWSDQueue() {
  ZU_LOG_FUNCTION(u"ZuDeviceManager::CNetworkDevice::UninstallWSDPrint");
  DWORD cbNeeded = 0;
  DWORD nReturned = 0;
  constexpr DWORD kFlags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS | PRINTER_ENUM_NETWORK;
  // Asks for the size only. A size of 0 means there are no printers, and the second call is then
  // skipped.
  ZuWinApi::g_pSpoolerApi->EnumPrintersW(kFlags, nullptr, 5, nullptr, 0, &cbNeeded, &nReturned);
  std::vector<BYTE> buffer(cbNeeded);
  if (cbNeeded != 0 &&
      !ZuWinApi::g_pSpoolerApi->EnumPrintersW(kFlags, nullptr, 5, buffer.data(), cbNeeded, &cbNeeded, &nReturned))
    return zuLog.SetResult(ZU_E_DM_FAILURE);
  // An empty container would equal the empty container of some unrelated queue, so nothing is
  // compared without one.
  if (m_wsContainerID.empty()) return zuLog.SetResult(ZU_E_DM_NOT_FOUND);
  const auto* pInfo = reinterpret_cast<const PRINTER_INFO_5W*>(buffer.data());
  for (DWORD i = 0; i < nReturned && cbNeeded != 0; ++i) {
    const std::u16string wsName = pInfo[i].pPrinterName ? pInfo[i].pPrinterName : u"";
    const std::u16string wsPort = pInfo[i].pPortName ? pInfo[i].pPortName : u"";
    if (!CPrintUtil::IsWSDPrinter(wsPort)) {
      ZU_LOG(ZuLogging::kLogInfo, u"Its not a WSD Printer, port Name=%s", wsPort.c_str());
      continue;
    }
    ZU_LOG(ZuLogging::kLogInfo, u"Its a WSD Printer, port Name=%s", wsPort.c_str());
    std::u16string wsHardwareId;
    std::u16string wsNode;
    std::u16string wsContainer;
    // Every test must pass before a queue counts as this device's: an accepted hardware ID, a
    // recorded device node, and a node with the same container. A value that cannot be read skips
    // the queue, so in doubt nothing is deleted.
    if (CPrintUtil::GetPrinterDataValue(wsName, u"PnPData", u"HardwareID", wsHardwareId) != S_OK ||
        !ZuUtils::CPrintUtils::IsThisMydevice(wsHardwareId) ||
        CPrintUtil::GetPrinterDataValue(wsName, u"PnPData", u"DeviceInstanceId", wsNode) != S_OK ||
        !CDevNode(wsNode).GetEnumValue(u"ContainerID", wsContainer) || !EqualsNoCase(wsContainer, m_wsContainerID))
      continue;
    std::u16string wsOpen = wsName;
    HANDLE hPrinter = nullptr;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!ZuWinApi::g_pSpoolerApi->OpenPrinterW(wsOpen.data(), &hPrinter, &defaults)) {
      ZU_LOG(ZuLogging::kLogError, u"CNetworkDevice::UninstallWSDPrint() - Failed to OpenPrinter() - %08X",
             Int(::GetLastError()));
      return zuLog.SetResult(ZU_E_DM_NOT_FOUND);
    }
    HRESULT hr = S_OK;
    // DeletePrinter marks the queue for deletion but does not close the handle, so ClosePrinter
    // follows in both cases.
    if (!ZuWinApi::g_pSpoolerApi->DeletePrinter(hPrinter)) {
      ZU_LOG(ZuLogging::kLogError, u"CNetworkDevice::UninstallWSDPrint() - Failed to DeletePrinter() - %08X",
             Int(::GetLastError()));
      hr = ZU_E_DM_NOT_FOUND;
    }
    ZuWinApi::g_pSpoolerApi->ClosePrinter(hPrinter);
    // The first matching queue decides the result; later entries are not looked at.
    return zuLog.SetResult(hr);
  }
  return zuLog.SetResult(ZU_E_DM_NOT_FOUND);
}

// Walks the PnP instances for the one whose global identity equals m_wsGUID, ignoring case, and
// deletes its association. False covers both a missing device and a failed deletion, and in both
// cases UninstallWSDPrint goes on to the offline removal.
bool CNetworkDevice::DeleteWSDInstance() {
  ZU_LOG_BOOL_FUNCTION(u"ZuDeviceManager::CNetworkDevice::DeleteWSDInstance");
  ZU_LOG(ZuLogging::kLogInfo, u"FD - Deleting the device instance from the Association database");
  bool bFound = false;
  bool bDeleted = false;
  ForEachPnPInstanceOf([&](IFunctionInstance* pInstance, IPropertyStore* pStore) {
    std::u16string wsIdentity;
    if (!ReadPropertyText(pStore, PKEY_PNPX_GlobalIdentity, wsIdentity) || !EqualsNoCase(wsIdentity, m_wsGUID))
      return true;
    // Keeps the two kinds of false apart for the log: a device that was not found writes no error.
    bFound = true;
    IPNPXAssociation* pAssociation = nullptr;
    if (SUCCEEDED(pInstance->QueryService(CLSID_PNPXAssociation, IID_IPNPXAssociation,
                                          reinterpret_cast<void**>(&pAssociation))) &&
        pAssociation != nullptr)
      bDeleted = SUCCEEDED(pAssociation->Delete(nullptr));
    SafeRelease(pAssociation);
    return false;
  });
  if (bDeleted)
    ZU_LOG(ZuLogging::kLogInfo, u"FD - Succeeded deleting device");
  else if (bFound)
    ZU_LOG(ZuLogging::kLogError, u"FD - Failed to delete device");
  return zuLog.Return(bDeleted);
}

// Deletes the association of a device that discovery cannot see. An emulated instance carrying
// just the GUID takes the place of the discovered one. The result tells about the association
// alone, not about the registry entry.
HRESULT CNetworkDevice::DeleteWSDOfflineDevice(bool bKeepMigrationEntry) {
  ZU_LOG_FUNCTION(u"ZuDeviceManager::CNetworkDevice::DeleteWSDOfflineDevice");
  ZU_LOG(ZuLogging::kLogInfo, u"Start of DeleteWSDOfflineDevice");
  HRESULT hr = E_FAIL;
  {
    // Declared first and so destroyed last: the emulated instance and both interfaces are gone
    // before COM is closed.
    CComScope com;
    CEmulatedFunctionInstance instance(m_wsGUID);
    IFunctionDiscoveryServiceProvider* pProvider = nullptr;
    IPNPXAssociation* pAssociation = nullptr;
    hr = ZuWinApi::g_pComApi->CoCreateInstance(CLSID_PNPXAssociation, nullptr, CLSCTX_INPROC_SERVER,
                                               IID_IFunctionDiscoveryServiceProvider,
                                               reinterpret_cast<void**>(&pProvider));
    if (SUCCEEDED(hr))
      hr = pProvider->Initialize(&instance, IID_IPNPXAssociation, reinterpret_cast<void**>(&pAssociation));
    // Each step runs only if the one before succeeded. The pointers start as null, so the releases
    // below fit wherever the chain stopped.
    if (SUCCEEDED(hr)) hr = pAssociation->Delete(nullptr);
    SafeRelease(pAssociation);
    SafeRelease(pProvider);
  }
  ZU_LOG(ZuLogging::kLogInfo,
         SUCCEEDED(hr) ? u"WSD Offline device successfully deleted." : u"Error deleting the WSD Offline device");
  // A serial number that is no plain key name never reaches the registry path.
  if (!bKeepMigrationEntry && IsDeviceFileName(m_wsSerialNumber)) {
    // The migration entry is a subkey named after the serial number. A key that cannot be opened
    // or deleted is passed over silently.
    HKEY hKey = nullptr;
    if (ZuWinApi::g_pRegistryApi->RegOpenKeyExW(HKEY_LOCAL_MACHINE, kMigrationKey, KEY_ALL_ACCESS, &hKey) ==
        ERROR_SUCCESS) {
      RegDeleteTreeW(hKey, m_wsSerialNumber.c_str());
      ZuWinApi::g_pRegistryApi->RegCloseKey(hKey);
    }
  }
  return zuLog.SetResult(hr);
}

}  // namespace ZuDeviceManager
