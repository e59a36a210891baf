// Installing and removing a network device: its file, a software device node per function with the parameters its
// drivers read, discovery-monitor ports; each direction rolled back on failure.
#include <cstring>
#include <vector>

#include "devicemanager/devicemanagerlib/DevNode.h"
#include "devicemanager/devicemanagerlib/DevNodeManager.h"
#include "devicemanager/devicemanagerlib/DeviceFunction.h"
#include "devicemanager/devicemanagerlib/InstallSteps.h"
#include "devicemanager/devicemanagerlib/NetworkDevice.h"
#include "devicemanager/devicemanagerlib/PortData.h"
#include "devicemanager/devicemanagerlib/PrintUtil.h"
#include "foundation/logging/Logging.h"
#include "foundation/utils/FileUtils.h"
#include "foundation/utils/NetUtil.h"
#include "foundation/utils/OSVersion.h"
#include "foundation/utils/PrintUtil.h"
#include "foundation/utils/ProgressAggregator.h"
#include "foundation/utils/StringUtils.h"
#include "foundation/utils/SxSConfig.h"
#include "foundation/winapi/RegistryApi.h"
#include "foundation/winapi/SetupApi.h"
#include "foundation/winapi/SpoolerApi.h"
#include "platform/base/WideFormat.h"

// Install and Uninstall each build a list of member functions, one per function the device has,
// and hand it to RunSteps, which shares out progress and reports whether a restart is needed. The
// print, fax and scan installers lead to InstallService, which creates a device node and calls
// WriteParameters on the way, and that in turn creates the port through CreatePrinterPort. What a
// step achieves is kept in members such as the instance ids and port names; the uninstallers read
// these to know what to remove and clear them afterwards. A failed Install calls Uninstall with
// force, and a failed Uninstall calls Install, so a change to one direction has to be matched in
// the other.
ZU_LOG_SOURCE_FILE(ZuLogging::Modules::DeviceManagerLib);

namespace ZuDeviceManager {
namespace {

// The Windows setup class for imaging devices. The scanner node is created in it, while the print
// and fax nodes pass no class at all.
constexpr GUID kImageClass = {0x6BDD1FC6, 0x810F, 0x11D0, {0xBE, 0xC7, 0x08, 0x00, 0x2B, 0xE2, 0x09, 0x2F}};
constexpr DWORD kInstallFlagsEx = 0x2A00;  // always write ids, allow excluded drivers, class for compatible ids
// Either bit, read back from the install parameters after a class installer request, makes the
// installation report that a restart is required.
constexpr DWORD kRestartFlags = DI_NEEDRESTART | DI_NEEDREBOOT;
// Longest device instance id that is read back; the buffer in InstallService has one element more
// for the terminator.
constexpr DWORD kMaxDeviceId = 200;
constexpr size_t kMaxXcvPortName = 260;

DWORD OSVersion() {
  ZuUtils::GetOSVersion();
  return ZuUtils::GetOSVersionNumber();
}

int Int(DWORD dw) {
  return static_cast<int>(dw);
}

// The configured fax setting, kept for the whole process once it has been read. The lock guards
// wsValue, and an empty wsValue means that no value has been found yet, so the next caller reads
// the configuration again.
struct FaxNoPnPSetting {
  std::mutex lock;
  std::u16string wsValue;
};

// The object is created on first use, which the language makes thread-safe, and is never deleted,
// so it stays usable while other static objects are being destroyed at exit.
FaxNoPnPSetting& KeptFaxNoPnP() {
  static FaxNoPnPSetting* const s_p = new FaxNoPnPSetting;
  return *s_p;
}

// Reads one DeviceInfo value while holding the configuration's own lock. The result of ReadString
// is not checked; the caller gets whatever ws holds afterwards, which starts out empty.
std::u16string ConfigValue(const WCHAR* pszKey) {
  std::u16string ws;
  std::lock_guard<std::recursive_mutex> guard(ZuUtils::CSxSConfig::Lock());
  ZuUtils::CSxSConfig::_GetIniFile().ReadString(u"DeviceInfo", pszKey, ws);
  return ws;
}

// The fax-without-Plug-and-Play setting: the fax queue's printer data, else the product configuration.
bool FaxWithoutPnP(const std::u16string& wsModelName) {
  ZU_LOG_BOOL_FUNCTION(u"ZuDeviceManager::CNetworkDevice::Install");
  std::u16string wsValue;
  // A value found on the queue decides the matter alone: anything other than yes, in any letter
  // case, gives false without a look at the configuration. With an empty model name no queue name
  // can be formed, so the lookup is skipped.
  if (!wsModelName.empty() &&
      ZuUtils::CPrintUtils::GetPrinterDataValue(u"Fax - " + wsModelName, u"PrinterDriverData", u"FaxNoPnP",
                                                wsValue) == ERROR_SUCCESS)
    return zuLog.Return(EqualsNoCase(wsValue, u"Yes"));
  ZU_LOG(ZuLogging::kLogInfo, u"ZuUtils::CPrintUtils::GetPrinterDataValue - FaxNoPnP not present");
  FaxNoPnPSetting& kept = KeptFaxNoPnP();
  std::lock_guard<std::mutex> guard(kept.lock);
  // The configuration lock is taken inside ConfigValue while kept.lock is already held. Code that
  // needs both has to take them in this order, or two threads could block each other.
  if (kept.wsValue.empty()) kept.wsValue = ConfigValue(u"FaxNoPnP");
  return zuLog.Return(EqualsNoCase(kept.wsValue, u"Yes"));
}

// Install uses this to leave print out, and UninstallQueueFunction uses it to avoid reinstalling
// print during removal. On version numbers up to 602 the answer is false without reading the
// configuration.
bool PrintSkipped() {
  return OSVersion() > 602 && EqualsNoCase(ConfigValue(u"Print"), u"No");
}

// Owns a registry key and closes it when it goes out of scope. One handle belongs to one holder,
// since a second holder would close it again.
class CDevInfoKey {
 public:
  explicit CDevInfoKey(HKEY hKey) : m_hKey(hKey) {}
  ~CDevInfoKey() {
    if (Valid()) ZuWinApi::g_pRegistryApi->RegCloseKey(m_hKey);
  }
  // Both failure values have to be tested: SetupDiCreateDevRegKeyW reports failure with
  // INVALID_HANDLE_VALUE, while a key that RegCreateKeyExW did not open stays null.
  bool Valid() const { return m_hKey != nullptr && m_hKey != reinterpret_cast<HKEY>(INVALID_HANDLE_VALUE); }
  HKEY Get() const { return m_hKey; }

 private:
  HKEY m_hKey;
};

// Writes a REG_SZ value. The size is given in bytes and includes the terminator, so a text of 3
// characters is written as (3 + 1) * 2 = 8 bytes. The registry returns its error directly instead
// of through GetLastError; it is logged here and callers see just the general failure code.
HRESULT SetText(HKEY hKey, const WCHAR* pszName, const std::u16string& wsValue) {
  ZU_LOG_FUNCTION(u"ZuDeviceManager::CNetworkDevice::WriteParameters");
  const LSTATUS status = ZuWinApi::g_pRegistryApi->RegSetValueExW(
      hKey, pszName, REG_SZ, reinterpret_cast<const BYTE*>(wsValue.c_str()),
      static_cast<DWORD>((wsValue.size() + 1) * sizeof(WCHAR)));
  if (status == ERROR_SUCCESS) return S_OK;
  ZU_LOG(ZuLogging::kLogError, u"g_pRegistryApi->SetValue(%s, %s) failed with err = %d", pszName, wsValue.c_str(),
         Int(static_cast<DWORD>(status)));
  return zuLog.SetResult(ZU_E_DM_FAILURE);
}

// Gives log messages a readable name for the requests InstallService sends in its loop. A request
// added there needs a case here, or it is logged as an empty text.
const WCHAR* RequestText(DI_FUNCTION request) {
  switch (request) {
    case DIF_SELECTBESTCOMPATDRV:
      return u"DIF_SELECTBESTCOMPATDRV";
    case DIF_ALLOW_INSTALL:
      return u"DIF_ALLOW_INSTALL";
    case DIF_INSTALLDEVICEFILES:
      return u"DIF_INSTALLDEVICEFILES";
    case DIF_REGISTER_COINSTALLERS:
      return u"DIF_REGISTER_COINSTALLERS";
    case DIF_INSTALLINTERFACES:
      return u"DIF_INSTALLINTERFACES";
    case DIF_INSTALLDEVICE:
      return u"DIF_INSTALLDEVICE";
    default:
      return u"";
  }
}

}  // namespace

namespace testing {

// Empties the kept value so that the next call of FaxWithoutPnP which finds no printer data reads
// the configuration again.
void ForgetFaxNoPnP() {
  FaxNoPnPSetting& kept = KeptFaxNoPnP();
  std::lock_guard<std::mutex> guard(kept.lock);
  kept.wsValue.clear();
}

}  // namespace testing

// Makes the model name fit for a hardware id. The first word is dropped if it matches the compared
// one in any letter case and a space follows it; a name of a single word is left whole. Remaining
// spaces become underscores, so "Laser 5 N" gives "Laser_5_N".
std::u16string CNetworkDevice::GetInstallName() const {
  std::u16string ws = m_wsModelName;
  const size_t nSpace = ws.find(u' ');
  if (nSpace != std::u16string::npos && EqualsNoCase(ws.substr(0, nSpace), u"Corvo")) ws.erase(0, nSpace + 1);
  for (WCHAR& c : ws)
    if (c == u' ') c = u'_';
  return ws;
}

// For model "Laser 5 N" and kind PRINT this gives MF\Laser_5_N&WSD&IP_PRINT. Windows finds the
// driver by comparing this text with the ids listed in driver packages, so a change here has to be
// made there too.
std::u16string CNetworkDevice::GetHardwareId(const WCHAR* pszKind) const {
  return u"MF\\" + GetInstallName() + u"&WSD&IP_" + pszKind;
}

// The name under which the print port is created. From version number 601 on it is the serial
// number, which does not change when the device gets another address; below that it is built from
// the address.
std::u16string CNetworkDevice::GetPrinterPortName() const {
  return OSVersion() >= 601 ? m_wsSerialNumber : u"IP_" + m_wsIPAddress;
}

// Runs the chosen installers in the order print, scan, fax, configuration. Running out of memory
// is turned into a result code, so bad_alloc does not reach the caller.
HRESULT CNetworkDevice::Install(ZuUtils::IProgress* pProgress) {
  ZU_LOG_FUNCTION(u"ZuDeviceManager::CNetworkDevice::Install");
  try {
    // An installed device is refused unless m_bNeedsUpdate is set. Uninstall relies on this: it
    // sets the flag before calling Install to restore a device it could not remove completely.
    if (IsInstalled() && !m_bNeedsUpdate) return zuLog.SetResult(ZU_E_DM_ALREADY_INSTALLED);
    // A cancel at this point needs no rollback because nothing has been saved or created yet.
    if (pProgress != nullptr && !pProgress->SetMessage(5)) return zuLog.SetResult(ZU_E_DM_CANCELLED);
    if (!SaveDeviceInfo()) {
      ZU_LOG(ZuLogging::kLogError, u"SaveDeviceInfo failed");
      const HRESULT hr = Uninstall(nullptr, true);
      if (FAILED(hr)) ZU_LOG(ZuLogging::kLogError, u"Uninstall failed with %d", Int(hr));
      return zuLog.SetResult(ZU_E_DM_FAILURE);
    }
    using Installer = HRESULT (CNetworkDevice::*)(const std::u16string&, ZuUtils::CProgressAggregator*);
    std::vector<Installer> installers;
    if (!PrintSkipped() && HasFunction(kFunctionPrint)) installers.push_back(&CNetworkDevice::InstallPrint);
    if (HasFunction(kFunctionScan)) installers.push_back(&CNetworkDevice::InstallScan);
    if (HasFunction(kFunctionFax) && !FaxWithoutPnP(m_wsModelName)) installers.push_back(&CNetworkDevice::InstallFax);
    if (HasFunction(kFunctionRest)) installers.push_back(&CNetworkDevice::InstallConfig);
    // With no function left to install, saving the device information was the whole job, and that
    // counts as success.
    if (installers.empty()) {
      m_bNeedsUpdate = false;
      return S_OK;
    }
    const std::u16string wsInstallName = GetInstallName();
    bool bRestart = false;
    // The lambda binds the member pointer to this object, so RunSteps needs to know nothing about
    // the device. It sets bRestart aside from the result, which lets a restart request from one
    // step survive the steps after it.
    const HRESULT hr = RunSteps(
        pProgress, installers,
        [&](Installer installer, ZuUtils::CProgressAggregator* pSteps) {
          return (this->*installer)(wsInstallName, pSteps);
        },
        bRestart);
    if (FAILED(hr)) {
      // The rollback gets no progress object, so the user cannot cancel it, and it runs with
      // force, so one part that resists removal does not keep the others in place. Its own failure
      // is just logged; the caller receives the error that caused the rollback.
      const HRESULT hrUndo = Uninstall(nullptr, true);
      if (FAILED(hrUndo)) ZU_LOG(ZuLogging::kLogError, u"Uninstall failed with %d", Int(hrUndo));
      return zuLog.SetResult(hr);
    }
    m_bNeedsUpdate = false;
    return zuLog.SetResult(bRestart ? ZU_E_DM_RESTART_REQUIRED : S_OK);
  } catch (const std::bad_alloc&) {
    return zuLog.SetResult(ZU_E_DM_OUTOFMEMORY);
  }
}

// Removes fax, print, scan and configuration in that order, then the device's file. With bForce
// the steps carry on after most failures, which the rollback in Install depends on.
HRESULT CNetworkDevice::Uninstall(ZuUtils::IProgress* pProgress, bool bForce) {
  ZU_LOG_FUNCTION(u"ZuDeviceManager::CNetworkDevice::Uninstall");
  try {
    if (!IsInstalled()) return zuLog.SetResult(ZU_E_DM_NO_FUNCTION);
    if (pProgress != nullptr && !pProgress->SetMessage(6)) return zuLog.SetResult(ZU_E_DM_CANCELLED);
    using Uninstaller = HRESULT (CNetworkDevice::*)(ZuUtils::CProgressAggregator*, bool);
    std::vector<Uninstaller> uninstallers;
    if (HasFunction(kFunctionFax)) uninstallers.push_back(&CNetworkDevice::UninstallFax);
    if (HasFunction(kFunctionPrint)) uninstallers.push_back(&CNetworkDevice::UninstallPrint);
    if (HasFunction(kFunctionScan)) uninstallers.push_back(&CNetworkDevice::UninstallScan);
    if (HasFunction(kFunctionRest)) uninstallers.push_back(&CNetworkDevice::UninstallConfig);
    bool bRestart = false;
    HRESULT hr = S_OK;
    // Without any function to remove, hr stays S_OK and the device's file is still deleted below.
    if (!uninstallers.empty())
      hr = RunSteps(
          pProgress, uninstallers,
          [&](Uninstaller uninstaller, ZuUtils::CProgressAggregator* pSteps) {
            return (this->*uninstaller)(pSteps, bForce);
          },
          bRestart);
    if (FAILED(hr)) {
      // Without this flag Install would answer that the device is already installed and restore
      // nothing.
      m_bNeedsUpdate = true;
      if (FAILED(Install(nullptr))) ZU_LOG(ZuLogging::kLogError, u"Reinstall failed.");
      return zuLog.SetResult(hr);
    }
    // The file goes last, after the functions have been removed, because until then it is still
    // needed if the removal fails and the device has to be installed again.
    if (!ZuUtils::CFileUtils::DeleteFileW(m_wsIniFileName)) {
      ZU_LOG(ZuLogging::kLogError, u"DeleteFile(%s) failed with %d", m_wsIniFileName.c_str(),
             Int(::GetLastError()));
      return zuLog.SetResult(ZU_E_DM_FAILURE);
    }
    m_wsContainerID.clear();
    m_bNeedsUpdate = false;
    return zuLog.SetResult(bRestart ? ZU_E_DM_RESTART_REQUIRED : S_OK);
  } catch (const std::bad_alloc&) {
    return zuLog.SetResult(ZU_E_DM_OUTOFMEMORY);
  }
}

// Creates one root-level device node and installs the best matching driver on it. On success
// wsDeviceInstanceId receives the node's id, which UninstallService later needs to find it. Once
// the device information set exists, failures leave through the single cleanup section below the
// loop.
HRESULT CNetworkDevice::InstallService(const WCHAR* pszDeviceName, const GUID* pClassGuid,
                                       const std::u16string& wsHardwareId, ParameterWriter writer,
                                       std::u16string& wsDeviceInstanceId, ZuUtils::IProgress* pProgress) {
  ZU_LOG_FUNCTION_ARGS(u"ZuDeviceManager::CNetworkDevice::InstallService", u"%s", pszDeviceName);
  ZuWinApi::ISetupApi* pSetup = ZuWinApi::g_pSetupApi;
  // The 10 matches a complete run: one step before the node is created, one after registration,
  // one after the driver search, six for the requests in the loop and one at the end. A request
  // added to the loop raises this number.
  ZuUtils::CProgressAggregator progress(pProgress, 10);
  HDEVINFO hSet = pSetup->SetupDiCreateDeviceInfoList(pClassGuid, nullptr);
  if (hSet == INVALID_HANDLE_VALUE) {
    ZU_LOG(ZuLogging::kLogError, u"CreateDeviceInfoList(%s) failed, err=%d", pszDeviceName, Int(::GetLastError()));
    return zuLog.SetResult(ZU_E_DM_FAILURE);
  }
  SP_DEVINFO_DATA data = {};
  data.cbSize = sizeof data;
  // These flags record how far the work has come, so that the cleanup undoes just what was really
  // done.
  bool bNode = false;
  bool bDriverList = false;
  bool bRestart = false;
  bool bDelivered = false;
  HRESULT hr = S_OK;
  // The body runs once; the loop exists so that break can jump to the cleanup from any point.
  do {
    if (!progress.NextStep(0)) {
      hr = ZU_E_DM_CANCELLED;
      break;
    }
    // DICD_GENERATE_ID makes Windows append a unique instance number, so an existing node with the
    // same device name does not cause a clash. The call needs a class GUID even when there is
    // none, hence GUID_NULL.
    if (!pSetup->SetupDiCreateDeviceInfoW(hSet, pszDeviceName, pClassGuid ? pClassGuid : &GUID_NULL,
                                          m_wsModelName.c_str(), nullptr, DICD_GENERATE_ID, &data)) {
      ZU_LOG(ZuLogging::kLogError, u"CreateDeviceInfo(%s) failed, err=%d", pszDeviceName, Int(::GetLastError()));
      hr = ZU_E_DM_FAILURE;
      break;
    }
    // From here on a failure has to remove the node again.
    bNode = true;
    // The property is a list of strings: one zero ends the id and a second ends the list. An id of
    // 5 characters is therefore passed as 7 characters, or 14 bytes.
    std::u16string wsIds = wsHardwareId;
    wsIds.push_back(u'\0');
    wsIds.push_back(u'\0');
    const CONFIGRET cr = pSetup->CM_Set_DevNode_Registry_PropertyW(
        data.DevInst, CM_DRP_HARDWAREID, wsIds.data(), static_cast<ULONG>(wsIds.size() * sizeof(WCHAR)), 0);
    if (cr != CR_SUCCESS) {
      ZU_LOG(ZuLogging::kLogError, u"SetDevNodeRegistryProperty(CM_DRP_HARDWAREID) failed, err=%d", Int(cr));
      hr = ZU_E_DM_FAILURE;
      break;
    }
    // Registration makes the node known to Plug and Play. It has to come before WriteParameters,
    // because a registry key can be created just for a registered device.
    if (!pSetup->SetupDiCallClassInstaller(DIF_REGISTERDEVICE, hSet, &data)) {
      ZU_LOG(ZuLogging::kLogError, u"CallClassInstaller(DIF_REGISTERDEVICE) failed, err=%d", Int(::GetLastError()));
      hr = ZU_E_DM_FAILURE;
      break;
    }
    if (!progress.NextStep(0)) {
      hr = ZU_E_DM_CANCELLED;
      break;
    }
    // The parameters, and for print and fax the port, have to exist before the requests below
    // install the driver that reads them.
    hr = WriteParameters(writer, hSet, &data);
    if (FAILED(hr)) break;
    SP_DEVINSTALL_PARAMS_W params = {};
    params.cbSize = sizeof params;
    // Suppresses the dialogs Windows would otherwise show. The parameters have to be set before
    // the driver list is built, since the flags also govern that search.
    params.Flags = DI_QUIETINSTALL;
    params.FlagsEx = kInstallFlagsEx;
    if (!pSetup->SetupDiSetDeviceInstallParamsW(hSet, &data, &params)) {
      ZU_LOG(ZuLogging::kLogError, u"SetDeviceInstallParams failed, err=%d", Int(::GetLastError()));
      hr = ZU_E_DM_FAILURE;
      break;
    }
    // Collects the drivers whose ids match the hardware id set above; DIF_SELECTBESTCOMPATDRV then
    // picks one from this list.
    if (!pSetup->SetupDiBuildDriverInfoList(hSet, &data, SPDIT_COMPATDRIVER)) {
      ZU_LOG(ZuLogging::kLogError, u"BuildDriverInfoList failed, err=%d", Int(::GetLastError()));
      hr = ZU_E_DM_FAILURE;
      break;
    }
    bDriverList = true;
    if (!progress.NextStep(0)) {
      hr = ZU_E_DM_CANCELLED;
      break;
    }
    // The order matters: a driver has to be selected before its files can be copied, and files,
    // co-installers and interfaces have to be in place before DIF_INSTALLDEVICE finishes the
    // installation.
    for (DI_FUNCTION request : {DIF_SELECTBESTCOMPATDRV, DIF_ALLOW_INSTALL, DIF_INSTALLDEVICEFILES,
                                DIF_REGISTER_COINSTALLERS, DIF_INSTALLINTERFACES, DIF_INSTALLDEVICE}) {
      if (!pSetup->SetupDiCallClassInstaller(request, hSet, &data)) {
        const DWORD dwError = ::GetLastError();
        // For DIF_ALLOW_INSTALL, ERROR_DI_DO_DEFAULT means that no installer objected, so the work
        // goes on. The same code from another request is treated as a failure.
        if (!(request == DIF_ALLOW_INSTALL && dwError == ERROR_DI_DO_DEFAULT)) {
          ZU_LOG(ZuLogging::kLogError, u"CallClassInstaller(%s) failed, err=%d", RequestText(request), Int(dwError));
          hr = ZU_E_DM_FAILURE;
          break;
        }
      }
      // Any of the requests may ask for a restart, so the flags are read after each one until the
      // wish has been seen once. If they cannot be read, no restart is assumed for that request.
      if (!bRestart) {
        SP_DEVINSTALL_PARAMS_W now = {};
        now.cbSize = sizeof now;
        if (pSetup->SetupDiGetDeviceInstallParamsW(hSet, &data, &now) && (now.Flags & kRestartFlags) != 0)
          bRestart = true;
      }
      // A cancel after the last request still counts: the id has not been delivered yet, so the
      // cleanup removes the finished node.
      if (!progress.NextStep(0)) {
        hr = ZU_E_DM_CANCELLED;
        break;
      }
    }
    // A break inside the request loop leaves just that loop; this one leads on to the cleanup.
    if (FAILED(hr)) break;
    // The array is zeroed and one element longer than the length passed, so the id is terminated
    // even at full length.
    WCHAR id[kMaxDeviceId + 1] = {};
    const CONFIGRET crId = pSetup->CM_Get_Device_IDW(data.DevInst, id, kMaxDeviceId, 0);
    if (crId != CR_SUCCESS) {
      ZU_LOG(ZuLogging::kLogError, u"GetDeviceID failed, err=%d", Int(crId));
      hr = ZU_E_DM_FAILURE;
      break;
    }
    wsDeviceInstanceId = id;
    // From now on the caller holds the id and is responsible for the node, so the cleanup leaves
    // it alone.
    bDelivered = true;
  } while (false);
  // Cleanup goes in reverse order of creation: driver list, node, device set. The set has to go
  // last because the other two calls still use it. Failures here are logged and do not change the
  // result.
  if (bDriverList && !pSetup->SetupDiDestroyDriverInfoList(hSet, &data, SPDIT_COMPATDRIVER))
    ZU_LOG(ZuLogging::kLogError, u"DestroyDriverInfoList failed, err=%d", Int(::GetLastError()));
  // A node whose identifier never reached the device would be left behind.
  if (!bDelivered && bNode && !pSetup->SetupDiCallClassInstaller(DIF_REMOVE, hSet, &data))
    ZU_LOG(ZuLogging::kLogError, u"CallClassInstaller(DIF_REMOVE) failed, err=%d", Int(::GetLastError()));
  if (!pSetup->SetupDiDestroyDeviceInfoList(hSet))
    ZU_LOG(ZuLogging::kLogError, u"DestroyDeviceInfoList failed, err=%d", Int(::GetLastError()));
  if (FAILED(hr)) return zuLog.SetResult(hr);
  // A cancel at this late point leaves the node installed, but its id has already been handed out,
  // so the rollback in Install can find and remove it.
  if (!progress.NextStep(0)) return zuLog.SetResult(ZU_E_DM_CANCELLED);
  return zuLog.SetResult(bRestart ? ZU_E_DM_RESTART_REQUIRED : S_OK);
}

// The callers treat a result of ZU_E_DM_NOT_FOUND as success, since a node that is already gone
// needs no removal.
HRESULT CNetworkDevice::UninstallService(const std::u16string& wsDeviceInstanceId, ZuUtils::IProgress* pProgress) {
  CDevNodeManager manager;
  return manager.UninstallDevice(CDevNode(wsDeviceInstanceId), pProgress);
}

// Creates the port for print or fax, then writes the values for the given function into the
// registry key of its node. InstallService calls it between registering the node and searching for
// drivers.
HRESULT CNetworkDevice::WriteParameters(ParameterWriter writer, PVOID hDevInfo, PVOID pDevInfoData) {
  ZU_LOG_FUNCTION(u"ZuDeviceManager::CNetworkDevice::WriteParameters");
  auto* pData = static_cast<PSP_DEVINFO_DATA>(pDevInfoData);
  ZuWinApi::ISetupApi* pSetup = ZuWinApi::g_pSetupApi;
  if (writer == ParameterWriter::Print) {
    // The port comes first because CreatePrinterPort sets m_wsPrinterPortName, which is written as
    // PortName below.
    if (const HRESULT hr = CreatePrinterPort(GetPrinterPortName(), false); FAILED(hr)) return zuLog.SetResult(hr);
  } else if (writer == ParameterWriter::Fax) {
    // CreatePrinterPort stores the new name in m_wsPrinterPortName even for a fax port, so the
    // print port's name is put aside and restored, on failure as well. With serial number S1 and
    // print port S1, the fax port name ends up as S1_FAX and the print port name is still S1.
    const std::u16string wsPrinterPort = m_wsPrinterPortName;
    const HRESULT hr = CreatePrinterPort(m_wsSerialNumber + u"_FAX", m_bWSDInstall);
    if (SUCCEEDED(hr)) m_wsFaxPortName = m_wsPrinterPortName;
    m_wsPrinterPortName = wsPrinterPort;
    if (FAILED(hr)) return zuLog.SetResult(hr);
  }
  // The scanner's values go into the driver's software key, those of print and fax into the
  // device's hardware key.
  const DWORD dwKeyType = writer == ParameterWriter::Scan ? DIREG_DRV : DIREG_DEV;
  CDevInfoKey key(pSetup->SetupDiCreateDevRegKeyW(hDevInfo, pData, DICS_FLAG_GLOBAL, 0, dwKeyType, nullptr, nullptr));
  if (!key.Valid()) {
    ZU_LOG(ZuLogging::kLogError, u"CreateDevRegKey failed with error = %d", Int(::GetLastError()));
    return zuLog.SetResult(ZU_E_DM_FAILURE);
  }
  if (writer == ParameterWriter::Print) {
    HRESULT hr = SetText(key.Get(), u"PortName", m_wsPrinterPortName);
    if (SUCCEEDED(hr)) hr = SetText(key.Get(), u"SerialNumber", m_wsSerialNumber);
    return zuLog.SetResult(hr);
  }
  if (writer == ParameterWriter::Fax) return zuLog.SetResult(SetText(key.Get(), u"PortName", m_wsFaxPortName));
  // Just the scanner writer gets this far. Its values go into a subkey of their own instead of
  // directly into the driver key.
  HKEY hData = nullptr;
  const LSTATUS status =
      ZuWinApi::g_pRegistryApi->RegCreateKeyExW(key.Get(), u"DeviceData", 0, KEY_WRITE, &hData, nullptr);
  if (status != ERROR_SUCCESS) {
    ZU_LOG(ZuLogging::kLogError, u"CreateKey failed with error = %d", Int(static_cast<DWORD>(status)));
    return zuLog.SetResult(ZU_E_DM_FAILURE);
  }
  CDevInfoKey dataKey(hData);
  // One element more than _snwprintf may fill, and zeroed, so a text cut off at MAX_PATH
  // characters is still terminated.
  WCHAR id[MAX_PATH + 1] = {};
  // With address A, GUID G and MAC address M the result is
  // \hostname:A\ipaddr:A\guid:G\macaddr:M\port:1. The host name proper is written separately, as
  // the HostName value.
  _snwprintf(id, MAX_PATH, u"\\%s:%s\\%s:%s\\%s:%s\\%s:%s\\%s:%s", u"hostname", m_wsIPAddress.c_str(), u"ipaddr",
             m_wsIPAddress.c_str(), u"guid", m_wsGUID.c_str(), u"macaddr", m_wsMAC.c_str(), u"port", u"1");
  const std::pair<const WCHAR*, std::u16string> values[] = {
      {u"NetworkDeviceID", id}, {u"PortID", m_wsIPAddress}, {u"MAC", m_wsMAC},
      {u"GUID", m_wsGUID},      {u"PortNumber", u"1"},       {u"HostName", m_wsHostName}};
  // The first failed write ends the loop. Values already written are not taken back here, because
  // InstallService then removes the whole node.
  for (const auto& [pszName, wsValue] : values)
    if (const HRESULT hr = SetText(dataKey.Get(), pszName, wsValue); FAILED(hr)) return zuLog.SetResult(hr);
  return S_OK;
}

// Adds a port, or configures it anew if it exists, and on success records its name in
// m_wsPrinterPortName. With bLocal the port belongs to the Windows local port monitor, otherwise
// to the discovery monitor, which also receives the serial number.
HRESULT CNetworkDevice::CreatePrinterPort(const std::u16string& wsPortName, bool bLocal) {
  ZU_LOG_FUNCTION_ARGS(u"ZuDeviceManager::CNetworkDevice::CreatePrinterPort", u"%s", wsPortName.c_str());
  // The monitor's fields hold 63 characters and a terminator; a longer name would be cut into another port's.
  if (wsPortName.empty() || wsPortName.size() >= kPortFieldChars ||
      (!bLocal && m_wsSerialNumber.size() >= kPortFieldChars)) {
    ZU_LOG(ZuLogging::kLogError, u"Port name %s or serial number %s does not fit the port monitor", wsPortName.c_str(),
           m_wsSerialNumber.c_str());
    return zuLog.SetResult(ZU_E_DM_FAILURE);
  }
  CPortData port(!bLocal);
  // The discovery monitor is registered under a name that contains the configured model name, so
  // the text built here has to match that registration exactly.
  const std::u16string wsMonitor = bLocal ? std::u16string(u"Local Port")
                                          : u"Corvo Discovery Port Monitor (" + ZuUtils::CSxSConfig::GetModelName() + u")";
  if (!port.OpenTransceiveInterface(wsMonitor)) {
    ZU_LOG(ZuLogging::kLogError, u"OpenPrinter for '%s' failed with err = %d", wsMonitor.c_str(),
           Int(::GetLastError()));
    return zuLog.SetResult(ZU_E_DM_FAILURE);
  }
  std::u16string wsHost;
  std::u16string wsPort;
  if (!ZuUtils::CNetworkUtils::SplitHostAndPort(m_wsIPAddress, wsHost, wsPort)) {
    ZU_LOG(ZuLogging::kLogWarning, u"ParseIP(%s) failed", m_wsIPAddress.c_str());
    wsHost = m_wsIPAddress;
  }
  port.SetPortName(wsPortName, m_wsSerialNumber, ZuUtils::CSxSConfig::GetModelName());
  std::u16string wsText = wsPortName;
  // The two monitors expect different input. The local one takes the bare terminated name, so
  // S1_FAX is sent as (6 + 1) * 2 = 14 bytes; the discovery monitor takes the fixed-size buffer
  // filled by SetPortName.
  BYTE* pInput = bLocal ? reinterpret_cast<BYTE*>(wsText.data()) : port.GetBuffer();
  const DWORD cbInput = bLocal ? static_cast<DWORD>((wsText.size() + 1) * sizeof(WCHAR)) : CPortData::kBufferSize;
  DWORD cbNeeded = 0;
  DWORD dwStatus = 0;
  HRESULT hr = ZU_E_DM_FAILURE;
  // There are two places for an error: the call itself can fail, or it can succeed and the monitor
  // reports a status. Both end up in dwStatus, so the checks below look at one value.
  if (!ZuWinApi::g_pSpoolerApi->XcvDataW(port.GetHandle(), u"AddPort", pInput, cbInput, nullptr, 0, &cbNeeded,
                                         &dwStatus))
    dwStatus = ::GetLastError();
  if (dwStatus == ERROR_SUCCESS) {
    hr = S_OK;
  } else if (dwStatus == ERROR_ALREADY_EXISTS) {
    ZU_LOG(ZuLogging::kLogWarning, u"XcvData \"AddPort\" returned ERROR_ALREADY_EXISTS");
    if (!ZuWinApi::g_pSpoolerApi->XcvDataW(port.GetHandle(), u"ConfigPort", pInput, cbInput, nullptr, 0, &cbNeeded,
                                           &dwStatus))
      dwStatus = ::GetLastError();
    if (dwStatus == ERROR_SUCCESS)
      hr = S_OK;
    else
      ZU_LOG(ZuLogging::kLogError, u"XcvData \"ConfigPort\" returned = %d", Int(dwStatus));
  } else {
    ZU_LOG(ZuLogging::kLogError, u"XcvData \"AddPort\" returned = %d", Int(dwStatus));
  }
  // Recorded just for a port that really exists, because UninstallQueueFunction later deletes
  // whatever port is named here.
  if (hr == S_OK) m_wsPrinterPortName = wsPortName;
  port.ClosePrinter();
  return zuLog.SetResult(hr);
}

// bLocal has to be the same as when the port was created, since it decides the form in which the
// name is sent. The length limit is also the same, so a name that could not have been created is
// refused.
HRESULT CNetworkDevice::DeletePrinterPort(const std::u16string& wsPortName, bool bLocal) {
  ZU_LOG_FUNCTION_ARGS(u"ZuDeviceManager::CNetworkDevice::DeletePrinterPort", u"%s", wsPortName.c_str());
  if (wsPortName.empty() || wsPortName.size() >= kPortFieldChars) {
    ZU_LOG(ZuLogging::kLogError, u"Port name %s does not fit the port monitor", wsPortName.c_str());
    return zuLog.SetResult(ZU_E_DM_FAILURE);
  }
  // The XcvPort prefix opens the port itself rather than its monitor. The prefix has 9 characters
  // and the name at most 63, so the text comes to 72 at most and stays well below the limit.
  std::u16string wsName = u",XcvPort " + wsPortName;
  if (wsName.size() > kMaxXcvPortName) wsName.resize(kMaxXcvPortName);
  HANDLE hXcv = nullptr;
  // Without administrator access to the print server the spooler refuses to delete ports.
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, SERVER_ACCESS_ADMINISTER};
  if (!ZuWinApi::g_pSpoolerApi->OpenPrinterW(wsName.data(), &hXcv, &defaults)) {
    ZU_LOG(ZuLogging::kLogError, u"OpenPrinter for %s failed with err = %d", wsName.c_str(), Int(::GetLastError()));
    return zuLog.SetResult(ZU_E_DM_FAILURE);
  }
  BYTE field[CPortData::kDeleteBufferSize] = {};
  CPortData::CopyField(field, wsPortName);
  std::u16string wsText = wsPortName;
  BYTE* pInput = bLocal ? reinterpret_cast<BYTE*>(wsText.data()) : field;
  const DWORD cbInput = bLocal ? static_cast<DWORD>((wsText.size() + 1) * sizeof(WCHAR)) : sizeof field;
  // Sends one request and returns a single status for both kinds of error. If the call fails
  // without giving any code, ERROR_GEN_FAILURE is returned, so a failed call is never taken for
  // success.
  const auto send = [&](BYTE* p, DWORD cb) {
    DWORD cbNeeded = 0;
    DWORD dwStatus = 0;
    const BOOL bOk = ZuWinApi::g_pSpoolerApi->XcvDataW(hXcv, u"DeletePort", p, cb, nullptr, 0, &cbNeeded, &dwStatus);
    if (!bOk || dwStatus != ERROR_SUCCESS) {
      const DWORD dwLast = ::GetLastError();
      ZU_LOG(ZuLogging::kLogError, u"XcvData failed with dwERr = %d, GetLastError = %d", Int(dwStatus), Int(dwLast));
      if (!bOk && dwStatus == ERROR_SUCCESS) dwStatus = dwLast != ERROR_SUCCESS ? dwLast : ERROR_GEN_FAILURE;
    }
    return dwStatus;
  };
  DWORD dwStatus = send(pInput, cbInput);
  // A monitor that rejects the plain input gets a second try with the DELETE_PORT_DATA_1
  // structure, the documented form for TCP/IP ports, with version 1. Its status replaces the first
  // one.
  if (dwStatus == ERROR_INVALID_DATA) {
    DELETE_PORT_DATA_1 retry = {};
    CPortData::CopyField(reinterpret_cast<BYTE*>(retry.psztPortName), wsPortName);
    retry.dwVersion = 1;
    dwStatus = send(reinterpret_cast<BYTE*>(&retry), sizeof retry);
  }
  // A port in use goes once its queue does.
  const HRESULT hr = dwStatus == ERROR_SUCCESS || dwStatus == ERROR_BUSY ? S_OK : ZU_E_DM_FAILURE;
  if (!ZuWinApi::g_pSpoolerApi->ClosePrinter(hXcv))
    ZU_LOG(ZuLogging::kLogError, u"ClosePrinter failed with %d", Int(::GetLastError()));
  std::memset(field, 0, sizeof field);
  return zuLog.SetResult(hr);
}

// Stores the device's container id with the print queue. A device without one is not an error, but
// an id that is no valid GUID is.
HRESULT CNetworkDevice::SetPrinterContainerID(const std::u16string& wsQueueName) {
  ZU_LOG_FUNCTION_ARGS(u"ZuDeviceManager::CNetworkDevice::SetPrinterContainerID", u"%s", wsQueueName.c_str());
  if (m_wsContainerID.empty()) return S_OK;
  GUID guid;
  if (!ZuUtils::CStringUtils::StringToGuid(m_wsContainerID, guid)) return zuLog.SetResult(ZU_E_DM_FAILURE);
  return zuLog.SetResult(CPrintUtil::SetPrinterDataValue(wsQueueName, guid));
}

// There are two ways to install print. From version number 603 on the WSD printer is used; older
// systems, and a reinstallation made during removal, get a device node with a port of the
// discovery monitor.
HRESULT CNetworkDevice::InstallPrint(const std::u16string&, ZuUtils::CProgressAggregator* pProgress) {
  ZU_LOG_FUNCTION(u"ZuDeviceManager::CNetworkDevice::InstallPrint");
  if (OSVersion() >= 603 && !m_bRemovalInProgress) {
    HRESULT hr = S_OK;
    if (!SaveDeviceInfo()) {
      ZU_LOG(ZuLogging::kLogError, u"SaveDeviceInfo failed");
      hr = ZU_E_DM_FAILURE;
    }
    CheckWSDPrinterOnline();
    // A printer that is online and ready just needs its instance updated. If it is online but not
    // ready, readiness is checked once more, and a printer that is offline is removed and
    // installed afresh.
    if (m_bWSDOnline && m_bWSDPrinterReady) {
      UpdatePrinterInstance();
      hr = S_OK;
    } else if (m_bWSDOnline) {
      if (IsWsdPrinterReady()) UpdatePrinterInstance();
    } else {
      DeleteWSDOfflineDevice(false);
      hr = InstallWSDPrint(pProgress);
    }
    if (hr != S_OK) {
      const HRESULT hrUndo = Uninstall(nullptr, true);
      if (FAILED(hrUndo)) ZU_LOG(ZuLogging::kLogError, u"Uninstall failed with %d", Int(hrUndo));
    } else {
      m_bNeedsUpdate = false;
    }
    return zuLog.SetResult(hr);
  }
  // Recorded both in memory and in the file, because removal depends on it: UninstallPrint takes
  // the WSD path when it is set, and the fax port is created and deleted as a local port.
  m_bWSDInstall = false;
  m_IniFile.WriteBool(u"DeviceInfo", u"WSDInstall", false);
  // An id already present means that the node exists, and a second one would leave the first
  // without anyone to remove it.
  if (!m_wsPrinterDeviceInstanceId.empty()) return S_OK;
  HRESULT hr = InstallService(u"Printer", nullptr, GetHardwareId(u"PRINT"), ParameterWriter::Print,
                              m_wsPrinterDeviceInstanceId, pProgress);
  // A required restart is no failure. The node exists, so the remaining steps still have to run,
  // and the code is passed on at the end.
  if (hr != S_OK && hr != ZU_E_DM_RESTART_REQUIRED) return zuLog.SetResult(hr);
  if (!SavePrinterInfo()) {
    ZU_LOG(ZuLogging::kLogError, u"SavePrinterInfo failed");
    return zuLog.SetResult(ZU_E_DM_FAILURE);
  }
  if (!LoadPrinterInfo()) {
    ZU_LOG(ZuLogging::kLogError, u"LoadPrinterInfo failed");
    return zuLog.SetResult(ZU_E_DM_FAILURE);
  }
  // The queue name is taken from the function object after LoadPrinterInfo has run; without such
  // an object it is empty.
  const std::u16string wsQueue = m_pFunctions[kFunctionPrint] ? m_pFunctions[kFunctionPrint]->GetFriendlyName() : u"";
  if (FAILED(SetPrinterContainerID(wsQueue))) return zuLog.SetResult(ZU_E_DM_FAILURE);
  return zuLog.SetResult(hr);
}

// Fax follows the common path of InstallSection and in addition gives its queue the container id,
// which the scanner has no queue for.
HRESULT CNetworkDevice::InstallFax(const std::u16string&, ZuUtils::CProgressAggregator* pProgress) {
  ZU_LOG_FUNCTION(u"ZuDeviceManager::CNetworkDevice::InstallFax");
  const HRESULT hr = InstallSection(u"Printer", nullptr, u"FAX", ParameterWriter::Fax, m_wsFaxDeviceInstanceId,
                                    pProgress, u"FaxInfo", &CNetworkDevice::LoadFaxInfo);
  if (FAILED(hr)) return zuLog.SetResult(hr);
  const std::u16string wsQueue = m_pFunctions[kFunctionFax] ? m_pFunctions[kFunctionFax]->GetFriendlyName() : u"";
  if (FAILED(SetPrinterContainerID(wsQueue))) return zuLog.SetResult(ZU_E_DM_FAILURE);
  return zuLog.SetResult(hr);
}

HRESULT CNetworkDevice::InstallScan(const std::u16string&, ZuUtils::CProgressAggregator* pProgress) {
  ZU_LOG_FUNCTION(u"ZuDeviceManager::CNetworkDevice::InstallScan");
  return zuLog.SetResult(InstallSection(u"Scanner", &kImageClass, u"SCAN", ParameterWriter::Scan,
                                        m_wsScannerDeviceInstanceId, pProgress, u"ScannerInfo",
                                        &CNetworkDevice::LoadScannerInfo));
}

// Shared by fax and scan: creates the node if there is none, saves its id in the given section and
// then loads the function with pLoad. A class GUID also marks the scanner in the log messages, so
// another caller that passes one would be logged as a scanner.
HRESULT CNetworkDevice::InstallSection(const WCHAR* pszDeviceName, const GUID* pClassGuid, const WCHAR* pszKind,
                                       ParameterWriter writer, std::u16string& wsDeviceInstanceId,
                                       ZuUtils::IProgress* pProgress, const WCHAR* pszSection,
                                       bool (CNetworkDevice::*pLoad)()) {
  ZU_LOG_FUNCTION(pClassGuid ? u"ZuDeviceManager::CNetworkDevice::InstallScan"
                             : u"ZuDeviceManager::CNetworkDevice::InstallFax");
  const std::u16string wsWhat = pClassGuid ? u"Scanner" : u"Fax";
  HRESULT hr = S_OK;
  // With an id already present the node is kept, but the section is written and loaded again,
  // which brings file and function object up to date.
  if (wsDeviceInstanceId.empty())
    hr = InstallService(pszDeviceName, pClassGuid, GetHardwareId(pszKind), writer, wsDeviceInstanceId, pProgress);
  if (hr != S_OK && hr != ZU_E_DM_RESTART_REQUIRED) return zuLog.SetResult(hr);
  if (!m_IniFile.WriteString(pszSection, u"DeviceInstanceId", wsDeviceInstanceId)) {
    ZU_LOG(ZuLogging::kLogError, u"Save%sInfo failed", wsWhat.c_str());
    return zuLog.SetResult(ZU_E_DM_FAILURE);
  }
  if (!(this->*pLoad)()) {
    ZU_LOG(ZuLogging::kLogError, u"Load%sInfo failed", wsWhat.c_str());
    return zuLog.SetResult(ZU_E_DM_FAILURE);
  }
  return zuLog.SetResult(hr);
}

// Configuration needs no device node or driver, just the port number of the device's web access.
// An address with port 8080 gives 8080, and one without a port gives 80.
HRESULT CNetworkDevice::InstallConfig(const std::u16string&, ZuUtils::CProgressAggregator*) {
  ZU_LOG_FUNCTION(u"ZuDeviceManager::CNetworkDevice::InstallConfig");
  std::u16string wsHost;
  std::u16string wsPort;
  ZuUtils::CNetworkUtils::SplitHostAndPort(m_wsIPAddress, wsHost, wsPort);
  m_wsConfigPortNumber = wsPort.empty() ? u"80" : wsPort;
  if (!m_IniFile.WriteString(u"ConfigInfo", u"PortNumber", m_wsConfigPortNumber)) {
    ZU_LOG(ZuLogging::kLogError, u"SaveConfigInfo failed");
    return zuLog.SetResult(ZU_E_DM_FAILURE);
  }
  if (!LoadConfigInfo()) {
    ZU_LOG(ZuLogging::kLogError, u"LoadConfigInfo failed");
    return zuLog.SetResult(ZU_E_DM_FAILURE);
  }
  return S_OK;
}

// Removal has to follow the way print was installed, which m_bWSDInstall records. On the WSD path
// the function object is reset whatever the result.
HRESULT CNetworkDevice::UninstallPrint(ZuUtils::CProgressAggregator* pProgress, bool bForce) {
  ZU_LOG_FUNCTION(u"ZuDeviceManager::CNetworkDevice::UninstallPrint");
  if (m_bWSDInstall) {
    const HRESULT hr = UninstallWSDPrint(bForce, false);
    if (m_pFunctions[kFunctionPrint]) m_pFunctions[kFunctionPrint]->Reset();
    return zuLog.SetResult(hr);
  }
  return zuLog.SetResult(UninstallQueueFunction(kFunctionPrint, pProgress, bForce));
}

HRESULT CNetworkDevice::UninstallFax(ZuUtils::CProgressAggregator* pProgress, bool bForce) {
  return UninstallQueueFunction(kFunctionFax, pProgress, bForce);
}

// Removes a print or fax function in the order jobs, node, driver, port. The order is needed
// because Windows does not give up a driver or port while a queue still uses it. Ids and names are
// cleared as their objects go, so a second attempt does not try to remove them again.
HRESULT CNetworkDevice::UninstallQueueFunction(DWORD dwType, ZuUtils::CProgressAggregator* pProgress, bool bForce) {
  ZU_LOG_FUNCTION(dwType == kFunctionPrint ? u"ZuDeviceManager::CNetworkDevice::UninstallPrint"
                                           : u"ZuDeviceManager::CNetworkDevice::UninstallFax");
  const bool bPrint = dwType == kFunctionPrint;
  // A reference, so that clearing it below clears the member itself.
  std::u16string& wsId = bPrint ? m_wsPrinterDeviceInstanceId : m_wsFaxDeviceInstanceId;
  // A function the installation skips is never installed again only to learn its driver.
  const bool bSkipped = bPrint ? PrintSkipped() : FaxWithoutPnP(m_wsModelName);
  if (m_pFunctions[dwType] && m_pFunctions[dwType]->GetDriverName().empty() && !bSkipped) {
    // While this is set, InstallPrint keeps to the device node path. Its WSD path calls Uninstall
    // on failure, which would start another removal inside this one.
    m_bRemovalInProgress = true;
    const HRESULT hr = bPrint ? InstallPrint(GetInstallName(), pProgress) : InstallFax(GetInstallName(), pProgress);
    m_bRemovalInProgress = false;
    if (FAILED(hr)) {
      ZU_LOG(ZuLogging::kLogError, bPrint ? u"Attempt to re-install print because the driver name is missing failed."
                                          : u"Attempt to re-install fax because the driver name is missing failed.");
      ZU_LOG(ZuLogging::kLogError,
             bPrint ? u"CNetworkDevice::InstallPrint failed with error %d" : u"CNetworkDevice::InstallFax failed with error %d",
             Int(hr));
    }
  }
  // Read after the possible reinstallation, which may have supplied the driver name, and copied
  // before Reset is called on the object.
  IDeviceFunction* pFunction = m_pFunctions[dwType];
  const std::u16string wsQueue = pFunction ? pFunction->GetFriendlyName() : u"";
  const std::u16string wsDriver = pFunction ? pFunction->GetDriverName() : u"";
  // A failure here is just logged, since the node may still be removable with jobs left in the
  // queue.
  HRESULT hr = CPrintUtil::DeleteAllPrintJobs(wsQueue);
  if (FAILED(hr))
    ZU_LOG(ZuLogging::kLogError, u"CPrintUtil::DeleteAllPrintJobs(%s) failed with error %d", wsQueue.c_str(), Int(hr));
  bool bRestart = false;
  if (!wsId.empty()) {
    hr = UninstallService(wsId, pProgress);
    if (hr == S_OK || hr == ZU_E_DM_RESTART_REQUIRED || hr == ZU_E_DM_NOT_FOUND) {
      bRestart = bRestart || hr == ZU_E_DM_RESTART_REQUIRED;
      wsId.clear();
    } else if (hr == ZU_E_DM_CANCELLED) {
      return zuLog.SetResult(hr);
    } else {
      ZU_LOG(ZuLogging::kLogError, u"UninstallService(%s) failed", wsId.c_str());
      // Under force the work goes on with driver and port, but the id is kept because the node may
      // still exist.
      if (!bForce) return zuLog.SetResult(hr);
    }
  }
  // UninstallDriver sets bRestart if needed and never clears it, so a restart asked for by the
  // node removal is kept.
  hr = UninstallDriver(wsDriver, bRestart, u"CPrintUtil::UninstallPrinterDriver(%s) requires reboot");
  if (FAILED(hr) && !bForce) return zuLog.SetResult(hr);
  std::u16string& wsPort = bPrint ? m_wsPrinterPortName : m_wsFaxPortName;
  if (!wsPort.empty()) {
    // The second argument mirrors the creation in WriteParameters: a print port is never local, a
    // fax port is local when WSD is in use.
    hr = DeletePrinterPort(wsPort, !bPrint && m_bWSDInstall);
    if (FAILED(hr)) {
      if (bPrint)
        ZU_LOG(ZuLogging::kLogError, u"DeletePrinterPort(%s) failed with error %d", wsPort.c_str(), Int(hr));
      else
        ZU_LOG(ZuLogging::kLogError, u"DeleteFaxPort failed");
      if (!bForce) return zuLog.SetResult(hr);
    }
    // Under force the name is cleared even if the port could not be deleted.
    wsPort.clear();
  }
  if (m_pFunctions[dwType]) m_pFunctions[dwType]->Reset();
  return zuLog.SetResult(bRestart ? ZU_E_DM_RESTART_REQUIRED : S_OK);
}

// Removes a printer driver and sorts the outcomes: a missing driver, a needed restart and denied
// access are logged and count as success, other failures go back to the caller. pszDenied is used
// as a format and has to contain one %s for the driver name.
HRESULT CNetworkDevice::UninstallDriver(const std::u16string& wsDriver, bool& bRestart, const WCHAR* pszDenied) {
  ZU_LOG_FUNCTION(u"ZuDeviceManager::CNetworkDevice::UninstallDriver");
  // A function that was never installed has no driver to remove.
  const HRESULT hr = wsDriver.empty() ? S_OK : CPrintUtil::UninstallPrinterDriver(wsDriver);
  if (hr == ZU_E_DM_NOT_FOUND) {
    ZU_LOG(ZuLogging::kLogWarning, u"CPrintUtil::UninstallPrinterDriver(%s) device not found", wsDriver.c_str());
  } else if (hr == ZU_E_DM_RESTART_REQUIRED) {
    ZU_LOG(ZuLogging::kLogWarning, u"CPrintUtil::UninstallPrinterDriver(%s) requires reboot", wsDriver.c_str());
    bRestart = true;
  } else if (hr == ZU_E_DM_ACCESS_DENIED) {
    ZU_LOG(ZuLogging::kLogInfo, pszDenied, wsDriver.c_str());
  } else if (FAILED(hr)) {
    ZU_LOG(ZuLogging::kLogError, u"CPrintUtil::UninstallPrinterDriver(%s) failed with error %d", wsDriver.c_str(),
           Int(hr));
    return zuLog.SetResult(hr);
  }
  return S_OK;
}

// The scanner has no queue, printer driver or port to remove, just its node. A required restart is
// returned as the result itself.
HRESULT CNetworkDevice::UninstallScan(ZuUtils::CProgressAggregator* pProgress, bool bForce) {
  ZU_LOG_FUNCTION(u"ZuDeviceManager::CNetworkDevice::UninstallScan");
  HRESULT hr = S_OK;
  if (!m_wsScannerDeviceInstanceId.empty()) {
    hr = UninstallService(m_wsScannerDeviceInstanceId, pProgress);
    if (hr == S_OK || hr == ZU_E_DM_RESTART_REQUIRED || hr == ZU_E_DM_NOT_FOUND) {
      m_wsScannerDeviceInstanceId.clear();
      if (hr == ZU_E_DM_NOT_FOUND) hr = S_OK;
    } else if (hr != ZU_E_DM_CANCELLED) {
      ZU_LOG(ZuLogging::kLogError, u"UninstallService(%s) failed", m_wsScannerDeviceInstanceId.c_str());
      // Force turns an error into success but leaves a cancel as it is. The id stays set in both
      // cases, because the node may still be there.
      if (bForce) hr = S_OK;
    }
  }
  // Reached on every path, so the function object is reset even after a failure or a cancel,
  // unlike in UninstallQueueFunction.
  if (m_pFunctions[kFunctionScan]) m_pFunctions[kFunctionScan]->Reset();
  return zuLog.SetResult(hr);
}

// Undoes InstallConfig in memory and cannot fail. The saved port number disappears when Uninstall
// deletes the device's file.
HRESULT CNetworkDevice::UninstallConfig(ZuUtils::CProgressAggregator*, bool) {
  m_wsConfigPortNumber.clear();
  if (m_pFunctions[kFunctionRest]) m_pFunctions[kFunctionRest]->Reset();
  return S_OK;
}

}  // namespace ZuDeviceManager
