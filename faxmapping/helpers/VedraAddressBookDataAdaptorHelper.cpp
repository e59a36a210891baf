/*
 * Reads address books, their entries and the members of groups through the cache, and builds the
 * documents that add or edit books, contacts and groups. The two list reads clear the caller's
 * vector, check the other arguments, purge the document type and only then fetch, so a failed
 * purge ends the read without a fetch. While entries are walked, each group with a well-formed
 * UUID causes one more purge and fetch through AccessAddressBookGroup, which reports failure by
 * exception instead of by code. The payload methods share BuildPayload and differ in root element,
 * field order and the treatment of empty fields. No method here uses member data; cache or factory
 * comes in with each call.
 */
#include "faxmapping/helpers/VedraAddressBookDataAdaptorHelper.h"

#include <algorithm>
#include <limits>

#include "datamodel/resources/VedraResourceDescriptor.h"
#include "faxmapping/helpers/DataAdaptorHelper.h"
#include "foundation/logging/Logging.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::VEDRA_Fax);

namespace ZuDeviceModel {
namespace {

constexpr const char16_t* kClass = u"CVedraAddressBookDataAdaptorHelper::";

bool IsHex(char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }

// A missing element and an empty one both give an empty text. Code that has to tell them apart
// asks exists() itself, as the entry read does for the group type and the UUID.
template <class Member>
std::u16string TextOf(const Member& member) {
  return member.exists() ? member.first().GetValue() : std::u16string();
}

// The members a group document lists, at most TotalEntries when it is given as a number.
size_t MemberLimit(const ZuFaxXml::ns1::CAddressBookGroup& group) {
  // The largest size_t stands for "no limit". It is returned when the element is absent and when
  // its text is not a whole number, so an unreadable count never hides members.
  if (!group.TotalEntries.exists()) return std::numeric_limits<size_t>::max();
  const std::u16string text = group.TotalEntries.first().GetValue();
  // White space is cut from both ends first, then one sign is accepted. " +3 " gives 3, while "3
  // 4" has a space between digits and gives no limit.
  size_t i = 0, end = text.size();
  while (i < end && (text[i] == u' ' || text[i] == u'\t' || text[i] == u'\r' || text[i] == u'\n')) ++i;
  while (end > i && (text[end - 1] == u' ' || text[end - 1] == u'\t' || text[end - 1] == u'\r' || text[end - 1] == u'\n'))
    --end;
  bool negative = false;
  if (i < end && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  // Reached for an empty text, for white space alone and for a sign without digits.
  if (i == end) return std::numeric_limits<size_t>::max();
  size_t n = 0;
  for (; i < end; ++i) {
    if (text[i] < u'0' || text[i] > u'9') return std::numeric_limits<size_t>::max();
    // Digits stop being added once n has nine of them, which keeps n below 1000000000 and so
    // within a 32-bit size_t. "1234567890" gives 123456789. The loop still goes on to the end, so
    // a later character that is not a digit is noticed.
    if (n < 100000000) n = n * 10 + static_cast<size_t>(text[i] - u'0');
  }
  // A negative count allows no members: "-5" gives 0.
  return negative ? 0 : n;
}

// Takes only the four fields that a group's member list needs; the other fields of the contact
// keep their defaults.
VedraAddressBookContact MemberContact(const ZuFaxXml::ns1::CAddressBookContact& c) {
  VedraAddressBookContact contact;
  contact.UUID = TextOf(c.UUID);
  contact.Name = TextOf(c.Name);
  contact.EmailAddress = TextOf(c.EmailAddress);
  contact.FaxNumber = TextOf(c.FaxNumber);
  return contact;
}

// For an entry that is not a group. Without an AddressBookContact child the contact comes back
// with its defaults, and the entry is still listed. Unlike MemberContact it also reads UNCPath.
VedraAddressBookContact SingleContact(const ZuFaxXml::ns1::CAddressBookEntry& e) {
  VedraAddressBookContact contact;
  if (!e.AddressBookContact.exists()) return contact;
  const auto c = e.AddressBookContact.first();
  contact.UUID = TextOf(c.UUID);
  contact.Name = TextOf(c.Name);
  contact.FaxNumber = TextOf(c.FaxNumber);
  contact.EmailAddress = TextOf(c.EmailAddress);
  contact.UNCPath = TextOf(c.UNCPath);
  return contact;
}

// An empty text leaves the element out altogether. In an edit payload this means that an emptied
// field is not mentioned, which is different from sending it with an empty value.
template <class Member>
void AppendIfSet(Member& member, const std::u16string& text) {
  if (!text.empty()) member.append().SetTextValue(text);
}

// The contact's fields after its names and numbers, the same in both contact payloads.
void AppendContactTail(ZuFaxXml::ns1::CAddressBookContact& root, const VedraAddressBookContact& c) {
  AppendIfSet(root.PhoneNumber, c.PhoneNumber);
  AppendIfSet(root.Organization, c.Organization);
  AppendIfSet(root.OrganizationUnit, c.OrganizationUnit);
  AppendIfSet(root.City, c.City);
  AppendIfSet(root.Country, c.Country);
  AppendIfSet(root.AddressBookFolderType, c.AddressBookFolderType);
  // Written in every contact payload, since a bool has no "not set" state; the texts around it
  // appear only when they are not empty.
  root.UseAuthenticationSettings.append().SetTextValue(c.UseAuthenticationSettings ? u"true" : u"false");
  AppendIfSet(root.UserName, c.UserName);
  AppendIfSet(root.Password, c.Password);
  AppendIfSet(root.DomainName, c.DomainName);
  AppendIfSet(root.UNCPath, c.UNCPath);
  AppendIfSet(root.ServerName, c.ServerName);
  // Port 0 counts as not set and is left out.
  if (c.Port != 0) root.Port.append().SetUIntValue(c.Port);
  AppendIfSet(root.Notes, c.Notes);
}

// A payload over the shared steps; here a new document without its root is a failure (0x83E8E8EA).
template <class RootMember, class Build>
HRESULT BuildPayload(IXmlDocumentFactory* pFactory, const VedraResourceDescriptor& type, const PayloadReport& report,
                     IXmlDocument** ppDocument, RootMember root, Build&& build) {
  // Tells whether the builder ran to its end. It is set after build returns, so it stays false
  // when the callback is not called and when build throws.
  bool bBuilt = false;
  HRESULT hr = BuildHelperPayload(pFactory, type.TypeName(), report, ppDocument, root, [&](auto& element) {
    build(element);
    bBuilt = true;
  });
  // Success without a built root would hand the caller a document with nothing in it. The caller's
  // reference is given up and the pointer set to null before the code is changed, so that a
  // failure never comes with a document the caller would have to release.
  if (SUCCEEDED(hr) && !bBuilt) {
    (*ppDocument)->Dispose();
    *ppDocument = nullptr;
    hr = ZU_E_SM_INFORMATIONNOTSUPPLIED;
  }
  return hr;
}

PayloadReport Report(const char16_t* pszOperation) { return MakePayloadReport(kClass + std::u16string(pszOperation)); }

// A list read's purge; false (with both lines logged) when it failed.
HRESULT Purge(IXmlDocumentCache* pCache, const VedraResourceDescriptor& type, const HelperReport& report) {
  // The failure is logged here with its code and also returned, because callers must not go on to
  // fetch. The list reads then log their own line and return the code; AccessAddressBookGroup
  // turns it into an exception.
  const HRESULT hr = pCache->PurgeDocument(type.TypeName(), false);
  if (FAILED(hr)) LogHelperCode(ZuLogging::kLogError, report.wsPurgeFailed, hr);
  return hr;
}

// Starts from the shared list report and changes three of its fields. Both list reads get the same
// wsUnable text, which names AddressBooks even for entries; the operation name is what tells their
// reports apart.
HelperReport AddressBookReport(const char16_t* pszOperation, const char16_t* pszPurged) {
  HelperReport report = ListReaderReport(kClass + std::u16string(pszOperation), pszPurged);
  report.wsUnable = u"Unable to retrieve AddressBooks resource";
  report.wsDenied.clear();  // an empty answer is not logged
  report.hrMissing = E_ACCESSDENIED;
  return report;
}

}  // namespace

// Accepts the 8-4-4-4-12 form only: 36 characters, dashes at positions 8, 13, 18 and 23 counted
// from 0, and hex digits of either case elsewhere. Braces or missing dashes fail on the length.
// What passes can stand in a URL path as it is, without escaping.
bool IsVedraAddressBookUuid(const std::u16string& wsUuid) {
  if (wsUuid.size() != 36) return false;
  for (size_t i = 0; i < wsUuid.size(); ++i) {
    const bool bDash = i == 8 || i == 13 || i == 18 || i == 23;
    if (bDash ? wsUuid[i] != u'-' : !IsHex(wsUuid[i])) return false;
  }
  return true;
}

// The refused characters would change the shape of the URL: a slash starts a new path level, a
// question mark the query, a hash sign the fragment and a percent sign an escape. Spaces and
// control characters are refused as well. "a/b" fails; an empty segment passes, because the
// entries read may be called without one.
bool IsVedraAddressBookSegment(const std::u16string& wsSegment) {
  for (char16_t c : wsSegment)
    if (c <= 0x20 || c == 0x7F || c == u'/' || c == u'?' || c == u'#' || c == u'%') return false;
  return true;
}

CVedraAddressBookDataAdaptorHelper::CVedraAddressBookDataAdaptorHelper() {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CVedraAddressBookDataAdaptorHelper::CVedraAddressBookDataAdaptorHelper");
}

CVedraAddressBookDataAdaptorHelper::~CVedraAddressBookDataAdaptorHelper() {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CVedraAddressBookDataAdaptorHelper::~CVedraAddressBookDataAdaptorHelper");
}

HRESULT CVedraAddressBookDataAdaptorHelper::GetVEDRAAddressBookListFromDevice(std::vector<VedraAddressBook>* pBooks,
                                                                              IXmlDocumentCache* pCache) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CVedraAddressBookDataAdaptorHelper::GetVEDRAAddressBookListFromDevice");
  if (!pBooks) return zuLog.SetResult(E_POINTER);
  // Cleared before the cache is checked, so every failure from here on leaves no books of an
  // earlier read in the vector.
  pBooks->clear();
  if (!pCache) return zuLog.SetResult(E_UNEXPECTED);
  static const HelperReport report = AddressBookReport(u"GetVEDRAAddressBookListFromDevice", u"AddressBooks");
  const VedraResourceDescriptor& type = Resources::AddrAddressBooks;
  // The purge comes before the fetch so that the list is not answered from a document cached
  // earlier.
  HRESULT hr = Purge(pCache, type, report);
  if (FAILED(hr)) {
    LogHelperLine(ZuLogging::kLogError, report.wsUnable);
    return zuLog.SetResult(hr);
  }
  const std::u16string wsType = type.TypeName();
  hr = ReadFetchedDocument(
      [&](IXmlDocument** ppDocument) { return pCache->GetDocument(wsType, ppDocument, nullptr, true); }, report,
      [&](ZuFaxXml::CZuFaxXml& document, HRESULT& result) {
        const auto root = RequireElement(document.AddressBooks, "ZuFaxXml::CAddressBooks");
        // Set as soon as the root is there and not by the first book, so a device without address
        // books gives success and an empty list.
        result = S_OK;
        pBooks->reserve(root.AddressBook.count());
        for (const auto& b : root.AddressBook.all()) {
          // Only the UUID and the name are read; PIN and type keep their defaults. A book that
          // lacks either element is still listed, with an empty text.
          VedraAddressBook book;
          book.UUID = TextOf(b.UUID);
          book.AddressBookName = TextOf(b.AddressBookName);
          pBooks->push_back(std::move(book));
        }
      });
  return zuLog.SetResult(hr);
}

HRESULT CVedraAddressBookDataAdaptorHelper::GetVEDRAAddressBookEntries(std::u16string wsBookUuid,
                                                                       std::vector<VedraAddressBookEntry>* pEntries,
                                                                       IXmlDocumentCache* pCache,
                                                                       std::u16string wsTrailingSegment) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CVedraAddressBookDataAdaptorHelper::GetVEDRAAddressBookEntries");
  if (!pEntries) return zuLog.SetResult(E_POINTER);
  pEntries->clear();
  // Both texts become part of the URL below, so they are checked before anything is purged or
  // fetched. The check also precedes the one for the cache: a malformed UUID with a null cache
  // gives E_INVALIDARG, not E_UNEXPECTED.
  if (!IsVedraAddressBookUuid(wsBookUuid) || !IsVedraAddressBookSegment(wsTrailingSegment)) {
    ZU_LOG(ZuLogging::kLogError, u"CVedraAddressBookDataAdaptorHelper::GetVEDRAAddressBookEntries: refused a UUID "
                                 u"or path segment that may not enter a URL");
    return zuLog.SetResult(E_INVALIDARG);
  }
  if (!pCache) return zuLog.SetResult(E_UNEXPECTED);
  static const HelperReport report = AddressBookReport(u"GetVEDRAAddressBookEntries", u"AddressBookEntries");
  const VedraResourceDescriptor& type = Resources::AddrAddressBookEntries;
  HRESULT hr = Purge(pCache, type, report);
  // For a book UUID U and the segment "x" the path is the type's URI followed by /U/Entries/x.
  // With an empty segment it ends in the slash after Entries.
  const std::u16string wsUrl = type.Uri() + u"/" + wsBookUuid + u"/Entries/" + wsTrailingSegment;
  if (FAILED(hr)) {
    LogHelperLine(ZuLogging::kLogError, report.wsUnable);
    return zuLog.SetResult(hr);
  }
  const std::u16string wsType = type.TypeName();
  hr = ReadFetchedDocument(
      [&](IXmlDocument** ppDocument) { return pCache->GetDocument(wsType, wsUrl, ppDocument, nullptr); }, report,
      [&](ZuFaxXml::CZuFaxXml& document, HRESULT& result) {
        const auto root = RequireElement(document.AddressBookEntries, "ZuFaxXml::CAddressBookEntries");
        result = S_OK;
        pEntries->reserve(root.AddressBookEntry.count());
        for (const auto& e : root.AddressBookEntry.all()) {
          VedraAddressBookEntry entry;
          entry.UUID = TextOf(e.UUID);
          entry.Name = TextOf(e.Name);
          entry.AddressBookGroupType = TextOf(e.AddressBookGroupType);
          // An entry is a single contact only when its group type is present and exactly "none".
          // Another text, another case or a missing element makes it a group.
          const bool bNone = e.AddressBookGroupType.exists() && entry.AddressBookGroupType == u"none";
          if (bNone) {
            entry.Contact = SingleContact(e);
          } else {
            entry.IsGroup = true;
            entry.Group.Contacts.clear();
            // A group without UUID, or with one that may not enter a URL, is kept without members.
            if (e.UUID.exists() && IsVedraAddressBookUuid(entry.UUID)) {
              // One purge and one fetch for each group. An exception from here leaves the loop:
              // this entry and those after it are not added, while the entries already pushed stay
              // in the caller's vector.
              const auto group = AccessAddressBookGroup(entry.UUID, pCache);
              const size_t limit = MemberLimit(group);
              auto& members = entry.Group.Contacts;
              for (const auto& c : group.AddressBookContact.all()) {
                // The limit counts the members kept, not the contacts listed. With TotalEntries 2
                // and the contacts A, A, B, the second A is skipped, the size is still 1, and B is
                // taken as the second member. A limit of 0 stops before the first contact.
                if (members.size() >= limit) break;
                // Contacts without a UUID are never treated as repeats, since an empty UUID
                // identifies nobody; each of them is kept until the limit is reached.
                VedraAddressBookContact member = MemberContact(c);
                // A contact the device lists twice is one member.
                const bool bRepeated = !member.UUID.empty() &&
                                       std::any_of(members.begin(), members.end(),
                                                   [&](const auto& m) { return m.UUID == member.UUID; });
                if (!bRepeated) members.push_back(std::move(member));
              }
            } else if (e.UUID.exists()) {
              ZU_LOG(ZuLogging::kLogError, u"CVedraAddressBookDataAdaptorHelper::GetVEDRAAddressBookEntries: a "
                                           u"group UUID of the device may not enter a URL; not fetched");
            }
          }
          pEntries->push_back(std::move(entry));
        }
      });
  return zuLog.SetResult(hr);
}

// Returns the element itself, so there is no room for a result code and each failure is an
// exception. Callers must be ready to catch it or to run inside a reader that does.
ZuFaxXml::ns1::CAddressBookGroup CVedraAddressBookDataAdaptorHelper::AccessAddressBookGroup(std::u16string wsGroupUuid,
                                                                                            IXmlDocumentCache* pCache) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CVedraAddressBookDataAdaptorHelper::AccessAddressBookGroup");
  static const HelperReport report = AddressBookReport(u"AccessAddressBookGroup", u"AddressBookGroup");
  const VedraResourceDescriptor& type = Resources::AddrAddressBookGroup;
  // The UUID is checked here too, although the entry read has already done so, because it goes
  // into the URL a few lines below.
  if (!pCache || !IsVedraAddressBookUuid(wsGroupUuid))
    throw CXmlNotAccessibleException("ZuFaxXml:: Missing CaddressBookGroup");
  HRESULT hr = Purge(pCache, type, report);
  const std::u16string wsUrl = type.Uri() + u"/" + wsGroupUuid;
  IXmlDocument* pDocument = nullptr;
  // Skipped after a failed purge; pDocument is then still null and the failure branch below
  // throws.
  if (SUCCEEDED(hr)) hr = pCache->GetDocument(type.TypeName(), wsUrl, &pDocument, nullptr);
  if (FAILED(hr)) {
    // A failed fetch may still have set the pointer, so the reference is released before the
    // throw.
    if (pDocument) pDocument->Dispose();
    throw CXmlNotAccessibleException("ZuFaxXml:: Missing CaddressBookGroup");
  }
  // A fetch can report success without giving a document; this is treated as a missing group, with
  // a text of its own.
  if (!pDocument) throw CXmlNotAccessibleException("ZuFaxXml::ns1::CaddressBookGroup");
  ZuFaxXml::CZuFaxXml document;
  try {
    IXmlDocument::GetDocument(pDocument, document);
  } catch (...) {
    // Without this the reference would be lost when the conversion throws. The bare throw passes
    // the same exception on.
    pDocument->Dispose();
    throw;
  }
  pDocument->Dispose();  // the copy keeps the tree
  // Comes after the release, so a document without the group element throws with no reference
  // outstanding.
  return RequireElement(document.AddressBookGroup, "ZuFaxXml::ns1::CaddressBookGroup");
}

HRESULT CVedraAddressBookDataAdaptorHelper::GetAddNewVedraAddressBookPayload(IXmlDocumentFactory* pFactory,
                                                                             const VedraAddressBook& book,
                                                                             IXmlDocument** ppDocument) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CVedraAddressBookDataAdaptorHelper::GetAddNewVedraAddressBookPayload");
  // The shared report is used except for the factory text, which names the operation a little
  // differently. The text carries one %ld for the code, so a changed text has to keep it.
  static const PayloadReport report = [] {
    PayloadReport r = Report(u"GetAddNewVedraAddressBookPayload");
    r.wsNoFactory = u"CVedraAddressBookDataAdaptorHelper::GetAddNewAddressBookPayload::InitializeFactory failed %ld";
    return r;
  }();
  return zuLog.SetResult(BuildPayload(pFactory, Resources::AddrAddressBooks, report, ppDocument,
                                      &ZuFaxXml::CZuFaxXml::AddressBooks, [&](ZuFaxXml::ns1::CAddressBooks& root) {
                                        auto b = root.AddressBook.append();
                                        // The PIN stands before the type here and after it in the
                                        // edit payload, and the calls decide the order of the
                                        // elements. The book's UUID is written in neither
                                        // document.
                                        AppendIfSet(b.AddressBookName, book.AddressBookName);
                                        AppendIfSet(b.PIN, book.PIN);
                                        AppendIfSet(b.AddressBookType, book.AddressBookType);
                                      }));
}

HRESULT CVedraAddressBookDataAdaptorHelper::GetEditAVedraAddressBookPayload(IXmlDocumentFactory* pFactory,
                                                                            const VedraAddressBook& book,
                                                                            IXmlDocument** ppDocument) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CVedraAddressBookDataAdaptorHelper::GetEditAVedraAddressBookPayload");
  static const PayloadReport report = Report(u"GetEditAVedraAddressBookPayload");
  return zuLog.SetResult(BuildPayload(pFactory, Resources::AddrAddressBooks, report, ppDocument,
                                      &ZuFaxXml::CZuFaxXml::AddressBooks, [&](ZuFaxXml::ns1::CAddressBooks& root) {
                                        // The edited book is again an appended AddressBook child
                                        // of a fresh root. An empty name, type or PIN is left out,
                                        // so this document cannot ask for one of them to be
                                        // emptied.
                                        auto b = root.AddressBook.append();
                                        AppendIfSet(b.AddressBookName, book.AddressBookName);
                                        AppendIfSet(b.AddressBookType, book.AddressBookType);
                                        AppendIfSet(b.PIN, book.PIN);
                                      }));
}

HRESULT CVedraAddressBookDataAdaptorHelper::GetAddNewVedraAddressBookContactPayload(
    IXmlDocumentFactory* pFactory, const VedraAddressBookContact& c, IXmlDocument** ppDocument) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CVedraAddressBookDataAdaptorHelper::GetAddNewVedraAddressBookContactPayload");
  static const PayloadReport report = Report(u"GetAddNewVedraAddressBookContactPayload");
  return zuLog.SetResult(BuildPayload(pFactory, Resources::AddrAddressBookContact, report, ppDocument,
                                      &ZuFaxXml::CZuFaxXml::AddressBookContact,
                                      [&](ZuFaxXml::ns1::CAddressBookContact& root) {
                                        // E-mail comes before the fax number and the last name
                                        // before the first; the edit payload has both pairs the
                                        // other way round. Everything after the names comes from
                                        // AppendContactTail, so a field added there appears in
                                        // both documents.
                                        AppendIfSet(root.AddressBookID, c.AddressBookID);
                                        AppendIfSet(root.Name, c.Name);
                                        AppendIfSet(root.EmailAddress, c.EmailAddress);
                                        AppendIfSet(root.FaxNumber, c.FaxNumber);
                                        AppendIfSet(root.LastName, c.LastName);
                                        AppendIfSet(root.FirstName, c.FirstName);
                                        AppendContactTail(root, c);
                                      }));
}

HRESULT CVedraAddressBookDataAdaptorHelper::GetEditAVedraAddressBookContactPayload(
    IXmlDocumentFactory* pFactory, const VedraAddressBookContact& c, IXmlDocument** ppDocument) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CVedraAddressBookDataAdaptorHelper::GetEditAVedraAddressBookContactPayload");
  static const PayloadReport report = Report(u"GetEditAVedraAddressBookContactPayload");
  return zuLog.SetResult(BuildPayload(pFactory, Resources::AddrAddressBookContact, report, ppDocument,
                                      &ZuFaxXml::CZuFaxXml::AddressBookContact,
                                      [&](ZuFaxXml::ns1::CAddressBookContact& root) {
                                        // Names the address book by its ID but does not write the
                                        // contact's own UUID, so the document alone does not say
                                        // which contact is edited.
                                        AppendIfSet(root.AddressBookID, c.AddressBookID);
                                        AppendIfSet(root.Name, c.Name);
                                        AppendIfSet(root.FaxNumber, c.FaxNumber);
                                        AppendIfSet(root.EmailAddress, c.EmailAddress);
                                        AppendIfSet(root.FirstName, c.FirstName);
                                        AppendIfSet(root.LastName, c.LastName);
                                        AppendContactTail(root, c);
                                      }));
}

HRESULT CVedraAddressBookDataAdaptorHelper::GetCreateNewVedraAddressBookGroupPayload(
    IXmlDocumentFactory* pFactory, const VedraAddressBookGroup& group, IXmlDocument** ppDocument) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CVedraAddressBookDataAdaptorHelper::GetCreateNewVedraAddressBookGroupPayload");
  static const PayloadReport report = Report(u"GetCreateNewVedraAddressBookGroupPayload");
  return zuLog.SetResult(BuildPayload(pFactory, Resources::AddrAddressBookGroup, report, ppDocument,
                                      &ZuFaxXml::CZuFaxXml::AddressBookGroup,
                                      [&](ZuFaxXml::ns1::CAddressBookGroup& root) {
                                        AppendIfSet(root.AddressBookID, group.AddressBookID);
                                        AppendIfSet(root.Name, group.Name);
                                        AppendIfSet(root.Notes, group.Notes);
                                        // Appended even for a group without contacts, which then
                                        // has an empty AddMembers element. The members come from
                                        // group.Contacts, of which only the UUID is used;
                                        // group.AddMembers is not read here.
                                        auto add = root.AddMembers.append();
                                        for (const auto& contact : group.Contacts)
                                          add.ContactUUID.append().SetTextValue(contact.UUID);
                                      }));
}

HRESULT CVedraAddressBookDataAdaptorHelper::GetEditAVedraAddressBookGroupPayload(IXmlDocumentFactory* pFactory,
                                                                                 const VedraAddressBookGroup& group,
                                                                                 IXmlDocument** ppDocument) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CVedraAddressBookDataAdaptorHelper::GetEditAVedraAddressBookGroupPayload");
  static const PayloadReport report = Report(u"GetEditAVedraAddressBookGroupPayload");
  return zuLog.SetResult(BuildPayload(pFactory, Resources::AddrAddressBookGroup, report, ppDocument,
                                      &ZuFaxXml::CZuFaxXml::AddressBookGroup,
                                      [&](ZuFaxXml::ns1::CAddressBookGroup& root) {
                                        // Name and Notes are written even when empty, unlike in
                                        // the create payload. A caller that changes only the
                                        // members must therefore fill in the current name and
                                        // notes as well.
                                        root.Name.append().SetTextValue(group.Name);
                                        root.Notes.append().SetTextValue(group.Notes);
                                        // Members are given as changes and not as a full list:
                                        // group.Contacts is ignored, and both elements are present
                                        // even when empty. Adding A and removing nobody gives
                                        // AddMembers with one ContactUUID and an empty
                                        // RemoveMembers.
                                        auto add = root.AddMembers.append();
                                        for (const auto& uuid : group.AddMembers) add.ContactUUID.append().SetTextValue(uuid);
                                        auto remove = root.RemoveMembers.append();
                                        for (const auto& uuid : group.RemoveMembers)
                                          remove.ContactUUID.append().SetTextValue(uuid);
                                      }));
}

}  // namespace ZuDeviceModel
