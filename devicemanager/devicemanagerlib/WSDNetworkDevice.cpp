/*
 * Recognises the product's printers installed through Web Services for Devices, starting from the
 * print queues of the system. GetWSDDevice goes through the queues, ReadWSDQueue drops the foreign
 * ones, and Init completes each candidate with data from the Function Discovery instances. The
 * steps hand values on through members: the queue's names are set before Init, and the device's
 * GUID is set before its services are looked up. Uninstall then removes the print and scan
 * functions that were loaded.
 */
#include "devicemanager/devicemanagerlib/WSDNetworkDevice.h"

#include <new>

#include "devicemanager/devicemanagerlib/FunctionDiscoveryWalk.h"
#include "devicemanager/devicemanagerlib/InstallSteps.h"
#include "devicemanager/devicemanagerlib/PrintUtil.h"
#include "foundation/logging/Logging.h"
#include "foundation/utils/PrintUtil.h"
#include "foundation/utils/ProgressAggregator.h"
#include "foundation/winapi/SpoolerApi.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::DeviceManagerLib);

namespace ZuDeviceManager {

std::vector<PrinterQueue> EnumPrinterQueues() {
  std::vector<PrinterQueue> queues;
  if (ZuWinApi::g_pSpoolerApi == nullptr) return queues;
  constexpr DWORD kFlags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS | PRINTER_ENUM_NETWORK;
  DWORD cbNeeded = 0;
  DWORD nReturned = 0;
  // The first call passes no buffer and only asks for the size needed.
  ZuWinApi::g_pSpoolerApi->EnumPrintersW(kFlags, nullptr, 5, nullptr, 0, &cbNeeded, &nReturned);
  if (cbNeeded == 0) return queues;
  std::vector<BYTE> buffer(cbNeeded);
  // Fails if, for example, the list has outgrown the buffer since the first call; the caller then
  // sees no queues.
  if (!ZuWinApi::g_pSpoolerApi->EnumPrintersW(kFlags, nullptr, 5, buffer.data(), cbNeeded, &cbNeeded, &nReturned))
    return queues;
  const auto* pPrinters = reinterpret_cast<const PRINTER_INFO_5W*>(buffer.data());
  // The records point to strings inside the buffer, so the texts are copied before it goes. The
  // size test keeps the loop within the buffer whatever count is returned.
  for (DWORD i = 0; i < nReturned && (i + 1) * sizeof(PRINTER_INFO_5W) <= buffer.size(); ++i)
    queues.push_back({pPrinters[i].pPrinterName ? pPrinters[i].pPrinterName : u"",
                      pPrinters[i].pPortName ? pPrinters[i].pPortName : u""});
  return queues;
}

// True only for a WSD queue whose hardware ID is the product's and whose device instance ID can be
// read. The driver name is optional and is empty when it can't be read.
bool ReadWSDQueue(const PrinterQueue& queue, std::u16string& wsInstanceId, std::u16string& wsDriverName) {
  if (!CPrintUtil::IsWSDPrinter(queue.wsPortName)) return false;
  std::u16string wsHardwareId;
  if (CPrintUtil::GetPrinterDataValue(queue.wsPrinterName, u"PnPData", u"HardwareID", wsHardwareId) != S_OK ||
      !ZuUtils::CPrintUtils::IsThisMydevice(wsHardwareId))
    return false;
  if (CPrintUtil::GetPrinterDataValue(queue.wsPrinterName, u"PnPData", u"DeviceInstanceId", wsInstanceId) != S_OK)
    return false;
  wsDriverName.clear();
  CPrintUtil::GetPrinterDataValue(queue.wsPrinterName, u"DsSpooler", u"driverName", wsDriverName);
  return true;
}

void CWSDNetworkDevice::Clear() {
  CNetworkDevice::Clear();
  m_wsPortName.clear();
  m_bInstalled = false;
}

HRESULT CWSDNetworkDevice::Init(CDevNode node, ZuUtils::IProgress*) {
  ZU_LOG_FUNCTION(u"ZuDeviceManager::CWSDNetworkDevice::Init");
  m_bInstalled = true;
  try {
    std::u16string wsPart;
    if (!node.GetDeviceIDPart(wsPart)) return zuLog.SetResult(ZU_E_DM_INVALID_ARG);
    // Has to come first: it sets m_wsGUID, by which the next call recognises the device.
    GetWSDSerialNumber(node);
    m_SupportedTypes = FindDeviceSupportedService();
    // A device that is not found or lists no types is treated as a printer, since it was reached
    // through a print queue.
    if (m_SupportedTypes.empty()) m_SupportedTypes.push_back(kWSDPrintDeviceType);
    std::u16string wsId;
    // The ID is not used further; a node without one is refused before any function is created.
    if (!node.GetDeviceID(wsId)) return zuLog.SetResult(ZU_E_DM_INVALID_ARG);
    LoadWSDFunctions();
    return S_OK;
  } catch (const std::bad_alloc&) {
    return zuLog.SetResult(ZU_E_DM_OUTOFMEMORY);
  }
}

void CWSDNetworkDevice::GetWSDSerialNumber(const CDevNode& node) {
  node.GetEnumValue(u"ContainerID", m_wsContainerID);
  // The container ID comes in braces: "{ab-cd}" becomes "urn:uuid:ab-cd". Fewer than three
  // characters can't hold braces and content, so the GUID is then looked up by the printer's name.
  if (m_wsContainerID.size() < 3)
    m_wsGUID = GetDeviceGUID(m_wsPrinterName);
  else
    m_wsGUID = u"urn:uuid:" + m_wsContainerID.substr(1, m_wsContainerID.size() - 2);
  // The callback returns true to go on to the next instance and false once the device is found.
  // Only a device found here is marked online, and the first of its addresses is used.
  ForEachPnPInstance([this](IPropertyStore* pStore) {
    std::u16string wsIdentity;
    if (!ReadPropertyText(pStore, PKEY_PNPX_GlobalIdentity, wsIdentity) || !EqualsNoCase(wsIdentity, m_wsGUID))
      return true;
    m_bOnline = true;
    m_wsSerialNumber.clear();
    ReadPropertyText(pStore, PKEY_PNPX_SerialNumber, m_wsSerialNumber);
    const std::vector<std::u16string> addresses = ReadPropertyList(pStore, PKEY_PNPX_IpAddress);
    if (!addresses.empty()) m_wsIPAddress = addresses[0];
    return false;
  });
}

// Finds the GUID by the friendly name, case ignored; the result is empty when no instance bears
// that name.
std::u16string CWSDNetworkDevice::GetDeviceGUID(const std::u16string& wsPrinterName) {
  std::u16string wsGUID;
  ForEachPnPInstance([&](IPropertyStore* pStore) {
    std::u16string wsName;
    if (!ReadPropertyText(pStore, PKEY_Device_FriendlyName, wsName) || !EqualsNoCase(wsName, wsPrinterName))
      return true;
    ReadPropertyText(pStore, PKEY_PNPX_GlobalIdentity, wsGUID);
    return false;
  });
  return wsGUID;
}

std::vector<std::u16string> CWSDNetworkDevice::FindDeviceSupportedService() {
  std::vector<std::u16string> types;
  ForEachPnPInstance([&](IPropertyStore* pStore) {
    std::u16string wsIdentity;
    if (!ReadPropertyText(pStore, PKEY_PNPX_GlobalIdentity, wsIdentity) || !EqualsNoCase(wsIdentity, m_wsGUID))
      return true;
    m_bOnline = true;
    types = ReadPropertyList(pStore, PKEY_PNPX_Types);
    // Goes on when the matching instance lists no types, as a further instance with the same
    // identity may have them.
    return types.empty();
  });
  return types;
}

void CWSDNetworkDevice::LoadWSDFunctions() {
  for (const std::u16string& wsType : m_SupportedTypes) {
    if (wsType == kWSDPrintDeviceType)
      CreateFunction(kFunctionPrint, m_wsPrinterName, m_wsDriverName, m_wsIPAddress);
    else if (wsType == kWSDScanDeviceType)
      CreateFunction(kFunctionScan, m_wsPrinterName, m_wsDriverName, m_wsIPAddress);
  }
  // Created for every device, whatever types it reports; types other than print and scan are
  // passed over above.
  CreateFunction(kFunctionRest, m_wsPrinterName, m_wsDriverName, m_wsIPAddress);
}

HRESULT CWSDNetworkDevice::GetWSDDevice(const WCHAR* pszIdentifier, ZuUtils::IProgress* pProgress) {
  ZU_LOG_FUNCTION_ARGS(u"ZuDeviceManager::CWSDNetworkDevice::GetWSDDevice", u"%s", pszIdentifier);
  const std::vector<PrinterQueue> queues = EnumPrinterQueues();
  if (queues.empty()) return zuLog.SetResult(ZU_E_DM_NOT_FOUND);
  ZuUtils::CProgressAggregator progress(pProgress, static_cast<DWORD>(queues.size()));
  for (const PrinterQueue& queue : queues) {
    std::u16string wsInstanceId, wsDriver, wsModel;
    if (!ReadWSDQueue(queue, wsInstanceId, wsDriver)) continue;
    CPrintUtil::GetPrinterDataValue(queue.wsPrinterName, u"PrinterDriverData", u"Model", wsModel);
    // Set before Init, which reads the printer name to find the GUID and all the names to create
    // the functions.
    m_wsDriverName = wsDriver;
    m_wsPrinterName = queue.wsPrinterName;
    m_wsModelName = wsModel;
    m_wsPortName = queue.wsPortName;
    const HRESULT hr = Init(CDevNode(wsInstanceId), nullptr);
    // The identifier may be a serial number or a port name. The comparison is made even after a
    // failed Init, but such a match is reported as not found.
    if (EqualsNoCase(m_wsSerialNumber, pszIdentifier) || EqualsNoCase(m_wsPortName, pszIdentifier)) {
      m_bInstalled = true;
      return zuLog.SetResult(hr == S_OK ? S_OK : ZU_E_DM_NOT_FOUND);
    }
    if (hr == ZU_E_DM_OUTOFMEMORY || hr == ZU_E_DM_CANCELLED) break;
    if (hr == S_OK && !progress.NextStep(0)) break;
  }
  return zuLog.SetResult(ZU_E_DM_NOT_FOUND);
}

HRESULT CWSDNetworkDevice::Init(const WCHAR* pszIdentifier, ZuUtils::IProgress* pProgress) {
  if (pszIdentifier == nullptr || *pszIdentifier == 0) return ZU_E_DM_INVALID_ARG;
  m_bInstalled = true;
  try {
    return GetWSDDevice(pszIdentifier, pProgress);
  } catch (const std::bad_alloc&) {
    return ZU_E_DM_OUTOFMEMORY;
  }
}

// The third argument has no effect here: offline devices are accepted too.
HRESULT CWSDNetworkDevice::Init(const WCHAR* pszIdentifier, ZuUtils::IProgress* pProgress, bool) {
  return Init(pszIdentifier, pProgress);
}

HRESULT CWSDNetworkDevice::UninstallPrint(bool bFlag) {
  return UninstallWSDPrint(bFlag, false);
}

// Only resets the function object, and succeeds when there is none.
HRESULT CWSDNetworkDevice::UninstallScan() {
  if (m_pFunctions[kFunctionScan]) m_pFunctions[kFunctionScan]->Reset();
  return S_OK;
}

HRESULT CWSDNetworkDevice::Uninstall(ZuUtils::IProgress* pProgress, bool bFlag) {
  ZU_LOG_FUNCTION(u"ZuDeviceManager::CWSDNetworkDevice::Uninstall");
  try {
    if (!m_bInstalled) return zuLog.SetResult(ZU_E_DM_NO_FUNCTION);
    if (pProgress != nullptr && !pProgress->SetMessage(6)) return zuLog.SetResult(ZU_E_DM_CANCELLED);
    // Print is removed before scan. The REST function is not in the list, so a device with nothing
    // else returns S_OK at once.
    std::vector<DWORD> removals;
    if (HasFunction(kFunctionPrint)) removals.push_back(kFunctionPrint);
    if (HasFunction(kFunctionScan)) removals.push_back(kFunctionScan);
    if (removals.empty()) return S_OK;
    bool bRestart = false;
    const HRESULT hr = RunSteps(
        pProgress, removals,
        [&](DWORD dwType, ZuUtils::CProgressAggregator*) {
          return dwType == kFunctionPrint ? UninstallPrint(bFlag) : UninstallScan();
        },
        bRestart);
    // A restart asked for by any step takes precedence over the result of the run.
    return zuLog.SetResult(bRestart ? ZU_E_DM_RESTART_REQUIRED : hr);
  } catch (const std::bad_alloc&) {
    return zuLog.SetResult(ZU_E_DM_OUTOFMEMORY);
  }
}

}  // namespace ZuDeviceManager
