#pragma once
// Values, tokens and display texts of dd:InputBin.
#include "faxmapping/faxenums/FaxEnumHelper.h"

namespace ZuFaxEnums {

struct DefaultTraySupportTable {
  static const altova::meta::TypeRow& Type() { return ZuFaxXml::dd::CInputBin::StaticInfo(); }
  static constexpr DWORD kInitial = 0;
  static constexpr EnumRow kRows[] = {
      {u"ADF", 17095},
      {u"CdTray", 17096},
      {u"EnvFeed", 17097},
      {u"External", 17098},
      {u"Flatbed", 17099},
      {u"ManualFeed", 17100},
      {u"MultiPurpose_Tray", 17101},
      {u"Other", 17102},
      {u"PhotoTray", 17103},
      {u"PrinterSelect", 17104},
      {u"RearManualFeed", 17105},
      {u"RearTray", 17106},
      {u"Roll1", 17107},
      {u"Roll2", 17108},
      {u"Roll3", 17109},
      {u"Roll4", 17110},
      {u"Roll5", 17127},
      {u"Roll6", 17128},
      {u"TopFeedTray", 17111},
      {u"Tray1", 17112},
      {u"Tray2", 17113},
      {u"Tray3", 17114},
      {u"Tray4", 17115},
      {u"Tray5", 17116},
      {u"Tray6", 17117},
      {u"Tray7", 17118},
      {u"Tray8", 17119},
      {u"Tray9", 17120},
      {u"Tray10", 17121},
      {u"Tray11", 17122},
      {u"Tray12", 17123},
      {u"Tray13", 17124},
      {u"Tray14", 17125},
      {u"Tray15", 17126},
  };
};

// The tray table also maps a token by exact table match.
class CFaxDefaultTraySupportEnumHelper : public CFaxEnumHelperT<DefaultTraySupportTable> {
 public:
  // The value of the first row whose token equals the given one exactly; 0 when none does.
  virtual void GetValueFromToken(std::u16string wsToken, DWORD* pValue) {
    DWORD nValue = 0;
    for (const auto& [nRow, wsRow] : Tokens())
      if (wsRow == wsToken) {
        nValue = nRow;
        break;
      }
    if (pValue) *pValue = nValue;
  }
};

}  // namespace ZuFaxEnums
