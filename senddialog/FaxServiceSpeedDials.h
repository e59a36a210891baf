#pragma once
// The speed-dial service over a fax service's own objects: its fax phone book, its address books and its
// capabilities. Each part is bound when the fax service declares that object in this build; a part it does not
// declare answers E_NOTIMPL, and the dialog then offers no speed dials from it.
#include "senddialog/SpeedDialBooks.h"

namespace ZuDovecastBusinessLogicLib {

// One stateless instance for every mediator.
ISpeedDialService& FaxServiceSpeedDials();

}  // namespace ZuDovecastBusinessLogicLib
