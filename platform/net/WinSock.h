#pragma once
// WinSock 2 ("WS2_32.dll"): sockets, their events, names and addresses, with the Windows types and layouts.
//
// The structures are Windows' (AF_INET6 is 23, addrinfo keeps ai_canonname before ai_addr, u_long is 32-bit), so
// this header never goes into a file together with the Linux socket headers: the implementation keeps the Linux
// calls in files of their own. The structures that share a name with the C library's (in_addr, sockaddr …) are
// defined in zu::winsock and named here by using-declarations, so that the two definitions are two types of one
// program (no ODR clash when both sides are linked, with LTO too).
//
// Built: WSAStartup/WSACleanup (counted per process; versions above 2.2 get 2.2, 0.x WSAVERNOTSUPPORTED),
// getaddrinfo/freeaddrinfo over the C library's resolver (names in the ANSI code page; with neither socket type
// nor protocol in the hints each address comes once, type and protocol 0, as on Windows), WSAStringToAddressW and
// WSAAddressToStringW for numeric IPv4 and IPv6 texts ("1.2.3.4:80", "fe80::1%12", "[fe80::1]:80"; a short
// buffer gives WSAEFAULT and the length needed, a text that is no address WSAEINVAL). Each of these needs
// WSAStartup first (WSANOTINITIALISED), as on Windows.
//
// Sockets (WinSockSockets.cpp over SocketObject.h): a SOCKET is a handle of the layer, so ReadFile, WriteFile,
// CancelIo and GetOverlappedResult work on it; an overlapped read with nothing to read pends until bytes arrive or
// the peer closes (0 bytes), and FD_CONNECT and FD_CLOSE set the WSA event (a manual-reset event). A socket is in
// blocking mode until WSAEventSelect. Not built: WSADuplicateSocketW (ERROR_CALL_NOT_IMPLEMENTED).
#include "platform/base/WinError.h"
#include "platform/base/WinTypes.h"

// u_char, u_short and u_int are the C library's (the same types); its u_long is 64-bit, so ULONG stands for
// Windows' u_long here.
using u_char = unsigned char;
using u_short = unsigned short;
using u_int = unsigned int;
using SOCKET = UINT_PTR;
using GROUP = unsigned int;
using WSAEVENT = HANDLE;
using LPWSAEVENT = WSAEVENT*;
using ADDRESS_FAMILY = USHORT;

constexpr SOCKET INVALID_SOCKET = ~static_cast<SOCKET>(0);
constexpr int SOCKET_ERROR = -1;
#define WSA_INVALID_EVENT (static_cast<WSAEVENT>(nullptr))

constexpr WORD WINSOCK_VERSION = 0x0202;  // MAKEWORD(2, 2)

constexpr size_t WSADESCRIPTION_LEN = 256;
constexpr size_t WSASYS_STATUS_LEN = 128;

// The x64 layout: the vendor pointer comes before the texts.
struct WSADATA {
  WORD wVersion;
  WORD wHighVersion;
  unsigned short iMaxSockets;
  unsigned short iMaxUdpDg;
  char* lpVendorInfo;
  char szDescription[WSADESCRIPTION_LEN + 1];
  char szSystemStatus[WSASYS_STATUS_LEN + 1];
};
static_assert(sizeof(WSADATA) == 408);
using LPWSADATA = WSADATA*;

// Address families, socket types, protocols.
constexpr int AF_UNSPEC = 0;
constexpr int AF_INET = 2;
constexpr int AF_INET6 = 23;
constexpr int PF_UNSPEC = AF_UNSPEC;
constexpr int PF_INET = AF_INET;
constexpr int PF_INET6 = AF_INET6;
constexpr int SOCK_STREAM = 1;
constexpr int SOCK_DGRAM = 2;
constexpr int SOCK_RAW = 3;
constexpr int IPPROTO_IP = 0;
constexpr int IPPROTO_ICMP = 1;
constexpr int IPPROTO_TCP = 6;
constexpr int IPPROTO_UDP = 17;
constexpr int IPPROTO_IPV6 = 41;

// Socket options.
constexpr int SOL_SOCKET = 0xFFFF;
constexpr int SO_DEBUG = 0x0001;
constexpr int SO_ACCEPTCONN = 0x0002;
constexpr int SO_REUSEADDR = 0x0004;
constexpr int SO_KEEPALIVE = 0x0008;
constexpr int SO_DONTROUTE = 0x0010;
constexpr int SO_BROADCAST = 0x0020;
constexpr int SO_LINGER = 0x0080;
constexpr int SO_OOBINLINE = 0x0100;
constexpr int SO_DONTLINGER = ~SO_LINGER;
constexpr int SO_EXCLUSIVEADDRUSE = ~SO_REUSEADDR;
constexpr int SO_SNDBUF = 0x1001;
constexpr int SO_RCVBUF = 0x1002;
constexpr int SO_SNDLOWAT = 0x1003;
constexpr int SO_RCVLOWAT = 0x1004;
constexpr int SO_SNDTIMEO = 0x1005;
constexpr int SO_RCVTIMEO = 0x1006;
constexpr int SO_ERROR = 0x1007;
constexpr int SO_TYPE = 0x1008;
constexpr int TCP_NODELAY = 0x0001;
constexpr int IPV6_V6ONLY = 27;

namespace zu::winsock {
struct linger {
  u_short l_onoff;
  u_short l_linger;
};
}  // namespace zu::winsock
using zu::winsock::linger;

// shutdown.
constexpr int SD_RECEIVE = 0;
constexpr int SD_SEND = 1;
constexpr int SD_BOTH = 2;

// recv/send flags.
constexpr int MSG_OOB = 0x1;
constexpr int MSG_PEEK = 0x2;
constexpr int MSG_DONTROUTE = 0x4;
constexpr int MSG_WAITALL = 0x8;

constexpr int SOMAXCONN = 0x7FFFFFFF;

// Network events (WSAEventSelect, WSAEnumNetworkEvents).
constexpr int FD_READ_BIT = 0;
constexpr int FD_WRITE_BIT = 1;
constexpr int FD_OOB_BIT = 2;
constexpr int FD_ACCEPT_BIT = 3;
constexpr int FD_CONNECT_BIT = 4;
constexpr int FD_CLOSE_BIT = 5;
constexpr int FD_MAX_EVENTS = 10;
constexpr LONG FD_READ = 1 << FD_READ_BIT;
constexpr LONG FD_WRITE = 1 << FD_WRITE_BIT;
constexpr LONG FD_OOB = 1 << FD_OOB_BIT;
constexpr LONG FD_ACCEPT = 1 << FD_ACCEPT_BIT;
constexpr LONG FD_CONNECT = 1 << FD_CONNECT_BIT;
constexpr LONG FD_CLOSE = 1 << FD_CLOSE_BIT;
constexpr LONG FD_ALL_EVENTS = (1 << FD_MAX_EVENTS) - 1;

struct WSANETWORKEVENTS {
  LONG lNetworkEvents;
  int iErrorCode[FD_MAX_EVENTS];
};
static_assert(sizeof(WSANETWORKEVENTS) == 44);
using LPWSANETWORKEVENTS = WSANETWORKEVENTS*;

// Event waits (WSAWaitForMultipleEvents is WaitForMultipleObjectsEx).
constexpr DWORD WSA_WAIT_EVENT_0 = WAIT_OBJECT_0;
constexpr DWORD WSA_WAIT_IO_COMPLETION = WAIT_IO_COMPLETION;
constexpr DWORD WSA_WAIT_TIMEOUT = WAIT_TIMEOUT;
constexpr DWORD WSA_WAIT_FAILED = WAIT_FAILED;
constexpr DWORD WSA_INFINITE = INFINITE;
constexpr DWORD WSA_MAXIMUM_WAIT_EVENTS = 64;

// WSASocketW flags.
constexpr DWORD WSA_FLAG_OVERLAPPED = 0x01;
constexpr DWORD WSA_FLAG_NO_HANDLE_INHERIT = 0x80;

// Addresses.
namespace zu::winsock {
struct in_addr {
  union {
    struct {
      u_char s_b1, s_b2, s_b3, s_b4;
    } S_un_b;
    struct {
      u_short s_w1, s_w2;
    } S_un_w;
    ULONG S_addr;
  } S_un;
};
static_assert(sizeof(in_addr) == 4);
struct in6_addr {
  union {
    UCHAR Byte[16];
    USHORT Word[8];
  } u;
};
static_assert(sizeof(in6_addr) == 16);
struct sockaddr {
  ADDRESS_FAMILY sa_family;
  CHAR sa_data[14];
};
static_assert(sizeof(sockaddr) == 16);
struct sockaddr_in {
  ADDRESS_FAMILY sin_family;
  USHORT sin_port;  // network byte order
  in_addr sin_addr;
  CHAR sin_zero[8];
};
static_assert(sizeof(sockaddr_in) == 16);
struct SCOPE_ID {
  ULONG Value;  // zone in the low 28 bits, level in the high 4
};
struct sockaddr_in6 {
  ADDRESS_FAMILY sin6_family;
  USHORT sin6_port;
  ULONG sin6_flowinfo;
  in6_addr sin6_addr;
  union {
    ULONG sin6_scope_id;
    SCOPE_ID sin6_scope_struct;
  };
};
static_assert(sizeof(sockaddr_in6) == 28);
struct sockaddr_storage {
  ADDRESS_FAMILY ss_family;
  CHAR __ss_pad1[6];
  LONGLONG __ss_align;
  CHAR __ss_pad2[112];
};
static_assert(sizeof(sockaddr_storage) == 128);
struct SOCKET_ADDRESS {
  sockaddr* lpSockaddr;
  INT iSockaddrLength;
};
static_assert(sizeof(SOCKET_ADDRESS) == 16);
struct addrinfo {
  int ai_flags;
  int ai_family;
  int ai_socktype;
  int ai_protocol;
  size_t ai_addrlen;
  char* ai_canonname;
  sockaddr* ai_addr;
  addrinfo* ai_next;
};
static_assert(sizeof(addrinfo) == 48);
}  // namespace zu::winsock
using zu::winsock::in_addr;
using zu::winsock::in6_addr;
using zu::winsock::sockaddr;
using zu::winsock::sockaddr_in;
using zu::winsock::SCOPE_ID;
using zu::winsock::sockaddr_in6;
using zu::winsock::sockaddr_storage;
using zu::winsock::SOCKET_ADDRESS;
using zu::winsock::addrinfo;
#define s_addr S_un.S_addr
using IN_ADDR = in_addr;
using IPAddr = ULONG;
using IPMask = ULONG;

constexpr ULONG INADDR_ANY = 0x00000000;
constexpr ULONG INADDR_LOOPBACK = 0x7F000001;
constexpr ULONG INADDR_BROADCAST = 0xFFFFFFFF;
constexpr ULONG INADDR_NONE = 0xFFFFFFFF;

using IN6_ADDR = in6_addr;

using SOCKADDR = sockaddr;
using PSOCKADDR = sockaddr*;
using LPSOCKADDR = sockaddr*;

using SOCKADDR_IN = sockaddr_in;
using SOCKADDR_IN6 = sockaddr_in6;

using SOCKADDR_STORAGE = sockaddr_storage;

using PSOCKET_ADDRESS = SOCKET_ADDRESS*;

// Name resolution (addrinfo keeps the Windows order of the members).
using ADDRINFOA = addrinfo;
using PADDRINFOA = addrinfo*;

constexpr int AI_PASSIVE = 0x00000001;
constexpr int AI_CANONNAME = 0x00000002;
constexpr int AI_NUMERICHOST = 0x00000004;
constexpr int AI_NUMERICSERV = 0x00000008;
constexpr int AI_ADDRCONFIG = 0x00000400;
constexpr int AI_V4MAPPED = 0x00000800;


// Protocol descriptions (WSASocketW, WSADuplicateSocketW, the address-text functions).
constexpr size_t MAX_PROTOCOL_CHAIN = 7;
constexpr size_t WSAPROTOCOL_LEN = 255;

struct WSAPROTOCOLCHAIN {
  int ChainLen;
  DWORD ChainEntries[MAX_PROTOCOL_CHAIN];
};

struct WSAPROTOCOL_INFOW {
  DWORD dwServiceFlags1;
  DWORD dwServiceFlags2;
  DWORD dwServiceFlags3;
  DWORD dwServiceFlags4;
  DWORD dwProviderFlags;
  GUID ProviderId;
  DWORD dwCatalogEntryId;
  WSAPROTOCOLCHAIN ProtocolChain;
  int iVersion;
  int iAddressFamily;
  int iMaxSockAddr;
  int iMinSockAddr;
  int iSocketType;
  int iProtocol;
  int iProtocolMaxOffset;
  int iNetworkByteOrder;
  int iSecurityScheme;
  DWORD dwMessageSize;
  DWORD dwProviderReserved;
  WCHAR szProtocol[WSAPROTOCOL_LEN + 1];
};
static_assert(sizeof(WSAPROTOCOL_INFOW) == 628);
using LPWSAPROTOCOL_INFOW = WSAPROTOCOL_INFOW*;

// Connection data and quality of service (WSAConnect).
struct WSABUF {
  ULONG len;
  CHAR* buf;
};
using LPWSABUF = WSABUF*;

struct FLOWSPEC {
  ULONG TokenRate;
  ULONG TokenBucketSize;
  ULONG PeakBandwidth;
  ULONG Latency;
  ULONG DelayVariation;
  ULONG ServiceType;
  ULONG MaxSduSize;
  ULONG MinimumPolicedSize;
};

struct QOS {
  FLOWSPEC SendingFlowspec;
  FLOWSPEC ReceivingFlowspec;
  WSABUF ProviderSpecific;
};
using LPQOS = QOS*;

// WinSock errors (WSAGetLastError).
constexpr int WSABASEERR = 10000;
constexpr int WSAEINTR = 10004;
constexpr int WSAEBADF = 10009;
constexpr int WSAEACCES = 10013;
constexpr int WSAEFAULT = 10014;
constexpr int WSAEINVAL = 10022;
constexpr int WSAEMFILE = 10024;
constexpr int WSAEWOULDBLOCK = 10035;
constexpr int WSAEINPROGRESS = 10036;
constexpr int WSAEALREADY = 10037;
constexpr int WSAENOTSOCK = 10038;
constexpr int WSAEDESTADDRREQ = 10039;
constexpr int WSAEMSGSIZE = 10040;
constexpr int WSAEPROTOTYPE = 10041;
constexpr int WSAENOPROTOOPT = 10042;
constexpr int WSAEPROTONOSUPPORT = 10043;
constexpr int WSAESOCKTNOSUPPORT = 10044;
constexpr int WSAEOPNOTSUPP = 10045;
constexpr int WSAEPFNOSUPPORT = 10046;
constexpr int WSAEAFNOSUPPORT = 10047;
constexpr int WSAEADDRINUSE = 10048;
constexpr int WSAEADDRNOTAVAIL = 10049;
constexpr int WSAENETDOWN = 10050;
constexpr int WSAENETUNREACH = 10051;
constexpr int WSAENETRESET = 10052;
constexpr int WSAECONNABORTED = 10053;
constexpr int WSAECONNRESET = 10054;
constexpr int WSAENOBUFS = 10055;
constexpr int WSAEISCONN = 10056;
constexpr int WSAENOTCONN = 10057;
constexpr int WSAESHUTDOWN = 10058;
constexpr int WSAETIMEDOUT = 10060;
constexpr int WSAECONNREFUSED = 10061;
constexpr int WSAEHOSTDOWN = 10064;
constexpr int WSAEHOSTUNREACH = 10065;
constexpr int WSASYSNOTREADY = 10091;
constexpr int WSAVERNOTSUPPORTED = 10092;
constexpr int WSANOTINITIALISED = 10093;
constexpr int WSAEDISCON = 10101;
constexpr int WSATYPE_NOT_FOUND = 10109;
constexpr int WSAHOST_NOT_FOUND = 11001;
constexpr int WSATRY_AGAIN = 11002;
constexpr int WSANO_RECOVERY = 11003;
constexpr int WSANO_DATA = 11004;
constexpr int EAI_AGAIN = WSATRY_AGAIN;
constexpr int EAI_BADFLAGS = WSAEINVAL;
constexpr int EAI_FAIL = WSANO_RECOVERY;
constexpr int EAI_FAMILY = WSAEAFNOSUPPORT;
constexpr int EAI_MEMORY = static_cast<int>(ERROR_NOT_ENOUGH_MEMORY);
constexpr int EAI_NONAME = WSAHOST_NOT_FOUND;
constexpr int EAI_SERVICE = WSATYPE_NOT_FOUND;
constexpr int EAI_SOCKTYPE = WSAESOCKTNOSUPPORT;

// Start-up and errors. WSAGetLastError and WSASetLastError are the thread's last error.
ZU_WINAPI int WSAStartup(WORD wVersionRequested, LPWSADATA lpWSAData);
ZU_WINAPI int WSACleanup();
ZU_WINAPI int WSAGetLastError();
ZU_WINAPI void WSASetLastError(int iError);

// Sockets.
ZU_WINAPI SOCKET WSASocketW(int af, int type, int protocol, LPWSAPROTOCOL_INFOW lpProtocolInfo, GROUP g, DWORD dwFlags);
ZU_WINAPI int WSADuplicateSocketW(SOCKET s, DWORD dwProcessId, LPWSAPROTOCOL_INFOW lpProtocolInfo);
ZU_WINAPI int setsockopt(SOCKET s, int level, int optname, const char* optval, int optlen);
ZU_WINAPI int bind(SOCKET s, const sockaddr* name, int namelen);
ZU_WINAPI int listen(SOCKET s, int backlog);
ZU_WINAPI SOCKET accept(SOCKET s, sockaddr* addr, int* addrlen);
ZU_WINAPI int getsockname(SOCKET s, sockaddr* name, int* namelen);
ZU_WINAPI int WSAConnect(SOCKET s, const sockaddr* name, int namelen, LPWSABUF lpCallerData, LPWSABUF lpCalleeData,
                         LPQOS lpSQOS, LPQOS lpGQOS);
ZU_WINAPI int recv(SOCKET s, char* buf, int len, int flags);
ZU_WINAPI int send(SOCKET s, const char* buf, int len, int flags);
ZU_WINAPI int shutdown(SOCKET s, int how);
ZU_WINAPI int closesocket(SOCKET s);

// Event objects and network events.
ZU_WINAPI WSAEVENT WSACreateEvent();
ZU_WINAPI BOOL WSAResetEvent(WSAEVENT hEvent);
ZU_WINAPI BOOL WSACloseEvent(WSAEVENT hEvent);
ZU_WINAPI int WSAEventSelect(SOCKET s, WSAEVENT hEventObject, LONG lNetworkEvents);
ZU_WINAPI int WSAEnumNetworkEvents(SOCKET s, WSAEVENT hEventObject, LPWSANETWORKEVENTS lpNetworkEvents);

// Names and address texts. getaddrinfo returns the error (0 on success) and sets it as the last error.
ZU_WINAPI INT getaddrinfo(PCSTR pNodeName, PCSTR pServiceName, const ADDRINFOA* pHints, PADDRINFOA* ppResult);
ZU_WINAPI void freeaddrinfo(PADDRINFOA pAddrInfo);
ZU_WINAPI INT WSAStringToAddressW(LPWSTR AddressString, INT AddressFamily, LPWSAPROTOCOL_INFOW lpProtocolInfo,
                                  LPSOCKADDR lpAddress, LPINT lpAddressLength);
ZU_WINAPI INT WSAAddressToStringW(LPSOCKADDR lpsaAddress, DWORD dwAddressLength, LPWSAPROTOCOL_INFOW lpProtocolInfo,
                                  LPWSTR lpszAddressString, LPDWORD lpdwAddressStringLength);
