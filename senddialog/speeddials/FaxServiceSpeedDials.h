#pragma once
// The speed-dial service over a fax service's own objects: its fax phone book, its address books and its
// capabilities.
#include "senddialog/speeddials/SpeedDialBooks.h"

namespace ZuDovecastBusinessLogicLib {

// One stateless instance for every mediator.
ISpeedDialService& FaxServiceSpeedDials();

}  // namespace ZuDovecastBusinessLogicLib
