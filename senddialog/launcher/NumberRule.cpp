/*
 * Judges a typed fax number by three checks in turn; the first that fails gives the message, so an
 * empty number is reported as missing, not as invalid.
 */
#include "senddialog/launcher/NumberRule.h"

#include "platform/base/Utf.h"
#include "senddialog/frame/DovecastDialogUIColleague.h"
#include "senddialog/pages/recipients/RecipientsPage.h"

namespace ZuDovecastBusinessLogicLib {

std::string RefusedNumber(const std::string& number) {
  const std::u16string text = zu::ToUtf16(number);
  if (text.empty()) return "Fax number is necessary to add a new contact.";
  if (!CDovecastDialogUIColleague::IsValidNumber(text)) return zu::ToUtf8(RecipientsPage::kNumberInvalid);
  // Counts UTF-16 units, not the UTF-8 bytes passed in.
  if (text.size() > kMaxTypedNumberLength)
    return "The Fax number is too long: at most " + std::to_string(kMaxTypedNumberLength) + " characters.";
  return {};
}

}  // namespace ZuDovecastBusinessLogicLib
