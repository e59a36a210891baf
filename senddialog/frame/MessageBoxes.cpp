// The message box the pages show: three message items, then the front end's action with the target.
#include "foundation/logging/Logging.h"
#include "platform/base/WideFormat.h"
#include "senddialog/frame/DovecastDialogUIColleague.h"
#include "senddialog/frame/PageItems.h"

// Puts the texts into the items before raising a single action, so the front end finds title, text
// and number in place when it acts.
ZU_LOG_SOURCE_FILE(ZuLogging::Modules::DovecastBusinessLogicLib);

namespace ZuDovecastBusinessLogicLib {

namespace {

constexpr INT kItemMessageTitle = 28091;
constexpr INT kItemMessageText = 28092;
constexpr INT kItemMessageNumber = 28093;

constexpr DWORD kActionMessage = 108;
constexpr DWORD kActionMessageWithNumber = 109;

}  // namespace

void CDovecastDialogUIColleague::SendMessageCommand(std::u16string wsTitle, std::u16string wsMessage, DWORD dwTarget,
                                                    bool bWithNumber, DWORD dwNumber) {
  ZU_LOG_FUNCTION_ARGS(u"ZuDovecastBusinessLogicLib::CDovecastDialogUIColleague::SendMessageCommand",
                       u"target = %u", dwTarget);
  ZuUISeparation::CControl* pTitle = FindControl(kItemMessageTitle);
  SetItemText(pTitle, wsTitle);
  // Flagged only after the new text is set. On a page without the item both calls do nothing and
  // the message still goes out.
  SetItemProperties(pTitle, {{kPropChanged, 1}});
  ZuUISeparation::CControl* pText = FindControl(kItemMessageText);
  SetItemText(pText, wsMessage);
  SetItemProperties(pText, {{kPropChanged, 1}});
  DWORD dwAction = kActionMessage;
  // With a number, action 108 becomes 109 and a dwNumber of 5 is set as the text "5"; without one,
  // dwNumber is ignored and the number item stays untouched.
  if (bWithNumber) {
    ZuUISeparation::CControl* pNumber = FindControl(kItemMessageNumber);
    SetItemText(pNumber, zu::FormatW(u"%u", dwNumber));
    SetItemProperties(pNumber, {{kPropChanged, 1}});
    dwAction = kActionMessageWithNumber;
  }
  RaiseActionWithId(dwAction, dwTarget);
}

}  // namespace ZuDovecastBusinessLogicLib
