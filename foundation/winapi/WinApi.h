#pragma once
// The system's wrappers of the Windows system libraries, one interface per library area, each reached through
// its ZuWinApi::g_p*Api pointer (valid from before the first static constructor to the end of the process).
#include "foundation/winapi/AdvApi.h"
#include "foundation/winapi/ComApi.h"
#include "foundation/winapi/CryptApi.h"
#include "foundation/winapi/FileApi.h"
#include "foundation/winapi/IPHelperApi.h"
#include "foundation/winapi/KernelApi.h"
#include "foundation/winapi/RegistryApi.h"
#include "foundation/winapi/SecurityApi.h"
#include "foundation/winapi/SetupApi.h"
#include "foundation/winapi/ShellApi.h"
#include "foundation/winapi/SpoolerApi.h"
#include "foundation/winapi/UserApi.h"
#include "foundation/winapi/WinSockApi.h"
#include "foundation/winapi/WinUsbApi.h"
