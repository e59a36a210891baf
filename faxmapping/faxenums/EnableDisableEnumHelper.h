#pragma once
// Values, tokens and display texts of dd:EnableDisable.
#include "faxmapping/faxenums/FaxEnumHelper.h"

namespace ZuFaxEnums {

struct EnableDisableTable {
  static const altova::meta::TypeRow& Type() { return ZuFaxXml::dd::CEnableDisable::StaticInfo(); }
  static constexpr DWORD kInitial = 0;
  static constexpr EnumRow kRows[] = {
      {u"enabled", 17014},
      {u"disabled", 17015},
  };
};

using CEnableDisableEnumHelper = CFaxEnumHelperT<EnableDisableTable>;

}  // namespace ZuFaxEnums
