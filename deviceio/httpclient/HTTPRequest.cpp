// Writing a request: the request line and headers built by hand, sent in code page 1252, the body unchanged.
#include <algorithm>
#include <new>
#include <string>

#include "deviceio/httpclient/HTTPClient.h"
#include "deviceio/httpclient/HeaderParser.h"
#include "foundation/logging/Logging.h"
#include "foundation/utils/NetUtil.h"
#include "foundation/utils/ProgressAggregator.h"
#include "platform/base/CodePage.h"
#include "platform/kernel/Time.h"

// Builds the head of a request as text, then sends it as bytes together with the body.
// BuildRequest composes m_wsRequest from the current params and must run before SendRequest, which
// encodes that text and pushes head and body through SendData. SendData makes a single connection
// write and maps its result to the client's error codes. EmptyDeviceRespone stands apart: it reads
// away what the device still had to say before a new request goes out. They share
// m_pCurrentParams, which Navigate sets beforehand.
ZU_LOG_SOURCE_FILE(ZuLogging::Modules::HTTPClientLib);

namespace ZuIOStack {
namespace {

constexpr DWORD kDrainTimeout = 50;
constexpr DWORD kDrainBlock = 4096;
// A body up to this size goes out in the head's write: one segment and one wake-up of the device instead of two
// (and no wait on the device's delayed acknowledgement where the socket delays small writes). Larger ones are
// not worth the copy.
constexpr DWORD kBodyInHeadWrite = 64 * 1024;

}  // namespace

// A blank would split the request line into more parts, and a CR or LF would start a header of its
// own. An empty string passes, so an empty m_wsRoot is fine; characters above 0x7F pass as well.
bool IsRequestLineText(const std::u16string& ws) {
  for (char16_t c : ws)
    if (c <= 0x20 || c == 0x7F) return false;
  return true;
}

HRESULT CHTTPClient::BuildRequest() {
  IHTTPNavigateParams* pParams = m_pCurrentParams;
  std::u16string wsMethod;
  if (!pParams->GetHTTPMethodText(wsMethod)) return Error_InvalidArg;
  const std::u16string wsURI = pParams->GetURI();
  if (wsURI.empty()) return Error_InvalidArg;
  if (!IsRequestLineText(m_wsRoot) || !IsRequestLineText(wsURI)) {
    ZU_LOG_MODULE(ZuLogging::kLogError, u"a request path with a control character or a blank is not sent");
    return Error_InvalidArg;
  }
  m_wsRequest = wsMethod + m_wsRoot + wsURI + u" HTTP/1.1\r\n";

  std::u16string wsHost = m_pIDeviceConnection->GetAddress() ? m_pIDeviceConnection->GetAddress() : u"";
  // Brackets keep the address's colons apart from the one before the port, and the zone is cut
  // off: "fe80::1%eth0" with port 80 ends as "[fe80::1]:80". Without a zone, find gives npos and
  // substr keeps the whole address.
  if (ZuUtils::CNetworkUtils::IsIPv6Address(wsHost)) wsHost = u"[" + wsHost.substr(0, wsHost.find(u'%')) + u"]";
  if (LPCWSTR pszPort = m_pIDeviceConnection->GetPort(); pszPort && *pszPort) wsHost += u":" + std::u16string(pszPort);
  const bool bCallerHost = pParams->GetExtraHeader(u"Host") || pParams->GetExtraHeader(u"host");
  LPCWSTR pszHost = pParams->GetExtraHeader(u"HOST");
  // Params can be built more than once, on a retry for instance. A HOST value that an earlier
  // build put there is replaced, since the address may have changed; one the caller set to
  // something else stays.
  const bool bOurs = pszHost && pParams == m_pHostParams && m_wsAddedHost == pszHost;
  if (!bCallerHost && (!pszHost || bOurs)) {
    pParams->AddExtraHeader(u"HOST", wsHost);
    m_pHostParams = pParams;
    m_wsAddedHost = wsHost;
  }

  if (m_bWithholdAuthorization) {
    // Params used before can still carry the header from an earlier build, so not adding it would
    // not be enough.
    pParams->RemoveExtraHeader(u"Authorization");
  } else if (pParams->GetAuthScheme() != 0) {
    const std::u16string wsAuthorization = BuildAuthorization();
    if (!wsAuthorization.empty()) pParams->AddExtraHeader(u"Authorization", wsAuthorization);
    // Set even when no header text came out. Exchange reads this mark to decide whether a 401
    // deserves another try.
    pParams->SetTriedAuthenticating(true);
  }

  if (pParams->GetData()) {
    bool bOmit = false;
    const DWORD ulLength = pParams->GetDataLength(&bOmit);
    // Leaving out the length does not leave out the body: SendRequest asks for the length again
    // and sends the data all the same.
    if (!bOmit) m_wsRequest += u"Content-Length: " + DecimalText(ulLength) + u"\r\n";
    m_wsRequest += u"Content-Type: " + std::u16string(pParams->GetDataType()) + u"\r\n";
  }
  // Read last, because HOST and Authorization were added to these extra headers further up.
  m_wsRequest += pParams->GetExtraHeaders();
  m_wsRequest += u"\r\n";
  return 0;
}

HRESULT CHTTPClient::SendData(const unsigned char* pBytes, DWORD ulCount, DWORD* pulWritten,
                              ZuUtils::IProgress* pProgress) {
  ZuUtils::CProgressAggregator progress(pProgress, 1);
  *pulWritten = 0;
  const HRESULT hr = m_pIDeviceConnection->Write(pBytes, ulCount, pulWritten, &progress);
  if (hr != 0) ZU_LOG_MODULE(ZuLogging::kLogError, u"%s m_pIDeviceConnection->Write returned 0x%08X", u"CHTTPClient::SendData", hr);
  // Called before the result is judged, so the callback also hears of a failed write, with the
  // count that did go out.
  if (SendStatusCallback pfn = m_pCurrentParams->GetSendStatusCallback())
    pfn(pBytes, *pulWritten, m_pCurrentParams->GetSendStatusParam());
  const bool bContinue = progress.SetMessage(10);
  if (hr == IOError_Fail) return Error_IO_Write_Fail;
  // A successful write of zero bytes counts as a time-out; passed on as success it would keep the
  // loop in SendRequest turning without progress.
  if (hr == IOError_Timeout || (hr == 0 && *pulWritten == 0)) return Error_Timeout;
  if (hr == IOError_Cancelled) return Error_Cancelled;
  if (FAILED(hr)) return Error_IO_Write_Fail;
  return bContinue ? 0 : Error_Cancelled;
}

HRESULT CHTTPClient::SendRequest(ZuUtils::IProgress* pProgress) {
  std::string sHeader = zu::Utf16ToCp1252(m_wsRequest);
  DWORD ulData = m_pCurrentParams->GetData() ? m_pCurrentParams->GetDataLength(nullptr) : 0;
  // The total is taken before the body may be joined to the head, so it covers both parts once,
  // whichever way they are sent.
  ZuUtils::CProgressAggregator progress(pProgress, static_cast<DWORD>(sHeader.size()) + ulData);
  if (ulData && ulData <= kBodyInHeadWrite) {
    try {
      sHeader.append(reinterpret_cast<const char*>(m_pCurrentParams->GetData()), ulData);
      // Reached only if the append succeeded. If it throws, sHeader is unchanged and ulData keeps
      // its value, so the body follows in its own write.
      ulData = 0;
    } catch (const std::bad_alloc&) {
      // Sent apart, then.
    }
  }
  // A write may take only part of the bytes: if 600 of 1000 go out, the next turn starts at offset
  // 600 with 400 left.
  const auto sendAll = [&](const unsigned char* pBytes, DWORD ulCount) -> HRESULT {
    DWORD ulSent = 0;
    while (ulSent < ulCount) {
      if (!progress.SetMessage(10)) return Error_Cancelled;
      DWORD ulWritten = 0;
      const HRESULT hr = SendData(pBytes + ulSent, ulCount - ulSent, &ulWritten, &progress);
      if (FAILED(hr)) return hr;
      ulSent += ulWritten;
    }
    return 0;
  };
  HRESULT hr = sendAll(reinterpret_cast<const unsigned char*>(sHeader.data()), static_cast<DWORD>(sHeader.size()));
  if (SUCCEEDED(hr) && ulData) hr = sendAll(m_pCurrentParams->GetData(), ulData);
  return hr;
}

// Reads and discards until a read fails or brings nothing, which with the short time-out means the
// device has been quiet for a moment. The result is 0 in every case, and the connection's own read
// time-out is put back at the end.
HRESULT CHTTPClient::EmptyDeviceRespone() {
  const DWORD ulSaved = m_pIDeviceConnection->GetReadTimeout();
  m_pIDeviceConnection->SetReadTimeout(kDrainTimeout);
  unsigned char block[kDrainBlock];
  // A device that keeps sending would hold the drain for ever: it takes no longer than one read time-out.
  const DWORD ulStart = GetTickCount();
  for (;;) {
    DWORD ulRead = 0;
    if (FAILED(m_pIDeviceConnection->Read(block, sizeof block, &ulRead, nullptr)) || ulRead == 0) break;
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 it
    // gives 32. A saved time-out of 0xFFFFFFFF sets no limit here.
    if (ulSaved != 0xFFFFFFFF && GetTickCount() - ulStart >= ulSaved) {
      ZU_LOG_MODULE(ZuLogging::kLogWarning, u"CHTTPClient::EmptyDeviceRespone the device still sends after %u ms", ulSaved);
      break;
    }
  }
  m_pIDeviceConnection->SetReadTimeout(ulSaved);
  return 0;
}

}  // namespace ZuIOStack
