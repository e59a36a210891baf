/*
 * Turns the device's caller-ID document into a vector of plain records. GetCallerIDLog checks and
 * empties the output, then hands ReadHelperList a report that describes failures and a lambda that
 * does the mapping; the lambda reaches the root through AccessCallerIdList. Optional child
 * elements are copied only when present, so a record keeps its own defaults for the rest. The only
 * state is the cache pointer, held by one reference from constructor to destructor.
 */
#include "faxmapping/helpers/FaxDataAdaptorCallerIdListHelper.h"

#include "datamodel/resources/VedraResourceDescriptor.h"
#include "faxmapping/faxenums/AbsenceReasonEnumHelper.h"
#include "faxmapping/faxenums/BlockedStatusEnumHelper.h"
#include "faxmapping/helpers/DataAdaptorHelper.h"
#include "foundation/logging/Logging.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::VEDRA_Fax);

namespace ZuDeviceModel {

CFaxDataAdaptorCallerIdListHelper::CFaxDataAdaptorCallerIdListHelper(IXmlDocumentCache* pCache)
    : m_pIXmlDocumentCache(pCache) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptorCallerIdListHelper::CFaxDataAdaptorCallerIdListHelper");
  if (m_pIXmlDocumentCache) m_pIXmlDocumentCache->AddRef();
}

CFaxDataAdaptorCallerIdListHelper::~CFaxDataAdaptorCallerIdListHelper() {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptorCallerIdListHelper::~CFaxDataAdaptorCallerIdListHelper");
  // Gives back the reference taken in the constructor; the class cannot be copied, so it is
  // released once.
  if (m_pIXmlDocumentCache) m_pIXmlDocumentCache->Dispose();
}

ZuFaxXml::cid::CCallerIdList CFaxDataAdaptorCallerIdListHelper::AccessCallerIdList(const ZuFaxXml::CZuFaxXml& document) {
  if (document.IsNull()) throw CXmlNotAccessibleException("ZuFaxXml:: Missing CallerIdList");
  return RequireElement(document.CallerIdList, "ZuFaxXml::cid::CCallerIdList");
}

HRESULT CFaxDataAdaptorCallerIdListHelper::GetCallerIDLog(std::vector<FaxCallerIdEntry>* pEntries) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptorCallerIdListHelper::GetCallerIDLog");
  if (!pEntries) return zuLog.SetResult(E_POINTER);
  pEntries->clear();
  static const HelperReport report = [] {
    HelperReport r = ListReaderReport(u"CFaxDataAdaptorCallerIdListHelper::GetCallerIDLog", u"CallerIdList");
    r.wsDenied.clear();  // an empty answer is not logged
    // A missing root is reported as E_ACCESSDENIED instead of the code that ListReaderReport
    // leaves here.
    r.hrMissing = E_ACCESSDENIED;
    return r;
  }();
  return zuLog.SetResult(ReadHelperList(
      m_pIXmlDocumentCache, Resources::VedraCallerIdList.TypeName(), report,
      [&](ZuFaxXml::CZuFaxXml& document, HRESULT& hr) {
        auto list = AccessCallerIdList(document);
        // Set before the loop, so a list with a root but no entries succeeds with an empty vector.
        hr = S_OK;
        pEntries->reserve(list.Entry.count());
        for (const auto& e : list.Entry.all()) {
          FaxCallerIdEntry entry;
          if (e.EntryName.exists()) entry.EntryName = e.EntryName.first().GetValue();
          if (e.EntryNumber.exists()) entry.EntryNumber = e.EntryNumber.first().GetValue();
          if (e.EntryTimeStamp.exists()) entry.EntryTimeStamp = e.EntryTimeStamp.first().GetValue();
          if (e.EntryNameAbsence.exists())
            entry.EntryNameAbsence =
                LookupEnumValue<ZuFaxEnums::CAbsenceReasonEnumHelper>(e.EntryNameAbsence.first().GetValue());
          if (e.EntryNumberAbsence.exists())
            entry.EntryNumberAbsence =
                LookupEnumValue<ZuFaxEnums::CAbsenceReasonEnumHelper>(e.EntryNumberAbsence.first().GetValue());
          if (e.EntryBlockedStatus.exists()) {
            entry.EntryBlockedStatus =
                LookupEnumValue<ZuFaxEnums::CBlockedStatusEnumHelper>(e.EntryBlockedStatus.first().GetValue());
            // A status that is present but maps to 0 becomes 2; a status that is absent skips this
            // and keeps the record's default.
            if (entry.EntryBlockedStatus == 0) entry.EntryBlockedStatus = 2;
          }
          pEntries->push_back(std::move(entry));
        }
      }));
}

}  // namespace ZuDeviceModel
