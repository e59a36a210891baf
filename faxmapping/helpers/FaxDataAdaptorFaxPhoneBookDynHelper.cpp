/*
 * Turns the device's phone book document into a list of plain records, one per FaxPhoneBookEntry
 * and in the same order. The accessor finds the FaxPhoneBook container or throws, and
 * ReadHelperList runs the conversion and settles the final result code from the report prepared
 * here.
 */
#include "faxmapping/helpers/FaxDataAdaptorFaxPhoneBookDynHelper.h"

#include "datamodel/resources/VedraResourceDescriptor.h"
#include "faxmapping/helpers/DataAdaptorHelper.h"
#include "foundation/logging/Logging.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::VEDRA_Fax);

namespace ZuDeviceModel {

CFaxDataAdaptorFaxPhoneBookDynHelper::CFaxDataAdaptorFaxPhoneBookDynHelper(IXmlDocumentCache* pCache)
    : m_pIXmlDocumentCache(pCache) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptorFaxPhoneBookDynHelper::CFaxDataAdaptorFaxPhoneBookDynHelper");
  if (m_pIXmlDocumentCache) m_pIXmlDocumentCache->AddRef();
}

CFaxDataAdaptorFaxPhoneBookDynHelper::~CFaxDataAdaptorFaxPhoneBookDynHelper() {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptorFaxPhoneBookDynHelper::~CFaxDataAdaptorFaxPhoneBookDynHelper");
  if (m_pIXmlDocumentCache) m_pIXmlDocumentCache->Dispose();
}

ZuFaxXml::fpbdyn::CFaxPhoneBook CFaxDataAdaptorFaxPhoneBookDynHelper::AccessFaxPhoneBookType(
    const ZuFaxXml::CZuFaxXml& document) {
  if (document.IsNull()) throw CXmlNotAccessibleException("ZuFaxXml:: Missing FaxPhoneBookDyn");
  auto root = RequireElement(document.FaxPhoneBookDyn, "ZuFaxXml::fpbdyn::CFaxPhoneBookDyn");
  return RequireElement(root.FaxPhoneBook, "ZuFaxXml::fpbdyn::CFaxPhoneBook");
}

HRESULT CFaxDataAdaptorFaxPhoneBookDynHelper::GetFaxPhoneBookEntries(std::vector<FaxPhoneBookEntryInfo>& entries) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptorFaxPhoneBookDynHelper::GetFaxPhoneBookEntries");
  // Done before the read, so a failed fetch leaves an empty list and not the contacts of an
  // earlier call.
  entries.clear();
  static const HelperReport report = [] {
    HelperReport r =
        ListReaderReport(u"CFaxDataAdaptorFaxPhoneBookDynHelper::GetFaxPhoneBookEntries", u"FaxPhoneBookDyn");
    r.wsDenied.clear();
    // Makes a missing phone book come back as 0x80070005, where the other readers here give
    // 0x83E8E8EA.
    r.hrMissing = E_ACCESSDENIED;
    return r;
  }();
  return zuLog.SetResult(ReadHelperList(
      m_pIXmlDocumentCache, Resources::VedraFaxPhoneBookDyn.TypeName(), report,
      [&entries](ZuFaxXml::CZuFaxXml& document, HRESULT& hr) {
        auto book = AccessFaxPhoneBookType(document);
        // Set before the loop, so a phone book with no entries is a success with an empty vector.
        hr = S_OK;
        entries.reserve(book.FaxPhoneBookEntry.count());
        for (const auto& element : book.FaxPhoneBookEntry.all()) {
          FaxPhoneBookEntryInfo entry;
          // A missing child leaves the record's default in place; the entry is still appended, not
          // skipped.
          if (element.IDNumber.exists()) entry.IDNumber = static_cast<DWORD>(element.IDNumber.first().GetIntValue());
          if (element.Name.exists()) entry.Name = element.Name.first().GetValue();
          if (element.PhoneNumber.exists()) entry.PhoneNumber = element.PhoneNumber.first().GetValue();
          // Presence of the element alone makes a group, so one without members has IsGroup true
          // and an empty GroupMemberIDs. Member numbers are stored as read, with no check that
          // they match an entry and no removal of duplicates.
          if (element.FaxPhoneBookGroupEntry.exists()) {
            entry.IsGroup = true;
            auto group = element.FaxPhoneBookGroupEntry.first();
            entry.GroupMemberIDs.reserve(group.IDNumber.count());
            for (const auto& member : group.IDNumber.all())
              entry.GroupMemberIDs.push_back(static_cast<DWORD>(member.GetIntValue()));
          }
          // Appended only when fully read, so an exception halfway through an entry leaves just
          // the complete ones before it.
          entries.push_back(std::move(entry));
        }
      }));
}

}  // namespace ZuDeviceModel
