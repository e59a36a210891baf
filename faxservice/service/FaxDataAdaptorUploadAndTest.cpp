// The facades of the upload of received faxes, the fax test, the internal pages and the product status.
#include "datamodel/adaptor/FWJobsHelper.h"
#include "datamodel/adaptor/InternalPrintDynDataAdaptorHelper.h"
#include "datamodel/resources/VedraResourceDescriptor.h"
#include "datamodel/vedraxml/VedraXml.h"
#include "faxmapping/helpers/DataAdaptorHelper.h"
#include "faxmapping/helpers/FaxDataAdaptorFaxUploadCapHelper.h"
#include "faxmapping/helpers/FaxDataAdaptorFaxUploadDynHelper.h"
#include "faxmapping/helpers/FaxDataAdaptorFaxUploadJobsHelper.h"
#include "faxmapping/helpers/FaxTestJobDataAdaptorHelper.h"
#include "faxmapping/helpers/FaxUploadDataAdaptorHelper.h"
#include "faxservice/service/FaxDataAdaptor.h"
#include "foundation/logging/Logging.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::FaxService);

namespace ZuDeviceModel {

HRESULT CFaxDataAdaptor::GetFaxUploadCapabilities(FaxUploadCapabilities* pCapabilities) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptor::GetFaxUploadCapabilities");
  CFaxDataAdaptorFaxUploadCapHelper helper(GetDocumentCache());
  return zuLog.SetResult(helper.GetFaxUploadCapabilities(pCapabilities));
}

// The feature is inferred: the device counts as having it when its upload capabilities can be
// read. The answer is false on every failure, and the failing code is returned as well, so a
// caller can tell a read that failed from a plain yes.
HRESULT CFaxDataAdaptor::HasPCBasedFaxArchiveFeature(bool* pbHas) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptor::HasPCBasedFaxArchiveFeature");
  if (!pbHas) return zuLog.SetResult(E_INVALIDARG);
  *pbHas = false;
  // The capabilities are read only for the result code; their content is dropped with this local.
  FaxUploadCapabilities scratch;
  CFaxDataAdaptorFaxUploadCapHelper helper(GetDocumentCache());
  const HRESULT hr = helper.GetFaxUploadCapabilities(&scratch);
  *pbHas = SUCCEEDED(hr);
  return zuLog.SetResult(hr);
}

HRESULT CFaxDataAdaptor::GetFaxUploadInfoFromDevice(FaxUploadInfo* pInfo) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptor::GetFaxUploadInfoFromDevice");
  CFaxDataAdaptorFaxUploadDynHelper helper(GetDocumentCache());
  return zuLog.SetResult(helper.GetFaxUploadInfoFromDevice(pInfo));
}

// Built from the factory and the payload alone, so no document cache is involved. The out pointer
// goes to the helper without being preset here.
HRESULT CFaxDataAdaptor::GetFaxUploadPayload(IXmlDocumentFactory* pFactory, const FaxUploadPayload& payload,
                                             IXmlDocument** ppDocument) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptor::GetFaxUploadPayload");
  CFaxUploadDataAdaptorHelper helper;
  return zuLog.SetResult(helper.GetFaxUploadPayload(pFactory, payload, ppDocument));
}

HRESULT CFaxDataAdaptor::GetFaxUploadJobs(std::vector<FaxUploadJobInfo>* pJobs, ZuUtils::IProgress* pProgress) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptor::GetFaxUploadJobs");
  CFaxDataAdaptorFaxUploadJobsHelper helper(GetDocumentCache());
  return zuLog.SetResult(helper.GetFaxUploadJobsData(pJobs, pProgress));
}

// The pages belong to the job named by wsJobUrl. The same helper class lists the jobs in
// GetFaxUploadJobs, but each call makes its own instance, so nothing is carried over from the
// listing except what the caller passes in.
HRESULT CFaxDataAdaptor::GetFaxUploadJobPages(const std::u16string& wsJobUrl, std::vector<FaxUploadPageInfo>* pPages,
                                              ZuUtils::IProgress* pProgress) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptor::GetFaxUploadJobPages");
  CFaxDataAdaptorFaxUploadJobsHelper helper(GetDocumentCache());
  return zuLog.SetResult(helper.GetFaxUploadJobPagesData(wsJobUrl, pPages, pProgress));
}

// Takes both answers from one job document that is already loaded. The state is evaluated first
// and its outcome does not enter the result: the returned code is that of the status alone. The
// document stays the caller's, as it is not disposed here.
HRESULT CFaxDataAdaptor::EvaluateFaxTestJobStateAndFaxTestStatus(IXmlDocument* pDocument, DWORD* pState,
                                                                 FaxTestStatusData* pStatus) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptor::EvaluateFaxTestJobStateAndFaxTestStatus");
  EvaluateFaxTestJobState(pDocument, pState);
  CFaxTestJobDataAdaptorHelper helper;
  return zuLog.SetResult(helper.GetFaxTestStatus(pDocument, pStatus));
}

// Fetches the job document once and evaluates state and status from it, so both describe the same
// moment.
HRESULT CFaxDataAdaptor::GetFaxTestJobStateAndFaxTestStatus(const std::u16string& wsJobUrl, DWORD* pState,
                                                            FaxTestStatusData* pStatus,
                                                            ZuUtils::IProgress* pProgress) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptor::GetFaxTestJobStateAndFaxTestStatus");
  // Only pState is checked here, because it is written right below: zero is what the caller sees
  // when the fetch fails. pStatus goes on to the helper unchecked.
  if (!pState) return zuLog.SetResult(E_INVALIDARG);
  *pState = 0;
  IXmlDocument* pDocument = nullptr;
  HRESULT hr = FetchJob(wsJobUrl, &pDocument, pProgress);
  if (SUCCEEDED(hr)) hr = EvaluateFaxTestJobStateAndFaxTestStatus(pDocument, pState, pStatus);
  // The disposal depends on the pointer and not on hr, so a document that came along with a
  // failure is released too.
  if (pDocument != nullptr) pDocument->Dispose();
  return zuLog.SetResult(hr);
}

HRESULT CFaxDataAdaptor::GetFaxTestResultDisplay(ZuFaxEnums::EnumTable& table) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptor::GetFaxTestResultDisplay");
  CFaxTestJobDataAdaptorHelper helper;
  return zuLog.SetResult(helper.GetFaxTestResultDisplay(table));
}

// Reads the device's internal print capabilities and adds each job type that maps to a page number
// to the caller's set. The set is not cleared first, so pages already in it stay, and a page
// reported twice appears once.
HRESULT CFaxDataAdaptor::GetSupportedInternalPrintPages(std::set<DWORD>& pages, ZuUtils::IProgress* pProgress) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptor::GetSupportedInternalPrintPages");
  IXmlDocumentCache* pCache = GetDocumentCache();
  if (!pCache) return zuLog.SetResult(E_UNEXPECTED);
  IXmlDocument* pDocument = nullptr;
  HRESULT hr = pCache->GetDocument(Resources::IpcapInternalPrintCap.TypeName(), Resources::IpcapInternalPrintCap.Uri(),
                                   &pDocument, pProgress);
  // A failed fetch may still have left a document behind, so it is disposed before the code is
  // passed on.
  if (FAILED(hr)) {
    if (pDocument) pDocument->Dispose();
    return zuLog.SetResult(hr);
  }
  // Success without a document is reported with the same code as a document that cannot be
  // accessed further down.
  if (!pDocument) return zuLog.SetResult(E_ACCESSDENIED);
  // This is the result unless a page gets mapped. It covers a document without InternalPrintCap,
  // one without JobTypesSupport, and a list in which no token is known.
  hr = ZU_E_SM_INFORMATIONNOTSUPPLIED;
  try {
    ZuVedraXml::CZuVedraXml document;
    IXmlDocument::GetDocument(pDocument, document);
    if (document.InternalPrintCap.exists()) {
      auto cap = document.InternalPrintCap.first();
      if (cap.JobTypesSupport.exists()) {
        // The mapper is used here only to turn tokens into page numbers, so it is given null for
        // its constructor argument.
        CInternalPrintDynDataAdaptorHelper mapper(nullptr);
        // For example, with three tokens of which the first maps to 4, the second fails and the
        // third maps to 0, the set gains 4 and the result is S_OK. Zero is never inserted, as it
        // stands for no page.
        for (const auto& jobType : cap.JobTypesSupport.first().JobType.all()) {
          uint32_t ulPage = 0;
          // A token this system does not know is skipped; it must not undo the pages already mapped.
          if (FAILED(mapper.MapCapabilitiesPage(jobType, ulPage)) || ulPage == 0) continue;
          pages.insert(ulPage);
          // One mapped page is enough for success; later unknown tokens leave this value alone.
          hr = S_OK;
        }
      }
    }
  } catch (const CXmlNotAccessibleException& e) {
    LogHelperText(ZuLogging::kLogInfo,
                  u"CFaxDataAdaptor::GetSupportedInternalPrintPages caught an CXmlNotAccessibleException on %S",
                  e.what());
    // An exception overrides an S_OK set earlier in the loop, while pages inserted before it
    // remain in the caller's set.
    hr = E_ACCESSDENIED;
  } catch (...) {
    LogHelperText(ZuLogging::kLogException, u"CFaxDataAdaptor::GetSupportedInternalPrintPages caught an exception: %S",
                  CurrentExceptionText());
    hr = ZU_E_SM_INFORMATIONNOTSUPPLIED;
  }
  // Both handlers set hr and do not return, so every way out of the try block reaches this one
  // disposal.
  pDocument->Dispose();
  return zuLog.SetResult(hr);
}

// Fills both containers through a single helper call and under one result code. GetStatus and
// GetAlerts below use the same helper class for callers that need only one of the two.
HRESULT CFaxDataAdaptor::GetStatusAndAlerts(std::vector<ProductStatusRecord>& status, ProductAlertTable& alerts,
                                            ZuUtils::IProgress* pProgress) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptor::GetStatusAndAlerts");
  CProductStatusDynDataAdaptorHelper helper(GetDocumentCache());
  return zuLog.SetResult(helper.GetStatusAndAlerts(status, alerts, pProgress));
}

HRESULT CFaxDataAdaptor::GetStatus(std::vector<ProductStatusRecord>& status, ZuUtils::IProgress* pProgress) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptor::GetStatus");
  CProductStatusDynDataAdaptorHelper helper(GetDocumentCache());
  return zuLog.SetResult(helper.GetStatus(status, pProgress));
}

HRESULT CFaxDataAdaptor::GetAlerts(ProductAlertTable& alerts, ZuUtils::IProgress* pProgress) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptor::GetAlerts");
  CProductStatusDynDataAdaptorHelper helper(GetDocumentCache());
  return zuLog.SetResult(helper.GetAlerts(alerts, pProgress));
}

}  // namespace ZuDeviceModel
