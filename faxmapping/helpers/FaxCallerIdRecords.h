#pragma once
// One call of the device's caller-ID log.
#include <string>

#include "platform/base/WinTypes.h"

namespace ZuDeviceModel {

struct FaxCallerIdEntry {
  std::u16string EntryName;
  std::u16string EntryNumber;
  std::u16string EntryTimeStamp;  // as the device wrote it ("MM-DD hh:mm"), not parsed
  DWORD EntryNameAbsence = 0;     // 1 private, 2 unavailable
  DWORD EntryNumberAbsence = 0;
  DWORD EntryBlockedStatus = 2;   // 1 blocked, 2 notBlocked
};

}  // namespace ZuDeviceModel
