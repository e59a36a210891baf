#pragma once
// A line of the fax service's log module from code without a function trace object (templates); the format is
// the trace's ("%s" wide, "%S" narrow).
#include "platform/base/WinTypes.h"

namespace ZuDeviceModel {

void ServiceTrace(DWORD dwLevel, const WCHAR* pszFormat, ...);

}  // namespace ZuDeviceModel
