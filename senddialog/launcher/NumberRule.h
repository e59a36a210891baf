#pragma once
// What the send dialog does with a fax number typed into it, for the stand-ins that take numbers from a script or
// a command line: the dialog's own rule (IsValidNumber) and its message text when the number is refused. Beside the
// launcher, the dialog's one face to the print path, so that a stand-in for the dialog never reaches its pages.
#include <string>

namespace ZuDovecastBusinessLogicLib {

// The longest number a stand-in takes: the dialog's boxes hold no more, and no device dials more.
constexpr size_t kMaxTypedNumberLength = 50;

// The dialog's message for `number` (UTF-8), or empty when the dialog takes it.
std::string RefusedNumber(const std::string& number);

}  // namespace ZuDovecastBusinessLogicLib
