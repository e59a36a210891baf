/*
 * Reads how many entries the device's block list takes and how long a blocked number may be, and
 * supplies the blocked-status texts. GetFaxBlockListCapabilities hands ReadHelperDocument a lambda
 * that writes into the caller's record directly, after AccessFaxBlockListCap has found the root.
 * The status texts come from FillDisplayTable without going through the cache.
 */
#include "faxmapping/helpers/FaxDataAdaptorFaxBlockListCapHelper.h"

#include "datamodel/resources/VedraResourceDescriptor.h"
#include "faxmapping/faxenums/BlockedStatusEnumHelper.h"
#include "faxmapping/helpers/DataAdaptorHelper.h"
#include "foundation/logging/Logging.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::VEDRA_Fax);

namespace ZuDeviceModel {

CFaxDataAdaptorFaxBlockListCapHelper::CFaxDataAdaptorFaxBlockListCapHelper(IXmlDocumentCache* pCache)
    : m_pIXmlDocumentCache(pCache), m_BlockedFaxMatches(ZuFaxXml::fax::CBlockedFaxMatch::StaticInfo(), 3) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptorFaxBlockListCapHelper::CFaxDataAdaptorFaxBlockListCapHelper");
  if (m_pIXmlDocumentCache) m_pIXmlDocumentCache->AddRef();
}

CFaxDataAdaptorFaxBlockListCapHelper::~CFaxDataAdaptorFaxBlockListCapHelper() {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptorFaxBlockListCapHelper::~CFaxDataAdaptorFaxBlockListCapHelper");
  if (m_pIXmlDocumentCache) m_pIXmlDocumentCache->Dispose();
}

ZuFaxXml::faxblklistcap::CFaxBlockListCap CFaxDataAdaptorFaxBlockListCapHelper::AccessFaxBlockListCap(
    const ZuFaxXml::CZuFaxXml& document) {
  // A null document is refused before its FaxBlockListCap child is looked at; callers see one
  // exception type for both cases.
  if (document.IsNull()) throw CXmlNotAccessibleException("ZuFaxXml:: Missing FaxBlockListCap");
  return RequireElement(document.FaxBlockListCap, "ZuFaxXml::faxblklistcap::CFaxBlockListCap");
}

HRESULT CFaxDataAdaptorFaxBlockListCapHelper::GetFaxBlockListCapabilities(FaxBlockListCapabilities* pCapabilities) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptorFaxBlockListCapHelper::GetFaxBlockListCapabilities");
  if (!pCapabilities) return zuLog.SetResult(E_INVALIDARG);
  static const HelperReport report = [] {
    // The lines carry the name of the operation this one grew from.
    HelperReport r = ReaderReport(u"CFaxDataAdaptorFaxBlockListCapHelper::GetFaxBlockListMaxSize ", u"FaxCaps");
    // Overrides the operation name alone, leaving the other fields as ReaderReport made them.
    r.wsOperation = u"CFaxDataAdaptorFaxBlockListCapHelper::GetFaxBlockListCapabilities";
    return r;
  }();
  FaxBlockListCapabilities& caps = *pCapabilities;
  return zuLog.SetResult(ReadHelperDocument(
      m_pIXmlDocumentCache, Resources::VedraFaxBlockListCap.TypeName(), report,
      [&caps](ZuFaxXml::CZuFaxXml& document, HRESULT& hr) {
        auto root = AccessFaxBlockListCap(document);
        // The two limits are independent. If only FaxBlockListMaxSize is present with max 50,
        // MaxEntries becomes 50, MaxNumberLength keeps the caller's value and the result is S_OK.
        if (root.FaxBlockListMaxSize.exists()) {
          caps.MaxEntries = static_cast<DWORD>(RangeValue(root.FaxBlockListMaxSize.first().max.GetValue()));
          hr = S_OK;
        }
        if (root.BlockedFaxNumberSupport.exists()) {
          // Here the limit is the element's length attribute, an integer, not a range's max.
          caps.MaxNumberLength = static_cast<DWORD>(root.BlockedFaxNumberSupport.first().length.GetIntValue());
          hr = S_OK;
        }
      }));
}

HRESULT CFaxDataAdaptorFaxBlockListCapHelper::GetBlockedStatusDisplayPatterns(ZuFaxEnums::EnumTable& table) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptorFaxBlockListCapHelper::GetBlockedStatusDisplayPatterns");
  return zuLog.SetResult(FillDisplayTable<ZuFaxEnums::CBlockedStatusEnumHelper>(table));
}

}  // namespace ZuDeviceModel
