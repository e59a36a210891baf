/*
 * Waits beside a running WinINet request and closes its handle if the stop event is not set within
 * the timeout.
 */
#include "foundation/utils/InternetWatchdog.h"

#include "foundation/logging/Logging.h"
#include "foundation/winapi/KernelApi.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::Utils);

namespace ZuUtils {

unsigned WINAPI InternetRequestWatchdog(void* pParams) {
  ZU_LOG_FUNCTION(u"ZuUtils::InternetRequestWatchdog");
  auto* params = static_cast<InternetWatchdogParams*>(pParams);
  if (params == nullptr) {
    ZU_LOG(ZuLogging::kLogError, u"null watchdog parameters");
    return ERROR_INVALID_PARAMETER;
  }
  const DWORD wait = ZuWinApi::g_pKernelApi->WaitForSingleObject(params->hStopEvent, params->dwTimeout);
  if (wait == WAIT_TIMEOUT) {
    ZU_LOG(ZuLogging::kLogError, u"request did not return within %u ms: closing it", params->dwTimeout);
    // Closing the handle makes the call blocked on it in the other thread fail, so the caller must
    // not use the request after that.
    InternetCloseHandle(params->hRequest);
  }
  return wait;
}

}  // namespace ZuUtils
