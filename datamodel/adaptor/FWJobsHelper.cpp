/*
 * Keeps a snapshot of the device's job list, follows single jobs by reading their documents, and
 * cancels a job by writing the canceled state to its URL. RefreshData has to run first, because
 * the idle test and LockActiveJobs answer from the list it stored. LockActiveJobs then copies the
 * active jobs of the category into a map that GetActiveJob walks by position. CFWJobCanceler
 * chains these calls on a temporary helper: refresh, lock, cancel each cancellable job, and read
 * it again to confirm the result.
 */
#include "datamodel/adaptor/FWJobsHelper.h"

#include "datamodel/cache/XmlFileCache.h"
#include "datamodel/resources/VedraResourceDescriptor.h"
#include "datamodel/sender/XmlDocumentSender.h"
#include "foundation/logging/Logging.h"
#include "foundation/utils/ProgressAggregator.h"
#include "foundation/utils/TickCountHelper.h"
#include "foundation/winapi/KernelApi.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::VedraCommon);

namespace ZuDeviceModel {

CFWJobsHelper::CFWJobsHelper(IXmlDocumentCache* pDocumentCache, ZuIOStack::IHTTPClient* pHTTPClient,
                             uint32_t ulJobCategory, bool bRefreshBeforeCancel)
    : m_pDocumentCache(pDocumentCache),
      m_pHTTPClient(pHTTPClient),
      m_ulJobCategory(ulJobCategory),
      m_bRefreshBeforeCancel(bRefreshBeforeCancel),
      m_DataHelper(pDocumentCache) {
  // The references taken here are given back in the destructor, and a null pointer is simply
  // skipped in both places.
  if (m_pDocumentCache) m_pDocumentCache->AddRef();
  if (m_pHTTPClient) m_pHTTPClient->AddRef();
}

CFWJobsHelper::~CFWJobsHelper() {
  if (m_pHTTPClient) m_pHTTPClient->Dispose();
  if (m_pDocumentCache) m_pDocumentCache->Dispose();
}

HRESULT CFWJobsHelper::RefreshData(ZuUtils::IProgress* pProgress) {
  const HRESULT hr = m_DataHelper.RefreshData(m_Jobs, m_wsListToken, pProgress);
  if (FAILED(hr)) return hr;
  // Jobs that were locked earlier get their new state, but the set itself does not change: new
  // jobs are not added, and a locked job that has left the list keeps its last known record.
  for (const CFWJobInfo& job : m_Jobs) {
    auto locked = m_LockedJobs.find(job.JobUrl);
    if (locked != m_LockedJobs.end()) locked->second = job;
  }
  return hr;
}

// Judges only the list from the last refresh. Before any refresh that list is empty, so the answer
// is true.
bool CFWJobsHelper::IsJobCategoryIdle() const {
  for (const CFWJobInfo& job : m_Jobs)
    if (job.JobCategory == m_ulJobCategory && job.IsActive()) return false;
  return true;
}

// Takes a copy keyed by job URL, so positions used with GetActiveJob stay stable while jobs are
// cancelled. Locks from an earlier call are dropped first.
void CFWJobsHelper::LockActiveJobs() {
  m_LockedJobs.clear();
  for (const CFWJobInfo& job : m_Jobs)
    if (job.JobCategory == m_ulJobCategory && job.IsActive()) m_LockedJobs[job.JobUrl] = job;
}

bool CFWJobsHelper::GetActiveJob(size_t n, CFWJobInfo& job) const {
  // Rejecting 0 also keeps n - 1 below from wrapping. With two locked jobs, n = 1 and n = 2
  // succeed and n = 3 returns false, which is how a counting loop ends.
  if (n == 0 || n > m_LockedJobs.size()) return false;
  auto it = m_LockedJobs.begin();
  std::advance(it, n - 1);
  job = it->second;
  return true;
}

HRESULT CFWJobsHelper::GetJob(IXmlDocument* pDocument, CFWJobInfo& job) {
  return m_DataHelper.GetJob(pDocument, job);
}

HRESULT CFWJobsHelper::GetJobDocument(const std::u16string& wsJobUrl, IXmlDocument** ppDocument) {
  if (!m_pDocumentCache) return E_UNEXPECTED;
  // Starts empty on each call, so no ETag is carried over from an earlier read of the job.
  std::u16string wsETag;
  return m_pDocumentCache->GetDocument(Resources::JobJob.TypeName(), wsJobUrl, wsETag, ppDocument, nullptr, true);
}

HRESULT CFWJobsHelper::GetJob(const std::u16string& wsJobUrl, CFWJobInfo& job) {
  job = CFWJobInfo();
  IXmlDocument* pDocument = nullptr;
  HRESULT hr = GetJobDocument(wsJobUrl, &pDocument);
  // These two answers are not errors here. If no document came with them, the job keeps the
  // defaults set above, so callers see success with kJobStateNone and an empty URL.
  if (hr == ZU_E_HTTP_NOT_MODIFIED || hr == ZU_E_HTTP_NO_CONTENT) hr = S_OK;
  if (SUCCEEDED(hr) && pDocument) hr = m_DataHelper.GetJob(pDocument, job);
  if (pDocument) pDocument->Dispose();
  return hr;
}

HRESULT CFWJobsHelper::WaitUntilJobState(const std::u16string& wsJobUrl, bool bWaitForCompletion, DWORD ulMaxTime,
                                         ZuUtils::IProgress* pProgress) {
  ZU_LOG_FUNCTION(u"CFWJobsHelper::WaitUntilJobState");
  // Each pass of the loop takes up to two progress steps. A limit of 10000 ms gives 20 polls,
  // hence 20 * 2 + 2 = 42 steps.
  ZuUtils::CProgressAggregator aggregator(pProgress, (ulMaxTime / kPollInterval) * 2 + 2);
  const bool bLimited = ulMaxTime != 0xFFFFFFFF;
  // The mask keeps a finite limit from turning negative when it becomes a LONG, since -1 is what
  // is passed for no limit.
  ZuUtils::CTickCountHelper timer(bLimited ? static_cast<LONG>(ulMaxTime & 0x7FFFFFFF) : -1);
  for (;;) {
    if (!aggregator.NextStep(0)) return zuLog.SetResult(ZU_E_JOB_CANCELLED_BY_USER);
    HRESULT hr = GetJob(wsJobUrl, m_CurrentJob);
    if (FAILED(hr)) return zuLog.SetResult(hr);
    // Canceled and failed jobs end the wait with their own error before the completion test,
    // whichever way the caller is waiting.
    if (m_CurrentJob.JobState == kJobCanceled) return zuLog.SetResult(ZU_E_JOB_CANCELED);
    if (m_CurrentJob.JobState == kJobProcessingError) return zuLog.SetResult(ZU_E_JOB_PROCESSING_ERROR);
    if ((m_CurrentJob.JobState == kJobCompleted) == bWaitForCompletion) return zuLog.SetResult(S_OK);
    // Checked only after the job was read, so a job that completed during the last sleep is still
    // reported as a success and not as a time-out.
    if (bLimited && timer.HasExpired(ZuWinApi::g_pKernelApi->GetTickCount())) {
      hr = bWaitForCompletion ? ZU_E_JOB_WAIT_COMPLETION_TIMEOUT : ZU_E_JOB_WAIT_IDLE_TIMEOUT;
      ZU_LOG(ZuLogging::kLogError,
             u"CFWJobsHelper::WaitUntilJobState tickCountTimer.IsPeriodElapsed HR % 0x%08X , bIdle %d dwMaxTime %d",
             static_cast<unsigned>(hr), bWaitForCompletion ? 0 : 1, static_cast<int>(ulMaxTime));
      return zuLog.SetResult(hr);
    }
    ZuWinApi::g_pKernelApi->Sleep(kPollInterval);
    if (!aggregator.NextStep(0)) return zuLog.SetResult(ZU_E_JOB_CANCELLED_BY_USER);
  }
}

HRESULT CFWJobsHelper::CancelJob(const std::u16string& wsJobUrl, ZuUtils::IProgress* pProgress) {
  ZU_LOG_FUNCTION(u"CFWJobsHelper::CancelJob");
  // Uses the record left by the last WaitUntilJobState. If that wait already saw this job end,
  // nothing is sent to the device.
  if (wsJobUrl == m_CurrentJob.JobUrl &&
      (m_CurrentJob.JobState == kJobCanceled || m_CurrentJob.JobState == kJobCompleted))
    return zuLog.SetResult(S_OK);
  CFWJobInfo fresh;
  // The job may have ended since the list was read, so its own document is asked first. A failed
  // read stops the cancel before anything is written.
  if (m_bRefreshBeforeCancel) {
    const HRESULT hr = GetJob(wsJobUrl, fresh);
    if (FAILED(hr)) return zuLog.SetResult(hr);
    if (fresh.JobState == kJobCanceled || fresh.JobState == kJobCompleted) return zuLog.SetResult(S_OK);
  }
  CFWJobInfo command;
  command.JobUrl = wsJobUrl;
  command.JobState = kJobCanceled;
  IXmlDocument* pDocument = nullptr;
  HRESULT hr = m_DataHelper.GetFWJobCmd(command, &pDocument);
  if (FAILED(hr)) return zuLog.SetResult(hr);
  {
    // The sender has its own scope, so it is destroyed before the document it sent is released
    // below.
    CXmlDocumentSender sender;
    sender.SetNoAutoDelete(true);
    hr = sender.Initialize(m_pHTTPClient);
    if (SUCCEEDED(hr)) {
      std::u16string wsETag, wsLocation;
      ZuIOStack::HeaderMap headers;
      hr = sender.PutDocument(pDocument, wsJobUrl, true, wsETag, wsLocation, headers, pProgress);
    }
  }
  pDocument->Dispose();
  return zuLog.SetResult(hr);
}

CFWJobCanceler::~CFWJobCanceler() {
  if (m_pHTTPClient) m_pHTTPClient->Dispose();
  if (m_pDocumentCache) m_pDocumentCache->Dispose();
}

HRESULT CFWJobCanceler::Initialize(IXmlDocumentCache* pDocumentCache, ZuIOStack::IHTTPClient* pHTTPClient,
                                   uint32_t ulJobCategory) {
  // The new references are taken before the old ones are released, so passing the same objects
  // again cannot drop their count to zero in between.
  if (pDocumentCache) pDocumentCache->AddRef();
  if (pHTTPClient) pHTTPClient->AddRef();
  if (m_pHTTPClient) m_pHTTPClient->Dispose();
  if (m_pDocumentCache) m_pDocumentCache->Dispose();
  m_pDocumentCache = pDocumentCache;
  m_pHTTPClient = pHTTPClient;
  m_ulJobCategory = ulJobCategory;
  return S_OK;
}

HRESULT CFWJobCanceler::CancelActiveJob(ZuUtils::IProgress* pProgress) {
  ZU_LOG_FUNCTION(u"CFWJobCanceler::CancelActiveJob");
  CFWJobsHelper helper(m_pDocumentCache, m_pHTTPClient, m_ulJobCategory, true);
  ZuUtils::CProgressAggregator aggregator(pProgress, 2);
  HRESULT hr = helper.RefreshData(&aggregator);
  if (FAILED(hr)) return zuLog.SetResult(hr);
  if (!aggregator.NextStep(0)) return zuLog.SetResult(ZU_E_JOB_CANCELLED_BY_USER);
  helper.LockActiveJobs();
  // Every job is tried; the first failure is what the caller hears.
  HRESULT hrResult = S_OK;
  CFWJobInfo job;
  for (size_t n = 1; helper.GetActiveJob(n, job); ++n) {
    // Only states from kJobProcessing to kJobSuspended are cancelled. Other locked jobs are passed
    // over without affecting the result.
    if (job.JobState < kJobProcessing || job.JobState > kJobSuspended) continue;
    hr = helper.CancelJob(job.JobUrl, &aggregator);
    // An accepted write is not taken as proof. The job is read again and must report kJobCanceled,
    // so one that completed in the meantime counts as E_FAIL.
    if (SUCCEEDED(hr)) {
      CFWJobInfo after;
      hr = helper.GetJob(job.JobUrl, after);
      if (SUCCEEDED(hr)) hr = after.JobState == kJobCanceled ? S_OK : E_FAIL;
    }
    if (FAILED(hr) && SUCCEEDED(hrResult)) hrResult = hr;
  }
  // A cancellation by the user seen here replaces any failure collected in the loop.
  if (!aggregator.NextStep(0)) return zuLog.SetResult(ZU_E_JOB_CANCELLED_BY_USER);
  return zuLog.SetResult(hrResult);
}

}  // namespace ZuDeviceModel
