/*
 * Keeps a list of fax contacts and fills it from the local address book, from the recent-faxes
 * file or from speed dials handed in one at a time. Both loads empty m_Contacts first, while
 * AppendSpeedDial adds to what is there. Entries are found by a primary or a secondary ID, and the
 * two Order methods renumber these from zero by list position. An ID kept by a caller can
 * therefore mean another entry after a load or a renumbering. AddRecentFaxContact changes only the
 * list in memory; SaveRecentFaxContacts writes it to disk.
 */
#include "senddialog/addressbook/FaxContactList.h"

#include "foundation/logging/Logging.h"
#include "foundation/utils/FileUtils.h"
#include "foundation/utils/PathUtils.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::DovecastBusinessLogicLib);

namespace ZuDovecastBusinessLogicLib {

// Takes digits from the low end and puts each in front, so 42 grows from "2" to "42". The test
// comes after the first pass so that 0 yields "0" and not an empty text.
std::u16string CFaxContactList::Decimal(DWORD n) {
  std::u16string s;
  do s.insert(s.begin(), static_cast<char16_t>(u'0' + n % 10));
  while ((n /= 10) != 0);
  return s;
}

void CFaxContactList::LoadFaxContacts(WindowsAddressBook::CWindowsAddressBook& addressBook,
                                      const std::u16string& wsHomeLabel, const std::u16string& wsBusinessLabel) {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CFaxContactList::LoadFaxContacts");
  m_Contacts.clear();
  WindowsAddressBook::CAddressBookContactList contacts;
  if (addressBook.GetAllContacts(contacts) != S_OK) {
    ZU_LOG(ZuLogging::kLogError, u"CDovecastDialogState::LoadFaxContacts - Failed to get the local contacts.");
    return;
  }
  DWORD n = 0;
  for (const CAddressBookContact& contact : contacts.m_ContactList) {
    CFaxContact fax;
    fax = contact;
    fax.m_wsHomeLabel = wsHomeLabel;
    fax.m_wsBusinessLabel = wsBusinessLabel;
    fax.m_nSource = CFaxContact::kLocalAddressBook;
    const bool bHome = fax.IsValidFaxNumber(CFaxContact::kHomeFax);
    const bool bBusiness = fax.IsValidFaxNumber(CFaxContact::kBusinessFax);
    // A contact with both numbers becomes two entries that name each other as twins: with n at 3,
    // home gets "3", business gets "4", and the next entry gets "5". A contact with neither number
    // gets no entry and uses up no ID.
    if (bHome && bBusiness) {
      CFaxContact home(fax), business(fax);
      home.m_nFaxNumType = CFaxContact::kHomeFax;
      business.m_nFaxNumType = CFaxContact::kBusinessFax;
      home.m_wsContactID = Decimal(n);
      business.m_wsContactID = Decimal(n + 1);
      home.m_wsTwinID = business.m_wsContactID;
      business.m_wsTwinID = home.m_wsContactID;
      m_Contacts.push_back(home);
      m_Contacts.push_back(business);
      n += 2;
    } else if (bHome || bBusiness) {
      fax.m_nFaxNumType = bHome ? CFaxContact::kHomeFax : CFaxContact::kBusinessFax;
      fax.m_wsContactID = Decimal(n++);
      m_Contacts.push_back(fax);
    }
  }
}

void CFaxContactList::FilterFaxContacts(const WindowsAddressBook::CAddressBookContactList& source,
                                        WindowsAddressBook::CAddressBookContactList& out) {
  // The source must be a different object from out, as this would empty it before it is read.
  out.m_ContactList.clear();
  for (const CAddressBookContact& contact : source.m_ContactList) {
    CFaxContact fax;
    fax = contact;
    if (fax.IsValidFaxNumber(CFaxContact::kPrimaryFax) || fax.IsValidFaxNumber(CFaxContact::kHomeFax) ||
        fax.IsValidFaxNumber(CFaxContact::kBusinessFax))
      out.m_ContactList.push_back(contact);
  }
}

bool CFaxContactList::GetFaxContactByID(std::u16string wsID, CFaxContact& out) const {
  // The first match wins; on a miss out stays untouched, so the result must be tested.
  for (const CFaxContact& contact : m_Contacts) {
    if (contact.m_wsContactID == wsID) {
      out = contact;
      return true;
    }
  }
  return false;
}

bool CFaxContactList::GetFaxContactBySecondaryID(std::u16string wsID, CFaxContact& out) const {
  for (const CFaxContact& contact : m_Contacts) {
    if (contact.m_wsSecondaryID == wsID) {
      out = contact;
      return true;
    }
  }
  return false;
}

void CFaxContactList::FindFaxContactID(const CFaxContact& contact, std::u16string& wsID) const {
  // An empty ID after the call tells the caller that no entry equals the contact.
  wsID.clear();
  for (const CFaxContact& element : m_Contacts) {
    if (element == contact) {
      wsID = element.m_wsContactID;
      return;
    }
  }
}

void CFaxContactList::RemoveByID(std::u16string wsID) {
  for (auto it = m_Contacts.begin(); it != m_Contacts.end(); ++it) {
    if (it->m_wsContactID == wsID) {
      // Erasing invalidates the iterator, so the loop must end here. The other entries keep their
      // IDs, which leaves a gap until OrderPrimaryList runs.
      m_Contacts.erase(it);
      return;
    }
  }
}

void CFaxContactList::OrderPrimaryList() {
  DWORD n = 0;
  for (CFaxContact& contact : m_Contacts) contact.m_wsContactID = Decimal(n++);
}

void CFaxContactList::OrderSecondaryList() {
  DWORD n = 0;
  for (CFaxContact& contact : m_Contacts) contact.m_wsSecondaryID = Decimal(n++);
}

std::u16string CFaxContactList::RecentFaxesPath() {
  const std::u16string wsFolder = ZuUtils::CPathUtils::GetZuwerkDataDirectory(false, true) + u"\\Fax\\RecentFaxes";
  // The folder is made for loading as well as for saving; an empty path tells both callers that
  // this failed.
  if (FAILED(ZuUtils::CPathUtils::CreatePathHierarchy(wsFolder))) return {};
  return wsFolder + u"\\RecentFaxes.dat";
}

bool CFaxContactList::LoadRecentFaxContacts() {
  ZU_LOG_BOOL_FUNCTION(u"ZuDovecastBusinessLogicLib::CFaxContactList::LoadRecentFaxContacts");
  m_Contacts.clear();
  const std::u16string wsPath = RecentFaxesPath();
  if (wsPath.empty()) return zuLog.Return(false);
  ZU_LOG(ZuLogging::kLogInfo, u"Checking for the Recent Faxes Data File. %s", wsPath.c_str());
  // A missing file is only logged, as is a failed load below: the method returns false only when
  // there is no path, so true does not mean that contacts were read.
  if (!ZuUtils::CFileUtils::FileExists(wsPath)) ZU_LOG(ZuLogging::kLogInfo, u"File doesn't exist. No recent faxes.");
  WindowsAddressBook::CAddressBookContactList contacts;
  if (contacts.LoadContactListFromFile(wsPath) != S_OK)
    ZU_LOG(ZuLogging::kLogError, u"Error while loading recent faxes.");
  else
    ZU_LOG(ZuLogging::kLogInfo, u"Recent Faxes sucessfully loaded.");
  for (const CAddressBookContact& contact : contacts.m_ContactList) {
    CFaxContact fax;
    fax = contact;
    fax.m_nFaxNumType = CFaxContact::kNotChosen;
    fax.m_nSource = CFaxContact::kRecent;
    fax.ChooseDefaultFaxNumType();
    m_Contacts.push_back(fax);
  }
  return zuLog.Return(true);
}

bool CFaxContactList::SaveRecentFaxContacts() {
  ZU_LOG_BOOL_FUNCTION(u"ZuDovecastBusinessLogicLib::CFaxContactList::SaveRecentFaxContacts");
  WindowsAddressBook::CAddressBookContactList contacts;
  // Taken by reference, because the chosen number type is stored in the list itself; blanking a
  // number below touches only the copy that goes to the file.
  for (CFaxContact& element : m_Contacts) {
    element.ChooseDefaultFaxNumType();
    CAddressBookContact copy(element);
    // Only the number the fax went to is kept, so that loading chooses it again.
    if (!copy.m_wsHomeFax.empty() && !copy.m_wsBusinessFax.empty()) {
      if (element.m_nFaxNumType == CFaxContact::kHomeFax) copy.m_wsBusinessFax.clear();
      else if (element.m_nFaxNumType == CFaxContact::kBusinessFax) copy.m_wsHomeFax.clear();
    }
    contacts.m_ContactList.push_back(copy);
  }
  const std::u16string wsPath = RecentFaxesPath();
  if (wsPath.empty()) return zuLog.Return(false);
  if (contacts.SaveContactListToFile(wsPath) != S_OK)
    ZU_LOG(ZuLogging::kLogError, u"Error while saving recent faxes.");
  else
    ZU_LOG(ZuLogging::kLogInfo, u"Recent Faxes sucessfully saved.");
  return zuLog.Return(true);
}

void CFaxContactList::AddRecentFaxContact(const CFaxContact& contact) {
  m_Contacts.push_front(contact);
  // Just one entry was added, so dropping the oldest one is enough to restore the limit. The
  // renumbering then makes the newest fax "0".
  if (m_Contacts.size() > kMaxRecentFaxContacts) m_Contacts.pop_back();
  OrderPrimaryList();
}

void CFaxContactList::AppendSpeedDial(DWORD nID, const std::u16string& wsSecondaryID, const std::u16string& wsName,
                                      const std::u16string& wsNumber) {
  CFaxContact contact;
  contact.m_wsContactID = Decimal(nID);
  contact.m_wsSecondaryID = wsSecondaryID;
  contact.m_wsFirstName = wsName;
  // The single number goes into the home field, and the type set next must name that same field.
  contact.m_wsHomeFax = wsNumber;
  contact.m_nFaxNumType = CFaxContact::kHomeFax;
  contact.m_nSource = CFaxContact::kSpeedDial;
  m_Contacts.push_back(contact);
}

}  // namespace ZuDovecastBusinessLogicLib
