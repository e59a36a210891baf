/*
 * Supplies the row table from which CFaxEnumHelperT builds the absence reasons, private as 1 and
 * unavailable as 2.
 */
#pragma once
// Values, tokens and display texts of cid:AbsenceReason.
#include "faxmapping/faxenums/FaxEnumHelper.h"

namespace ZuFaxEnums {

struct AbsenceReasonTable {
  static const altova::meta::TypeRow& Type() { return ZuFaxXml::cid::CAbsenceReason::StaticInfo(); }
  // No row has the value 0, so token and text stay empty until SetValue.
  static constexpr DWORD kInitial = 0;
  static constexpr EnumRow kRows[] = {
      {u"private", 17079},
      {u"unavailable", 17080},
  };
};

using CAbsenceReasonEnumHelper = CFaxEnumHelperT<AbsenceReasonTable>;

}  // namespace ZuFaxEnums
