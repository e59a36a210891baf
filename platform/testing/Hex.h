#pragma once
// An HRESULT as tests print it in their messages: "0x83E8F5FA".
#include <cstdio>
#include <string>

#include "platform/base/WinTypes.h"

namespace zu::testing {

inline std::string Hex(HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
  return text;
}

}  // namespace zu::testing
