#pragma once
// An ordered list of address-book contacts and the recent-recipients file it is kept in: UTF-8 text (see
// ContactFileCodec.h), CR LF line ends, one record a contact: "[contact-info]", the 13 fields, an empty line.
#include <list>
#include <string>

#include "printpath/settings/AddressBookContact.h"

namespace WindowsAddressBook {

constexpr HRESULT ZU_E_CONTACT_FILE_PATH = static_cast<HRESULT>(0x83E8C5E8);

class CAddressBookContactList {
 public:
  CAddressBookContactList() = default;
  ~CAddressBookContactList() { m_ContactList.clear(); }

  // S_OK without touching the file for an empty list; the open's or the write's error as an HRESULT.
  HRESULT SaveContactListToFile(std::u16string wsPath);
  // Replaces the list; a missing file gives S_OK and an empty list.
  HRESULT LoadContactListFromFile(std::u16string wsPath);

  std::list<CAddressBookContact> m_ContactList;
};

}  // namespace WindowsAddressBook
