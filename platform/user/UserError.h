#pragma once
// The one place where this library turns a failure into the Win32 last error and the function's failure value.
#include "platform/base/WinError.h"

namespace zu::user {

// Sets the last error and returns the failure value of the calling function's result type.
template <typename T = BOOL>
T Fail(DWORD err, T failure = T{}) {
  SetLastError(err);
  return failure;
}

}  // namespace zu::user
