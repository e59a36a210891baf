/*
 * Checks the requested flags and keeps one state word per thread.
 */
#include "platform/kernel/Power.h"

#include "platform/base/WinError.h"

namespace {

constexpr EXECUTION_STATE kKnown =
    ES_SYSTEM_REQUIRED | ES_DISPLAY_REQUIRED | ES_USER_PRESENT | ES_AWAYMODE_REQUIRED | ES_CONTINUOUS;

thread_local EXECUTION_STATE t_state = ES_CONTINUOUS;

}  // namespace

EXECUTION_STATE SetThreadExecutionState(EXECUTION_STATE esFlags) {
  if (esFlags & ~kKnown) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const EXECUTION_STATE previous = t_state;
  // The continuous bit is stored too, so passing a returned state back restores it in full.
  if (esFlags & ES_CONTINUOUS) t_state = esFlags;
  return previous;
}
