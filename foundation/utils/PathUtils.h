#pragma once
// Path rules every subsystem relies on: joining, splitting, the executable's folder, the data directory and the
// creation of a folder with its missing parents. Paths use the backslash; only NormalizeSlashes looks at "/".
#include "platform/base/WinTypes.h"
#include "platform/kernel/Handle.h"

#include <string>

namespace ZuUtils {

// CreatePathHierarchy of an empty path (also the answer for a path without a parent part).
constexpr HRESULT ZU_E_EMPTY_PATH = static_cast<HRESULT>(0x8004FFFF);

class CPathUtils {
 public:
  CPathUtils() = delete;

  // One backslash at the seam: a single trailing backslash of the first part and a single leading one of the
  // second are dropped. With bTrailing the result ends with a backslash.
  static std::u16string CombinePath(const std::u16string& wsFirst, const std::u16string& wsSecond,
                                    bool bTrailing = false);
  // The text after the last "\", else after the last ":", else the whole path.
  static std::u16string GetFileName(const std::u16string& wsPath);
  // The directory part; a root ("\", "C:\") keeps its backslash, "C:name" gives "C:".
  static std::u16string StripFilename(const std::u16string& wsPath);
  static std::u16string NormalizeSlashes(const std::u16string& wsPath);
  // The folder of the module's file (null: the process executable); empty when its name cannot be read.
  static std::u16string GetPathOfExecutable(HMODULE hModule);
  // The common data folder (bCommon) or the current user's; created when bCreate (a failure is not reported).
  static std::u16string GetZuwerkDataDirectory(bool bCommon, bool bCreate);
  // S_OK when the folder exists at the end; ZU_E_EMPTY_PATH for an empty path; E_FAIL (or a parent's failure)
  // when a folder on the way was not made, also when a file holds its name. Folders made before a failure stay.
  static HRESULT CreatePathHierarchy(const std::u16string& wsPath, LPSECURITY_ATTRIBUTES pSecurity = nullptr);
  static bool DirectoryExists(const std::u16string& wsPath);
};

}  // namespace ZuUtils
