// Redirections (301, 307, 403 with a "Location") and the renewal of a connection that the device announces it
// closes.
#include <cwctype>

#include "deviceio/httpclient/HTTPClient.h"
#include "deviceio/iocommon/ConnectionMaker.h"
#include "foundation/logging/Logging.h"
#include "foundation/utils/NetUtil.h"
#include "foundation/utils/ProgressAggregator.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::HTTPClientLib);

namespace ZuIOStack {
namespace {

std::u16string Lower(std::u16string ws) {
  for (char16_t& c : ws)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  return ws;
}

// Host and port of an address, the port defaulted by the scheme, for comparing origins.
void Origin(const std::u16string& wsAddress, bool bSecure, std::u16string& wsHost, std::u16string& wsPort) {
  if (!ZuUtils::CNetworkUtils::SplitHostAndPort(wsAddress, wsHost, wsPort)) wsHost = wsAddress;
  wsHost = Lower(wsHost);
  if (wsPort.empty()) wsPort = bSecure ? u"443" : u"80";
}

}  // namespace

bool CHTTPClient::ConnectionCloseAnnounced() {
  LPCWSTR psz = GetHeaderEntry(u"Connection");
  return psz && std::u16string(psz) == u"close";
}

bool CHTTPClient::IsSecureConnection() {
  return m_bSecureConnection ||
         (m_pIDeviceConnection && m_pIDeviceConnection->IsHTTPCapable() &&
          m_pIDeviceConnection->GetConnectionType() == kConnectionTypeNetwork);
}

void CHTTPClient::RenewConnection() {
  ZU_LOG_FUNCTION(u"ZuIOStack::CHTTPClient::RenewConnection");
  if (m_bRenewed) return;
  IDeviceConnection* pOld = m_pIDeviceConnection;
  // A connection of the same kind to the host and port that just answered, bound to that address and not to the
  // device: the device was reached there a moment ago, so connecting again need not find it again (a connection
  // bound to a discovered device looks for it before every connect).
  std::u16string wsAddress(pOld->GetAddress());
  if (ZuUtils::CNetworkUtils::IsIPv6Address(wsAddress)) wsAddress = u"[" + wsAddress + u"]";
  if (LPCWSTR pszPort = pOld->GetPort(); pszPort && *pszPort) wsAddress += u":" + std::u16string(pszPort);
  IDeviceConnection* pNew = CreateNewConnection(IsSecureConnection(), wsAddress);
  if (!pNew) {
    ZU_LOG(ZuLogging::kLogWarning, u"the connection could not be renewed; the old one stays");
    return;
  }
  ZU_LOG(ZuLogging::kLogInfo, u"Updating Device Connection");
  pNew->SetOpenTimeout(pOld->GetOpenTimeout());
  pNew->SetReadTimeout(pOld->GetReadTimeout());
  pNew->SetWriteTimeout(pOld->GetWriteTimeout());
  pNew->SetReadWaitInterval(pOld->GetReadWaitInterval());
  pNew->SetWriteWaitInterval(pOld->GetWriteWaitInterval());
  pNew->SetReconnectionState(true);
  pOld->SetReconnectionState(true);
  if (!m_bSessionClosed) pOld->Close();
  m_bSessionClosed = true;  // the session of this request ended with the old connection
  pOld->Dispose();
  m_pIDeviceConnection = pNew;
  m_bRenewed = true;
}

HRESULT CHTTPClient::HandleRedirection(ZuUtils::IProgress* pProgress) {
  if (m_ulStatusCode != 301 && m_ulStatusCode != 307 && m_ulStatusCode != 403) return 0;
  ZU_LOG_FUNCTION(u"ZuIOStack::CHTTPClient::HandleRedirection");
  ZuUtils::CProgressAggregator progress(pProgress, 1);
  if (ConnectionCloseAnnounced() && m_pIDeviceConnection->GetAddress()) RenewConnection();
  if (!m_bSessionClosed && FAILED(CloseSession()))
    ZU_LOG(ZuLogging::kLogError, u"CHTTPClient::Navigate: CloseSession from exception handler failed.");
  m_bSessionClosed = true;
  LPCWSTR pszLocation = GetHeaderEntry(u"Location");
  if (!pszLocation) return zuLog.SetResult(Error_Redirect);
  if (m_ulRedirectionDepth >= kMaxRedirections) {
    ZU_LOG(ZuLogging::kLogError, u"more than %d redirections in a row", static_cast<int>(kMaxRedirections));
    return zuLog.SetResult(Error_Redirect);
  }
  const std::u16string wsLocation(pszLocation);
  // The location becomes the next request line and its HOST header: a line break or a blank in it would let the
  // device write requests of its own.
  if (!IsRequestLineText(wsLocation)) {
    ZU_LOG(ZuLogging::kLogError, u"a redirection to a location with a control character or a blank is not followed");
    return zuLog.SetResult(Error_NoLocation);
  }
  const std::u16string wsURI(m_pCurrentParams->GetURI());
  IHTTPNavigateParams* pParams = m_pCurrentParams;
  const size_t slashes = wsLocation.find(u"//");
  if (slashes != std::u16string::npos && wsURI.find(u'/') != std::u16string::npos) {
    // Only HTTP is spoken; a location without a scheme ("//host/path") keeps the connection's.
    const std::u16string wsScheme = Lower(wsLocation.substr(0, slashes));
    if (!wsScheme.empty() && wsScheme != u"http:" && wsScheme != u"https:") {
      ZU_LOG(ZuLogging::kLogError, u"a redirection to the scheme %s is not followed", wsScheme.c_str());
      return zuLog.SetResult(Error_NoLocation);
    }
    const bool bSecure = wsScheme.empty() ? IsSecureConnection() : wsScheme == u"https:";
    if (IsSecureConnection() && !bSecure) {
      ZU_LOG(ZuLogging::kLogError, u"a redirection from a secure connection to a plain one is not followed");
      return zuLog.SetResult(Error_Redirect);
    }
    const std::u16string wsRest = wsLocation.substr(slashes + 2);
    const size_t slash = wsRest.find(u'/');
    std::u16string wsAddress = wsRest.substr(0, slash);
    const std::u16string wsPath = slash == std::u16string::npos ? wsURI.substr(wsURI.find(u'/')) : wsRest.substr(slash);
    std::u16string wsHost, wsPort;
    if (ZuUtils::CNetworkUtils::SplitHostAndPort(wsAddress, wsHost, wsPort) &&
        ZuUtils::CNetworkUtils::IsIPv6Address(wsHost) && !m_wsZoneSuffix.empty())
      wsAddress = u"[" + wsHost.substr(0, wsHost.find(u'%')) + m_wsZoneSuffix + u"]:" + wsPort;
    // Credentials stay with their origin: scheme, host and port.
    std::u16string wsNewHost, wsNewPort, wsOldHost, wsOldPort;
    Origin(wsAddress, bSecure, wsNewHost, wsNewPort);
    const std::u16string wsOld = m_pIDeviceConnection->GetAddress() ? m_pIDeviceConnection->GetAddress() : u"";
    wsOldHost = Lower(wsOld);
    wsOldPort = m_pIDeviceConnection->GetPort() ? m_pIDeviceConnection->GetPort() : (IsSecureConnection() ? u"443" : u"80");
    const bool bSameOrigin = bSecure == IsSecureConnection() && wsNewHost == wsOldHost && wsNewPort == wsOldPort;

    // The caller's own "Authorization" comes back once the other origin has been asked.
    LPCWSTR pszAuthorization = pParams->GetExtraHeader(u"Authorization");
    std::u16string wsAuthorization = pszAuthorization ? pszAuthorization : u"";
    IDeviceConnection* pNew = CreateNewConnection(bSecure, wsAddress);
    if (!pNew) return zuLog.SetResult(Error_NoLocation);
    // What the redirection changes comes back as it was, also when an exception leaves the recursive Navigate.
    struct Restore {
      CHTTPClient& client;
      IHTTPNavigateParams* pParams;
      IDeviceConnection* pOld;
      bool bWithheld, bWasSecure, bHadAuthorization, bSameOrigin;
      std::u16string wsAuthorization;
      ~Restore() {
        --client.m_ulRedirectionDepth;
        client.m_bWithholdAuthorization = bWithheld;
        client.m_bSecureConnection = bWasSecure;
        if (bHadAuthorization && !bSameOrigin) pParams->AddExtraHeader(u"Authorization", wsAuthorization);
        client.m_pIDeviceConnection->Dispose();  // the redirection's connection, or what its renewal made of it
        client.m_pIDeviceConnection = pOld;
      }
    } restore{*this,
              pParams,
              m_pIDeviceConnection,
              m_bWithholdAuthorization,
              m_bSecureConnection,
              pszAuthorization != nullptr,
              bSameOrigin,
              std::move(wsAuthorization)};
    ++m_ulRedirectionDepth;
    m_pIDeviceConnection = pNew;
    m_bSecureConnection = bSecure;
    if (!bSameOrigin) m_bWithholdAuthorization = true;
    pParams->SetURI(wsPath.c_str());
    m_RedirectedAddresses.push_back(wsLocation);
    return zuLog.SetResult(Navigate(pParams, &progress));
  }
  if (m_ulStatusCode != 307) return zuLog.SetResult(Error_NoLocation);
  LPCWSTR pszAddress = m_pIDeviceConnection->GetAddress();
  LPCWSTR pszPort = m_pIDeviceConnection->GetPort();
  if (!pszAddress || !*pszAddress || !pszPort || !*pszPort) return zuLog.SetResult(Error_NoLocation);
  std::u16string wsAddress(pszAddress);
  if (ZuUtils::CNetworkUtils::IsIPv6Address(wsAddress)) wsAddress = u"[" + wsAddress + u"]";
  wsAddress += u":" + std::u16string(pszPort);
  IDeviceConnection* pSecure = MakeNetworkConnection(true);
  if (!pSecure) return zuLog.SetResult(Error_NoLocation);
  if (FAILED(pSecure->Initialize(wsAddress.c_str()))) {
    delete pSecure;
    return zuLog.SetResult(Error_NoLocation);
  }
  pSecure->AddRef();
  Initialize(pSecure);
  pSecure->Dispose();
  m_bSecureConnection = true;
  struct Depth {
    DWORD& ul;
    explicit Depth(DWORD& u) : ul(u) { ++ul; }
    ~Depth() { --ul; }
  };
  HRESULT hr;
  {
    Depth depth(m_ulRedirectionDepth);
    hr = Navigate(pParams, nullptr);
  }
  if (FAILED(hr)) {
    ZU_LOG(ZuLogging::kLogError, u"Fail to create device connection to redirect address ");
    return zuLog.SetResult(Error_Redirect);
  }
  if (GetHeaderEntry(u"X-Session-Status")) {
    ZU_LOG(ZuLogging::kLogError, u"Session is locked by the printer");
    return zuLog.SetResult(Error_Redirect);
  }
  return zuLog.SetResult(hr);
}

}  // namespace ZuIOStack
