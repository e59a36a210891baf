#pragma once
// Internal: the system's English message texts (with their trailing "\r\n"), by message number.
#include "platform/base/WinTypes.h"

namespace zu::kernel::detail {

// Null when the system has no text for the number.
const char16_t* SystemMessageText(DWORD id);

}  // namespace zu::kernel::detail
