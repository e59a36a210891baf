#pragma once
// One person the send dialog can fax, as the address books give it. For now the fields that turning a contact into
// a recipient reads; the remaining address-book fields join them in their order.
#include <string>

#include "platform/base/WinTypes.h"

class CAddressBookContact {
 public:
  enum ContactType : DWORD { kPerson = 0, kOrganisation = 1 };

  // Rebuilds m_wsDisplayName from the name fields: "Last, First" for a person, the company for an organisation.
  HRESULT FormatDisplayName();

  std::u16string m_wsFirstName;
  std::u16string m_wsLastName;
  std::u16string m_wsHomeFax;
  std::u16string m_wsCompanyName;
  std::u16string m_wsBusinessFax;
  std::u16string m_wsDisplayName;
  std::u16string m_wsPrimaryFax;
  DWORD m_nContactType = kPerson;
};
