// The cover page turned into bitmaps: the preview the user asks for (undone when the user stops it half-way), the
// end of the editing, and at send one final page per recipient that the job will carry.
#include "foundation/logging/Logging.h"
#include "foundation/utils/ProgressAggregator.h"
#include "platform/base/WideFormat.h"
#include "senddialog/frame/DialogIds.h"
#include "senddialog/frame/DovecastDialogUIColleague.h"
#include "senddialog/mediator/DovecastDialogMediator.h"
#include "senddialog/pages/coverpage/CoverPageIds.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::DovecastBusinessLogicLib);

namespace ZuDovecastBusinessLogicLib {

namespace {

using ItemMap = std::map<INT, ZuUISeparation::CControl*>;

// Box and field are paired explicitly because their numbers do not run in step: Please Reply is
// item 28072 but field 13, and Please Comment is item 28073 but field 12. Adding an offset would
// swap the two.
struct FlagBox {
  INT nItem;
  DWORD nFieldID;
};

constexpr FlagBox kFlagBoxes[] = {
    {kItemFlagUrgent, kCPF_Urgent},
    {kItemFlagForReview, kCPF_ForReview},
    {kItemFlagPleaseComment, kCPF_PleaseComment},
    {kItemFlagPleaseReply, kCPF_PleaseReply},
};

// The item must exist; callers test it first, so a missing item leaves the stored field value as
// it was.
std::u16string InputText(ZuUISeparation::CControl* pItem) {
  std::u16string wsText;
  pItem->GetInput().GetValue(wsText, 0);
  return wsText;
}

}  // namespace

// Ends the startup begun by the preview handler on both ways out, so the handler must not call
// EndStartup again after it. With bTestBothLists the restore runs if either page list has entries;
// without it only the current list counts.
void CDovecastDialogUIColleague::UndoPreview(bool bTestBothLists) {
  CDovecastDialogState& state = State();
  EndStartup();
  if (state.m_vCoverPageFiles.empty() && (!bTestBothLists || state.m_vPreviousCoverPageFiles.empty())) return;
  // Emptied before the restore, so pages of the interrupted run are not mixed with those brought
  // back.
  state.m_vCoverPageFiles.clear();
  state.RestoreOldCoverPagePreview();
  state.RestorePreviousCoverPage();
}

void CDovecastDialogUIColleague::Handle_CP_Render_Preview() {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastDialogUIColleague::Handle_CP_Render_Preview");
  CDovecastDialogState& state = State();
  const ItemMap items = GetCurrentControls();
  // A failure is only logged and the drawing goes on; EndStartup is called later all the same.
  if (BeginStartup() != 0)
    ZU_LOG(ZuLogging::kLogError,
           u"CDovecastDialogUIColleague::Handle_CP_Render_Preview - local_mediator.GetUIColleague().BeginStartup() "
           u"failed.");
  // The total must equal the number of NextStep calls below: one after reading the inputs and one
  // after each of the two drawings.
  ZuUtils::CProgressAggregator progress(static_cast<ZuUtils::IProgress*>(this), 3);

  // Both saves come before anything is changed, since UndoPreview goes back to what they kept.
  state.SaveOldCoverPagePreview();
  state.SavePreviousCoverPage();
  if (ZuUISeparation::CControl* pItem = FindItem(items, kItemLogoFileName))
    state.SetCoverPageLogoFileName(InputText(pItem));
  if (ZuUISeparation::CControl* pItem = FindItem(items, kItemSenderGrid)) {
    ZuUISeparation::CDataHolder::ValueList grid;
    pItem->GetInput().GetValues(grid, 0);
    state.UpdateCoverPagePropertyFields(grid);
  }
  if (ZuUISeparation::CControl* pItem = FindItem(items, kItemSubject))
    state.SetCoverPageFieldValue(kCPF_Subject, InputText(pItem));
  if (ZuUISeparation::CControl* pItem = FindItem(items, kItemComments))
    state.SetCoverPageFieldValue(kCPF_Comments, InputText(pItem));
  for (const FlagBox& flag : kFlagBoxes)
    if (ZuUISeparation::CControl* pItem = FindItem(items, flag.nItem))
      state.SetCoverPageFieldValue(flag.nFieldID, pItem->GetProperty(kPropertyChecked) != 0 ? u"true" : u"false");
  if (!progress.NextStep(0)) return UndoPreview(true);

  std::u16string wsLogo;
  state.GetCoverPageLogoFileName(wsLogo);
  const std::u16string wsType = zu::FormatW(u"%d", static_cast<INT>(state.m_nCoverPageTemplateType));
  SetRenderItem(items, kItemRenderType, wsType);
  SetRenderItem(items, kItemRenderPath, state.m_wsCoverPagePreviewFile);
  SetRenderItem(items, kItemRenderLogo, wsLogo);
  SetRenderItem(items, kItemRenderFinal, u"No");
  SetRenderItem(items, kItemRenderThumbnail, u"No");
  RaiseRenderRequest(kTargetCoverPage);
  if (!progress.NextStep(0)) return UndoPreview(true);

  // Draws the same template and logo a second time, now as a final page in a file of its own,
  // after the preview file was drawn with final "No".
  std::u16string wsPage;
  state.GetFaxCoverPageFileName(wsPage);
  state.AddCoverPageFile(wsPage, true);
  SetRenderItem(items, kItemRenderType, wsType);
  SetRenderItem(items, kItemRenderPath, wsPage);
  SetRenderItem(items, kItemRenderLogo, wsLogo);
  SetRenderItem(items, kItemRenderFinal, u"Yes");
  SetRenderItem(items, kItemRenderThumbnail, u"No");
  RaiseRenderRequest(kTargetCoverPage);
  if (!progress.NextStep(0)) return UndoPreview(false);

  // Waits until the last chance to stop has passed, because from here on no path calls
  // UndoPreview.
  state.DiscardPreviousCoverPage();
  EndStartup();
  RaiseActionWithId(kActionPreviewReady, kTargetCoverPage);
}

void CDovecastDialogUIColleague::Handle_CP_Complete_Rendering() {
  // Set before the action is raised, so whatever handles it already finds the dialog in main mode.
  State().m_nDialogMode = kModeMain;
  RaiseActionWithId(kActionBackToMain, kTargetFinalCoverPages);
}

bool CDovecastDialogUIColleague::RenderFinalCoverPages() {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastDialogUIColleague::RenderFinalCoverPages");
  CDovecastDialogState& state = State();
  const ItemMap items = GetCurrentControls();
  // The job gets exactly the recipients whose number is valid, and the print path gives recipient n the n-th
  // cover page: a page for any other recipient would shift every later one onto the wrong fax.
  std::vector<CFaxContact> recipients;
  // With A, B and C selected and B's number invalid, two pages are made and C's is the second. The
  // contacts are copied, so formatting their names later does not alter the selection.
  for (const CFaxContact& contact : state.m_SelectedRecipientList.m_Contacts)
    if (contact.HasValidFaxNumber()) recipients.push_back(contact);

  if (BeginStartup() != 0)
    ZU_LOG(ZuLogging::kLogError,
           u"CDovecastDialogUIColleague::RenderFinalCoverPages - local_mediator.GetUIColleague().BeginStartup() "
           u"failed.");
  // One step per recipient. With none, the loop is skipped and the result is true with an empty
  // page list.
  ZuUtils::CProgressAggregator progress(static_cast<ZuUtils::IProgress*>(this),
                                        static_cast<DWORD>(recipients.size()));
  state.m_vCoverPageFiles.clear();
  std::u16string wsLogo;
  state.GetCoverPageLogoFileName(wsLogo);
  // Type, logo and the two switches are the same for each page, so they are set once; only the
  // path changes in the loop.
  SetRenderItem(items, kItemRenderType, zu::FormatW(u"%d", static_cast<INT>(state.m_nCoverPageTemplateType)));
  SetRenderItem(items, kItemRenderFinal, u"Yes");
  SetRenderItem(items, kItemRenderThumbnail, u"No");
  SetRenderItem(items, kItemRenderLogo, wsLogo);
  state.m_vCoverPageFiles.clear();

  for (CFaxContact& recipient : recipients) {
    std::u16string wsPage;
    state.GetFaxCoverPageFileName(wsPage);
    state.AddCoverPageFile(wsPage, false);
    SetRenderItem(items, kItemRenderPath, wsPage);
    recipient.FormatDisplayName();
    // Name and number go into the field values that the request points to, so they must be
    // replaced before each request or a page would show the previous recipient. The last
    // recipient's values remain there afterwards.
    state.SetCoverPageFieldValue(kCPF_RecipientName, recipient.m_wsDisplayName);
    state.SetCoverPageFieldValue(kCPF_RecipientFax, recipient.GetFinalFaxNumber());
    RaiseRenderRequest(kTargetFinalCoverPages);
    // Asked after the drawing, so a stop leaves the current page and those before it in the list,
    // and the caller learns of it from false. The next run clears the list.
    if (!progress.NextStep(0)) {
      EndStartup();
      return false;
    }
  }
  EndStartup();
  return true;
}

}  // namespace ZuDovecastBusinessLogicLib
