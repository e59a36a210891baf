#pragma once
// The reported devices that the search stand-in answers from, kept in
// "C:\ZuStandIns\Discovery\ReportedDevices.ini" below the root (one section per device, the nine values as keys),
// and the searches it was asked for.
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

struct RecordedSearch {
  bool bById = false;
  // The text as the discovery component received it.
  std::u16string wsText;
};

// The fixture file's Windows path.
const std::u16string& ReportedDevicesFile();
// Appends a device; false when the file cannot be written.
bool AddReportedDevice(const ReportedDevice& device);
void ClearReportedDevices();
std::vector<ReportedDevice> ReadReportedDevices();

std::vector<RecordedSearch> RecordedSearches();
void ClearRecordedSearches();

}  // namespace ZuDeviceManager::testing
