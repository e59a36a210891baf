#pragma once
// The in-process TCP connection to a network device over WinSock: the base's overlapped Read and Write on an
// overlapped socket, connected with event selection and an open time-out.
#include <string>
#include <vector>

#include "deviceio/iocommon/IOCommon.h"
#include "foundation/utils/Disposable.h"
#include "platform/net/WinSock.h"

namespace ZuIOStack {

class CIONetwork : public CIOCommon, public IDisposableImpl {
 public:
  static constexpr DWORD kDefaultTimeout = 30000;
  static constexpr int kReceiveBufferSize = 17520;

  CIONetwork();
  ~CIONetwork() override;

  IDeviceConnection* Clone(bool bSecure) override;
  HRESULT Initialize(LPCWSTR pszAddress, bool bFlag) override;
  HRESULT Initialize(ZuDeviceManager::IDevice* pDevice, const std::vector<DWORD>& serviceTypes) override;
  HRESULT Initialize(LPCWSTR pszAddress) override;
  bool IsHTTPCapable() override { return false; }
  HRESULT Navigate(IHTTPNavigateParams*, IHTTPClient*, ZuUtils::IProgress*) override { return IOError_Fail; }
  HRESULT Open(ZuUtils::IProgress* pProgress) override;
  bool IsOpen() override;
  HRESULT Close() override;
  HRESULT ShutDown() override;
  HRESULT JustClose() override;
  DWORD GetConnectionType() override { return kConnectionTypeNetwork; }
  // A socket connected by the last Open that has sent nothing yet holds no stale answer.
  bool HasCarriedNoRequest() override { return m_hIO != INVALID_HANDLE_VALUE && !m_bWrittenSinceOpen; }
  LPCWSTR GetAddress() override;
  LPCWSTR GetPort() override;
  void SetPort(LPCWSTR pszPort) override;
  LPCWSTR GetServiceAddress() override;

  // Parses and stores an address: "10.0.0.5", "10.0.0.5:8080", "[fe80::1]:631", "fe80::1".
  virtual HRESULT Init(const std::u16string& wsAddress);
  // Closes the connect event and the socket.
  virtual void Cleanup();
  // Asks the device manager to find the device again, then takes the first service address that works.
  virtual HRESULT RediscoverDevice(ZuUtils::IProgress* pProgress);

  // For tests: the parsed parts.
  USHORT GetAddressFamily() const { return m_usAddressFamily; }
  LONG GetSessionCount() const { return m_lSessionCount; }
  bool HasSocket() const { return m_hIO != INVALID_HANDLE_VALUE; }

 protected:
  // The new connection of Clone: a socket connection, or null for the secure kind until it exists.
  virtual CIONetwork* NewConnection(bool bSecure);
  std::u16string HostAndPort() const;

  ZuDeviceManager::INetworkDevice* m_pDevice = nullptr;
  std::vector<DWORD> m_ServiceTypes;
  USHORT m_usAddressFamily = AF_INET;
  std::u16string m_wsHost;
  std::u16string m_wsPort;
  std::u16string m_wsServiceAddress;
  WSAEVENT m_hConnectEvent = nullptr;
  bool m_bWinSockStarted = false;
  // FD_CLOSE was seen: the socket stays closed for IsOpen although the event that told it is reset.
  bool m_bPeerClosed = false;

 private:
  HRESULT Connect(ZuUtils::IProgress* pProgress);
  SOCKET Socket() const { return reinterpret_cast<SOCKET>(m_hIO); }
};

}  // namespace ZuIOStack
