// Editing on the recipients page: one checked contact, speed dial or ad-hoc recipient brought into the form,
// the page locked meanwhile, and the way back to the normal page.
#include <new>

#include "foundation/logging/Logging.h"
#include "senddialog/frame/DialogIds.h"
#include "senddialog/mediator/DovecastDialogMediator.h"
#include "senddialog/pages/recipients/RecipientsPage.h"

// Moves the recipients page into an edit and back out. A fax contact or speed dial goes through
// BeginEdit, which takes the one checked key, loads the entry and hands four texts to
// EnterEditMode; an ad-hoc recipient first switches the page to the fax contacts. EnterEditMode
// relabels the Add and Edit buttons as Save and Cancel and locks the list, tabs, search box and
// frame buttons. RestoreBackToNormalMode undoes the page's part and leaves the frame buttons to
// its caller. The shared m_nEditState tells the handlers which kind of edit is running.
ZU_LOG_SOURCE_FILE(ZuLogging::Modules::DovecastBusinessLogicLib);

namespace ZuDovecastBusinessLogicLib {

using namespace RecipientsPage;
using ZuUISeparation::CControl;

// The four values must come in the order of the boxes array: name, company, home fax, business
// fax. An empty value clears its box, so nothing typed earlier is left in the form.
void CDovecastDialogUIColleague::EnterEditMode(const std::u16string (&values)[4], bool bRefreshPendingBeforeRaise) {
  const INT boxes[] = {kNameBox, kCompanyBox, kHomeFaxBox, kBusinessFaxBox};
  for (size_t i = 0; i < 4; ++i) {
    CControl* pBox = FindControl(boxes[i]);
    GiveText(pBox, values[i]);
    SetProperties(pBox, {{kChanged, 1}});
  }
  CControl* pAdd = FindControl(kAddButton);
  GiveText(pAdd, RPString(IDS_SAVE, u"Save"));
  SetProperties(pAdd, {{kEnabled, 1}, {kChanged, 1}});
  CControl* pEdit = FindControl(kEditButton);
  GiveText(pEdit, RPString(IDS_CANCEL, u"Cancel"));
  SetProperties(pEdit, {{kChanged, 1}});
  if (State().IsMAPIImportSupported()) SetProperties(FindControl(kImportButton), {{kEnabled, 0}, {kChanged, 1}});
  SetProperties(FindControl(kRemoveButton), {{kEnabled, 0}, {kChanged, 1}});
  SetProperties(FindControl(kListTabs), {{kEnabled, 0}, {kChanged, 1}});
  if (CControl* pList = FindControl(kContactList)) {
    if (m_bSearchActive) pList->SetProperty(kFilter, 1);
    // kDataSent is 1 because the list gets no new rows here, only a lock; the functions that hand
    // it rows set 0.
    SetProperties(pList, {{kDataSent, 1}, {kEnabled, 0}, {kChanged, 1}});
  }
  SetProperties(FindControl(kSearchBox), {{kDataSent, 1}, {kEnabled, 0}, {kChanged, 1}});
  SyncFrontEnds();
  // This only stores flags. They and m_bRefreshPending must be set before the action below is
  // raised, or its handler would still find the old values.
  SetFrameButtonsEnabled(0);
  if (bRefreshPendingBeforeRaise) m_bRefreshPending = true;
  RaiseActionWithId(kActionUpdateButtons, kTargetFrame);
}

// Without a search the ordinary checks count. During a search the checks made in the result count,
// and the ordinary ones are used only if the search text is empty. With the text "smith" and
// nothing checked in the result, the answer is empty even if a row outside it is checked.
std::vector<std::u16string> CDovecastDialogUIColleague::CheckedKeysForEdit() {
  CControl* pList = FindControl(kContactList);
  if (!m_bSearchActive) return InputKeys(pList, kDataChecked);
  std::vector<std::u16string> keys = InputKeys(pList, kDataSearchChecked);
  if (keys.empty() && m_wsSearchText.empty()) keys = InputKeys(pList, kDataChecked);
  return keys;
}

void CDovecastDialogUIColleague::BeginEdit(bool bSpeedDial) {
  CDovecastDialogState& state = State();
  const std::vector<std::u16string> keys = CheckedKeysForEdit();
  // Both no key and several keys end here with the message, before the edit state or the form is
  // touched.
  if (keys.size() != 1) {
    SendMessageCommand(RPString(IDS_EDIT_TITLE, u"Edit a contact."),
                       RPString(IDS_EDIT_ONE_ITEM, u"You must check a single item that you wish to edit."),
                       kTargetRecipients, false, kPlainMessage);
    return;
  }
  state.m_nEditState = kEditEditing;
  state.m_wsEditedContactID = keys.front();
  CFaxContact contact;
  if (bSpeedDial) {
    if (!state.GetSpeedDialContactByID(keys.front(), contact)) return;
    // The save of the phone book names the entry by its own number.
    state.m_wsEditedContactID = contact.m_wsSecondaryID;
    // A speed dial has one name and one number, kept in m_wsFirstName and m_wsHomeFax, the same
    // fields its list row shows. Company and business fax are passed empty.
    EnterEditMode({contact.m_wsFirstName, u"", contact.m_wsHomeFax, u""}, false);
  } else {
    if (!state.GetFaxContactByID(keys.front(), contact)) return;
    EnterEditMode({contact.m_wsDisplayName, contact.m_wsCompanyName, contact.m_wsHomeFax, contact.m_wsBusinessFax},
                  false);
  }
}

void CDovecastDialogUIColleague::Handle_RP_Edit_Contact() {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastDialogUIColleague::Handle_RP_Edit_Contact");
  BeginEdit(false);
}

void CDovecastDialogUIColleague::Handle_RP_Edit_Speed_Dial_Contact() {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastDialogUIColleague::Handle_RP_Edit_Speed_Dial_Contact");
  BeginEdit(true);
}

void CDovecastDialogUIColleague::Handle_RP_Edit_Adhoc_Contact() {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastDialogUIColleague::Handle_RP_Edit_Adhoc_Contact");
  CDovecastDialogState& state = State();
  // The list index and the selected tab have to change together, since later handlers pick rows,
  // limits and buttons by m_nCurrentList.
  state.m_nCurrentList = kListFaxContacts;
  SetProperties(FindControl(kListTabs), {{kSelectedTab, 0}, {kChanged, 1}});
  if (CControl* pList = FindControl(kContactList)) {
    if (auto* pHolder = new (std::nothrow) ZuUISeparation::CDataHolder) {
      // This holder carries the checked keys alone and no rows, so the checks of the fax contacts
      // come from the state and not from the list that was showing before.
      std::vector<std::u16string> keys;
      state.GetCheckedItems(kListFaxContacts, keys);
      for (const std::u16string& wsKey : keys) pHolder->AddValue(wsKey, kDataChecked);
      pList->SetDataHolder(pHolder);
    }
    pList->SetProperty(kChanged, 1);
  }
  SyncFrontEnds();
  RaiseAction(kActionAdhocEditOpened);
  state.m_nEditState = kEditAdhoc;
  CFaxContact recipient;
  // The selected recipient is kept as a number but looked up by text, so 7 becomes "7".
  if (!state.GetAdhocRecipientByID(Decimal(state.m_nEditSelectedRecipient), recipient)) return;
  // An ad-hoc recipient's name is read from m_wsLastName, where a fax contact uses
  // m_wsDisplayName. The true sets m_bRefreshPending, which makes RestoreBackToNormalMode set the
  // list's filter property again.
  EnterEditMode({recipient.m_wsLastName, recipient.m_wsCompanyName, recipient.m_wsHomeFax, recipient.m_wsBusinessFax},
                true);
}

void CDovecastDialogUIColleague::Handle_RP_Cancel_Edit_Contact() {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastDialogUIColleague::Handle_RP_Cancel_Edit_Contact");
  const DWORD nEditState = State().m_nEditState;
  // Cancel does nothing in the normal, adding and removing states, so a late click cannot unlock
  // the page or empty the form during a phone-book command.
  if (nEditState != kEditEditing && nEditState != kEditAdhoc) return;
  RestoreBackToNormalMode();
  SetFrameButtonsEnabled(1);
  RaiseActionWithId(kActionUpdateButtons, kTargetFrame);
}

void CDovecastDialogUIColleague::RestoreBackToNormalMode() {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastDialogUIColleague::RestoreBackToNormalMode");
  CDovecastDialogState& state = State();
  const bool bSpeedDials = state.m_nCurrentList == kListSpeedDials;
  if (state.IsMAPIImportSupported())
    SetProperties(FindControl(kImportButton), {{kEnabled, bSpeedDials ? 0 : 1}, {kChanged, 1}});
  SetProperties(FindControl(kRemoveButton), {{kEnabled, 1}, {kChanged, 1}});
  SetProperties(FindControl(kListTabs), {{kEnabled, 1}, {kChanged, 1}});
  if (CControl* pList = FindControl(kContactList)) {
    SetProperties(pList, {{kDataSent, 1}, {kEnabled, 1}, {kChanged, 1}});
    if (m_bRefreshPending) pList->SetProperty(kFilter, 1);
  }
  SetProperties(FindControl(kSearchBox), {{kDataSent, 1}, {kEnabled, 1}, {kChanged, 1}});
  for (INT nBox : {kNameBox, kCompanyBox, kHomeFaxBox, kBusinessFaxBox}) {
    CControl* pBox = FindControl(nBox);
    GiveText(pBox, u"");
    SetProperties(pBox, {{kChanged, 1}});
  }
  if (CControl* pAdd = FindControl(kAddButton)) {
    // Add comes back enabled except on a full phone book: with the speed dials current and no room
    // left it stays at 0.
    pAdd->SetProperty(kEnabled, !bSpeedDials || SpeedDialsHaveRoom(state) ? 1 : 0);
    GiveText(pAdd, RPString(IDS_ADD_CONTACT, u"Add Contact."));
    pAdd->SetProperty(kChanged, 1);
  }
  CControl* pEdit = FindControl(kEditButton);
  GiveText(pEdit, RPString(IDS_EDIT, u"Edit."));
  SetProperties(pEdit, {{kChanged, 1}});
  // The normal state is set before the sync, so the front ends are never brought up to date while
  // the state still says that an edit is running.
  state.m_nEditState = kEditNormal;
  SyncFrontEnds();
}

}  // namespace ZuDovecastBusinessLogicLib
