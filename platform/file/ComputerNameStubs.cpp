// The computer's name forms before the layer builds them.
#include "platform/base/NotBuilt.h"
#include "platform/file/ComputerName.h"

BOOL GetComputerNameExW(COMPUTER_NAME_FORMAT, LPWSTR, LPDWORD) {
  return zu::NotBuilt(zu::trace::Channel::File, __func__, FALSE);
}
