#pragma once
// The monitor's access to the device's fax service: opened by device identifier, a session, the device's
// friendly name and serial number. This build has no device model yet: the default answers that the device is
// not installed, and tests put their own in place.
#include <memory>
#include <string>

#include "foundation/utils/DeviceIDUtils.h"
#include "foundation/utils/Progress.h"

namespace ZuDovecastStatus {

constexpr HRESULT ZU_E_DEVICE_NOT_INSTALLED = static_cast<HRESULT>(0x83E8E8F8);
constexpr HRESULT ZU_E_DEVICE_NOT_OPENED = static_cast<HRESULT>(0x83E8E8FA);
constexpr HRESULT ZU_E_CONNECTION_NETWORK = static_cast<HRESULT>(0x83E8FFFB);
constexpr HRESULT ZU_E_CONNECTION_OTHER = static_cast<HRESULT>(0x83E8FFFA);
constexpr HRESULT ZU_E_USER_STOPPED = static_cast<HRESULT>(0x83E8FFFE);

class IStatusFaxService {
 public:
  virtual ~IStatusFaxService() = default;
  virtual HRESULT OpenSession() = 0;
  virtual HRESULT CloseSession() = 0;
  virtual HRESULT GetFriendlyName(std::u16string& wsName) = 0;
  virtual HRESULT GetSerialNumber(std::u16string& wsSerial) = 0;
};

class IStatusDeviceModel {
 public:
  virtual ~IStatusDeviceModel() = default;
  // The fax service of the device, not secure, with the device manager's open flag set.
  virtual HRESULT OpenFaxService(const ZuUtils::CZuDeviceID& id, ZuUtils::IProgress* pProgress,
                                 std::unique_ptr<IStatusFaxService>& service) = 0;
};

// The process's device model (the default one unless a test set another).
IStatusDeviceModel& StatusDeviceModel();
void SetStatusDeviceModel(std::unique_ptr<IStatusDeviceModel> model);

}  // namespace ZuDovecastStatus
