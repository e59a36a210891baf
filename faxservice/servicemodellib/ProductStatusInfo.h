#pragma once
// The device's current status lines and alerts.
#include <vector>

#include "datamodel/productinfo/ProductStatusDynDataAdaptorHelper.h"
#include "foundation/utils/Disposable.h"
#include "platform/base/WinError.h"

namespace ZuDeviceModel {

class IProductStatusInfo : public virtual IDisposable {
 public:
  virtual HRESULT GetStatusAndAlerts(std::vector<ProductStatusRecord>& status, ProductAlertTable& alerts,
                                     ZuUtils::IProgress* pProgress) = 0;
  virtual HRESULT GetStatus(std::vector<ProductStatusRecord>& status, ZuUtils::IProgress* pProgress) = 0;
  virtual HRESULT GetAlerts(ProductAlertTable& alerts, ZuUtils::IProgress* pProgress) = 0;
  // Consumable and alert actions and the service identifier: nothing calls them; they answer 0 and do nothing.
  virtual HRESULT GetPendingConsumableActions() = 0;
  virtual HRESULT AcknowledgeConsumableActions() = 0;
  virtual HRESULT AcknowledgeAlertActions() = 0;
  virtual HRESULT GetServiceID() = 0;
  virtual HRESULT Reserved() = 0;
};

}  // namespace ZuDeviceModel
