/*
 * Keeps the process's one device model in a function-local static, which is created with the
 * not-installed default on first use.
 */
#include "printpath/DovecastStatus/StatusDeviceModel.h"

#include <mutex>

namespace ZuDovecastStatus {
namespace {

class CNoDeviceModel : public IStatusDeviceModel {
 public:
  HRESULT OpenFaxService(const ZuUtils::CZuDeviceID&, ZuUtils::IProgress*,
                         std::unique_ptr<IStatusFaxService>& service) override {
    service.reset();
    return ZU_E_DEVICE_NOT_INSTALLED;
  }
};

std::unique_ptr<IStatusDeviceModel>& Slot() {
  static std::unique_ptr<IStatusDeviceModel> model = std::make_unique<CNoDeviceModel>();
  return model;
}

}  // namespace

IStatusDeviceModel& StatusDeviceModel() { return *Slot(); }

// Null puts the default back, so the slot is not left empty. The former model is destroyed, which
// ends references taken from StatusDeviceModel() before.
void SetStatusDeviceModel(std::unique_ptr<IStatusDeviceModel> model) {
  Slot() = model ? std::move(model) : std::make_unique<CNoDeviceModel>();
}

}  // namespace ZuDovecastStatus
