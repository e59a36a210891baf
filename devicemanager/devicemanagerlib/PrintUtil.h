#pragma once
// The device manager's operations over print queues that the print path and the status monitor call. Every
// operation returns an HRESULT of the device manager (DeviceManagerLib.h), 0 on success, and writes its out
// argument only on success. Spooler calls go through ZuWinApi::g_pSpoolerApi.
#include <string>
#include <vector>

#include "platform/base/WinTypes.h"

namespace ZuDeviceManager {

class CPrintUtil {
 public:
  CPrintUtil() = delete;

  // One REG_SZ printer data value: ZU_E_DM_INVALID_ARG for an empty argument or a queue that cannot be opened,
  // ZU_E_DM_ACCESS_DENIED, ZU_E_DM_VALUE_NOT_FOUND, ZU_E_DM_WRONG_TYPE, ZU_E_DM_OUTOFMEMORY, else
  // ZU_E_DM_FAILURE. A trailing zero character is not part of the text.
  static HRESULT GetPrinterDataValue(const std::u16string& wsPrinterName, const std::u16string& wsKeyName,
                                     const std::u16string& wsValueName, std::u16string& wsValue);
  // A device parameter of the queue's device node ("PnPData"/"DeviceInstanceId"): the printer-data failure when
  // the queue names no node, ZU_E_DM_FAILURE when the node or the value is missing.
  static HRESULT FindDeviceParameter(const std::u16string& wsPrinterName, const std::u16string& wsValueName,
                                     std::u16string& wsValue);
  // The queue's job identifiers in decimal, in the spooler's order. The list is emptied first; a queue that
  // cannot be opened for administration gives 0 and no identifier.
  static HRESULT FindPrintJobIDs(const std::u16string& wsPrinterName, std::vector<std::u16string>& jobIDs);
  // The queue's device identifier text ("<serial>:USB"): for a "USBPRINT" node the instance part of its
  // grandparent, while the library is started; nothing for other nodes (the stand-in has no per-device files of
  // network devices). 0 whenever the device instance identifier can be read; the out text is never cleared.
  static HRESULT FindInstanceID(const std::u16string& wsPrinterName, std::u16string& wsDeviceID);
};

}  // namespace ZuDeviceManager
