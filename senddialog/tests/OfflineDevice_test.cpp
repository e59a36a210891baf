// The dialogs of the unit tests have no device: for every test of this executable (the launcher's included) the
// firewall test, the device's fax check, the settings and the credentials answer 0. The device session's own tests
// switch it back (DeviceChecksTest) or run against the device emulator (the integration tests).
#include "senddialog/mediator/DovecastDialogMediator.h"

namespace {

[[maybe_unused]] const bool g_bDeviceOffline = [] {
  ZuDovecastBusinessLogicLib::CDovecastDialogMediator::SetDeviceOfflineForTesting(true);
  return true;
}();

}  // namespace
