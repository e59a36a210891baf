/*
 * Supplies the row table from which CFaxEnumHelperT builds the ring patterns, starting at
 * allRings.
 */
#pragma once
// Values, tokens and display texts of fax:ReceiveDistinctiveRing.
#include "faxmapping/faxenums/FaxEnumHelper.h"

namespace ZuFaxEnums {

struct ReceiveDistinctiveRingTable {
  static const altova::meta::TypeRow& Type() { return ZuFaxXml::fax::CReceiveDistinctiveRing::StaticInfo(); }
  static constexpr DWORD kInitial = 1;
  // Values follow the row order, not the string identifiers: double is 2 with text 17002, single
  // is 4 with text 17001.
  static constexpr EnumRow kRows[] = {
      {u"allRings", 17000},
      {u"double", 17002},
      {u"doubleAndTriple", 17006},
      {u"single", 17001},
      {u"triple", 17003},
  };
};

using CReceiveDistinctiveRingEnumHelper = CFaxEnumHelperT<ReceiveDistinctiveRingTable>;

}  // namespace ZuFaxEnums
