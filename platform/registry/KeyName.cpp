/*
 * Compares key and value names without regard to case and cuts key paths into checked names.
 */
#include "platform/registry/KeyName.h"

#include "platform/base/WideCType.h"
#include "platform/base/WinError.h"
#include "platform/registry/Registry.h"

namespace zu::reg {

int CompareNames(std::u16string_view a, std::u16string_view b) {
  return zu::CompareNoCase(a, b);
}

bool NamesEqual(std::u16string_view a, std::u16string_view b) {
  return zu::EqualsNoCase(a, b);
}

DWORD SplitKeyPath(std::u16string_view path, std::vector<std::u16string>& names) {
  names.clear();
  while (!path.empty() && path.back() == u'\\') path.remove_suffix(1);
  if (path.empty()) return ERROR_SUCCESS;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find(u'\\', start);
    if (end == std::u16string_view::npos) end = path.size();
    // Trailing separators are already gone, so an empty piece here is a leading or doubled one.
    if (end == start) return ERROR_BAD_PATHNAME;
    if (end - start > ZU_REG_MAX_KEY_NAME) return ERROR_INVALID_PARAMETER;
    // On a later error the names found so far stay in the list, so it is usable only on
    // ERROR_SUCCESS.
    names.emplace_back(path.substr(start, end - start));
    if (names.size() > ZU_REG_MAX_DEPTH) return ERROR_INVALID_PARAMETER;
    start = end + 1;
  }
  return ERROR_SUCCESS;
}

}  // namespace zu::reg
