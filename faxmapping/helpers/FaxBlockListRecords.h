#pragma once
// The records of the device's block list and of its limits.
#include <string>

#include "platform/base/WinTypes.h"

namespace ZuDeviceModel {

struct FaxBlockListCapabilities {
  DWORD MaxEntries = 0;
  DWORD MaxNumberLength = 0;
};

// One blocked number.
struct BlockedFaxNumberEntry {
  std::u16string Number;
  DWORD Match = 0;     // 1 matchCSID, 2 matchCID, 3 matchAny; 0 for none or another token
  DWORD IDNumber = 0;  // the entry's number on the device, by which it is deleted
};

}  // namespace ZuDeviceModel
