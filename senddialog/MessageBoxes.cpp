// The send dialog's message box: three message items, then the front end shows them.
#include <string>

#include "senddialog/DovecastDialogUIColleague.h"

namespace ZuDovecastBusinessLogicLib {
namespace {

constexpr INT kItemMessageTitle = 28091;
constexpr INT kItemMessageText = 28092;
constexpr INT kItemMessageNumber = 28093;

}  // namespace

void CDovecastDialogUIColleague::SendMessageCommand(std::u16string wsTitle, std::u16string wsMessage, DWORD dwTarget,
                                                    bool bWithNumber, DWORD dwNumber) {
  // A missing control is skipped without an error: the other items are still filled and the action
  // is still raised. The item is marked as changed only once its new holder is in place.
  auto put = [this](INT nItem, const std::u16string& wsText) {
    ZuUISeparation::CControl* pItem = FindControl(nItem);
    if (!pItem) return;
    auto* pHolder = new ZuUISeparation::CDataHolder;
    pHolder->AddValue(wsText, 0);
    SetDataHolder(pItem, pHolder);
    pItem->SetProperty(ZuUISeparation::kControlFlagChanged, 1);
  };
  put(kItemMessageTitle, wsTitle);
  put(kItemMessageText, wsMessage);
  DWORD dwAction = 108;
  if (bWithNumber) {
    // Decimal digits are plain ASCII, so widening them char by char gives the right UTF-16 text:
    // 12 becomes u"12".
    const std::string number = std::to_string(dwNumber);
    put(kItemMessageNumber, std::u16string(number.begin(), number.end()));
    dwAction = 109;
  }
  RaiseActionWithId(dwAction, dwTarget);
}

}  // namespace ZuDovecastBusinessLogicLib
