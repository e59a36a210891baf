#pragma once
// The workstation query of the network-management library ("Netapi32.dll").
//
// NetWkstaGetInfo answers level 100 for the local machine (a null or empty server name, or the computer's own
// name with or without "\\"); another server gives ERROR_BAD_NETPATH without any network traffic, levels 101 and
// 102 ERROR_CALL_NOT_IMPLEMENTED, any other level ERROR_INVALID_LEVEL. The computer name is the layer's
// (zu::WindowsComputerName). The LAN group (workgroup or domain) is, in this order:
//   - the REG_SZ value "LanGroup" of HKLM\SYSTEM\CurrentControlSet\Services\LanmanWorkstation\Parameters
//     (tests and users set it with zu-reg),
//   - the system's NIS domain name (getdomainname) when it has one,
//   - "WORKGROUP", the name a Windows machine outside a domain has by default.
// The buffer is freed with NetApiBufferFree.
#include "platform/base/WinError.h"
#include "platform/base/WinTypes.h"

using NET_API_STATUS = DWORD;
using LMSTR = LPWSTR;

constexpr NET_API_STATUS NERR_Success = 0;
constexpr DWORD PLATFORM_ID_NT = 500;

struct WKSTA_INFO_100 {
  DWORD wki100_platform_id;
  LMSTR wki100_computername;
  LMSTR wki100_langroup;
  DWORD wki100_ver_major;
  DWORD wki100_ver_minor;
};
static_assert(sizeof(WKSTA_INFO_100) == 32);
using PWKSTA_INFO_100 = WKSTA_INFO_100*;
using LPWKSTA_INFO_100 = WKSTA_INFO_100*;

inline constexpr LPCWSTR kLanGroupKey = u"SYSTEM\\CurrentControlSet\\Services\\LanmanWorkstation\\Parameters";
inline constexpr LPCWSTR kLanGroupValue = u"LanGroup";

ZU_WINAPI NET_API_STATUS NetWkstaGetInfo(LMSTR servername, DWORD level, LPBYTE* bufptr);
ZU_WINAPI NET_API_STATUS NetApiBufferFree(LPVOID Buffer);
