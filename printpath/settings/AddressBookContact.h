#pragma once
// One person the send dialog can fax, as the address books give it, and its line form (Serialize/Deserialize):
// the 13 text fields in their order, each followed by a line feed.
#include <istream>
#include <ostream>
#include <string>

#include "platform/base/WinTypes.h"

class CAddressBookContact {
 public:
  enum ContactType : DWORD { kPerson = 0, kOrganisation = 1 };
  static constexpr size_t kFieldCount = 13;

  CAddressBookContact() = default;
  CAddressBookContact(const CAddressBookContact& other);
  CAddressBookContact& operator=(const CAddressBookContact& other);
  ~CAddressBookContact();

  // Takes a copy of the entry identifier's bytes; a count of 0 leaves the record without one.
  void SetEntryID(DWORD cb, const BYTE* pBytes);
  // Rebuilds m_wsDisplayName from the name fields: "Last, First" for a person, the company for an organisation.
  HRESULT FormatDisplayName();
  // A line break inside a field is written as a space: it would shift the record's later fields.
  std::u16string Serialize() const;
  // Reads 13 lines into the text fields (a missing line leaves its field empty); false when fewer than 13.
  bool Deserialize(std::u16string wsText);

  // The text fields in the order of the line form.
  std::u16string* Field(size_t index);
  const std::u16string* Field(size_t index) const { return const_cast<CAddressBookContact*>(this)->Field(index); }

  std::u16string m_wsContactID;
  std::u16string m_wsTimeStamp;
  std::u16string m_wsTitle;
  std::u16string m_wsFirstName;
  std::u16string m_wsLastName;
  std::u16string m_wsEmailAddress;
  std::u16string m_wsHomePhone;
  std::u16string m_wsHomeFax;
  std::u16string m_wsCompanyName;
  std::u16string m_wsBusinessPhone;
  std::u16string m_wsBusinessFax;
  std::u16string m_wsDisplayName;
  std::u16string m_wsPrimaryFax;
  DWORD m_cbEntryID = 0;
  BYTE* m_pEntryID = nullptr;
  DWORD m_nContactType = kPerson;

 private:
  void CopyFields(const CAddressBookContact& other);
};

// The line form on wide streams. Writing gives Serialize's text. Reading takes 13 lines (the last may lack its line
// feed) into the text fields as Deserialize does, and fails the stream when fewer are left; the entry identifier
// and the type keep their values.
std::basic_ostream<char16_t>& operator<<(std::basic_ostream<char16_t>& os, const CAddressBookContact& contact);
std::basic_istream<char16_t>& operator>>(std::basic_istream<char16_t>& is, CAddressBookContact& contact);
