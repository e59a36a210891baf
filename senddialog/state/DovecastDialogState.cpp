/*
 * Holds the send dialog's recipients and works out who is selected. Contacts come from three
 * lists, numbered 0 for the address book, 1 for recent faxes and 2 for speed dials, and from an
 * ad-hoc list of typed recipients. Ticks are kept per list as contact IDs, and
 * RebuildSelectedRecipientsList turns them and the ad-hoc entries into the selected list, so a
 * changed tick shows there only after a rebuild. Init comes first: it opens the address book and
 * loads the contacts. Later changes to the address book reach the list through ReloadFaxContacts.
 */
#include "senddialog/state/DovecastDialogState.h"

#include <algorithm>

#include "foundation/logging/Logging.h"
#include "platform/base/WideFormat.h"
#include "platform/base/WideParse.h"
#include "platform/registry/Registry.h"
#include "senddialog/addressbook/WindowsMAPI.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::DovecastBusinessLogicLib);

namespace ZuDovecastBusinessLogicLib {

namespace {

// Only A to Z change: the texts compared are numbers and names typed in any script.
std::u16string LowerAscii(std::u16string ws) {
  for (char16_t& c : ws)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return ws;
}

bool Contains(const std::vector<std::u16string>& keys, const std::u16string& wsKey) {
  return std::find(keys.begin(), keys.end(), wsKey) != keys.end();
}

// Adds a key only once, so that ticking a contact again does not enter it twice as a recipient.
void Check(std::vector<std::u16string>& keys, const std::u16string& wsKey) {
  if (!Contains(keys, wsKey)) keys.push_back(wsKey);
}

// Compares only the number that the contact's type points to, and any type but home or business
// fax fails. The text must agree apart from ASCII case: "555-0100" does not match "5550100". The
// caller passes the number already in lower case.
bool NumberMatches(const CFaxContact& contact, const std::u16string& wsLowerNumber) {
  if (contact.m_nFaxNumType == CFaxContact::kHomeFax) return LowerAscii(contact.m_wsHomeFax) == wsLowerNumber;
  if (contact.m_nFaxNumType == CFaxContact::kBusinessFax) return LowerAscii(contact.m_wsBusinessFax) == wsLowerNumber;
  return false;
}

// Takes a copy because FormatDisplayName works on the contact itself. The display name, "first
// last" or the company name may match; an empty company name cannot, as FindAndSelectName turns
// away empty input.
bool NameMatches(CFaxContact contact, const std::u16string& wsLowerName) {
  contact.FormatDisplayName();
  return LowerAscii(contact.m_wsDisplayName) == wsLowerName ||
         LowerAscii(contact.m_wsFirstName + u" " + contact.m_wsLastName) == wsLowerName ||
         LowerAscii(contact.m_wsCompanyName) == wsLowerName;
}

// Asks for the 64-bit registry view, even from a 32-bit process.
constexpr REGSAM kMailKeyAccess = KEY_READ | KEY_WOW64_64KEY;
constexpr const WCHAR* kMailClientsKey = u"Software\\Clients\\Mail";

// A mail client offers Extended MAPI when its key carries a readable "DLLPathEx" value.
bool HasExtendedMAPI(const std::u16string& wsClient) {
  const std::u16string wsKey = std::u16string(kMailClientsKey) + u"\\" + wsClient;
  HKEY hClient = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, wsKey.c_str(), 0, kMailKeyAccess, &hClient) != ERROR_SUCCESS) return false;
  bool bFound = false;
  DWORD cb = 0;
  // The first query has no buffer and only fetches the size; the second shows whether the value
  // can be read. Its content is not used.
  if (RegQueryValueExW(hClient, u"DLLPathEx", nullptr, nullptr, nullptr, &cb) == ERROR_SUCCESS) {
    // Rounds up to whole UTF-16 units, and the buffer gets one unit more: 7 bytes become 8, in a
    // buffer of 10.
    if (cb % 2) ++cb;
    std::vector<BYTE> data(cb + 2);
    bFound = RegQueryValueExW(hClient, u"DLLPathEx", nullptr, nullptr, data.data(), &cb) == ERROR_SUCCESS;
  }
  RegCloseKey(hClient);
  return bFound;
}

}  // namespace

CDovecastDialogState::CDovecastDialogState()
    : m_mapPageInitialized{{kMainPageFlag, false}, {kRecipientsPageFlag, false}, {kCoverPageFlag, false}} {}

CDovecastDialogState::~CDovecastDialogState() = default;

// The order matters: the cover-page names contain the language, and ReloadFaxContacts reads the
// opened address book. A failed opening is only logged, and the remaining steps still run.
void CDovecastDialogState::Init(LANGID wLanguageID) {
  ZU_LOG_FUNCTION_ARGS(u"ZuDovecastBusinessLogicLib::CDovecastDialogState::Init", u"language = %u", wLanguageID);
  m_wLanguageID = wLanguageID;
  m_AddressBook.OpenDefaultAddressBook();
  if (!m_AddressBook.IsOpened()) ZU_LOG(ZuLogging::kLogError, u"The Windows Address Book could not be opened.");
  ReloadFaxContacts();
  m_RecentFaxList.LoadRecentFaxContacts();
  InitializeCoverPageRelatedFileNames();
}

// The numbers must agree with CheckedKeysOf, since the two are used as a pair for the same list.
// Any other number gives null.
CFaxContactList* CDovecastDialogState::ListOf(DWORD nList) {
  switch (nList) {
    case 0: return &m_FaxContactList;
    case 1: return &m_RecentFaxList;
    case 2: return &m_SpeedDialList;
    default: return nullptr;
  }
}

std::vector<std::u16string>* CDovecastDialogState::CheckedKeysOf(DWORD nList) {
  switch (nList) {
    case 0: return &m_vCheckedFaxContacts;
    case 1: return &m_vCheckedRecentFaxes;
    case 2: return &m_vCheckedSpeedDials;
    default: return nullptr;
  }
}

// The first index stored for a title stays; a repeated title is ignored.
void CDovecastDialogState::AddToCurrentFaxContactsListLookup(std::u16string wsTitle, DWORD nIndex) {
  m_mapListTitles.emplace(std::move(wsTitle), nIndex);
}

// An unknown title is entered with 0 and gives 0, which the caller cannot tell from a title stored
// with that index.
DWORD CDovecastDialogState::LookupCurrentFaxContactsList(std::u16string wsTitle) {
  return m_mapListTitles.emplace(std::move(wsTitle), 0).first->second;
}

// Replaces all ticks of the list as given, without dropping duplicates; an unknown list number is
// ignored.
void CDovecastDialogState::SetCheckedItems(DWORD nList, std::vector<std::u16string> keys) {
  if (auto* pKeys = CheckedKeysOf(nList)) *pKeys = std::move(keys);
}

// For an unknown list number the caller's keys are left as they were.
void CDovecastDialogState::GetCheckedItems(DWORD nList, std::vector<std::u16string>& keys) {
  if (auto* pKeys = CheckedKeysOf(nList)) keys = *pKeys;
}

void CDovecastDialogState::RemoveCheckedItem(std::u16string wsKey, std::vector<std::u16string>& keys) {
  const auto it = std::find(keys.begin(), keys.end(), wsKey);
  if (it != keys.end()) keys.erase(it);
}

// Keeps numeric keys on their entries when one is inserted at nIndex: with nIndex 3, the keys 2,
// 3, 7 become 2, 4, 8. Text that is not a number reads as 0, so it changes only when nIndex is 0
// or less.
void CDovecastDialogState::AdjustCheckedItems(INT nIndex, std::vector<std::u16string>& keys) {
  for (std::u16string& wsKey : keys) {
    const LONGLONG nValue = wcstoll(wsKey.c_str(), nullptr, 10);
    if (nValue >= nIndex) wsKey = zu::FormatW(u"%I64d", nValue + 1);
  }
}

// The typed name goes whole into the last name and the number becomes the primary fax. The
// selected list is not touched until the next rebuild.
void CDovecastDialogState::AddRecipientToAdHocList(std::u16string wsName, std::u16string wsNumber) {
  CFaxContact contact;
  contact.m_wsLastName = std::move(wsName);
  contact.m_wsPrimaryFax = std::move(wsNumber);
  contact.m_nFaxNumType = CFaxContact::kPrimaryFax;
  contact.m_nSource = CFaxContact::kAdHoc;
  m_AdhocRecipientList.m_Contacts.push_back(contact);
  m_AdhocRecipientList.OrderPrimaryList();
}

bool CDovecastDialogState::GetAdhocRecipientByID(std::u16string wsID, CFaxContact& contact) {
  return m_AdhocRecipientList.GetFaxContactByID(std::move(wsID), contact);
}

// nPosition is matched as the recipient's secondary ID, and the source then tells where to remove
// it. A typed recipient is deleted from the ad-hoc list; the others only lose their tick and stay
// in their lists. The selected list itself keeps the entry until it is rebuilt.
void CDovecastDialogState::DeleteSelectedRecipient(DWORD nPosition) {
  if (m_SelectedRecipientList.m_Contacts.empty()) return;
  CFaxContact recipient;
  if (!m_SelectedRecipientList.GetFaxContactBySecondaryID(zu::FormatW(u"%u", nPosition), recipient)) return;
  switch (recipient.m_nSource) {
    case CFaxContact::kAdHoc: m_AdhocRecipientList.RemoveByID(recipient.m_wsContactID); break;
    case CFaxContact::kLocalAddressBook: RemoveCheckedItem(recipient.m_wsContactID, m_vCheckedFaxContacts); break;
    case CFaxContact::kRecent: RemoveCheckedItem(recipient.m_wsContactID, m_vCheckedRecentFaxes); break;
    case CFaxContact::kSpeedDial: RemoveCheckedItem(recipient.m_wsContactID, m_vCheckedSpeedDials); break;
    default: break;
  }
}

// Starts from nothing each time: typed recipients come first, then the ticked address-book
// contacts, recent faxes and speed dials, each in the order of their keys.
void CDovecastDialogState::RebuildSelectedRecipientsList() {
  auto& selected = m_SelectedRecipientList.m_Contacts;
  selected.clear();
  for (const CFaxContact& contact : m_AdhocRecipientList.m_Contacts) selected.push_back(contact);
  for (DWORD nList : {0u, 1u, 2u}) {
    for (const std::u16string& wsKey : *CheckedKeysOf(nList)) {
      CFaxContact contact;
      // A key whose contact is no longer in the list is passed over, but remains ticked.
      if (ListOf(nList)->GetFaxContactByID(wsKey, contact)) selected.push_back(contact);
    }
  }
  m_SelectedRecipientList.OrderSecondaryList();
}

// One recipient with a valid number is enough, even if others are invalid, and there must be
// something to send: a document, scanned files or a cover page. It reads the selected list, so
// that must be rebuilt beforehand.
bool CDovecastDialogState::HasValidSelectedRecipientsAndData() {
  const bool bRecipient = std::any_of(
      m_SelectedRecipientList.m_Contacts.begin(), m_SelectedRecipientList.m_Contacts.end(),
      [](const CFaxContact& contact) { return contact.IsValidFaxNumber(contact.m_nFaxNumType); });
  return bRecipient && (m_bHasDocument || !m_vScanFiles.empty() || !m_vCoverPageFiles.empty());
}

template <class Match>
bool CDovecastDialogState::FindAndSelect(Match match) {
  // Speed dials are searched ahead of recent faxes, so a contact found in both is ticked as a
  // speed dial. Only the first match is ticked, and one that was ticked already still counts as
  // found.
  for (DWORD nList : {0u, 2u, 1u}) {
    for (const CFaxContact& contact : ListOf(nList)->m_Contacts) {
      if (!match(contact)) continue;
      Check(*CheckedKeysOf(nList), contact.m_wsContactID);
      return true;
    }
  }
  return false;
}

bool CDovecastDialogState::FindAndSelectNumber(std::u16string wsNumber) {
  // An empty number would match the first contact whose home or business number is empty.
  if (wsNumber.empty()) return false;
  const std::u16string wsLower = LowerAscii(std::move(wsNumber));
  return FindAndSelect([&wsLower](const CFaxContact& contact) { return NumberMatches(contact, wsLower); });
}

bool CDovecastDialogState::FindAndSelectName(std::u16string wsName) {
  if (wsName.empty()) return false;
  const std::u16string wsLower = LowerAscii(std::move(wsName));
  return FindAndSelect([&wsLower](const CFaxContact& contact) { return NameMatches(contact, wsLower); });
}

bool CDovecastDialogState::GetFaxContactByID(std::u16string wsID, CFaxContact& contact) {
  return m_FaxContactList.GetFaxContactByID(std::move(wsID), contact);
}

// Looks in the address-book list only and needs an exact match of name, type and number, case
// included. The type picks the number field to compare; an unknown type finds nothing. On false,
// contact is left unchanged.
bool CDovecastDialogState::GetFaxContactByNameFaxNumAndFaxNumType(std::u16string wsDisplayName,
                                                                  std::u16string wsNumber, DWORD nFaxNumType,
                                                                  CFaxContact& contact) {
  for (const CFaxContact& candidate : m_FaxContactList.m_Contacts) {
    if (candidate.m_wsDisplayName != wsDisplayName || candidate.m_nFaxNumType != nFaxNumType) continue;
    const std::u16string* pNumber = nFaxNumType == CFaxContact::kHomeFax       ? &candidate.m_wsHomeFax
                                    : nFaxNumType == CFaxContact::kBusinessFax ? &candidate.m_wsBusinessFax
                                    : nFaxNumType == CFaxContact::kPrimaryFax  ? &candidate.m_wsPrimaryFax
                                                                               : nullptr;
    if (pNumber == nullptr || *pNumber != wsNumber) continue;
    contact = candidate;
    return true;
  }
  return false;
}

void CDovecastDialogState::FindFaxContactID(const CFaxContact& contact, std::u16string& wsID) {
  // Makes sure that no earlier ID survives when the search writes nothing.
  wsID.clear();
  m_FaxContactList.FindFaxContactID(contact, wsID);
}

// Writes to the address book only; m_FaxContactList shows the new contact after ReloadFaxContacts.
bool CDovecastDialogState::AddFaxContact(CFaxContact contact) {
  WindowsAddressBook::CAddressBookContactList contacts;
  contacts.m_ContactList.push_back(contact);
  return m_AddressBook.AddContacts(contacts) == S_OK;
}

bool CDovecastDialogState::SaveFaxContacts(std::list<CFaxContact> contacts) {
  WindowsAddressBook::CAddressBookContactList list;
  for (const CFaxContact& contact : contacts) list.m_ContactList.push_back(contact);
  return m_AddressBook.SaveEditedContacts(list) == S_OK;
}

// The outcome of the deletion is not passed on, and the loaded list still holds the contacts until
// a reload.
void CDovecastDialogState::RemoveFaxContacts(std::list<CFaxContact> contacts) {
  WindowsAddressBook::CAddressBookContactList list;
  for (const CFaxContact& contact : contacts) list.m_ContactList.push_back(contact);
  m_AddressBook.DeleteContacts(list);
}

// Leaves the ticked IDs alone; those that no longer resolve are passed over at the next rebuild.
void CDovecastDialogState::ReloadFaxContacts() {
  m_FaxContactList.LoadFaxContacts(m_AddressBook, m_wsHomeFaxLabel, m_wsBusinessFaxLabel);
}

// Scans the registry once and answers later calls from the stored result. The flag is cleared
// before the scan, so a failed opening is not tried again either.
bool CDovecastDialogState::IsMAPIImportSupported() {
  if (!m_bCheckMAPIImport) return m_bMAPIImportSupported;
  m_bCheckMAPIImport = false;
  HKEY hMail = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kMailClientsKey, 0, kMailKeyAccess, &hMail) != ERROR_SUCCESS) return false;
  for (DWORD dwIndex = 0;; ++dwIndex) {
    WCHAR szName[256];
    // Set anew in each round, because the call overwrites it with the length of the name. Key
    // names have at most 255 characters, so 256 leaves room for the terminator.
    DWORD cchName = 256;
    if (RegEnumKeyExW(hMail, dwIndex, szName, &cchName, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    if (HasExtendedMAPI(std::u16string(szName, cchName))) m_bMAPIImportSupported = true;
  }
  RegCloseKey(hMail);
  return m_bMAPIImportSupported;
}

// False covers a failed start of MAPI, a selection that did not return S_OK and a choice that the
// fax filter leaves empty. True means that contacts were passed to the address book and the list
// was reloaded; the result of AddContacts is not looked at.
bool CDovecastDialogState::ImportMAPIContacts(HWND hParent, std::u16string wsCaption) {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastDialogState::ImportMAPIContacts");
  WindowsAddressBook::CAddressBookContactList chosen;
  {
    WindowsMAPI::CWindowsMAPI mapi;
    if (!mapi.Initialize()) return false;
    const HRESULT hr = mapi.GetSelectedContacts(hParent, wsCaption, chosen);
    // Runs before hr is tested, so that MAPI is shut down whatever the selection returned.
    mapi.Uninitialize();
    if (hr != S_OK) return false;
  }
  WindowsAddressBook::CAddressBookContactList faxContacts;
  CFaxContactList::FilterFaxContacts(chosen, faxContacts);
  if (faxContacts.m_ContactList.empty()) return false;
  m_AddressBook.AddContacts(faxContacts);
  ReloadFaxContacts();
  return true;
}

bool CDovecastDialogState::GetSpeedDialContactByID(std::u16string wsID, CFaxContact& contact) {
  return m_SpeedDialList.GetFaxContactByID(std::move(wsID), contact);
}

// Hands out the live flag, so the caller can change it. An unknown page is entered as false.
bool& CDovecastDialogState::GetIsPageInitalized(INT nPage) { return m_mapPageInitialized[nPage]; }

void CDovecastDialogState::SetIsPageInitalized(INT nPage) { m_mapPageInitialized[nPage] = true; }

bool CDovecastDialogState::IsPageInitialized(INT nPage) const {
  // Uses find because operator[] would insert an unknown page and cannot be called on a const map.
  const auto it = m_mapPageInitialized.find(nPage);
  return it != m_mapPageInitialized.end() && it->second;
}

}  // namespace ZuDovecastBusinessLogicLib
