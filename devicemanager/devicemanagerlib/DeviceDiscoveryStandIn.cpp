// Stands in for the discovery component: a search reports the fixture's devices that match it, in file order,
// and completes before it returns, as the discovery server does.
#include <mutex>

#include "devicemanager/devicemanagerlib/DevNode.h"
#include "devicemanager/devicemanagerlib/DeviceDiscovery.h"
#include "devicemanager/devicemanagerlib/DiscoveredDevice.h"
#include "devicemanager/devicemanagerlib/DiscoveryTesting.h"
#include "devicemanager/devicemanagerlib/NetworkDevice.h"
#include "foundation/logging/Logging.h"
#include "foundation/utils/FileUtils.h"
#include "foundation/utils/IniFile.h"
#include "foundation/utils/PathUtils.h"
#include "foundation/utils/StringUtils.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::DeviceManagerLib);

namespace ZuDeviceManager {
namespace {

struct SearchLog {
  std::mutex lock;
  std::vector<testing::RecordedSearch> searches;
};

SearchLog& Log() {
  // Never deleted, so the log can still be used while other static objects are being destroyed at
  // exit.
  static SearchLog* const s_pLog = new SearchLog;
  return *s_pLog;
}

// Strips the prefixes in this order and ignoring case, so urn:uuid:1234, uuid:1234 and 1234 all
// become 1234 and compare equal; with the two checks swapped, urn:uuid:1234 would keep its uuid:
// part.
std::u16string WithoutUuidPrefix(std::u16string ws) {
  if (StartsWithNoCase(ws, u"urn:")) ws.erase(0, 4);
  if (StartsWithNoCase(ws, u"uuid:")) ws.erase(0, 5);
  return ws;
}

std::u16string SectionOf(size_t n) {
  return u"Device" + ZuUtils::CStringUtils::MultiByteToWide(std::to_string(n));
}

}  // namespace

namespace testing {

const std::u16string& ReportedDevicesFile() {
  static const std::u16string s_wsPath = u"C:\\ZuStandIns\\Discovery\\ReportedDevices.ini";
  return s_wsPath;
}

std::vector<ReportedDevice> ReadReportedDevices() {
  std::vector<ReportedDevice> devices;
  ZuUtils::CIniFile ini;
  ini.SetFileName(ReportedDevicesFile());
  INT nCount = 0;
  // Without a readable Count the list is empty. A Count of zero or below ends the same way,
  // because the loop does not run.
  if (!ini.ReadInt(u"Devices", u"Count", nCount)) return devices;
  // Sections are numbered from 1: a Count of 2 reads Device1 and Device2.
  for (INT i = 1; i <= nCount; ++i) {
    const std::u16string wsSection = SectionOf(static_cast<size_t>(i));
    ReportedDevice d;
    ini.ReadString(wsSection.c_str(), u"Identifier", d.wsIdentifier);
    ini.ReadString(wsSection.c_str(), u"MAC", d.wsMAC);
    ini.ReadString(wsSection.c_str(), u"HostName", d.wsHostName);
    ini.ReadString(wsSection.c_str(), u"IPAddress", d.wsIPAddress);
    ini.ReadString(wsSection.c_str(), u"Manufacturer", d.wsManufacturer);
    ini.ReadString(wsSection.c_str(), u"ModelName", d.wsModelName);
    ini.ReadString(wsSection.c_str(), u"SerialNumber", d.wsSerialNumber);
    INT n = 0;
    if (ini.ReadInt(wsSection.c_str(), u"Functions", n)) d.dwFunctions = static_cast<DWORD>(n);
    if (ini.ReadInt(wsSection.c_str(), u"NetworkType", n)) d.dwNetworkType = static_cast<DWORD>(n);
    devices.push_back(std::move(d));
  }
  return devices;
}

bool AddReportedDevice(const ReportedDevice& d) {
  const std::u16string& wsFile = ReportedDevicesFile();
  if (FAILED(ZuUtils::CPathUtils::CreatePathHierarchy(ZuUtils::CPathUtils::StripFilename(wsFile)))) return false;
  ZuUtils::CIniFile ini;
  ini.SetFileName(wsFile);
  // One past the current count: with two devices on file the new one goes to Device3 and Count
  // becomes 3.
  const size_t n = ReadReportedDevices().size() + 1;
  const std::u16string wsSection = SectionOf(n);
  const WCHAR* s = wsSection.c_str();
  // Count is written last and the chain stops at the first failed write, so a half-written section
  // is not counted and the next call uses its number again.
  return ini.WriteString(s, u"Identifier", d.wsIdentifier) && ini.WriteString(s, u"MAC", d.wsMAC) &&
         ini.WriteString(s, u"HostName", d.wsHostName) && ini.WriteString(s, u"IPAddress", d.wsIPAddress) &&
         ini.WriteString(s, u"Manufacturer", d.wsManufacturer) && ini.WriteString(s, u"ModelName", d.wsModelName) &&
         ini.WriteString(s, u"SerialNumber", d.wsSerialNumber) &&
         ini.WriteInt(s, u"Functions", static_cast<INT>(d.dwFunctions)) &&
         ini.WriteInt(s, u"NetworkType", static_cast<INT>(d.dwNetworkType)) &&
         ini.WriteInt(u"Devices", u"Count", static_cast<INT>(n));
}

void ClearReportedDevices() {
  ZuUtils::CFileUtils::DeleteFileW(ReportedDevicesFile());
}

std::vector<RecordedSearch> RecordedSearches() {
  // The guard outlives the copying of the return value, so the caller gets a snapshot that later
  // searches do not touch.
  std::lock_guard<std::mutex> guard(Log().lock);
  return Log().searches;
}

void ClearRecordedSearches() {
  std::lock_guard<std::mutex> guard(Log().lock);
  Log().searches.clear();
}

}  // namespace testing

HRESULT CDeviceDiscovery::SearchById(const WCHAR* pszIdentifier, CNetworkDevice* pTarget) {
  if (pszIdentifier == nullptr || *pszIdentifier == 0 || pTarget == nullptr) return ZU_E_DM_INVALID_ARG;
  std::u16string wsId = pszIdentifier;
  // A bare identifier is searched and recorded with the prefix, so 1234 appears in
  // RecordedSearches as uuid:1234; one that already starts with urn: or uuid: stays as given.
  if (!StartsWithNoCase(wsId, u"urn:") && !StartsWithNoCase(wsId, u"uuid:")) wsId = u"uuid:" + wsId;
  return Search(true, wsId, pTarget);
}

HRESULT CDeviceDiscovery::SearchByAddress(const WCHAR* pszAddress, CNetworkDevice* pTarget) {
  if (pszAddress == nullptr || *pszAddress == 0 || pTarget == nullptr) return ZU_E_DM_INVALID_ARG;
  return Search(false, pszAddress, pTarget);
}

HRESULT CDeviceDiscovery::Search(bool bById, const std::u16string& wsText, CNetworkDevice* pTarget) {
  ZU_LOG_FUNCTION_ARGS(u"ZuDeviceManager::CDeviceDiscovery::Search", u"%s", wsText.c_str());
  m_pTarget = pTarget;
  // Stands until Add tries a device on the target, so a search without a match ends in
  // OnSearchFailed with this code.
  m_hrSearch = ZU_E_DM_NOT_FOUND;
  {
    // Recorded before matching, so a search that finds nothing is logged too. The block frees the
    // lock before callbacks run; a callback that called RecordedSearches would otherwise lock the
    // same std::mutex twice.
    std::lock_guard<std::mutex> guard(Log().lock);
    Log().searches.push_back({bById, wsText});
  }
  for (const testing::ReportedDevice& d : testing::ReadReportedDevices()) {
    // Identifiers compare without their prefixes. An address search accepts the IP address or the
    // host name, and a device without a host name is matched by address alone.
    const bool bMatch = bById ? EqualsNoCase(WithoutUuidPrefix(d.wsIdentifier), WithoutUuidPrefix(wsText))
                              : (EqualsNoCase(d.wsIPAddress, wsText) ||
                                 (!d.wsHostName.empty() && EqualsNoCase(d.wsHostName, wsText)));
    if (!bMatch) continue;
    ZuDiscovery::CDiscoveredDevice device(d.wsIdentifier, d.wsMAC, d.wsHostName, d.wsIPAddress, d.wsManufacturer,
                                          d.wsModelName, d.wsSerialNumber, d.dwFunctions, d.dwNetworkType);
    Add(&device);
  }
  SearchComplete();
  return zuLog.SetResult(m_hrSearch);
}

void CDeviceDiscovery::Add(ZuDiscovery::IDiscoveredDevice* pDevice) {
  if (pDevice == nullptr || m_pTarget == nullptr) return;
  const WCHAR* pszId = pDevice->GetIdentifier();
  const std::u16string wsId = pszId ? pszId : u"";
  // A target that already has a GUID accepts only the device with that identifier; a target
  // without one is tried with each match.
  if (!m_pTarget->GetGUID().empty() && !EqualsNoCase(m_pTarget->GetGUID(), wsId)) return;
  const HRESULT hrCandidate = m_pTarget->Init(pDevice, nullptr);
  // One S_OK settles the search: a later failure does not replace it, while a later S_OK does
  // replace an earlier failure. Among failures the last one is kept.
  if (hrCandidate == S_OK) {
    m_hrSearch = S_OK;
    if (m_pCallback) m_pCallback->OnAddDevice(m_pTarget);
  } else if (m_hrSearch != S_OK) {
    m_hrSearch = hrCandidate;
  }
}

void CDeviceDiscovery::SearchComplete() {
  if (m_pCallback == nullptr) return;
  if (m_hrSearch != S_OK)
    m_pCallback->OnSearchFailed(m_hrSearch);
  else
    m_pCallback->OnSearchComplete();
}

}  // namespace ZuDeviceManager
