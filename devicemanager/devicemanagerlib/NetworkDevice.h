#pragma once
// A device of the product reached over the network: identity and functions from its per-device file, a printer
// port, a device a search reported, or values given by hand; its address kept and rediscovered.
#include <atomic>
#include <string>

#include "devicemanager/devicemanagerlib/DeviceT.h"
#include "foundation/utils/IniFile.h"
#include "platform/functiondiscovery/FunctionDiscovery.h"

namespace ZuDiscovery {
class IDiscoveredDevice;
}
namespace ZuUtils {
class CProgressAggregator;
}

namespace ZuDeviceManager {

// Registry key (HKLM) of the TCP/IP port monitor's ports; the port name follows.
constexpr const WCHAR* kTcpPortsKey =
    u"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Corvo Standard TCP/IP Port\\Ports\\";
// The maker's full company name as the discovery component reports it.
constexpr const WCHAR* kMakerFullName = u"Corvo Development Company";

// Whether the name may name a device file: one plain file name of at most 63 characters.
bool IsDeviceFileName(const std::u16string& wsName);
// "<data folder>\NetworkDevices", computed once per process.
const std::u16string& GetNetworkDevicesFolder();
// The folder joined with the name and ".ini"; false (path untouched) for a name that names no device file.
bool GetDeviceFilePath(const std::u16string& wsName, std::u16string& wsPath);

// The device's face to Function Discovery: the instances a WSD installation's query reports.
class CFunctionDiscoveryNotificationWrapper : public IFunctionDiscoveryNotification {
 public:
  virtual ~CFunctionDiscoveryNotificationWrapper() = default;
};

// The discovery port monitor's buffers hold names of fewer characters than this.
constexpr size_t kPortFieldChars = 64;

class CNetworkDevice : public CDeviceT<INetworkDevice>, public CFunctionDiscoveryNotificationWrapper {
 public:
  // Passes the network device's search progress to the caller's progress object, which may stop it.
  class CDeviceDiscoveryProgress : public IDeviceDiscoveryCallback {
   public:
    explicit CDeviceDiscoveryProgress(ZuUtils::IProgress* pProgress) : m_pProgress(pProgress) {}
    ~CDeviceDiscoveryProgress() override = default;
    void OnAddDevice(INetworkDevice* pDevice) override;
    void OnRemoveDevice(INetworkDevice* pDevice) override;
    void OnSearchComplete() override;
    void OnSearchFailed(HRESULT hr) override;
    bool OnSearchProgress(double dPercent, DWORD dwMessageId, ...) override;

   private:
    ZuUtils::IProgress* m_pProgress;
  };

  CNetworkDevice();
  ~CNetworkDevice() override;

  // CDevice
  HRESULT Init(const WCHAR* pszIdentifier, ZuUtils::IProgress* pProgress, bool bOnlineOnly) override;
  void Clear() override;

  virtual HRESULT Init(CNetworkDevice* pOther);
  virtual HRESULT Init(ZuDiscovery::IDiscoveredDevice* pDevice, ZuUtils::IProgress* pProgress);
  virtual HRESULT InitFromFile(const WCHAR* pszPath, ZuDiscovery::IDiscoveredDevice* pDevice,
                               ZuUtils::IProgress* pProgress);
  virtual HRESULT InitFromIP(const WCHAR* pszIPAddress, const WCHAR* pszModelName, const WCHAR* pszSerialNumber);
  virtual void SetOnline(bool bOnline) { m_bOnline = bOnline; }
  virtual HRESULT InitModelName(const WCHAR* pszModelName);
  virtual void SetForceSearchByAddress(bool bForce) { m_bForceSearchByAddress = bForce; }
  virtual HRESULT SetFunctionsManually();
  virtual void UpdateInstanceID(std::u16string wsDeviceInstanceId);

  // IDevice
  bool IsInstalled() override;
  bool IsOnline() override { return m_bOnline; }
  DWORD GetConnectionType() override { return kConnectionNetwork; }
  HRESULT Refresh(ZuUtils::IProgress* pProgress) override;
  HRESULT Install(ZuUtils::IProgress* pProgress) override;
  HRESULT Uninstall(ZuUtils::IProgress* pProgress, bool bFlag) override;
  bool IsWSDDevice() override { return false; }

  // INetworkDevice
  const std::u16string& GetIPAddress() override { return m_wsIPAddress; }
  const std::u16string& GetHostName() override { return m_wsHostName; }
  const std::u16string& GetGUID() override { return m_wsGUID; }
  const std::u16string& GetMAC() override { return m_wsMAC; }
  DWORD GetNetworkType() override { return m_dwNetworkType; }
  HRESULT SetIPAddress(const std::u16string& wsAddress) override;
  HRESULT SetHostName(const std::u16string& wsHostName) override;
  void SetMulticastEnabled(bool bEnabled) override;
  HRESULT UpdateDeviceInfo(std::u16string wsUuid) override;
  bool GetMulticastEnabled() override { return m_bMulticastEnabled; }
  void SetDefaultToSearchByIP(bool bByIP) override { m_bDefaultToSearchByIP = bByIP; }
  bool GetDefaultToSearchByIP() override { return m_bDefaultToSearchByIP; }
  void SetDiscovered(bool bDiscovered) override { m_bDiscovered = bDiscovered; }
  bool IsDiscovered() override { return m_bDiscovered; }
  bool IsWsdInstall() override { return m_bWSDInstall; }
  bool CheckWSDPrinterOnline() override;
  DWORD GetWSDOnlineState() override { return m_dwWSDOnlineState; }

  // The device file (non-virtual).
  bool LoadDeviceInfo();
  bool SaveDeviceInfo();
  bool LoadPrinterInfo();
  bool LoadFaxInfo();
  bool LoadScannerInfo();
  bool LoadConfigInfo();
  bool SavePrinterInfo();

  // IFunctionDiscoveryNotification (the reference count never destroys the device).
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE OnUpdate(QueryUpdateAction action, FDQUERYCONTEXT context,
                                     IFunctionInstance* pInstance) override;
  HRESULT STDMETHODCALLTYPE OnError(HRESULT hr, FDQUERYCONTEXT context, const WCHAR* pszProvider) override;
  HRESULT STDMETHODCALLTYPE OnEvent(DWORD dwEventID, FDQUERYCONTEXT context, const WCHAR* pszProvider) override;

  // Installation: the names it derives from the device.
  std::u16string GetInstallName() const;
  std::u16string GetHardwareId(const WCHAR* pszKind) const;
  std::u16string GetPrinterPortName() const;
  const std::u16string& GetPrinterDeviceInstanceId() const { return m_wsPrinterDeviceInstanceId; }
  const std::u16string& GetFaxDeviceInstanceId() const { return m_wsFaxDeviceInstanceId; }
  const std::u16string& GetScannerDeviceInstanceId() const { return m_wsScannerDeviceInstanceId; }
  const std::u16string& GetPrinterPort() const { return m_wsPrinterPortName; }
  const std::u16string& GetFaxPortName() const { return m_wsFaxPortName; }

  bool GetOffSubNet() const { return m_bOffSubNet; }
  bool GetForceSearchByAddress() const { return m_bForceSearchByAddress; }
  const std::u16string& GetDeviceFileName() const { return m_wsIniFileName; }

 protected:
  // The file named after the identifier; a name that names no file is read as a missing file.
  HRESULT InitFromNamedFile(const std::u16string& wsName, ZuDiscovery::IDiscoveredDevice* pDevice,
                            ZuUtils::IProgress* pProgress);
  // An empty path reads as a missing file and leaves the device without a file.
  HRESULT InitFromFileCore(const std::u16string& wsPath, ZuDiscovery::IDiscoveredDevice* pDevice,
                           ZuUtils::IProgress* pProgress);
  HRESULT InitFromPort(const std::u16string& wsPort, ZuUtils::IProgress* pProgress);
  void TakeAddress(ZuDiscovery::IDiscoveredDevice* pDevice);
  void InitFromReport(ZuDiscovery::IDiscoveredDevice* pDevice);
  void CreateFunction(DWORD dwType, const std::u16string& wsFriendlyName, const std::u16string& wsDriverName,
                      const std::u16string& wsAddress);
  void DestroyFunction(DWORD dwType);
  void BuildContainerID();
  HRESULT SaveAndReinit();
  // Whether the queue of the WSD printer name names its device node (kept as the printer's node).
  bool IsWsdPrinterReady();

  // Installation and removal, function by function.
  enum class ParameterWriter { Print, Fax, Scan };
  HRESULT InstallPrint(const std::u16string& wsInstallName, ZuUtils::CProgressAggregator* pProgress);
  HRESULT InstallScan(const std::u16string& wsInstallName, ZuUtils::CProgressAggregator* pProgress);
  HRESULT InstallFax(const std::u16string& wsInstallName, ZuUtils::CProgressAggregator* pProgress);
  HRESULT InstallConfig(const std::u16string& wsInstallName, ZuUtils::CProgressAggregator* pProgress);
  HRESULT UninstallPrint(ZuUtils::CProgressAggregator* pProgress, bool bForce);
  HRESULT UninstallScan(ZuUtils::CProgressAggregator* pProgress, bool bForce);
  HRESULT UninstallFax(ZuUtils::CProgressAggregator* pProgress, bool bForce);
  HRESULT UninstallConfig(ZuUtils::CProgressAggregator* pProgress, bool bForce);
  HRESULT InstallService(const WCHAR* pszDeviceName, const GUID* pClassGuid, const std::u16string& wsHardwareId,
                         ParameterWriter writer, std::u16string& wsDeviceInstanceId, ZuUtils::IProgress* pProgress);
  HRESULT UninstallService(const std::u16string& wsDeviceInstanceId, ZuUtils::IProgress* pProgress);
  // The fax or scan node installed when the device has none, then its section written and read back.
  HRESULT InstallSection(const WCHAR* pszDeviceName, const GUID* pClassGuid, const WCHAR* pszKind,
                         ParameterWriter writer, std::u16string& wsDeviceInstanceId, ZuUtils::IProgress* pProgress,
                         const WCHAR* pszSection, bool (CNetworkDevice::*pLoad)());
  // A driver that is not found or in use is no failure; a restart request is remembered.
  HRESULT UninstallDriver(const std::u16string& wsDriver, bool& bRestart, const WCHAR* pszDenied);
  HRESULT WriteParameters(ParameterWriter writer, PVOID hDevInfo, PVOID pDevInfoData);
  HRESULT CreatePrinterPort(const std::u16string& wsPortName, bool bLocal);
  HRESULT DeletePrinterPort(const std::u16string& wsPortName, bool bLocal);
  HRESULT SetPrinterContainerID(const std::u16string& wsQueueName);
  // The queue of the function with its driver: jobs purged, node, driver and port removed.
  HRESULT UninstallQueueFunction(DWORD dwType, ZuUtils::CProgressAggregator* pProgress, bool bForce);
  // WSD printing.
  HRESULT InstallWSDPrint(ZuUtils::IProgress* pProgress);
  HRESULT GetPrinterFunctionInstancePointer();
  HRESULT DoWsdInstall(IFunctionInstance* pInstance);
  void UpdatePrinterInstance();
  HRESULT UpdateWSDIPAddress();
  HRESULT UninstallWSDPrint(bool bForce, bool bKeepDriver);
  bool DeleteWSDInstance();
  HRESULT DeleteWSDOfflineDevice(bool bKeepMigrationEntry);
  HRESULT DeleteThisDevicesWSDQueue();

  // Function Discovery notification state: "FDOperationSuccess", "FDOperationTimedOut", "FDOperationCancelled",
  // "FDUnknownErrorEvent".
  HANDLE m_hFDEvents[4] = {};
  ZuUtils::CProgressAggregator* m_pWSDProgress = nullptr;
  std::atomic<ULONG> m_ulNotifyRefs{1};
  std::u16string m_wsWSDPrinterName;
  bool m_bRemovalInProgress = false;
  ZuUtils::CIniFile m_IniFile;
  // The file's path as given to the INI file object; empty while the device has no file.
  std::u16string m_wsIniFileName;
  bool m_bOnline = false;
  std::u16string m_wsGUID;
  std::u16string m_wsMAC;
  std::u16string m_wsHostName;
  std::u16string m_wsIPAddress;
  DWORD m_dwNetworkType = 0;
  bool m_bOffSubNet = false;
  bool m_bMulticastEnabled = true;
  bool m_bDefaultToSearchByIP = true;
  bool m_bForceSearchByAddress = false;
  bool m_bDiscovered = true;
  bool m_bWSDInstall = false;
  bool m_bWSDAddressUpdate = false;
  bool m_bWSDPrinterReady = false;
  bool m_bWSDOnline = false;
  DWORD m_dwWSDOnlineState = 0xFFFFFFFF;
  IFunctionInstanceCollection* m_pFunctionInstanceCollection = nullptr;
  std::u16string m_wsPreviousQueueName;
  std::u16string m_wsPrinterDeviceInstanceId;
  std::u16string m_wsPrinterPortName;
  std::u16string m_wsFaxDeviceInstanceId;
  std::u16string m_wsFaxPortName;
  std::u16string m_wsScannerDeviceInstanceId;
  std::u16string m_wsConfigPortNumber;
};

}  // namespace ZuDeviceManager
