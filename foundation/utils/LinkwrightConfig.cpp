/*
 * Opens the product configuration through a local reader and copies one key of the Linkwright
 * section into the string the caller passes as cache.
 */
#include "foundation/utils/LinkwrightConfig.h"

#include "foundation/utils/IniFile.h"
#include "foundation/utils/SxSConfig.h"

namespace ZuUtils {

const std::u16string& ReadLinkwrightValue(const WCHAR* pszKey, std::u16string& wsCached) {
  if (!wsCached.empty()) return wsCached;
  CIniFile ini;
  std::u16string wsValue;
  if (ini.SetFileName(CSxSConfig::GetConfigFilePath()) && ini.ReadString(u"Linkwright", pszKey, wsValue))
    wsCached = wsValue;
  return wsCached;
}

}  // namespace ZuUtils
