#pragma once
// The device's fax forwarding: mode, target number and daily window.
#include <string>
#include <utility>
#include <vector>

#include "faxmapping/helpers/FaxConfigRecords.h"
#include "foundation/utils/Disposable.h"
#include "foundation/utils/Progress.h"
#include "platform/base/WinError.h"

namespace ZuDeviceModel {

class IFaxForwardingInfo : public virtual IDisposable {
 public:
  virtual HRESULT GetFaxForwardingInfoFromDevice(FaxForwardingData* pData) = 0;
  // Sends the settings with HTTP PUT; the times go out in whole seconds, zone 0.
  virtual HRESULT SaveFaxForwardingInfoToDevice(FaxForwardingData data, ZuUtils::IProgress* pProgress) = 0;
  // The (value, text) rows of the forwarding modes; the device is not asked.
  virtual HRESULT GetFaxRecieveForwardDisplay(std::vector<std::pair<DWORD, std::u16string>>& table) = 0;
};

}  // namespace ZuDeviceModel
