#pragma once
// Internal: what the message functions need from the window table.
#include <vector>

#include "platform/user/UserTypes.h"

namespace zu::user {

// The owning thread of a live window: 0 with `exists` false for a bad handle; the desktop window has no thread
// (0, exists true).
DWORD WindowThread(HWND hwnd, bool& exists);
// Calls the window's procedure on the calling thread (the caller checked the thread); 0 with 1400 when the
// window is gone.
LRESULT CallWindowOfThread(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// The windows a broadcast reaches: live top-level windows, not message-only, not the desktop.
std::vector<HWND> BroadcastTargets();
// The thread ended: its windows go without messages (nothing can run on it any more).
void DropThreadWindows(DWORD threadId);

}  // namespace zu::user
