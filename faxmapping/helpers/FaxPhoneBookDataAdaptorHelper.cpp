/*
 * Builds phone book entry documents. Both public methods end in BuildEntry and differ only in the
 * log texts they hand it. BuildEntry has BuildHelperPayload create the document and fill it
 * through a callback, then checks that the callback ran before it lets the document out to the
 * caller.
 */
#include "faxmapping/helpers/FaxPhoneBookDataAdaptorHelper.h"

#include <string>

#include "datamodel/resources/VedraResourceDescriptor.h"
#include "faxmapping/helpers/DataAdaptorHelper.h"
#include "foundation/logging/Logging.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::VEDRA_Fax);

namespace ZuDeviceModel {
namespace {

HRESULT BuildEntry(IXmlDocumentFactory* pFactory, const FaxPhoneBookEntryInfo* pEntry, IXmlDocument** ppDocument,
                   const PayloadReport& report) {
  // The callback reads from pEntry, so a null one is refused here. Without a factory the test is
  // skipped, and BuildHelperPayload decides the result: a missing factory takes precedence over a
  // missing entry.
  if (pFactory && !pEntry) return E_INVALIDARG;
  // Set by the callback through its reference. It tells a filled document from one that was
  // created without the entry root, which the HRESULT alone does not show.
  bool bRoot = false;
  HRESULT hr = BuildHelperPayload(
      pFactory, Resources::VedraFaxPhoneBookDyn.TypeName(), report, ppDocument,
      &ZuFaxXml::CZuFaxXml::FaxPhoneBookEntry, [pEntry, &bRoot](ZuFaxXml::fpbdyn::CFaxPhoneBookEntry& root) {
        bRoot = true;
        root.IDNumber.append().SetUIntValue(pEntry->IDNumber);
        root.Name.append().SetTextValue(pEntry->Name);
        // A contact ends here, so an entry never carries both a phone number and a member list.
        if (!pEntry->IsGroup) {
          root.PhoneNumber.append().SetTextValue(pEntry->PhoneNumber);
          return;
        }
        // Group 7 with members 2 and 5 gives IDNumber 7, the name, and one group element holding
        // IDNumber 2 and IDNumber 5, in the vector's order. A group without members still gets its
        // group element, left empty.
        auto group = root.FaxPhoneBookGroupEntry.append();
        for (DWORD nMember : pEntry->GroupMemberIDs) group.IDNumber.append().SetUIntValue(nMember);
      });
  // An entry document the device would not know how to file is not sent.
  if (SUCCEEDED(hr) && !bRoot) {
    (*ppDocument)->Dispose();
    *ppDocument = nullptr;
    // The reference has been given back and the caller's pointer cleared by now, so the caller has
    // nothing to release after this failure.
    hr = ZU_E_SM_INFORMATIONNOTSUPPLIED;
  }
  return hr;
}

}  // namespace

CFaxPhoneBookDataAdaptorHelper::CFaxPhoneBookDataAdaptorHelper() {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxPhoneBookDataAdaptorHelper::CFaxPhoneBookDataAdaptorHelper");
}

CFaxPhoneBookDataAdaptorHelper::~CFaxPhoneBookDataAdaptorHelper() {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxPhoneBookDataAdaptorHelper::~CFaxPhoneBookDataAdaptorHelper");
}

HRESULT CFaxPhoneBookDataAdaptorHelper::GetAddNewPhoneBookEntryPayload(IXmlDocumentFactory* pFactory,
                                                                       const FaxPhoneBookEntryInfo* pEntry,
                                                                       IXmlDocument** ppDocument) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxPhoneBookDataAdaptorHelper::GetAddNewPhoneBookEntryPayload");
  // The text names a different class from this one, so a search of the log for these lines has to
  // use that spelling.
  static const PayloadReport report =
      MakePayloadReport(u"CFaxDataAdaptorFaxPhoneBookDynHelper::GetAddNewPhoneBookEntryPayload");
  return zuLog.SetResult(BuildEntry(pFactory, pEntry, ppDocument, report));
}

HRESULT CFaxPhoneBookDataAdaptorHelper::GetEditAPhoneBookEntryPayload(IXmlDocumentFactory* pFactory,
                                                                      const FaxPhoneBookEntryInfo* pEntry,
                                                                      IXmlDocument** ppDocument) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxPhoneBookDataAdaptorHelper::GetEditAPhoneBookEntryPayload");
  static const PayloadReport report = [] {
    // The device's lines for the edit name it three ways.
    PayloadReport r = MakePayloadReport(u"CFaxDataAdaptorFaxPhoneBookDynHelper::GetEditAPhoneBookEntryPayload");
    // Overwritten after MakePayloadReport has derived its texts from the single name; the texts
    // not set here keep the derived form.
    r.wsNoFactory = u"CFaxDataAdaptorFaxPhoneBookDynHelper::GetAEditAPhoneBookEntryPayload::InitializeFactory failed %ld";
    r.wsCreateFailed = u"CFaxDataAdaptorFaxPhoneBookDynHelper::GetEditAPhoneBookEntryload::CreateEmptyDocument failed %ld";
    return r;
  }();
  return zuLog.SetResult(BuildEntry(pFactory, pEntry, ppDocument, report));
}

}  // namespace ZuDeviceModel
