/*
 * Reads the results of a fax test out of a job document. The overload that takes a document
 * locates the test status child of the job and passes it to the overload that takes the element,
 * which turns each status token into a number and works out the overall result itself.
 * GetFaxTestResultDisplay fills a table from the same enum helper, so its values match the numbers
 * stored in the record.
 */
#include "faxmapping/helpers/FaxTestJobDataAdaptorHelper.h"

#include "datamodel/vedraxml/VedraXml.h"
#include "faxmapping/faxenums/FaxTestResultEnumHelper.h"
#include "faxmapping/helpers/DataAdaptorHelper.h"
#include "faxmapping/helpers/JobWithFaxTestStatusElement.h"
#include "foundation/logging/Logging.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::VEDRA_Fax);

namespace ZuDeviceModel {
namespace {

// The child follows JobUrl, JobCategory, JobState and, when present, JobStateUpdate.
constexpr size_t kStartWithUpdate = 4;
// Positions count from 0: three children before it take 0 to 2, so the search starts at 3, or at 4
// when JobStateUpdate is there too.
constexpr size_t kStartWithoutUpdate = 3;

// An absent status leaves both the field and the overall result alone. The overall result can only
// change to failed, never back, so the order of the calls does not affect it. A null pOverall
// records a test without letting it count.
template <class Member>
void ReadResult(const Member& member, DWORD& nField, DWORD* pOverall) {
  if (!member.exists()) return;
  nField = LookupEnumValue<ZuFaxEnums::CFaxTestResultEnumHelper>(member.first().GetValue());
  if (pOverall && nField == kFaxTestFailed) *pOverall = kFaxTestFailed;
}

}  // namespace

CFaxTestJobDataAdaptorHelper::CFaxTestJobDataAdaptorHelper() {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxTestJobDataAdaptorHelper::CFaxTestJobDataAdaptorHelper");
}

CFaxTestJobDataAdaptorHelper::~CFaxTestJobDataAdaptorHelper() {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxTestJobDataAdaptorHelper::~CFaxTestJobDataAdaptorHelper");
}

HRESULT CFaxTestJobDataAdaptorHelper::GetFaxTestStatus(const ZuFaxXml::faxtestdyn::CFaxTestStatus& e,
                                                       FaxTestStatusData* pStatus) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxTestJobDataAdaptorHelper::GetFaxTestStatus");
  if (!pStatus) return zuLog.SetResult(E_INVALIDARG);
  FaxTestStatusData& s = *pStatus;
  // Starts as passed, so tests the device leaves out do not count as failures. Port passed and
  // jack failed gives failed; a failed wire test alone still gives passed, because that call hands
  // over no overall pointer.
  DWORD nOverall = kFaxTestPassed;
  ReadResult(e.FaxOverallTestStatus, s.OverallResult, nullptr);
  ReadResult(e.FaxSelfTestStatus, s.SelfTestResult, nullptr);
  ReadResult(e.FaxPortTestStatus, s.PortTestResult, &nOverall);
  ReadResult(e.FaxJackTestStatus, s.JackTestResult, &nOverall);
  ReadResult(e.FaxWireTestStatus, s.WireTestResult, nullptr);
  ReadResult(e.FaxLineTestStatus, s.LineTestResult, &nOverall);
  ReadResult(e.FaxDialToneTestStatus, s.DialToneTestResult, &nOverall);
  ReadResult(e.FaxLineNoiseTestStatus, s.LineNoiseTestResult, &nOverall);
  // The derived result replaces the overall status that the device itself gave.
  s.OverallResult = nOverall;
  return zuLog.SetResult(S_OK);
}

HRESULT CFaxTestJobDataAdaptorHelper::GetFaxTestStatus(IXmlDocument* pDocument, FaxTestStatusData* pStatus) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxTestJobDataAdaptorHelper::GetFaxTestStatus");
  if (!pDocument || !pStatus) return zuLog.SetResult(E_INVALIDARG);
  HelperReport report;
  report.wsOperation = u"CFaxTestJobDataAdaptorHelper::GetFaxTestStatus";
  report.wsNotSupplied = u"CFaxTestJobDataAdaptorHelper::GetFaxTestStatus caught an CXmlNotAccessibleException on %S";
  report.dwNotSuppliedLevel = ZuLogging::kLogException;
  HRESULT hr = S_OK;
  try {
    ZuVedraXml::CZuVedraXml document;
    IXmlDocument::GetDocument(pDocument, document);
    // A document without a job is not an error here: hr stays S_OK and the caller's record is
    // unchanged.
    if (document.Job.exists()) {
      CJobWithFaxTestStatusElement job(document.Job.first());
      const size_t nStart = job.JobStateUpdate.exists() ? kStartWithUpdate : kStartWithoutUpdate;
      if (FAILED(job.FindXsAnyElement(nStart))) {
        hr = ZU_E_SM_INFORMATIONNOTSUPPLIED;
      } else {
        // Read into a copy so that a value the binding cannot read leaves the caller's record whole.
        FaxTestStatusData read = *pStatus;
        // The copy begins with the caller's values, so fields for tests absent from the element
        // still hold them after the copy back.
        hr = GetFaxTestStatus(job.GetXsAnyElement(), &read);
        *pStatus = read;
      }
    }
  } catch (...) {
    // The exception is not passed as an argument, so this call has to stay inside the handler,
    // where it is still the current one.
    hr = HandleReadException(report);
  }
  return zuLog.SetResult(hr);
}

HRESULT CFaxTestJobDataAdaptorHelper::GetFaxTestResultDisplay(ZuFaxEnums::EnumTable& table) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxTestJobDataAdaptorHelper::GetFaxTestResultDisplay");
  return zuLog.SetResult(FillDisplayTable<ZuFaxEnums::CFaxTestResultEnumHelper>(table));
}

}  // namespace ZuDeviceModel
