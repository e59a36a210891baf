/*
 * Works out where the current product is installed and reads its settings, keeping every result in
 * one process-wide state. A value accessor asks _GetIniFile for the reader, which asks
 * GetConfigFilePath, which asks GetProductFolder; each step fills its own cache on first need.
 * Because these steps nest while the lock is held, the lock has to be recursive. To switch
 * products, call ClearCache first and set the new folder afterwards: the other way round,
 * ClearCache would wipe the folder just set.
 */
#include "foundation/utils/SxSConfig.h"

#include "foundation/logging/Logging.h"
#include "foundation/utils/PathUtils.h"
#include "foundation/utils/StringUtils.h"
#include "foundation/winapi/ShellApi.h"
#include "platform/file/ShellFolders.h"
#include "platform/base/WinError.h"

#include <vector>

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::Utils);

namespace ZuUtils {
namespace {

struct SxSState {
  std::recursive_mutex lock;
  std::u16string wsProductFolder;
  std::u16string wsConfigFilePath;
  std::u16string wsModelName;
  std::u16string wsHardwareID;
  std::u16string wsUSBID;
  std::u16string wsDataFolder;
  std::u16string wsUserDataFolder;
  std::u16string wsDeviceGroup;
  std::u16string wsSupportedMDLs;
  CIniFile iniFile;
  // Strings use "empty" for "not yet read"; this number uses NOT_SET (11) instead, so a stored
  // fallback of 4 counts as read and the file is not asked again.
  DWORD dwDeviceGroupType = ZU_DEVICE_GROUP_TYPE_NOT_SET;
};

// Built on first use and never destroyed, so that static constructors and destructors may use it.
SxSState& State() {
  static SxSState* const s_pState = new SxSState;
  return *s_pState;
}

using Guard = std::lock_guard<std::recursive_mutex>;

// A shell folder (CSIDL_*); empty when the shell cannot give it.
std::u16string ShellFolder(int nFolder) {
  WCHAR szPath[MAX_PATH + 1] = {};
  if (FAILED(ZuWinApi::g_pShellApi->SHGetFolderPathW(nullptr, nFolder, nullptr, SHGFP_TYPE_CURRENT, szPath)))
    return std::u16string();
  return szPath;
}

// <shell folder>\Corvo\<name of the product folder>; empty when the shell cannot give the folder.
std::u16string ProductDataFolder(int nFolder) {
  const std::u16string wsBase = ShellFolder(nFolder);
  if (wsBase.empty()) return std::u16string();
  // With the product folder "C:\Program Files\Corvo\X1" the name is "X1", so a base of
  // "C:\ProgramData" gives "C:\ProgramData\Corvo\X1".
  const std::u16string wsName = CPathUtils::GetFileName(CSxSConfig::GetProductFolder());
  return CPathUtils::CombinePath(CPathUtils::CombinePath(wsBase, u"Corvo"), wsName);
}

// Reads a [DeviceInfo] value into an empty cache; a failed read leaves it empty.
const std::u16string& CachedDeviceInfo(std::u16string& wsCache, LPCWSTR pszKey) {
  Guard guard(State().lock);
  // Whatever a failed read left behind is dropped, so that empty keeps meaning "not yet read" and
  // the next call tries again.
  if (wsCache.empty() && !CSxSConfig::_GetIniFile().ReadString(u"DeviceInfo", pszKey, wsCache)) wsCache.clear();
  return wsCache;
}

DWORD DeviceGroupFromText(const std::u16string& wsText) {
  static constexpr struct {
    const char16_t* pszText;
    DWORD dwGroup;
  } kGroups[] = {
      {u"Scanora", ZU_DEVICE_GROUP_SCANORA},       {u"Beamcore", ZU_DEVICE_GROUP_BEAMCORE},
      {u"Ink", ZU_DEVICE_GROUP_INK},               {u"InkPDL_KT1", ZU_DEVICE_GROUP_INKPDL_KT1},
      {u"InkPDL_KT2", ZU_DEVICE_GROUP_INKPDL_KT2}, {u"Beamline", ZU_DEVICE_GROUP_BEAMLINE},
      {u"Beamstead", ZU_DEVICE_GROUP_BEAMSTEAD},
  };
  // The whole text must match: "InkPDL_KT1" is not taken for "Ink", and "ink" in lower case falls
  // through to the default.
  for (const auto& group : kGroups)
    if (wsText == group.pszText) return group.dwGroup;
  return ZU_DEVICE_GROUP_DEFAULT;
}

// For the item "X200", both "X200 Series" and "X2" match. Neither side may be empty, since an
// empty text is found in every other; IsSupportedMDL refuses an empty model and Split yields no
// empty items.
bool MatchesModel(const std::u16string& wsModel, const std::u16string& wsItem) {
  return wsModel == wsItem || wsModel.find(wsItem) != wsModel.npos || wsItem.find(wsModel) != wsItem.npos;
}

}  // namespace

// The trace lines are written after the lock is released, so that tracing (which may itself ask for the data
// folder) never waits for the lock while another thread holds it and waits for the trace log.

void CSxSConfig::SetSxSProductFolder(std::u16string wsName) {
  if (wsName.empty()) return;
  const std::u16string wsProgramFiles = ShellFolder(CSIDL_PROGRAM_FILES);
  if (wsProgramFiles.empty()) return;
  std::u16string wsFolder = CPathUtils::CombinePath(CPathUtils::CombinePath(wsProgramFiles, u"Corvo"), wsName);
  {
    Guard guard(State().lock);
    State().wsProductFolder = wsFolder;
  }
  ZU_LOG_MODULE(ZuLogging::kLogInfo, u"CSxSConfig::SetSxSProductFolder, programfiles folder is %s",
                wsFolder.c_str());
}

// An empty folder counts as not set, so the next GetProductFolder falls back to the executable's
// location. A configuration path that is already cached keeps pointing at the old folder.
void CSxSConfig::SetProductFolder(std::u16string wsFolder) {
  Guard guard(State().lock);
  State().wsProductFolder = std::move(wsFolder);
}

const std::u16string& CSxSConfig::GetProductFolder() {
  Guard guard(State().lock);
  std::u16string& wsFolder = State().wsProductFolder;
  if (wsFolder.empty()) {
    // An executable in "C:\Program Files\Corvo\X1\Bin" gives "C:\Program Files\Corvo\X1". If its
    // path cannot be found, the cache stays empty and the next call tries again.
    const std::u16string wsExecutableFolder = CPathUtils::GetPathOfExecutable(nullptr);
    if (!wsExecutableFolder.empty()) wsFolder = CPathUtils::StripFilename(wsExecutableFolder);
  }
  return wsFolder;
}

const std::u16string& CSxSConfig::GetConfigFilePath() {
  Guard guard(State().lock);
  std::u16string& wsPath = State().wsConfigFilePath;
  // Without a product folder the path stays empty: a bare "config.ini" would be looked for in the Windows folder.
  if (wsPath.empty() && !GetProductFolder().empty())
    wsPath = CPathUtils::CombinePath(GetProductFolder(), u"config.ini");
  return wsPath;
}

// The reader is pointed anew each time, so a path recomputed after ClearCache takes effect. The
// lock is released on return; callers in this file hold it themselves around the call and the read
// that follows. A failed SetFileName is only logged, and the reader is returned all the same.
CIniFile& CSxSConfig::_GetIniFile() {
  bool bSet = false;
  std::u16string wsPath;
  {
    Guard guard(State().lock);
    wsPath = GetConfigFilePath();
    bSet = State().iniFile.SetFileName(wsPath);
  }
  if (!bSet) ZU_LOG_MODULE(ZuLogging::kLogError, u"CSxSConfig failed to set ini file path to %s", wsPath.c_str());
  return State().iniFile;
}

const std::u16string& CSxSConfig::GetModelName() { return CachedDeviceInfo(State().wsModelName, u"ModelName"); }

const std::u16string& CSxSConfig::GetDeviceGroup() { return CachedDeviceInfo(State().wsDeviceGroup, u"DeviceGroup"); }

DWORD CSxSConfig::GetDeviceGroupType() {
  Guard guard(State().lock);
  DWORD& dwType = State().dwDeviceGroupType;
  if (dwType != ZU_DEVICE_GROUP_TYPE_NOT_SET) return dwType;
  std::u16string wsText;
  // The text goes into a local, so the cache behind GetDeviceGroup is not touched. A missing key
  // is stored as the default and therefore is not looked up again.
  dwType = _GetIniFile().ReadString(u"DeviceInfo", u"DeviceGroup", wsText) ? DeviceGroupFromText(wsText)
                                                                             : ZU_DEVICE_GROUP_DEFAULT;
  return dwType;
}

// The number is not checked. Storing NOT_SET makes the next GetDeviceGroupType read the file
// again.
void CSxSConfig::SetDeviceGroupType(DWORD dwType) {
  Guard guard(State().lock);
  State().dwDeviceGroupType = dwType;
}

const std::u16string& CSxSConfig::GetDataFolder() {
  std::u16string wsComputed;
  {
    Guard guard(State().lock);
    std::u16string& wsFolder = State().wsDataFolder;
    if (!wsFolder.empty()) return wsFolder;
    if (_GetIniFile().ReadString(u"Directories", u"DataFolder", wsFolder)) return wsFolder;
    // Replaces anything the failed read may have left in the cache. If the shell has no folder
    // either, the cache stays empty and a later call starts over with "config.ini".
    wsFolder = ProductDataFolder(CSIDL_COMMON_APPDATA);
    if (wsFolder.empty()) return wsFolder;
    wsComputed = wsFolder;
  }
  ZU_LOG_MODULE(ZuLogging::kLogInfo, u"CSxSConfig::SetSxSProductFolder, data folder is %s", wsComputed.c_str());
  return State().wsDataFolder;
}

const std::u16string& CSxSConfig::GetUserDataFolder() {
  std::u16string wsComputed;
  {
    Guard guard(State().lock);
    std::u16string& wsFolder = State().wsUserDataFolder;
    if (!wsFolder.empty()) return wsFolder;
    // Unlike the common data folder, this one has no override in "config.ini".
    wsFolder = ProductDataFolder(CSIDL_LOCAL_APPDATA);
    if (wsFolder.empty()) return wsFolder;
    wsComputed = wsFolder;
  }
  ZU_LOG_MODULE(ZuLogging::kLogInfo, u"CSxSConfig::SetSxSProductFolder, user data folder is %s", wsComputed.c_str());
  return State().wsUserDataFolder;
}

bool CSxSConfig::IsSupportedMDL(std::u16string wsModel) {
  if (wsModel.empty()) return false;  // it would be "contained" in every item
  std::u16string wsList;
  {
    Guard guard(State().lock);
    std::u16string& wsCache = State().wsSupportedMDLs;
    if (wsCache.empty() && !_GetIniFile().ReadString(u"DeviceInfo", u"SupportedMDLs", wsCache)) wsCache.clear();
    // Splitting and comparing work on a copy, so the lock is not held meanwhile.
    wsList = wsCache;
  }
  if (wsList.empty()) return false;
  std::vector<std::u16string> items;
  // A split that fails part-way counts as unsupported, even if an item found so far would have
  // matched.
  if (FAILED(CStringUtils::Split(wsList, u";", items))) return false;
  for (const std::u16string& wsItem : items)
    if (MatchesModel(wsModel, wsItem)) return true;
  return false;
}

void CSxSConfig::ClearCache() {
  SxSState& state = State();
  Guard guard(state.lock);
  // The ini reader is not reset here; it keeps its old file name until the next _GetIniFile call
  // points it at the new path.
  for (std::u16string* pValue : {&state.wsProductFolder, &state.wsConfigFilePath, &state.wsModelName,
                                 &state.wsHardwareID, &state.wsUSBID, &state.wsDataFolder, &state.wsUserDataFolder})
    pValue->clear();
}

std::u16string& CSxSConfig::CachedHardwareID() { return State().wsHardwareID; }

std::u16string& CSxSConfig::CachedUSBID() { return State().wsUSBID; }

std::recursive_mutex& CSxSConfig::Lock() { return State().lock; }

void CSxSConfig::ResetForTesting() {
  SxSState& state = State();
  Guard guard(state.lock);
  // Takes the lock a second time on the same thread, which the recursive mutex allows.
  ClearCache();
  state.wsDeviceGroup.clear();
  state.wsSupportedMDLs.clear();
  state.dwDeviceGroupType = ZU_DEVICE_GROUP_TYPE_NOT_SET;
}

}  // namespace ZuUtils
