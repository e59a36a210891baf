/*
 * Starts a device report page as a print job and follows it to its end. Initialize must come
 * first, as it supplies the cache, factory and client and builds the jobs helper.
 * StartInternalPrint opens a cache session, refuses to start while another print job is active,
 * posts the request and keeps the returned location as the job path. The state, wait and cancel
 * calls all use that path. After a successful start the session stays open until
 * CancelInternalPrint, Finish or the destructor closes it; waiting does not close it.
 */
#include "datamodel/adaptor/InternalPrintBase.h"

#include <new>

#include "datamodel/resources/VedraResourceDescriptor.h"
#include "datamodel/sender/XmlDocumentSender.h"
#include "deviceio/iocommon/DeviceConnection.h"
#include "foundation/logging/Logging.h"
#include "foundation/utils/ProgressAggregator.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::VedraCommon);

namespace ZuDeviceModel {

namespace {
// The low word 0x1F7 is 503, the HTTP status for an unavailable service.
constexpr HRESULT kHttpServiceUnavailable = static_cast<HRESULT>(0x801901F7);
}

CInternalPrintBase::CInternalPrintBase(std::set<uint32_t> pages) : m_Pages(std::move(pages)) {}

CInternalPrintBase::~CInternalPrintBase() {
  // Has to come before the cache is released, because closing the session calls into m_pCache.
  CallCloseSession();
  if (m_pFactory) m_pFactory->Dispose();
  if (m_pCache) m_pCache->Dispose();
  if (m_pClient) {
    if (ZuIOStack::IDeviceConnection* pConnection = m_pClient->GetDeviceConnection()) {
      // A saved value of 0 means that Initialize did not raise this time-out, so it is left alone.
      if (m_ulSavedOpenTimeout) pConnection->SetOpenTimeout(m_ulSavedOpenTimeout);
      if (m_ulSavedReadTimeout) pConnection->SetReadTimeout(m_ulSavedReadTimeout);
      if (m_ulSavedWriteTimeout) pConnection->SetWriteTimeout(m_ulSavedWriteTimeout);
    }
    m_pClient->Dispose();
  }
  // The helper took its own references to the cache and client, so it can outlive the ones
  // released above.
  m_pJobsHelper.reset();
}

HRESULT CInternalPrintBase::Initialize(void* pOwner, IXmlDocumentFactory* pFactory, IXmlDocumentCache* pCache,
                                       ZuIOStack::IHTTPClient* pClient) {
  // Stored as a bare pointer; no reference is taken on the owner.
  m_pOwner = pOwner;
  // New references come before the old ones are released, so initializing again with the same
  // objects keeps them alive.
  if (pFactory) pFactory->AddRef();
  if (pCache) pCache->AddRef();
  if (pClient) pClient->AddRef();
  if (m_pFactory) m_pFactory->Dispose();
  if (m_pCache) m_pCache->Dispose();
  if (m_pClient) m_pClient->Dispose();
  m_pFactory = pFactory;
  m_pCache = pCache;
  m_pClient = pClient;
  if (m_pClient) {
    if (ZuIOStack::IDeviceConnection* pConnection = m_pClient->GetDeviceConnection()) {
      // A report page takes the device longer than an ordinary answer.
      if (pConnection->GetOpenTimeout() < kWaitTime) {
        // Only the first value is remembered, so a later Initialize does not overwrite it. An open
        // time-out of 5000 is saved and raised to 20000, then put back by the destructor; one of
        // 30000 is neither saved nor changed.
        if (!m_ulSavedOpenTimeout) m_ulSavedOpenTimeout = pConnection->GetOpenTimeout();
        pConnection->SetOpenTimeout(kWaitTime);
      }
      if (pConnection->GetReadTimeout() < kWaitTime) {
        if (!m_ulSavedReadTimeout) m_ulSavedReadTimeout = pConnection->GetReadTimeout();
        pConnection->SetReadTimeout(kWaitTime);
      }
      if (pConnection->GetWriteTimeout() < kWaitTime) {
        if (!m_ulSavedWriteTimeout) m_ulSavedWriteTimeout = pConnection->GetWriteTimeout();
        pConnection->SetWriteTimeout(kWaitTime);
      }
    }
  }
  m_pJobsHelper.reset();
  // The last argument makes CancelJob read the job again before it writes, so a print that has
  // already ended is not sent a cancel.
  m_pJobsHelper.reset(new (std::nothrow) CFWJobsHelper(m_pCache, m_pClient, kJobCategoryPrint, true));
  return m_pJobsHelper ? S_OK : E_OUTOFMEMORY;
}

HRESULT CInternalPrintBase::StartInternalPrint(uint32_t ulPage, ZuUtils::IProgress* pProgress) {
  ZU_LOG_FUNCTION(u"CInternalPrintBase::StartInternalPrint");
  ZuUtils::CProgressAggregator aggregator(pProgress, 1);
  if (!m_pCache || !m_pJobsHelper || !m_pFactory) {
    ZU_LOG(ZuLogging::kLogError, u"CInternalPrintBase::StartInternalPrint called without having been initialized.");
    return zuLog.SetResult(ZU_E_INTERNAL_PRINT_NOT_INITIALIZED);
  }
  HRESULT hr = S_OK;
  // A session left open by an earlier start is only logged, and the print goes on within it.
  if (m_bSessionOpen) {
    ZU_LOG(ZuLogging::kLogWarning,
           u"Unable to call OpenSession - either m_pIXmlDocumentCache is NULL or m_openSessionCalled (%d) is true",
           m_bSessionOpen ? 1 : 0);
  } else {
    hr = m_pCache->OpenSession(&aggregator, 0);
    // Set before the progress check, so that a user cancelling at that point still gets the
    // session closed at the end of the method.
    if (SUCCEEDED(hr)) m_bSessionOpen = true;
    if (!aggregator.NextStep(0)) hr = ZU_E_JOB_CANCELLED_BY_USER;
  }
  if (SUCCEEDED(hr)) {
    // The idle test reads the list that this refresh stores, so the order matters. Any active
    // print job on the device, not just one started here, gives the busy error.
    hr = m_pJobsHelper->RefreshData(nullptr);
    if (SUCCEEDED(hr) && !m_pJobsHelper->IsJobCategoryIdle()) hr = ZU_E_INTERNAL_PRINT_BUSY;
  }
  IXmlDocument* pDocument = nullptr;
  if (SUCCEEDED(hr)) {
    CInternalPrintDynDataAdaptorHelper helper(m_pFactory);
    hr = helper.GetInternalPrintCmd(ulPage, &pDocument);
  }
  if (SUCCEEDED(hr)) {
    CXmlDocumentSender sender;
    sender.SetNoAutoDelete(true);
    sender.SetRetryBudget(m_ulWaitTime);
    hr = sender.Initialize(m_pClient);
    if (SUCCEEDED(hr)) {
      std::u16string wsETag;
      ZuIOStack::HeaderMap headers;
      m_wsJobPath.clear();
      hr = sender.PostDocument(pDocument, Resources::IpdynInternalPrintDyn.Uri(), wsETag, m_wsJobPath, headers,
                               nullptr);
      // Gives callers a specific code for a device that cannot take the request now; other send
      // errors pass through unchanged.
      if (hr == kHttpServiceUnavailable) hr = ZU_E_INTERNAL_PRINT_UNAVAILABLE;
    }
  }
  // The job is addressed by path from here on, so a full URL is cut down before the first state
  // query.
  if (SUCCEEDED(hr) && !m_wsJobPath.empty()) hr = ExtractJobPath(m_wsJobPath);
  if (SUCCEEDED(hr)) {
    uint32_t ulState = 0;
    // An accepted post does not yet prove a running job, so its document is read once.
    // kJobStateNone, which is also what a read without a document yields, counts as a failed
    // start.
    hr = GetJobState(ulState);
    if (SUCCEEDED(hr)) {
      if (ulState == kJobStateNone)
        hr = E_FAIL;
      else if (ulState == kJobProcessingError)
        hr = ZU_E_JOB_PROCESSING_ERROR;
      else if (ulState == kJobCanceled)
        hr = ZU_E_JOB_CANCELED;
    }
  }
  if (pDocument) pDocument->Dispose();
  // Any failure ends the session, including one that an earlier start had left open.
  if (FAILED(hr)) CallCloseSession();
  return zuLog.SetResult(hr);
}

HRESULT CInternalPrintBase::GetJobState(uint32_t& ulState) {
  ZU_LOG_FUNCTION(u"CInternalPrintBase::GetJobState");
  ulState = 0;
  if (!m_pJobsHelper) {
    ZU_LOG(ZuLogging::kLogError, u"CInternalPrintBase::GetJobState called without having been initialized.");
    return ZU_E_INTERNAL_PRINT_NOT_INITIALIZED;
  }
  CFWJobInfo job;
  const HRESULT hr = m_pJobsHelper->GetJob(m_wsJobPath, job);
  if (SUCCEEDED(hr)) ulState = job.JobState;
  return hr;
}

HRESULT CInternalPrintBase::CancelInternalPrint() {
  // Without a helper no print can have been started, so there is nothing to cancel and the call
  // succeeds.
  if (!m_pJobsHelper) return S_OK;
  const HRESULT hr = m_pJobsHelper->CancelJob(m_wsJobPath, nullptr);
  // The session is closed even if the cancel failed; the caller still gets the cancel's result.
  CallCloseSession();
  return hr;
}

HRESULT CInternalPrintBase::WaitOnInternalPrint(bool bWaitForCompletion, DWORD ulMaxTime,
                                                ZuUtils::IProgress* pProgress) {
  if (!m_pJobsHelper) return E_FAIL;
  return m_pJobsHelper->WaitUntilJobState(m_wsJobPath, bWaitForCompletion, ulMaxTime, pProgress);
}

void CInternalPrintBase::Finish() {
  CallCloseSession();
}

void CInternalPrintBase::CallCloseSession() {
  ZU_LOG_FUNCTION(u"CInternalPrintBase::CallCloseSession");
  if (!m_bSessionOpen) return;
  // Cleared before the close is tried, so repeated calls do nothing and a failed close is logged
  // but not tried again.
  m_bSessionOpen = false;
  if (!m_pCache) {
    ZU_LOG(ZuLogging::kLogError, u"Unable to call CloseSession since m_pIXmlDocumentCache is NULL");
    return;
  }
  const HRESULT hr = m_pCache->CloseSession();
  if (FAILED(hr)) ZU_LOG(ZuLogging::kLogError, u"CloseSession failed with error=%ld", static_cast<long>(hr));
}

}  // namespace ZuDeviceModel
