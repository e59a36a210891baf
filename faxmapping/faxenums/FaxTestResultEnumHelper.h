/*
 * Supplies the row table from which CFaxEnumHelperT builds the fax test results.
 */
#pragma once
// Values, tokens and display texts of faxtestdyn:FaxTestResult.
#include "faxmapping/faxenums/FaxEnumHelper.h"

namespace ZuFaxEnums {

struct FaxTestResultTable {
  static const altova::meta::TypeRow& Type() { return ZuFaxXml::faxtestdyn::CFaxTestResult::StaticInfo(); }
  // 0 matches no row and gives empty texts, unlike notperformed, which is the value 3.
  static constexpr DWORD kInitial = 0;
  static constexpr EnumRow kRows[] = {
      {u"passed", 17083},
      {u"failed", 17084},
      {u"notperformed", 17085},
  };
};

using CFaxTestResultEnumHelper = CFaxEnumHelperT<FaxTestResultTable>;

}  // namespace ZuFaxEnums
