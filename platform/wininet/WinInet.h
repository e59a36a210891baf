#pragma once
// WinINet handles. The HTTPS connection over libcurl fills this family in; for now a handle is any object that
// registers how it is closed, so that code holding requests (and its tests) can close them from another thread.
#include <functional>

#include "platform/base/WinError.h"

using HINTERNET = void*;
using LPHINTERNET = HINTERNET*;

// Closes a handle given by this layer: runs its close action once and forgets it. FALSE with
// ERROR_INVALID_HANDLE for a null, unknown or already closed handle.
ZU_WINAPI BOOL InternetCloseHandle(HINTERNET hInternet);

namespace zu::wininet {

// Makes a handle whose closing runs `onClose` (on the closing thread).
ZU_API HINTERNET RegisterHandle(std::function<void()> onClose);

}  // namespace zu::wininet
