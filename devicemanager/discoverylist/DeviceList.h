#pragma once
// The device list "C:\ZuStandIns\Discovery\devices.json" below the root, which the discovery stand-ins read at every
// search, and the log of the searches they were asked for ("searches.log" beside it). Format (every key optional):
//   {"devices": [{"identifier": "uuid:…", "mac": "00:11:22:aa:bb:cc", "hostName": "…", "ipAddress": "127.0.0.5",
//                 "manufacturer": "…", "modelName": "…", "serialNumber": "…", "functions": 3, "networkType": 1}],
//    "script": {"init": 0, "create": 0, "search": 0,     result values of the library calls and of the search
//               "failed": 11, "failedBefore": false,     a SearchFailed event after (or before) the devices
//               "duplicates": false,                     every matching device reported twice
//               "progress": [50], "removed": ["uuid:…"], progress events first, remove events after the devices
//               "thread": false}}                        events fired from a thread of the stand-in's own
// The log: one line per search, tab-separated: component, kind ("id", "address", "type"), text ("-" for a null
// text) and, for a server, its class identifier and the program of its process.
#include <string>
#include <vector>

#include "platform/base/WinTypes.h"

namespace ZuDiscoveryList {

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

struct DeviceList {
  std::vector<ReportedDevice> devices;
  DiscoveryScript script;
};

enum class SearchKind { ById, ByAddress, ByType };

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

// The Windows paths of the two files.
const std::u16string& DeviceListFile();
const std::u16string& SearchLogFile();

// An absent or unreadable file gives an empty list.
DeviceList ReadDeviceList();
// Replaces the file whole; false when it cannot be written.
bool WriteDeviceList(const DeviceList& list);
// Removes the file (no list: no devices).
void RemoveDeviceList();

// The devices a search reports, in list order: by identifier (with or without "uuid:" or "urn:", case ignored),
// by address (IP address or host name, case ignored), by type (every device).
std::vector<ReportedDevice> Matching(const DeviceList& list, SearchKind kind, const WCHAR* text);

// Appends the search's line to the log; a server names its class.
void LogSearch(const char* component, SearchKind kind, const WCHAR* text,
               const std::u16string& wsClass = std::u16string());
// The logged searches in order; lines that are not a search are passed over, an absent log gives none.
std::vector<RecordedSearch> ReadSearchLog();
void RemoveSearchLog();

}  // namespace ZuDiscoveryList
