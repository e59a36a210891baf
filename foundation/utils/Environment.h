#pragma once
// Environment variables in a text.
#include <string>

namespace ZuUtils {

// %NAME% of every defined variable replaced (others stay as written); the empty string when expansion fails.
std::u16string ExpandEnvironment(const std::u16string& wsText);

}  // namespace ZuUtils
