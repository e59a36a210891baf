#pragma once
// Reads the received faxes that the device offers for upload (its job event list) and the pages of one of them
// (the job document at the fax's URL).
#include <string>
#include <vector>

#include "datamodel/cache/XmlDocumentCache.h"
#include "datamodel/vedraxml/VedraXml.h"
#include "faxmapping/faxxml/FaxXml.h"
#include "faxmapping/helpers/FaxUploadRecords.h"

namespace ZuDeviceModel {

class CFaxDataAdaptorFaxUploadJobsHelper {
 public:
  explicit CFaxDataAdaptorFaxUploadJobsHelper(IXmlDocumentCache* pCache);
  CFaxDataAdaptorFaxUploadJobsHelper(const CFaxDataAdaptorFaxUploadJobsHelper&) = delete;
  CFaxDataAdaptorFaxUploadJobsHelper& operator=(const CFaxDataAdaptorFaxUploadJobsHelper&) = delete;
  virtual ~CFaxDataAdaptorFaxUploadJobsHelper();

  // The jobs:JobList root; CXmlNotAccessibleException without it.
  static ZuVedraXml::jobs::CJobList AccessFaxUploadJobs(const ZuVedraXml::CZuVedraXml& document);
  // fu:Pages of the job's fu:FaxUploadJob child; CXmlNotAccessibleException without the job, the child or Pages.
  static ZuFaxXml::fu::CPages AccessFaxUploadJobPages(const ZuVedraXml::CZuVedraXml& document);

  // The list read afresh (the cached copy is purged first): one record per "FaxUpload" job that has its upload
  // child, in document order. 0x80070005 for a list without its root (records appended before stay). The
  // cache's session is closed at the end whatever the outcome.
  HRESULT GetFaxUploadJobsData(std::vector<FaxUploadJobInfo>* pJobs, ZuUtils::IProgress* pProgress);
  // The pages of the job at the URL, in document order; 0x80070005 for a job without its upload child or its
  // pages. The session is closed at the end.
  HRESULT GetFaxUploadJobPagesData(const std::u16string& wsJobUrl, std::vector<FaxUploadPageInfo>* pPages,
                                   ZuUtils::IProgress* pProgress);

 private:
  IXmlDocumentCache* m_pIXmlDocumentCache;
};

}  // namespace ZuDeviceModel
