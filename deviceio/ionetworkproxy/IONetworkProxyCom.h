#pragma once
// The network connection handed out for every network device: it forwards opening, reading, writing, closing
// and whole HTTP requests to the communication server, and falls back to an in-process connection of its own
// (HTTPS when secure, else the socket connection) when the server cannot be created.
#include <memory>
#include <string>
#include <vector>

#include "deviceio/httpclient/HTTPNavigateParams.h"
#include "deviceio/iocommon/IOCommon.h"
#include "deviceio/ionetworkproxy/LinkwrightCom.h"
#include "foundation/utils/Disposable.h"

namespace ZuIOStack {

class CIONetworkProxyCom : public CIOCommon, public IDisposableImpl {
 public:
  static constexpr DWORD kDefaultTimeout = 30000;
  // The service types the server record carries.
  static constexpr size_t kMaxServiceTypes = 15;

  explicit CIONetworkProxyCom(bool bSecure);
  ~CIONetworkProxyCom() override;

  IDeviceConnection* Clone(bool bSecure) override;
  HRESULT Initialize(LPCWSTR pszAddress, bool bFlag) override;
  HRESULT Initialize(ZuDeviceManager::IDevice* pDevice, const std::vector<DWORD>& serviceTypes) override;
  HRESULT Initialize(LPCWSTR pszAddress) override;
  bool IsHTTPCapable() override;
  HRESULT Navigate(IHTTPNavigateParams* pParams, IHTTPClient* pClient, ZuUtils::IProgress* pProgress) override;
  HRESULT Open(ZuUtils::IProgress* pProgress) override;
  bool IsOpen() override;
  HRESULT Close() override;
  HRESULT ShutDown() override { return 0; }
  HRESULT JustClose() override { return 0; }
  HRESULT Read(unsigned char* pBuffer, DWORD ulSize, DWORD* pulBytesRead, ZuUtils::IProgress* pProgress) override;
  HRESULT Write(const unsigned char* pBuffer, DWORD ulSize, DWORD* pulBytesWritten,
                ZuUtils::IProgress* pProgress) override;
  DWORD GetConnectionType() override { return 0; }
  bool HasCarriedNoRequest() override { return UseFallback() && m_pFallback->HasCarriedNoRequest(); }
  LPCWSTR GetAddress() override;
  LPCWSTR GetPort() override;
  void SetPort(LPCWSTR pszPort) override;
  LPCWSTR GetServiceAddress() override;
  void SetOpenTimeout(DWORD ulTimeout) override;
  void SetReadTimeout(DWORD ulTimeout) override;
  void SetWriteTimeout(DWORD ulTimeout) override;
  void SetReadWaitInterval(DWORD ulInterval) override;
  void SetWriteWaitInterval(DWORD ulInterval) override;

  virtual HRESULT Initialize(ZuDeviceManager::IDevice* pDevice, const std::vector<DWORD>& serviceTypes, bool bHTTP);
  virtual HRESULT Init(const std::u16string& wsAddress);
  virtual void Cleanup() {}

  // The process-wide port-monitor mode: selects "PortMonitorCommunicationObj" over "CommunicationObj".
  static void SetPortMonitorMode();
  static bool GetPortMonitorMode();

  // For tests: the in-process connection in use, or null while the server is.
  IDeviceConnection* GetFallback() const { return m_pFallback; }
  bool IsServerStarted() const { return m_bServerStarted; }

 private:
  bool StartSocketServer();
  bool InitializeSocketServer();
  bool BuildFallback();
  // The server's interface from the global interface table (one reference), or null with the HRESULT logged.
  LinkwrightComLib::ICommunication* GetInterface(const char16_t* pszOperation, HRESULT& hr);
  bool UseFallback() const { return m_dwInterfaceCookie == 0 && m_pFallback != nullptr; }
  std::u16string HostAndPort() const;
  HRESULT ReadFromServer(unsigned char* pBuffer, DWORD ulSize, DWORD* pulBytesRead, ZuUtils::IProgress* pProgress);
  HRESULT WriteToServer(const unsigned char* pBuffer, DWORD ulSize, DWORD* pulBytesWritten,
                        ZuUtils::IProgress* pProgress);

  bool m_bServerStarted = false;
  DWORD m_dwInterfaceCookie = 0;
  IDeviceConnection* m_pFallback = nullptr;
  ZuDeviceManager::INetworkDevice* m_pDevice = nullptr;
  ZuDeviceManager::IDevice* m_pDeviceObject = nullptr;
  std::vector<DWORD> m_ServiceTypes;
  USHORT m_usAddressFamily = 2;
  std::u16string m_wsHost;
  std::u16string m_wsPort;
  std::u16string m_wsServiceAddress;
  std::u16string m_wsSerialNumber;
  HANDLE m_hManualEvent = nullptr;
  HANDLE m_hAutoEvent = nullptr;
  CRITICAL_SECTION m_IOLock;
  bool m_bHTTP = true;
  bool m_bSecure;
  // Content buffers grown for what a server returned; the parameters point at them until the connection goes.
  std::vector<std::unique_ptr<unsigned char[]>> m_GrownContent;
  std::vector<std::unique_ptr<SContentBuffer>> m_GrownRecords;
};

}  // namespace ZuIOStack
