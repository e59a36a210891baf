#include "foundation/utils/UILanguage.h"

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "foundation/logging/Logging.h"
#include "foundation/utils/CommandLine.h"
#include "foundation/utils/SxSConfig.h"
#include "platform/file/FileSystem.h"
#include "platform/file/Find.h"
#include "platform/file/Paths.h"
#include "platform/kernel/Handle.h"
#include "platform/kernel/Locale.h"
#include "platform/kernel/Time.h"
#include "platform/msi/Msi.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::Utils);

namespace ZuUtils {
namespace {

constexpr LANGID kEnglishUS = 0x0409;
constexpr DWORD kNothingFound = ZU_DEVICE_GROUP_SCANORA;
constexpr DWORD kNoCurrentDirectory = ZU_DEVICE_GROUP_TONERRA;

// Set by the device-group detection; any of them ends it.
std::atomic<bool> g_bGroupInk{false};
std::atomic<bool> g_bGroupInkPDL{false};
std::atomic<bool> g_bGroupBeamcore{false};
std::atomic<DWORD> g_dwInstallerDeviceGroup{ZU_DEVICE_GROUP_TYPE_NOT_SET};

struct LanguagePairs {
  LANGID target;
  std::initializer_list<LANGID> keys;
};

constexpr LanguagePairs kFixedPairs[] = {
    {0x0401,
     {0x0401, 0x0801, 0x0C01, 0x1001, 0x1401, 0x1801, 0x1C01, 0x2001, 0x2401, 0x2801, 0x2C01, 0x3001, 0x3401, 0x3801,
      0x3C01, 0x4001}},
    {0x0804, {0x0804, 0x1004}},
    {0x0404, {0x0404, 0x0C04, 0x1404, 0x7C04}},
    {0x0405, {0x0405}},
    {0x0406, {0x0406}},
    {0x0413, {0x0413, 0x0813}},
    {0x0409,
     {0x0409, 0x0809, 0x0C09, 0x1009, 0x1409, 0x1809, 0x1C09, 0x2009, 0x2409, 0x2809, 0x2C09, 0x3009, 0x3409, 0x4009,
      0x4409, 0x4809}},
    {0x040B, {0x040B}},
    {0x040C, {0x040C, 0x080C, 0x0C0C, 0x100C, 0x140C, 0x180C}},
    {0x0407, {0x0407, 0x0807, 0x0C07, 0x1007, 0x1407}},
    {0x0408, {0x0408}},
    {0x040D, {0x040D}},
    {0x040E, {0x040E}},
    {0x0410, {0x0410, 0x0810}},
    {0x0411, {0x0411}},
    {0x0412, {0x0412}},
    {0x0414, {0x0414, 0x0814}},
    {0x0415, {0x0415}},
    {0x0416, {0x0416, 0x0816}},
    {0x0419, {0x0419}},
    {0x040A, {0x040A, 0x080A, 0x0C0A, 0x100A, 0x140A, 0x180A, 0x1C0A, 0x200A, 0x240A, 0x280A, 0x2C0A, 0x300A,
              0x340A, 0x380A, 0x3C0A, 0x400A, 0x440A, 0x480A, 0x4C0A, 0x500A, 0x540A, 0x0403, 0x0003}},
    {0x041D, {0x041D, 0x081D}},
    {0x041F, {0x041F}},
    {0x041E, {0x041E}},
    {0x0421, {0x0421}},
};

// Ukrainian, Vietnamese and Romanian, offered to the device groups 7 and 9 only.
constexpr LANGID kConditionalLanguages[] = {0x0422, 0x042A, 0x0418};

using LanguageMap = std::map<LANGID, LANGID>;

LanguageMap BuildLanguageMap() {
  LanguageMap map;
  for (const LanguagePairs& pairs : kFixedPairs)
    for (LANGID key : pairs.keys) map.emplace(key, pairs.target);
  if (g_bGroupBeamcore || g_bGroupInkPDL)
    for (LANGID language : kConditionalLanguages) map.emplace(language, language);
  return map;
}

// Built once, by the first call after its detection, so that a second thread never sees it half filled.
const LanguageMap& Languages() {
  static const LanguageMap s_map = BuildLanguageMap();
  return s_map;
}

bool DetectionDone() {
  return g_bGroupInk || g_bGroupInkPDL || g_bGroupBeamcore;
}

void DetectDeviceGroup() {
  DWORD dwGroup = GetLocalConfigDeviceGroup();
  if (dwGroup == ZU_DEVICE_GROUP_SCANORA || dwGroup == ZU_DEVICE_GROUP_TONERRA) dwGroup = GetInstallerDeviceGroup();
  if (dwGroup == ZU_DEVICE_GROUP_SCANORA || dwGroup == ZU_DEVICE_GROUP_TONERRA) return;
  if (dwGroup != ZU_DEVICE_GROUP_TYPE_NOT_SET) CSxSConfig::SetDeviceGroupType(dwGroup);
  if (dwGroup == ZU_DEVICE_GROUP_DEFAULT || dwGroup == ZU_DEVICE_GROUP_INK) g_bGroupInk = true;
  if (dwGroup == ZU_DEVICE_GROUP_INKPDL_KT2) g_bGroupInkPDL = true;
  if (dwGroup == ZU_DEVICE_GROUP_BEAMCORE) g_bGroupBeamcore = true;
}

// The current directory, or false when it cannot be read whole.
bool CurrentDirectory(std::u16string& wsDirectory) {
  WCHAR szDirectory[MAX_PATH] = {};
  const DWORD dwLength = GetCurrentDirectoryW(MAX_PATH, szDirectory);
  if (dwLength == 0 || dwLength >= MAX_PATH) return false;
  wsDirectory.assign(szDirectory, dwLength);
  return true;
}

// The product folder of a current directory: the one that holds "Bin"; at the very start there is no separator
// to drop.
std::u16string ProductFolder(const std::u16string& wsDirectory) {
  const size_t bin = wsDirectory.find(u"Bin");
  return bin == std::u16string::npos ? wsDirectory : wsDirectory.substr(0, bin == 0 ? 0 : bin - 1);
}

// Set by the detection's look-ups when they found a configuration or a package (on the detecting thread).
thread_local bool t_bDetectionSawAFile = false;

// What a detection that found neither a configuration nor a package looked at: the current directory and the
// write times of the two folders it listed. While they stay the same it would find nothing again, so the listings
// are not repeated (each status check asks for the language three times); a file that appears in either folder
// changes its write time and starts the detection afresh. A write time too close to the detection is no proof (a
// file system's clock ticks coarsely: a file made in the same tick would leave it unchanged), so such a finding is
// not kept, as git treats a racy index entry.
constexpr ULONGLONG kRacyWindow = 2 * 10000000ULL;  // 2 s in 100 ns units

ULONGLONG Ticks(const FILETIME& time) {
  return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

struct DetectionInputs {
  std::u16string wsDirectory;
  FILETIME times[2] = {};
  bool operator==(const DetectionInputs& o) const {
    return wsDirectory == o.wsDirectory && std::memcmp(times, o.times, sizeof times) == 0;
  }
};

// Of a folder that exists (a missing name would be looked for by listing its parent); zero when it cannot be read.
FILETIME WriteTime(const std::u16string& wsFolder) {
  WIN32_FILE_ATTRIBUTE_DATA data = {};
  return GetFileAttributesExW(wsFolder.c_str(), GetFileExInfoStandard, &data) ? data.ftLastWriteTime : FILETIME{};
}

bool ReadDetectionInputs(DetectionInputs& inputs) {
  if (!CurrentDirectory(inputs.wsDirectory)) return false;
  inputs.times[0] = WriteTime(inputs.wsDirectory);
  inputs.times[1] = WriteTime(ProductFolder(inputs.wsDirectory));
  return true;
}

std::mutex g_FailedLock;
bool g_bFailedKnown = false;
DetectionInputs g_Failed;

// The detection, unless the last one found nothing in the same folders as they are now.
void DetectDeviceGroupOnce() {
  FILETIME now = {};
  GetSystemTimeAsFileTime(&now);
  DetectionInputs inputs;
  const bool bInputs = ReadDetectionInputs(inputs);
  {
    std::lock_guard<std::mutex> lock(g_FailedLock);
    if (bInputs && g_bFailedKnown && g_Failed == inputs) return;
  }
  t_bDetectionSawAFile = false;
  DetectDeviceGroup();
  if (DetectionDone() || !bInputs || t_bDetectionSawAFile) return;
  for (const FILETIME& time : inputs.times)
    if (Ticks(time) + kRacyWindow > Ticks(now)) return;
  std::lock_guard<std::mutex> lock(g_FailedLock);
  g_Failed = std::move(inputs);
  g_bFailedKnown = true;
}

bool FindFirst(const std::u16string& wsPattern, std::u16string& wsName) {
  WIN32_FIND_DATAW data = {};
  HANDLE hFind = FindFirstFileW(wsPattern.c_str(), &data);
  if (hFind == INVALID_HANDLE_VALUE) return false;
  wsName = data.cFileName;
  FindClose(hFind);
  return true;
}

DWORD DeviceGroupOfPackageText(const std::u16string& wsText) {
  static constexpr struct {
    const char16_t* pszText;
    DWORD dwGroup;
  } kGroups[] = {
      {u"InkPDL_KT1", ZU_DEVICE_GROUP_INKPDL_KT1},
      {u"InkPDL_KT2", ZU_DEVICE_GROUP_INKPDL_KT2},
      {u"Ink", ZU_DEVICE_GROUP_INK},
      {u"Scanora", ZU_DEVICE_GROUP_SCANORA},
      {u"Tonerra", ZU_DEVICE_GROUP_TONERRA},
      {u"Beamline", ZU_DEVICE_GROUP_BEAMLINE},
      {u"Beamcore", ZU_DEVICE_GROUP_BEAMCORE},
      {u"TypeNotSet", ZU_DEVICE_GROUP_TYPE_NOT_SET},
  };
  for (const auto& group : kGroups)
    if (wsText == group.pszText) return group.dwGroup;
  return ZU_DEVICE_GROUP_DEFAULT;
}

void ReadPackageDeviceGroup(const std::u16string& wsPackage) {
  MsiSetInternalUI(INSTALLUILEVEL_NONE, nullptr);
  MSIHANDLE hPackage = 0;
  if (MsiOpenPackageW(wsPackage.c_str(), &hPackage) != ERROR_SUCCESS) return;
  WCHAR szValue[MAX_PATH] = {};
  DWORD cchValue = MAX_PATH;
  if (MsiGetProductPropertyW(hPackage, u"DeviceGroup", szValue, &cchValue) == ERROR_SUCCESS)
    g_dwInstallerDeviceGroup = DeviceGroupOfPackageText(szValue);
  MsiCloseHandle(hPackage);
}

// The option's decimal value; a number that is no 16-bit language reads as none.
bool LanguageOption(LANGID& wLanguage) {
  DWORD dwValue = 0;
  if (!CCommandLine().GetValue(u"langid", dwValue)) return false;
  wLanguage = dwValue <= 0xFFFF ? static_cast<LANGID>(dwValue) : 0;
  return true;
}

}  // namespace

LANGID GetUserUILanguage(LANGID wRequested) {
  ZU_LOG_FUNCTION_ARGS(u"ZuUtils::GetUserUILanguage", u"wRequested = 0x%04X", wRequested);
  if (!DetectionDone()) DetectDeviceGroupOnce();
  const LanguageMap& languages = Languages();
  LANGID wLanguage = wRequested != 0 ? wRequested : GetUserDefaultUILanguage();
  LanguageOption(wLanguage);
  const auto it = languages.find(wLanguage);
  const LANGID wResult = it != languages.end() ? it->second : kEnglishUS;
  ZU_LOG(ZuLogging::kLogInfo, u"language 0x%04X gives 0x%04X", wLanguage, wResult);
  return wResult;
}

DWORD GetLocalConfigDeviceGroup() {
  ZU_LOG_FUNCTION(u"ZuUtils::GetLocalConfigDeviceGroup");
  std::u16string wsDirectory;
  if (!CurrentDirectory(wsDirectory)) return kNoCurrentDirectory;
  const std::u16string wsBase = ProductFolder(wsDirectory);
  std::u16string wsFound;
  if (!FindFirst(wsBase + u"\\config.ini", wsFound)) return kNothingFound;
  t_bDetectionSawAFile = true;
  CSxSConfig::SetProductFolder(wsBase);
  const DWORD dwGroup = CSxSConfig::GetDeviceGroupType();
  CSxSConfig::ClearCache();
  ZU_LOG(ZuLogging::kLogInfo, u"device group %u from %s", dwGroup, wsBase.c_str());
  return dwGroup;
}

DWORD GetInstallerDeviceGroup() {
  ZU_LOG_FUNCTION(u"ZuUtils::GetInstallerDeviceGroup");
  if (g_dwInstallerDeviceGroup != ZU_DEVICE_GROUP_TYPE_NOT_SET) return g_dwInstallerDeviceGroup;
  std::u16string wsDirectory;
  if (!CurrentDirectory(wsDirectory)) return kNoCurrentDirectory;
  std::u16string wsPackage;
  if (!FindFirst(wsDirectory + u"\\/*x64.msi", wsPackage) && !FindFirst(wsDirectory + u"\\/*x86.msi", wsPackage))
    return kNothingFound;
  t_bDetectionSawAFile = true;
  ReadPackageDeviceGroup(wsDirectory + u"\\" + wsPackage);
  return g_dwInstallerDeviceGroup;
}

}  // namespace ZuUtils
