#pragma once
// The identifier of a device as the subsystems pass it in text: "<value>:<connection>", for example ABC123:USB or
// 127.0.0.7:NW. Set also reads a printer port ("USB001:PRINTERPORT"), a quoted value for values that hold ":"
// themselves ("\"fe80::1\":NW"), and ignores anything after a ";" behind the connection text.
#include <string>

#include "platform/base/WinTypes.h"

namespace ZuUtils {

// The connection kinds of the device manager.
enum ZuIOType : DWORD {
  ZU_IO_TYPE_NOT_SET = 0,
  ZU_IO_TYPE_USB = 1,
  ZU_IO_TYPE_NETWORK = 2,
  ZU_IO_TYPE_BLUETOOTH = 4,
  ZU_IO_TYPE_ANY = 7,
};

class CZuDeviceID {
 public:
  CZuDeviceID();
  virtual ~CZuDeviceID();

  // "USB", "NW", "BT", "*"; "!" for 0 and every number without a text.
  std::u16string GetIOTypeString() const;
  // The value, ":" and the connection text; the quoted value is not part of it.
  std::u16string Get() const;
  // Parses the text into the fields (value, quoted value and type are all replaced) and returns IsValid. Bad
  // text gives false and leaves no value and type 0.
  bool Set(const std::u16string& wsText);
  // A connection type and a value (or a quoted value).
  bool IsValid() const;

  std::u16string m_wsValue;
  std::u16string m_wsQuotedValue;
  ZuIOType m_IOType;
};

}  // namespace ZuUtils
