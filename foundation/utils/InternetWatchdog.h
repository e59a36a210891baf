#pragma once
// A thread that cuts a WinINet request that hangs: the caller starts it just before the send, sets the stop event
// as soon as the send returns, and waits for the thread.
#include "platform/base/WinTypes.h"
#include "platform/wininet/WinInet.h"

namespace ZuUtils {

struct InternetWatchdogParams {
  HINTERNET hRequest;
  DWORD dwTimeout;    // milliseconds
  HANDLE hStopEvent;  // unnamed, manual reset, initially not set
};

// Thread routine. 0 when stopped in time (the request stays open); 258 (WAIT_TIMEOUT) when it closed the request;
// 87 for a null record; otherwise the wait's result.
unsigned WINAPI InternetRequestWatchdog(void* pParams);

}  // namespace ZuUtils
