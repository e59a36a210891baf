#pragma once
// What the discovery stand-ins (the fallback library ScoutlibDyn and the COM discovery server) answer from: the
// device list "C:\ZuStandIns\Discovery\devices.json" below the root, read at every search, and the log of the
// searches they were asked for ("searches.log" beside it). The tests below sim/ write the list and read the log
// through devicemanager/testing/DiscoveryFixture.h. Format (every key optional):
//   {"devices": [{"identifier": "uuid:…", "mac": "00:11:22:aa:bb:cc", "hostName": "…", "ipAddress": "127.0.0.5",
//                 "manufacturer": "…", "modelName": "…", "serialNumber": "…", "functions": 3, "networkType": 1}],
//    "script": {"init": 0, "create": 0, "search": 0,     result values of the library calls and of the search
//               "failed": 11, "failedBefore": false,     a SearchFailed event after (or before) the devices
//               "duplicates": false,                     every matching device reported twice
//               "progress": [50], "removed": ["uuid:…"], progress events first, remove events after the devices
//               "thread": false}}                        events fired from a thread of the stand-in's own
#include <string>
#include <vector>

#include "platform/base/WinTypes.h"

namespace zu::sim::discovery {

struct Device {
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

struct Script {
  DWORD init = 0;
  DWORD create = 0;
  DWORD search = 0;
  DWORD failed = 0;
  bool failedBefore = false;
  bool duplicates = false;
  bool thread = false;
  std::vector<BYTE> progress;
  std::vector<std::u16string> removed;
};

struct Fixture {
  std::vector<Device> devices;
  Script script;
};

enum class SearchKind { ById, ByAddress, ByType };

// The Windows paths of the two files.
const std::u16string& DeviceListFile();
const std::u16string& SearchLogFile();

// An absent or unreadable file gives an empty fixture.
Fixture ReadFixture();
// False when the file cannot be written.
bool WriteFixture(const Fixture& fixture);

// The devices a search reports, in list order: by identifier (with or without "uuid:" or "urn:", case ignored),
// by address (IP address or host name, case ignored), by type (every device).
std::vector<Device> Matching(const Fixture& fixture, SearchKind kind, const WCHAR* text);

// One line per search: component, kind, text ("-" for a null text) and, for a server, its class identifier and
// the program of its process.
void LogSearch(const char* component, SearchKind kind, const WCHAR* text,
               const std::u16string& wsClass = std::u16string());

}  // namespace zu::sim::discovery
