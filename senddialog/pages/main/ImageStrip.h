#pragma once
// The scanned pages the image strip lists: its entries after the fixed ones are these, in this order, so a click
// on an entry is mapped back through the same list.
#include <string>
#include <vector>

#include "foundation/utils/FileUtils.h"

namespace ZuDovecastBusinessLogicLib {

// Every scanned file that names an existing file and is not a cover page, in order.
inline std::vector<std::u16string> StripScanFiles(const std::vector<std::u16string>& scanFiles) {
  std::vector<std::u16string> listed;
  for (const std::u16string& ws : scanFiles)
    if (ws.find(u"CoverPage") == std::u16string::npos && ZuUtils::CFileUtils::FileExists(ws)) listed.push_back(ws);
  return listed;
}

}  // namespace ZuDovecastBusinessLogicLib
