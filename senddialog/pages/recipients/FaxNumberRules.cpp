// The colleague's rules for what the user types as a fax number.
#include "senddialog/frame/DovecastDialogUIColleague.h"

namespace ZuDovecastBusinessLogicLib {

bool CDovecastDialogUIColleague::IsValidNumber(std::u16string wsText) {
  return CFaxContact::IsValidFaxNumber(wsText);
}

bool CDovecastDialogUIColleague::ContainsANumber(std::u16string wsText) {
  for (char16_t c : wsText)
    if (c >= u'0' && c <= u'9') return true;
  return false;
}

}  // namespace ZuDovecastBusinessLogicLib
