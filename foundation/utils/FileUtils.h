#pragma once
// File-system operations shared by the job controller, the page conversion, the device manager, the XML file cache
// and the send dialog. They answer true or false; the Windows error goes to the trace log.
#include "platform/base/WinTypes.h"

#include <string>
#include <vector>

namespace ZuUtils {

class CFileUtils {
 public:
  CFileUtils() = delete;

  // Appends directory\name for every entry that is not a folder and matches the pattern (an empty pattern makes
  // the directory text the whole search text). The list is not emptied first.
  static void EnumerateFiles(const std::u16string& wsDirectory, const std::u16string& wsPattern,
                             std::vector<std::u16string>& files);
  // Appends directory\name for every folder entry, "." and ".." included (callers skip them).
  static void EnumerateDirectories(const std::u16string& wsDirectory, std::vector<std::u16string>& directories);
  // An existing entry that is not a folder; paths beyond MAX_PATH work through the "\\?\" form.
  static bool FileExists(const std::u16string& wsPath);
  // Deletes the files of the tree (read-only ones too). With bRemoveSelf the folders go as well, the directory
  // itself in up to 4 attempts 500 ms apart; without it the folders stay, emptied. Symbolic links are removed
  // as links, never followed. What was deleted before a failure stays deleted.
  static bool DeleteDirectory(const std::u16string& wsDirectory, bool bRemoveSelf);
  // True when the folder was made or existed already (the last error is then 0); a file of that name is a failure.
  // On access denied it tries once more after 250 ms.
  static bool CreateDirectoryW(const std::u16string& wsPath);
  // Clears a read-only attribute first; false without a trace line when the file does not exist.
  static bool DeleteFileW(const std::u16string& wsPath);
  // Never replaces an existing target.
  static bool MoveFileW(const std::u16string& wsExisting, const std::u16string& wsNew);
};

}  // namespace ZuUtils
