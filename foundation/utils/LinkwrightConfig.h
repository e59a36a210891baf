#pragma once
// The product configuration's [Linkwright] keys, which name the communication and discovery servers (a
// {class identifier}, a ProgID, or empty for the server's built-in class).
#include <string>

#include "platform/base/WinTypes.h"

namespace ZuUtils {

// The key's value, kept in wsCached once it is not empty (an empty or missing value is read again next time).
// A reader of its own each time: the shared one of CSxSConfig is not for concurrent use.
const std::u16string& ReadLinkwrightValue(const WCHAR* pszKey, std::u16string& wsCached);

}  // namespace ZuUtils
