/*
 * Ties a client to its connection, clears the state of a request and looks up values in the stored
 * response. The constructor and Initialize take a reference on the connection, which Dispose gives
 * back when it is replaced or the client ends. GetContentLength reads through GetHeaderEntry from
 * m_ResponseHeaders, which ResetRequest empties.
 */
#include "deviceio/httpclient/HTTPClient.h"

#include <cwchar>

#include "foundation/logging/Logging.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::HTTPClientLib);

namespace ZuIOStack {

CHTTPClient::CHTTPClient(IDeviceConnection* pConnection) : m_pIDeviceConnection(pConnection) {
  if (m_pIDeviceConnection) m_pIDeviceConnection->AddRef();
  InitializeCriticalSection(&m_ClientLock);
  ResetRequest();
}

CHTTPClient::~CHTTPClient() {
  m_ContentBufferManager.CleanUp();
  if (m_pIDeviceConnection) m_pIDeviceConnection->Dispose();
  DeleteCriticalSection(&m_ClientLock);
}

HRESULT CHTTPClient::Initialize(IDeviceConnection* pConnection) {
  if (!pConnection) return Error_InvalidArg;
  // The new reference is taken before the old one is dropped, so passing the connection already in
  // use does not destroy it. CloseSession runs while the member still names the old connection.
  pConnection->AddRef();
  if (m_pIDeviceConnection) {
    CloseSession();
    m_pIDeviceConnection->Dispose();
  }
  m_pIDeviceConnection = pConnection;
  return 0;
}

void CHTTPClient::ResetRequest() {
  m_wsRequest.clear();
  m_ResponseHeaders.clear();
  m_wsStatusText.clear();
  m_sRawHeader.clear();
  m_ContentBufferManager.CleanUp();
  m_ulStatusCode = 0;
  m_pCurrentParams = nullptr;
}

HRESULT CHTTPClient::MapContentBufferErrorToHttpClientError(DWORD ulCode) {
  switch (ulCode) {
    case 1: return Error_Fail;
    case 2: return Error_OutOfMemory;
    case 3: return Error_BufferSize;
    case 4: return Error_Cancelled;
    default: return 0;
  }
}

// The pointer leads into m_ResponseHeaders, so it does not outlast ResetRequest.
LPCWSTR CHTTPClient::GetHeaderEntry(LPCWSTR pszName) {
  if (!pszName) return nullptr;
  auto it = m_ResponseHeaders.find(pszName);
  return it == m_ResponseHeaders.end() ? nullptr : it->second.c_str();
}

// 0xFFFFFFFF means that the header is absent. Parsing stops at the first character that is no
// digit, so a value without leading digits gives 0.
DWORD CHTTPClient::GetContentLength() {
  LPCWSTR psz = GetHeaderEntry(u"Content-Length");
  if (!psz) return 0xFFFFFFFF;
  DWORD ul = 0;
  for (; *psz >= u'0' && *psz <= u'9'; ++psz) ul = ul * 10 + static_cast<DWORD>(*psz - u'0');
  return ul;
}

bool CHTTPClient::GetRedirectedAddresses(std::list<std::u16string>& out) {
  if (m_RedirectedAddresses.empty()) return false;
  out = m_RedirectedAddresses;
  return true;
}

IHTTPClient* CHTTPClientFactory::CreateHTTPClient(IDeviceConnection* pConnection) {
  CHTTPClient* pClient = new (std::nothrow) CHTTPClient(pConnection);
  if (!pClient) return nullptr;
  pClient->AddRef();
  LPCWSTR pszService = pConnection ? pConnection->GetServiceAddress() : nullptr;
  if (pszService) {
    const std::u16string ws(pszService);
    // "host/ipp/print" gives the root "/ipp/print"; without a slash the root stays empty.
    const size_t slash = ws.find(u'/');
    if (slash != std::u16string::npos) pClient->SetRoot(ws.substr(slash).c_str());
  }
  return pClient;
}

}  // namespace ZuIOStack
