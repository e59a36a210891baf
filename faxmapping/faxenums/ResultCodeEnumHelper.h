/*
 * Ties the schema type's tokens to the string identifiers of their display texts, so that the
 * shared helper template can serve this enumeration.
 */
#pragma once
// Values, tokens and display texts of fax:ResultCode.
#include "faxmapping/faxenums/FaxEnumHelper.h"

namespace ZuFaxEnums {

struct ResultCodeTable {
  static const altova::meta::TypeRow& Type() { return ZuFaxXml::fax::CResultCode::StaticInfo(); }
  // No row has the value 0, so a new helper gives an empty token and text until a value is set.
  static constexpr DWORD kInitial = 0;
  // A row's value is its position plus one: archiveError is 1 and storageFull 24. The rows must
  // keep the order of the schema's facets, so the identifiers do not always ascend.
  static constexpr EnumRow kRows[] = {
      {u"archiveError", 17019},
      {u"blacklist", 17020},
      {u"busy", 17021},
      {u"colorUnsupported", 17022},
      {u"commError", 17023},
      {u"discarded", 17024},
      {u"documentJam", 17025},
      {u"doorOpen", 17026},
      {u"error", 17027},
      {u"noAnswer", 17028},
      {u"noDialTone", 17029},
      {u"noDocument", 17030},
      {u"noFaxDetected", 17031},
      {u"ok", 17032},
      {u"outOfMemory", 17033},
      {u"overcurrentOCP", 17086},
      {u"overcurrentFOH", 17087},
      {u"pcDisconnected", 17034},
      {u"pending", 17035},
      {u"phoneLineUnavailable", 17036},
      {u"powerFail", 17037},
      {u"remoteNotColor", 17038},
      {u"stop", 17039},
      {u"storageFull", 17040},
  };
};

using CResultCodeEnumHelper = CFaxEnumHelperT<ResultCodeTable>;

}  // namespace ZuFaxEnums
