#pragma once
// Waits on kernel objects of every kind, on the layer's clock (platform/kernel/Clock.h).
#include <memory>
#include <vector>

#include "platform/base/Export.h"
#include "platform/kernel/Handle.h"

constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;

ZU_WINAPI DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);
// No APCs are ever queued in this layer, so alertable waits never end with WAIT_IO_COMPLETION.
ZU_WINAPI DWORD WaitForSingleObjectEx(HANDLE hHandle, DWORD dwMilliseconds, BOOL bAlertable);
ZU_WINAPI DWORD WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll, DWORD dwMilliseconds);
ZU_WINAPI DWORD WaitForMultipleObjectsEx(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll, DWORD dwMilliseconds,
                                         BOOL bAlertable);
// Signals one object and waits on another (not atomically; no caller relies on atomicity).
ZU_WINAPI DWORD SignalObjectAndWait(HANDLE hObjectToSignal, HANDLE hObjectToWaitOn, DWORD dwMilliseconds,
                                    BOOL bAlertable);

namespace zu::kernel {

// The engine behind every wait, for waits that add objects outside the handle table (the user family's
// MsgWaitForMultipleObjectsEx adds the thread's message queue as the last object). Result as
// WaitForMultipleObjectsEx: WAIT_OBJECT_0 + i, WAIT_ABANDONED_0 + i, WAIT_TIMEOUT; WAIT_FAILED with
// ERROR_INVALID_PARAMETER for a null object, more than 65 objects, or one object twice in a wait-all. An empty
// list just sleeps for the time-out. With waitAll every object is taken in one step under the kernel lock, and
// the result is WAIT_OBJECT_0 (WAIT_ABANDONED_0 + i of the first abandoned mutex).
// A wait counts as blocked for the virtual clock unless one of its objects needs polling.
DWORD WaitForWaitables(const std::vector<Waitable*>& objects, bool waitAll, DWORD milliseconds);

// Resolves handles to their waitables for a wait. On a bad handle (null, unknown, not waitable) fails with
// ERROR_INVALID_HANDLE and returns false. `keep` holds the objects alive for the wait's duration.
bool ResolveWaitables(const HANDLE* handles, DWORD count, std::vector<std::shared_ptr<KernelObject>>& keep,
                      std::vector<Waitable*>& out);

}  // namespace zu::kernel
