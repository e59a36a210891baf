/*
 * Supplies the row table from which CFaxEnumHelperT builds the error states of a fax transmission.
 */
#pragma once
// Values, tokens and display texts of pf:FaxTxErrorStatus.
#include "faxmapping/faxenums/FaxEnumHelper.h"

namespace ZuFaxEnums {

struct FaxTxErrorStatusTable {
  static const altova::meta::TypeRow& Type() { return ZuFaxXml::pf::CFaxTxErrorStatus::StaticInfo(); }
  static constexpr DWORD kInitial = 0;
  // The row's place sets its value, so OK is 2 and not 0, and PcDisconnect is 13. A row put in
  // between would shift the values after it.
  static constexpr EnumRow kRows[] = {
      {u"Undefined", 17057},
      {u"OK", 17058},
      {u"CommunicationError", 17059},
      {u"Stop", 17060},
      {u"Busy", 17061},
      {u"NoAnswer", 17062},
      {u"NoDialTone", 17063},
      {u"RemoteNotColor", 17064},
      {u"PhoneUnavailable", 17065},
      {u"OutOfMemory", 17066},
      {u"DocStorageFull", 17067},
      {u"FaxLogFull", 17068},
      {u"PcDisconnect", 17069},
  };
};

using CFaxTxErrorStatusEnumHelper = CFaxEnumHelperT<FaxTxErrorStatusTable>;

}  // namespace ZuFaxEnums
