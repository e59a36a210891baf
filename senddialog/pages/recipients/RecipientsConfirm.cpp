// Leaving the recipients page with the checked rows, and an ad-hoc recipient completed in the form becoming a
// fax contact of the Windows Address Book that takes its place among the selected recipients.
#include "foundation/logging/Logging.h"
#include "senddialog/frame/DialogIds.h"
#include "senddialog/mediator/DovecastDialogMediator.h"
#include "senddialog/pages/recipients/RecipientsPage.h"

// Carries the result of the recipients page back to the list of selected recipients, in two ways.
// Handle_RP_Add_Selected_Contacts stores the checked rows and returns to the main page.
// Handle_RP_Add_Adhoc_Contact puts the edited ad-hoc recipient into the address book, drops the
// old entry and checks the new contact in its place. Both store the checked keys before
// RebuildSelectedRecipientsList and announce the new list only after it.
ZU_LOG_SOURCE_FILE(ZuLogging::Modules::DovecastBusinessLogicLib);

namespace ZuDovecastBusinessLogicLib {

using namespace RecipientsPage;
using ZuUISeparation::CControl;

void CDovecastDialogUIColleague::Handle_RP_Add_Selected_Contacts() {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastDialogUIColleague::Handle_RP_Add_Selected_Contacts");
  CDovecastDialogState& state = State();
  // Read before the search box is reset, while the list still shows the rows the user checked.
  const std::vector<std::u16string> keys = InputKeys(FindControl(kContactList), kDataChecked);
  ResetSearchBox(FindControl(kSearchBox), RPString(IDS_SEARCH_CONTACTS, u"Search Contacts"));
  m_bSearchActive = false;
  state.SetCheckedItems(state.m_nCurrentList, keys);
  state.RebuildSelectedRecipientsList();
  RaiseActionWithId(kActionRebuildRecipients, kTargetMessages);
  // The mode is set before the frame is told to go back, so whoever handles that action already
  // sees the main mode.
  state.m_nDialogMode = kModeMain;
  RaiseActionWithId(kActionBackToMain, kTargetFrame);
}

void CDovecastDialogUIColleague::Handle_RP_Add_Adhoc_Contact() {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastDialogUIColleague::Handle_RP_Add_Adhoc_Contact");
  CDovecastDialogState& state = State();
  // As typed: the ad-hoc form trims nothing.
  const std::u16string wsName = InputText(FindControl(kNameBox));
  const std::u16string wsCompany = InputText(FindControl(kCompanyBox));
  const std::u16string wsHomeFax = InputText(FindControl(kHomeFaxBox));
  const std::u16string wsBusinessFax = InputText(FindControl(kBusinessFaxBox));
  // A refusal returns before anything is changed, so the recipient under edit and its id stay
  // valid for another try.
  auto refuse = [&](UINT uMessage, const char16_t* pszMessage) {
    SendMessageCommand(RPString(IDS_SAVE_CONTACT, u"Save Contact"), RPString(uMessage, pszMessage), kTargetRecipients,
                       false, kPlainMessage);
  };
  if (wsName.empty()) return refuse(IDS_NAME_EMPTY_SAVE, u"Enter a name to save the contact.");
  if (wsHomeFax.empty() && wsBusinessFax.empty())
    return refuse(IDS_NUMBERS_EMPTY_SAVE, u"Either a Home or Business Fax is necessary to save the contact.");
  if (!wsHomeFax.empty() && !IsValidNumber(wsHomeFax))
    return refuse(IDS_HOME_FAX_INVALID, kHomeFaxInvalid);
  if (!wsBusinessFax.empty() && !IsValidNumber(wsBusinessFax))
    return refuse(IDS_BUSINESS_FAX_INVALID, kBusinessFaxInvalid);

  CFaxContact contact;
  contact.SetName(wsName);
  contact.m_wsCompanyName = wsCompany;
  contact.m_wsHomeFax = wsHomeFax;
  contact.m_wsBusinessFax = wsBusinessFax;
  const bool bAdded = state.AddFaxContact(contact);
  if (bAdded) ZU_LOG(ZuLogging::kLogInfo, u"Fax Contact Added.");
  else ZU_LOG(ZuLogging::kLogError, u"Add Fax Contact Failed.");
  // A contact the book refused cannot take the recipient's place: the recipient stays.
  if (bAdded) state.DeleteSelectedRecipient(static_cast<DWORD>(state.m_nEditSelectedRecipient));
  state.m_bEditSelectedRecipient = false;
  // Reset only after the deletion above has used the id; -1 stands for no recipient being edited.
  state.m_nEditSelectedRecipient = -1;
  RestoreBackToNormalMode();
  // Brings the new contact into the list in memory, which the row lookups below depend on.
  state.ReloadFaxContacts();
  UpdateFaxContactsList();
  if (!m_bRefreshPending) return;
  if (m_bSearchActive) ReapplySearchFilter(true);
  SetFrameButtonsEnabled(1);
  m_bRefreshPending = false;
  RaiseActionWithId(kActionUpdateButtons, kTargetFrame);
  m_bSearchActive = false;
  // A copy, so the keys can be shifted and extended before SetCheckedItems stores them as a whole.
  std::vector<std::u16string> keys = state.m_vCheckedFaxContacts;
  // The rows checked before keep their contacts when the new one's rows come in ahead of them.
  CFaxContact inserted = contact;
  // FollowInsertedContact searches by display name, which contact has not had formatted. The copy
  // gets one, and contact itself goes to FindFaxContactID unchanged.
  inserted.FormatDisplayName();
  if (bAdded) FollowInsertedContact(inserted, keys);
  std::u16string wsKey;
  state.FindFaxContactID(contact, wsKey);
  // Added after the shift, because this key already counts the new rows: had it been in the list
  // earlier, it would have been moved along with the old ones. An empty key means the contact was
  // not found, and nothing is added.
  if (!wsKey.empty()) keys.push_back(wsKey);
  state.SetCheckedItems(state.m_nCurrentList, keys);
  state.RebuildSelectedRecipientsList();
  RaiseActionWithId(kActionAdhocSaved, kTargetRecipients);
  RaiseActionWithId(kActionRebuildRecipients, kTargetMessages);
}

}  // namespace ZuDovecastBusinessLogicLib
