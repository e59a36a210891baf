/*
 * Supplies the row table from which CFaxEnumHelperT builds the states of a fax page.
 */
#pragma once
// Values, tokens and display texts of pf:PageState.
#include "faxmapping/faxenums/FaxEnumHelper.h"

namespace ZuFaxEnums {

struct FaxTxPageStateTable {
  static const altova::meta::TypeRow& Type() { return ZuFaxXml::pf::CPageState::StaticInfo(); }
  static constexpr DWORD kInitial = 0;
  // Tokens are compared with their case, so Sent gives 2 while sent gives E_INVALIDARG and 0.
  static constexpr EnumRow kRows[] = {
      {u"Error", 17051},
      {u"Sent", 17052},
      {u"Transmitting", 17053},
      {u"Buffered", 17054},
      {u"Buffering", 17055},
      {u"Allocated", 17056},
  };
};

using CFaxTxPageStateEnumHelper = CFaxEnumHelperT<FaxTxPageStateTable>;

}  // namespace ZuFaxEnums
