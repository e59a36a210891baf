/*
 * Finds the product's USB devices in the Plug and Play tree, works out which functions each one
 * offers and removes them again. A device is looked up by serial number or printer port, or taken
 * from a node; both ways end in the Init that checks the node and calls Refresh. Refresh walks the
 * node and its children, and CheckInstallState and ScanDevNode fill the function table, the list
 * of bad nodes and the update flags. The table is indexed by function type, and the scan leaves a
 * slot alone once it is filled. Uninstall relies on the names stored in that table, so it needs an
 * earlier Refresh.
 */
#include "devicemanager/devicemanagerlib/USBDevice.h"

#include <list>
#include <new>

#include "devicemanager/devicemanagerlib/DevNodeManager.h"
#include "devicemanager/devicemanagerlib/DeviceFunction.h"
#include "devicemanager/devicemanagerlib/PrintUtil.h"
#include "foundation/logging/Logging.h"
#include "foundation/utils/ProgressAggregator.h"
#include "foundation/utils/StringUtils.h"
#include "foundation/utils/SxSConfig.h"
#include "foundation/winapi/SetupApi.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::DeviceManagerLib);

namespace ZuDeviceManager {
namespace {

constexpr GUID kPrinterClass = {0x4D36E979, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}};
constexpr GUID kUsbPrintInterface = {0x28D78FAD, 0x5A12, 0x11D1, {0xAE, 0x5B, 0x00, 0x00, 0xF8, 0x03, 0xA8, 0xC2}};
// Serves twice: as the setup class compared in ScanDevNode and as the device interface whose path
// is asked for there and in ScanDevNodeFlag.
constexpr GUID kImageClass = {0x6BDD1FC6, 0x810F, 0x11D0, {0xBE, 0xC7, 0x08, 0x00, 0x2B, 0xE2, 0x09, 0x2F}};
constexpr GUID kWinUsbClass = {0x88BAE032, 0x5A81, 0x49F0, {0xBC, 0x3D, 0xA4, 0xFF, 0x13, 0x82, 0x16, 0xD6}};
constexpr GUID kWinUsbSecondInterface = {0x72463DE3, 0x8406, 0x4AF2, {0xA1, 0x3B, 0xEB, 0x73, 0x51, 0xC9, 0x4E, 0x2A}};
// Tried in this order by ScanDevNode; the first interface that yields a path gives the function
// its address.
constexpr GUID kWinUsbInterfaces[] = {
    {0xAFB4B8B5, 0x6712, 0x4AF4, {0x9C, 0x8E, 0x12, 0x7A, 0x20, 0x11, 0x38, 0xD7}},
    {0x03ED8E60, 0x777A, 0x48C8, {0x90, 0x3E, 0x73, 0xA7, 0x69, 0x23, 0xF0, 0x0A}},
    {0x4E5B5531, 0xAC60, 0x4623, {0x86, 0x72, 0xBD, 0x70, 0xF2, 0x8D, 0xE4, 0xCC}},
};
constexpr GUID kDiskClass = {0x4D36E967, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}};
constexpr GUID kUsbClass = {0x36FC9E60, 0xC465, 0x11CF, {0x80, 0x56, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
constexpr DWORD CONFIGFLAG_FINISHINSTALL_ACTION = 0x00020000;

bool ContainsNoCase(const std::u16string& wsText, const std::u16string& wsPart) {
  return ZuUtils::CStringUtils::FindNoCase(wsText, wsPart, 0, wsPart.size()) != std::u16string::npos;
}

// The size test comes first because the subtraction would wrap around for a text shorter than the
// ending.
bool EndsWithNoCase(const std::u16string& wsText, const std::u16string& wsEnd) {
  return wsText.size() >= wsEnd.size() && EqualsNoCase(wsText.substr(wsText.size() - wsEnd.size()), wsEnd);
}

// Succeeds only for a REG_DWORD value of exactly four bytes; otherwise dwFlags is left as the
// caller set it.
bool ConfigFlags(const CDevNode& node, DWORD& dwFlags) {
  ULONG ulType = 0;
  DWORD dw = 0;
  ULONG cb = sizeof dw;
  if (ZuWinApi::g_pSetupApi->CM_Get_DevNode_Registry_PropertyW(node.GetDevInst(), CM_DRP_CONFIGFLAGS, &ulType, &dw,
                                                               &cb, 0) != CR_SUCCESS ||
      ulType != REG_DWORD || cb != sizeof dw)
    return false;
  dwFlags = dw;
  return true;
}

// A missing value and an empty one look the same to the caller: both give an empty string.
std::u16string DriverValue(const CDevNode& node, const WCHAR* pszName) {
  std::u16string ws;
  return node.GetDriverValue(pszName, ws) ? ws : std::u16string();
}

// The product's USB identifier, kept for the process once it is read non-empty.
std::u16string ProductUSBID() {
  // Held over the test, the read and the copy made for the caller, so no other holder of this lock
  // can change the cache in between. An empty result does not count as cached, and the next call
  // reads the file again.
  std::lock_guard<std::recursive_mutex> guard(ZuUtils::CSxSConfig::Lock());
  std::u16string& wsCache = ZuUtils::CSxSConfig::CachedUSBID();
  if (wsCache.empty() && !ZuUtils::CSxSConfig::_GetIniFile().ReadString(u"DeviceInfo", u"USBID", wsCache))
    wsCache.clear();
  return wsCache;
}

}  // namespace

HRESULT CUSBDevice::Init(const WCHAR* pszIdentifier, ZuUtils::IProgress* pProgress, bool bOnlineOnly) {
  ZU_LOG_FUNCTION_ARGS(u"ZuDeviceManager::CUSBDevice::Init", u"%s", pszIdentifier);
  if (pszIdentifier == nullptr || *pszIdentifier == 0) return zuLog.SetResult(ZU_E_DM_INVALID_ARG);
  try {
    // Three steps: listing the USB nodes, looking for the match, and initialising from the node
    // found.
    ZuUtils::CProgressAggregator progress(pProgress, 3);
    std::u16string wsIdentifier = pszIdentifier;
    // For a serial number the ending is that same text; for a port name both strings are replaced
    // below by values of the device node.
    std::u16string wsEnding = wsIdentifier;
    CDevNodeManager manager;
    // Six characters starting with "USB" are taken for a printer port: "USB001" goes this way,
    // while "USB0012" has seven characters and is treated as a serial number. The prefix is
    // compared case-sensitively.
    if (wsIdentifier.size() == 6 && wsIdentifier.compare(0, 3, u"USB") == 0) {
      std::list<CDevNode> printNodes;
      HRESULT hr = manager.GetDevices(nullptr, u"USBPRINT", &printNodes, nullptr);
      if (FAILED(hr)) return zuLog.SetResult(hr);
      // Stays the result unless a print node on that port leads to a device; an empty list gives
      // the same answer.
      hr = ZU_E_DM_NOT_FOUND;
      for (const CDevNode& node : printNodes) {
        if (bOnlineOnly && !node.IsOnline()) continue;
        std::u16string wsPort;
        if (!node.GetDeviceParameter(u"PortName", wsPort) || !EqualsNoCase(wsPort, wsIdentifier)) continue;
        CDevNode parent;
        CDevNode grandparent;
        std::u16string wsInstance;
        std::u16string wsId;
        // The print node itself is not the USB device: the identity is taken from two levels up.
        // If any of these calls fails, the loop goes on with the next print node.
        if (GetDevNodeCache() != nullptr && node.GetParent(parent, nullptr) &&
            parent.GetParent(grandparent, nullptr) && grandparent.GetInstanceIDPart(wsInstance) &&
            grandparent.GetDeviceID(wsId)) {
          // From here on the search is for the device and no longer for the port. The instance
          // part selects the node, and the full device ID as the ending rules out another device
          // with the same instance part.
          wsIdentifier = wsInstance;
          wsEnding = wsId;
          hr = S_OK;
          break;
        }
      }
      if (FAILED(hr)) return zuLog.SetResult(hr);
    }
    std::list<CDevNode> nodes;
    HRESULT hr = manager.GetDevices(nullptr, u"USB", &nodes, &progress);
    if (FAILED(hr)) return zuLog.SetResult(hr);
    if (!progress.NextStep(0)) return zuLog.SetResult(ZU_E_DM_CANCELLED);
    // Points into the nodes list, which therefore must stay unchanged until Init has taken its
    // copy of the node.
    const CDevNode* pFound = nullptr;
    // With no nodes the per-node aggregator is skipped, so it is never created with zero steps.
    if (!nodes.empty()) {
      ZuUtils::CProgressAggregator perNode(&progress, static_cast<DWORD>(nodes.size()));
      for (const CDevNode& node : nodes) {
        if (!perNode.NextStep(0)) return zuLog.SetResult(ZU_E_DM_CANCELLED);
        if (bOnlineOnly && !node.IsOnline()) continue;
        std::u16string wsInstance;
        std::u16string wsId;
        // The cheap instance comparison comes before the full ID is read. Case is ignored in both
        // comparisons.
        if (node.GetInstanceIDPart(wsInstance) && EqualsNoCase(wsInstance, wsIdentifier) && node.GetDeviceID(wsId) &&
            EndsWithNoCase(wsId, wsEnding)) {
          pFound = &node;
          break;
        }
      }
    }
    if (!progress.NextStep(0)) return zuLog.SetResult(ZU_E_DM_CANCELLED);
    if (pFound == nullptr) return zuLog.SetResult(ZU_E_DM_NOT_FOUND);
    hr = Init(*pFound, &progress);
    if (SUCCEEDED(hr) && !progress.NextStep(0)) return zuLog.SetResult(ZU_E_DM_CANCELLED);
    return zuLog.SetResult(hr);
  } catch (const std::bad_alloc&) {
    return zuLog.SetResult(ZU_E_DM_OUTOFMEMORY);
  }
}

// Accepts only the node of a whole USB device that belongs to the product and is not a hub. The
// refusals come before any member is changed, so a rejected node leaves the object as it was.
HRESULT CUSBDevice::Init(CDevNode node, ZuUtils::IProgress* pProgress) {
  ZU_LOG_FUNCTION(u"ZuDeviceManager::CUSBDevice::Init");
  try {
    std::u16string wsPart;
    if (!node.GetDeviceIDPart(wsPart) || !StartsWithNoCase(wsPart, u"USB\\VID_")) return zuLog.SetResult(ZU_E_DM_INVALID_ARG);
    // The search starts at 8, the length of "USB\VID_", and 5 is the length of "&PID_". In
    // "USB\VID_1234&PID_5678" it finds position 12, from which the next test looks for "&MI_".
    // That part marks a single interface of a composite device, which is refused because its
    // functions are found through the parent device.
    const size_t nPid = ZuUtils::CStringUtils::FindNoCase(wsPart, u"&PID_", 8, 5);
    if (nPid == std::u16string::npos ||
        ZuUtils::CStringUtils::FindNoCase(wsPart, u"&MI_", nPid, 4) != std::u16string::npos)
      return zuLog.SetResult(ZU_E_DM_INVALID_ARG);
    const std::u16string wsUSBID = ProductUSBID();
    // Without a configured identifier there is no model check, and devices of any vendor get past
    // this line.
    if (!wsUSBID.empty() && !ContainsNoCase(wsPart, wsUSBID)) return zuLog.SetResult(ZU_E_DM_MODEL_NOT_SUPPORTED);
    std::vector<std::u16string> compatible;
    // USB class 09 is the hub class. A node whose compatible IDs can't be read is not refused for
    // that.
    if (node.GetRegistryPropertyList(CM_DRP_COMPATIBLEIDS, compatible))
      for (const std::u16string& wsId : compatible)
        if (EqualsNoCase(wsId, u"USB\\Class_09") || EqualsNoCase(wsId, u"USB\\HubClass"))
          return zuLog.SetResult(ZU_E_DM_INVALID_ARG);
    // Both values are read into locals first, so that the members change together or not at all.
    std::u16string wsSerial;
    std::u16string wsId;
    if (!node.GetInstanceIDPart(wsSerial) || !node.GetDeviceID(wsId)) return zuLog.SetResult(ZU_E_DM_INVALID_ARG);
    m_wsSerialNumber = wsSerial;
    m_wsDevNodeInstanceID = wsId;
    // Refresh works on m_DevNode, so it is set first. It stays set if Refresh fails, and
    // IsInstalled then answers from this node.
    m_DevNode = node;
    return zuLog.SetResult(Refresh(pProgress));
  } catch (const std::bad_alloc&) {
    return zuLog.SetResult(ZU_E_DM_OUTOFMEMORY);
  }
}

void CUSBDevice::CheckInstallState(const CDevNode& node) {
  std::u16string wsId;
  node.GetDeviceID(wsId);
  DWORD dwFlags = 0;
  // The finish-install bit alone is tolerated: 0x00020000 masks to 0 and passes, while 0x00020040
  // leaves 0x40 and marks the node as bad. Flags that can't be read count as bad too.
  if (ConfigFlags(node, dwFlags) && (dwFlags & ~CONFIGFLAG_FINISHINSTALL_ACTION) == 0) {
    // The flags are fine but no driver has described itself, so the driver is reported missing as
    // well. A node with bad flags only asks for an update.
    if (DriverValue(node, u"DriverDesc").empty()) {
      m_bNeedsUpdate = true;
      m_bDriverMissing = true;
      m_BadDevNodes.push_back(wsId);
    }
  } else {
    m_bNeedsUpdate = true;
    m_BadDevNodes.push_back(wsId);
  }
}

HRESULT CUSBDevice::Refresh(ZuUtils::IProgress* pProgress) {
  ZU_LOG_FUNCTION(u"ZuDeviceManager::CUSBDevice::Refresh");
  try {
    ZuUtils::CProgressAggregator progress(pProgress, 2);
    if (!progress.SetMessage(4)) return zuLog.SetResult(ZU_E_DM_CANCELLED);
    std::u16string wsContainer;
    m_wsContainerID = m_DevNode.GetEnumValue(u"ContainerID", wsContainer) ? wsContainer : std::u16string();
    std::list<CDevNode> nodes = {m_DevNode};
    CDevNodeManager manager;
    HRESULT hr = manager.GetDeviceChildren(m_DevNode, &nodes, &progress);
    if (FAILED(hr)) return zuLog.SetResult(hr);
    if (!progress.NextStep(0)) return zuLog.SetResult(ZU_E_DM_CANCELLED);
    // The old functions go only after the children were listed: a failure or a cancel before this
    // point keeps the previous table. A cancel in the loop below leaves a partly filled one.
    ReleaseFunctions();
    m_bNeedsUpdate = false;
    m_bDriverMissing = false;
    m_BadDevNodes.clear();
    {
      ZuUtils::CProgressAggregator perNode(&progress, static_cast<DWORD>(nodes.size()));
      for (const CDevNode& node : nodes) {
        // Comes after the reset above, since this call and the scan only ever set the flags and
        // never clear them.
        CheckInstallState(node);
        ScanDevNode(node);
        if (!perNode.NextStep(0)) return zuLog.SetResult(ZU_E_DM_CANCELLED);
      }
    }
    if (!progress.NextStep(0)) return zuLog.SetResult(ZU_E_DM_CANCELLED);
    // The model name reported by the print driver wins over the driver names of the functions.
    if (!m_wsDriverModelName.empty()) {
      m_wsModelName = m_wsDriverModelName;
    } else {
      // The order is the priority: the first type that has a function with a non-empty driver name
      // names the model. If none has, the previous model name stays.
      for (DWORD dwType : {7u, 1u, 8u, 6u, 5u, 2u, 3u, 4u}) {
        if (m_pFunctions[dwType] == nullptr || m_pFunctions[dwType]->GetDriverName().empty()) continue;
        m_wsModelName = m_pFunctions[dwType]->GetDriverName();
        break;
      }
    }
    return S_OK;
  } catch (const std::bad_alloc&) {
    return zuLog.SetResult(ZU_E_DM_OUTOFMEMORY);
  }
}

// The table owns its functions, so the one being replaced is deleted here. The scan methods test
// the slot before calling, which makes the first node found win. dwType is used as an index
// without a check and must be a valid type.
void CUSBDevice::CreateFunction(DWORD dwType, const std::u16string& wsFriendlyName, const std::u16string& wsDriverName,
                                const std::u16string& wsAddress) {
  auto* pFunction = new CDeviceFunction(dwType);
  pFunction->Init(wsFriendlyName.c_str(), wsDriverName.c_str(), wsAddress.c_str());
  delete m_pFunctions[dwType];
  m_pFunctions[dwType] = pFunction;
}

// Turns one node into at most one function, chosen by the node's setup class. Nodes without a
// class, or of a class not listed here, add nothing.
void CUSBDevice::ScanDevNode(const CDevNode& node) {
  GUID classGuid;
  if (!node.GetClassGUID(classGuid)) return;
  const std::u16string wsDriverDesc = DriverValue(node, u"DriverDesc");
  if (classGuid == kPrinterClass) {
    if (m_pFunctions[kFunctionPrint] != nullptr && m_pFunctions[kFunctionFax] != nullptr) return;
    DWORD dwFax = 0;
    if (!node.GetDeviceParameterDWORD(u"Fax", dwFax)) dwFax = 0;
    // A "Fax" value of 1 means fax, and 0 or no value means printer. Any other value, such as 2,
    // gives type 0, and the node is ignored.
    const DWORD dwType = dwFax == 1 ? kFunctionFax : dwFax == 0 ? kFunctionPrint : 0;
    if (dwType == 0 || m_pFunctions[dwType] != nullptr) return;
    std::u16string wsId;
    std::u16string wsQueue;
    // The queue's name becomes the friendly name, which Uninstall later uses to delete the print
    // jobs.
    if (node.GetDeviceID(wsId)) CPrintUtil::FindPrinterName(wsId, wsQueue);
    std::u16string wsPath;
    CDevNode parent;
    // The USB printing interface is registered on the parent, not on the printer node. Without a
    // parent the address stays empty, and the function is created all the same.
    if (node.GetParent(parent, nullptr)) parent.GetDevicePath(kUsbPrintInterface, wsPath);
    CreateFunction(dwType, wsQueue, wsDriverDesc, wsPath);
    if (dwType == kFunctionPrint && m_wsDriverModelName.empty()) m_wsDriverModelName = DriverValue(node, u"ModelName");
  } else if (classGuid == kImageClass) {
    if (m_pFunctions[kFunctionScan] != nullptr) return;
    std::u16string wsPath;
    node.GetDevicePath(kImageClass, wsPath);
    CreateFunction(kFunctionScan, DriverValue(node, u"FriendlyName"), wsDriverDesc, wsPath);
  } else if (classGuid == kWinUsbClass) {
    std::u16string wsPath;
    // Asked first, because a node with this interface belongs to the second WinUSB function only.
    // Even when that slot is already taken it must not fall through to the other one.
    if (node.GetDevicePath(kWinUsbSecondInterface, wsPath)) {
      if (m_pFunctions[kFunctionWinUsbSecond] == nullptr)
        CreateFunction(kFunctionWinUsbSecond, wsDriverDesc, wsDriverDesc, wsPath);
      return;
    }
    if (m_pFunctions[kFunctionWinUsb] != nullptr) return;
    bool bFound = false;
    for (const GUID& iface : kWinUsbInterfaces)
      if ((bFound = node.GetDevicePath(iface, wsPath))) break;
    // The function is still listed, with an empty address, and the device is marked as needing an
    // update.
    if (!bFound) {
      wsPath.clear();
      m_bNeedsUpdate = true;
    }
    CreateFunction(kFunctionWinUsb, wsDriverDesc, wsDriverDesc, wsPath);
  } else if (classGuid == kDiskClass) {
    if (m_pFunctions[kFunctionMassStorage] != nullptr) return;
    std::u16string wsName;
    std::u16string wsDrive;
    node.GetRegistryProperty(CM_DRP_FRIENDLYNAME, wsName);
    // For a disk the drive letter takes the place of the device path as the address.
    node.GetDriveLetter(wsDrive);
    CreateFunction(kFunctionMassStorage, wsName, wsDriverDesc, wsDrive);
  } else if (classGuid == kUsbClass) {
    // The chain stops at the first flag that creates a function. A flag whose slot is already
    // taken returns false like a missing one, so the next flag is tried.
    if (ScanDevNodeFlag(node, kFunctionRest, u"REST") || ScanDevNodeFlag(node, kFunctionRestWinUsb, u"REST_WinUSB") ||
        ScanDevNodeFlag(node, kFunctionFwUpdateRestWinUsb, u"FwUpdate_REST_WinUSB") ||
        ScanDevNodeFlag(node, kFunctionLaserFax, u"LaserFax"))
      return;
    // Tried last, and it shares the fax slot with the printer class: whichever node is scanned
    // first fills it.
    ScanDevNodeFlag(node, kFunctionFax, u"FaxStub");
  }
}

// Returns true only when it has created a function: the flag must be exactly 1 and the slot still
// free.
bool CUSBDevice::ScanDevNodeFlag(const CDevNode& node, DWORD dwType, const WCHAR* pszFlag) {
  DWORD dwValue = 0;
  if (!node.GetDeviceParameterDWORD(pszFlag, dwValue) || dwValue != 1 || m_pFunctions[dwType] != nullptr)
    return false;
  const std::u16string wsDriverDesc = DriverValue(node, u"DriverDesc");
  std::u16string wsPath;
  if (dwType == kFunctionFax) {
    // The fax stub is reached as the printer is: through the parent's USB printing interface.
    CDevNode parent;
    if (node.GetParent(parent, nullptr)) parent.GetDevicePath(kUsbPrintInterface, wsPath);
    CreateFunction(dwType, pszFlag, wsDriverDesc, wsPath);
    return true;
  }
  std::u16string wsFriendly;
  std::u16string wsFile;
  // A flag "REST" with the file name "abc" gives "REST(abc)"; without a file name the friendly
  // name stays empty.
  if (node.GetDriverValue(u"CreateFileName", wsFile)) wsFriendly = std::u16string(pszFlag) + u"(" + wsFile + u")";
  if (!node.GetDevicePath(kImageClass, wsPath)) {
    wsPath.clear();
    m_bNeedsUpdate = true;
  }
  CreateFunction(dwType, wsFriendly, wsDriverDesc, wsPath);
  return true;
}

// Installs nothing: it only reports whether there is a device node already.
HRESULT CUSBDevice::Install(ZuUtils::IProgress*) {
  return m_DevNode.IsValid() ? ZU_E_DM_ALREADY_INSTALLED : ZU_E_DM_FUNCTION_MISSING;
}

// Removes the device nodes first and the printer drivers after them. Failing to delete jobs or a
// driver is only logged; failing to remove the nodes ends the method before any driver is touched.
HRESULT CUSBDevice::Uninstall(ZuUtils::IProgress* pProgress, bool) {
  ZU_LOG_FUNCTION(u"ZuDeviceManager::CUSBDevice::Uninstall");
  if (!IsInstalled()) return zuLog.SetResult(ZU_E_DM_NO_FUNCTION);
  ZuUtils::CProgressAggregator progress(pProgress, 1);
  if (!progress.SetMessage(6)) return zuLog.SetResult(ZU_E_DM_CANCELLED);
  bool bRestart = false;
  IDeviceFunction* pPrint = m_pFunctions[kFunctionPrint];
  IDeviceFunction* pFax = m_pFunctions[kFunctionFax];
  // Jobs are deleted while the queue still has its device node.
  if (pPrint != nullptr) {
    const HRESULT hr = CPrintUtil::DeleteAllPrintJobs(pPrint->GetFriendlyName());
    if (FAILED(hr))
      ZU_LOG(ZuLogging::kLogError, u"CPrintUtil::DeleteAllPrintJobs(%s) failed with error %d",
             pPrint->GetFriendlyName().c_str(), hr);
  }
  // Read before the node is removed, since the value is stored with the node.
  std::u16string wsContainer;
  m_DevNode.GetEnumValue(u"ContainerID", wsContainer);
  CDevNodeManager manager;
  HRESULT hr = manager.UninstallDevice(m_DevNode, pProgress);
  if (!wsContainer.empty()) {
    // The container's removal replaces the first result, but a restart the first one asked for still counts.
    const HRESULT hrContainer = manager.UninstallDeviceContainerNodes(wsContainer.c_str(), nullptr);
    // Restart followed by S_OK stays restart, restart followed by another result becomes that
    // result, and without a restart the container's result always counts.
    if (hr != ZU_E_DM_RESTART_REQUIRED || hrContainer != S_OK) hr = hrContainer;
  }
  // Tested ahead of FAILED, so that a needed restart does not stop the removal of the drivers.
  if (hr == ZU_E_DM_RESTART_REQUIRED) {
    ZU_LOG(ZuLogging::kLogError, u"Deleting devnode for %s requires reboot", m_wsSerialNumber.c_str());
    bRestart = true;
  } else if (FAILED(hr)) {
    return zuLog.SetResult(hr);
  }
  if (pPrint != nullptr) {
    hr = CPrintUtil::UninstallPrinterDriver(pPrint->GetDriverName());
    if (hr == ZU_E_DM_RESTART_REQUIRED) {
      ZU_LOG(ZuLogging::kLogError, u"CPrintUtil::UninstallPrinterDriver(%s) requires reboot",
             pPrint->GetDriverName().c_str());
      bRestart = true;
    } else if (FAILED(hr)) {
      ZU_LOG(ZuLogging::kLogError, u"CPrintUtil::UninstallPrinterDriver(%s) failed with error %d",
             pPrint->GetDriverName().c_str(), hr);
    }
  }
  if (pFax != nullptr) {
    hr = CPrintUtil::DeleteAllPrintJobs(pFax->GetFriendlyName());
    if (FAILED(hr))
      ZU_LOG(ZuLogging::kLogError, u"CPrintUtil::DeleteAllPrintJobs(%s) failed with error %d",
             pFax->GetFriendlyName().c_str(), hr);
    hr = CPrintUtil::UninstallPrinterDriver(pFax->GetDriverName());
    if (hr == ZU_E_DM_RESTART_REQUIRED) {
      ZU_LOG(ZuLogging::kLogError, u"CPrintUtil::UninstallPrinterDriver(%s) requires reboot",
             pFax->GetDriverName().c_str());
      // The last step, so returning here skips nothing; an earlier restart request would give the
      // same result.
      return zuLog.SetResult(ZU_E_DM_RESTART_REQUIRED);
    }
    if (FAILED(hr))
      ZU_LOG(ZuLogging::kLogError, u"CPrintUtil::UninstallPrinterDriver(%s) failed with error %d",
             pFax->GetDriverName().c_str(), hr);
  }
  return zuLog.SetResult(bRestart ? ZU_E_DM_RESTART_REQUIRED : S_OK);
}

HRESULT CUSBDevices::GetInstalledDevices(ZuUtils::IProgress* pProgress) {
  ZU_LOG_FUNCTION(u"ZuDeviceManager::CUSBDevices::GetInstalledDevices");
  try {
    ZuUtils::CProgressAggregator progress(pProgress, 2);
    // The collection is emptied before the first chance to cancel. A cancel during the loop leaves
    // the devices found so far in it.
    Clear();
    if (!progress.SetMessage(8)) return zuLog.SetResult(ZU_E_DM_CANCELLED);
    std::list<CDevNode> nodes;
    CDevNodeManager manager;
    HRESULT hr = manager.GetDevices(nullptr, u"USB", &nodes, &progress);
    if (FAILED(hr)) return zuLog.SetResult(hr);
    if (!progress.NextStep(0)) return zuLog.SetResult(ZU_E_DM_CANCELLED);
    if (!nodes.empty()) {
      ZuUtils::CProgressAggregator perNode(&progress, static_cast<DWORD>(nodes.size()));
      for (const CDevNode& node : nodes) {
        auto* pDevice = new CUSBDevice;
        hr = pDevice->Init(node, &perNode);
        // Most refusals just mean that the node is a hub, an interface or another product, so they
        // are skipped. Only lack of memory and a cancel end the listing.
        if (hr == S_OK) {
          // The collection keeps the pointer from here on; a device that was not accepted is
          // deleted below.
          m_Devices.push_back(pDevice);
        } else {
          delete pDevice;
          if (hr == ZU_E_DM_OUTOFMEMORY || hr == ZU_E_DM_CANCELLED) return zuLog.SetResult(hr);
        }
        if (!perNode.NextStep(0)) return zuLog.SetResult(ZU_E_DM_CANCELLED);
      }
    }
    if (!progress.NextStep(0)) return zuLog.SetResult(ZU_E_DM_CANCELLED);
    return S_OK;
  } catch (const std::bad_alloc&) {
    return zuLog.SetResult(ZU_E_DM_OUTOFMEMORY);
  }
}

}  // namespace ZuDeviceManager
