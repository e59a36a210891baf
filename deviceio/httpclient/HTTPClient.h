#pragma once
// The device's HTTP/1.1 client over one connection: requests built by hand (HTTPRequest.cpp), responses read with
// counted, chunked and open-ended bodies (HTTPResponse.cpp, ChunkedDecoder.h, HeaderParser.h), redirections and
// renewal of a connection the device closes (Redirection.cpp), sessions and Navigate (HTTPSession.cpp).
#include <list>
#include <string>

#include "deviceio/httpclient/ContentBufferManager.h"
#include "deviceio/httpclient/HTTPNavigateParams.h"
#include "deviceio/httpclient/ResponsePace.h"
#include "deviceio/iocommon/DeviceConnection.h"
#include "foundation/utils/Disposable.h"
#include "foundation/utils/Progress.h"
#include "foundation/utils/ProgressAggregator.h"

namespace ZuIOStack {

// Codes of the client.
constexpr HRESULT Error_Fail = static_cast<HRESULT>(0x83E8F5FF);
constexpr HRESULT Error_InvalidArg = static_cast<HRESULT>(0x83E8F5FE);
constexpr HRESULT Error_Timeout = static_cast<HRESULT>(0x83E8F5FD);
constexpr HRESULT Error_OpenFailed = static_cast<HRESULT>(0x83E8F5FC);
constexpr HRESULT Error_CloseFailed = static_cast<HRESULT>(0x83E8F5FB);
constexpr HRESULT Error_IO_Read_Fail = static_cast<HRESULT>(0x83E8F5FA);
constexpr HRESULT Error_IO_Write_Fail = static_cast<HRESULT>(0x83E8F5F9);
constexpr HRESULT Error_OutOfMemory = static_cast<HRESULT>(0x83E8F5F8);
constexpr HRESULT Error_Redirect = static_cast<HRESULT>(0x83E8F5F7);
constexpr HRESULT Error_NoLocation = static_cast<HRESULT>(0x83E8F5F6);
constexpr HRESULT Error_BufferSize = static_cast<HRESULT>(0x83E8F5F5);
constexpr HRESULT Error_Busy = static_cast<HRESULT>(0x83E8F5F4);
constexpr HRESULT Error_NotAvailable = static_cast<HRESULT>(0x83E8F5F3);
constexpr HRESULT Error_Cancelled = static_cast<HRESULT>(0x83E8FFFE);
constexpr HRESULT Error_DeviceNotInstalled = static_cast<HRESULT>(0x83E8FFF4);

class IHTTPClient : public virtual IDisposable {
 public:
  ~IHTTPClient() override = default;
  virtual HRESULT Initialize(IDeviceConnection* pConnection) = 0;
  virtual void SetRoot(LPCWSTR pszRoot) = 0;
  virtual LPCWSTR GetRoot() = 0;
  virtual HRESULT OpenSession(ZuUtils::IProgress* pProgress, DWORD ulTimeout) = 0;
  virtual HRESULT CloseSession() = 0;
  virtual HRESULT Navigate(IHTTPNavigateParams* pParams, ZuUtils::IProgress* pProgress) = 0;
  virtual HRESULT Navigate(LPCWSTR pszURI, DWORD ulMethod, ZuUtils::IProgress* pProgress) = 0;
  virtual void SetUserName(LPCWSTR pszUserName) = 0;
  virtual void SetPassword(LPCWSTR pszPassword) = 0;
  virtual LPCWSTR GetRequest() = 0;
  virtual IDeviceConnection* GetDeviceConnection() = 0;
  virtual HRESULT MapContentBufferErrorToHttpClientError(DWORD ulCode) = 0;
  virtual DWORD GetStatusCode() = 0;
  virtual const char* GetHeader() = 0;
  virtual DWORD GetHeaderLength() = 0;
  virtual const unsigned char* GetContent() = 0;
  virtual DWORD GetContentLength() = 0;
  virtual LPCWSTR GetContentType() = 0;
  virtual LPCWSTR GetHeaderEntry(LPCWSTR pszName) = 0;
  virtual void GetHeaders(HeaderMap& out) = 0;
};

class CHTTPClientRecord;

class CHTTPClient : public IDisposableImpl, public IHTTPClient {
  // The communication-server connection hands the client's fields to the server and takes its answer back.
  friend class CHTTPClientRecord;

 public:
  // Redirections followed in a row before the client gives up.
  static constexpr DWORD kMaxRedirections = 5;
  static constexpr DWORD kHeaderBufferSize = 4096;

  explicit CHTTPClient(IDeviceConnection* pConnection);
  ~CHTTPClient() override;

  HRESULT Initialize(IDeviceConnection* pConnection) override;
  void SetRoot(LPCWSTR pszRoot) override { m_wsRoot = pszRoot ? pszRoot : u""; }
  LPCWSTR GetRoot() override { return m_wsRoot.c_str(); }
  HRESULT OpenSession(ZuUtils::IProgress* pProgress, DWORD ulTimeout) override;
  HRESULT CloseSession() override;
  HRESULT Navigate(IHTTPNavigateParams* pParams, ZuUtils::IProgress* pProgress) override;
  HRESULT Navigate(LPCWSTR pszURI, DWORD ulMethod, ZuUtils::IProgress* pProgress) override;
  void SetUserName(LPCWSTR p) override { m_wsUserName = p ? p : u""; }
  void SetPassword(LPCWSTR p) override { m_wsPassword = p ? p : u""; }
  LPCWSTR GetRequest() override { return m_wsRequest.c_str(); }
  IDeviceConnection* GetDeviceConnection() override { return m_pIDeviceConnection; }
  HRESULT MapContentBufferErrorToHttpClientError(DWORD ulCode) override;
  DWORD GetStatusCode() override { return m_ulStatusCode; }
  const char* GetHeader() override { return m_sRawHeader.c_str(); }
  DWORD GetHeaderLength() override { return static_cast<DWORD>(m_sRawHeader.size()); }
  const unsigned char* GetContent() override { return m_ContentBufferManager.GetContentBuffer(); }
  DWORD GetContentLength() override;
  LPCWSTR GetContentType() override { return GetHeaderEntry(u"Content-Type"); }
  LPCWSTR GetHeaderEntry(LPCWSTR pszName) override;
  void GetHeaders(HeaderMap& out) override { out = m_ResponseHeaders; }

  virtual void SetStatusCode(DWORD ulStatus) { m_ulStatusCode = ulStatus; }
  virtual void SetContent(const unsigned char* pBytes, DWORD ulLength);
  virtual void SetHeaders(const char* pszRawHeader);
  virtual bool GetRedirectedAddresses(std::list<std::u16string>& out);
  virtual void ResetRequest();

  // The bytes of the body held (mode 0: the body; mode 1: what the callback has not yet taken).
  DWORD GetContentBufferUsed() { return m_ContentBufferManager.GetContentBufferUsed(); }
  // The most body bytes a response to these params may bring.
  static DWORD ContentLimit(IHTTPNavigateParams* pParams);

 protected:
  // Steps of Navigate between opening and closing the session: the exchange, the renewal, the 401 retry and the
  // redirection.
  HRESULT Exchange(IHTTPNavigateParams* pParams, ZuUtils::CProgressAggregator& progress);

  // Request (HTTPRequest.cpp).
  HRESULT BuildRequest();
  HRESULT SendRequest(ZuUtils::IProgress* pProgress);
  HRESULT SendData(const unsigned char* pBytes, DWORD ulCount, DWORD* pulWritten, ZuUtils::IProgress* pProgress);
  HRESULT EmptyDeviceRespone();
  // Authentication (Authentication.cpp). The value of the "Authorization" header for the current params'
  // scheme; empty adds none.
  virtual std::u16string BuildAuthorization();
  // Reads the challenge of a 401 into the current params.
  virtual void SetupAuthentication();

  // Response (HTTPResponse.cpp).
  HRESULT ReadResponse(ZuUtils::IProgress* pProgress);
  HRESULT ReadHeader(char* pBuffer, DWORD& ulFill, DWORD& ulHeaderLength, ZuUtils::IProgress* pProgress);
  HRESULT ReadData(unsigned char* pBuffer, DWORD ulSize, DWORD* pulRead, ZuUtils::IProgress* pProgress);
  HRESULT ReadContentNumBytes(DWORD ulCount, ZuUtils::IProgress* pProgress);
  HRESULT ReadContentKnownSize(DWORD ulLength, const char* pLeft, DWORD ulLeft, ZuUtils::IProgress* pProgress);
  HRESULT ReadContentUntilClose(const char* pLeft, DWORD ulLeft, ZuUtils::IProgress* pProgress);
  HRESULT ReadContentChunked(char* pBuffer, DWORD ulPosition, DWORD ulFill, ZuUtils::IProgress* pProgress);
  HRESULT SetupContentBuffers(DWORD ulInitialSize);
  // The failures of a response that is too slow or too long, traced.
  HRESULT TooSlow();
  HRESULT BeyondLimit();
  // Stores body bytes and offers them to the content callback.
  HRESULT TakeBody(const unsigned char* pBytes, DWORD ulCount);
  HRESULT OfferContent(const SContentBuffer& piece);
  HRESULT FlushPartialChunk();
  HRESULT ParseHeaderText(const std::string& sHeader);

  // Redirections and renewal (Redirection.cpp).
  HRESULT HandleRedirection(ZuUtils::IProgress* pProgress);
  void RenewConnection();
  bool IsSecureConnection();
  bool ConnectionCloseAnnounced();

  HeaderMap m_ResponseHeaders;
  std::u16string m_wsRoot;
  std::u16string m_wsRequest;
  std::u16string m_wsZoneSuffix;
  IHTTPNavigateParams* m_pCurrentParams = nullptr;
  std::u16string m_wsUserName;
  std::u16string m_wsPassword;
  IDeviceConnection* m_pIDeviceConnection = nullptr;
  DWORD m_ulStatusCode = 0;
  std::u16string m_wsStatusText;
  std::string m_sRawHeader;
  CContentBufferManager m_ContentBufferManager;
  std::list<std::u16string> m_RedirectedAddresses;
  CRITICAL_SECTION m_ClientLock;

  // The HOST entry this client added, so that it is recomputed for the next request of the same params while a
  // caller's own stays.
  IHTTPNavigateParams* m_pHostParams = nullptr;
  std::u16string m_wsAddedHost;
  // While a redirection to another origin is followed, no "Authorization" goes out.
  bool m_bWithholdAuthorization = false;
  DWORD m_ulRedirectionDepth = 0;
  // Set when the response's redirection handling already closed the session or renewed the connection.
  bool m_bSessionClosed = false;
  bool m_bRenewed = false;
  bool m_bSecureConnection = false;
  // The time and size bounds of the response being read.
  CResponsePace m_Pace;
  bool m_bTooSlow = false;
  DWORD m_ulBodyBytes = 0;
  DWORD m_ulBodyLimit = kDefaultMaxContentLength;
};

// Whether a text may stand in a request line (root, URI, a redirection's location): no control character, no
// blank, no DEL.
bool IsRequestLineText(const std::u16string& ws);

// A network connection initialised with the address, with one reference, or null.
IDeviceConnection* CreateNewConnection(bool bSecure, const std::u16string& wsAddress);

class CHTTPClientFactory {
 public:
  // A client over the connection with one reference; its root is the service address from its first "/".
  static IHTTPClient* CreateHTTPClient(IDeviceConnection* pConnection);
};

}  // namespace ZuIOStack
