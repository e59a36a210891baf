#pragma once
// Key and value names: compared without regard to case (the invariant one-to-one upper case of each unit, as
// the Windows registry compares), stored as first written. Key paths are split at "\".
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/WinTypes.h"

namespace zu::reg {

// <0, 0, >0 on the folded forms.
int CompareNames(std::u16string_view a, std::u16string_view b);
bool NamesEqual(std::u16string_view a, std::u16string_view b);

// Splits a sub-key path into its names. Trailing "\" are ignored; an empty path gives no names. A leading "\",
// an empty name inside ("a\\b"), a name over 255 characters or a path deeper than the registry allows fails:
// ERROR_BAD_PATHNAME for the empty names, ERROR_INVALID_PARAMETER for the lengths.
DWORD SplitKeyPath(std::u16string_view path, std::vector<std::u16string>& names);

// The names of a null or empty text: none; otherwise the path as given.
inline std::u16string_view PathText(LPCWSTR text) {
  return text ? std::u16string_view(text) : std::u16string_view();
}

}  // namespace zu::reg
