#pragma once
// The records of the device's fax line tests.
#include "platform/base/WinTypes.h"

namespace ZuDeviceModel {

// Which tests the device supports; the caller initialises it and readers only set flags.
struct FaxTestSupportData {
  bool SelfTest = false;
  bool PortTest = false;
  bool JackTest = false;
  bool WireTest = false;
  bool LineTest = false;
  bool DialToneTest = false;
  bool LineNoiseTest = false;
};

}  // namespace ZuDeviceModel
