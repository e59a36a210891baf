#pragma once
// The tests' side of the discovery stand-ins (sim/discovery): the devices they report and their script, kept in the
// device list that they read at every search, and the searches they were asked for, read from their log. The two
// files are the stand-ins' (sim/discovery/DeviceList.h names their format); sim/discovery's tests hold both sides
// to it.
#include <string>
#include <vector>

#include "platform/base/WinTypes.h"

namespace ZuDeviceManager::testing {

struct ReportedDevice {
  std::u16string wsIdentifier;
  std::u16string wsMAC;
  std::u16string wsHostName;
  std::u16string wsIPAddress;
  std::u16string wsManufacturer;
  std::u16string wsModelName;
  std::u16string wsSerialNumber;
  DWORD dwFunctions = 0;
  DWORD dwNetworkType = 0;
};

// What the stand-ins answer besides the devices: the results of the library calls and of the search, and the
// events around the devices.
struct DiscoveryScript {
  DWORD init = 0;
  DWORD create = 0;
  DWORD search = 0;
  // A SearchFailed event with this value after the devices (before them with failedBefore); 0 for none.
  DWORD failed = 0;
  bool failedBefore = false;
  // Every matching device reported twice.
  bool duplicates = false;
  // Events fired from a thread of the stand-in's own.
  bool thread = false;
  // Progress events first, remove events after the devices.
  std::vector<BYTE> progress;
  std::vector<std::u16string> removed;
};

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

// The device list's Windows path.
const std::u16string& ReportedDevicesFile();
// Appends a device; false when the file cannot be written.
bool AddReportedDevice(const ReportedDevice& device);
void ClearReportedDevices();
std::vector<ReportedDevice> ReadReportedDevices();
// Replaces the script and keeps the devices.
bool SetDiscoveryScript(const DiscoveryScript& script);
DiscoveryScript ReadDiscoveryScript();

std::vector<RecordedSearch> RecordedSearches();
void ClearRecordedSearches();

}  // namespace ZuDeviceManager::testing
