#pragma once
// Networking as the system sees it on Windows: WinSock ("WS2_32.dll") and the IP Helper ("iphlpapi.dll").
// Declared with the Windows signatures and structures; not built yet.
#include "platform/net/IpHelper.h"
#include "platform/net/WinSock.h"
