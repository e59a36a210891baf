/*
 * Reports which fax line checks the device supports by testing for the presence of one element per
 * check under FaxTestStatusSupport. It has no throwing accessor: a missing container ends the read
 * early with the result code unchanged.
 */
#include "faxmapping/helpers/FaxDataAdaptorFaxTestCapHelper.h"

#include "datamodel/resources/VedraResourceDescriptor.h"
#include "faxmapping/helpers/DataAdaptorHelper.h"
#include "foundation/logging/Logging.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::VEDRA_Fax);

namespace ZuDeviceModel {

CFaxDataAdaptorFaxTestCapHelper::CFaxDataAdaptorFaxTestCapHelper(IXmlDocumentCache* pCache)
    : m_pIXmlDocumentCache(pCache) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptorFaxTestCapHelper::CFaxDataAdaptorFaxTestCapHelper");
  if (m_pIXmlDocumentCache) m_pIXmlDocumentCache->AddRef();
}

CFaxDataAdaptorFaxTestCapHelper::~CFaxDataAdaptorFaxTestCapHelper() {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptorFaxTestCapHelper::~CFaxDataAdaptorFaxTestCapHelper");
  if (m_pIXmlDocumentCache) m_pIXmlDocumentCache->Dispose();
}

HRESULT CFaxDataAdaptorFaxTestCapHelper::GetFaxTestSupportInfo(FaxTestSupportData* pSupport) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptorFaxTestCapHelper::GetFaxTestSupportInfo");
  if (!pSupport) return zuLog.SetResult(E_INVALIDARG);
  static const HelperReport report = [] {
    HelperReport r = ReaderReport(u"CFaxDataAdaptorFaxTestCapHelper::GetFaxTestSupportInfo", u"FaxTestCap");
    r.wsUnable = u"CFaxDataAdaptorFaxTestCapsHelper::GetFaxTestSupportInfo: Unable to access FaxTestCap resource";
    return r;
  }();
  FaxTestSupportData& support = *pSupport;
  return zuLog.SetResult(ReadHelperDocument(
      m_pIXmlDocumentCache, Resources::VedraFaxTestCap.TypeName(), report,
      [&support](ZuFaxXml::CZuFaxXml& document, HRESULT& hr) {
        // Returning here leaves hr as it came in, which reaches the caller as 0x83E8E8EA with the
        // record untouched. Each exists() must come before its first().
        if (document.IsNull() || !document.FaxTestCap.exists()) return;
        auto root = document.FaxTestCap.first();
        if (!root.FaxTestStatusSupport.exists()) return;
        auto s = root.FaxTestStatusSupport.first();
        // Flags are raised but never lowered, and the element's content is not read. A reused
        // record whose LineTest is already true keeps it even if this device lacks the element, so
        // callers should pass a fresh record.
        if (s.FaxSelfTestStatusSupport.exists()) support.SelfTest = true;
        if (s.FaxPortTestStatusSupport.exists()) support.PortTest = true;
        if (s.FaxJackTestStatusSupport.exists()) support.JackTest = true;
        if (s.FaxWireTestStatusSupport.exists()) support.WireTest = true;
        if (s.FaxLineTestStatusSupport.exists()) support.LineTest = true;
        if (s.FaxDialToneTestStatusSupport.exists()) support.DialToneTest = true;
        if (s.FaxLineNoiseTestStatusSupport.exists()) support.LineNoiseTest = true;
        // Reached even when none of the support elements is there. A result of 0 therefore means
        // that the container was found, not that some check is supported.
        hr = S_OK;
      }));
}

}  // namespace ZuDeviceModel
