/*
 * Runs a line test on the device and blocks the calling thread until it is over or the polling
 * runs out. StartFaxTest posts to a fixed path, waits, takes the job's URL from the Location
 * header and polls the job's state through the data adaptor. A last read then fills the stored
 * state and test results, which GetFaxTestStatus copies out. Initialize must have supplied the
 * factory, client and adaptor before a test is started. GetFaxTestJobStatus is a separate single
 * query for a URL given by the caller.
 */
#include "faxservice/service/FaxTestJob.h"

#include <new>

#include "datamodel/adaptor/FWJobsDataAdaptorHelper.h"
#include "datamodel/sender/XmlDocumentSender.h"
#include "deviceio/httpclient/HTTPClient.h"
#include "deviceio/httpclient/HTTPNavigateParams.h"
#include "faxservice/service/DeviceGivenUri.h"
#include "faxservice/service/HandOut.h"
#include "foundation/logging/Logging.h"
#include "foundation/utils/ProgressAggregator.h"
#include "platform/base/WideString.h"
#include "platform/kernel/Time.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::FaxService);

namespace ZuDeviceModel {
namespace {

constexpr const char16_t* kTestUri = u"/TestFaxSetup/Jobs";
// This and the waits below are in milliseconds.
constexpr DWORD kConnectionTimeout = 30000;
constexpr DWORD kWaitAfterPost = 30000;
constexpr DWORD kPollCount = 30;
constexpr DWORD kPollWait = 10000;
constexpr DWORD kAdaptorRetryWait = 10000;
constexpr HRESULT kHttpClientFirst = ZU_HRESULT(0xF5F6);
constexpr HRESULT kHttpClientLast = ZU_HRESULT(0xF5FF);
constexpr HRESULT kCancelled = ZU_HRESULT(0xFFFE);
constexpr HRESULT kStatus412 = static_cast<HRESULT>(0x80190000u + 412);

// True for the codes 0xF5F6 to 0xF5FF, both ends included, and for the cancel code.
bool IsClientFailure(HRESULT hr) {
  return (static_cast<DWORD>(hr) >= static_cast<DWORD>(kHttpClientFirst) &&
          static_cast<DWORD>(hr) <= static_cast<DWORD>(kHttpClientLast)) ||
         hr == kCancelled;
}

}  // namespace

CFaxTestJob::CFaxTestJob(ZuDeviceManager::IDevice* pDevice)
    : IServiceJobImpl(kFaxTestJobType, kFaxJobName), m_pDevice(pDevice) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxTestJob::CFaxTestJob");
}

CFaxTestJob::~CFaxTestJob() {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxTestJob::~CFaxTestJob");
  ReplaceHeld<IXmlDocumentFactory>(m_pIXmlDocumentFactory, nullptr);
  ReplaceHeld<IXmlDocumentCache>(m_pIXmlDocumentCache, nullptr);
  ReplaceHeld<ZuIOStack::IHTTPClient>(m_pIHTTPClient, nullptr);
  ReplaceHeld<CFaxDataAdaptor>(m_pFaxDataAdaptor, nullptr);
}

HRESULT CFaxTestJob::Initialize(IXmlDocumentFactory* pFactory, IXmlDocumentCache* pCache,
                                ZuIOStack::IHTTPClient* pClient) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxTestJob::Initialize");
  ReplaceHeld(m_pIXmlDocumentFactory, pFactory);
  ReplaceHeld(m_pIXmlDocumentCache, pCache);
  ReplaceHeld(m_pIHTTPClient, pClient);
  // Without a cache no adaptor is built and the call still succeeds; the status queries then
  // answer E_UNEXPECTED.
  if (!pCache) return S_OK;
  HRESULT hr = MakeJobDataAdaptor(pCache, pClient, m_pFaxDataAdaptor, u"CFaxTestJob");
  // A failure that left no adaptor behind is returned at once, since there is nothing to
  // initialize again.
  if (SUCCEEDED(hr) || !m_pFaxDataAdaptor) return zuLog.SetResult(hr);
  // The device may still be settling: one more try after a pause.
  Sleep(kAdaptorRetryWait);
  hr = m_pFaxDataAdaptor->Initialize(nullptr);
  if (FAILED(hr))
    ZU_LOG(ZuLogging::kLogError, u"CFaxTestJob:: Initialize: Failed to initialize FaxDataAdaptor, hr = %d", hr);
  return zuLog.SetResult(hr);
}

HRESULT CFaxTestJob::Start(ZuUtils::IProgress* pProgress) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxTestJob::Start");
  ZuUtils::CProgressAggregator aggregator(pProgress, 1);
  return S_OK;
}

// Empty until StartFaxTest has accepted a URL from the device.
HRESULT CFaxTestJob::get_JobUri(std::u16string& wsJobUri) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxTestJob::get_JobUri");
  wsJobUri = m_wsJobUrl;
  return S_OK;
}

HRESULT CFaxTestJob::EndFaxTest() {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxTestJob::EndFaxTest");
  ZU_LOG(ZuLogging::kLogInfo1, u"End Fax");
  return S_OK;
}

HRESULT CFaxTestJob::GetFaxTestStatus(FaxTestStatusData& status) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxTestJob::GetFaxTestStatus");
  status = m_TestStatus;
  return S_OK;
}

// Turns the job's state into text for the caller. When the query itself fails, wsStatus is left as
// it was.
HRESULT CFaxTestJob::GetFaxTestJobStatus(const std::u16string& wsJobUrl, std::u16string& wsStatus,
                                         ZuUtils::IProgress* pProgress) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxTestJob::GetFaxTestJobStatus");
  if (!m_pFaxDataAdaptor) return zuLog.SetResult(E_UNEXPECTED);
  if (!IsSafeDeviceUri(wsJobUrl)) return zuLog.SetResult(E_INVALIDARG);
  DWORD dwState = 0;
  HRESULT hr = m_pFaxDataAdaptor->GetFaxTestJobState(wsJobUrl, &dwState, pProgress);
  if (FAILED(hr)) return zuLog.SetResult(hr);
  switch (dwState) {
    case kJobProcessing:
      ZU_LOG(ZuLogging::kLogError, u"CFaxTestJob::StartFaxTest: FaxJobState Processing %d", hr);
      wsStatus = u"Processing";
      break;
    case kJobCompleted:
      ZU_LOG(ZuLogging::kLogError, u"CFaxTestJob::StartFaxTest: FaxJobState Completed %d", hr);
      wsStatus = u"Completed";
      break;
    case kJobCanceled:
      ZU_LOG(ZuLogging::kLogError, u"CFaxTestJob::StartFaxTest: FaxTestJobState Cancelled %d", hr);
      wsStatus = u"Canceled";
      // A cancelled job sets the text and also returns a failure code, so a caller that looks only
      // at the result still notices.
      hr = ZU_E_FAXTEST_CANCELED;
      break;
    default:
      wsStatus = u"UnKnown";
      break;
  }
  return zuLog.SetResult(hr);
}

// Steps up to the response: the POST, its status and its headers.
HRESULT CFaxTestJob::PostTest(ZuUtils::IProgress* pProgress, ZuIOStack::HeaderMap& headers) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxTestJob::PostTest");
  CXmlDocumentSender sender;
  sender.SetNoAutoDelete(true);
  HRESULT hr = sender.Initialize(m_pIHTTPClient);
  if (FAILED(hr)) {
    ZU_LOG(ZuLogging::kLogError, u"CFaxTestJob::StartFaxTest: CXmlDocumentSender::Initialize() failed with %ld", static_cast<long>(hr));
    return hr;
  }
  // The longer-lived connection keeps these time-outs after the POST; they are not restored.
  if (ZuIOStack::IDeviceConnection* pConnection = m_pIHTTPClient->GetDeviceConnection()) {
    pConnection->SetReadTimeout(kConnectionTimeout);
    pConnection->SetWriteTimeout(kConnectionTimeout);
  }
  ZU_LOG(ZuLogging::kLogInfo1, u"CFaxTestJob::StartFax: wsUrl = %s", kTestUri);
  hr = m_pIHTTPClient->Navigate(kTestUri, ZuIOStack::kHttpPost, pProgress);
  if (IsClientFailure(hr)) {
    ZU_LOG(ZuLogging::kLogError, u"IHTTPClient::Navigate failed with result 0x%08X", hr);
    return hr;
  }
  // Only these two results lead to a look at the HTTP status. Statuses 200 to 206 count as
  // success, and headers are filled in on this path alone.
  if (hr == S_OK || hr == S_FALSE) {
    const DWORD dwStatus = m_pIHTTPClient->GetStatusCode();
    if (dwStatus < 200 || dwStatus > 206) {
      ZU_LOG(ZuLogging::kLogError, u"IHTTPClient::Navigate status is %08x %d", dwStatus, dwStatus);
      // The status is added to 0x80190000, so a 404 becomes 0x80190194. A 412 gets its own code,
      // because it means that the device's precondition for the test was not met.
      return dwStatus == 412 ? ZU_E_FAXTEST_PRECONDITION : static_cast<HRESULT>(0x80190000u + dwStatus);
    }
    m_pIHTTPClient->GetHeaders(headers);
    return S_OK;
  }
  // Navigate may also report a 412 as a failure code instead of a status; both ways give the
  // caller the same result.
  if (FAILED(hr)) return hr == kStatus412 ? ZU_E_FAXTEST_PRECONDITION : hr;
  return S_OK;
}

HRESULT CFaxTestJob::StartFaxTest(ZuUtils::IProgress* pProgress) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxTestJob::StartFaxTest");
  if (!m_pIXmlDocumentFactory) {
    ZU_LOG(ZuLogging::kLogError, u"CFaxTestJob::StartFaxTest: m_pIXmlDocumentFactory == NULL");
    return zuLog.SetResult(E_FAIL);
  }
  ZuIOStack::HeaderMap headers;
  HRESULT hr = PostTest(pProgress, headers);
  if (FAILED(hr)) return zuLog.SetResult(hr);
  // Even a successful POST is followed by this 30 s pause, before the headers are examined.
  Sleep(kWaitAfterPost);
  std::u16string wsJobUrl;
  bool bFound = false;
  for (const auto& [name, value] : headers) {
    // HTTP header names are case-insensitive, so "location" matches too. The first match is used.
    if (_wcsicmp(name.c_str(), u"Location") == 0) {
      wsJobUrl = value;
      bFound = true;
      break;
    }
  }
  // Without a Location header there is no job to follow, so the test ends here although the POST
  // succeeded.
  if (!bFound) return zuLog.SetResult(E_FAIL);
  // The URL comes from the device: one that is not a plain URI is refused before any request is made with it.
  if (!IsSafeDeviceUri(wsJobUrl)) return zuLog.SetResult(E_INVALIDARG);
  // A URL from which no job path can be extracted and which does not start with "/" is only
  // logged; the test goes on with it.
  if (!wsJobUrl.empty() && FAILED(ExtractJobPath(wsJobUrl)) && wsJobUrl.rfind(u"/", 0) != 0)
    ZU_LOG(ZuLogging::kLogInfo1, u"CFaxJob::StartFax: Bad format in JobURI");
  m_wsJobUrl = wsJobUrl;
  ZU_LOG(ZuLogging::kLogInfo1, u"CFaxTestJob::StartFaxTest: m_wsJobUrl = %s", m_wsJobUrl.c_str());
  if (!m_pFaxDataAdaptor) return zuLog.SetResult(E_UNEXPECTED);
  m_dwJobState = kJobProcessing;
  // At most 30 polls with 10 s after each, so up to 300 s on top of the first 30 s, not counting
  // the requests. The pause comes before the check, so even a job that is finished at the first
  // poll costs 10 s. A failed poll uses up a turn but does not end the loop.
  for (DWORD i = 0; i < kPollCount; ++i) {
    const HRESULT hrPoll = m_pFaxDataAdaptor->GetFaxTestJobState(m_wsJobUrl, &m_dwJobState, pProgress);
    Sleep(kPollWait);
    if (SUCCEEDED(hrPoll) && (m_dwJobState == kJobCanceled || m_dwJobState == kJobCompleted)) break;
  }
  // This read runs after a finished job and after the polls are used up alike, and its code alone
  // is the result. A cancelled job is therefore not turned into an error here, unlike in
  // GetFaxTestJobStatus; the state tells them apart.
  return zuLog.SetResult(
      m_pFaxDataAdaptor->GetFaxTestJobStateAndFaxTestStatus(m_wsJobUrl, &m_dwJobState, &m_TestStatus, pProgress));
}

}  // namespace ZuDeviceModel
