#pragma once
// The device's caller-ID log.
#include <vector>

#include "faxmapping/helpers/FaxCallerIdRecords.h"
#include "foundation/utils/Disposable.h"
#include "platform/base/WinError.h"

namespace ZuDeviceModel {

class IFaxCallerIdInfo : public virtual IDisposable {
 public:
  // Reads the list from the device on every call, in the device's order.
  virtual HRESULT GetFaxCallerIdEntries(std::vector<FaxCallerIdEntry>* pEntries) = 0;
};

}  // namespace ZuDeviceModel
