#pragma once
// The records of the device's fax activity log and of its limits.
#include <string>

#include "platform/base/WinTypes.h"

namespace ZuDeviceModel {

struct FaxLogCapabilities {
  DWORD MaxFaxEntryID = 0;
  DWORD MaxPhoneNumberLength = 0;
  DWORD MaxNumPages = 0;
  DWORD MaxCallerIDLength = 0;
  DWORD MaxCallStationIDLength = 0;
  std::u16string ClearableUrl;
};

// One logged fax session. Enumerated fields count from 1 in schema order, 0 for none.
struct FaxLogEntry {
  LONGLONG FaxEntryID = 0;
  LONGLONG DownloadID = 0;  // the entry's FaxEntryID when the device gives none (list reads only)
  DWORD SessionType = 0;    // 1 send, 2 receive, ...
  std::u16string PhoneNumber;
  LONGLONG NumPages = 0;
  DWORD ResultCode = 0;
  // Year 1601, every other field 1, until the device gives a start time.
  SYSTEMTIME StartTime = {1601, 1, 1, 1, 1, 1, 1, 1};
  std::u16string Text;  // not read; stays empty
  bool ColorInJob = false;
  bool RedialPending = false;
  std::u16string CallerID;
  std::u16string CallStationID;
  DWORD ArchiveStatus = 0;  // 1 saved, 2 notSaved, 3 notApplicable
};

}  // namespace ZuDeviceModel
