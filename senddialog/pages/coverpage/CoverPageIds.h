#pragma once
// The cover page's items and the numbers it shares with the user-interface library.
#include <map>

#include "foundation/uiseparation/Control.h"
#include "platform/base/WinTypes.h"

namespace ZuDovecastBusinessLogicLib {

enum CoverPageItem : INT {
  kItemTemplateList = 28069,
  kItemFlagUrgent = 28070,
  kItemFlagForReview = 28071,
  kItemFlagPleaseReply = 28072,
  kItemFlagPleaseComment = 28073,
  kItemSubject = 28074,
  kItemComments = 28075,
  kItemSenderGrid = 28076,
  kItemCommentsCaption = 28078,
  kItemLogoFileName = 28079,
  kItemSubjectCaption = 28080,
  kItemLogoBrowse = 28081,
  kItemSenderCaption = 28096,
  kItemThumbnail = 28097,
  kItemLogoCaption = 28098,
  kItemRenderLogo = 28111,
  kItemRenderPath = 28107,
  kItemRenderThumbnail = 28108,
  kItemRenderFinal = 28109,
  kItemRenderType = 28110,
  kItemTitleCaption = 28122,
  kItemTitleCaption2 = 28123,
};

// Field ids the rendering writes besides the sender fields.
enum CoverPageRenderField : DWORD {
  kCPF_Subject = 8,
  kCPF_Comments = 9,
  kCPF_Urgent = 10,
  kCPF_ForReview = 11,
  kCPF_PleaseComment = 12,
  kCPF_PleaseReply = 13,
};

// Front-end actions of the cover page.
constexpr DWORD kActionRefreshCoverPage = 62;
constexpr DWORD kActionPreviewReady = 75;
constexpr DWORD kActionRenderCoverPage = 76;
constexpr DWORD kActionBackToMain = 104;
// The target of the final pages' render requests and of the end of the editing.
constexpr DWORD kTargetFinalCoverPages = 28112;

// The flag a check box is ticked by.
constexpr INT kPropertyChecked = 3;
// The thumbnail's size, handed to the thumbnail item.
constexpr INT kThumbnailWidth = 220;
constexpr INT kThumbnailHeight = 280;

// An item of a handler's copy of the page's items; null when the page has none of that id.
inline ZuUISeparation::CControl* FindItem(const std::map<INT, ZuUISeparation::CControl*>& items, INT nItem) {
  const auto it = items.find(nItem);
  return it == items.end() ? nullptr : it->second;
}

}  // namespace ZuDovecastBusinessLogicLib
