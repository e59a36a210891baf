#pragma once
// The tests' side of the discovery stand-ins: the devices they report and the searches they were asked for.
#include <string>
#include <vector>

#include "platform/base/WinTypes.h"
#include "sim/discovery/DeviceList.h"

namespace ZuDeviceManager::testing {

using ReportedDevice = zu::sim::discovery::Device;

struct RecordedSearch {
  bool bById = false;
  // "id", "address" or "type".
  std::u16string wsKind;
  // The text as the discovery component received it ("-" for a null text).
  std::u16string wsText;
  // "ScoutlibDyn" or "server".
  std::u16string wsComponent;
  // The server's class identifier ("{…}") and the program of the process it ran in; empty for the library.
  std::u16string wsClass;
  std::u16string wsProcess;
};

// The fixture file's Windows path.
const std::u16string& ReportedDevicesFile();
// Appends a device; false when the file cannot be written.
bool AddReportedDevice(const ReportedDevice& device);
void ClearReportedDevices();
std::vector<ReportedDevice> ReadReportedDevices();
// Replaces the script and keeps the devices.
bool SetDiscoveryScript(const zu::sim::discovery::Script& script);

std::vector<RecordedSearch> RecordedSearches();
void ClearRecordedSearches();

}  // namespace ZuDeviceManager::testing
