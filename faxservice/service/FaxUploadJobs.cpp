/*
 * Lists the fax upload jobs and their pages through a data adaptor, and fetches or deletes page
 * data with HTTP requests of its own. The one-shot read and the delete share Request, which sends
 * through the held client and maps the outcome; the read then copies from the client's content
 * buffer. The streamed read starts a buffered transaction on the client's connection, drains it
 * chunk by chunk into the caller's buffer and ends it again. Initialize must supply the cache for
 * the listings and the client for the page requests.
 */
#include "faxservice/service/FaxUploadJobs.h"

#include <cstring>
#include <new>

#include "deviceio/httpclient/HTTPClient.h"
#include "faxservice/service/DeviceGivenUri.h"
#include "faxservice/service/HandOut.h"
#include "foundation/logging/Logging.h"
#include "foundation/utils/ProgressAggregator.h"
#include "platform/kernel/Time.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::FaxService);

namespace ZuDeviceModel {
namespace {

// The first two codes come from the HTTP client. Request turns the open failure into kUnreachable
// and the cancellation into E_ABORT, so its callers do not have to know them.
constexpr HRESULT kOpenFailed = ZU_HRESULT(0xF5FC);
constexpr HRESULT kCancelled = ZU_HRESULT(0xFFFE);
constexpr HRESULT kUnreachable = ZU_HRESULT(0xE8FA);

}  // namespace

CFaxUploadJobs::CFaxUploadJobs(ZuDeviceManager::IDevice* pDevice)
    : IServiceJobImpl(kFaxUploadJobType, kFaxJobName), m_pDevice(pDevice) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxUploadJobs::CFaxUploadJobs");
}

CFaxUploadJobs::~CFaxUploadJobs() {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxUploadJobs::~CFaxUploadJobs");
  // The transaction was set up on the client's connection, so it is ended before the client is
  // released.
  EndReadPageDataTransaction();
  ReplaceHeld<IXmlDocumentFactory>(m_pIXmlDocumentFactory, nullptr);
  ReplaceHeld<IXmlDocumentCache>(m_pIXmlDocumentCache, nullptr);
  ReplaceHeld<ZuIOStack::IHTTPClient>(m_pIHTTPClient, nullptr);
  ReplaceHeld<CFaxDataAdaptor>(m_pFaxDataAdaptor, nullptr);
}

HRESULT CFaxUploadJobs::Initialize(IXmlDocumentFactory* pFactory, IXmlDocumentCache* pCache,
                                   ZuIOStack::IHTTPClient* pClient) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxUploadJobs::Initialize");
  ReplaceHeld(m_pIXmlDocumentFactory, pFactory);
  ReplaceHeld(m_pIXmlDocumentCache, pCache);
  ReplaceHeld(m_pIHTTPClient, pClient);
  // Without a cache no adaptor is built, and the two listing methods answer E_UNEXPECTED unless an
  // earlier call built one. Page reads and deletes need the client alone.
  if (!pCache) return S_OK;
  return zuLog.SetResult(MakeJobDataAdaptor(pCache, nullptr, m_pFaxDataAdaptor, u"CFaxUploadJobs"));
}

HRESULT CFaxUploadJobs::Start(ZuUtils::IProgress* pProgress) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxUploadJobs::Start");
  ZuUtils::CProgressAggregator aggregator(pProgress, 1);
  return S_OK;
}

HRESULT CFaxUploadJobs::GetFaxUploadJobs(std::vector<FaxUploadJobInfo>& jobs, ZuUtils::IProgress* pProgress) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxUploadJobs::GetFaxUploadJobs");
  if (!m_pFaxDataAdaptor) return zuLog.SetResult(E_UNEXPECTED);
  return zuLog.SetResult(m_pFaxDataAdaptor->GetFaxUploadJobs(&jobs, pProgress));
}

HRESULT CFaxUploadJobs::GetFaxUploadJobPages(const std::u16string& wsJobUrl, std::vector<FaxUploadPageInfo>& pages,
                                             ZuUtils::IProgress* pProgress) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxUploadJobs::GetFaxUploadJobPages");
  if (!m_pFaxDataAdaptor) return zuLog.SetResult(E_UNEXPECTED);
  if (!IsSafeDeviceUri(wsJobUrl)) return zuLog.SetResult(E_INVALIDARG);
  return zuLog.SetResult(m_pFaxDataAdaptor->GetFaxUploadJobPages(wsJobUrl, &pages, pProgress));
}

// One request without progress, its outcome mapped as the page operations report it.
HRESULT CFaxUploadJobs::Request(const std::u16string& wsUri, DWORD dwMethod, DWORD dwMaxContent) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxUploadJobs::Request");
  if (!m_pIHTTPClient) return zuLog.SetResult(ZU_HRESULT(0xE8F9));
  // A page URI comes from the device; one that could bend the request is refused before it is sent.
  if (!IsSafeDeviceUri(wsUri)) return zuLog.SetResult(E_INVALIDARG);
  ZuIOStack::CHTTPNavigateParams params;
  params.SetURI(wsUri.c_str());
  params.SetHTTPRequestMethod(dwMethod);
  params.SetMaxContentLength(dwMaxContent);
  const HRESULT hr = m_pIHTTPClient->Navigate(&params, nullptr);
  // This result means a too small buffer when the caller set a cap; with dwMaxContent 0 it goes on
  // to the general mappings below.
  if (hr == ZuIOStack::Error_BufferSize && dwMaxContent) {
    ZU_LOG(ZuLogging::kLogError, u"the page is larger than the %u bytes asked for", dwMaxContent);
    return ZU_E_FAXUPLOAD_BUFFER_TOO_SMALL;
  }
  if (hr == kOpenFailed) {
    ZU_LOG(ZuLogging::kLogError, u"HTTP Open failed.");
    return kUnreachable;
  }
  if (hr == kCancelled) {
    ZU_LOG(ZuLogging::kLogError, u"HTTP operation was aborted.");
    return E_ABORT;
  }
  if (hr != S_OK && hr != S_FALSE) {
    ZU_LOG(ZuLogging::kLogError, u"HTTP client layer reported failure 0x%X", hr);
    return E_FAIL;
  }
  const DWORD dwStatus = m_pIHTTPClient->GetStatusCode();
  if (dwStatus != 200 && dwStatus != 204) {
    ZU_LOG(ZuLogging::kLogError, u"Non-OK HTTP status: %d", dwStatus);
    // The status ends up in the low word: 404 (0x194) gives 0x80190194, which is a failure code.
    return static_cast<HRESULT>(0x80190000u + dwStatus);
  }
  return S_OK;
}

HRESULT CFaxUploadJobs::ReadPageData(const std::u16string& wsPageUri, BYTE* pBuffer, LONG lRequested, DWORD* pRead) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxUploadJobs::ReadPageData");
  // The page stops arriving at the size of the caller's buffer.
  const DWORD dwMax = pBuffer && lRequested > 0 ? static_cast<DWORD>(lRequested) : 0;
  HRESULT hr = Request(wsPageUri, ZuIOStack::kHttpGet, dwMax);
  // Without a buffer the request is still sent and its result returned, but *pRead is left
  // untouched.
  if (FAILED(hr) || !pBuffer) return zuLog.SetResult(hr);
  DWORD dwLength = m_pIHTTPClient->GetContentLength();
  if (dwLength == 0xFFFFFFFF) {
    // No Content-Length (a chunked body, or none): what the client holds is the page.
    auto* pClient = dynamic_cast<ZuIOStack::CHTTPClient*>(m_pIHTTPClient);
    dwLength = pClient ? pClient->GetContentBufferUsed() : 0;
  }
  // Still needed after the cap in Request: a requested count of 0 sends no cap, so a 10-byte page
  // arrives and is refused here because 10 is more than 0.
  if (static_cast<LONG>(dwLength) > lRequested) return zuLog.SetResult(ZU_E_FAXUPLOAD_BUFFER_TOO_SMALL);
  // An empty page copies nothing and is reported as length 0 with S_OK.
  if (dwLength) std::memcpy(pBuffer, m_pIHTTPClient->GetContent(), dwLength);
  if (pRead) *pRead = dwLength;
  return zuLog.SetResult(S_OK);
}

HRESULT CFaxUploadJobs::DeletePageData(const std::u16string& wsUri) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxUploadJobs::DeletePageData");
  return zuLog.SetResult(Request(wsUri, ZuIOStack::kHttpDelete));
}

HRESULT CFaxUploadJobs::StartReadPageDataTransaction(const std::u16string& wsPageUri) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxUploadJobs::StartReadPageDataTransaction");
  if (wsPageUri.empty()) {
    ZU_LOG(ZuLogging::kLogDebug, u"%s: Fax Upload Page Uri Not Valid. E_FAXUPLOAD_INVALID_STATE.",
           u"ZuDeviceModel::CFaxUploadJobs::StartReadPageDataTransaction");
    return zuLog.SetResult(ZU_E_FAXUPLOAD_INVALID_STATE);
  }
  if (!IsSafeDeviceUri(wsPageUri)) return zuLog.SetResult(E_INVALIDARG);
  // A running transaction is kept along with its counters, and the URI given now is not used.
  if (m_bTransactionActive) return S_OK;
  if (!m_pIHTTPClient) return zuLog.SetResult(ZU_HRESULT(0xE8F9));
  // Frees what a failed start may have left before the next transaction is created; the assignment
  // alone would build the new one first.
  m_pTransaction.reset();
  m_pTransaction = std::make_unique<ZuIOStack::CBufferedHTTPTransaction>();
  ZuIOStack::IDeviceConnection* pConnection = m_pIHTTPClient->GetDeviceConnection();
  HRESULT hr = m_pTransaction->Initialize(pConnection, kUploadStreamBufferSize);
  if (FAILED(hr)) {
    ZU_LOG(ZuLogging::kLogError,
           u"CFaxUploadJobs::StartReadPageDataTransaction: bufferedHttpTransaction.Initialize( failed, hr = %d", hr);
    return zuLog.SetResult(hr);
  }
  if (pConnection) {
    ZU_LOG(ZuLogging::kLogInfo1, u"CFaxUploadJobs::StartReadPageDataTransaction: original timeout %ld",
           static_cast<long>(pConnection->GetReadTimeout()));
    pConnection->SetReadTimeout(m_dwReadTimeout);
    ZU_LOG(ZuLogging::kLogInfo1,
           u"CFaxUploadJobs::StartReadPageDataTransaction: m_wstrBinaryUrl.c_str %s, RingBufferSize %d timeout %ld",
           wsPageUri.c_str(), static_cast<int>(kUploadStreamBufferSize), static_cast<long>(m_dwReadTimeout));
  }
  // As a member, the parameters outlive this method, so the address handed to StartTransaction
  // stays valid while the chunks are read.
  m_NavigateParams.SetURI(wsPageUri.c_str());
  m_NavigateParams.SetContentCallbackMode(1);
  m_NavigateParams.SetContentChunkSize(kUploadStreamBufferSize);
  hr = m_pTransaction->StartTransaction(&m_NavigateParams);
  if (FAILED(hr)) {
    ZU_LOG(ZuLogging::kLogError,
           u"CFaxUploadJobs::StartReadPageDataTransaction: bufferedHttpTransaction.StartTransaction( failed, hr = %d", hr);
    return zuLog.SetResult(hr);
  }
  // Marked active last, when no step is left that can fail; the counters then start afresh for
  // this page.
  m_bTransactionActive = true;
  m_dwTotalBytesRead = 0;
  m_bEndOfData = false;
  return S_OK;
}

void CFaxUploadJobs::EndReadPageDataTransaction() {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxUploadJobs::EndReadPageDataTransaction");
  // May be called with no transaction running. The byte count and the end-of-data flag are left as
  // they are for their accessors.
  m_pTransaction.reset();
  m_bTransactionActive = false;
}

HRESULT CFaxUploadJobs::ReadPageData_Transaction(const std::u16string& wsPageUri, BYTE* pBuffer, DWORD dwRequested,
                                                 DWORD* pRead) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxUploadJobs::ReadPageData_Transaction");
  const DWORD dwStart = GetTickCount();
  HRESULT hr = StartReadPageDataTransaction(wsPageUri);
  if (FAILED(hr)) {
    ZU_LOG(ZuLogging::kLogInfo1, u"CFaxUploadJobs::ReadPageData : StartReadPageDataTransaction Failed HR 0x%08x ", hr);
    if (!m_bTransactionActive) ZU_LOG(ZuLogging::kLogError, u"CFaxUploadJobs::ReadPageData - Unable to Start Transaction");
    EndReadPageDataTransaction();
    return zuLog.SetResult(hr);
  }
  // Unsigned subtraction gives the right span even if the tick counter wraps once in between. The
  // logged seconds are rounded: 1499 ms gives 1 and 1500 ms gives 2.
  const DWORD dwStartMs = GetTickCount() - dwStart;
  if (dwStartMs >= 1)
    ZU_LOG(ZuLogging::kLogInfo1, u"CFaxUploadJobs::ReadPageData : StartReadPageDataTransaction took %ld seconds %ld ms\r\n",
           static_cast<long>((dwStartMs + 500) / 1000), static_cast<long>(dwStartMs));
  const DWORD dwRead = GetTickCount();
  DWORD dwTaken = 0;
  ZuIOStack::CContentBufferManager freer;
  // A full buffer does not end the loop, since one more GetChunk is needed to tell an exact fit
  // from a longer page. With 5,000,000 bytes requested of a 5,000,000-byte page, that extra call
  // gives S_FALSE and the result is S_OK.
  while (true) {
    ZuIOStack::SContentBuffer chunk;
    const HRESULT hrChunk = m_pTransaction->GetChunk(&chunk);  // blocks until a buffer is full or the body ends
    if (hrChunk == S_FALSE) {
      if (chunk.pBuffer) freer.FreeContentBuffer(&chunk);
      // The end of the chunks does not prove that the page is complete, so a failure of the client
      // takes precedence over the byte count.
      const HRESULT hrClient = m_pTransaction->GetHTTPClientResult();
      hr = FAILED(hrClient) ? hrClient : (dwTaken == dwRequested ? S_OK : S_FALSE);
      break;
    }
    if (FAILED(hrChunk)) {
      if (chunk.pBuffer) freer.FreeContentBuffer(&chunk);
      hr = hrChunk;
      break;
    }
    const DWORD n = chunk.ulUsed;
    // dwTaken cannot pass dwRequested, so this does not wrap. With 6,000,000 requested and chunks
    // of 5,000,000 and 2,000,000, the second finds room for 1,000,000, copies that much and ends
    // as too small.
    const DWORD dwRoom = dwRequested - dwTaken;
    const DWORD dwCopy = n < dwRoom ? n : dwRoom;
    if (pBuffer && dwCopy && chunk.pBuffer) std::memcpy(pBuffer + dwTaken, chunk.pBuffer, dwCopy);
    dwTaken += dwCopy;
    if (chunk.pBuffer) freer.FreeContentBuffer(&chunk);
    if (dwCopy < n) {
      // The page holds more than the caller asked for: it is not handed out cut short.
      hr = ZU_E_FAXUPLOAD_BUFFER_TOO_SMALL;
      break;
    }
  }
  // An exact fit gives S_OK and so leaves m_bEndOfData false; the flag marks a page that was
  // shorter than the request.
  if (hr == S_FALSE) {
    ZU_LOG(ZuLogging::kLogInfo1, u"CFaxUploadJobs::ReadPageData: HR==S_FALSE Requested %d, ReadSoFar %d ",
           dwRequested, dwTaken);
    m_bEndOfData = true;
  }
  const DWORD dwMs = GetTickCount() - dwRead;
  ZU_LOG(ZuLogging::kLogInfo1, u"CFaxUploadJobs::ReadPageData : m_bufferedHttpTransaction.ReadData (all) took %ld seconds %ld ms\r\n",
         static_cast<long>((dwMs + 500) / 1000), static_cast<long>(dwMs));
  // Set after a failure inside the loop too, so the caller learns how many bytes were taken before
  // it.
  if (pRead) *pRead = dwTaken;
  m_dwTotalBytesRead += dwTaken;
  ZU_LOG(ZuLogging::kLogInfo1, u"CFaxUploadJobs::ReadPageData: (exit) Requested %d, Read %d Total Bytes Read %d",
         dwRequested, dwTaken, m_dwTotalBytesRead);
  // Ending the transaction whatever the result makes the next call start a new request.
  EndReadPageDataTransaction();
  return zuLog.SetResult(hr);
}

}  // namespace ZuDeviceModel
