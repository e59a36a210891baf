#pragma once
// The lists of recipients the send dialog offers: the Windows Address Book's contacts (one element per valid
// fax number), the recent recipients (RecentFaxes.dat in the per-user data folder's Fax\RecentFaxes, at most
// 100) and the device's speed dials. Every load numbers its elements itself.
#include <list>
#include <map>
#include <string>
#include <vector>

#include "printpath/settings/FaxContact.h"
#include "senddialog/addressbook/WindowsAddressBook.h"

namespace ZuDovecastBusinessLogicLib {

class CFaxContactList {
 public:
  static constexpr size_t kMaxRecentFaxContacts = 100;

  void LoadFaxContacts(WindowsAddressBook::CWindowsAddressBook& addressBook, const std::u16string& wsHomeLabel,
                       const std::u16string& wsBusinessLabel);
  // Keeps the contacts that have a valid primary, home or business fax number.
  static void FilterFaxContacts(const WindowsAddressBook::CAddressBookContactList& source,
                                WindowsAddressBook::CAddressBookContactList& out);
  bool GetFaxContactByID(std::u16string wsID, CFaxContact& out) const;
  bool GetFaxContactBySecondaryID(std::u16string wsID, CFaxContact& out) const;
  void FindFaxContactID(const CFaxContact& contact, std::u16string& wsID) const;
  void RemoveByID(std::u16string wsID);
  void OrderPrimaryList();
  void OrderSecondaryList();
  // False when the file's folder cannot be made (the list then stays empty, or nothing is written).
  bool LoadRecentFaxContacts();
  bool SaveRecentFaxContacts();
  void AddRecentFaxContact(const CFaxContact& contact);

  // The fax phone book's entries (IDNumber, Name, PhoneNumber, IsGroup): groups are skipped.
  template <class Entry>
    requires requires(const Entry& e) { e.IDNumber; e.PhoneNumber; e.IsGroup; }
  void SetSpeedDialEntries(const std::vector<Entry>& entries) {
    m_Contacts.clear();
    DWORD k = 0;
    for (const Entry& e : entries)
      if (!e.IsGroup) AppendSpeedDial(k++, Decimal(e.IDNumber), e.Name, e.PhoneNumber);
  }
  // A device address book's entries (UUID, Name, Contact.FaxNumber, IsGroup), numbered from 1; the map keeps the
  // first number given to an entry identifier.
  template <class Entry>
    requires requires(const Entry& e) { e.UUID; e.Contact.FaxNumber; e.IsGroup; }
  void SetSpeedDialEntries(const std::vector<Entry>& entries) {
    m_Contacts.clear();
    m_DeviceAddressBookMap.clear();
    DWORD k = 1;
    for (const Entry& e : entries) {
      if (e.IsGroup) continue;
      AppendSpeedDial(k, Decimal(k), e.Name, e.Contact.FaxNumber);
      m_DeviceAddressBookMap.emplace(e.UUID, k);
      ++k;
    }
  }

  // The recent-recipients file's path below the per-user data folder; empty when its folder cannot be made.
  static std::u16string RecentFaxesPath();

  std::list<CFaxContact> m_Contacts;
  std::map<std::u16string, DWORD> m_DeviceAddressBookMap;

 private:
  static std::u16string Decimal(DWORD n);
  void AppendSpeedDial(DWORD nID, const std::u16string& wsSecondaryID, const std::u16string& wsName,
                       const std::u16string& wsNumber);
};

}  // namespace ZuDovecastBusinessLogicLib
