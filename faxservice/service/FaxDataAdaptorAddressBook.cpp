// The fax data adaptor's facade over the device address books and their limits.
#include "faxmapping/helpers/VedraAddressBookCapHelper.h"
#include "faxmapping/helpers/VedraAddressBookDataAdaptorHelper.h"
#include "faxservice/service/FaxDataAdaptor.h"
#include "foundation/logging/Logging.h"

// Forwards address-book calls to helpers built on the stack for a single call, so the adaptor
// keeps no address-book state between calls here. Reads hand the adaptor's document cache to the
// helper, while the payload builders pass only the caller's factory, record and out pointer
// through one shared template. Limits come from a second helper class that is bound to the cache
// when constructed. Results go back to the caller as the helper gave them, through the function
// log for reads and payloads and directly for limits.
ZU_LOG_SOURCE_FILE(ZuLogging::Modules::FaxService);

namespace ZuDeviceModel {
namespace {

// A payload row: the out document nulled first, a failure traced under the facade method's name.
template <class Record, class Build>
HRESULT Payload(const char16_t* pszFailed, IXmlDocumentFactory* pFactory, const Record& record,
                IXmlDocument** ppDocument, Build build) {
  // The old pointer is overwritten without a release, so a caller must not pass in a variable that
  // still holds a reference. A null out pointer is tolerated here and handed on as it is; the
  // helper decides what comes of it.
  if (ppDocument != nullptr) *ppDocument = nullptr;
  CVedraAddressBookDataAdaptorHelper helper;
  // Build is deduced as a pointer to a helper member, so one body serves books, contacts and
  // groups. Deduction needs a single candidate: an overload added to one of the named helper
  // methods would stop its caller here from compiling.
  const HRESULT hr = (helper.*build)(pFactory, record, ppDocument);
  // The text passed in is itself the format string, so it must hold exactly one %ld, which the
  // cast to long matches. Codes appear as signed decimals: E_OUTOFMEMORY, 0x8007000E, is logged as
  // -2147024882.
  if (FAILED(hr)) ZU_LOG_MODULE(ZuLogging::kLogError, pszFailed, static_cast<long>(hr));
  return hr;
}

}  // namespace

// This helper has no cache of its own and takes it as an argument of the call, unlike the limits
// helper further down.
HRESULT CFaxDataAdaptor::GetVEDRAAddressBookListFromDevice(std::vector<VedraAddressBook>* pBooks) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptor::GetVEDRAAddressBookListFromDevice");
  CVedraAddressBookDataAdaptorHelper helper;
  return zuLog.SetResult(helper.GetVEDRAAddressBookListFromDevice(pBooks, GetDocumentCache()));
}

// Both strings are taken by value and moved on, so an lvalue argument is copied once at the call
// and a temporary is not copied again. They are spent after the helper call and must not be read
// below it.
HRESULT CFaxDataAdaptor::GetVEDRAAddressBookEntries(std::u16string wsBookUuid,
                                                    std::vector<VedraAddressBookEntry>* pEntries,
                                                    std::u16string wsTrailingSegment) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptor::GetVEDRAAddressBookEntries");
  CVedraAddressBookDataAdaptorHelper helper;
  return zuLog.SetResult(helper.GetVEDRAAddressBookEntries(std::move(wsBookUuid), pEntries, GetDocumentCache(),
                                                           std::move(wsTrailingSegment)));
}

HRESULT CFaxDataAdaptor::GetAddNewVedraAddressBookPayload(IXmlDocumentFactory* pFactory, const VedraAddressBook& book,
                                                          IXmlDocument** ppDocument) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptor::GetAddNewVedraAddressBookPayload");
  return zuLog.SetResult(Payload(u"CFaxDataAdaptor::GetAddNewVedraAddressBookPayload failed %ld", pFactory, book,
                                 ppDocument, &CVedraAddressBookDataAdaptorHelper::GetAddNewVedraAddressBookPayload));
}

HRESULT CFaxDataAdaptor::GetEditAVedraAddressBookPayload(IXmlDocumentFactory* pFactory, const VedraAddressBook& book,
                                                         IXmlDocument** ppDocument) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptor::GetEditAVedraAddressBookPayload");
  return zuLog.SetResult(Payload(u"CFaxDataAdaptor::GetEditAVedraAddressBookPayload failed %ld", pFactory, book,
                                 ppDocument, &CVedraAddressBookDataAdaptorHelper::GetEditAVedraAddressBookPayload));
}

HRESULT CFaxDataAdaptor::GetAddNewVedraAddressBookContactPayload(IXmlDocumentFactory* pFactory,
                                                                 const VedraAddressBookContact& contact,
                                                                 IXmlDocument** ppDocument) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptor::GetAddNewVedraAddressBookContactPayload");
  return zuLog.SetResult(Payload(u"CFaxDataAdaptor::GetAddNewVedraAddressBookContactPayload failed %ld", pFactory,
                                 contact, ppDocument,
                                 &CVedraAddressBookDataAdaptorHelper::GetAddNewVedraAddressBookContactPayload));
}

// The helper's method has Vedra in its name where this one does not, so a search for the facade
// name alone misses the builder.
HRESULT CFaxDataAdaptor::GetEditAAddressBookContactPayload(IXmlDocumentFactory* pFactory,
                                                           const VedraAddressBookContact& contact,
                                                           IXmlDocument** ppDocument) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptor::GetEditAAddressBookContactPayload");
  return zuLog.SetResult(Payload(u"CFaxDataAdaptor::GetEditAAddressBookContactPayload failed %ld", pFactory, contact,
                                 ppDocument,
                                 &CVedraAddressBookDataAdaptorHelper::GetEditAVedraAddressBookContactPayload));
}

// Here too the names differ: the helper's method is the CreateNew one, while the log text keeps
// the facade's name.
HRESULT CFaxDataAdaptor::GetCreateVedraAddressBookGroupPayload(IXmlDocumentFactory* pFactory,
                                                               const VedraAddressBookGroup& group,
                                                               IXmlDocument** ppDocument) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptor::GetCreateVedraAddressBookGroupPayload");
  return zuLog.SetResult(Payload(u"CFaxDataAdaptor::GetCreateVedraAddressBookGroupPayload failed %ld", pFactory,
                                 group, ppDocument,
                                 &CVedraAddressBookDataAdaptorHelper::GetCreateNewVedraAddressBookGroupPayload));
}

HRESULT CFaxDataAdaptor::GetEditAVedraAddressBookGroupPayload(IXmlDocumentFactory* pFactory,
                                                              const VedraAddressBookGroup& group,
                                                              IXmlDocument** ppDocument) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptor::GetEditAVedraAddressBookGroupPayload");
  return zuLog.SetResult(Payload(u"CFaxDataAdaptor::GetEditAVedraAddressBookGroupPayload failed %ld", pFactory, group,
                                 ppDocument, &CVedraAddressBookDataAdaptorHelper::GetEditAVedraAddressBookGroupPayload));
}

// The four limits methods open no function log and trace no failure themselves; the returned code
// is the only sign of one at this level.
HRESULT CFaxDataAdaptor::GetVedraAddressBookCapabilities(VedraAddressBooksCapInfo* pInfo) {
  CVedraAddressBookCapHelper helper(GetDocumentCache());
  return helper.GetVedraAddressBookCapabilities(pInfo);
}

HRESULT CFaxDataAdaptor::GetVedraAddressBookContactCapabilities(VedraAddressBookContactCapInfo* pInfo) {
  CVedraAddressBookCapHelper helper(GetDocumentCache());
  return helper.GetVedraAddressBookContactCapabilities(pInfo);
}

HRESULT CFaxDataAdaptor::GetVedraAddressBookEntriesCapabilities(VedraAddressBookEntriesCapInfo* pInfo) {
  CVedraAddressBookCapHelper helper(GetDocumentCache());
  return helper.GetVedraAddressBookEntriesCapabilities(pInfo);
}

// The helper is rebuilt even when several limits are asked for in a row, so only what the document
// cache holds can carry over from one call to the next.
HRESULT CFaxDataAdaptor::GetVedraAddressBookGroupCapabilities(VedraAddressBookGroupCapInfo* pInfo) {
  CVedraAddressBookCapHelper helper(GetDocumentCache());
  return helper.GetVedraAddressBookGroupCapabilities(pInfo);
}

}  // namespace ZuDeviceModel
