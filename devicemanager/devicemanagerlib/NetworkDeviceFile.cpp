// The network device's INI file: its place, the reader of [DeviceInfo] and the function sections, the writers.
#include <mutex>

#include "devicemanager/devicemanagerlib/DevNode.h"
#include "devicemanager/devicemanagerlib/DeviceFunction.h"
#include "devicemanager/devicemanagerlib/DeviceManagerTesting.h"
#include "devicemanager/devicemanagerlib/NetworkDevice.h"
#include "devicemanager/devicemanagerlib/PrintUtil.h"
#include "foundation/logging/Logging.h"
#include "foundation/utils/FileUtils.h"
#include "foundation/utils/NetUtil.h"
#include "foundation/utils/OSVersion.h"
#include "foundation/utils/PathUtils.h"
#include "foundation/utils/StringUtils.h"

// Restores a network device's state from its INI file and writes it back. LoadDeviceInfo fills the
// identity, address and search settings and builds the container ID; the function loaders depend
// on these to match device nodes and to give each function its address, so it has to run first.
// Each function loader takes an identifier or port from its own section, then creates or destroys
// the matching entry in m_pFunctions. A stale node clears the stored identifier and sets
// m_bNeedsUpdate, but the function stays listed. The folder path is shared by the whole process
// behind a lock.
ZU_LOG_SOURCE_FILE(ZuLogging::Modules::DeviceManagerLib);

namespace ZuDeviceManager {
namespace {

constexpr const WCHAR* kDeviceInfo = u"DeviceInfo";
constexpr size_t kMaxDeviceFileName = 63;

struct FolderState {
  std::mutex lock;
  std::u16string wsFolder;
};

// The state is allocated once and never deleted, so code that runs during process shutdown can
// still use the lock and the string.
FolderState& Folder() {
  static FolderState* const s_pState = new FolderState;
  return *s_pState;
}

bool ContainsNoCase(const std::u16string& wsText, const std::u16string& wsPart) {
  return ZuUtils::CStringUtils::FindNoCase(wsText, wsPart, 0, wsPart.size()) != std::u16string::npos;
}

// GetOSVersion runs first and its result is dropped; LoadPrinterInfo keeps the same order before
// reading the number.
DWORD CurrentOSVersion() {
  ZuUtils::GetOSVersion();
  return ZuUtils::GetOSVersionNumber();
}

// LoadDeviceInfo compares against these same words, so a change here must be made there too.
// "Unknown" matches neither of its cases and leaves the member as it was.
const WCHAR* NetworkTypeText(DWORD dwType) {
  switch (dwType) {
    case 1:
      return u"Ethernet";
    case 2:
      return u"Wireless";
    default:
      return u"Unknown";
  }
}

}  // namespace

// The name becomes part of a path, so separators, colons and the two dot names are refused to keep
// the result inside the devices folder. The limit excludes the extension: 63 characters pass, and
// ".ini" then makes 67.
bool IsDeviceFileName(const std::u16string& wsName) {
  if (wsName.empty() || wsName.size() > kMaxDeviceFileName || wsName == u"." || wsName == u"..") return false;
  for (WCHAR c : wsName)
    if (c < 0x20 || c == 0x7F || c == u'\\' || c == u'/' || c == u':') return false;
  return true;
}

const std::u16string& GetNetworkDevicesFolder() {
  FolderState& state = Folder();
  std::lock_guard<std::mutex> guard(state.lock);
  // An empty result is not kept, so a failed lookup of the data directory is tried again on the
  // next call.
  if (state.wsFolder.empty()) {
    const std::u16string wsData = ZuUtils::CPathUtils::GetZuwerkDataDirectory(true, true);
    if (!wsData.empty()) state.wsFolder = ZuUtils::CPathUtils::CombinePath(wsData, u"NetworkDevices");
  }
  return state.wsFolder;
}

// Also returns false when the devices folder can't be determined, so a false result does not prove
// the name was bad.
bool GetDeviceFilePath(const std::u16string& wsName, std::u16string& wsPath) {
  if (!IsDeviceFileName(wsName)) return false;
  const std::u16string& wsFolder = GetNetworkDevicesFolder();
  if (wsFolder.empty()) return false;
  wsPath = ZuUtils::CPathUtils::CombinePath(wsFolder, wsName + u".ini");
  return true;
}

namespace testing {

// Clears the cached string in place, so references handed out earlier see the change; the next
// GetNetworkDevicesFolder call computes the path again.
void ForgetNetworkDevicesFolder() {
  FolderState& state = Folder();
  std::lock_guard<std::mutex> guard(state.lock);
  state.wsFolder.clear();
}

}  // namespace testing

void CNetworkDevice::BuildContainerID() {
  // At version 600 or below the container ID is left untouched, not cleared.
  if (CurrentOSVersion() <= 600) return;
  std::u16string wsGuid = m_wsGUID;
  // Drops the nine-character prefix in any letter case: "urn:uuid:12ab" becomes "{12ab}", while a
  // GUID without the prefix is only wrapped in braces.
  if (StartsWithNoCase(wsGuid, u"urn:uuid:")) wsGuid.erase(0, 9);
  m_wsContainerID = u"{" + wsGuid + u"}";
}

bool CNetworkDevice::LoadDeviceInfo() {
  ZU_LOG_BOOL_FUNCTION(u"ZuDeviceManager::CNetworkDevice::LoadDeviceInfo");
  if (m_wsIniFileName.empty()) return zuLog.Return(false);
  ZuUtils::CIniFile& ini = m_IniFile;
  // These seven values are required. Reading stops at the first one that fails, and members read
  // before it keep their new values, so after a false return the device may be partly filled.
  if (!ini.ReadString(kDeviceInfo, u"SerialNumber", m_wsSerialNumber) ||
      !ini.ReadString(kDeviceInfo, u"ModelName", m_wsModelName) || !ini.ReadString(kDeviceInfo, u"GUID", m_wsGUID) ||
      !ini.ReadString(kDeviceInfo, u"IPAddress", m_wsIPAddress) ||
      !ini.ReadBool(kDeviceInfo, u"OffSubNet", m_bOffSubNet) ||
      !ini.ReadBool(kDeviceInfo, u"MulticastEnabled", m_bMulticastEnabled) ||
      !ini.ReadBool(kDeviceInfo, u"DefaultToSearchByIP", m_bDefaultToSearchByIP))
    return zuLog.Return(false);
  // The values from here on are optional; a file lacking them still loads.
  ini.ReadStringDefault(kDeviceInfo, u"MAC", m_wsMAC);
  ini.ReadStringDefault(kDeviceInfo, u"HostName", m_wsHostName);
  ini.ReadBool(kDeviceInfo, u"WSDInstall", m_bWSDInstall);
  std::u16string wsType;
  if (ini.ReadString(kDeviceInfo, u"NetworkType", wsType)) {
    if (EqualsNoCase(wsType, u"Ethernet"))
      m_dwNetworkType = 1;
    else if (EqualsNoCase(wsType, u"Wireless"))
      m_dwNetworkType = 2;
  }
  BuildContainerID();
  return zuLog.Return(true);
}

bool CNetworkDevice::SaveDeviceInfo() {
  ZU_LOG_BOOL_FUNCTION(u"ZuDeviceManager::CNetworkDevice::SaveDeviceInfo");
  // A file without any of these would make the device installed yet never load.
  if (m_wsIniFileName.empty() || m_wsSerialNumber.empty() || m_wsModelName.empty() || m_wsGUID.empty() ||
      m_wsIPAddress.empty())
    return zuLog.Return(false);
  // The folder is created only when the file doesn't exist yet, since an existing file implies its
  // folder.
  if (!ZuUtils::CFileUtils::FileExists(m_wsIniFileName) &&
      !ZuUtils::CFileUtils::CreateDirectoryW(GetNetworkDevicesFolder()))
    return zuLog.Return(false);
  ZuUtils::CIniFile& ini = m_IniFile;
  // Writing stops at the first failure, and nothing here undoes the values already written.
  if (!ini.WriteString(kDeviceInfo, u"SerialNumber", m_wsSerialNumber) ||
      !ini.WriteString(kDeviceInfo, u"ModelName", m_wsModelName) || !ini.WriteString(kDeviceInfo, u"GUID", m_wsGUID) ||
      !ini.WriteString(kDeviceInfo, u"MAC", m_wsMAC) || !ini.WriteString(kDeviceInfo, u"HostName", m_wsHostName) ||
      !ini.WriteString(kDeviceInfo, u"IPAddress", m_wsIPAddress) ||
      !ini.WriteString(kDeviceInfo, u"NetworkType", NetworkTypeText(m_dwNetworkType)) ||
      !ini.WriteBool(kDeviceInfo, u"OffSubNet", m_bOffSubNet) ||
      !ini.WriteBool(kDeviceInfo, u"MulticastEnabled", m_bMulticastEnabled) ||
      !ini.WriteBool(kDeviceInfo, u"DefaultToSearchByIP", m_bDefaultToSearchByIP))
    return zuLog.Return(false);
  // Building the string can throw when memory runs out; this turns that into a false return,
  // though the file has been written by then.
  try {
    BuildContainerID();
  } catch (...) {
    return zuLog.Return(false);
  }
  return zuLog.Return(true);
}

bool CNetworkDevice::LoadPrinterInfo() {
  ZU_LOG_BOOL_FUNCTION(u"ZuDeviceManager::CNetworkDevice::LoadPrinterInfo");
  // Unlike the fax and scanner loaders, this keeps an identifier the device already holds and
  // reads the file only when there is none.
  if (m_wsPrinterDeviceInstanceId.empty() && !m_wsIniFileName.empty())
    m_IniFile.ReadString(u"PrinterInfo", u"DeviceInstanceId", m_wsPrinterDeviceInstanceId);
  if (m_wsPrinterDeviceInstanceId.empty()) {
    DestroyFunction(kFunctionPrint);
    return zuLog.Return(false);
  }
  const CDevNode node(m_wsPrinterDeviceInstanceId);
  m_wsPrinterPortName.clear();
  node.GetDeviceParameter(u"PortName", m_wsPrinterPortName);

  bool bBelongs = false;
  // A WSD node is matched by container ID, so BuildContainerID must have run before; with an empty
  // ID nothing matches. Other nodes match when either their SerialNumber parameter or their port
  // name equals the serial number, ignoring case.
  if (m_bWSDInstall) {
    std::u16string wsContainer;
    bBelongs = !m_wsContainerID.empty() && node.GetEnumValue(u"ContainerID", wsContainer) &&
               ContainsNoCase(wsContainer, m_wsContainerID);
  } else {
    std::u16string wsSerial;
    bBelongs = (node.GetDeviceParameter(u"SerialNumber", wsSerial) && EqualsNoCase(wsSerial, m_wsSerialNumber)) ||
               EqualsNoCase(m_wsSerialNumber, m_wsPrinterPortName);
  }
  if (!bBelongs) {
    ZuUtils::GetOSVersion();
    const bool bKeptBySystem = (ZuUtils::GetOSPlatformId() == 2 && ZuUtils::GetOSVersionNumber() == 1000) ||
                               ZuUtils::IsWindows81();
    bBelongs = bKeptBySystem && ContainsNoCase(m_wsPrinterDeviceInstanceId, u"ROOT\\PRINTER\\");
  }
  std::u16string wsFriendlyName;
  std::u16string wsDriverName;
  if (bBelongs) {
    CPrintUtil::FindPrinterName(m_wsPrinterDeviceInstanceId, wsFriendlyName);
    node.GetDriverValue(u"DriverDesc", wsDriverName);
  } else {
    ZU_LOG(ZuLogging::kLogWarning, u"Printer node %s no longer belongs to %s", m_wsPrinterDeviceInstanceId.c_str(),
           m_wsSerialNumber.c_str());
    m_wsPrinterDeviceInstanceId.clear();
    m_wsPrinterPortName.clear();
    // Only the members are cleared; the file keeps its old identifier, which the next load reads
    // and checks again.
    m_bNeedsUpdate = true;
  }
  CreateFunction(kFunctionPrint, wsFriendlyName, wsDriverName, m_wsIPAddress);
  // True means an identifier was found, not that its node still belongs to the device; in that
  // case the function exists with empty names.
  return zuLog.Return(true);
}

bool CNetworkDevice::LoadFaxInfo() {
  ZU_LOG_BOOL_FUNCTION(u"ZuDeviceManager::CNetworkDevice::LoadFaxInfo");
  m_wsFaxDeviceInstanceId.clear();
  if (m_wsIniFileName.empty() || !m_IniFile.ReadString(u"FaxInfo", u"DeviceInstanceId", m_wsFaxDeviceInstanceId)) {
    DestroyFunction(kFunctionFax);
    return zuLog.Return(false);
  }
  const CDevNode node(m_wsFaxDeviceInstanceId);
  m_wsFaxPortName.clear();
  node.GetDeviceParameter(u"PortName", m_wsFaxPortName);
  std::u16string wsFriendlyName;
  std::u16string wsDriverName;
  // The port name only has to contain the serial number: serial "AB12" accepts port "FAX_ab12".
  // The empty check comes first because an empty serial number can't identify a port.
  if (!m_wsSerialNumber.empty() && ContainsNoCase(m_wsFaxPortName, m_wsSerialNumber)) {
    CPrintUtil::FindPrinterName(m_wsFaxDeviceInstanceId, wsFriendlyName);
    node.GetDriverValue(u"DriverDesc", wsDriverName);
  } else {
    m_wsFaxDeviceInstanceId.clear();
    m_wsFaxPortName.clear();
    m_bNeedsUpdate = true;
  }
  CreateFunction(kFunctionFax, wsFriendlyName, wsDriverName, m_wsIPAddress);
  return zuLog.Return(true);
}

bool CNetworkDevice::LoadScannerInfo() {
  ZU_LOG_BOOL_FUNCTION(u"ZuDeviceManager::CNetworkDevice::LoadScannerInfo");
  m_wsScannerDeviceInstanceId.clear();
  if (m_wsIniFileName.empty() ||
      !m_IniFile.ReadString(u"ScannerInfo", u"DeviceInstanceId", m_wsScannerDeviceInstanceId)) {
    DestroyFunction(kFunctionScan);
    return zuLog.Return(false);
  }
  const CDevNode node(m_wsScannerDeviceInstanceId);
  std::u16string wsFriendlyName;
  std::u16string wsDriverName;
  // Only the node's existence is tested here; no serial number is compared.
  if (node.IsValid()) {
    node.GetDriverValue(u"FriendlyName", wsFriendlyName);
    node.GetDriverValue(u"DriverDesc", wsDriverName);
  } else {
    m_wsScannerDeviceInstanceId.clear();
    m_bNeedsUpdate = true;
  }
  CreateFunction(kFunctionScan, wsFriendlyName, wsDriverName, m_wsIPAddress);
  return zuLog.Return(true);
}

bool CNetworkDevice::LoadConfigInfo() {
  ZU_LOG_BOOL_FUNCTION(u"ZuDeviceManager::CNetworkDevice::LoadConfigInfo");
  m_wsConfigPortNumber.clear();
  if (m_wsIniFileName.empty() || !m_IniFile.ReadString(u"ConfigInfo", u"PortNumber", m_wsConfigPortNumber)) {
    DestroyFunction(kFunctionRest);
    return zuLog.Return(false);
  }
  std::u16string wsHost;
  std::u16string wsPort;
  std::u16string wsAddress;
  if (ZuUtils::CNetworkUtils::SplitHostAndPort(m_wsIPAddress, wsHost, wsPort)) {
    // A port within the address wins over the configured one: "host" with port number 8080 gives
    // "host:8080", but "host:90" stays "host:90". IPv6 hosts get brackets so their own colons
    // aren't confused with the port's.
    if (wsPort.empty()) wsPort = m_wsConfigPortNumber;
    if (wsPort.empty())
      wsAddress = wsHost;
    else if (ZuUtils::CNetworkUtils::IsIPv6Address(wsHost))
      wsAddress = u"[" + wsHost + u"]:" + wsPort;
    else
      wsAddress = wsHost + u":" + wsPort;
  }
  // If the address can't be split, the function is still created, with an empty address.
  CreateFunction(kFunctionRest, m_wsModelName, m_wsModelName, wsAddress);
  return zuLog.Return(true);
}

bool CNetworkDevice::SavePrinterInfo() {
  ZU_LOG_BOOL_FUNCTION(u"ZuDeviceManager::CNetworkDevice::SavePrinterInfo");
  // Runs before the file check, so the setter is called even for a device without a file.
  SetMulticastEnabled(m_bMulticastEnabled);
  if (m_wsIniFileName.empty()) return zuLog.Return(false);
  return zuLog.Return(m_IniFile.WriteString(u"PrinterInfo", u"DeviceInstanceId", m_wsPrinterDeviceInstanceId));
}

void CNetworkDevice::CreateFunction(DWORD dwType, const std::u16string& wsFriendlyName,
                                    const std::u16string& wsDriverName, const std::u16string& wsAddress) {
  // An existing object is reused and initialised again, so pointers to it survive a reload. The
  // type is used as an index without a range check.
  if (m_pFunctions[dwType] == nullptr) m_pFunctions[dwType] = new CDeviceFunction(dwType);
  m_pFunctions[dwType]->Init(wsFriendlyName.c_str(), wsDriverName.c_str(), wsAddress.c_str());
}

void CNetworkDevice::DestroyFunction(DWORD dwType) {
  delete m_pFunctions[dwType];
  // Resetting the pointer lets CreateFunction allocate anew and makes a repeated call harmless.
  // Pointers obtained earlier become invalid.
  m_pFunctions[dwType] = nullptr;
}

}  // namespace ZuDeviceManager
