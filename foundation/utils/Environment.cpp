/*
 * Expands environment variables in a text with two calls of the Windows function, one to measure
 * and one to fill.
 */
#include "foundation/utils/Environment.h"

#include "foundation/logging/Logging.h"
#include "platform/file/Environment.h"

#include <vector>

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::Utils);

namespace ZuUtils {

std::u16string ExpandEnvironment(const std::u16string& wsText) {
  const DWORD dwNeeded = ::ExpandEnvironmentStringsW(wsText.c_str(), nullptr, 0);
  if (dwNeeded == 0) return std::u16string();
  // The measured size counts the terminator: for 10 units the buffer gets 12, all zero at first.
  std::vector<WCHAR> buffer(static_cast<size_t>(dwNeeded) + 2, u'\0');
  if (::ExpandEnvironmentStringsW(wsText.c_str(), buffer.data(), static_cast<DWORD>(buffer.size())) == 0)
    return std::u16string();
  return std::u16string(buffer.data());
}

}  // namespace ZuUtils
