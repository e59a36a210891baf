// The computer's name forms before the layer builds them.
#include "platform/file/ComputerName.h"

BOOL GetComputerNameExW(COMPUTER_NAME_FORMAT, LPWSTR, LPDWORD) {
  SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
  return FALSE;
}
