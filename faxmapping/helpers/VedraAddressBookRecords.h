#pragma once
// The device's address books as the system holds them: a book, a contact, a group with its members, an entry of
// a book (a single contact or a group), and the limits the device gives for each.
#include <string>
#include <vector>

#include "platform/base/WinTypes.h"

namespace ZuDeviceModel {

struct VedraAddressBook {
  std::u16string UUID;
  std::u16string AddressBookName;
  std::u16string PIN;
  std::u16string AddressBookType;  // "local" or "custom"
};

// The fields in the schema order of ns1:AddressBookContact.
struct VedraAddressBookContact {
  std::u16string UUID;
  std::u16string AddressBookID;
  std::u16string Name;
  std::u16string EmailAddress;
  std::u16string FaxNumber;
  std::u16string LastName;
  std::u16string FirstName;
  std::u16string PhoneNumber;
  std::u16string Organization;
  std::u16string OrganizationUnit;
  std::u16string City;
  std::u16string Country;
  std::u16string AddressBookFolderType;  // "none", "Microsoft" or "FTP"
  bool UseAuthenticationSettings = false;
  std::u16string UserName;
  std::u16string Password;
  std::u16string DomainName;
  std::u16string UNCPath;
  std::u16string ServerName;
  DWORD Port = 0;  // 0: not given
  std::u16string Reserved;  // no operation reads or writes it
  std::u16string Notes;
};

struct VedraAddressBookGroup {
  std::u16string UUID;
  std::u16string AddressBookID;
  std::u16string Name;
  std::u16string Notes;
  LONGLONG llReserved = 0;  // neither number is read or written
  DWORD dwReserved = 0;
  std::vector<VedraAddressBookContact> Contacts;
  std::vector<std::u16string> AddMembers;     // contact UUIDs
  std::vector<std::u16string> RemoveMembers;  // contact UUIDs
};

// A single contact (IsGroup false, Contact filled) or a group (IsGroup true, Group.Contacts filled).
struct VedraAddressBookEntry {
  std::u16string UUID;
  std::u16string Name;
  VedraAddressBookGroup Group;
  std::u16string AddressBookGroupType;  // as the device sends it
  VedraAddressBookContact Contact;
  bool IsGroup = false;
};

// Limits: lengths of texts, the maxima of ranges, and flags. A field whose element the device leaves out keeps
// the caller's value.
struct VedraAddressBooksCapInfo {
  DWORD UUID = 0;
  DWORD AddressBookName = 0;
  DWORD PIN = 0;
  DWORD AddressBookType = 0;
  DWORD AddressBookNumberOfEntries = 0;
  bool SupportCustomAddressBook = false;
};

struct VedraAddressBookContactCapInfo {
  DWORD Reserved1 = 0;  // the three reserved fields are filled by no reader
  DWORD Reserved2 = 0;
  DWORD AddressBookID = 0;
  DWORD Name = 0;
  DWORD EmailAddress = 0;
  DWORD FaxNumber = 0;
  DWORD LastName = 0;
  DWORD FirstName = 0;
  DWORD PhoneNumber = 0;
  DWORD Organization = 0;
  DWORD OrganizationUnit = 0;
  DWORD City = 0;
  DWORD Country = 0;
  DWORD AddressBookFolderType = 0;
  DWORD UserName = 0;
  DWORD Password = 0;
  DWORD DomainName = 0;
  DWORD UNCPath = 0;
  DWORD ServerName = 0;
  DWORD Port = 0;  // the maximum of the port range
  DWORD Reserved3 = 0;
  DWORD Notes = 0;
};

struct VedraAddressBookEntriesCapInfo {
  bool SupportEmail = false;
  bool SupportFax = false;
  bool SupportFolder = false;
  bool SupportFTP = false;
  DWORD TotalEntries = 0;
};

struct VedraAddressBookGroupCapInfo {
  DWORD Name = 0;
  DWORD AddressBookID = 0;
  DWORD AddressBookGroupType = 0;
  DWORD Notes = 0;
};

}  // namespace ZuDeviceModel
