#pragma once
// UTF-8 <-> UTF-16 at the real edges (paths, sockets, host names). Invalid input is replaced by U+FFFD.
#include <string>
#include <string_view>

#include "platform/base/Export.h"

namespace zu {

ZU_API std::string ToUtf8(std::u16string_view text);
ZU_API std::u16string ToUtf16(std::string_view utf8);

}  // namespace zu
