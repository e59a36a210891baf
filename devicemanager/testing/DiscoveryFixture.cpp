/*
 * Changes one half of the stored device list at a time: each call reads the whole list, alters its
 * devices or its script and writes everything back.
 */
#include "devicemanager/testing/DiscoveryFixture.h"

namespace ZuDeviceManager::testing {

bool AddReportedDevice(const ZuDiscoveryList::ReportedDevice& device) {
  ZuDiscoveryList::DeviceList list = ZuDiscoveryList::ReadDeviceList();
  list.devices.push_back(device);
  return ZuDiscoveryList::WriteDeviceList(list);
}

bool SetDiscoveryScript(const ZuDiscoveryList::DiscoveryScript& script) {
  ZuDiscoveryList::DeviceList list = ZuDiscoveryList::ReadDeviceList();
  list.script = script;
  return ZuDiscoveryList::WriteDeviceList(list);
}

}  // namespace ZuDeviceManager::testing
