/*
 * Lets a test set which simulated devices and events a search produces, and read back which
 * searches were made. The setters read the whole fixture, change one part and write it all again,
 * so adding a device keeps the script and the other way round. The search log is only parsed or
 * deleted here; LogSearch writes it.
 */
#include "sim/discovery/DiscoveryFixture.h"

#include <fstream>

#include "platform/base/Utf.h"
#include "platform/file/PathMap.h"

namespace ZuDeviceManager::testing {
namespace {

namespace sim = zu::sim::discovery;

std::string LinuxPath(const std::u16string& windowsPath) {
  std::string path;
  return zu::MapToLinuxPath(windowsPath, path) == 0 ? path : std::string();
}

}  // namespace

const std::u16string& ReportedDevicesFile() { return sim::DeviceListFile(); }

bool AddReportedDevice(const ReportedDevice& device) {
  sim::Fixture fixture = sim::ReadFixture();
  fixture.devices.push_back(device);
  return sim::WriteFixture(fixture);
}

// Deletes the whole file, so the script goes with the devices and the next read gives the
// defaults.
void ClearReportedDevices() { std::remove(LinuxPath(sim::DeviceListFile()).c_str()); }

std::vector<ReportedDevice> ReadReportedDevices() { return sim::ReadFixture().devices; }

bool SetDiscoveryScript(const sim::Script& script) {
  sim::Fixture fixture = sim::ReadFixture();
  fixture.script = script;
  return sim::WriteFixture(fixture);
}

std::vector<RecordedSearch> RecordedSearches() {
  std::vector<RecordedSearch> searches;
  std::ifstream in(LinuxPath(sim::SearchLogFile()), std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    const size_t a = line.find('\t');
    const size_t b = a == std::string::npos ? a : line.find('\t', a + 1);
    // A line with fewer than two tabs lacks one of the three required fields and is skipped.
    if (b == std::string::npos) continue;
    RecordedSearch r;
    r.wsComponent = zu::ToUtf16(line.substr(0, a));
    r.wsKind = zu::ToUtf16(line.substr(a + 1, b - a - 1));
    const size_t c = line.find('\t', b + 1);
    // For "ScoutlibDyn", "type" and "-" the tabs are at 11 and 16: the kind is the 4 characters
    // from 12, and with no third tab the text runs to the end of the line.
    r.wsText = zu::ToUtf16(line.substr(b + 1, c == std::string::npos ? std::string::npos : c - b - 1));
    const size_t d = c == std::string::npos ? c : line.find('\t', c + 1);
    if (c != std::string::npos) r.wsClass = zu::ToUtf16(line.substr(c + 1, d == std::string::npos ? d : d - c - 1));
    if (d != std::string::npos) r.wsProcess = zu::ToUtf16(line.substr(d + 1));
    r.bById = r.wsKind == u"id";
    searches.push_back(std::move(r));
  }
  return searches;
}

void ClearRecordedSearches() { std::remove(LinuxPath(sim::SearchLogFile()).c_str()); }

}  // namespace ZuDeviceManager::testing
