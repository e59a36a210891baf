// The dialog frame around every page: its title and the Send, Cancel and Preview buttons.
#include "foundation/logging/Logging.h"
#include "senddialog/frame/DialogIds.h"
#include "senddialog/frame/PageItems.h"
#include "senddialog/mediator/DovecastDialogMediator.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::DovecastBusinessLogicLib);

namespace ZuDovecastBusinessLogicLib {

namespace {

constexpr INT kItemTitle = 28094;
constexpr INT kItemCancelButton = 2;
constexpr INT kItemPreviewButton = 28040;

constexpr UINT IDS_SEND_FAX = 29019;
constexpr UINT IDS_PREVIEW = 29091;
constexpr UINT IDS_CANCEL = 29124;
constexpr UINT IDS_DONE = 29137;

constexpr DWORD kActionFrameFilled = 100;
constexpr DWORD kActionRecipientsRemoved = 15;

}  // namespace

// The returned text is a copy, so callers may append to it, as the title does with the printer
// name.
std::u16string CDovecastDialogUIColleague::LocalizedString(UINT uId, const std::u16string& wsDefault) {
  std::u16string wsText;
  GetDovecastDialogMediator()->GetLocalizedString(uId, wsDefault, wsText);
  return wsText;
}

// Each button gets its state and text first and the changed property last, so it is marked only
// once its new content is complete. The handler does not call SyncFrontEnds itself: InitializeData
// does that after this returns, so a direct caller would have to sync as well.
void CDovecastDialogUIColleague::Handle_MAIN_Initialize_Data() {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastDialogUIColleague::Handle_MAIN_Initialize_Data");
  ZuUISeparation::CControl* pPreview = FindControl(kItemPreviewButton);
  SetItemProperties(pPreview, {{kPropShown, 0}});
  SetItemText(pPreview, LocalizedString(IDS_PREVIEW, u"Preview"));
  SetItemProperties(pPreview, {{kPropChanged, 1}});

  ZuUISeparation::CControl* pSend = FindControl(kItemSendButton);
  // Send starts disabled; Handle_MAIN_Refresh_Controls or Handle_Update_Buttons enables it later.
  SetItemProperties(pSend, {{kPropEnabled, 0}});
  SetItemText(pSend, LocalizedString(IDS_SEND_FAX, u"&Send Fax"));
  SetItemProperties(pSend, {{kPropChanged, 1}});

  ZuUISeparation::CControl* pCancel = FindControl(kItemCancelButton);
  SetItemProperties(pCancel, {{kPropEnabled, 1}});
  SetItemText(pCancel, LocalizedString(IDS_CANCEL, u"Cancel"));
  SetItemProperties(pCancel, {{kPropChanged, 1}});

  ZuUISeparation::CControl* pTitle = FindControl(kItemTitle);
  // A printer named Office gives the title "Send Office" when the table's text is "Send".
  SetItemText(pTitle, LocalizedString(IDS_SEND, u"Send") + u" " + State().m_wsPrinterName);
  SetItemProperties(pTitle, {{kPropChanged, 1}});

  RaiseAction(kActionFrameFilled);
}

// Derives the Send button from the dialog mode alone. On the recipients and cover pages it reads
// Done and is enabled, because there it only confirms the page; on the main page it sends the fax
// and needs a valid recipient.
void CDovecastDialogUIColleague::Handle_MAIN_Refresh_Controls() {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastDialogUIColleague::Handle_MAIN_Refresh_Controls");
  CDovecastDialogState& state = State();
  if (ZuUISeparation::CControl* pSend = FindControl(kItemSendButton)) {
    switch (state.m_nDialogMode) {
      case kModeRecipients:
      case kModeCoverPage:
        pSend->SetProperty(kPropEnabled, 1);
        SetItemText(pSend, LocalizedString(IDS_DONE, u"Done"));
        pSend->SetProperty(kPropChanged, 1);
        SyncFrontEnds();
        break;
      case kModeMain:
        pSend->SetProperty(kPropEnabled, state.HasValidSelectedRecipientsAndData() ? 1 : 0);
        SetItemText(pSend, LocalizedString(IDS_SEND_FAX, u"&Send Fax"));
        pSend->SetProperty(kPropChanged, 1);
        SyncFrontEnds();
        // Contacts removed in the recipients mode leave the main page's list stale until it is rebuilt.
        if (state.m_bBackToMainPage && state.m_bContactsRemoved) {
          state.m_bBackToMainPage = false;
          state.m_bContactsRemoved = false;
          RaiseActionWithId(kActionRecipientsRemoved, kTargetMessages);
        }
        break;
      default:
        break;
    }
  }
  // Cancel is enabled in every mode, including one the switch does not know.
  SetItemProperties(FindControl(kItemCancelButton), {{kPropEnabled, 1}, {kPropChanged, 1}});
  SyncFrontEnds();
}

// Applies the three stored flags and leaves the texts alone. Handle_MAIN_Refresh_Controls writes
// Send's enabled property without updating the stored flag, so whichever of the two handlers runs
// last decides the button.
void CDovecastDialogUIColleague::Handle_Update_Buttons() {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastDialogUIColleague::Handle_Update_Buttons");
  SetItemProperties(FindControl(kItemPreviewButton), {{kPropEnabled, m_bPreviewButtonEnabled}, {kPropChanged, 1}});
  SetItemProperties(FindControl(kItemSendButton), {{kPropEnabled, m_bSendButtonEnabled}, {kPropChanged, 1}});
  SetItemProperties(FindControl(kItemCancelButton), {{kPropEnabled, m_bCancelButtonEnabled}, {kPropChanged, 1}});
  SyncFrontEnds();
}

// The order matters: the keys are stored, the selected list is rebuilt, and only then is it
// mirrored. Copying earlier would mirror the previous selection.
void CDovecastDialogUIColleague::StoreCheckedFaxContacts(std::vector<std::u16string> keys) {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastDialogUIColleague::StoreCheckedFaxContacts");
  CDovecastDialogState& state = State();
  state.SetCheckedItems(0, std::move(keys));
  state.RebuildSelectedRecipientsList();
  m_SelectedRecipients.m_DeviceAddressBookMap.clear();
  // The mirror, which GetSelectedRecipientsCopy returns, is filled member by member; only the
  // contacts and the device address book map are carried over.
  m_SelectedRecipients.m_Contacts = state.m_SelectedRecipientList.m_Contacts;
  m_SelectedRecipients.m_DeviceAddressBookMap = state.m_SelectedRecipientList.m_DeviceAddressBookMap;
}

}  // namespace ZuDovecastBusinessLogicLib
