#pragma once
// A network printer that Windows installed through WSD, without a device file: identity and functions from its
// print queue, its device node and Function Discovery.
#include <string>
#include <vector>

#include "devicemanager/devicemanagerlib/DevNode.h"
#include "devicemanager/devicemanagerlib/NetworkDevice.h"

namespace ZuDeviceManager {

// The type URIs that WSD print and scan devices announce.
constexpr const WCHAR* kWSDPrintDeviceType = u"http://schemas.microsoft.com/windows/2006/08/wdp/print/PrintDeviceType";
constexpr const WCHAR* kWSDScanDeviceType = u"http://schemas.microsoft.com/windows/2006/08/wdp/scan/ScanDeviceType";

// One print queue: its name and port.
struct PrinterQueue {
  std::u16string wsPrinterName;
  std::u16string wsPortName;
};
// The local, connected and network queues (empty when the spooler lists none or fails).
std::vector<PrinterQueue> EnumPrinterQueues();
// For a queue of the product on a WSD port: its device node and driver name (empty when missing). False for any
// other queue.
bool ReadWSDQueue(const PrinterQueue& queue, std::u16string& wsInstanceId, std::u16string& wsDriverName);

class CWSDNetworkDevice : public CNetworkDevice {
 public:
  CWSDNetworkDevice() = default;
  ~CWSDNetworkDevice() override = default;

  // Finds the WSD queue of the product whose device has that serial number or whose port has that name.
  HRESULT Init(const WCHAR* pszIdentifier, ZuUtils::IProgress* pProgress, bool bOnlineOnly) override;
  void Clear() override;
  virtual HRESULT Init(CDevNode node, ZuUtils::IProgress* pProgress);
  virtual HRESULT Init(const WCHAR* pszIdentifier, ZuUtils::IProgress* pProgress);
  virtual void SetPrinterName(const WCHAR* psz) { m_wsPrinterName = psz ? psz : u""; }
  virtual void SetDriverName(const WCHAR* psz) { m_wsDriverName = psz ? psz : u""; }
  virtual void SetModelName(const WCHAR* psz) { m_wsModelName = psz ? psz : u""; }
  virtual void SetPortName(const WCHAR* psz) { m_wsPortName = psz ? psz : u""; }
  virtual std::u16string GetPortName() { return m_wsPortName; }
  virtual std::u16string GetPrinterName() { return m_wsPrinterName; }
  virtual std::u16string GetDriverName() { return m_wsDriverName; }

  bool IsInstalled() override { return m_bInstalled; }
  HRESULT Install(ZuUtils::IProgress*) override {
    return m_bInstalled ? ZU_E_DM_ALREADY_INSTALLED : ZU_E_DM_FUNCTION_MISSING;
  }
  bool IsWSDDevice() override { return true; }
  // Removes the print installation (WSD) and resets the scan function; 0x83E8FAFB when not installed.
  HRESULT Uninstall(ZuUtils::IProgress* pProgress, bool bFlag) override;

  const std::vector<std::u16string>& GetSupportedTypes() const { return m_SupportedTypes; }

 protected:
  void GetWSDSerialNumber(const CDevNode& node);
  std::u16string GetDeviceGUID(const std::u16string& wsPrinterName);
  std::vector<std::u16string> FindDeviceSupportedService();
  void LoadWSDFunctions();
  HRESULT GetWSDDevice(const WCHAR* pszIdentifier, ZuUtils::IProgress* pProgress);
  HRESULT UninstallPrint(bool bFlag);
  HRESULT UninstallScan();

  std::u16string m_wsPrinterName;
  std::u16string m_wsDriverName;
  std::u16string m_wsPortName;
  std::vector<std::u16string> m_SupportedTypes;
  bool m_bInstalled = false;
};

}  // namespace ZuDeviceManager
