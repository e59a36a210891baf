#pragma once
// Operations over print queues: from a queue to its device and back, the queue's printer data and jobs, and the
// removal of jobs, drivers and port monitors. Every operation returns an HRESULT of the device manager
// (DeviceManagerLib.h), 0 on success, and writes its out argument only on success. Spooler calls go through
// ZuWinApi::g_pSpoolerApi; FindInstanceID needs the library started for USB queues.
#include <string>
#include <vector>

#include "platform/base/WinTypes.h"

namespace ZuDeviceManager {

class CPrintUtil {
 public:
  CPrintUtil() = delete;

  // The first local queue whose "PnPData"/"DeviceInstanceId" equals the identifier (ZU_E_DM_NOT_FOUND: none).
  static HRESULT FindPrinterName(const std::u16string& wsDeviceInstanceId, std::u16string& wsPrinterName);
  // One REG_SZ printer data value: ZU_E_DM_INVALID_ARG for an empty argument or a queue that cannot be opened,
  // ZU_E_DM_ACCESS_DENIED, ZU_E_DM_VALUE_NOT_FOUND, ZU_E_DM_WRONG_TYPE, ZU_E_DM_OUTOFMEMORY, else
  // ZU_E_DM_FAILURE. A trailing zero character is not part of the text.
  static HRESULT GetPrinterDataValue(const std::u16string& wsPrinterName, const std::u16string& wsKeyName,
                                     const std::u16string& wsValueName, std::u16string& wsValue);
  // Writes "PnPData"/"DeviceContainerID" (16 bytes, REG_BINARY).
  static HRESULT SetPrinterDataValue(const std::u16string& wsPrinterName, const GUID& containerId);
  // A device parameter of the queue's device node: the printer-data failure when the queue names no node,
  // ZU_E_DM_FAILURE when the node or the value is missing.
  static HRESULT FindDeviceParameter(const std::u16string& wsPrinterName, const std::u16string& wsValueName,
                                     std::u16string& wsValue);
  // The queue's device identifier text: "<instance part of the USB device>:USB" or "<serial number>:NW". 0
  // whenever the device instance identifier can be read; the out text is never cleared.
  static HRESULT FindInstanceID(const std::u16string& wsPrinterName, std::u16string& wsDeviceID);
  // The queue's job identifiers in decimal, in the spooler's order. The list is emptied first; a queue that
  // cannot be opened for administration gives 0 and no identifier.
  static HRESULT FindPrintJobIDs(const std::u16string& wsPrinterName, std::vector<std::u16string>& jobIDs);
  // Purges the queue up to 10 times, waiting up to 10 s after each purge for it to empty.
  static HRESULT DeleteAllPrintJobs(const std::u16string& wsPrinterName);
  // Deletes the driver (up to 5 attempts while in use), its port monitor, and its folder in the driver store.
  static HRESULT UninstallPrinterDriver(const std::u16string& wsDriverName);
  // 0 also for a monitor that is not installed.
  static HRESULT UninstallMonitor(const std::u16string& wsMonitorName);
  // Whether the port belongs to the "WSD Port Monitor".
  static bool IsWSDPrinter(std::u16string wsPortName);
};

}  // namespace ZuDeviceManager
