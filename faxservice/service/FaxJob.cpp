/*
 * Sends a fax to the device as a job and follows that job's state. StartFax posts a job document
 * made from the stored properties, keeps the address the device answers with in m_wsJobUrl and
 * polls it; SendFaxPageConfig posts a page's settings and polls the same job, so it depends on an
 * earlier StartFax. SendFaxPageImage posts the page's bytes from a worker thread and blocks until
 * that thread has ended. Initialize must come first and be given a document cache, since the data
 * adaptor behind most device operations is made from it.
 */
#include "faxservice/service/FaxJob.h"

#include <new>

#include "datamodel/adaptor/FWJobsDataAdaptorHelper.h"
#include "datamodel/adaptor/FWJobsHelper.h"
#include "deviceio/httpclient/HTTPClient.h"
#include "faxmapping/helpers/DataAdaptorHelper.h"
#include "faxservice/service/DeviceGivenUri.h"
#include "faxservice/service/HandOut.h"
#include "foundation/logging/Logging.h"
#include "foundation/utils/ProgressAggregator.h"
#include "foundation/winapi/ComApi.h"
#include "platform/kernel/Kernel.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::FaxService);

namespace ZuDeviceModel {
namespace {

constexpr const char16_t* kImageType = u"application/octet-stream";
// An upper bound for the count only; PageWorker releases once per page.
constexpr LONG kSemaphoreMaximum = 10;

// Partial content (206) is the last code accepted, so 207 and above count as failures, as does 0,
// the value before any answer.
bool IsHttpSuccess(DWORD dwStatus) {
  return dwStatus >= 200 && dwStatus <= 206;
}

}  // namespace

CFaxJob::CFaxJob(ZuDeviceManager::IDevice* pDevice) : IServiceJobImpl(kJobType, kFaxJobName), m_pDevice(pDevice) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxJob::CFaxJob");
}

// Each held collaborator is replaced by null, the same call that Initialize uses to take a new
// one. m_pDevice is not among them.
CFaxJob::~CFaxJob() {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxJob::~CFaxJob");
  ReplaceHeld<IXmlDocumentFactory>(m_pIXmlDocumentFactory, nullptr);
  ReplaceHeld<IXmlDocumentCache>(m_pIXmlDocumentCache, nullptr);
  ReplaceHeld<ZuIOStack::IHTTPClient>(m_pIHTTPClient, nullptr);
  ReplaceHeld<CFaxDataAdaptor>(m_pFaxDataAdaptor, nullptr);
}

HRESULT CFaxJob::Initialize(IXmlDocumentFactory* pFactory, IXmlDocumentCache* pCache,
                            ZuIOStack::IHTTPClient* pClient) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxJob::Initialize");
  ReplaceHeld(m_pIXmlDocumentFactory, pFactory);
  ReplaceHeld(m_pIXmlDocumentCache, pCache);
  ReplaceHeld(m_pIHTTPClient, pClient);
  // Without a cache no adaptor can be made, yet this is still a success. On a new object
  // get_StationInfo, CheckJobStatus and StartFax then answer with an error, as they need the
  // adaptor.
  if (!pCache) return zuLog.SetResult(S_OK);
  return zuLog.SetResult(MakeJobDataAdaptor(pCache, nullptr, m_pFaxDataAdaptor, u"CFaxJob"));
}

// Does no device work: the aggregator is created for one step and destroyed on return. The fax
// itself begins in StartFax.
HRESULT CFaxJob::Start(ZuUtils::IProgress* pProgress) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxJob::Start");
  ZuUtils::CProgressAggregator aggregator(pProgress, 1);
  return S_OK;
}

// ---- plain accessors ------------------------------------------------------------------------------------------

HRESULT CFaxJob::get_FaxPrefix(std::u16string& ws) {
  ws = m_wsFaxPrefix;
  return S_OK;
}
HRESULT CFaxJob::set_FaxPrefix(const std::u16string& ws) {
  m_wsFaxPrefix = ws;
  return S_OK;
}
// Empty until StartFax has posted the job. The address remains readable when the polling after the
// post fails.
HRESULT CFaxJob::get_JobUri(std::u16string& ws) {
  ws = m_wsJobUrl;
  return S_OK;
}
HRESULT CFaxJob::get_FaxUserName(std::u16string& ws) {
  ws = m_wsUserName;
  return S_OK;
}
// StartFax copies this and the following properties into the job document, so a value set after
// that has no effect on the job already posted.
HRESULT CFaxJob::set_FaxUserName(const std::u16string& ws) {
  m_wsUserName = ws;
  return S_OK;
}
HRESULT CFaxJob::get_FaxUserDomain(std::u16string& ws) {
  ws = m_wsUserDomain;
  return S_OK;
}
HRESULT CFaxJob::set_FaxUserDomain(const std::u16string& ws) {
  m_wsUserDomain = ws;
  return S_OK;
}
HRESULT CFaxJob::get_FaxMachineName(std::u16string& ws) {
  ws = m_wsMachineName;
  return S_OK;
}
HRESULT CFaxJob::set_FaxMachineName(const std::u16string& ws) {
  m_wsMachineName = ws;
  return S_OK;
}
HRESULT CFaxJob::get_FaxApplicationName(std::u16string& ws) {
  ws = m_wsApplicationName;
  return S_OK;
}
HRESULT CFaxJob::set_FaxApplicationName(const std::u16string& ws) {
  m_wsApplicationName = ws;
  return S_OK;
}
HRESULT CFaxJob::get_FaxFileName(std::u16string& ws) {
  ws = m_wsFileName;
  return S_OK;
}
HRESULT CFaxJob::set_FaxFileName(const std::u16string& ws) {
  m_wsFileName = ws;
  return S_OK;
}
HRESULT CFaxJob::get_FaxDriverType(std::u16string& ws) {
  ws = m_wsDriverType;
  return S_OK;
}
HRESULT CFaxJob::set_FaxDriverType(const std::u16string& ws) {
  m_wsDriverType = ws;
  return S_OK;
}

// The address is accepted and dropped; requests go through the client given to Initialize.
HRESULT CFaxJob::set_DeviceAddress(const std::u16string&) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxJob::set_DeviceAddress");
  return S_OK;
}

// Nothing is sent to the device at the end of a fax, and the job address and the other members
// keep their values.
HRESULT CFaxJob::EndFax() {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxJob::EndFax");
  ZU_LOG(ZuLogging::kLogInfo1, u"End Fax");
  return S_OK;
}

// ---- device operations ----------------------------------------------------------------------------------------

HRESULT CFaxJob::get_StationInfo(std::u16string& wsName, std::u16string& wsNumber) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxJob::get_StationInfo");
  // The name is read before the number. A name that fails for any reason other than being absent
  // ends the call, and wsNumber is then left untouched.
  if (!m_pFaxDataAdaptor) return zuLog.SetResult(E_UNEXPECTED);
  // A configuration without the element is an answer: the text stays empty. Failing there would keep the print
  // path asking for ever.
  HRESULT hr = m_pFaxDataAdaptor->GetCompanyName(&wsName);
  if (hr == ZU_E_SM_INFORMATIONNOTSUPPLIED) {
    wsName.clear();
    hr = S_OK;
  }
  if (FAILED(hr)) return zuLog.SetResult(hr);
  hr = m_pFaxDataAdaptor->GetPhoneNumber(&wsNumber);
  if (hr == ZU_E_SM_INFORMATIONNOTSUPPLIED) {
    wsNumber.clear();
    hr = S_OK;
  }
  return zuLog.SetResult(hr);
}

// Asks once, without the waiting of PollJobState, and takes the address from the caller and not
// from m_wsJobUrl. The answers go into m_dwJobState and m_JobStatus.
HRESULT CFaxJob::CheckJobStatus(const std::u16string& wsJobUri) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxJob::CheckJobStatus");
  // The state is preset to processing, so a query that returns without writing it leaves that
  // value and not one from an earlier job.
  m_dwJobState = kJobProcessing;
  if (!m_pFaxDataAdaptor) {
    m_dwJobState = 0;
    return zuLog.SetResult(E_UNEXPECTED);
  }
  return zuLog.SetResult(m_pFaxDataAdaptor->GetFaxJobStateAndDovecastStatus(wsJobUri, &m_dwJobState, &m_JobStatus));
}

// The timeouts are set on the connection of m_pIHTTPClient and not on the sender, so they concern
// what this client sends next, whoever issues it. That is why SendFaxPageImage calls this as well,
// although its worker posts through the client directly.
HRESULT CFaxJob::PrepareSender(CXmlDocumentSender& sender, DWORD ulTimeout) {
  sender.SetNoAutoDelete(true);
  const HRESULT hr = sender.Initialize(m_pIHTTPClient);
  if (m_pIHTTPClient) {
    if (ZuIOStack::IDeviceConnection* pConnection = m_pIHTTPClient->GetDeviceConnection()) {
      pConnection->SetReadTimeout(ulTimeout);
      pConnection->SetWriteTimeout(ulTimeout);
    }
  }
  return hr;
}

// Waits until the job is ready for the next step. Processing is the one state that passes the
// query's success code on; canceled, completed and failed each end the wait with a code of their
// own, so callers can tell them apart. A failed query is not retried.
HRESULT CFaxJob::PollJobState(const std::u16string& wsJobUrl) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxJob::PollJobState");
  if (!m_pFaxDataAdaptor) return zuLog.SetResult(E_UNEXPECTED);
  m_dwJobState = kJobProcessing;
  // The elapsed time is an unsigned difference, which stays right when the tick count wraps after
  // about 49.7 days: from 0xFFFFFF00 to 0x00000100 gives 0x200, or 512 ms.
  const DWORD dwStart = GetTickCount();
  for (;;) {
    const HRESULT hr = m_pFaxDataAdaptor->GetFaxJobStateAndDovecastStatus(wsJobUrl, &m_dwJobState, &m_JobStatus);
    if (FAILED(hr)) return zuLog.SetResult(hr);
    switch (m_dwJobState) {
      case kJobProcessing:
        return zuLog.SetResult(hr);
      case kJobCanceled:
        ZU_LOG(ZuLogging::kLogError, u"CFaxJob::StartFax: FaxJobState Cancelled %d", hr);
        return zuLog.SetResult(ZU_E_FAXJOB_CANCELED);
      case kJobCompleted:
        ZU_LOG(ZuLogging::kLogError, u"CFaxJob::StartFax: FaxJobState Completed %d", hr);
        return zuLog.SetResult(ZU_E_FAXJOB_COMPLETED);
      case kJobFailed:
        ZU_LOG(ZuLogging::kLogError, u"CFaxJob::StartFax: FaxJobState Failed %d", hr);
        return zuLog.SetResult(E_FAIL);
      default:
        break;
    }
    // Blocked, suspended, stored and the like may pass; a device that stays there ends the wait.
    if (GetTickCount() - dwStart >= kPollLimit) {
      ZU_LOG(ZuLogging::kLogError, u"CFaxJob::StartFax: FaxJobState %d for %d ms", m_dwJobState, kPollLimit);
      return zuLog.SetResult(ZU_E_FAXJOB_POLL_TIMEOUT);
    }
    // The limit is tested before this pause, so the total wait can exceed kPollLimit by about one
    // interval and one query.
    Sleep(kPollInterval);
  }
}

// Builds the job document, posts it, stores the job's address and polls the job. A success
// therefore means that the device reports the job as processing, not merely that the post was
// accepted.
HRESULT CFaxJob::StartFax() {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxJob::StartFax");
  // Cleared before any check, so a start that fails before the post is answered cannot leave the
  // previous job's address for SendFaxPageConfig to poll.
  m_wsJobUrl.clear();
  if (!m_pIXmlDocumentFactory) {
    ZU_LOG(ZuLogging::kLogError, u"CFaxJob::StartFax: m_pIXmlDocumentFactory == NULL");
    return zuLog.SetResult(E_FAIL);
  }
  if (!m_pFaxDataAdaptor) return zuLog.SetResult(E_UNEXPECTED);
  DovecastJobInfo info;
  // The values are collected through the getters and their return codes are not looked at.
  // m_wsFaxPrefix is not copied here.
  get_FaxTxPhoneNumber(info.m_wsFaxNumber);
  get_NumPages(info.m_nNumPages);
  get_FaxUserName(info.m_wsUserName);
  get_FaxUserDomain(info.m_wsUserDomain);
  get_FaxMachineName(info.m_wsMachineName);
  get_FaxApplicationName(info.m_wsApplication);
  get_FaxFileName(info.m_wsFileName);
  get_FaxDriverType(info.m_wsDriverType);
  IXmlDocument* pDocument = nullptr;
  HRESULT hr = m_pFaxDataAdaptor->GetDovecastPayload(m_pIXmlDocumentFactory, &info, &pDocument);
  if (FAILED(hr)) {
    ZU_LOG(ZuLogging::kLogError, u"CFaxJob::StartFax: GetDovecastPayload failed %d", hr);
    return zuLog.SetResult(hr);
  }
  CXmlDocumentSender sender;
  hr = PrepareSender(sender, kDocumentTimeout);
  std::u16string wsLocation;
  if (FAILED(hr)) {
    ZU_LOG(ZuLogging::kLogError, u"CFaxJob::StartFax: CXmlDocumentSender::Initialize() failed with %ld",
           static_cast<long>(hr));
  } else {
    std::u16string wsUri;
    // The address to post to is asked of the adaptor for each fax. A failure here or in the
    // sender's preparation only sets hr, so the document is still disposed at the common point
    // below.
    hr = m_pFaxDataAdaptor->GetDovecastJobURI(wsUri);
    if (FAILED(hr)) {
      ZU_LOG(ZuLogging::kLogError, u"CFaxJob::StartFax: GetDovecastJobURI failed %d", hr);
    } else {
      std::u16string wsETag;
      ZuIOStack::HeaderMap headers;
      hr = sender.PostDocument(pDocument, wsUri, wsETag, wsLocation, headers, nullptr);
    }
  }
  // The document is released whether or not it was posted; hr is judged only afterwards.
  pDocument->Dispose();
  if (FAILED(hr)) return zuLog.SetResult(hr);
  // The next requests carry the Location: one that could split a request line is not used.
  if (!IsSafeDeviceUri(wsLocation)) return zuLog.SetResult(E_INVALIDARG);
  if (!wsLocation.empty()) {
    // The path is extracted on a copy, so a Location of unexpected form stays as it came and is
    // used whole.
    std::u16string wsPath = wsLocation;
    if (SUCCEEDED(ExtractJobPath(wsPath)))
      wsLocation = wsPath;
    else
      ZU_LOG(ZuLogging::kLogInfo1, u"CFaxJob::StartFax: Bad format in JobURI");
  }
  // Stored before the polling, so the address is known even when the job turns out to be canceled
  // or the wait times out.
  m_wsJobUrl = wsLocation;
  ZU_LOG(ZuLogging::kLogInfo1, u"CFaxJob::StartFax: m_wsJobUrl = %s", m_wsJobUrl.c_str());
  return zuLog.SetResult(PollJobState(m_wsJobUrl));
}

// Posts one page's settings to wsResource, then polls the job opened by StartFax, not the
// resource. The result can thus be a job state code such as ZU_E_FAXJOB_CANCELED even though the
// post itself succeeded.
HRESULT CFaxJob::SendFaxPageConfig(const std::u16string& wsResource, const FaxPageConfig* pConfig) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxJob::SendFaxPageConfig");
  if (!m_pIXmlDocumentFactory) {
    ZU_LOG(ZuLogging::kLogError, u"CFaxJob::SendFaxPageConfig: m_pIXmlDocumentFactory == NULL");
    return zuLog.SetResult(E_FAIL);
  }
  if (!m_pFaxDataAdaptor) return zuLog.SetResult(E_UNEXPECTED);
  // Checked before the document is built, so a refused address leaves nothing to dispose.
  if (!IsSafeDeviceUri(wsResource)) return zuLog.SetResult(E_INVALIDARG);
  IXmlDocument* pDocument = nullptr;
  HRESULT hr = m_pFaxDataAdaptor->GetFaxImageConfigPayload(m_pIXmlDocumentFactory, pConfig, &pDocument);
  if (FAILED(hr)) {
    ZU_LOG(ZuLogging::kLogError, u"CFaxJob::SendFaxPageConfig: GetFaxImageConfigPayload failed %d", hr);
    return zuLog.SetResult(hr);
  }
  CXmlDocumentSender sender;
  hr = PrepareSender(sender, kDocumentTimeout);
  if (FAILED(hr)) {
    ZU_LOG(ZuLogging::kLogError, u"CFaxJob::SendFaxPageConfig: CXmlDocumentSender::Initialize() failed with %ld",
           static_cast<long>(hr));
  } else {
    // The post has to be given these, but the answer's ETag and Location are not used: the job's
    // address stays the one from StartFax.
    std::u16string wsETag, wsLocation;
    ZuIOStack::HeaderMap headers;
    hr = sender.PostDocument(pDocument, wsResource, wsETag, wsLocation, headers, nullptr);
  }
  pDocument->Dispose();
  if (FAILED(hr)) return zuLog.SetResult(hr);
  return zuLog.SetResult(PollJobState(m_wsJobUrl));
}

// Hands the page to a worker thread through members (address, buffer, semaphore, result fields),
// waits for it and turns its outcome into one code. As these members exist once per object, only
// one page can be under way at a time. Unlike SendFaxPageConfig, it does not poll the job
// afterwards.
HRESULT CFaxJob::SendFaxPageImage(const std::u16string& wsResource, const BYTE* pData, DWORD cb) {
  ZU_LOG_FUNCTION_ARGS(u"ZuDeviceModel::CFaxJob::SendFaxPageImage", u"bytes = %u", static_cast<unsigned>(cb));
  // A null pointer is accepted only together with a length of zero, which is an empty page.
  if (!pData && cb) return zuLog.SetResult(E_INVALIDARG);
  if (!IsSafeDeviceUri(wsResource)) return zuLog.SetResult(E_INVALIDARG);
  CXmlDocumentSender sender;
  HRESULT hr = PrepareSender(sender, kImageTimeout);
  if (FAILED(hr)) return zuLog.SetResult(hr);
  // The worker receives nothing but this object, so address and data are copied into members
  // first.
  m_wsPageUrl = wsResource;
  // One spare byte keeps the buffer's address valid for an empty page.
  m_PageBuffer.reserve(static_cast<size_t>(cb) + 1);
  m_PageBuffer.assign(pData, pData + cb);
  // The count starts at 0, so the wait below blocks until PageWorker releases it.
  m_hSemaphore = CreateSemaphoreW(nullptr, 0, kSemaphoreMaximum, nullptr);
  if (!m_hSemaphore) {
    ZU_LOG(ZuLogging::kLogError, u"Error creating semaphore (%d)", GetLastError());
    std::vector<BYTE>().swap(m_PageBuffer);
    return zuLog.SetResult(E_FAIL);
  }
  // This marker has to be set before the thread starts. PageWorker overwrites it on both of its
  // branches, so finding it later shows that no attempt was made.
  m_httpClientError = ZU_E_FAXJOB_NO_PAGE_SENT;
  m_dwPageStatus = 0;
  unsigned threadId = 0;
  m_hWorker = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &PageWorkerProc, this, 0, &threadId));
  if (!m_hWorker) {
    CloseHandle(m_hSemaphore);
    m_hSemaphore = nullptr;
    std::vector<BYTE>().swap(m_PageBuffer);
    return zuLog.SetResult(E_FAIL);
  }
  // The order matters: when both are signalled, the wait reports the lower index. A worker that
  // has released and already ended is therefore still seen as index 0, a normal finish.
  const HANDLE handles[] = {m_hSemaphore, m_hWorker};
  const DWORD dwWait = WaitForMultipleObjects(2, handles, FALSE, INFINITE);
  // The transport's own error goes before the HTTP status, as the status means little when the
  // request failed. A status outside 200 to 206 is added to the HTTP facility base: 404 is 0x194
  // and gives 0x80190194.
  if (dwWait == WAIT_OBJECT_0 || dwWait == WAIT_OBJECT_0 + 1) {
    // A worker that ended without its release has not posted the page.
    if (dwWait == WAIT_OBJECT_0 + 1 && m_httpClientError == ZU_E_FAXJOB_NO_PAGE_SENT)
      hr = E_FAIL;
    else if (FAILED(m_httpClientError))
      hr = m_httpClientError;
    else if (!IsHttpSuccess(m_dwPageStatus))
      hr = static_cast<HRESULT>(0x80190000u + m_dwPageStatus);
    else
      hr = S_OK;
  } else {
    ZU_LOG(ZuLogging::kLogError, u"CFaxJob::SendFaxPage: WaitForMultipleObjects failed (E_FAIL) with error (%d)",
           GetLastError());
    hr = E_FAIL;
  }
  // The worker has nothing left to do with the buffer once it released; its end is awaited so that the job
  // never outlives it.
  WaitForSingleObject(m_hWorker, INFINITE);
  // The handles are closed only after the worker's end, since it still uses the semaphore in its
  // last steps.
  CloseHandle(m_hWorker);
  m_hWorker = nullptr;
  CloseHandle(m_hSemaphore);
  m_hSemaphore = nullptr;
  // Swapping with an empty vector gives the memory back at once; clear() would keep the capacity
  // of the largest page.
  std::vector<BYTE>().swap(m_PageBuffer);
  return zuLog.SetResult(hr);
}

// The static entry that _beginthreadex needs; it gets the job as its parameter. The pointer stays
// valid because SendFaxPageImage does not return before this thread has ended. The exit code is
// not read.
unsigned WINAPI CFaxJob::PageWorkerProc(void* pParam) {
  static_cast<CFaxJob*>(pParam)->PageWorker();
  return 0;
}

void CFaxJob::PageWorker() {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxJob::PageWorker");
  // COM is set up per thread, so the worker needs its own initialisation whatever the calling
  // thread has done.
  const HRESULT hrCom = ZuWinApi::g_pComApi->CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  m_PageRequest.SetURI(m_wsPageUrl.c_str());
  m_PageRequest.SetDataType(kImageType);
  m_PageRequest.SetDataLength(static_cast<DWORD>(m_PageBuffer.size()), false);
  m_PageRequest.SetData(m_PageBuffer.data());
  m_PageRequest.SetHTTPRequestMethod(ZuIOStack::kHttpPost);
  if (m_pIHTTPClient) {
    // Blocks for the whole upload. The status is read right after it, before another request on
    // this client can replace it.
    m_httpClientError = m_pIHTTPClient->Navigate(&m_PageRequest, nullptr);
    m_dwPageStatus = m_pIHTTPClient->GetStatusCode();
  } else {
    m_httpClientError = E_UNEXPECTED;
  }
  // The request object outlives the buffer, so it is detached before the release lets the waiting
  // thread go on.
  m_PageRequest.SetData(nullptr);
  // Both result fields must be written before this point, because the waiting thread reads them as
  // soon as it wakes.
  ReleaseSemaphore(m_hSemaphore, 1, nullptr);
  // Every successful initialisation needs its counterpart, and that includes S_FALSE for a thread
  // already initialised. A failed one must not be balanced.
  if (SUCCEEDED(hrCom)) ZuWinApi::g_pComApi->CoUninitialize();
}

// Cancels by job category and not by m_wsJobUrl, so it does not depend on StartFax having stored
// an address.
HRESULT CFaxJob::CancelFax() {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxJob::CancelFax");
  ZU_LOG(ZuLogging::kLogInfo1, u"Cancel Fax");
  CFWJobCanceler* pCanceler = new (std::nothrow) CFWJobCanceler();
  if (!pCanceler) return zuLog.SetResult(E_OUTOFMEMORY);
  // The canceler is reference counted: this reference is held across both calls and given back by
  // the Dispose below, which is reached whether they succeed or fail.
  pCanceler->AddRef();
  HRESULT hr = pCanceler->Initialize(m_pIXmlDocumentCache, m_pIHTTPClient, kCancelCategory);
  if (SUCCEEDED(hr)) hr = pCanceler->CancelActiveJob(nullptr);
  pCanceler->Dispose();
  return zuLog.SetResult(hr);
}

}  // namespace ZuDeviceModel
