#pragma once
// The device's block list and its junk-fax blocking.
#include <string>
#include <vector>

#include "faxmapping/helpers/FaxBlockListRecords.h"
#include "foundation/utils/Disposable.h"
#include "foundation/utils/Progress.h"
#include "platform/base/WinError.h"

namespace ZuDeviceModel {

class IFaxBlockListInfo : public virtual IDisposable {
 public:
  // Read afresh from the device, in list order.
  virtual HRESULT GetBlockedFaxNumbersFromDevice(std::vector<BlockedFaxNumberEntry>& entries) = 0;
  virtual HRESULT AddNewBlockedFaxNumberToDevice(std::u16string wsNumber, ZuUtils::IProgress* pProgress) = 0;
  // By the entry's IDNumber.
  virtual HRESULT DeleteABlockedFaxNumberToDevice(DWORD dwIDNumber, ZuUtils::IProgress* pProgress) = 0;
  // 1 enabled, 2 disabled.
  virtual HRESULT GetJunkFaxStateFromDevice(DWORD* pdwState) = 0;
  virtual HRESULT SetJunkFaxStateToDevice(DWORD dwState, ZuUtils::IProgress* pProgress) = 0;
};

}  // namespace ZuDeviceModel
