/*
 * Supplies the row table from which CFaxEnumHelperT builds the ways a call is answered.
 */
#pragma once
// Values, tokens and display texts of fax:ReceiveAnswerMode.
#include "faxmapping/faxenums/FaxEnumHelper.h"

namespace ZuFaxEnums {

struct ReceiveAnswerModeTable {
  static const altova::meta::TypeRow& Type() { return ZuFaxXml::fax::CReceiveAnswerMode::StaticInfo(); }
  // Until SetValue picks 1 to 4, GetValue gives 0 and GetToken an empty string.
  static constexpr DWORD kInitial = 0;
  static constexpr EnumRow kRows[] = {
      {u"automatic", 17007},
      {u"faxTel", 17008},
      {u"manual", 17009},
      {u"telephoneAnsweringMachine", 17010},
  };
};

using CReceiveAnswerModeEnumHelper = CFaxEnumHelperT<ReceiveAnswerModeTable>;

}  // namespace ZuFaxEnums
