/*
 * Reads the size limits of the fax activity log into a caller's record and supplies the display
 * texts of the result codes. GetFaxLogCapabilities passes ReadHelperDocument a lambda that gets
 * the root from AccessFaxActivityLogCap and then tests each optional element separately. A numeric
 * limit comes either from a range's max or from a length attribute. The text table is filled by
 * FillDisplayTable without using the cache.
 */
#include "faxmapping/helpers/FaxDataAdaptorFaxActivityLogCapHelper.h"

#include "datamodel/resources/VedraResourceDescriptor.h"
#include "faxmapping/faxenums/ResultCodeEnumHelper.h"
#include "faxmapping/helpers/DataAdaptorHelper.h"
#include "foundation/logging/Logging.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::VEDRA_Fax);

namespace ZuDeviceModel {

CFaxDataAdaptorFaxActivityLogCapHelper::CFaxDataAdaptorFaxActivityLogCapHelper(IXmlDocumentCache* pCache)
    : m_pIXmlDocumentCache(pCache) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptorFaxActivityLogCapHelper::CFaxDataAdaptorFaxActivityLogCapHelper");
  if (m_pIXmlDocumentCache) m_pIXmlDocumentCache->AddRef();
}

CFaxDataAdaptorFaxActivityLogCapHelper::~CFaxDataAdaptorFaxActivityLogCapHelper() {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptorFaxActivityLogCapHelper::~CFaxDataAdaptorFaxActivityLogCapHelper");
  if (m_pIXmlDocumentCache) m_pIXmlDocumentCache->Dispose();
}

ZuFaxXml::faxactlgcap::CFaxActivityLogCap CFaxDataAdaptorFaxActivityLogCapHelper::AccessFaxActivityLogCap(
    const ZuFaxXml::CZuFaxXml& document) {
  // Tested first, so that no child of a null document is touched; both failures surface as the
  // same exception type.
  if (document.IsNull()) throw CXmlNotAccessibleException("ZuFaxXml:: Missing FaxActivityLogCap");
  return RequireElement(document.FaxActivityLogCap, "ZuFaxXml::faxactlgcap::CFaxActivityLogCap");
}

HRESULT CFaxDataAdaptorFaxActivityLogCapHelper::GetFaxLogCapabilities(FaxLogCapabilities* pCapabilities) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptorFaxActivityLogCapHelper::GetFaxLogCapabilities");
  if (!pCapabilities) return zuLog.SetResult(E_INVALIDARG);
  static const HelperReport report = [] {
    // The lines carry the name of the operation this one grew from.
    HelperReport r = ReaderReport(u"CFaxDataAdaptorFaxActivityLogCapHelper::GetFaxEntryIDMaxSize ", u"FaxActivityLogCap");
    // Only this field names the current method; the rest stay as ReaderReport made them from the
    // older name.
    r.wsOperation = u"CFaxDataAdaptorFaxActivityLogCapHelper::GetFaxLogCapabilities";
    return r;
  }();
  FaxLogCapabilities& caps = *pCapabilities;
  return zuLog.SetResult(ReadHelperDocument(
      m_pIXmlDocumentCache, Resources::VedraFaxActivityLogCap.TypeName(), report,
      [&caps](ZuFaxXml::CZuFaxXml& document, HRESULT& hr) {
        // Throws before any field of caps is written, so without the root the caller's record is
        // unchanged.
        auto root = AccessFaxActivityLogCap(document);
        // hr is set inside each branch: one element that is present is enough for success, and
        // with none of them hr keeps the value it came in with. A document with only NumPages at
        // max 100 sets MaxNumPages to 100 and returns S_OK.
        if (root.FaxEntryID.exists()) {
          caps.MaxFaxEntryID = static_cast<DWORD>(RangeValue(root.FaxEntryID.first().max.GetValue()));
          hr = S_OK;
        }
        if (root.PhoneNumber.exists()) {
          // Length limits are read as integers directly, while the range ends go through
          // RangeValue for conversion.
          caps.MaxPhoneNumberLength = static_cast<DWORD>(root.PhoneNumber.first().length.GetIntValue());
          hr = S_OK;
        }
        if (root.NumPages.exists()) {
          caps.MaxNumPages = static_cast<DWORD>(RangeValue(root.NumPages.first().max.GetValue()));
          hr = S_OK;
        }
        if (root.CallerID.exists()) {
          caps.MaxCallerIDLength = static_cast<DWORD>(root.CallerID.first().length.GetIntValue());
          hr = S_OK;
        }
        if (root.CallStationID.exists()) {
          caps.MaxCallStationIDLength = static_cast<DWORD>(root.CallStationID.first().length.GetIntValue());
          hr = S_OK;
        }
        if (root.ClearableUrl.exists()) {
          caps.ClearableUrl = root.ClearableUrl.first().GetValue();
          hr = S_OK;
        }
      }));
}

HRESULT CFaxDataAdaptorFaxActivityLogCapHelper::GetActivityLogResultCodeDisplay(ZuFaxEnums::EnumTable& table) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptorFaxActivityLogCapHelper::GetActivityLogResultCodeDisplay");
  return zuLog.SetResult(FillDisplayTable<ZuFaxEnums::CResultCodeEnumHelper>(table));
}

}  // namespace ZuDeviceModel
