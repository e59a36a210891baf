#pragma once
// A recipient or contact of the send dialog: an address-book contact plus the choice of the number dialled, where
// it came from and the short texts the dialog shows for it. Lengths are UTF-16 units unless said otherwise.
#include <string>

#include "printpath/settings/AddressBookContact.h"

namespace ZuDovecastBusinessLogicLib {

class CFaxContact : public CAddressBookContact {
 public:
  enum FaxNumType : DWORD { kHomeFax = 0, kBusinessFax = 1, kPrimaryFax = 2, kNotChosen = 3 };
  enum Source : DWORD { kAdHoc = 0, kLocalAddressBook = 1, kRecent = 2, kSpeedDial = 3, kNoSource = 4 };

  CFaxContact() = default;
  CFaxContact(const CFaxContact& other) = default;
  ~CFaxContact() = default;
  // Brings the other record's number display up to date first and copies that.
  CFaxContact& operator=(const CFaxContact& other);
  // The base part only: the dialog's fields keep their values.
  CFaxContact& operator=(const CAddressBookContact& other);
  // The ten address-book fields a person is recognised by, compared exactly.
  bool operator==(const CFaxContact& other) const;

  std::u16string GetSecondaryID() const { return m_wsSecondaryID; }
  std::u16string GetTwinID() const { return m_wsTwinID; }

  // The number of that type is not empty and holds only fax-number characters.
  bool IsValidFaxNumber(DWORD nFaxNumType) const;
  // Only the 21 fax-number characters (the empty text passes).
  static bool IsValidFaxNumber(const std::u16string& wsNumber);
  bool HasValidFaxNumber() const;
  // For a record without a type: business, home, primary, the first valid.
  void ChooseDefaultFaxNumType();
  // First and last name from one typed line.
  void SetName(const std::u16string& wsName);
  std::u16string GetFaxNumberDisplay();
  std::u16string GetFinalFaxNumber() const;
  std::u16string GetHtmlDisplay();

  DWORD m_nFaxNumType = kNotChosen;
  DWORD m_nSource = kNoSource;
  std::u16string m_wsSecondaryID;
  std::u16string m_wsNumberDisplay;
  std::u16string m_wsTwinID;
  std::u16string m_wsHomeLabel;
  std::u16string m_wsBusinessLabel;

 private:
  const std::u16string* NumberOfType(DWORD nFaxNumType) const;
};

}  // namespace ZuDovecastBusinessLogicLib
