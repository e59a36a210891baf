/*
 * Copies the limits that the device states for its address books out of four capability documents
 * into records of the caller. Each read refuses a null record, then gives ReadHelperDocument the
 * cache, a type name, its log texts and a lambda. The lambda requires the root element and passes
 * its children one by one to Length, Maximum or Flag, which write straight into the record and set
 * the shared result code. The cache pointer taken by the constructor is the only state, and all
 * four reads use it.
 */
#include "faxmapping/helpers/VedraAddressBookCapHelper.h"

#include "datamodel/resources/VedraResourceDescriptor.h"
#include "faxmapping/helpers/DataAdaptorHelper.h"
#include "foundation/logging/Logging.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::VEDRA_Fax);

namespace ZuDeviceModel {
namespace {

// Each read writes its field and marks the result found when the element is present.
template <class Member>
void Length(const Member& member, DWORD& field, HRESULT& hr) {
  // An absent element leaves both the field and hr alone, and no call sets hr back to a failure,
  // so a single present element is enough for success. A contact document that has only Name, with
  // length 64, changes info.Name to 64, keeps every other field and ends with S_OK.
  if (!member.exists()) return;
  field = static_cast<DWORD>(member.first().length.GetIntValue());
  hr = S_OK;
}

// For elements that state a range instead of a text length. Only the upper bound is taken: the max
// attribute goes through RangeValue and is then narrowed to a DWORD.
template <class Member>
void Maximum(const Member& member, DWORD& field, HRESULT& hr) {
  if (!member.exists()) return;
  field = static_cast<DWORD>(RangeValue(member.first().max.GetValue()));
  hr = S_OK;
}

// For yes/no elements. The result is marked found by the presence of the element and not by its
// value, so a flag that reads false still counts as an answer.
template <class Member>
void Flag(const Member& member, bool& field, HRESULT& hr) {
  if (!member.exists()) return;
  field = member.first().GetBoolValue();
  hr = S_OK;
}

// Puts the class name before the operation, so callers pass the bare method name. The second text
// is the word for the document in the log lines.
HelperReport CapReport(const char16_t* pszOperation, const char16_t* pszDocumentWord) {
  return ReaderReport(u"CVedraAddressBookCapHelper::" + std::u16string(pszOperation), pszDocumentWord);
}

}  // namespace

// A null cache is accepted here and stored; the reads pass it on to ReadHelperDocument as it is.
CVedraAddressBookCapHelper::CVedraAddressBookCapHelper(IXmlDocumentCache* pCache) : m_pIXmlDocumentCache(pCache) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CVedraAddressBookCapHelper::CVedraAddressBookCapHelper");
  if (m_pIXmlDocumentCache) m_pIXmlDocumentCache->AddRef();
}

CVedraAddressBookCapHelper::~CVedraAddressBookCapHelper() {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CVedraAddressBookCapHelper::~CVedraAddressBookCapHelper");
  // Gives back the reference taken in the constructor. The class cannot be copied, so one AddRef
  // is always matched by one Dispose.
  if (m_pIXmlDocumentCache) m_pIXmlDocumentCache->Dispose();
}

// The null test comes first, so the members of a null document are not touched. A missing root and
// a missing AddressBook child both end in an exception, with different texts; callers need no
// check of the returned element.
ZuFaxXml::ns2::CAddressBook CVedraAddressBookCapHelper::AccessAddressBookCap(const ZuFaxXml::CZuFaxXml& document) {
  if (document.IsNull() || !document.AddressBooksCap.exists())
    throw CXmlNotAccessibleException("ZuFaxXml:: Missing AddressBooksCap");
  return RequireElement(document.AddressBooksCap.first().AddressBook, "ZuFaxXml::ns2::AddressBooksCap");
}

HRESULT CVedraAddressBookCapHelper::GetVedraAddressBookCapabilities(VedraAddressBooksCapInfo* pInfo) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CVedraAddressBookCapHelper::GetVedraAddressBookCapabilities");
  if (!pInfo) return zuLog.SetResult(E_INVALIDARG);
  // Built once, on the first call, and shared by later ones. The texts are set field by field
  // because the resource is called VedraAddressBook in the log, which is not the name of the
  // document's root.
  static const HelperReport report = [] {
    HelperReport r;
    r.wsOperation = u"CVedraAddressBookCapHelper::GetVedraAddressBookCapabilities";
    r.wsUnable = r.wsOperation + u" : Unable to access VedraAddressBook resource";
    r.wsDenied = r.wsOperation + u": E_ACCESSDENIED";
    r.wsNotSupplied = r.wsOperation + u" : E_SM_INFORMATIONNOTSUPPLIED";
    return r;
  }();
  VedraAddressBooksCapInfo& info = *pInfo;
  return zuLog.SetResult(ReadHelperDocument(
      m_pIXmlDocumentCache, Resources::AddrAddressBooksCap.TypeName(), report,
      [&info](ZuFaxXml::CZuFaxXml& document, HRESULT& hr) {
        const auto root = RequireElement(document.AddressBooksCap, "ZuFaxXml:: Missing AddressBooksCap");
        // These two limits belong to the root and are stored before the AddressBook child is
        // looked up. A document without that child therefore throws only after they have reached
        // the caller's record.
        Maximum(root.AddressBookNumberOfEntries, info.AddressBookNumberOfEntries, hr);
        Flag(root.SupportCustomAddressBook, info.SupportCustomAddressBook, hr);
        // Checks the root a second time, because the accessor is public and also has to stand on
        // its own.
        const auto book = AccessAddressBookCap(document);
        Length(book.AddressBookName, info.AddressBookName, hr);
        Length(book.PIN, info.PIN, hr);
        Length(book.AddressBookType, info.AddressBookType, hr);
        Length(book.UUID, info.UUID, hr);
      }));
}

HRESULT CVedraAddressBookCapHelper::GetVedraAddressBookContactCapabilities(VedraAddressBookContactCapInfo* pInfo) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CVedraAddressBookCapHelper::GetVedraAddressBookContactCapabilities");
  if (!pInfo) return zuLog.SetResult(E_INVALIDARG);
  static const HelperReport report = CapReport(u"GetVedraAddressBookContactCapabilities", u"AddressBookContactCap");
  VedraAddressBookContactCapInfo& info = *pInfo;
  return zuLog.SetResult(ReadHelperDocument(
      m_pIXmlDocumentCache, Resources::AddrAddressBookContactCap.TypeName(), report,
      [&info](ZuFaxXml::CZuFaxXml& document, HRESULT& hr) {
        // Throws when the document has no such root, which leaves the record untouched since no
        // field has been written yet.
        const auto r = RequireElement(document.AddressBookContactCap, "ZuFaxXml:: Missing AddressBookContactCap");
        Length(r.AddressBookID, info.AddressBookID, hr);
        Length(r.Name, info.Name, hr);
        Length(r.EmailAddress, info.EmailAddress, hr);
        Length(r.FaxNumber, info.FaxNumber, hr);
        Length(r.FirstName, info.FirstName, hr);
        Length(r.LastName, info.LastName, hr);
        Length(r.PhoneNumber, info.PhoneNumber, hr);
        Length(r.Organization, info.Organization, hr);
        Length(r.OrganizationUnit, info.OrganizationUnit, hr);
        Length(r.City, info.City, hr);
        Length(r.Country, info.Country, hr);
        Length(r.AddressBookFolderType, info.AddressBookFolderType, hr);
        Length(r.UserName, info.UserName, hr);
        Length(r.Password, info.Password, hr);
        Length(r.DomainName, info.DomainName, hr);
        Length(r.UNCPath, info.UNCPath, hr);
        Length(r.ServerName, info.ServerName, hr);
        // Port is the one field here read through its max attribute; the others are read through
        // length. A new field needs the helper that fits the attribute its element has.
        Maximum(r.Port, info.Port, hr);
        Length(r.Notes, info.Notes, hr);
      }));
}

HRESULT CVedraAddressBookCapHelper::GetVedraAddressBookEntriesCapabilities(VedraAddressBookEntriesCapInfo* pInfo) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CVedraAddressBookCapHelper::GetVedraAddressBookEntriesCapabilities");
  if (!pInfo) return zuLog.SetResult(E_INVALIDARG);
  static const HelperReport report = CapReport(u"GetVedraAddressBookEntriesCapabilities", u"AddressBookEntriesCap");
  VedraAddressBookEntriesCapInfo& info = *pInfo;
  return zuLog.SetResult(ReadHelperDocument(
      m_pIXmlDocumentCache, Resources::AddrAddressBookEntriesCap.TypeName(), report,
      [&info](ZuFaxXml::CZuFaxXml& document, HRESULT& hr) {
        const auto r = RequireElement(document.AddressBookEntriesCap, "ZuFaxXml:: Missing AddressBookEntriesCap");
        // TotalEntries is a count, so its max is read, while the four Support elements are plain
        // flags. Any one of the five makes the read succeed.
        Maximum(r.TotalEntries, info.TotalEntries, hr);
        Flag(r.SupportEmail, info.SupportEmail, hr);
        Flag(r.SupportFax, info.SupportFax, hr);
        Flag(r.SupportFolder, info.SupportFolder, hr);
        Flag(r.SupportFTP, info.SupportFTP, hr);
      }));
}

HRESULT CVedraAddressBookCapHelper::GetVedraAddressBookGroupCapabilities(VedraAddressBookGroupCapInfo* pInfo) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CVedraAddressBookCapHelper::GetVedraAddressBookGroupCapabilities");
  if (!pInfo) return zuLog.SetResult(E_INVALIDARG);
  // Like the report of the address book read, this one is filled by hand: the log speaks of
  // AddressBookGroup, without the Cap ending of the root element.
  static const HelperReport report = [] {
    HelperReport r;
    r.wsOperation = u"CVedraAddressBookCapHelper::GetVedraAddressBookGroupCapabilities";
    r.wsUnable = r.wsOperation + u" : Unable to access AddressBookGroup resource";
    r.wsDenied = r.wsOperation + u": E_ACCESSDENIED";
    r.wsNotSupplied = r.wsOperation + u" : E_SM_INFORMATIONNOTSUPPLIED";
    return r;
  }();
  VedraAddressBookGroupCapInfo& info = *pInfo;
  return zuLog.SetResult(ReadHelperDocument(
      m_pIXmlDocumentCache, Resources::AddrAddressBookGroupCap.TypeName(), report,
      [&info](ZuFaxXml::CZuFaxXml& document, HRESULT& hr) {
        const auto r = RequireElement(document.AddressBookGroupCap, "ZuFaxXml:: Missing AddressBookGroupCap");
        // All four group limits are lengths, including the one for the group type, which is the
        // length of its text and not a list of permitted types.
        Length(r.AddressBookID, info.AddressBookID, hr);
        Length(r.Name, info.Name, hr);
        Length(r.Notes, info.Notes, hr);
        Length(r.AddressBookGroupType, info.AddressBookGroupType, hr);
      }));
}

}  // namespace ZuDeviceModel
