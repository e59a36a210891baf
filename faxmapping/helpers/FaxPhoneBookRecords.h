#pragma once
// The records of the device's fax phone book and of its limits.
#include <string>
#include <vector>

#include "platform/base/WinTypes.h"

namespace ZuDeviceModel {

struct FaxPhoneBookCapabilities {
  DWORD MaxEntries = 0;
  DWORD MaxNameLength = 0;
  DWORD MaxPhoneNumberLength = 0;
  DWORD MaxGroupEntries = 0;
  bool GroupEntriesSupported = false;
};

// One entry: a contact, or a group listing other entries by their numbers.
struct FaxPhoneBookEntryInfo {
  DWORD IDNumber = 0;
  std::u16string Name;
  std::u16string PhoneNumber;  // not used for a group
  bool IsGroup = false;
  std::vector<DWORD> GroupMemberIDs;
};

}  // namespace ZuDeviceModel
