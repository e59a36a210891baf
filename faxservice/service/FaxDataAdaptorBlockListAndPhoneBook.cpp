// The facades of the block list and the phone book.
#include "faxmapping/helpers/FaxBlockListDataAdaptorHelper.h"
#include "faxmapping/helpers/FaxDataAdaptorFaxBlockListCapHelper.h"
#include "faxmapping/helpers/FaxDataAdaptorFaxBlockListDynHelper.h"
#include "faxmapping/helpers/FaxDataAdaptorFaxPhoneBookCapHelper.h"
#include "faxmapping/helpers/FaxDataAdaptorFaxPhoneBookDynHelper.h"
#include "faxmapping/helpers/FaxPhoneBookDataAdaptorHelper.h"
#include "faxservice/service/FaxDataAdaptor.h"
#include "foundation/logging/Logging.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::FaxService);

namespace ZuDeviceModel {
namespace {

// A payload facade's out document starts null; a failure is traced under the facade's name.
template <class Build>
HRESULT Payload(const char16_t* pszFailed, IXmlDocument** ppDocument, Build&& build) {
  // The caller's pointer is cleared before the build runs, so a build that fails without writing
  // it leaves null and not a stale address. A null ppDocument is let through here, and the build
  // then receives it as it is.
  if (ppDocument != nullptr) *ppDocument = nullptr;
  // The build runs exactly once and before this function returns, so the facades can pass lambdas
  // that capture their locals by reference.
  const HRESULT hr = build();
  // pszFailed serves as the format string and not just as a name: it has to hold one %ld for the
  // code, and the cast to long matches that specifier.
  if (FAILED(hr)) ZU_LOG_MODULE(ZuLogging::kLogError, pszFailed, static_cast<long>(hr));
  return hr;
}

}  // namespace

// The helper is a local built on the document cache for this one call, so the facade keeps no
// capability data between calls. The null check of pCapabilities is left to the helper.
HRESULT CFaxDataAdaptor::GetFaxBlockListCapabilities(FaxBlockListCapabilities* pCapabilities) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptor::GetFaxBlockListCapabilities");
  CFaxDataAdaptorFaxBlockListCapHelper helper(GetDocumentCache());
  return zuLog.SetResult(helper.GetFaxBlockListCapabilities(pCapabilities));
}

// The display patterns come from the same helper class as the capabilities, not from the one that
// reads the blocked numbers.
HRESULT CFaxDataAdaptor::GetBlockedStatusDisplay(ZuFaxEnums::EnumTable& table) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptor::GetBlockedStatusDisplay");
  CFaxDataAdaptorFaxBlockListCapHelper helper(GetDocumentCache());
  return zuLog.SetResult(helper.GetBlockedStatusDisplayPatterns(table));
}

// The numbers themselves are read through the Dyn helper, while the two facades above use the Cap
// helper. Both kinds are built on the same document cache.
HRESULT CFaxDataAdaptor::GetBlockedFaxNumbers(std::vector<BlockedFaxNumberEntry>& entries) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptor::GetBlockedFaxNumbers");
  CFaxDataAdaptorFaxBlockListDynHelper helper(GetDocumentCache());
  return zuLog.SetResult(helper.GetBlockedFaxNumbers(entries));
}

// This only builds the document for a new number and sends nothing. The helper is made without the
// cache, because its input is the factory and the number alone.
HRESULT CFaxDataAdaptor::GetAddNewBlockedFaxNumberPayload(IXmlDocumentFactory* pFactory,
                                                          const std::u16string& wsNumber, IXmlDocument** ppDocument) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptor::GetAddNewBlockedFaxNumberPayload");
  CFaxBlockListDataAdaptorHelper helper;
  return zuLog.SetResult(Payload(u"CFaxDataAdaptor::GetAddNewBlockedFaxNumberPayload failed %ld", ppDocument, [&] {
    return helper.GetAddNewBlockedFaxNumberPayload(pFactory, wsNumber, ppDocument);
  }));
}

HRESULT CFaxDataAdaptor::GetFaxPhoneBookCapabilities(FaxPhoneBookCapabilities* pCapabilities) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptor::GetFaxPhoneBookCapabilities");
  CFaxDataAdaptorFaxPhoneBookCapHelper helper(GetDocumentCache());
  return zuLog.SetResult(helper.GetFaxPhoneBookCapabilities(pCapabilities));
}

// Entries are handed to the helper as the caller passed them; the vector is not cleared here.
HRESULT CFaxDataAdaptor::GetFaxPhoneBookEntries(std::vector<FaxPhoneBookEntryInfo>& entries) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptor::GetFaxPhoneBookEntries");
  CFaxDataAdaptorFaxPhoneBookDynHelper helper(GetDocumentCache());
  return zuLog.SetResult(helper.GetFaxPhoneBookEntries(entries));
}

// Builds the document for adding an entry, again without the document cache. Neither pFactory nor
// pEntry is checked on the way to the helper.
HRESULT CFaxDataAdaptor::GetAddNewPhoneBookEntryPayload(IXmlDocumentFactory* pFactory,
                                                        const FaxPhoneBookEntryInfo* pEntry,
                                                        IXmlDocument** ppDocument) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptor::GetAddNewPhoneBookEntryPayload");
  CFaxPhoneBookDataAdaptorHelper helper;
  return zuLog.SetResult(Payload(u"CFaxDataAdaptor::GetAddNewPhoneBookEntryPayload failed %ld", ppDocument, [&] {
    return helper.GetAddNewPhoneBookEntryPayload(pFactory, pEntry, ppDocument);
  }));
}

// Takes the same arguments as the add facade and differs in the helper method and the trace text,
// so a change to the entry type concerns both.
HRESULT CFaxDataAdaptor::GetEditAPhoneBookEntryPayload(IXmlDocumentFactory* pFactory,
                                                       const FaxPhoneBookEntryInfo* pEntry,
                                                       IXmlDocument** ppDocument) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptor::GetEditAPhoneBookEntryPayload");
  CFaxPhoneBookDataAdaptorHelper helper;
  return zuLog.SetResult(Payload(u"CFaxDataAdaptor::GetEditAPhoneBookEntryPayload failed %ld", ppDocument,
                                 [&] { return helper.GetEditAPhoneBookEntryPayload(pFactory, pEntry, ppDocument); }));
}

}  // namespace ZuDeviceModel
