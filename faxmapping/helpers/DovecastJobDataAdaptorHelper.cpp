/*
 * Reads the Dovecast status out of a job document the caller already holds and copies it into the
 * caller's record. GetDovecastJobStatus binds the document, finds the status element among the
 * job's children and passes it to FillStatus, which writes straight into the record. There is no
 * cache fetch and no Dispose here, because the document belongs to the caller.
 */
#include "faxmapping/helpers/DovecastJobDataAdaptorHelper.h"

#include "datamodel/vedraxml/VedraXml.h"
#include "faxmapping/faxenums/FaxTxErrorStatusEnumHelper.h"
#include "faxmapping/faxenums/FaxTxMachineStatusEnumHelper.h"
#include "faxmapping/faxenums/FaxTxPageStateEnumHelper.h"
#include "faxmapping/helpers/DataAdaptorHelper.h"
#include "faxmapping/helpers/JobWithDovecastStatusElement.h"
#include "foundation/logging/Logging.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::VEDRA_Fax);

namespace ZuDeviceModel {
namespace {

// Fields are written one by one with no rollback: if a later value throws, the earlier ones are
// already in the record. A caller that needs all or nothing must pass a copy.
void FillStatus(ZuFaxXml::pf::CDovecastStatus& status, DovecastJobStatus& record) {
  if (status.FaxStationName.exists()) record.m_wsStationName = status.FaxStationName.first().GetValue();
  if (status.FaxLocalPhoneNum.exists()) record.m_wsLocalPhoneNumber = status.FaxLocalPhoneNum.first().GetValue();
  if (status.FaxLogSequenceNumber.exists())
    record.m_nLogSequenceNumber = static_cast<DWORD>(status.FaxLogSequenceNumber.first().GetIntValue());
  // An absent element keeps the old value, but a token that does not resolve overwrites it with 0,
  // because LookupEnumValue gives 0 on failure. The error status and page state behave the same
  // way.
  if (status.FaxTxMachineStatus.exists())
    record.m_nMachineStatus =
        LookupEnumValue<ZuFaxEnums::CFaxTxMachineStatusEnumHelper>(status.FaxTxMachineStatus.first().GetValue());
  if (status.FaxTxErrorStatus.exists())
    record.m_nErrorStatus =
        LookupEnumValue<ZuFaxEnums::CFaxTxErrorStatusEnumHelper>(status.FaxTxErrorStatus.first().GetValue());
  // Page number and state are tested separately, so a report with only one of them leaves the
  // other from an earlier read.
  if (status.PageStatus.exists()) {
    auto page = status.PageStatus.first();
    if (page.PageNumber.exists()) record.m_nPageNumber = static_cast<DWORD>(page.PageNumber.first().GetIntValue());
    if (page.State.exists())
      record.m_nPageState = LookupEnumValue<ZuFaxEnums::CFaxTxPageStateEnumHelper>(page.State.first().GetValue());
  }
  if (status.ResourceURI.exists()) record.m_wsResourceURI = status.ResourceURI.first().GetValue();
}

}  // namespace

CDovecastJobDataAdaptorHelper::CDovecastJobDataAdaptorHelper() {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CDovecastJobDataAdaptorHelper::CDovecastJobDataAdaptorHelper");
}

CDovecastJobDataAdaptorHelper::~CDovecastJobDataAdaptorHelper() {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CDovecastJobDataAdaptorHelper::~CDovecastJobDataAdaptorHelper");
}

HRESULT CDovecastJobDataAdaptorHelper::GetDovecastJobStatus(IXmlDocument* pDocument, DovecastJobStatus* pStatus) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CDovecastJobDataAdaptorHelper::GetDovecastJobStatus");
  if (!pDocument || !pStatus) return zuLog.SetResult(E_INVALIDARG);
  // Only the fields HandleReadException uses are set; the lines for cache failures stay empty
  // since this read never touches the cache.
  HelperReport report;
  report.wsOperation = u"CDovecastJobDataAdaptorHelper::GetDovecastJobStatus";
  report.wsNotSupplied = u"CDovecastJobDataAdaptorHelper::GetDovecastJobStatus caught an CXmlNotAccessibleException on %S";
  report.dwNotSuppliedLevel = ZuLogging::kLogException;
  HRESULT hr = S_OK;
  try {
    ZuVedraXml::CZuVedraXml document;
    IXmlDocument::GetDocument(pDocument, document);
    // Without a Job root hr stays S_OK, so success alone does not prove that the record was
    // updated.
    if (document.Job.exists()) {
      CJobWithDovecastStatusElement job(document.Job.first());
      // The search must succeed before GetXsAnyElement is called, as that call takes the element
      // found here.
      if (FAILED(job.FindXsAnyElement(kJobXsAnyStartIndex))) {
        hr = ZU_E_SM_INFORMATIONNOTSUPPLIED;
      } else {
        auto status = job.GetXsAnyElement();
        FillStatus(status, *pStatus);
      }
    }
  } catch (...) {
    hr = HandleReadException(report);
  }
  return zuLog.SetResult(hr);
}

}  // namespace ZuDeviceModel
