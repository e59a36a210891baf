#pragma once
// The in-process HTTPS connection: the socket connection's device binding and addresses, but each request runs
// through WinINet over TLS and its response goes straight into the HTTP client. Certificate errors the user
// accepts in the prompt stay accepted for the life of the connection.
#include "deviceio/IONetwork/IONetwork.h"
#include "platform/wininet/WinInet.h"

namespace ZuIOStack {

class CHTTPClient;

template <class TBase>
class CIOSecureT : public TBase {
 public:
  // The request's buffer: at most this many bytes less one per read.
  static constexpr DWORD kReadBufferSize = 4096;

  CIOSecureT() = default;
  ~CIOSecureT() override;

  bool IsHTTPCapable() override { return true; }
  HRESULT Navigate(IHTTPNavigateParams* pParams, IHTTPClient* pClient, ZuUtils::IProgress* pProgress) override;
  HRESULT Open(ZuUtils::IProgress* pProgress) override;
  bool IsOpen() override { return m_hSession != nullptr; }
  HRESULT Close() override;
  DWORD GetConnectionType() override { return kConnectionTypeNetwork; }
  HRESULT Init(const std::u16string& wsAddress) override;
  void Cleanup() override;
  HRESULT RediscoverDevice(ZuUtils::IProgress* pProgress) override { return TBase::RediscoverDevice(pProgress); }
  virtual CIOSecureT* CreateSecureConnection() { return new (std::nothrow) CIOSecureT(); }

  // For tests: the certificate errors accepted so far (ignore flags).
  DWORD GetAcceptedCertificateErrors() const { return m_ulAcceptedCertErrors; }

 private:
  HRESULT OpenHandles(ZuUtils::IProgress* pProgress);
  // Sends the request, asking the user about each certificate error once. *pbClosed: the watchdog closed it.
  HRESULT Send(HINTERNET hRequest, IHTTPNavigateParams* pParams, bool* pbClosed);
  HRESULT ReadBody(HINTERNET hRequest, IHTTPNavigateParams* pParams, CHTTPClient& client);

  HINTERNET m_hConnect = nullptr;
  HINTERNET m_hSession = nullptr;
  DWORD m_ulAcceptedCertErrors = 0;
};

using CIOSecureNetwork = CIOSecureT<CIONetwork>;
extern template class CIOSecureT<CIONetwork>;

}  // namespace ZuIOStack
