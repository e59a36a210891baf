#pragma once
// URIs that the device hands back (a job's Location, a page's ResourceURI) are used in requests of their own;
// one holding a control character or a blank could split or bend such a request, so it is refused.
#include <string>

namespace ZuDeviceModel {

inline bool IsSafeDeviceUri(const std::u16string& wsUri) {
  for (char16_t c : wsUri)
    if (c <= 0x20 || c == 0x7F) return false;
  return true;
}

}  // namespace ZuDeviceModel
