#pragma once
// Enabling and querying Windows services (the device manager turns the two Function Discovery services on when
// they are disabled). Every failing call is traced with its last error.
#include "platform/base/WinTypes.h"

namespace ZuUtils {

class CServiceControl {
 public:
  CServiceControl() = delete;

  // Sets the service's start type to demand start, nothing else.
  static void DoEnableSvc(LPCWSTR pszServiceName);
  // True when the service's start type is disabled; false on any failure.
  static bool DoQuerySvcDisabled(LPCWSTR pszServiceName);
};

}  // namespace ZuUtils
