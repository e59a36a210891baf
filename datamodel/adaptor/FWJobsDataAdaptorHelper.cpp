/*
 * Translates between the device's job XML and CFWJobInfo. RefreshData fetches the job list through
 * the document cache and GetJob reads a single job document; both pass their elements to
 * TransferData. GetFWJobCmd goes the other way and builds a document that asks for a job state.
 * Both directions number states by their place in the schema's token list, which the constructor
 * loads, so the enum and the schema must keep the same order. Documents obtained here are disposed
 * of here, except the one GetFWJobCmd hands out.
 */
#include "datamodel/adaptor/FWJobsDataAdaptorHelper.h"

#include "datamodel/cache/XmlFileCache.h"
#include "datamodel/resources/VedraResourceDescriptor.h"
#include "foundation/logging/Logging.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::VedraCommon);

namespace ZuDeviceModel {

namespace V = ZuVedraXml;

HRESULT ExtractJobPath(std::u16string& wsPath) {
  if (wsPath.empty()) return E_FAIL;
  // A relative Location already is the job's path.
  if (wsPath[0] == u'/') return S_OK;
  size_t at = std::u16string::npos;
  for (int n = 0; n < 3; ++n) {
    at = wsPath.find(u'/', at == std::u16string::npos ? 0 : at + 1);
    if (at == std::u16string::npos) return E_FAIL;
  }
  wsPath.erase(0, at);
  return S_OK;
}

CFWJobsDataAdaptorHelper::CFWJobsDataAdaptorHelper(IXmlDocumentCache* pDocumentCache)
    : m_pDocumentCache(pDocumentCache) {
  if (m_pDocumentCache) m_pDocumentCache->AddRef();
  // The lists are in schema order and indexed from 0, while job states and categories count from
  // 1: value n is the token at n - 1.
  V::GetEnumerationFacets(V::jobs::CJobState::StaticInfo(), m_States);
  V::GetEnumerationFacets(V::jobs::CJobCategory::StaticInfo(), m_Categories);
}

CFWJobsDataAdaptorHelper::~CFWJobsDataAdaptorHelper() {
  if (m_pDocumentCache) m_pDocumentCache->Dispose();
}

// On success the caller receives the document with its reference and must dispose of it; on every
// failure past the null check *ppDocument stays null.
HRESULT CFWJobsDataAdaptorHelper::GetFWJobCmd(const CFWJobInfo& job, IXmlDocument** ppDocument) {
  ZU_LOG_FUNCTION(u"CFWJobsDataAdaptorHelper::GetFWJobCmd");
  if (!ppDocument) return zuLog.SetResult(E_POINTER);
  *ppDocument = nullptr;
  if (!m_pDocumentCache) return zuLog.SetResult(E_UNEXPECTED);
  IXmlDocument* pDocument = nullptr;
  HRESULT hr = m_pDocumentCache->CreateEmptyDocument(Resources::JobJob.TypeName(), &pDocument);
  if (FAILED(hr)) return zuLog.SetResult(hr);
  if (!pDocument) return zuLog.SetResult(E_ACCESSDENIED);
  // State 0 has no token and would index before the list; a state above the list's size would
  // index past its end.
  if (job.JobState < kJobProcessing || job.JobState > m_States.size()) {
    pDocument->Dispose();
    return zuLog.SetResult(E_INVALIDARG);
  }
  try {
    V::CZuVedraXml document;
    IXmlDocument::GetDocument(pDocument, document);
    // The empty document may come with or without its Job root, so a root is added only when there
    // is none.
    V::jobs::CJob root = document.Job.exists() ? document.Job.first() : document.Job.append();
    root.JobUrl.append().SetTextValue(job.JobUrl);
    // State 5, for instance, takes the token at index 4.
    root.JobState.append().SetTextValue(m_States[job.JobState - 1]);
    *ppDocument = pDocument;
    return zuLog.SetResult(S_OK);
  } catch (const CXmlNotAccessibleException& e) {
    ZU_LOG(ZuLogging::kLogException, u"Caught an CXmlNotAccessibleException on %S", e.what());
    // Falls through to the common release below, whereas any other exception releases the document
    // itself and travels on to the caller.
    hr = ZU_E_JOB_COMMAND;
  } catch (...) {
    pDocument->Dispose();
    throw;
  }
  pDocument->Dispose();
  return zuLog.SetResult(hr);
}

// A missing document or root is raised as an exception, not returned as an empty element;
// RefreshData turns it into ZU_E_JOBS_NOT_ACCESSIBLE. AccessFWJob does the same for GetJob, which
// answers E_ACCESSDENIED.
V::jobs::CJobList CFWJobsDataAdaptorHelper::AccessFWJobs(IXmlDocument* pDocument) {
  if (!pDocument) throw CXmlNotAccessibleException("AccessFWJobs");
  V::CZuVedraXml document;
  IXmlDocument::GetDocument(pDocument, document);
  if (!document.JobList.exists()) throw CXmlNotAccessibleException("AccessFWJobs");
  return document.JobList.first();
}

V::jobs::CJob CFWJobsDataAdaptorHelper::AccessFWJob(IXmlDocument* pDocument) {
  if (!pDocument) throw CXmlNotAccessibleException("AccessFWJob");
  V::CZuVedraXml document;
  IXmlDocument::GetDocument(pDocument, document);
  if (!document.Job.exists()) throw CXmlNotAccessibleException("AccessFWJob");
  return document.Job.first();
}

HRESULT CFWJobsDataAdaptorHelper::RefreshData(std::vector<CFWJobInfo>& jobs, std::u16string& wsToken,
                                              ZuUtils::IProgress* pProgress) {
  ZU_LOG_FUNCTION(u"CFWJobsDataAdaptorHelper::RefreshData");
  if (!m_pDocumentCache) return zuLog.SetResult(E_UNEXPECTED);
  IXmlDocument* pDocument = nullptr;
  // The cache works on a copy; wsToken itself moves only when a job has been read.
  std::u16string wsETag = wsToken;
  HRESULT hr = m_pDocumentCache->GetDocument(Resources::JobJobs.TypeName(), wsETag, &pDocument, pProgress, true);
  // Nothing new on the device counts as success: the caller's jobs and token stay as they were.
  if (hr == ZU_E_HTTP_NOT_MODIFIED || hr == ZU_E_HTTP_NO_CONTENT) {
    if (pDocument) pDocument->Dispose();
    return zuLog.SetResult(S_OK);
  }
  if (FAILED(hr)) {
    if (pDocument) pDocument->Dispose();
    return zuLog.SetResult(hr);
  }
  if (!pDocument) return zuLog.SetResult(S_OK);
  // The old list is dropped only once a new document is there, so a failed fetch leaves it whole.
  jobs.clear();
  hr = S_OK;
  try {
    const V::jobs::CJobList list = AccessFWJobs(pDocument);
    if (list.Job.exists()) {
      jobs.reserve(list.Job.count());
      for (auto it = list.Job.all(); it; ++it) {
        CFWJobInfo job;
        hr = TransferData(*it, job);
        if (FAILED(hr)) break;
        // The token ends as the JobStateUpdate of the last job read: after jobs with "42-7" and
        // "42-8" it is "42-8", and the next call sends that. An empty list leaves it alone. If a
        // job fails to transfer, the loop stops with the jobs and the token of those before it.
        wsToken = job.JobStateUpdate;
        jobs.push_back(std::move(job));
      }
    }
  } catch (const CXmlNotAccessibleException& e) {
    ZU_LOG(ZuLogging::kLogException, u"Caught an CXmlNotAccessibleException on %S", e.what());
    hr = ZU_E_JOBS_NOT_ACCESSIBLE;
  } catch (const altova::Exception& e) {
    ZU_LOG(ZuLogging::kLogException, u"Caught altova::Exception %s on the job list", e.message().c_str());
    hr = ZU_E_JOBS_NOT_ACCESSIBLE;
  }
  pDocument->Dispose();
  return zuLog.SetResult(hr);
}

HRESULT CFWJobsDataAdaptorHelper::GetJob(IXmlDocument* pDocument, CFWJobInfo& job) {
  ZU_LOG_FUNCTION(u"CFWJobsDataAdaptorHelper::GetJob");
  if (!pDocument) return E_INVALIDARG;
  try {
    return TransferData(AccessFWJob(pDocument), job);
  } catch (const CXmlNotAccessibleException& e) {
    ZU_LOG(ZuLogging::kLogError, u"The job document has no Job root (%S)", e.what());
    return E_ACCESSDENIED;
  }
}

HRESULT CFWJobsDataAdaptorHelper::TransferData(const V::jobs::CJob& element, CFWJobInfo& job) {
  ZU_LOG_FUNCTION(u"CFWJobsDataAdaptorHelper::TransferData");
  try {
    // An element that is absent leaves its field of job untouched, so a caller that reuses a
    // CFWJobInfo keeps the earlier value.
    if (element.JobUrl.exists()) job.JobUrl = element.JobUrl.first().GetValue();
    if (element.JobStateUpdate.exists()) job.JobStateUpdate = element.JobStateUpdate.first().GetValue();
    if (element.JobState.exists()) {
      // A token list of another length than expected would shift the numbering, so no state is
      // read from it.
      if (m_States.size() != m_ulStateCount) return E_FAIL;
      const std::u16string text = element.JobState.first().GetValue();
      job.JobState = kJobStateNone;
      for (size_t i = 0; i < m_States.size() && !text.empty(); ++i)
        if (m_States[i] == text) {
          // A match at index 5 gives 6, kJobCompleted.
          job.JobState = static_cast<uint32_t>(i + 1);
          break;
        }
      // A state that is empty or unknown fails the whole job, and with it the rest of a list in
      // RefreshData.
      if (job.JobState == kJobStateNone) return E_INVALIDARG;
    }
    if (element.JobCategory.exists()) {
      const std::u16string text = element.JobCategory.first().GetValue();
      job.JobCategory = kJobCategoryNone;
      // Categories are treated more mildly than states: a list of unexpected length, or an empty
      // or unknown text, leaves kJobCategoryNone and the job is still accepted.
      if (m_Categories.size() == m_ulCategoryCount)
        for (size_t i = 0; i < m_Categories.size() && !text.empty(); ++i)
          if (m_Categories[i] == text) {
            job.JobCategory = static_cast<uint32_t>(i + 1);
            break;
          }
    }
  } catch (const CXmlNotAccessibleException& e) {
    ZU_LOG(ZuLogging::kLogException, u"Caught an CXmlNotAccessibleException on %S", e.what());
    return ZU_E_JOBS_NOT_ACCESSIBLE;
  }
  return S_OK;
}

}  // namespace ZuDeviceModel
