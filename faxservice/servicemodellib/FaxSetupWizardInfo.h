#pragma once
// The device's basic fax settings, as the fax setup wizard reads and writes them.
#include "faxmapping/helpers/FaxConfigRecords.h"
#include "foundation/utils/Disposable.h"
#include "foundation/utils/Progress.h"
#include "platform/base/WinError.h"

namespace ZuDeviceModel {

class IFaxSetupWizardInfo : public virtual IDisposable {
 public:
  // Fills the fields the device gives; the others are left as they were.
  virtual HRESULT GetFaxSetupWizardInfoFromDevice(FaxSetupWizardData* pData) = 0;
  // Sends the settings to the device with HTTP PUT (DetectDialTone is never sent).
  virtual HRESULT SaveFaxSetupWizardInfoToDevice(FaxSetupWizardData data, ZuUtils::IProgress* pProgress) = 0;
};

}  // namespace ZuDeviceModel
