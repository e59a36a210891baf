#pragma once
// The string table of the fax enumeration texts, as the module compiles it in.
#include <cstddef>

#include "platform/base/WinTypes.h"

namespace ZuFaxEnums {

constexpr size_t kFaxEnumStringCount = 110;
constexpr size_t kFaxEnumLanguageCount = 25;

// Every identifier of the table, ascending, and every language it is kept in (Indonesian as 0x0021).
extern const UINT kFaxEnumStringIds[kFaxEnumStringCount];
extern const WORD kFaxEnumLanguages[kFaxEnumLanguageCount];

}  // namespace ZuFaxEnums
