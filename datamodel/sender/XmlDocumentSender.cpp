/*
 * Sends XML documents, or an empty POST, to a device through an HTTP client and reports the
 * outcome as an HRESULT. The public PUT and POST methods all end in SendDocument, which serializes
 * once and then calls SendPayload for each attempt. Only a 503 reply is retried, within the retry
 * budget; other failures go straight back to the caller. Initialize must supply a client first.
 * The ETag string is both input and output: it goes out as a condition and is replaced after a
 * successful reply.
 */
#include "datamodel/sender/XmlDocumentSender.h"

#include "foundation/logging/Logging.h"
#include "foundation/utils/TickCountHelper.h"
#include "foundation/winapi/KernelApi.h"
#include "platform/base/WideFormat.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::VedraCommon);

namespace ZuDeviceModel {
namespace {

constexpr HRESULT kHttpStatusBase = static_cast<HRESULT>(0x80190000);
// The base plus the status: 503 is 0x1F7, which gives 0x801901F7.
constexpr HRESULT kServiceUnavailable = static_cast<HRESULT>(0x801901F7);
constexpr size_t kExtraHeaderChars = 260;

// The mask drops the top three bits and the status itself: 0x801901F7 becomes 0x00190000, whereas
// E_INVALIDARG, 0x80070057, becomes 0x00070000 and does not match.
bool IsHttpStatus(HRESULT hr) { return (static_cast<DWORD>(hr) & 0x1FFF0000u) == 0x00190000u; }

bool IsClientError(HRESULT hr) {
  const DWORD code = static_cast<DWORD>(hr);
  return (code >= 0x83E8F5F6u && code <= 0x83E8F5FFu) || hr == ZuIOStack::Error_Cancelled;
}

// Building a string from a null pointer is undefined, so a header the client does not return
// becomes an empty string.
std::u16string HeaderOrEmpty(ZuIOStack::IHTTPClient* client, LPCWSTR name) {
  LPCWSTR value = client->GetHeaderEntry(name);
  return value ? value : u"";
}

}  // namespace

CXmlDocumentSender::~CXmlDocumentSender() {
  if (m_pHTTPClient) m_pHTTPClient->Dispose();
}

HRESULT CXmlDocumentSender::Initialize(ZuIOStack::IHTTPClient* pClient) {
  if (!pClient) return E_INVALIDARG;
  // The new reference is taken before the old one is given up, so passing the client already held
  // cannot release it in between.
  pClient->AddRef();
  if (m_pHTTPClient) m_pHTTPClient->Dispose();
  m_pHTTPClient = pClient;
  return S_OK;
}

HRESULT CXmlDocumentSender::PutDocument(IXmlDocument* pDocument, const std::u16string& wsUri, bool bDrain,
                                        std::u16string& wsETag, std::u16string& wsLocation,
                                        ZuIOStack::HeaderMap& headers, ZuUtils::IProgress* pProgress) {
  if (!pDocument) return E_INVALIDARG;
  return SendDocument(kPut, pDocument, wsUri, bDrain, wsETag, wsLocation, headers, pProgress);
}

HRESULT CXmlDocumentSender::PutDocument(IXmlDocument* pDocument, const std::u16string& wsUri,
                                        std::u16string& wsETag, std::u16string& wsLocation,
                                        ZuIOStack::HeaderMap& headers, ZuUtils::IProgress* pProgress) {
  return PutDocument(pDocument, wsUri, true, wsETag, wsLocation, headers, pProgress);
}

HRESULT CXmlDocumentSender::PostDocument(const std::u16string& wsUri, std::u16string& wsETag,
                                         std::u16string& wsLocation, ZuIOStack::HeaderMap& headers,
                                         ZuUtils::IProgress* pProgress) {
  // The null document leaves the payload empty, and SendPayload then sets no data and no content
  // type.
  return SendDocument(kPost, nullptr, wsUri, true, wsETag, wsLocation, headers, pProgress);
}

HRESULT CXmlDocumentSender::PostDocument(IXmlDocument* pDocument, const std::u16string& wsUri,
                                         std::u16string& wsETag, std::u16string& wsLocation,
                                         ZuIOStack::HeaderMap& headers, ZuUtils::IProgress* pProgress) {
  if (!pDocument) return E_INVALIDARG;
  return SendDocument(kPost, pDocument, wsUri, true, wsETag, wsLocation, headers, pProgress);
}

HRESULT CXmlDocumentSender::SendDocument(Method method, IXmlDocument* pDocument, const std::u16string& wsUri,
                                         bool bDrain, std::u16string& wsETag, std::u16string& wsLocation,
                                         ZuIOStack::HeaderMap& headers, ZuUtils::IProgress* pProgress) {
  ZU_LOG_FUNCTION(u"CXmlDocumentSender::SendDocument");
  // Cleared before any check, so an early return cannot leave the location of a previous request
  // behind.
  wsLocation.clear();
  if (wsUri.empty()) return zuLog.SetResult(E_INVALIDARG);
  // Without a client nothing can be sent; a sender used before Initialize must not crash.
  if (!m_pHTTPClient) return zuLog.SetResult(E_UNEXPECTED);
  // Kept outside the retry loop so that every attempt sends the same bytes.
  std::string payload;
  if (pDocument) {
    const HRESULT hrSerialize = pDocument->Serialize(payload);
    if (FAILED(hrSerialize)) return zuLog.SetResult(hrSerialize);
  }
  HRESULT hr = SendPayload(method, wsUri, payload, bDrain, wsETag, wsLocation, headers, pProgress);
  if (SUCCEEDED(hr)) return zuLog.SetResult(hr);
  if (!IsHttpStatus(hr)) {
    ZU_LOG(ZuLogging::kLogError, u"CXmlDocumentSender::SendDocument: SendPayload failed (not HTTP) = 0x%08x  wstrUrl %s ",
           hr, wsUri.c_str());
    return zuLog.SetResult(hr);
  }
  ZU_LOG(ZuLogging::kLogError, u"CXmlDocumentSender::SendDocument: SendPayload  failed IS_HTTP_STATUS = 0x%08x wstrUrl %s",
         hr, wsUri.c_str());
  // Only 503 passes this point; a 500, for instance, is 0x801901F4 and returns here.
  if (hr != kServiceUnavailable) {
    ZU_LOG(ZuLogging::kLogError, u"CXmlDocumentSender::SendDocument: SendPayload  HTTP_STATUS_ error  0x%08x",
           static_cast<DWORD>(hr) & 0xFFFFu);
    return zuLog.SetResult(hr);
  }
  ZU_LOG(ZuLogging::kLogError,
         u"CXmlDocumentSender::SendDocument: SendPayload  failed HTTP_STATUS_SERVICE_UNAVAIL or HTTP_STATUS_SERVER_ERROR 0x%08x",
         503);
  // Budgets beyond the longest finite time-out of the helper are as good as unlimited.
  const LONG lBudget = m_ulRetryBudget == kNoRetryLimit ? -1
                       : m_ulRetryBudget > 0x7FFFFFFFu  ? 0x7FFFFFFF
                                                        : static_cast<LONG>(m_ulRetryBudget);
  // Created after the first 503, so the first attempt does not use up the budget. The clamp above
  // matters for a value such as 3000000000, which would turn negative in a plain cast to LONG.
  ZuUtils::CTickCountHelper timeout(lBudget);
  int iCount = 0;
  // Any other result ends the loop, whether success or a different failure. When the budget runs
  // out, the last 503 is returned.
  while (hr == kServiceUnavailable) {
    // Checked only before the pause, so a pause and an attempt already begun may end after the
    // budget has passed.
    if (timeout.HasExpired(ZuWinApi::g_pKernelApi->GetTickCount())) break;
    ZuWinApi::g_pKernelApi->Sleep(kRetryInterval);
    headers.clear();
    hr = SendPayload(method, wsUri, payload, bDrain, wsETag, wsLocation, headers, pProgress);
    ++iCount;
    const LONG lLeft = timeout.GetRemainingTime();
    ZU_LOG(ZuLogging::kLogInfo1,
           SUCCEEDED(hr) ? u"CXmlDocumentSender::SendDocument: SendPayload succeeded Looping time left %lu Count %d HR 0x%08x"
                         : u"CXmlDocumentSender::SendDocument: SendPayload  failed Looping time left %lu Count %d HR 0x%08x",
           static_cast<unsigned long>(lLeft), iCount, hr);
  }
  return zuLog.SetResult(hr);
}

HRESULT CXmlDocumentSender::SendPayload(Method method, const std::u16string& wsUri, const std::string& payload,
                                        bool bDrain, std::u16string& wsETag, std::u16string& wsLocation,
                                        ZuIOStack::HeaderMap& headers, ZuUtils::IProgress* pProgress) {
  ZU_LOG_FUNCTION(u"CXmlDocumentSender::SendPayload");
  wsLocation.clear();
  headers.clear();
  ZuIOStack::CHTTPNavigateParams params;
  params.SetHTTPRequestMethod(method == kPut ? ZuIOStack::kHttpPut : ZuIOStack::kHttpPost);
  params.SetURI(wsUri.c_str());
  params.SetFlags(bDrain ? 0 : ZuIOStack::kNavigateNoDrain);
  if (!payload.empty()) {
    // The pointer refers to the caller's string, which outlives the Navigate call below.
    params.SetData(reinterpret_cast<const unsigned char*>(payload.data()));
    params.SetDataLength(static_cast<DWORD>(payload.size()), false);
    params.SetDataType(u"text/xml");
  }
  if (!wsETag.empty()) {
    WCHAR line[kExtraHeaderChars];
    const int n = _snwprintf(line, kExtraHeaderChars, u"%s: %s\r\n", u"If-None-Match", wsETag.c_str());
    // The fixed parts take 17 characters, so a tag of up to 242 fits with the terminator. A longer
    // one is not cut: the request goes out without the header.
    if (n >= 0 && static_cast<size_t>(n) < kExtraHeaderChars) params.SetExtraHeaders(line);
  }
  const HRESULT hrNavigate = m_pHTTPClient->Navigate(&params, pProgress);
  if (IsClientError(hrNavigate)) {
    ZU_LOG(ZuLogging::kLogError, u"IHTTPClient::Navigate failed with result 0x%08X", hrNavigate);
    return zuLog.SetResult(hrNavigate);
  }
  // Without a completed exchange there is no status or header to read, so the result is passed on
  // unchanged.
  if (hrNavigate != S_OK && hrNavigate != S_FALSE) return zuLog.SetResult(hrNavigate);
  const DWORD ulStatus = m_pHTTPClient->GetStatusCode();
  // Read before the status check, so the caller also gets the headers of an error reply.
  m_pHTTPClient->GetHeaders(headers);
  // Accepts 200 to 206. A 304 counts as a failure and comes back as 0x80190130.
  if (ulStatus < 200 || ulStatus > 206) {
    ZU_LOG(ZuLogging::kLogError, u"IHTTPClient::Navigate status is %08x %d", ulStatus, ulStatus);
    return zuLog.SetResult(static_cast<HRESULT>(static_cast<DWORD>(kHttpStatusBase) + (ulStatus & 0xFFFFu)));
  }
  // Reached only on success, so a failed attempt keeps the caller's tag and a retry sends the same
  // condition. A reply without the header empties it.
  wsETag = HeaderOrEmpty(m_pHTTPClient, u"ETag");
  wsLocation = HeaderOrEmpty(m_pHTTPClient, u"Location");
  return zuLog.SetResult(hrNavigate);
}

}  // namespace ZuDeviceModel
