#pragma once
// Values, tokens and display texts of fax:SystemAutoPrintConfirmation.
#include "faxmapping/faxenums/FaxEnumHelper.h"

namespace ZuFaxEnums {

struct SystemAutoPrintTable {
  static const altova::meta::TypeRow& Type() { return ZuFaxXml::fax::CSystemAutoPrintConfirmation::StaticInfo(); }
  static constexpr DWORD kInitial = 0;
// "never" has no display row.
  static constexpr EnumRow kRows[] = {
      {u"always", 17091},
      {u"never", 0},
      {u"allReceiveJobs", 17094},
      {u"allSendJobs", 17093},
  };
};

using CFaxSystemAutoPrintHelper = CFaxEnumHelperT<SystemAutoPrintTable>;

}  // namespace ZuFaxEnums
