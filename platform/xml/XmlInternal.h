#pragma once
// Conversions between the runtime's wide strings and libxml2's UTF-8.
#include <libxml/tree.h>

#include <string>
#include <string_view>

#include "platform/base/Utf.h"

namespace altova::detail {

inline std::u16string Wide(const xmlChar* text) {
  return text ? zu::ToUtf16(reinterpret_cast<const char*>(text)) : std::u16string();
}

inline std::string Narrow(std::u16string_view text) {
  return zu::ToUtf8(text);
}

inline const xmlChar* X(const std::string& text) {
  return reinterpret_cast<const xmlChar*>(text.c_str());
}

void InitLibrary();

}  // namespace altova::detail
