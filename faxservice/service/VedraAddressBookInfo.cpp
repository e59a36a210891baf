/*
 * Reads, adds, edits and deletes address books, contacts and groups on the device. Reads go
 * straight to the data adaptor. Each add or edit method supplies its fixed texts, a resource
 * descriptor and a lambda that builds the payload; Write turns these into a URL and a method and
 * leaves the transfer to WriteFaxPayload. Deletes need no payload and go through Delete to
 * SendHTTPCommand. Initialize must come first, since all these paths depend on the members it
 * keeps.
 */
#include "faxservice/service/VedraAddressBookInfo.h"

#include "faxmapping/helpers/VedraAddressBookDataAdaptorHelper.h"
#include "faxservice/service/FaxConfigSave.h"
#include "faxservice/service/HTTPCommand.h"
#include "foundation/logging/Logging.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::FaxService);

namespace ZuDeviceModel {

// The lines and the target of one writer.
struct CVedraAddressBookInfo::WriterLines {
  // Held by reference, so the descriptor must outlive the static WriterLines objects that name it.
  const VedraResourceDescriptor& type;
  const char16_t* pszNoFactory;
  const char16_t* pszCall;
  // A format text whose %s stands for the finished URL.
  const char16_t* pszUrl;
  // True sends a POST, used by the add methods; false sends a PUT, used by the edit methods
  // together with a UUID.
  bool bPost;
};

CVedraAddressBookInfo::~CVedraAddressBookInfo() {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CVedraAddressBookInfo::~CVedraAddressBookInfo");
  ReleaseWriterMembers(m_pIXmlDocumentFactory, m_pIHTTPClient, m_pFaxDataAdaptor);
}

HRESULT CVedraAddressBookInfo::Initialize(IXmlDocumentFactory* pFactory, ZuIOStack::IHTTPClient* pHTTPClient,
                                          CFaxDataAdaptor* pDataAdaptor) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CVedraAddressBookInfo::Initialize");
  // The members are passed along with the new pointers so that the helper can fill them;
  // ReleaseWriterMembers in the destructor is the counterpart.
  return zuLog.SetResult(KeepWriterMembers(pFactory, pHTTPClient, pDataAdaptor, m_pIXmlDocumentFactory, m_pIHTTPClient,
                                           m_pFaxDataAdaptor));
}

HRESULT CVedraAddressBookInfo::GetVEDRAAddressBookListFromDevice(std::vector<VedraAddressBook>* pBooks) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CVedraAddressBookInfo::GetVEDRAAddressBookListFromDevice");
  if (!m_pFaxDataAdaptor) return zuLog.SetResult(E_UNEXPECTED);
  return zuLog.SetResult(m_pFaxDataAdaptor->GetVEDRAAddressBookListFromDevice(pBooks));
}

HRESULT CVedraAddressBookInfo::GetVEDRAAddressBookEntries(std::u16string wsBookUuid,
                                                          std::vector<VedraAddressBookEntry>* pEntries,
                                                          std::u16string wsTrailingSegment) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CVedraAddressBookInfo::GetVEDRAAddressBookEntries");
  if (!m_pFaxDataAdaptor) return zuLog.SetResult(E_UNEXPECTED);
  // Both strings arrive by value and are moved on, which saves a copy; they must not be read after
  // this call.
  return zuLog.SetResult(
      m_pFaxDataAdaptor->GetVEDRAAddressBookEntries(std::move(wsBookUuid), pEntries, std::move(wsTrailingSegment)));
}

// The shared path of all adds and edits. A null pUuid means an add, addressed to the resource
// itself; otherwise the UUID names the one item to change. The build callable receives the address
// at which to place the payload document.
template <class Build>
HRESULT CVedraAddressBookInfo::Write(const WriterLines& lines, const std::u16string* pUuid, Build&& build,
                                     ZuUtils::IProgress* pProgress) {
  // The UUID goes into the URL unchanged; only the device's own form may. A write that cannot start says so first.
  const bool bReady = m_pIHTTPClient && m_pFaxDataAdaptor && m_pIXmlDocumentFactory;
  // With all three members held, a malformed UUID ends here and nothing is sent. With the HTTP
  // client missing, the same UUID passes this test, and the caller gets the result of
  // WriteFaxPayload instead of E_INVALIDARG.
  if (bReady && pUuid && !IsVedraAddressBookUuid(*pUuid)) return E_INVALIDARG;
  std::u16string wsUrl = lines.type.Uri();
  // For an edit of item X the URL becomes the resource address, a slash and X; an add keeps the
  // plain resource address.
  if (pUuid) wsUrl += u"/" + *pUuid;
  return WriteFaxPayload(m_pIHTTPClient, m_pFaxDataAdaptor, m_pIXmlDocumentFactory,
                         PayloadWriteLines{lines.pszNoFactory, lines.pszCall, lines.pszUrl}, build, wsUrl,
                         lines.bPost ? PayloadMethod::kPost : PayloadMethod::kPutNoDrain, pProgress);
}

HRESULT CVedraAddressBookInfo::AddNewVedraAddressBookEntryToDevice(VedraAddressBookContact contact,
                                                                   ZuUtils::IProgress* pProgress) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CVedraAddressBookInfo::AddNewVedraAddressBookEntryToDevice");
  // Static, so the lines are built once, on the first call, and shared by all objects of the
  // class. They may therefore hold only what is the same for every call, never the contact or its
  // UUID.
  static const WriterLines lines{
      Resources::AddrAddressBookContact,
      u"CVedraAddressBookInfo::AddNewVedraAddressBookEntryToDevice: m_pIXmlDocumentFactory == NULL",
      u"AddNewVedraAddressBookEntryToDevice : Call GetAddNewVedraAddressBookContactPayload",
      u"CVedraAddressBookInfo::AddNewAddressBookEntryToDevice: wsUrl = %s", true};
  // The lambda captures the contact parameter by reference, so the payload has to be built before
  // this method returns.
  return zuLog.SetResult(Write(lines, nullptr, [&](IXmlDocument** pp) {
    // The adaptor is used here without a test, so this must run only once the adaptor is known to
    // be held.
    return m_pFaxDataAdaptor->GetAddNewVedraAddressBookContactPayload(m_pIXmlDocumentFactory, contact, pp);
  }, pProgress));
}

HRESULT CVedraAddressBookInfo::EditAVedraAddressBookContactEntryToDevice(std::u16string wsContactUuid,
                                                                         VedraAddressBookContact contact,
                                                                         ZuUtils::IProgress* pProgress) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CVedraAddressBookInfo::EditAVedraAddressBookContactEntryToDevice");
  // Uses the same contact descriptor as the add method; the false at the end and the UUID passed
  // to Write make it an edit.
  static const WriterLines lines{
      Resources::AddrAddressBookContact,
      u"CVedraAddressBookInfo::EditAVedraAddressBookContactEntryToDevice: m_pIXmlDocumentFactory == NULL",
      u"EditAVedraAddressBookContactEntryToDevice : Call GetEditAAddressBookContactPayload",
      u"CVedraAddressBookInfo::EditAVedraAddressBookContactEntryToDevice: wsUrl = %s", false};
  // The UUID only forms the URL, while the contact only feeds the payload. Nothing here compares
  // the two, so the caller has to pass a matching pair.
  return zuLog.SetResult(Write(lines, &wsContactUuid, [&](IXmlDocument** pp) {
    return m_pFaxDataAdaptor->GetEditAAddressBookContactPayload(m_pIXmlDocumentFactory, contact, pp);
  }, pProgress));
}

HRESULT CVedraAddressBookInfo::AddNewVedraAddressBookToDevice(VedraAddressBook book, ZuUtils::IProgress* pProgress) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CVedraAddressBookInfo::AddNewVedraAddressBookToDevice");
  static const WriterLines lines{Resources::AddrAddressBooks,
                                 u"CAddressBookInfo::AddNewVedraAddressBookToDevice: m_pIXmlDocumentFactory == NULL",
                                 u"AddNewAddressBookToDevice : Call GetAddNewAddressBookEntryPayload",
                                 u"CVedraAddressBookInfo::AddNewAddressBookToDevice: wsUrl = %s", true};
  // No UUID is passed, so the POST goes to the address of the book collection.
  return zuLog.SetResult(Write(lines, nullptr, [&](IXmlDocument** pp) {
    return m_pFaxDataAdaptor->GetAddNewVedraAddressBookPayload(m_pIXmlDocumentFactory, book, pp);
  }, pProgress));
}

HRESULT CVedraAddressBookInfo::EditAVedraAddressBook(std::u16string wsBookUuid, VedraAddressBook book,
                                                     ZuUtils::IProgress* pProgress) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CVedraAddressBookInfo::EditAVedraAddressBook");
  static const WriterLines lines{Resources::AddrAddressBooks,
                                 u"CVedraAddressBookInfo::EditAVedraAddressBook: m_pIXmlDocumentFactory == NULL",
                                 u"EditAVedraAddressBook : Call GetEditAVedraAddressBookPayload",
                                 u"CVedraAddressBookInfo::EditAVedraAddressBook: wsUrl = %s", false};
  // The address of the by-value parameter stays valid for the whole call; Write only reads it.
  return zuLog.SetResult(Write(lines, &wsBookUuid, [&](IXmlDocument** pp) {
    return m_pFaxDataAdaptor->GetEditAVedraAddressBookPayload(m_pIXmlDocumentFactory, book, pp);
  }, pProgress));
}

HRESULT CVedraAddressBookInfo::CreateNewVedraAddressBookGroup(std::u16string, VedraAddressBookGroup group,
                                                              ZuUtils::IProgress* pProgress) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CVedraAddressBookInfo::CreateNewVedraAddressBookGroup");
  static const WriterLines lines{
      Resources::AddrAddressBookGroup,
      u"CVedraAddressBookInfo::CreateNewVedraAddressBookGroup: m_pIXmlDocumentFactory == NULL",
      u"CreateNewVedraAddressBookGroup : Call GetCreateVedraAddressBookGroupPayload",
      u"CVedraAddressBookInfo::CreateNewVedraAddressBookGroup: wsUrl = %s", true};
  // Groups have their own descriptor, so the POST goes to the group resource and not below the URL
  // of a book.
  return zuLog.SetResult(Write(lines, nullptr, [&](IXmlDocument** pp) {
    return m_pFaxDataAdaptor->GetCreateVedraAddressBookGroupPayload(m_pIXmlDocumentFactory, group, pp);
  }, pProgress));
}

HRESULT CVedraAddressBookInfo::EditAVedraAddressBookGroup(std::u16string wsGroupUuid, VedraAddressBookGroup group,
                                                          ZuUtils::IProgress* pProgress) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CVedraAddressBookInfo::EditAVedraAddressBookGroup");
  static const WriterLines lines{Resources::AddrAddressBookGroup,
                                 u"CVedraAddressBookInfo::EditAVedraAddressBookGroup: m_pIXmlDocumentFactory == NULL",
                                 u"EditAVedraAddressBookGroup : Call GetEditAVedraAddressBookGroupPayload",
                                 u"CVedraAddressBookInfo::EditAVedraAddressBookGroup: wsUrl = %s", false};
  // As with the other edits, a malformed group UUID is turned down in Write before the payload is
  // built, provided the members are held.
  return zuLog.SetResult(Write(lines, &wsGroupUuid, [&](IXmlDocument** pp) {
    return m_pFaxDataAdaptor->GetEditAVedraAddressBookGroupPayload(m_pIXmlDocumentFactory, group, pp);
  }, pProgress));
}

HRESULT CVedraAddressBookInfo::SendHTTPCommand(DWORD dwMethod, std::u16string wsUrl, std::u16string* pLocation) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CVedraAddressBookInfo::SendHTTPCommand");
  // The namespace qualifier is required: inside the class the plain name finds this member, which
  // hides the free function. m_params and m_dwLastNavigateResult belong to the object, so
  // successive commands share them.
  return zuLog.SetResult(
      ZuDeviceModel::SendHTTPCommand(m_pIHTTPClient, m_params, m_dwLastNavigateResult, dwMethod, wsUrl, pLocation));
}

// The shared path of the three deletes. It needs only the HTTP client, so neither the adaptor nor
// the document factory is tested. A missing client is reported before a malformed UUID.
HRESULT CVedraAddressBookInfo::Delete(const VedraResourceDescriptor& type, const std::u16string& wsUuid) {
  if (!m_pIHTTPClient) return ZU_E_NOT_INITIALIZED;
  // The UUID is appended to the URL as it stands. Without this test an empty one would give the
  // resource address with a bare slash, which names no single item.
  if (!IsVedraAddressBookUuid(wsUuid)) return E_INVALIDARG;
  // Receives the location that SendHTTPCommand can report; a delete has no use for it, so it is
  // dropped on return.
  std::u16string wsLocation;
  return SendHTTPCommand(ZuIOStack::kHttpDelete, type.Uri() + u"/" + wsUuid, &wsLocation);
}

HRESULT CVedraAddressBookInfo::DeleteAVedraAddressBookContactToDevice(std::u16string wsContactUuid,
                                                                      ZuUtils::IProgress*) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CVedraAddressBookInfo::DeleteAVedraAddressBookContactToDevice");
  // The descriptor alone decides what kind of item is deleted, so it must match the kind of UUID
  // passed in.
  return zuLog.SetResult(Delete(Resources::AddrAddressBookContact, wsContactUuid));
}

HRESULT CVedraAddressBookInfo::DeleteAVedraAddressBook(std::u16string wsBookUuid, ZuUtils::IProgress*) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CVedraAddressBookInfo::DeleteAVedraAddressBook");
  return zuLog.SetResult(Delete(Resources::AddrAddressBooks, wsBookUuid));
}

HRESULT CVedraAddressBookInfo::DeleteAVedraAddressBookGroup(std::u16string wsGroupUuid, ZuUtils::IProgress*) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CVedraAddressBookInfo::DeleteAVedraAddressBookGroup");
  return zuLog.SetResult(Delete(Resources::AddrAddressBookGroup, wsGroupUuid));
}

}  // namespace ZuDeviceModel
