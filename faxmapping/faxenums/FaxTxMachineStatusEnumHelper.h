/*
 * Supplies the row table from which CFaxEnumHelperT builds the machine states during a fax
 * transmission.
 */
#pragma once
// Values, tokens and display texts of pf:FaxTxMachineStatus.
#include "faxmapping/faxenums/FaxEnumHelper.h"

namespace ZuFaxEnums {

struct FaxTxMachineStatusTable {
  static const altova::meta::TypeRow& Type() { return ZuFaxXml::pf::CFaxTxMachineStatus::StaticInfo(); }
  static constexpr DWORD kInitial = 0;
  // Nine rows must face nine schema facets, or LookupToken refuses every token with E_FAIL. Idle
  // is 1 and DoorOpen 9.
  static constexpr EnumRow kRows[] = {
      {u"Idle", 17070},
      {u"Dialing", 17071},
      {u"Connecting", 17072},
      {u"Transmitting", 17073},
      {u"TX_Done", 17074},
      {u"Aborting", 17075},
      {u"NoDocument", 17076},
      {u"DocumentJam", 17077},
      {u"DoorOpen", 17078},
  };
};

using CFaxTxMachineStatusEnumHelper = CFaxEnumHelperT<FaxTxMachineStatusTable>;

}  // namespace ZuFaxEnums
