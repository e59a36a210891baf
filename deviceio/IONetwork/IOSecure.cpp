/*
 * Carries HTTP requests over TLS through WinINet instead of a socket of its own. Open makes the
 * session and connection handles, which sessions share by count under the base's lock until the
 * last Close. Navigate needs them: it opens one request handle per call, adds the headers, lets
 * Send deliver the request under a watchdog thread, reports the response header and leaves the
 * body to ReadBody, which fills the client's buffers and feeds the callbacks. Certificate errors
 * the user accepts are remembered on the connection and applied to its later requests.
 */
#include "deviceio/IONetwork/IOSecure.h"

#include <algorithm>
#include <cstring>

#include "deviceio/httpclient/HTTPClient.h"
#include "deviceio/iocommon/SectionGuard.h"
#include "deviceio/httpclient/ResponsePace.h"
#include "foundation/logging/Logging.h"
#include "foundation/utils/InternetWatchdog.h"
#include "foundation/utils/NetUtil.h"
#include "foundation/utils/ProgressAggregator.h"
#include "platform/base/CodePage.h"
#include "platform/base/Utf.h"
#include "platform/kernel/Handle.h"
#include "platform/kernel/Sync.h"
#include "platform/kernel/Thread.h"
#include "platform/kernel/Time.h"
#include "platform/kernel/Wait.h"
#include "platform/user/Window.h"
#include "platform/wininet/WinInet.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::IOCommon);

namespace ZuIOStack {
namespace {

constexpr DWORD kWatchdogClosed = 258;
// WinINet neither follows redirects nor answers authentication itself under these flags, so a
// redirect or a 401 comes back to Navigate as a status code.
constexpr DWORD kOpenRequestFlags =
    INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_SECURE | INTERNET_FLAG_NO_AUTO_REDIRECT | INTERNET_FLAG_NO_AUTH;
constexpr DWORD kErrorDialogFlags = FLAGS_ERROR_UI_FILTER_FOR_ERRORS | FLAGS_ERROR_UI_FLAGS_GENERATE_DATA |
                                    FLAGS_ERROR_UI_FLAGS_CHANGE_OPTIONS | FLAGS_ERROR_UI_SERIALIZE_DIALOGS;

// The client's content buffers: the connection fills them as the socket path does inside the client.
struct ClientAccess : CHTTPClient {
  // A derived class may name the member it inherits, and the resulting pointer to member belongs
  // to CHTTPClient. It therefore works on a plain client without casting it to ClientAccess.
  static CContentBufferManager& Buffers(CHTTPClient& client) { return client.*(&ClientAccess::m_ContentBufferManager); }
};

bool AddHeader(HINTERNET hRequest, const std::u16string& wsLine) {
  return HttpAddRequestHeadersW(hRequest, wsLine.c_str(), static_cast<DWORD>(wsLine.size()),
                                HTTP_ADDREQ_FLAG_COALESCE_WITH_COMMA) != FALSE;
}

// A query sized by a first call without a buffer, then into a zeroed buffer of that size.
template <class Query>
std::string QuerySized(Query query, HINTERNET hRequest, DWORD ulLevel) {
  // The first call fails and stores the size needed, in bytes and with the terminator; the second
  // stores the length without it. A wide status of 200 asks for 8 bytes, gets a buffer of 10 and
  // ends as 6. A header that isn't there leaves 0 and gives an empty string.
  DWORD ulSize = 0;
  query(hRequest, ulLevel, nullptr, &ulSize, nullptr);
  if (ulSize == 0) return {};
  std::string buffer(ulSize + sizeof(char16_t), '\0');
  if (!query(hRequest, ulLevel, buffer.data(), &ulSize, nullptr)) return {};
  buffer.resize(ulSize);
  return buffer;
}

}  // namespace

template <class TBase>
CIOSecureT<TBase>::~CIOSecureT() {
  // The base destructor would run only the base's Cleanup, which knows nothing of the two WinINet
  // handles.
  CIOSecureT::Cleanup();
}

template <class TBase>
HRESULT CIOSecureT<TBase>::Init(const std::u16string& wsAddress) {
  if (wsAddress.empty()) return IOError_Fail;
  if (IsOpen()) Cleanup();
  std::u16string wsHost, wsPort;
  if (!ZuUtils::CNetworkUtils::SplitHostAndPort(wsAddress, wsHost, wsPort)) return IOError_Fail;
  this->m_wsHost = wsHost;
  this->m_wsServiceAddress = wsAddress;
  // The device's plain HTTP ports mean its TLS port.
  this->m_wsPort = (wsPort.empty() || wsPort == u"80" || wsPort == u"8088") ? u"443" : wsPort;
  this->m_usAddressFamily = ZuUtils::CNetworkUtils::IsIPv6Address(this->m_wsHost) ? AF_INET6 : AF_INET;
  return 0;
}

template <class TBase>
void CIOSecureT<TBase>::Cleanup() {
  {
    CSectionGuard session(this->m_SessionLock);
    this->m_lSessionCount = 0;
  }
  Close();
}

template <class TBase>
HRESULT CIOSecureT<TBase>::Close() {
  CSectionGuard session(this->m_SessionLock);
  // A count of 2 drops to 1 and keeps the handles; 1 drops to 0 and frees them. Cleanup arrives
  // with 0, which becomes -1, frees them too and is set back to 0. The connection handle goes
  // before the session it was made from.
  if (--this->m_lSessionCount < 1) {
    if (m_hConnect) InternetCloseHandle(m_hConnect);
    if (m_hSession) InternetCloseHandle(m_hSession);
    m_hConnect = nullptr;
    m_hSession = nullptr;
    this->m_lSessionCount = 0;
  }
  return 0;
}

template <class TBase>
HRESULT CIOSecureT<TBase>::Open(ZuUtils::IProgress* pProgress) {
  ZU_LOG_FUNCTION(u"ZuIOStack::CIOSecureT::Open");
  CSectionGuard session(this->m_SessionLock);
  HRESULT hr = 0;
  if (IsOpen()) {
    ++this->m_lSessionCount;
  } else {
    // Cleanup frees leftover handles but also zeroes the count, so the count is put back for
    // sessions that still have to call Close. OpenHandles adds the new one only on success.
    const LONG lSessions = this->m_lSessionCount;
    Cleanup();
    this->m_lSessionCount = lSessions;
    hr = OpenHandles(pProgress);
    if (FAILED(hr)) {
      Cleanup();
      this->m_lSessionCount = lSessions;
    }
  }
  return zuLog.SetResult(hr);
}

template <class TBase>
HRESULT CIOSecureT<TBase>::OpenHandles(ZuUtils::IProgress* pProgress) {
  ZU_LOG_FUNCTION(u"ZuIOStack::CIOSecureT::OpenHandles");
  ZuUtils::CProgressAggregator progress(pProgress, 3);
  if (this->m_pDevice) {
    if (this->m_pDevice->IsDiscovered()) {
      const HRESULT hr = RediscoverDevice(pProgress);
      if (FAILED(hr)) return hr;
    } else {
      Init(this->m_pDevice->GetIPAddress());
    }
  }
  if (this->m_wsHost.empty()) return IOError_Fail;
  if (!progress.NextStep(0)) return IOError_Cancelled;
  m_hSession = InternetOpenW(u"Corvo", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
  if (!m_hSession) {
    ZU_LOG(ZuLogging::kLogError, u"InternetOpen failed, last error = %d", GetLastError());
    return IOError_Fail;
  }
  if (!progress.NextStep(0)) return IOError_Cancelled;
  // Parsed wide so that the range check sees the full number: 70000 cut to 16 bits would become
  // 4464.
  const unsigned long ulPort = std::strtoul(zu::ToUtf8(this->m_wsPort).c_str(), nullptr, 10);
  if (ulPort > 0xFFFF) {
    // Cut to 16 bits it would name another port.
    ZU_LOG(ZuLogging::kLogError, u"InternetConnect failed, last error = %d", ERROR_INVALID_PARAMETER);
    return IOError_Fail;
  }
  // For HTTP this contacts nobody yet; WinINet connects when a request is sent. A successful Open
  // therefore doesn't show that the device can be reached.
  m_hConnect = InternetConnectW(m_hSession, this->m_wsHost.c_str(), static_cast<INTERNET_PORT>(ulPort), nullptr,
                                nullptr, INTERNET_SERVICE_HTTP, 0, 0);
  if (!m_hConnect) {
    ZU_LOG(ZuLogging::kLogError, u"InternetConnect failed, last error = %d", GetLastError());
    return IOError_Fail;
  }
  if (!progress.NextStep(0)) return IOError_Cancelled;
  ++this->m_lSessionCount;
  return 0;
}

// Sends the request and repeats it after a certificate error that the user accepts. Each kind of
// error is allowed one retry, so there are at most four. Sets pbClosed when the watchdog has
// closed the request handle, which the caller must then neither use nor close.
template <class TBase>
HRESULT CIOSecureT<TBase>::Send(HINTERNET hRequest, IHTTPNavigateParams* pParams, bool* pbClosed) {
  ZU_LOG_FUNCTION(u"ZuIOStack::CIOSecureT::Send");
  bool asked[4] = {};
  const DWORD kinds[4] = {ERROR_INTERNET_INVALID_CA, ERROR_INTERNET_SEC_CERT_CN_INVALID,
                          ERROR_INTERNET_SEC_CERT_DATE_INVALID, ERROR_INTERNET_SEC_CERT_REV_FAILED};
  const DWORD ignores[4] = {SECURITY_FLAG_IGNORE_UNKNOWN_CA, SECURITY_FLAG_IGNORE_CERT_CN_INVALID,
                            SECURITY_FLAG_IGNORE_CERT_DATE_INVALID, SECURITY_FLAG_IGNORE_REVOCATION};
  bool omit = false;
  const DWORD ulLength = pParams->GetData() ? pParams->GetDataLength(&omit) : 0;
  // What the user accepted earlier on this connection holds for this request without asking.
  DWORD ulFlags = 0, ulSize = sizeof ulFlags;
  if (m_ulAcceptedCertErrors && InternetQueryOptionW(hRequest, INTERNET_OPTION_SECURITY_FLAGS, &ulFlags, &ulSize)) {
    ulFlags |= m_ulAcceptedCertErrors;
    InternetSetOptionW(hRequest, INTERNET_OPTION_SECURITY_FLAGS, &ulFlags, sizeof ulFlags);
  }
  for (;;) {
    // Each attempt gets its own stop event and thread, so the time-out starts afresh. The
    // parameters live on this stack frame, which is why the thread must have ended before the loop
    // goes on.
    HANDLE hStop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ZuUtils::InternetWatchdogParams watch{hRequest, this->m_ulReadTimeout, hStop};
    HANDLE hThread = hStop ? reinterpret_cast<HANDLE>(
                                 _beginthreadex(nullptr, 0, &ZuUtils::InternetRequestWatchdog, &watch, 0, nullptr))
                           : nullptr;
    if (!hThread) {
      if (hStop) CloseHandle(hStop);
      ZU_LOG(ZuLogging::kLogError, u"HttpSendRequest failed, last error = %d", GetLastError());
      return IOError_Fail;
    }
    BOOL bSent = HttpSendRequestW(hRequest, nullptr, 0, const_cast<unsigned char*>(pParams->GetData()), ulLength);
    // Read at once, because the calls that stop the watchdog may overwrite the last error.
    DWORD ulError = bSent ? 0 : GetLastError();
    SetEvent(hStop);
    WaitForSingleObject(hThread, INFINITE);
    DWORD ulExit = 0;
    if (!GetExitCodeThread(hThread, &ulExit)) {
      ulError = GetLastError();
      bSent = FALSE;
    } else if (ulExit == kWatchdogClosed) {
      *pbClosed = true;
      // Even a send that succeeded counts as timed out here: with the handle closed, no response
      // could be read from it.
      if (bSent) ulError = ERROR_TIMEOUT;
      bSent = FALSE;
    }
    CloseHandle(hStop);
    CloseHandle(hThread);
    if (bSent) return 0;
    ZU_LOG(ZuLogging::kLogError, u"HttpSendRequest failed, last error = %d", ulError);
    if (*pbClosed) return IOError_Fail;
    int kind = 0;
    while (kind < 4 && kinds[kind] != ulError) ++kind;
    // Gives up on an error that isn't one of the four kinds, or on a kind that comes back although
    // it is already being ignored.
    if (kind == 4 || asked[kind]) return IOError_Fail;
    asked[kind] = true;
    // A kind accepted before needs no dialog. The watchdog has ended by now, so the time the user
    // takes to answer doesn't count against the read time-out.
    const bool accepted =
        (m_ulAcceptedCertErrors & ignores[kind]) ||
        InternetErrorDlg(GetDesktopWindow(), hRequest, ulError, kErrorDialogFlags, nullptr) == ERROR_SUCCESS;
    if (!accepted) return IOError_Fail;
    m_ulAcceptedCertErrors |= ignores[kind];
    ulFlags = 0;
    ulSize = sizeof ulFlags;
    InternetQueryOptionW(hRequest, INTERNET_OPTION_SECURITY_FLAGS, &ulFlags, &ulSize);
    ulFlags |= ignores[kind];
    InternetSetOptionW(hRequest, INTERNET_OPTION_SECURITY_FLAGS, &ulFlags, sizeof ulFlags);
  }
}

// In mode 1 the buffers collect the body into chunks of the caller's size and the callback gets
// each one as it fills. In other modes the callback gets each piece as it is read.
template <class TBase>
HRESULT CIOSecureT<TBase>::ReadBody(HINTERNET hRequest, IHTTPNavigateParams* pParams, CHTTPClient& client) {
  ZU_LOG_FUNCTION(u"ZuIOStack::CIOSecureT::ReadBody");
  CContentBufferManager& buffers = ClientAccess::Buffers(client);
  const DWORD ulMode = pParams->GetContentCallbackMode();
  if (ulMode == 1)
    buffers.Initialize(1, pParams->GetContentChunkSize());
  else
    buffers.Initialize(0, kReadBufferSize);
  // The body stops at its limit as it arrives, and must keep coming at the client's minimum pace.
  const DWORD ulLimit = CHTTPClient::ContentLimit(pParams);
  buffers.SetGrowthCeiling(ulLimit);
  const DWORD ulAnnounced = client.GetContentLength();
  // A HEAD response may announce a length without sending a body, so it isn't checked. 0xFFFFFFFF
  // counts as no announced length; the check on each piece below still applies then.
  if (pParams->GetHTTPRequestMethod() != kHttpHead && ulAnnounced != 0xFFFFFFFF && ulAnnounced > ulLimit) {
    ZU_LOG(ZuLogging::kLogError, u"IOSecureNetwork::Navigate - the body of %u bytes goes beyond its limit of %u bytes",
           ulAnnounced, ulLimit);
    return IOError_Fail;
  }
  DWORD ulTaken = 0;
  CResponsePace pace;
  pace.StartHeader(this->m_ulReadTimeout, GetTickCount());
  pace.StartBody(GetTickCount());
  ReadContentCallback pfnContent = pParams->GetReadContentCallback();
  void* pContentParam = pParams->GetReadContentParam();
  // With false it hands over only full chunks, with true whatever is left as well. A removed chunk
  // is freed here even when the callback asks to stop.
  auto passChunks = [&](bool bAll) {
    while (bAll ? buffers.GetContentBufferUsed() != 0 : buffers.IsTopBufferFull()) {
      SContentBuffer chunk;
      if (buffers.RemoveContent(&chunk) != CContentBufferManager::kOk) break;
      const bool bGoOn = pfnContent(&chunk, pContentParam);
      buffers.FreeContentBuffer(&chunk);
      if (!bGoOn) return false;
    }
    return true;
  };
  for (;;) {
    unsigned char buffer[kReadBufferSize] = {};
    INTERNET_BUFFERSA record = {};
    record.dwStructSize = sizeof record;
    record.lpvBuffer = buffer;
    // One byte less than the zeroed buffer holds, so a zero always follows the data.
    record.dwBufferLength = kReadBufferSize - 1;
    if (!InternetReadFileExA(hRequest, &record, IRF_SYNC, 1)) {
      ZU_LOG(ZuLogging::kLogError, u"InternetReadFileExA failed, error = %d", GetLastError());
      return IOError_Fail;
    }
    if (record.dwBufferLength == 0) break;
    // Subtracting avoids an overflow in the sum, and ulTaken never exceeds ulLimit. With a limit
    // of 1000 and 900 taken, a piece of 100 passes and one of 101 is refused.
    if (record.dwBufferLength > ulLimit - ulTaken) {
      ZU_LOG(ZuLogging::kLogError, u"IOSecureNetwork::Navigate - the body goes beyond its limit of %u bytes", ulLimit);
      return IOError_Fail;
    }
    ulTaken += record.dwBufferLength;
    pace.Took(record.dwBufferLength, GetTickCount());
    if (pace.Budget(GetTickCount()) == 0) {
      ZU_LOG(ZuLogging::kLogError, u"IOSecureNetwork::Navigate - the body came slower than %d bytes per read time-out",
             static_cast<int>(CResponsePace::kBodyBytesPerPeriod));
      return IOError_Timeout;
    }
    SContentBuffer piece{buffer, kReadBufferSize, record.dwBufferLength};
    if (buffers.AddContent(&piece) != CContentBufferManager::kOk) {
      // Content dropped here would make a truncated body look whole.
      ZU_LOG(ZuLogging::kLogError, u"IOSecureNetwork::Navigate - Error while adding content to the content buffer.");
      return IOError_Fail;
    }
    if (!pfnContent) continue;
    const bool bGoOn = ulMode == 1 ? passChunks(false) : pfnContent(&piece, pContentParam);
    if (!bGoOn) {
      ZU_LOG(ZuLogging::kLogError, u"IOSecureNetwork::Navigate - Error while calling ReadContentCallback");
      return Error_Cancelled;
    }
  }
  const DWORD ulDeclared = client.GetContentLength();
  ReadStatusCallback pfnStatus = pParams->GetReadStatusCallback();
  if (ulDeclared > 0 && pfnStatus) {
    // Only the bytes the buffers hold: a body shorter than declared is not read past its end.
    const DWORD ulHeld = std::min(ulDeclared, client.GetContentBufferUsed());
    pfnStatus(client.GetContent(), ulHeld, pParams->GetReadStatusParam());
  }
  if (ulMode == 1 && pfnContent && !passChunks(true)) {
    ZU_LOG(ZuLogging::kLogError, u"IOSecureNetwork::Navigate - Error while calling ReadContentCallback");
    return Error_Cancelled;
  }
  return 0;
}

// The client passed in must really be a CHTTPClient, since the cast below isn't checked.
template <class TBase>
HRESULT CIOSecureT<TBase>::Navigate(IHTTPNavigateParams* pParams, IHTTPClient* pIClient,
                                    ZuUtils::IProgress* pProgress) {
  ZU_LOG_FUNCTION(u"ZuIOStack::CIOSecureT::Navigate");
  if (!pParams || !pIClient) return zuLog.SetResult(IOError_Fail);
  auto& client = static_cast<CHTTPClient&>(*pIClient);
  ZuUtils::CProgressAggregator progress(pProgress, 3);
  std::u16string wsVerb;
  if (!pParams->GetHTTPMethodText(wsVerb)) return zuLog.SetResult(IOError_Fail);
  while (!wsVerb.empty() && wsVerb.back() == u' ') wsVerb.pop_back();  // the request line's text carries a space
  const std::u16string wsObject = std::u16string(client.GetRoot()) + (pParams->GetURI() ? pParams->GetURI() : u"");
  HINTERNET hRequest =
      HttpOpenRequestW(m_hConnect, wsVerb.c_str(), wsObject.c_str(), nullptr, nullptr, nullptr, kOpenRequestFlags, 1);
  if (!hRequest) {
    ZU_LOG(ZuLogging::kLogError, u"HttpOpenRequest failed, last error = %d", GetLastError());
    return zuLog.SetResult(IOError_Fail);
  }
  // The request handle goes whatever way this ends, an exception from a callback included, unless the
  // watchdog closed it already.
  bool bClosed = false;
  // Holds references, so its destructor sees a bClosed that Send or the 401 branch sets later and
  // doesn't close the handle twice.
  struct RequestHandle {
    HINTERNET& h;
    bool& bClosed;
    ~RequestHandle() {
      if (!bClosed) InternetCloseHandle(h);
    }
  } requestHandle{hRequest, bClosed};
  if (!progress.NextStep(0)) return zuLog.SetResult(IOError_Cancelled);
  SendStatusCallback pfnSend = pParams->GetSendStatusCallback();
  ReadStatusCallback pfnStatus = pParams->GetReadStatusCallback();

  bool omit = false;
  const DWORD ulLength = pParams->GetData() ? pParams->GetDataLength(&omit) : 0;
  if (pParams->GetData()) {
    AddHeader(hRequest, u"Content-Length: " + zu::ToUtf16(std::to_string(ulLength)) + u"\r\n");
    const std::u16string wsType = pParams->GetDataType() ? pParams->GetDataType() : u"";
    if (!wsType.empty()) AddHeader(hRequest, u"Content-Type: " + wsType + u"\r\n");
  }
  std::u16string wsExtra = pParams->GetExtraHeaders() ? pParams->GetExtraHeaders() : u"";
  if (!wsExtra.empty()) {
    if (wsExtra.size() < 2 || wsExtra.compare(wsExtra.size() - 2, 2, u"\r\n") != 0) wsExtra += u"\r\n";
    AddHeader(hRequest, wsExtra);
  }

  // A failure isn't returned yet: the callbacks first get the request and any response header, and
  // hr is checked after that.
  HRESULT hr = Send(hRequest, pParams, &bClosed);
  if (pfnSend) {
    const std::string sRequest = zu::Utf16ToCp1252(client.GetRequest());
    pfnSend(reinterpret_cast<const unsigned char*>(sRequest.c_str()), static_cast<DWORD>(sRequest.size()),
            pParams->GetSendStatusParam());
    if (ulLength != 0) pfnSend(pParams->GetData(), ulLength, pParams->GetSendStatusParam());
  }
  auto finish = [&](HRESULT hrEnd) { return zuLog.SetResult(hrEnd); };
  if (!progress.NextStep(0)) return finish(IOError_Cancelled);

  const std::string sHeader = QuerySized(&HttpQueryInfoA, hRequest, HTTP_QUERY_RAW_HEADERS_CRLF);
  client.SetHeaders(sHeader.c_str());
  if (client.GetHeaderLength() != 0 && pfnStatus)
    pfnStatus(reinterpret_cast<const unsigned char*>(client.GetHeader()), client.GetHeaderLength(),
              pParams->GetReadStatusParam());
  if (FAILED(hr)) return finish(hr);

  const std::string sStatus = QuerySized(&HttpQueryInfoW, hRequest, HTTP_QUERY_STATUS_CODE);
  // The wide query left UTF-16 in a byte string, hence half as many characters: 6 bytes make the
  // three digits of 200. An empty answer ends as status 0.
  const std::u16string wsStatus(reinterpret_cast<const char16_t*>(sStatus.data()), sStatus.size() / 2);
  const DWORD ulStatus = static_cast<DWORD>(std::strtoul(zu::ToUtf8(wsStatus).c_str(), nullptr, 10));
  ZU_LOG(ZuLogging::kLogInfo, u"HTTP Response code =  %d", ulStatus);
  client.SetStatusCode(ulStatus);

  // Starts the whole request again through the client, once, because TriedAuthenticating bars a
  // second round. This request is closed first and its body is not read. A 401 that doesn't
  // qualify goes on to ReadBody like other responses.
  if (ulStatus == 401 && pParams->GetAuthScheme() != 0 && !pParams->TriedAuthenticating()) {
    InternetCloseHandle(hRequest);
    bClosed = true;
    return zuLog.SetResult(FAILED(client.Navigate(pParams, &progress)) ? IOError_Fail : 0);
  }
  return finish(ReadBody(hRequest, pParams, client));
}

// The member definitions live in this .cpp, so each base class used with the template needs its
// own instantiation here or its users won't link.
template class CIOSecureT<CIONetwork>;

}  // namespace ZuIOStack
