#pragma once
// The IP Helper ("iphlpapi.dll" and its ICMP functions): adapters and their addresses, interfaces, DHCP leases,
// echo requests, address-change notification, with the Windows structures of x64.
//
// Built: GetAdaptersAddresses and GetAdaptersInfo, over the adapter table of platform/net/Adapters.h (the
// system's adapters from getifaddrs, or a test's). Both take a buffer and its size: a missing or short buffer
// gives ERROR_BUFFER_OVERFLOW with the size needed, no adapter ERROR_NO_DATA, a null size pointer (or a family
// other than 0, 2, 23) ERROR_INVALID_PARAMETER. GetAdaptersAddresses lists every adapter with its addresses of
// the family; prefixes only with GAA_FLAG_INCLUDE_PREFIX; no anycast, multicast, DNS or gateway entries.
// GetAdaptersInfo leaves the loopback out and gives "0.0.0.0" to an adapter without an IPv4 address.
//
// Not built yet: the other functions that return a Win32 error return ERROR_CALL_NOT_IMPLEMENTED (also as the
// last error); IcmpCreateFile returns INVALID_HANDLE_VALUE, IcmpSendEcho 0 and IcmpCloseHandle FALSE.
#include <cstdint>

#include "platform/base/WinError.h"
#include "platform/base/WinTypes.h"
#include "platform/net/WinSock.h"

struct OVERLAPPED;

constexpr size_t MAX_ADAPTER_DESCRIPTION_LENGTH = 128;
constexpr size_t MAX_ADAPTER_NAME_LENGTH = 256;
constexpr size_t MAX_ADAPTER_ADDRESS_LENGTH = 8;
constexpr size_t MAX_ADAPTER_NAME = 128;
constexpr size_t MAX_DHCPV6_DUID_LENGTH = 130;
constexpr size_t MAX_DNS_SUFFIX_STRING_LENGTH = 256;
constexpr size_t MAX_INTERFACE_NAME_LEN = 256;
constexpr size_t MAXLEN_PHYSADDR = 8;
constexpr size_t MAXLEN_IFDESCR = 256;

using PCHAR = CHAR*;
using PWCHAR = WCHAR*;
using ULONG64 = std::uint64_t;
using PUCHAR = UCHAR*;
using UINT8 = std::uint8_t;
using UINT32 = std::uint32_t;
using IF_INDEX = ULONG;
using IFTYPE = ULONG;
using NET_IF_COMPARTMENT_ID = UINT32;
using NET_IF_NETWORK_GUID = GUID;

// Interface types (IfType) and operational states.
constexpr IFTYPE IF_TYPE_OTHER = 1;
constexpr IFTYPE IF_TYPE_ETHERNET_CSMACD = 6;
constexpr IFTYPE IF_TYPE_PPP = 23;
constexpr IFTYPE IF_TYPE_SOFTWARE_LOOPBACK = 24;
constexpr IFTYPE IF_TYPE_IEEE80211 = 71;
constexpr IFTYPE IF_TYPE_TUNNEL = 131;
constexpr UINT MIB_IF_TYPE_ETHERNET = 6;
constexpr UINT MIB_IF_TYPE_LOOPBACK = 24;

enum IF_OPER_STATUS : int {
  IfOperStatusUp = 1,
  IfOperStatusDown = 2,
  IfOperStatusTesting = 3,
  IfOperStatusUnknown = 4,
  IfOperStatusDormant = 5,
  IfOperStatusNotPresent = 6,
  IfOperStatusLowerLayerDown = 7,
};

enum IP_PREFIX_ORIGIN : int {
  IpPrefixOriginOther = 0,
  IpPrefixOriginManual,
  IpPrefixOriginWellKnown,
  IpPrefixOriginDhcp,
  IpPrefixOriginRouterAdvertisement,
};
enum IP_SUFFIX_ORIGIN : int {
  IpSuffixOriginOther = 0,
  IpSuffixOriginManual,
  IpSuffixOriginWellKnown,
  IpSuffixOriginDhcp,
  IpSuffixOriginLinkLayerAddress,
  IpSuffixOriginRandom,
};
enum IP_DAD_STATE : int {
  IpDadStateInvalid = 0,
  IpDadStateTentative,
  IpDadStateDuplicate,
  IpDadStateDeprecated,
  IpDadStatePreferred,
};
enum NET_IF_CONNECTION_TYPE : int {
  NET_IF_CONNECTION_DEDICATED = 1,
  NET_IF_CONNECTION_PASSIVE = 2,
  NET_IF_CONNECTION_DEMAND = 3,
};
enum TUNNEL_TYPE : int {
  TUNNEL_TYPE_NONE = 0,
  TUNNEL_TYPE_OTHER = 1,
  TUNNEL_TYPE_DIRECT = 2,
  TUNNEL_TYPE_6TO4 = 11,
  TUNNEL_TYPE_ISATAP = 13,
  TUNNEL_TYPE_TEREDO = 14,
  TUNNEL_TYPE_IPHTTPS = 15,
};

union IF_LUID {
  ULONG64 Value;
  struct {
    ULONG64 Reserved : 24;
    ULONG64 NetLuidIndex : 24;
    ULONG64 IfType : 16;
  } Info;
};
static_assert(sizeof(IF_LUID) == 8);

// The leading length-and-flags word that the address lists share.
union IP_ADAPTER_HEADER {
  ULONGLONG Alignment;
  struct {
    ULONG Length;
    DWORD Flags;
  };
};

struct IP_ADAPTER_UNICAST_ADDRESS {
  IP_ADAPTER_HEADER Header;
  IP_ADAPTER_UNICAST_ADDRESS* Next;
  SOCKET_ADDRESS Address;
  IP_PREFIX_ORIGIN PrefixOrigin;
  IP_SUFFIX_ORIGIN SuffixOrigin;
  IP_DAD_STATE DadState;
  ULONG ValidLifetime;
  ULONG PreferredLifetime;
  ULONG LeaseLifetime;
  UINT8 OnLinkPrefixLength;
};
static_assert(sizeof(IP_ADAPTER_UNICAST_ADDRESS) == 64);

// Anycast, multicast, DNS-server, WINS-server and gateway entries share one form.
struct IP_ADAPTER_ADDRESS_ENTRY {
  IP_ADAPTER_HEADER Header;
  IP_ADAPTER_ADDRESS_ENTRY* Next;
  SOCKET_ADDRESS Address;
};
static_assert(sizeof(IP_ADAPTER_ADDRESS_ENTRY) == 32);
using IP_ADAPTER_ANYCAST_ADDRESS = IP_ADAPTER_ADDRESS_ENTRY;
using IP_ADAPTER_MULTICAST_ADDRESS = IP_ADAPTER_ADDRESS_ENTRY;
using IP_ADAPTER_DNS_SERVER_ADDRESS = IP_ADAPTER_ADDRESS_ENTRY;
using IP_ADAPTER_WINS_SERVER_ADDRESS = IP_ADAPTER_ADDRESS_ENTRY;
using IP_ADAPTER_GATEWAY_ADDRESS = IP_ADAPTER_ADDRESS_ENTRY;

struct IP_ADAPTER_PREFIX {
  IP_ADAPTER_HEADER Header;
  IP_ADAPTER_PREFIX* Next;
  SOCKET_ADDRESS Address;
  ULONG PrefixLength;
};
static_assert(sizeof(IP_ADAPTER_PREFIX) == 40);

struct IP_ADAPTER_DNS_SUFFIX {
  IP_ADAPTER_DNS_SUFFIX* Next;
  WCHAR String[MAX_DNS_SUFFIX_STRING_LENGTH];
};
static_assert(sizeof(IP_ADAPTER_DNS_SUFFIX) == 520);

struct IP_ADAPTER_ADDRESSES {
  union {
    ULONGLONG Alignment;
    struct {
      ULONG Length;
      IF_INDEX IfIndex;
    };
  };
  IP_ADAPTER_ADDRESSES* Next;
  PCHAR AdapterName;
  IP_ADAPTER_UNICAST_ADDRESS* FirstUnicastAddress;
  IP_ADAPTER_ANYCAST_ADDRESS* FirstAnycastAddress;
  IP_ADAPTER_MULTICAST_ADDRESS* FirstMulticastAddress;
  IP_ADAPTER_DNS_SERVER_ADDRESS* FirstDnsServerAddress;
  PWCHAR DnsSuffix;
  PWCHAR Description;
  PWCHAR FriendlyName;
  BYTE PhysicalAddress[MAX_ADAPTER_ADDRESS_LENGTH];
  ULONG PhysicalAddressLength;
  ULONG Flags;
  ULONG Mtu;
  IFTYPE IfType;
  IF_OPER_STATUS OperStatus;
  IF_INDEX Ipv6IfIndex;
  ULONG ZoneIndices[16];
  IP_ADAPTER_PREFIX* FirstPrefix;
  ULONG64 TransmitLinkSpeed;
  ULONG64 ReceiveLinkSpeed;
  IP_ADAPTER_WINS_SERVER_ADDRESS* FirstWinsServerAddress;
  IP_ADAPTER_GATEWAY_ADDRESS* FirstGatewayAddress;
  ULONG Ipv4Metric;
  ULONG Ipv6Metric;
  IF_LUID Luid;
  SOCKET_ADDRESS Dhcpv4Server;
  NET_IF_COMPARTMENT_ID CompartmentId;
  NET_IF_NETWORK_GUID NetworkGuid;
  NET_IF_CONNECTION_TYPE ConnectionType;
  TUNNEL_TYPE TunnelType;
  SOCKET_ADDRESS Dhcpv6Server;
  BYTE Dhcpv6ClientDuid[MAX_DHCPV6_DUID_LENGTH];
  ULONG Dhcpv6ClientDuidLength;
  ULONG Dhcpv6Iaid;
  IP_ADAPTER_DNS_SUFFIX* FirstDnsSuffix;
};
static_assert(sizeof(IP_ADAPTER_ADDRESSES) == 448);
using PIP_ADAPTER_ADDRESSES = IP_ADAPTER_ADDRESSES*;

// IP_ADAPTER_ADDRESSES::Flags.
constexpr ULONG IP_ADAPTER_DDNS_ENABLED = 0x0001;
constexpr ULONG IP_ADAPTER_DHCP_ENABLED = 0x0004;
constexpr ULONG IP_ADAPTER_RECEIVE_ONLY = 0x0008;
constexpr ULONG IP_ADAPTER_NO_MULTICAST = 0x0010;
constexpr ULONG IP_ADAPTER_IPV4_ENABLED = 0x0080;
constexpr ULONG IP_ADAPTER_IPV6_ENABLED = 0x0100;

// GetAdaptersAddresses flags.
constexpr ULONG GAA_FLAG_SKIP_UNICAST = 0x0001;
constexpr ULONG GAA_FLAG_SKIP_ANYCAST = 0x0002;
constexpr ULONG GAA_FLAG_SKIP_MULTICAST = 0x0004;
constexpr ULONG GAA_FLAG_SKIP_DNS_SERVER = 0x0008;
constexpr ULONG GAA_FLAG_INCLUDE_PREFIX = 0x0010;
constexpr ULONG GAA_FLAG_SKIP_FRIENDLY_NAME = 0x0020;
constexpr ULONG GAA_FLAG_INCLUDE_WINS_INFO = 0x0040;
constexpr ULONG GAA_FLAG_INCLUDE_GATEWAYS = 0x0080;
constexpr ULONG GAA_FLAG_INCLUDE_ALL_INTERFACES = 0x0100;

// The older adapter list (GetAdaptersInfo).
struct IP_ADDRESS_STRING {
  char String[4 * 4];
};
using IP_MASK_STRING = IP_ADDRESS_STRING;

struct IP_ADDR_STRING {
  IP_ADDR_STRING* Next;
  IP_ADDRESS_STRING IpAddress;
  IP_MASK_STRING IpMask;
  DWORD Context;
};
static_assert(sizeof(IP_ADDR_STRING) == 48);
using PIP_ADDR_STRING = IP_ADDR_STRING*;

struct IP_ADAPTER_INFO {
  IP_ADAPTER_INFO* Next;
  DWORD ComboIndex;
  char AdapterName[MAX_ADAPTER_NAME_LENGTH + 4];
  char Description[MAX_ADAPTER_DESCRIPTION_LENGTH + 4];
  UINT AddressLength;
  BYTE Address[MAX_ADAPTER_ADDRESS_LENGTH];
  DWORD Index;
  UINT Type;
  UINT DhcpEnabled;
  PIP_ADDR_STRING CurrentIpAddress;
  IP_ADDR_STRING IpAddressList;
  IP_ADDR_STRING GatewayList;
  IP_ADDR_STRING DhcpServer;
  BOOL HaveWins;
  IP_ADDR_STRING PrimaryWinsServer;
  IP_ADDR_STRING SecondaryWinsServer;
  INT64 LeaseObtained;  // time_t of Windows x64
  INT64 LeaseExpires;
};
static_assert(sizeof(IP_ADAPTER_INFO) == 704);
using PIP_ADAPTER_INFO = IP_ADAPTER_INFO*;

// Interfaces.
struct MIB_IFROW {
  WCHAR wszName[MAX_INTERFACE_NAME_LEN];
  IF_INDEX dwIndex;
  IFTYPE dwType;
  DWORD dwMtu;
  DWORD dwSpeed;
  DWORD dwPhysAddrLen;
  BYTE bPhysAddr[MAXLEN_PHYSADDR];
  DWORD dwAdminStatus;
  DWORD dwOperStatus;
  DWORD dwLastChange;
  DWORD dwInOctets;
  DWORD dwInUcastPkts;
  DWORD dwInNUcastPkts;
  DWORD dwInDiscards;
  DWORD dwInErrors;
  DWORD dwInUnknownProtos;
  DWORD dwOutOctets;
  DWORD dwOutUcastPkts;
  DWORD dwOutNUcastPkts;
  DWORD dwOutDiscards;
  DWORD dwOutErrors;
  DWORD dwOutQLen;
  DWORD dwDescrLen;
  BYTE bDescr[MAXLEN_IFDESCR];
};
static_assert(sizeof(MIB_IFROW) == 860);
using PMIB_IFROW = MIB_IFROW*;

struct IP_ADAPTER_INDEX_MAP {
  ULONG Index;
  WCHAR Name[MAX_ADAPTER_NAME];
};
static_assert(sizeof(IP_ADAPTER_INDEX_MAP) == 260);
using PIP_ADAPTER_INDEX_MAP = IP_ADAPTER_INDEX_MAP*;

struct IP_INTERFACE_INFO {
  LONG NumAdapters;
  IP_ADAPTER_INDEX_MAP Adapter[1];
};
static_assert(sizeof(IP_INTERFACE_INFO) == 264);
using PIP_INTERFACE_INFO = IP_INTERFACE_INFO*;

// Echo requests.
struct IP_OPTION_INFORMATION {
  UCHAR Ttl;
  UCHAR Tos;
  UCHAR Flags;
  UCHAR OptionsSize;
  PUCHAR OptionsData;
};
static_assert(sizeof(IP_OPTION_INFORMATION) == 16);
using PIP_OPTION_INFORMATION = IP_OPTION_INFORMATION*;

struct ICMP_ECHO_REPLY {
  IPAddr Address;
  ULONG Status;
  ULONG RoundTripTime;
  USHORT DataSize;
  USHORT Reserved;
  PVOID Data;
  IP_OPTION_INFORMATION Options;
};
static_assert(sizeof(ICMP_ECHO_REPLY) == 40);
using PICMP_ECHO_REPLY = ICMP_ECHO_REPLY*;

constexpr ULONG IP_SUCCESS = 0;
constexpr ULONG IP_REQ_TIMED_OUT = 11010;

ZU_WINAPI ULONG GetAdaptersInfo(PIP_ADAPTER_INFO AdapterInfo, PULONG SizePointer);
ZU_WINAPI ULONG GetAdaptersAddresses(ULONG Family, ULONG Flags, PVOID Reserved,
                                     PIP_ADAPTER_ADDRESSES AdapterAddresses, PULONG SizePointer);
ZU_WINAPI DWORD GetIfEntry(PMIB_IFROW pIfRow);
ZU_WINAPI DWORD GetInterfaceInfo(PIP_INTERFACE_INFO pIfTable, PULONG dwOutBufLen);
ZU_WINAPI DWORD IpReleaseAddress(PIP_ADAPTER_INDEX_MAP AdapterInfo);
ZU_WINAPI DWORD IpRenewAddress(PIP_ADAPTER_INDEX_MAP AdapterInfo);
ZU_WINAPI DWORD AddIPAddress(IPAddr Address, IPMask IpMask, DWORD IfIndex, PULONG NTEContext, PULONG NTEInstance);
ZU_WINAPI DWORD DeleteIPAddress(ULONG NTEContext);
// A handle for echo requests; INVALID_HANDLE_VALUE on failure.
ZU_WINAPI HANDLE IcmpCreateFile();
// The number of replies in ReplyBuffer; 0 on failure (see the last error).
ZU_WINAPI DWORD IcmpSendEcho(HANDLE IcmpHandle, IPAddr DestinationAddress, LPVOID RequestData, WORD RequestSize,
                             PIP_OPTION_INFORMATION RequestOptions, LPVOID ReplyBuffer, DWORD ReplySize,
                             DWORD Timeout);
ZU_WINAPI BOOL IcmpCloseHandle(HANDLE IcmpHandle);
// Without an OVERLAPPED: blocks until an address changes. With one: ERROR_IO_PENDING and a handle to wait on.
ZU_WINAPI DWORD NotifyAddrChange(PHANDLE Handle, OVERLAPPED* overlapped);
