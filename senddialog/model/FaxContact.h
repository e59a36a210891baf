#pragma once
// A recipient or contact of the send dialog: an address-book contact plus the choice of the number dialled.
#include "senddialog/model/AddressBookContact.h"

namespace ZuDovecastBusinessLogicLib {

class CFaxContact : public CAddressBookContact {
 public:
  enum FaxNumType : DWORD { kHomeFax = 0, kBusinessFax = 1, kPrimaryFax = 2, kNotChosen = 3 };

  DWORD m_nFaxNumType = kNotChosen;
};

}  // namespace ZuDovecastBusinessLogicLib
