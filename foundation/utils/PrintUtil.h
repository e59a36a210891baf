#pragma once
// Operations over the print spooler that the print path, the status monitor, the send dialog and the device
// manager share. Every spooler call goes through ZuWinApi::g_pSpoolerApi.
#include "platform/base/WinTypes.h"

#include <string>

namespace ZuUtils {

class CPrintUtils {
 public:
  CPrintUtils() = delete;

  // The monitor that owns the port (names compared without regard to case). S_OK also when the port is missing,
  // has no monitor or the second enumeration fails: the out string is then untouched, so test it too. E_FAIL
  // without a spooler wrapper, E_OUTOFMEMORY, or the first enumeration's error as an HRESULT.
  static HRESULT GetMonitorNameFromPortName(std::u16string wsPortName, std::u16string& wsMonitorName);

  // Whether the Plug and Play hardware identifier names this installation's model: the part after its first
  // backslash (or the whole identifier) equals [DeviceInfo] HardwareID without regard to case. The configured
  // value is cached for the process and read again while the cache is empty.
  static bool IsThisMydevice(std::u16string wsHardwareID);

  // One REG_SZ value of the queue's printer data, as a Win32 error: 0 (the value in wsValue), 87 for an empty
  // argument or a queue that cannot be opened, 2 missing, 5 access denied, 160 not text, 8 out of memory, 1 any
  // other failure. wsValue is written only on success.
  static DWORD GetPrinterDataValue(std::u16string wsPrinterName, std::u16string wsKeyName,
                                   std::u16string wsValueName, std::u16string& wsValue);
};

}  // namespace ZuUtils
