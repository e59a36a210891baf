#pragma once
// Steers the library's start for tests. The device tree itself is filled with zu::devtree
// (platform/setupapi/DevTreeFixture.h) or the zu-devtree tool.
#include "platform/base/WinError.h"

namespace ZuDeviceManager::testing {

// While hr is a failure, InitDeviceManagerLib answers it and counts nothing; S_OK starts it normally again.
void FailInitialization(HRESULT hr);
// Drops every use and the device-node cache, as at process start.
void ResetLibrary();

}  // namespace ZuDeviceManager::testing

namespace ZuDeviceManager::testing {

// The folder of network device files is computed again on next use (after a test changed the product).
void ForgetNetworkDevicesFolder();

}  // namespace ZuDeviceManager::testing

namespace ZuDeviceManager::testing {

// The fax-without-Plug-and-Play setting of the product configuration is read again on next use.
void ForgetFaxNoPnP();

}  // namespace ZuDeviceManager::testing
