/*
 * Keeps one TCP socket to a device and shares it by counting sessions. Initialize and Init only
 * store an address or a device; Open then refreshes a discovered device, connects with a time-out
 * and arms an event that tells when the peer closes. Another Open reuses a live socket, or
 * reconnects if the peer has gone. Close gives a session back and closes the socket with the last
 * one; ShutDown followed by JustClose does so in two steps. Open holds the session lock while
 * Cleanup takes it again, so that lock must be re-entrant.
 */
#include "deviceio/IONetwork/IONetwork.h"

#include "deviceio/IONetwork/IOSecure.h"
#include "deviceio/iocommon/SectionGuard.h"

#include "foundation/logging/Logging.h"
#include "foundation/utils/NetUtil.h"
#include "foundation/utils/ProgressAggregator.h"
#include "foundation/winapi/WinSockApi.h"
#include "platform/kernel/Wait.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::IOCommon);

namespace ZuIOStack {
namespace {

constexpr DWORD kWaitTimeout = 258;
constexpr size_t kAddressBufferSize = 128;

ZuWinApi::IWinSockApi& WinSock() { return *ZuWinApi::g_pWinSockApi; }

LPCWSTR OrNull(const std::u16string& ws) { return ws.empty() ? nullptr : ws.c_str(); }

}  // namespace

CIONetwork::CIONetwork() : CIOCommon(kDefaultTimeout, kDefaultTimeout, kDefaultTimeout) {}

CIONetwork::~CIONetwork() {
  // Sockets are closed first because closesocket needs WinSock still started. A virtual call in a
  // destructor runs this class's own version, so a derived class must release its own handles in
  // its own destructor.
  Cleanup();
  if (m_bWinSockStarted) WinSock().WSACleanup();
}

CIONetwork* CIONetwork::NewConnection(bool bSecure) {
  if (bSecure) return new (std::nothrow) CIOSecureNetwork();
  return new (std::nothrow) CIONetwork();
}

// An IPv6 host gets brackets so that its colons can't be taken for the port separator: fe80::1
// with port 631 gives [fe80::1]:631.
std::u16string CIONetwork::HostAndPort() const {
  const std::u16string wsHost = m_usAddressFamily == AF_INET6 ? u"[" + m_wsHost + u"]" : m_wsHost;
  return wsHost + u":" + m_wsPort;
}

// The copy gets the target but neither the socket nor the sessions, so its caller must Open it and
// owns the reference added at the end.
IDeviceConnection* CIONetwork::Clone(bool bSecure) {
  ZU_LOG_FUNCTION(u"ZuIOStack::CIONetwork::Clone");
  CIONetwork* pCopy = NewConnection(bSecure);
  if (!pCopy) return nullptr;
  const HRESULT hr = m_pDevice ? pCopy->Initialize(m_pDevice, m_ServiceTypes) : pCopy->Initialize(HostAndPort().c_str());
  if (FAILED(hr)) {
    delete pCopy;
    return nullptr;
  }
  pCopy->AddRef();
  return pCopy;
}

HRESULT CIONetwork::Initialize(LPCWSTR pszAddress, bool) { return Initialize(pszAddress); }

HRESULT CIONetwork::Initialize(LPCWSTR pszAddress) {
  m_pDevice = nullptr;
  return Init(pszAddress ? std::u16string(pszAddress) : std::u16string());
}

// Keeps only the service types the device offers and takes the address of the last of them: if C
// is missing from A, B, C, the list becomes A, B and the address is B's. The argument must not be
// this object's own list, which is cleared before the argument is read.
HRESULT CIONetwork::Initialize(ZuDeviceManager::IDevice* pDevice, const std::vector<DWORD>& serviceTypes) {
  ZU_LOG_FUNCTION(u"ZuIOStack::CIONetwork::Initialize");
  ZuDeviceManager::INetworkDevice* pNetwork = nullptr;
  if (!pDevice || FAILED(pDevice->GetNetworkDevice(&pNetwork)) || !pNetwork) return zuLog.SetResult(IOError_Fail);
  m_ServiceTypes.clear();
  ZuDeviceManager::IDeviceFunction* pLast = nullptr;
  for (DWORD dwType : serviceTypes) {
    ZuDeviceManager::IDeviceFunction* pFunction = nullptr;
    if (SUCCEEDED(pDevice->GetFunction(dwType, &pFunction)) && pFunction) {
      m_ServiceTypes.push_back(dwType);
      pLast = pFunction;
    }
  }
  if (!pLast) return zuLog.SetResult(IOError_Fail);
  m_pDevice = pNetwork;
  m_wsServiceAddress = pLast->GetAddress();
  m_wsHost.clear();
  m_wsPort.clear();
  ZuUtils::CNetworkUtils::SplitHostAndPort(m_wsServiceAddress, m_wsHost, m_wsPort);
  if (m_wsPort.empty()) m_wsPort = pDevice->GetSecure() ? u"443" : u"80";
  return 0;
}

HRESULT CIONetwork::Init(const std::u16string& wsAddress) {
  if (wsAddress.empty()) return IOError_Fail;
  if (m_hIO != INVALID_HANDLE_VALUE) Cleanup();
  std::u16string wsHost, wsPort;
  if (!ZuUtils::CNetworkUtils::SplitHostAndPort(wsAddress, wsHost, wsPort)) return IOError_Fail;
  m_wsHost = wsHost;
  m_wsPort = wsPort.empty() ? u"80" : wsPort;
  m_wsServiceAddress = wsAddress;
  m_usAddressFamily = ZuUtils::CNetworkUtils::IsIPv6Address(m_wsHost) ? AF_INET6 : AF_INET;
  return 0;
}

HRESULT CIONetwork::Open(ZuUtils::IProgress* pProgress) {
  ZU_LOG_FUNCTION(u"ZuIOStack::CIONetwork::Open");
  CSectionGuard session(m_SessionLock);
  HRESULT hr = 0;
  if (m_hIO != INVALID_HANDLE_VALUE && IsOpen()) {
    ++m_lSessionCount;
  } else {
    // Cleanup sets the count to zero, but the earlier sessions still have their Close to make.
    // With two of them open and the peer gone, the count goes 2, 0, 2, and a successful Connect
    // makes it 3.
    const LONG lSessions = m_lSessionCount;
    if (m_hIO != INVALID_HANDLE_VALUE) {
      Cleanup();  // the peer closed: connect again, keeping the count
      m_lSessionCount = lSessions;
    }
    hr = Connect(pProgress);
    if (FAILED(hr)) Cleanup();
    if (FAILED(hr)) m_lSessionCount = lSessions;
  }
  return zuLog.SetResult(hr);
}

HRESULT CIONetwork::Connect(ZuUtils::IProgress* pProgress) {
  ZU_LOG_FUNCTION(u"ZuIOStack::CIONetwork::Connect");
  ZuUtils::CProgressAggregator progress(pProgress, 3);
  if (m_pDevice) {
    // A discovered device is refreshed first, as it may come back with another address; otherwise
    // its stored IP address is taken.
    if (m_pDevice->IsDiscovered()) {
      const HRESULT hr = RediscoverDevice(pProgress);
      if (FAILED(hr)) return hr;
    } else {
      Init(m_pDevice->GetIPAddress());
    }
  }
  if (m_wsHost.empty()) {
    ZU_LOG(ZuLogging::kLogError, u"FAIL: rediscovery success but no address");
    return IOError_Fail;
  }
  if (!progress.NextStep(0)) {
    ZU_LOG(ZuLogging::kLogWarning, u"ABORT: rediscovery success but LocalProgress.Step is false");
    return IOError_Cancelled;
  }
  if (!m_bWinSockStarted) {
    WSADATA data;
    if (WinSock().WSAStartup(WINSOCK_VERSION, &data) != 0) {
      ZU_LOG(ZuLogging::kLogError, u"WSAStartup failed");
      return IOError_Fail;
    }
    m_bWinSockStarted = true;
  }
  const SOCKET s = WinSock().WSASocketW(m_usAddressFamily, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_OVERLAPPED);
  if (s == INVALID_SOCKET) {
    ZU_LOG(ZuLogging::kLogError, u"Failed to create socket");
    return IOError_Fail;
  }
  // Stored at once so that the Cleanup in Open can close it whichever later step fails.
  m_hIO = reinterpret_cast<HANDLE>(s);
  const int iBuffer = kReceiveBufferSize;
  if (WinSock().setsockopt(s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&iBuffer), sizeof iBuffer) != 0) {
    ZU_LOG(ZuLogging::kLogError, u"setsockopt failed");
    return IOError_Fail;
  }
  // A request's header and body go out in separate writes: without this the body waits for the peer's
  // delayed acknowledgement of the header.
  const int iNoDelay = 1;
  if (WinSock().setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&iNoDelay), sizeof iNoDelay) != 0)
    ZU_LOG(ZuLogging::kLogWarning, u"setsockopt(TCP_NODELAY) failed with error = %d", WinSock().WSAGetLastError());
  m_bWrittenSinceOpen = false;
  // Close leaves the event in place and Cleanup frees it, so opening again after a plain Close
  // finds the old one here.
  if (m_hConnectEvent) WinSock().WSACloseEvent(m_hConnectEvent);
  m_bPeerClosed = false;
  m_hConnectEvent = WinSock().WSACreateEvent();
  if (m_hConnectEvent == WSA_INVALID_EVENT) {
    ZU_LOG(ZuLogging::kLogError, u"WSACreateEvent call failed");
    return IOError_Fail;
  }
  // Selecting events also makes the socket non-blocking. That is why WSAConnect below normally
  // reports WSAEWOULDBLOCK and the wait on the event can hold the connect to the open time-out.
  if (WinSock().WSAEventSelect(s, m_hConnectEvent, FD_CONNECT) != 0) {
    ZU_LOG(ZuLogging::kLogError, u"WSAEventSelect failed with error = %d", WinSock().WSAGetLastError());
    return IOError_Fail;
  }
  if (!progress.NextStep(0)) {
    ZU_LOG(ZuLogging::kLogWarning, u"ABORT: WSAEventSelect success but LocalProgress.Step is false");
    return IOError_Cancelled;
  }
  std::u16string wsText = HostAndPort();
  unsigned char address[kAddressBufferSize] = {};
  INT iLength = sizeof address;
  int iError = 0;
  if (WinSock().WSAStringToAddressW(wsText.data(), m_usAddressFamily, nullptr, reinterpret_cast<sockaddr*>(address),
                                    &iLength) != 0) {
    iError = WinSock().WSAGetLastError();
    ZU_LOG(ZuLogging::kLogError, u"WSAStringToAddressW(%s) failed with err = %d", wsText.c_str(), iError);
  } else if (WinSock().WSAConnect(s, reinterpret_cast<sockaddr*>(address), iLength, nullptr, nullptr, nullptr,
                                  nullptr) != 0) {
    iError = WinSock().WSAGetLastError();
    if (iError == WSAEWOULDBLOCK) {
      const DWORD dwWait = WaitForSingleObject(m_hConnectEvent, m_ulOpenTimeout);
      if (dwWait == WAIT_OBJECT_0) {
        // The signal only says that the attempt has ended. The error code kept for FD_CONNECT
        // tells how, and 0 means connected.
        WSANETWORKEVENTS events{};
        iError = WinSock().WSAEnumNetworkEvents(s, m_hConnectEvent, &events) == 0 ? events.iErrorCode[FD_CONNECT_BIT]
                                                                                    : WinSock().WSAGetLastError();
        WinSock().WSAResetEvent(m_hConnectEvent);
      } else {
        iError = static_cast<int>(dwWait);
      }
    }
  }
  // The outcome is known by now, so a request to stop is only logged and iError decides.
  if (!progress.NextStep(0)) ZU_LOG(ZuLogging::kLogWarning, u"connect: the progress asked to stop");
  if (iError == 0) {
    ++m_lSessionCount;
    WinSock().WSAResetEvent(m_hConnectEvent);
    // Replaces the interest in FD_CONNECT, so from here on a signalled event means that the peer
    // has closed. IsOpen depends on that.
    if (WinSock().WSAEventSelect(s, m_hConnectEvent, FD_CLOSE) != 0)
      ZU_LOG(ZuLogging::kLogError, u"WSAEventSelect failed with error = %d", WinSock().WSAGetLastError());
    return 0;
  }
  if (iError == static_cast<int>(kWaitTimeout) || iError == WSAETIMEDOUT) {
    ZU_LOG(ZuLogging::kLogError, u"TIMEOUT: WSA_WAIT_TIMEOUT or WSAETIMEDOUT during connect attempt");
    return IOError_Timeout;
  }
  ZU_LOG(ZuLogging::kLogError, u"FAIL: Other failure %d occurred during connect attempt", iError);
  return IOError_Fail;
}

// Polls the event with a zero wait, so it never blocks. A time-out is the good answer here: no
// close has been signalled.
bool CIONetwork::IsOpen() {
  if (m_hIO == INVALID_HANDLE_VALUE || !m_hConnectEvent || m_bPeerClosed) return false;
  const DWORD dwWait = WaitForSingleObject(m_hConnectEvent, 0);
  if (dwWait == WAIT_TIMEOUT) return true;
  if (dwWait == WAIT_OBJECT_0) {
    WSANETWORKEVENTS events{};
    WinSock().WSAEnumNetworkEvents(Socket(), m_hConnectEvent, &events);
    WinSock().WSAResetEvent(m_hConnectEvent);
    m_bPeerClosed = true;
  }
  return false;
}

HRESULT CIONetwork::Close() {
  ZU_LOG_FUNCTION(u"ZuIOStack::CIONetwork::Close");
  CSectionGuard session(m_SessionLock);
  if (m_hIO != INVALID_HANDLE_VALUE) {
    // Cleanup comes here with a count of 0. Raising it to 1 lets the decrement below reach 0 and
    // close the socket; without this the count would become -1 and the socket would stay open.
    if (m_lSessionCount < 1) {
      ZU_LOG(ZuLogging::kLogError, u"Close with a session count of %d", m_lSessionCount);
      m_lSessionCount = 1;
    }
    if (--m_lSessionCount == 0) {
      if (WinSock().shutdown(Socket(), SD_BOTH) != 0)
        ZU_LOG(ZuLogging::kLogInfo, u"shutdown failed with error = %d", WinSock().WSAGetLastError());
      if (WinSock().closesocket(Socket()) != 0)
        ZU_LOG(ZuLogging::kLogError, u"closesocket failed with error = %d", WinSock().WSAGetLastError());
      m_hIO = INVALID_HANDLE_VALUE;
    }
  }
  return 0;
}

// The last session ends only the sending side, so what the peer still sends can be read. The
// socket itself stays until JustClose.
HRESULT CIONetwork::ShutDown() {
  ZU_LOG_FUNCTION(u"ZuIOStack::CIONetwork::ShutDown");
  CSectionGuard session(m_SessionLock);
  if (m_hIO != INVALID_HANDLE_VALUE) {
    if (m_lSessionCount < 1) {
      ZU_LOG(ZuLogging::kLogError, u"ShutDown with a session count of %d", m_lSessionCount);
      m_lSessionCount = 1;
    }
    if (--m_lSessionCount == 0 && WinSock().shutdown(Socket(), SD_SEND) != 0)
      ZU_LOG(ZuLogging::kLogInfo, u"shutdown failed with error = %d", WinSock().WSAGetLastError());
  }
  return 0;
}

HRESULT CIONetwork::JustClose() {
  CSectionGuard session(m_SessionLock);
  // Closes only once ShutDown has brought the count to zero. With two sessions the first ShutDown
  // takes it from 2 to 1, and the socket stays for the other one.
  if (m_hIO != INVALID_HANDLE_VALUE && m_lSessionCount == 0) {
    WinSock().closesocket(Socket());
    m_hIO = INVALID_HANDLE_VALUE;
  }
  return 0;
}

void CIONetwork::Cleanup() {
  if (m_hConnectEvent) {
    WinSock().WSACloseEvent(m_hConnectEvent);
    m_hConnectEvent = nullptr;
  }
  if (m_hIO != INVALID_HANDLE_VALUE) {
    {
      CSectionGuard session(m_SessionLock);
      m_lSessionCount = 0;
    }
    Close();
  }
}

HRESULT CIONetwork::RediscoverDevice(ZuUtils::IProgress* pProgress) {
  ZU_LOG_FUNCTION(u"ZuIOStack::CIONetwork::RediscoverDevice");
  if (!m_pDevice) return zuLog.SetResult(IOError_Fail);
  const HRESULT hrRefresh = m_pDevice->Refresh(pProgress);
  if (FAILED(hrRefresh)) {
    ZU_LOG(ZuLogging::kLogError, u"Failed to rediscover device");
    return zuLog.SetResult(MapDeviceManagerError(hrRefresh));
  }
  // A type the device no longer offers, or whose address Init refuses, is passed over for the
  // next.
  for (DWORD dwType : m_ServiceTypes) {
    ZuDeviceManager::IDeviceFunction* pFunction = nullptr;
    if (FAILED(m_pDevice->GetFunction(dwType, &pFunction)) || !pFunction) continue;
    if (SUCCEEDED(Init(pFunction->GetAddress()))) return 0;
    ZU_LOG(ZuLogging::kLogError, u"Failed to initialize connection with device service address (%s)",
           pFunction->GetAddress().c_str());
  }
  return zuLog.SetResult(IOError_Fail);
}

LPCWSTR CIONetwork::GetAddress() { return OrNull(m_wsHost); }
LPCWSTR CIONetwork::GetPort() { return OrNull(m_wsPort); }
// Takes effect at the next connect, and only for a connection made from an address: with a device,
// Connect runs Init, which sets the port again.
void CIONetwork::SetPort(LPCWSTR pszPort) { m_wsPort = pszPort ? pszPort : u""; }
LPCWSTR CIONetwork::GetServiceAddress() { return OrNull(m_wsServiceAddress); }

}  // namespace ZuIOStack
