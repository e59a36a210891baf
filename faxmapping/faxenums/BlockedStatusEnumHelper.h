/*
 * Supplies the row table from which CFaxEnumHelperT builds the blocked states, with blocked as 1
 * and notBlocked as 2.
 */
#pragma once
// Values, tokens and display texts of cid:BlockedStatus.
#include "faxmapping/faxenums/FaxEnumHelper.h"

namespace ZuFaxEnums {

struct BlockedStatusTable {
  static const altova::meta::TypeRow& Type() { return ZuFaxXml::cid::CBlockedStatus::StaticInfo(); }
  // A new object therefore starts as notBlocked, the second row.
  static constexpr DWORD kInitial = 2;
  static constexpr EnumRow kRows[] = {
      {u"blocked", 17081},
      {u"notBlocked", 17082},
  };
};

using CBlockedStatusEnumHelper = CFaxEnumHelperT<BlockedStatusTable>;

}  // namespace ZuFaxEnums
