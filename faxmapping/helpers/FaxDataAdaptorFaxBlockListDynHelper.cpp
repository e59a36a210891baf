/*
 * Reads the device's blocked fax numbers into a vector of records. GetBlockedFaxNumbers empties
 * the vector, then ReadHelperList runs the mapping lambda with a report adapted for this list; the
 * lambda takes the root from AccessFaxBlockListDyn and converts the elements one by one. Match
 * tokens are translated with m_BlockedFaxMatches, which is built in the constructor.
 */
#include "faxmapping/helpers/FaxDataAdaptorFaxBlockListDynHelper.h"

#include "datamodel/resources/VedraResourceDescriptor.h"
#include "faxmapping/helpers/DataAdaptorHelper.h"
#include "foundation/logging/Logging.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::VEDRA_Fax);

namespace ZuDeviceModel {

CFaxDataAdaptorFaxBlockListDynHelper::CFaxDataAdaptorFaxBlockListDynHelper(IXmlDocumentCache* pCache)
    : m_pIXmlDocumentCache(pCache), m_BlockedFaxMatches(ZuFaxXml::fax::CBlockedFaxMatch::StaticInfo(), 3) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptorFaxBlockListDynHelper::CFaxDataAdaptorFaxBlockListDynHelper");
  if (m_pIXmlDocumentCache) m_pIXmlDocumentCache->AddRef();
}

CFaxDataAdaptorFaxBlockListDynHelper::~CFaxDataAdaptorFaxBlockListDynHelper() {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptorFaxBlockListDynHelper::~CFaxDataAdaptorFaxBlockListDynHelper");
  if (m_pIXmlDocumentCache) m_pIXmlDocumentCache->Dispose();
}

ZuFaxXml::faxblklistdyn::CFaxBlockListDyn CFaxDataAdaptorFaxBlockListDynHelper::AccessFaxBlockListDyn(
    const ZuFaxXml::CZuFaxXml& document) {
  if (document.IsNull()) throw CXmlNotAccessibleException("ZuFaxXml:: Missing FaxBlockListDyn");
  return RequireElement(document.FaxBlockListDyn, "ZuFaxXml::faxblklistdyn::CFaxBlockListDyn");
}

HRESULT CFaxDataAdaptorFaxBlockListDynHelper::GetBlockedFaxNumbers(std::vector<BlockedFaxNumberEntry>& entries) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptorFaxBlockListDynHelper::GetBlockedFaxNumbers");
  // Emptied before the read, so a failed call never leaves entries from an earlier one.
  entries.clear();
  static const HelperReport report = [] {
    HelperReport r = ListReaderReport(u"CFaxDataAdaptorFaxBlockListDynHelper::GetBlockedFaxNumbers", u"FaxBlockListDyn");
    r.wsUnable = u"Unable to retrieve FaxBlockLisyDyn resource";
    r.wsDenied.clear();
    r.wsNotSupplied = u"CFaxDataAdaptorFaxBlockListDynHelper::GetBlockedFaxNumbers: E_SM_INFORMATIONNOTSUPPLIED";
    // The line for information that was not supplied is written at error level for this list.
    r.dwNotSuppliedLevel = ZuLogging::kLogError;
    return r;
  }();
  return zuLog.SetResult(ReadHelperList(
      m_pIXmlDocumentCache, Resources::VedraFaxBlockListDyn.TypeName(), report,
      [&](ZuFaxXml::CZuFaxXml& document, HRESULT& hr) {
        auto root = AccessFaxBlockListDyn(document);
        // A root without any BlockedFaxNumbers is an empty list, which counts as success.
        hr = S_OK;
        entries.reserve(root.BlockedFaxNumbers.count());
        for (const auto& element : root.BlockedFaxNumbers.all()) {
          BlockedFaxNumberEntry entry;
          if (element.BlockedFaxNumber.exists()) entry.Number = element.BlockedFaxNumber.first().GetValue();
          if (element.BlockedFaxMatch.exists()) {
            // A local receives the lookup, so a token the list does not know leaves entry.Match at
            // its default instead of overwriting it.
            DWORD nMatch = 0;
            if (SUCCEEDED(ZuFaxEnums::CFaxEnumHelper::LookupToken(
                    m_BlockedFaxMatches, element.BlockedFaxMatch.first().GetValue(), &nMatch)))
              entry.Match = nMatch;
          }
          if (element.IDNumber.exists()) entry.IDNumber = static_cast<DWORD>(element.IDNumber.first().GetIntValue());
          // Entries are kept even when some or all children are absent, so a complete read gives
          // one record per element.
          entries.push_back(std::move(entry));
        }
      }));
}

}  // namespace ZuDeviceModel
