#pragma once
// Case-insensitive names (window classes, registered messages): the upper-case form that two names share when
// Windows would take them for one.
#include <string>
#include <string_view>

namespace zu::user {

// Upper case for ASCII, Latin-1, Latin Extended-A pairs, Greek and Cyrillic; other units stay as they are.
std::u16string FoldName(std::u16string_view name);

}  // namespace zu::user
