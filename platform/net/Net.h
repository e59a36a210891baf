#pragma once
// Networking as the system sees it on Windows: WinSock ("WS2_32.dll"), the IP Helper ("iphlpapi.dll") and the
// workstation query of "Netapi32.dll". Declared with the Windows signatures and structures; what is built is
// told in each header.
#include "platform/net/IpHelper.h"
#include "platform/net/NetApi.h"
#include "platform/net/WinSock.h"
