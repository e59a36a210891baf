/*
 * Supplies the row table from which CFaxEnumHelperT builds the forwarding modes.
 */
#pragma once
// Values, tokens and display texts of fax:ReceiveForward.
#include "faxmapping/faxenums/FaxEnumHelper.h"

namespace ZuFaxEnums {

struct ReceiveForwardTable {
  static const altova::meta::TypeRow& Type() { return ZuFaxXml::fax::CReceiveForward::StaticInfo(); }
  // 0 means no row is chosen yet; the token none is a real choice with the value 2.
  static constexpr DWORD kInitial = 0;
  static constexpr EnumRow kRows[] = {
      {u"forward", 17088},
      {u"none", 17089},
      {u"printAndForward", 17090},
  };
};

using CFaxReceiveForwardEnumHelper = CFaxEnumHelperT<ReceiveForwardTable>;

}  // namespace ZuFaxEnums
