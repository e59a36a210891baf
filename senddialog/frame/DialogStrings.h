#pragma once
// The send dialog's string tables.
#include <string>

#include "platform/base/WinTypes.h"

namespace ZuDovecastBusinessLogicLib {

// The table's text of the identifier; false when the table has none.
bool LoadDialogString(UINT uId, std::u16string& wsText);

}  // namespace ZuDovecastBusinessLogicLib
