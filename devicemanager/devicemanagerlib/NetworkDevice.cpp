/*
 * Builds a network device from one of several sources and keeps it current: a saved device file, a
 * discovery report, a printer port, another device or a bare address. The loads by name and by
 * report meet in InitFromFileCore, which clears the device, prefers the file and falls back on the
 * report. The setters change a member first and, for an installed device, save it; most then
 * reload through Init. Refresh repeats the search that suits the device and restores the saved
 * state when nothing is found. The flags for subnet, multicast and forced address search steer
 * that choice, so each way of initialising has to leave them right.
 */
#include "devicemanager/devicemanagerlib/NetworkDevice.h"

#include <cstring>
#include <new>
#include <vector>

#include "devicemanager/devicemanagerlib/DevNode.h"
#include "devicemanager/devicemanagerlib/DeviceDiscovery.h"
#include "devicemanager/devicemanagerlib/DeviceFunction.h"
#include "devicemanager/devicemanagerlib/DiscoveredDevice.h"
#include "devicemanager/devicemanagerlib/FunctionDiscoveryWalk.h"
#include "devicemanager/devicemanagerlib/PrintUtil.h"
#include "devicemanager/devicemanagerlib/RegUtil.h"
#include "foundation/logging/Logging.h"
#include "foundation/utils/FileUtils.h"
#include "foundation/utils/NetUtil.h"
#include "foundation/utils/ProgressAggregator.h"
#include "foundation/utils/SxSConfig.h"
#include "foundation/winapi/SpoolerApi.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::DeviceManagerLib);

namespace ZuDeviceManager {
namespace {

std::u16string Text(const WCHAR* psz) {
  return psz ? std::u16string(psz) : std::u16string();
}

// A text field of a monitor's answer: up to its first zero, never beyond the field.
std::u16string FieldText(const WCHAR* pField, size_t cchField) {
  // The bound is tested before the character is read, so a field filled to its end without a zero
  // is not overrun.
  size_t n = 0;
  while (n < cchField && pField[n] != 0) ++n;
  return std::u16string(pField, n);
}

// Keeps 1 and 2 and maps every other value to 0, the value Clear also sets.
DWORD KnownNetworkType(DWORD dwType) {
  return dwType == 1 || dwType == 2 ? dwType : 0;
}

// What the port itself tells about its device: a serial number (discovery port) or an address.
struct PortAnswer {
  std::u16string wsSerialNumber;
  std::u16string wsIPAddress;
  std::u16string wsHostName;
};

// Opens the port through the spooler's Xcv interface and asks first whether it is a discovery
// port. If so, only the serial number is fetched; if not, the port's configuration gives address
// and host name. Nothing is reported on failure: the fields of the answer simply stay empty.
void AskPort(const std::u16string& wsPort, PortAnswer& answer) {
  ZU_LOG_FUNCTION(u"ZuDeviceManager::CNetworkDevice::Init");
  ZuWinApi::ISpoolerApi* pSpooler = ZuWinApi::g_pSpoolerApi;
  if (pSpooler == nullptr) return;
  ZU_LOG(ZuLogging::kLogInfo, u"Try XcvPort on %s", wsPort.c_str());
  std::u16string wsName = u",XcvPort " + wsPort;
  HANDLE hXcv = nullptr;
  if (!pSpooler->OpenPrinterW(wsName.data(), &hXcv, nullptr) || hXcv == nullptr) return;
  ZU_LOG(ZuLogging::kLogInfo, u"OpenPrinter to XcvPort succeeded");
  DWORD dwIsDisco = 0;
  DWORD cbNeeded = 0;
  DWORD dwStatus = 0;
  // The transport result and the port monitor's own dwStatus are separate, and both must be good.
  // The size check makes sure that the whole DWORD was written.
  if (pSpooler->XcvDataW(hXcv, u"IsCorvoDiscoPort", nullptr, 0, reinterpret_cast<PBYTE>(&dwIsDisco),
                         sizeof dwIsDisco, &cbNeeded, &dwStatus) &&
      dwStatus == ERROR_SUCCESS && cbNeeded >= sizeof dwIsDisco && dwIsDisco == 1) {
    ZU_LOG(ZuLogging::kLogInfo, u"%s is an Corvo discovery port", wsPort.c_str());
    cbNeeded = 0;
    // Asks only for the size. With no buffer the call may well report failure, so its result is
    // ignored and cbNeeded alone counts.
    pSpooler->XcvDataW(hXcv, u"GetSerialNumber", nullptr, 0, nullptr, 0, &cbNeeded, &dwStatus);
    if (cbNeeded > 0) {
      // One element more than the rounded-down count covers an odd size: 23 bytes give 11 + 1 = 12
      // elements, or 24 bytes.
      std::vector<WCHAR> buffer(cbNeeded / sizeof(WCHAR) + 1, 0);
      const DWORD cbBuffer = cbNeeded;
      DWORD cbGot = 0;
      // The length read is the smaller of cbGot and cbBuffer, so an answer that claims more than
      // was offered cannot lead past the buffer.
      if (pSpooler->XcvDataW(hXcv, u"GetSerialNumber", nullptr, 0, reinterpret_cast<PBYTE>(buffer.data()),
                             cbBuffer, &cbGot, &dwStatus) &&
          dwStatus == ERROR_SUCCESS)
        answer.wsSerialNumber = FieldText(buffer.data(), std::min<DWORD>(cbGot, cbBuffer) / sizeof(WCHAR));
    }
  } else if (wsPort.size() < MAX_PORTNAME_LEN) {
    // A longer name does not fit the answer's port-name field.
    CONFIG_INFO_DATA_1 config = {};
    // The version goes with the PORT_DATA_1 structure that receives the answer.
    config.dwVersion = 1;
    PORT_DATA_1 data = {};
    cbNeeded = 0;
    if (pSpooler->XcvDataW(hXcv, u"GetConfigInfo", reinterpret_cast<PBYTE>(&config), sizeof config,
                           reinterpret_cast<PBYTE>(&data), sizeof data, &cbNeeded, &dwStatus) &&
        dwStatus == ERROR_SUCCESS && cbNeeded >= sizeof data) {
      ZU_LOG(ZuLogging::kLogInfo, u"XcvData GetConfigInfo succeeded");
      std::u16string ws = FieldText(data.sztIPAddress, MAX_IPADDR_STR_LEN);
      if (!ws.empty()) answer.wsIPAddress = ws;
      ws = FieldText(data.sztHostAddress, MAX_NETWORKNAME_LEN);
      if (!ws.empty()) answer.wsHostName = ws;
    }
  }
  // Both branches arrive here, so the handle is closed whatever the port answered.
  if (!pSpooler->ClosePrinter(hXcv)) ZU_LOG(ZuLogging::kLogError, u"ClosePrinter to XcvPort failed.");
}

}  // namespace

void CNetworkDevice::CDeviceDiscoveryProgress::OnAddDevice(INetworkDevice*) {
  ZU_LOG_MODULE(ZuLogging::kLogInfo, u"CDeviceDiscoveryProgress::OnAddDevice");
}

void CNetworkDevice::CDeviceDiscoveryProgress::OnRemoveDevice(INetworkDevice*) {
  ZU_LOG_MODULE(ZuLogging::kLogInfo, u"CDeviceDiscoveryProgress::OnRemoveDevice");
}

void CNetworkDevice::CDeviceDiscoveryProgress::OnSearchComplete() {
  ZU_LOG_MODULE(ZuLogging::kLogInfo, u"CDeviceDiscoveryProgress::OnSearchComplete");
}

void CNetworkDevice::CDeviceDiscoveryProgress::OnSearchFailed(HRESULT hr) {
  ZU_LOG_MODULE(ZuLogging::kLogInfo, u"CDeviceDiscoveryProgress::OnSearchFailed 0x%08X", hr);
}

// Passes the variable arguments on as a va_list. Without a progress receiver the answer is true,
// which lets the search continue.
bool CNetworkDevice::CDeviceDiscoveryProgress::OnSearchProgress(double dPercent, DWORD dwMessageId, ...) {
  if (m_pProgress == nullptr) return true;
  va_list args;
  va_start(args, dwMessageId);
  const bool bContinue = m_pProgress->OnProgress(dPercent, dwMessageId, args);
  va_end(args);
  return bContinue;
}

// Takes the identifier as the name of a device file first and as a port name second. If the port
// has no address either (S_FALSE), the error of the file attempt is returned, since S_FALSE would
// look like success to a caller testing with SUCCEEDED.
HRESULT CNetworkDevice::Init(const WCHAR* pszIdentifier, ZuUtils::IProgress* pProgress, bool) {
  ZU_LOG_FUNCTION_ARGS(u"ZuDeviceManager::CNetworkDevice::Init", u"%s", pszIdentifier);
  if (pszIdentifier == nullptr || *pszIdentifier == 0) return zuLog.SetResult(ZU_E_DM_INVALID_ARG);
  try {
    // Copied because the file attempt clears this device, and the port attempt still needs the
    // text even if the caller passed one of the device's own strings.
    const std::u16string wsIdentifier = pszIdentifier;
    const HRESULT hr = InitFromNamedFile(wsIdentifier, nullptr, pProgress);
    if (hr == S_OK) return S_OK;
    const HRESULT hrPort = InitFromPort(wsIdentifier, pProgress);
    return zuLog.SetResult(hrPort == S_FALSE ? hr : hrPort);
  } catch (const std::bad_alloc&) {
    return zuLog.SetResult(ZU_E_DM_OUTOFMEMORY);
  }
}

// S_FALSE: the port gave no address at all.
HRESULT CNetworkDevice::InitFromPort(const std::u16string& wsPort, ZuUtils::IProgress* pProgress) {
  ZU_LOG_FUNCTION(u"ZuDeviceManager::CNetworkDevice::Init");
  const std::u16string wsKey = kTcpPortsKey + wsPort;
  std::u16string wsHostName;
  std::u16string wsIPAddress;
  std::u16string wsIPv6;
  CRegUtil::GetValue(wsKey.c_str(), u"HostName", wsHostName);
  CRegUtil::GetValue(wsKey.c_str(), u"IPAddress", wsIPAddress);
  std::vector<std::u16string> ipv6;
  // A multi-string value, of which only the first address is used.
  if (CRegUtil::GetValue(wsKey.c_str(), u"IPV6AddressEx", ipv6) == S_OK && !ipv6.empty()) {
    wsIPv6 = ipv6.front();
    ZU_LOG(ZuLogging::kLogInfo, u"IPV6 address is %s", wsIPv6.c_str());
  }
  // An IPv6 address alone does not prevent this question to the port; only an IPv4 address or a
  // host name does.
  if (wsIPAddress.empty() && wsHostName.empty()) {
    PortAnswer answer;
    AskPort(wsPort, answer);
    // A discovery port knows its device, so the file named by the serial number decides and no
    // address search follows.
    if (!answer.wsSerialNumber.empty()) return InitFromNamedFile(answer.wsSerialNumber, nullptr, pProgress);
    wsIPAddress = answer.wsIPAddress;
    wsHostName = answer.wsHostName;
  }
  if (wsIPAddress.empty() && !wsHostName.empty()) {
    std::u16string wsIPv4;
    std::vector<std::u16string> resolvedV6;
    ZuUtils::CNetworkUtils::GetIpAddrByHost(wsHostName.c_str(), wsIPv4, resolvedV6);
    // The first IPv4 result wins, then the first IPv6 one; if the lookup gave neither, the address
    // stays empty.
    wsIPAddress = !wsIPv4.empty() ? wsIPv4 : !resolvedV6.empty() ? resolvedV6.front() : std::u16string();
    ZU_LOG(ZuLogging::kLogInfo, u"DNS lookup: %s to %s", wsHostName.c_str(), wsIPAddress.c_str());
  }
  ZU_LOG(ZuLogging::kLogInfo, u"Resolved IP address: %s", wsIPAddress.c_str());
  if (wsIPAddress.empty() && wsIPv6.empty()) return S_FALSE;

  // The searches fill a separate device, so that a failed one leaves no partial result in this
  // device.
  CNetworkDevice temporary;
  CDeviceDiscovery discovery(nullptr);
  bool bByHand = false;
  // The IPv6 address is tried only if there is no other address or the search for that one failed.
  if (!wsIPAddress.empty() && discovery.SearchByAddress(wsIPAddress.c_str(), &temporary) == S_OK) {
    ZU_LOG(ZuLogging::kLogInfo, u"Rediscovered device by address.");
  } else if (!wsIPv6.empty() && discovery.SearchByAddress(wsIPv6.c_str(), &temporary) == S_OK) {
    if (!temporary.GetIPAddress().empty()) ZU_LOG(ZuLogging::kLogInfo, u"Rediscovered device by IPV6 address.");
  } else {
    bByHand = true;
    if (!wsIPv6.empty())
      ZU_LOG(ZuLogging::kLogError, u"Device Discovery failed, mannually set IPV6 and everything.");
    else
      ZU_LOG(ZuLogging::kLogError, u"Device Discovery failed, mannually set everything.");
    // Removes what the failed searches may have left. The address has to be set before
    // SetFunctionsManually, which gives it to the functions it creates.
    temporary.Clear();
    temporary.SetIPAddress(!wsIPv6.empty() ? wsIPv6 : wsIPAddress);
    temporary.SetFunctionsManually();
    // The port name serves as the model name, as no device has answered with a real one.
    temporary.InitModelName(wsPort.c_str());
  }
  Init(&temporary);
  // These assignments must follow Init(&temporary), which overwrites both members. With the port
  // name as serial number, a later Init by serial number comes back to this port, and the flag
  // makes Refresh search by address.
  m_wsSerialNumber = wsPort;
  m_bForceSearchByAddress = true;
  // Init(&temporary) leaves m_bOnline true even for a device that no search has found, so this too
  // has to come after it.
  if (bByHand) SetDiscovered(false);
  return S_OK;
}

HRESULT CNetworkDevice::InitFromNamedFile(const std::u16string& wsName, ZuDiscovery::IDiscoveredDevice* pDevice,
                                          ZuUtils::IProgress* pProgress) {
  std::u16string wsPath;
  // A name without a file is no error yet: the core runs with an empty path and can still use the
  // report, if there is one.
  if (!GetDeviceFilePath(wsName, wsPath)) {
    ZU_LOG_MODULE(ZuLogging::kLogWarning, u"%s names no device file", wsName.c_str());
    wsPath.clear();
  }
  return InitFromFileCore(wsPath, pDevice, pProgress);
}

HRESULT CNetworkDevice::InitFromFile(const WCHAR* pszPath, ZuDiscovery::IDiscoveredDevice* pDevice,
                                     ZuUtils::IProgress* pProgress) {
  if (pszPath == nullptr || *pszPath == 0) return ZU_E_DM_INVALID_ARG;
  try {
    return InitFromFileCore(pszPath, pDevice, pProgress);
  } catch (const std::bad_alloc&) {
    return ZU_E_DM_OUTOFMEMORY;
  }
}

// Empty texts in the report keep the address and host name already held, and the subnet flag is
// recomputed only with a new address. The network type is always replaced, by 0 if it is unknown.
void CNetworkDevice::TakeAddress(ZuDiscovery::IDiscoveredDevice* pDevice) {
  const std::u16string wsIP = Text(pDevice->GetIPAddress());
  if (!wsIP.empty()) {
    m_wsIPAddress = wsIP;
    m_bOffSubNet = !ZuUtils::CNetworkUtils::IsOnSubnet(wsIP);
  }
  const std::u16string wsHost = Text(pDevice->GetHostName());
  if (!wsHost.empty()) m_wsHostName = wsHost;
  m_dwNetworkType = KnownNetworkType(pDevice->GetNetworkType());
}

void CNetworkDevice::InitFromReport(ZuDiscovery::IDiscoveredDevice* pDevice) {
  m_wsSerialNumber = Text(pDevice->GetSerialNumber());
  m_wsGUID = Text(pDevice->GetIdentifier());
  const std::u16string wsMAC = Text(pDevice->GetMACAddress());
  if (!wsMAC.empty()) m_wsMAC = wsMAC;
  // Must come before the CreateFunction calls below, which pass on m_wsIPAddress.
  TakeAddress(pDevice);
  const std::u16string wsModel = Text(pDevice->GetModelName());
  const std::u16string wsMaker = Text(pDevice->GetManufacturer());
  if (!wsModel.empty()) {
    m_wsModelName = wsModel;
    // Puts the maker in front unless the model already begins with it: maker "Abc" and model "X1"
    // give "Abc X1", while "Abc X1" stays as it is. The space in the comparison matters: "AbcJet"
    // does not count as prefixed and becomes "Abc AbcJet".
    if (!wsMaker.empty() && !StartsWithNoCase(wsModel, wsMaker + u" ") &&
        !(StartsWithNoCase(wsMaker, kMakerFullName) && StartsWithNoCase(wsModel, u"Corvo ")))
      m_wsModelName = wsMaker + u" " + wsModel;
  }
  // A mask of 0 means that nothing was reported, and print and REST are then assumed. Scan needs
  // 0x40 or 0x02 and is suppressed by 0x80: 0x33 creates all four functions, 0xB3 the same without
  // scan.
  const DWORD dwMask = pDevice->GetFunctions();
  if ((dwMask & 0x1) != 0 || dwMask == 0) CreateFunction(kFunctionPrint, u"", u"", m_wsIPAddress);
  if ((dwMask & 0x80) == 0 && (dwMask & 0x42) != 0) CreateFunction(kFunctionScan, u"", u"", m_wsIPAddress);
  if ((dwMask & 0x10) != 0 || dwMask == 0) CreateFunction(kFunctionRest, u"", u"", m_wsIPAddress);
  if ((dwMask & 0x20) != 0) CreateFunction(kFunctionFax, u"", u"", m_wsIPAddress);
}

// Loads the device from its file or, failing that, from the report. Clear runs before anything is
// read, so an error return does not bring the former contents back.
HRESULT CNetworkDevice::InitFromFileCore(const std::u16string& wsPath, ZuDiscovery::IDiscoveredDevice* pDevice,
                                         ZuUtils::IProgress* pProgress) {
  ZU_LOG_FUNCTION_ARGS(u"ZuDeviceManager::CNetworkDevice::InitFromFile", u"%s", wsPath.c_str());
  ZuUtils::CProgressAggregator progress(pProgress, 1);
  Clear();
  m_IniFile = ZuUtils::CIniFile();
  m_wsIniFileName.clear();
  // The path is remembered only if the ini file accepts it, because IsInstalled relies on
  // m_wsIniFileName.
  if (!wsPath.empty() && m_IniFile.SetFileName(wsPath)) m_wsIniFileName = wsPath;
  if (!progress.SetMessage(0)) return zuLog.SetResult(ZU_E_DM_CANCELLED);

  if (LoadDeviceInfo()) {
    // The report is newer than the file, so its address replaces the loaded one; the rest of the
    // report is not used when a file exists.
    if (pDevice != nullptr) TakeAddress(pDevice);
    if (LoadPrinterInfo()) ZU_LOG(ZuLogging::kLogInfo, u"LoadPrinterInfo succeeded");
    if (LoadFaxInfo()) ZU_LOG(ZuLogging::kLogInfo, u"LoadFaxInfo succeeded");
    if (LoadScannerInfo()) ZU_LOG(ZuLogging::kLogInfo, u"LoadScannerInfo succeeded");
    if (LoadConfigInfo()) ZU_LOG(ZuLogging::kLogInfo, u"LoadConfigInfo succeeded");
  } else {
    if (pDevice == nullptr) return zuLog.SetResult(ZU_E_DM_NOT_FOUND);
    InitFromReport(pDevice);
  }
  // Only a report shows that the device has just been seen; a load from the file alone leaves it
  // offline.
  m_bOnline = pDevice != nullptr;

  const std::u16string& wsProductModel = ZuUtils::CSxSConfig::GetModelName();
  // Refused only if all three hold: the model is unsupported, the product names a model of its
  // own, and that name differs from this one. The members stay filled despite the error.
  if (!ZuUtils::CSxSConfig::IsSupportedMDL(m_wsModelName) && !wsProductModel.empty() &&
      !EqualsNoCase(wsProductModel, m_wsModelName))
    return zuLog.SetResult(ZU_E_DM_MODEL_NOT_SUPPORTED);
  if (!progress.NextStep(0)) return zuLog.SetResult(ZU_E_DM_CANCELLED);
  return S_OK;
}

// The identifier is required, but the serial number may be empty: the file is looked up by serial
// number, and the report fills in when there is none.
HRESULT CNetworkDevice::Init(ZuDiscovery::IDiscoveredDevice* pDevice, ZuUtils::IProgress* pProgress) {
  ZU_LOG_FUNCTION(u"ZuDeviceManager::CNetworkDevice::Init");
  if (pDevice == nullptr || pDevice->GetIdentifier() == nullptr || *pDevice->GetIdentifier() == 0)
    return zuLog.SetResult(ZU_E_DM_INVALID_ARG);
  try {
    const std::u16string wsSerial = Text(pDevice->GetSerialNumber());
    ZU_LOG(ZuLogging::kLogInfo, u"Serial number: %s", wsSerial.c_str());
    return zuLog.SetResult(InitFromNamedFile(wsSerial, pDevice, pProgress));
  } catch (const std::bad_alloc&) {
    return zuLog.SetResult(ZU_E_DM_OUTOFMEMORY);
  }
}

// Copies identity, address and search flags, but not the ini file name, port names or instance
// identifiers. pOther must be a different device, because this one's functions are released before
// the other's are queried.
HRESULT CNetworkDevice::Init(CNetworkDevice* pOther) {
  if (pOther == nullptr) return ZU_E_DM_INVALID_ARG;
  INetworkDevice* pView = pOther;
  m_wsSerialNumber = pView->GetSerialNumber();
  m_wsModelName = pView->GetModelName();
  m_wsGUID = pView->GetGUID();
  m_wsMAC = pView->GetMAC();
  m_wsHostName = pView->GetHostName();
  m_wsIPAddress = pView->GetIPAddress();
  m_bOffSubNet = pOther->m_bOffSubNet;
  m_bForceSearchByAddress = pOther->m_bForceSearchByAddress;
  m_dwNetworkType = pView->GetNetworkType();
  ReleaseFunctions();
  // Functions are created anew with the copied address instead of being shared, since each device
  // releases its own. Only these four types are carried over.
  for (DWORD dwType : {kFunctionPrint, kFunctionScan, kFunctionRest, kFunctionFax})
    if (pView->HasFunction(dwType)) CreateFunction(dwType, u"", u"", m_wsIPAddress);
  m_bOnline = true;
  return S_OK;
}

// Takes the caller's data without any search or file. The device is not cleared, so members not
// set here keep their values.
HRESULT CNetworkDevice::InitFromIP(const WCHAR* pszIPAddress, const WCHAR* pszModelName,
                                   const WCHAR* pszSerialNumber) {
  ZU_LOG_FUNCTION(u"ZuDeviceManager::CNetworkDevice::InitFromIP");
  if (pszIPAddress == nullptr || *pszIPAddress == 0) {
    ZU_LOG(ZuLogging::kLogError, u"InitFromIP failed because supplied IP address is empty");
    return zuLog.SetResult(ZU_E_DM_INVALID_ARG);
  }
  if (pszModelName == nullptr || *pszModelName == 0) {
    ZU_LOG(ZuLogging::kLogError, u"InitFromIP failed because supplied model name is empty");
    return zuLog.SetResult(ZU_E_DM_INVALID_ARG);
  }
  if (pszSerialNumber == nullptr || *pszSerialNumber == 0) {
    ZU_LOG(ZuLogging::kLogError, u"InitFromIP failed because supplied serial number is empty");
    return zuLog.SetResult(ZU_E_DM_INVALID_ARG);
  }
  m_wsIPAddress = pszIPAddress;
  m_wsModelName = pszModelName;
  m_wsSerialNumber = pszSerialNumber;
  // With multicast off, Refresh takes its address branch, and the next flag makes it try the IP
  // address before the host name.
  m_bMulticastEnabled = false;
  m_bDefaultToSearchByIP = true;
  CreateFunction(kFunctionRest, u"", u"", m_wsIPAddress);
  return S_OK;
}

HRESULT CNetworkDevice::InitModelName(const WCHAR* pszModelName) {
  ZU_LOG_FUNCTION(u"ZuDeviceManager::CNetworkDevice::InitModelName");
  if (pszModelName == nullptr || *pszModelName == 0) return zuLog.SetResult(ZU_E_DM_INVALID_ARG);
  m_wsModelName = pszModelName;
  return zuLog.SetResult(IsInstalled() ? SaveAndReinit() : S_OK);
}

// Writes the members to the file and reads them back through Init, so the whole device is rebuilt
// from what was saved. If saving fails, the reload is skipped and the members keep the unsaved
// change.
HRESULT CNetworkDevice::SaveAndReinit() {
  ZU_LOG_FUNCTION(u"ZuDeviceManager::CNetworkDevice::SaveDeviceInfo");
  if (!SaveDeviceInfo()) {
    ZU_LOG(ZuLogging::kLogError, u"SaveDeviceInfo failed");
    return zuLog.SetResult(ZU_E_DM_FAILURE);
  }
  const std::u16string wsSerial = m_wsSerialNumber;
  return zuLog.SetResult(Init(wsSerial.c_str(), nullptr, false));
}

// Adds REST, fax and print where they are missing and leaves existing functions alone; scan is not
// added. Set the address first, as new functions receive the current one.
HRESULT CNetworkDevice::SetFunctionsManually() {
  for (DWORD dwType : {kFunctionRest, kFunctionFax, kFunctionPrint})
    if (m_pFunctions[dwType] == nullptr) CreateFunction(dwType, u"", u"", m_wsIPAddress);
  return S_OK;
}

void CNetworkDevice::UpdateInstanceID(std::u16string wsDeviceInstanceId) {
  ZU_LOG_FUNCTION(u"ZuDeviceManager::CNetworkDevice::UpdateInstanceID");
  // An unchanged identifier, whatever its letter case, writes nothing and leaves m_bNeedsUpdate as
  // it was.
  if (!m_wsPrinterDeviceInstanceId.empty() && EqualsNoCase(m_wsPrinterDeviceInstanceId, wsDeviceInstanceId)) return;
  m_wsPrinterDeviceInstanceId = std::move(wsDeviceInstanceId);
  if (!SavePrinterInfo()) ZU_LOG(ZuLogging::kLogError, u"CNetworkDevice::UpdateInstanceID - Failed to SavePrinterInfo");
  if (!LoadPrinterInfo()) ZU_LOG(ZuLogging::kLogError, u"CNetworkDevice::UpdateInstanceID - Failed to SavePrinterInfo");
  // Reached even if saving or loading failed; those failures are only logged.
  m_bNeedsUpdate = false;
}

// Returns to the starting state, in which multicast is on and the notification count is 1, not 0.
// The ini file and its name are not reset in this method; InitFromFileCore does that itself.
void CNetworkDevice::Clear() {
  m_bOnline = false;
  m_wsGUID.clear();
  m_wsMAC.clear();
  m_wsHostName.clear();
  m_wsIPAddress.clear();
  m_dwNetworkType = 0;
  m_wsPrinterDeviceInstanceId.clear();
  m_wsPrinterPortName.clear();
  m_wsFaxDeviceInstanceId.clear();
  m_wsFaxPortName.clear();
  m_wsScannerDeviceInstanceId.clear();
  m_wsConfigPortNumber.clear();
  m_bOffSubNet = false;
  m_bMulticastEnabled = true;
  CDevice::Clear();
  m_ulNotifyRefs = 1;
}

// Looks at the disk on each call, so a device whose file has been deleted no longer counts as
// installed.
bool CNetworkDevice::IsInstalled() {
  return !m_wsIniFileName.empty() && ZuUtils::CFileUtils::FileExists(m_wsIniFileName);
}

HRESULT CNetworkDevice::Refresh(ZuUtils::IProgress* pProgress) {
  ZU_LOG_FUNCTION(u"ZuDeviceManager::CNetworkDevice::Refresh");
  try {
    ZuUtils::CProgressAggregator progress(pProgress, 1);
    if (!progress.SetMessage(4)) return zuLog.SetResult(ZU_E_DM_CANCELLED);
    HRESULT hr = ZU_E_DM_NOT_FOUND;
    // The search initialises this device from what it finds; work on copies of the texts it replaces.
    const std::u16string wsGUID = m_wsGUID;
    const std::u16string wsIP = m_wsIPAddress;
    const std::u16string wsHost = m_wsHostName;
    // Searching by identifier needs all three: the device is on the local subnet, multicast is
    // allowed, and no address search is forced. Otherwise the device is looked up by address.
    if (!m_bOffSubNet && m_bMulticastEnabled && !m_bForceSearchByAddress) {
      CDeviceDiscoveryProgress callback(&progress);
      CDeviceDiscovery discovery(&callback);
      hr = discovery.SearchById(wsGUID.c_str(), this);
    } else {
      // Splits the single outer step in two, one for each address attempt, so that progress does
      // not reach its end after the first.
      ZuUtils::CProgressAggregator steps(&progress, 2);
      CDeviceDiscoveryProgress callback(&steps);
      CDeviceDiscovery discovery(&callback);
      // With the flag set, the IP address is tried first and the host name second; without it, the
      // other way round.
      const std::u16string& wsFirst = m_bDefaultToSearchByIP ? wsIP : wsHost;
      const std::u16string& wsSecond = m_bDefaultToSearchByIP ? wsHost : wsIP;
      hr = discovery.SearchByAddress(wsFirst.c_str(), this);
      if (hr != S_OK) {
        if (!steps.NextStep(0)) return zuLog.SetResult(ZU_E_DM_CANCELLED);
        hr = discovery.SearchByAddress(wsSecond.c_str(), this);
      }
    }
    // A failed search may have changed this device, so an installed one is loaded again from its
    // saved state. The caller still gets the search's result, not that of the reload.
    if (hr != S_OK) {
      if (IsInstalled()) {
        const std::u16string wsSerial = m_wsSerialNumber;
        if (FAILED(Init(wsSerial.c_str(), nullptr, false))) ZU_LOG(ZuLogging::kLogError, u"Init failed");
      }
      // Set after Init, which can mark the device online when it goes by way of the port.
      m_bOnline = false;
    }
    return zuLog.SetResult(hr);
  } catch (const std::bad_alloc&) {
    return zuLog.SetResult(ZU_E_DM_OUTOFMEMORY);
  }
}

HRESULT CNetworkDevice::SetIPAddress(const std::u16string& wsAddress) {
  if (wsAddress.empty()) return ZU_E_DM_INVALID_ARG;
  m_wsIPAddress = wsAddress;
  // Recomputed with the address, because Refresh uses the flag to choose its kind of search.
  m_bOffSubNet = !ZuUtils::CNetworkUtils::IsOnSubnet(wsAddress);
  if (!IsInstalled()) return S_OK;
  const HRESULT hr = SaveAndReinit();
  // Only after a successful save and reload is the WSD installation told of the address. If that
  // fails, it is logged and the method still returns S_OK.
  if (hr == S_OK && m_bWSDInstall) {
    ZU_LOG_FUNCTION(u"ZuDeviceManager::CNetworkDevice::SetIPAddress");
    const HRESULT hrWSD = UpdateWSDIPAddress();
    if (FAILED(hrWSD)) ZU_LOG(ZuLogging::kLogError, u"UpdateWSDIPAddress failed with 0x%08x", hrWSD);
  }
  return hr;
}

HRESULT CNetworkDevice::SetHostName(const std::u16string& wsHostName) {
  if (wsHostName.empty()) return ZU_E_DM_INVALID_ARG;
  m_wsHostName = wsHostName;
  return IsInstalled() ? SaveAndReinit() : S_OK;
}

// Saves without the reload that SetHostName does. With no return value, a failed save shows only
// in the log, and the new setting stays in memory.
void CNetworkDevice::SetMulticastEnabled(bool bEnabled) {
  ZU_LOG_FUNCTION(u"ZuDeviceManager::CNetworkDevice::SetMulticastEnabled");
  m_bMulticastEnabled = bEnabled;
  if (!IsInstalled()) return;
  if (SaveDeviceInfo())
    ZU_LOG(ZuLogging::kLogInfo, u"SetMulticastEnabled -- SavedDeviceInfo");
  else
    ZU_LOG(ZuLogging::kLogError, u"SetMulticastEnabled -- SaveDeviceInfo failed");
}

HRESULT CNetworkDevice::UpdateDeviceInfo(std::u16string wsUuid) {
  ZU_LOG_FUNCTION(u"ZuDeviceManager::CNetworkDevice::UpdateDeviceInfo");
  if (wsUuid.empty()) {
    ZU_LOG(ZuLogging::kLogError, u"UpdateDeviceInfo - UUID passed in is empty");
    return zuLog.SetResult(ZU_E_DM_INVALID_ARG);
  }
  // The caller passes the bare UUID: "1234" becomes "urn:uuid:1234", the form that
  // CheckWSDPrinterOnline compares with the global identity.
  m_wsGUID = u"urn:uuid:" + wsUuid;
  // The old address is dropped and multicast allowed, so that Refresh can find the device by its
  // new identifier. Nothing is saved here.
  m_wsIPAddress.clear();
  m_bMulticastEnabled = true;
  return S_OK;
}

bool CNetworkDevice::CheckWSDPrinterOnline() {
  ZU_LOG_FUNCTION(u"ZuDeviceManager::CNetworkDevice::CheckWSDPrinterOnline");
  ZU_LOG(ZuLogging::kLogInfo, u"FD - Checking if device is online.");
  bool bFound = false;
  // The visitor answers true to go on to the next instance and false once the device has been
  // found.
  ForEachPnPInstance([&](IPropertyStore* pStore) {
    std::u16string wsIdentity;
    if (!ReadPropertyText(pStore, PKEY_PNPX_GlobalIdentity, wsIdentity)) return true;
    // At most the first 255 characters of the identity take part in the comparison.
    if (wsIdentity.size() > 255) wsIdentity.resize(255);
    if (!EqualsNoCase(wsIdentity, m_wsGUID)) return true;
    // Has to be read before IsWsdPrinterReady, which looks up the printer by this name.
    ReadPropertyText(pStore, PKEY_Device_FriendlyName, m_wsWSDPrinterName);
    const std::vector<std::u16string> addresses = ReadPropertyList(pStore, PKEY_PNPX_IpAddress);
    // Only the first listed address counts. If it differs, or there is none, m_bWSDPrinterReady
    // keeps its earlier value.
    if (!addresses.empty() && EqualsNoCase(addresses[0], m_wsIPAddress)) m_bWSDPrinterReady = IsWsdPrinterReady();
    // Only 0xFFFFFFFF is replaced by 1; any other state is left alone.
    if (m_dwWSDOnlineState == 0xFFFFFFFF) m_dwWSDOnlineState = 1;
    m_bWSDOnline = true;
    bFound = true;
    return false;
  });
  if (!bFound) ZU_LOG(ZuLogging::kLogInfo, u"Printer not online.");
  return m_bWSDOnline;
}

// Ready means that the printer's "PnPData" holds a non-empty device instance identifier. The
// identifier is also taken over into m_wsPrinterDeviceInstanceId, in memory only; UpdateInstanceID
// is the method that saves one.
bool CNetworkDevice::IsWsdPrinterReady() {
  ZU_LOG_BOOL_FUNCTION(u"ZuDeviceManager::CNetworkDevice::IsWsdPrinterReady");
  std::u16string wsId;
  if (CPrintUtil::GetPrinterDataValue(m_wsWSDPrinterName, u"PnPData", u"DeviceInstanceId", wsId) != S_OK ||
      wsId.empty())
    return zuLog.Return(false);
  m_wsPrinterDeviceInstanceId = wsId;
  ZU_LOG(ZuLogging::kLogInfo, u"DeviceInstanceID is %s", wsId.c_str());
  return zuLog.Return(true);
}

}  // namespace ZuDeviceManager
