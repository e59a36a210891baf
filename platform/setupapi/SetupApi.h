#pragma once
// The device tree as Windows' SetupAPI and configuration manager show it: device information sets, device
// interfaces, driver lists, INF files, device nodes. Declared with the Windows signatures.
#include "platform/setupapi/CfgMgr.h"
#include "platform/setupapi/SetupDi.h"
