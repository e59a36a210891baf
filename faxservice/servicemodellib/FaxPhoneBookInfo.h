#pragma once
// The device's fax phone book (the send dialog's speed dials).
#include <vector>

#include "faxmapping/helpers/FaxPhoneBookRecords.h"
#include "foundation/utils/Disposable.h"
#include "foundation/utils/Progress.h"
#include "platform/base/WinError.h"

namespace ZuDeviceModel {

class IFaxPhoneBookInfo : public virtual IDisposable {
 public:
  // Read afresh from the device, in book order.
  virtual HRESULT GetFaxPhoneBookEntriesFromDevice(std::vector<FaxPhoneBookEntryInfo>& entries) = 0;
  virtual HRESULT AddNewPhoneBookEntryToDevice(FaxPhoneBookEntryInfo entry, ZuUtils::IProgress* pProgress) = 0;
  virtual HRESULT DeleteAPhoneBookEntryToDevice(DWORD dwIDNumber, ZuUtils::IProgress* pProgress) = 0;
  // The URL names the entry by the argument; the document carries the record's own IDNumber.
  virtual HRESULT EditAPhoneBookEntryToDevice(DWORD dwIDNumber, FaxPhoneBookEntryInfo entry,
                                              ZuUtils::IProgress* pProgress) = 0;
};

}  // namespace ZuDeviceModel
