/*
 * Reads upload jobs in two stages: GetFaxUploadJobsData filters the job list into records that
 * carry each job's URL, and GetFaxUploadJobPagesData fetches the job document at such a URL and
 * lists its pages. Both reach the fax-specific child of a job through CJobWithFaxUploadJobElement.
 * Both empty the caller's vector first and append to it while they walk the document, using the
 * one cache that the object holds a reference on.
 */
#include "faxmapping/helpers/FaxDataAdaptorFaxUploadJobsHelper.h"

#include "datamodel/resources/VedraResourceDescriptor.h"
#include "faxmapping/helpers/DataAdaptorHelper.h"
#include "faxmapping/helpers/JobWithFaxUploadJobElement.h"
#include "foundation/logging/Logging.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::VEDRA_Fax);

namespace ZuDeviceModel {

CFaxDataAdaptorFaxUploadJobsHelper::CFaxDataAdaptorFaxUploadJobsHelper(IXmlDocumentCache* pCache)
    : m_pIXmlDocumentCache(pCache) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptorFaxUploadJobsHelper::CFaxDataAdaptorFaxUploadJobsHelper");
  // Keeps the cache alive for as long as this object uses it; the destructor gives the reference
  // back.
  if (m_pIXmlDocumentCache) m_pIXmlDocumentCache->AddRef();
}

CFaxDataAdaptorFaxUploadJobsHelper::~CFaxDataAdaptorFaxUploadJobsHelper() {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptorFaxUploadJobsHelper::~CFaxDataAdaptorFaxUploadJobsHelper");
  if (m_pIXmlDocumentCache) m_pIXmlDocumentCache->Dispose();
}

ZuVedraXml::jobs::CJobList CFaxDataAdaptorFaxUploadJobsHelper::AccessFaxUploadJobs(
    const ZuVedraXml::CZuVedraXml& document) {
  if (document.IsNull()) throw CXmlNotAccessibleException("ZuVedraXml:: Missing JobList");
  return RequireElement(document.JobList, "ZuVedraXml::jobs::CJobList");
}

ZuFaxXml::fu::CPages CFaxDataAdaptorFaxUploadJobsHelper::AccessFaxUploadJobPages(
    const ZuVedraXml::CZuVedraXml& document) {
  if (document.IsNull()) throw CXmlNotAccessibleException("ZuVedraXml:: Missing Job");
  // The wrapper adds the search for the upload child to the plain job. The search has to succeed
  // before GetXsAnyElement is called, and its failure becomes the same exception as a missing job,
  // so callers have one kind of failure to handle.
  CJobWithFaxUploadJobElement job(RequireElement(document.Job, "ZuVedraXml::jobs::CJob"));
  if (FAILED(job.FindXsAnyElement(kJobXsAnyStartIndex))) throw CXmlNotAccessibleException("ZuVedraXml:: Missing Job");
  auto upload = job.GetXsAnyElement();
  return RequireElement(upload.Pages, "ZuFaxXml::fu::CPages");
}

HRESULT CFaxDataAdaptorFaxUploadJobsHelper::GetFaxUploadJobsData(std::vector<FaxUploadJobInfo>* pJobs,
                                                                 ZuUtils::IProgress* pProgress) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptorFaxUploadJobsHelper::GetFaxUploadJobsData");
  if (!pJobs) return zuLog.SetResult(E_INVALIDARG);
  // Emptied before the read, so a call that fails early does not leave the records of a previous
  // call behind.
  pJobs->clear();
  static const HelperReport report = [] {
    HelperReport r = ListReaderReport(u"CFaxDataAdaptorFaxUploadJobsHelper::GetFaxUploadJobsData", u"FaxUpload");
    r.wsPurgeFailed = u"Failed to purge FaxUploadJobs from the documment cache, HR = 0x%08X";
    r.hrMissing = E_ACCESSDENIED;
    return r;
  }();
  return zuLog.SetResult(ReadHelperList<ZuVedraXml::CZuVedraXml>(
      m_pIXmlDocumentCache, Resources::VedraJobEvent.TypeName(), report,
      [pJobs](ZuVedraXml::CZuVedraXml& document, HRESULT& hr) {
        auto list = AccessFaxUploadJobs(document);
        // Set before the loop, so a list without any upload job is a success with an empty vector.
        hr = S_OK;
        for (const auto& element : list.Job.all()) {
          // The exists test has to come first because first() needs an element. The comparison is
          // exact, so a category in another letter case is passed over.
          if (!element.JobCategory.exists() || element.JobCategory.first().GetValue() != u"FaxUpload") continue;
          FaxUploadJobInfo info;
          info.JobCategory = u"FaxUpload";
          if (element.JobUrl.exists()) info.JobUrl = element.JobUrl.first().GetValue();
          if (element.JobState.exists()) info.JobState = element.JobState.first().GetValue();
          if (element.JobStateUpdate.exists()) info.JobStateUpdate = element.JobStateUpdate.first().GetValue();
          CJobWithFaxUploadJobElement job(element);
          // A job without the upload child is skipped and the rest of the list is still read,
          // whereas AccessFaxUploadJobPages throws in that case. With a print job, an upload job
          // with its child and one without it, the vector ends up with one record.
          if (FAILED(job.FindXsAnyElement(kJobXsAnyStartIndex))) continue;
          auto upload = job.GetXsAnyElement();
          // A job whose child has no FaxEntryID is still listed, with the number the record starts
          // with.
          if (upload.FaxEntryID.exists()) info.FaxEntryID = static_cast<DWORD>(upload.FaxEntryID.first().GetIntValue());
          pJobs->push_back(std::move(info));
        }
      },
      pProgress));
}

HRESULT CFaxDataAdaptorFaxUploadJobsHelper::GetFaxUploadJobPagesData(const std::u16string& wsJobUrl,
                                                                     std::vector<FaxUploadPageInfo>* pPages,
                                                                     ZuUtils::IProgress* pProgress) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptorFaxUploadJobsHelper::GetFaxUploadJobPagesData");
  if (!pPages) return zuLog.SetResult(E_INVALIDARG);
  pPages->clear();
  static const HelperReport report = [] {
    HelperReport r = ListReaderReport(u"CFaxDataAdaptorFaxUploadJobsHelper::GetFaxUploadJobPagesData", u"job:Job");
    r.wsUnable = u"CFaxDataAdaptorFaxUploadJobsHelper::GetFaxUploadJobPagesData: Unable to access job:Job resource";
    r.hrMissing = E_ACCESSDENIED;
    return r;
  }();
  IXmlDocumentCache* pCache = m_pIXmlDocumentCache;
  // Checked here because the fetch callback and the CloseSession call below both use the pointer
  // directly.
  if (!pCache) return zuLog.SetResult(E_UNEXPECTED);
  // The first callback fetches the document by type and URL, the second reads it, and the report
  // supplies the log texts and the code for missing content.
  const HRESULT hr = ReadFetchedDocument<ZuVedraXml::CZuVedraXml>(
      [&](IXmlDocument** ppDocument) {
        return pCache->GetDocument(Resources::JobJob.TypeName(), wsJobUrl, ppDocument, pProgress);
      },
      report,
      [pPages](ZuVedraXml::CZuVedraXml& document, HRESULT& hrRead) {
        auto pages = AccessFaxUploadJobPages(document);
        // Each Page gives a record even if some or all of its three elements are absent, so
        // positions in the vector match positions in the document.
        for (const auto& page : pages.Page.all()) {
          FaxUploadPageInfo info;
          if (page.ResourceURI.exists()) info.ResourceURI = page.ResourceURI.first().GetValue();
          if (page.FaxCompressionMethod.exists())
            info.FaxCompressionMethod = page.FaxCompressionMethod.first().GetValue();
          if (page.ImageFileEnums.exists()) info.ImageFileEnums = page.ImageFileEnums.first().GetValue();
          pPages->push_back(std::move(info));
        }
        // Set only once the loop is through, so an exception halfway does not pass a success set
        // here. A Pages element without any Page succeeds with an empty vector.
        hrRead = S_OK;
      });
  // A failed close is only logged. The caller gets the result of the read, which was stored before
  // the session was closed.
  if (FAILED(pCache->CloseSession())) LogHelperLine(ZuLogging::kLogError, report.wsCloseFailed);
  return zuLog.SetResult(hr);
}

}  // namespace ZuDeviceModel
