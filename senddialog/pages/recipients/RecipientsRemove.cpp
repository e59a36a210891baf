// The recipients page's Remove button: the checked rows kept and the user asked to confirm; a confirmed removal
// on the fax-contacts list deletes contacts from the Windows Address Book or clears the one number of a contact
// whose other row stays. Speed dials are removed by their command (RecipientsSpeedDials.cpp).
#include <list>
#include <vector>

#include "foundation/logging/Logging.h"
#include "senddialog/frame/DialogIds.h"
#include "senddialog/mediator/DovecastDialogMediator.h"
#include "senddialog/pages/recipients/RecipientsPage.h"

// Removes checked entries in two steps. The first handler stores the checked keys in the shared
// state and asks the user; the second runs on the confirmation, works from the stored keys and
// sorts each contact into one list to save and one to delete. It then updates the address book,
// reloads the contacts and sends the list again with the remaining checks.
ZU_LOG_SOURCE_FILE(ZuLogging::Modules::DovecastBusinessLogicLib);

namespace ZuDovecastBusinessLogicLib {

using namespace RecipientsPage;

namespace {

constexpr UINT IDS_REMOVE_TITLE = 29118;
constexpr UINT IDS_REMOVE_NONE_CHECKED = 29119;
constexpr UINT IDS_REMOVE_CONFIRM = 29120;
constexpr DWORD kActionRemoveSpeedDials = 36;
constexpr DWORD kActionRemoveFaxContacts = 24;

}  // namespace

void CDovecastDialogUIColleague::Handle_RP_Remove_Contacts_Start() {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastDialogUIColleague::Handle_RP_Remove_Contacts_Start");
  CDovecastDialogState& state = State();
  const std::vector<std::u16string> keys = InputKeys(FindControl(kContactList), kDataChecked);
  const std::u16string wsTitle = RPString(IDS_REMOVE_TITLE, u"Remove contacts.");
  if (keys.empty()) {
    SendMessageCommand(
        wsTitle, RPString(IDS_REMOVE_NONE_CHECKED, u"You must check one or more items that you wish to remove."),
        kTargetRecipients, false, kPlainMessage);
    return;
  }
  // The keys are kept before the question is asked, because the confirmation arrives as a separate
  // action and reads them from the state.
  state.m_lstRemoveKeys.assign(keys.begin(), keys.end());
  SendMessageCommand(wsTitle, RPString(IDS_REMOVE_CONFIRM, u"Are you sure you wish to remove the selected contacts?"),
                     kTargetRecipients, true,
                     state.m_nCurrentList == kListSpeedDials ? kActionRemoveSpeedDials : kActionRemoveFaxContacts);
}

// A contact whose two rows are both removed is deleted once.
void CDovecastDialogUIColleague::Handle_RP_Remove_Contacts_Confirmed() {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastDialogUIColleague::Handle_RP_Remove_Contacts_Confirmed");
  CDovecastDialogState& state = State();
  const std::list<std::u16string> removeKeys = state.m_lstRemoveKeys;
  m_bRefreshPending = true;
  std::vector<std::u16string> keys = InputKeys(FindControl(kContactList), kDataChecked);
  std::vector<CFaxContact> found;
  for (const std::u16string& wsKey : removeKeys) {
    CFaxContact contact;
    if (state.GetFaxContactByID(wsKey, contact))
      found.push_back(contact);
    else
      ZU_LOG(ZuLogging::kLogError, u"Fax Contact not found. RefID=%s", wsKey.c_str());
  }
  // Tells whether a contact id is among the rows being removed; it is used to see if a contact's
  // other row goes too.
  auto isFound = [&found](const std::u16string& wsID) {
    for (const CFaxContact& c : found)
      if (c.m_wsContactID == wsID) return true;
    return false;
  };
  std::list<CFaxContact> toSave;
  std::list<CFaxContact> toDelete;
  for (CFaxContact& c : found) {
    // Take rows A (home fax) and B (business fax), each the other's twin. With both checked, A
    // enters toDelete and B is skipped because A is already there. With A alone checked, its home
    // number is cleared and the contact is saved with the business number.
    if (c.m_wsTwinID.empty()) {
      toDelete.push_back(c);
    } else if (isFound(c.m_wsTwinID)) {
      bool bTwinListed = false;
      for (const CFaxContact& d : toDelete) bTwinListed = bTwinListed || d.m_wsContactID == c.m_wsTwinID;
      if (!bTwinListed) toDelete.push_back(c);
    } else {
      if (c.m_nFaxNumType == CFaxContact::kHomeFax) c.m_wsHomeFax.clear();
      if (c.m_nFaxNumType == CFaxContact::kBusinessFax) c.m_wsBusinessFax.clear();
      toSave.push_back(c);
    }
    // Only rows that were found lose their check.
    state.RemoveCheckedItem(c.m_wsContactID, keys);
  }
  state.SaveFaxContacts(toSave);
  state.RemoveFaxContacts(toDelete);
  state.ReloadFaxContacts();
  // The remaining checks must be stored before UpdateFaxContactsList, which reads them back from
  // the state and sends them with the rows.
  state.SetCheckedItems(state.m_nCurrentList, keys);
  state.RebuildSelectedRecipientsList();
  UpdateFaxContactsList();
  state.m_bContactsRemoved = true;
  if (m_bRefreshPending) {
    // The resent list went out with its filter off, so a running search has to be applied to it
    // again.
    if (m_bSearchActive && FindControl(kContactList)) ReapplySearchFilter(true);
    m_bRefreshPending = false;
  }
}

}  // namespace ZuDovecastBusinessLogicLib
