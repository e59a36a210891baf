#pragma once
// The tests' side of the discovery stand-ins (sim/discovery): filling the device list that they read at every
// search. The records, the files and the search log are the list's own (devicemanager/discoverylist/DeviceList.h,
// included here): a test reads the searches with ZuDiscoveryList::ReadSearchLog and starts clean with
// ZuDiscoveryList::RemoveDeviceList and RemoveSearchLog.
#include "devicemanager/discoverylist/DeviceList.h"

namespace ZuDeviceManager::testing {

// Appends a device and keeps the script; false when the list cannot be written.
bool AddReportedDevice(const ZuDiscoveryList::ReportedDevice& device);
// Replaces the script and keeps the devices.
bool SetDiscoveryScript(const ZuDiscoveryList::DiscoveryScript& script);

}  // namespace ZuDeviceManager::testing
