#pragma once
// How this library turns errno into a Win32 error: the layer's one map (platform/base/ErrnoMap.h), with an errno
// it does not name giving ERROR_CANTREAD or ERROR_CANTWRITE, as the caller was reading or writing a hive.
#include "platform/base/ErrnoMap.h"

namespace zu::reg {

using zu::Win32FromErrno;

}  // namespace zu::reg
