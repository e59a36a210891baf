// The recipients page's form: a fax contact added to or saved back into the Windows Address Book, the check of
// a phone-book entry before its command is scheduled, and the import of contacts through MAPI.
#include <list>

#include "foundation/logging/Logging.h"
#include "platform/base/WideParse.h"
#include "senddialog/frame/DialogIds.h"
#include "senddialog/mediator/DovecastDialogMediator.h"
#include "senddialog/pages/recipients/RecipientsPage.h"

// Takes the recipients form from typed text to the address book and keeps the check marks on the
// right contacts afterwards. Handle_RP_Add_Contact validates first, then saves or adds, reloads
// the contacts, corrects the checked keys and redraws the list. The keys are contact ids that
// depend on row positions, so they have to be looked up or shifted after each reload;
// FollowInsertedContact does the shifting. IsAddContactEntrieValid only checks and reports,
// leaving the storing to its caller.
ZU_LOG_SOURCE_FILE(ZuLogging::Modules::DovecastBusinessLogicLib);

namespace ZuDovecastBusinessLogicLib {

using namespace RecipientsPage;
using ZuUISeparation::CControl;

namespace {

// A key read as a decimal number; -1 for a text that is none.
LONGLONG KeyNumber(const std::u16string& wsKey) {
  if (wsKey.empty()) return -1;
  WCHAR* pEnd = nullptr;
  const LONGLONG n = wcstoll(wsKey.c_str(), &pEnd, 10);
  return pEnd && *pEnd == 0 ? n : -1;
}

}  // namespace

void CDovecastDialogUIColleague::Handle_RP_Add_Contact() {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastDialogUIColleague::Handle_RP_Add_Contact");
  CDovecastDialogState& state = State();
  // Taken before anything is reloaded, so these keys still refer to the old rows and need
  // correcting after an add.
  std::vector<std::u16string> keys = InputKeys(FindControl(kContactList), kDataChecked);
  const std::u16string wsName = InputText(FindControl(kNameBox));
  const std::u16string wsCompany = InputText(FindControl(kCompanyBox));
  const std::u16string wsHomeFax = Trimmed(InputText(FindControl(kHomeFaxBox)));
  const std::u16string wsBusinessFax = Trimmed(InputText(FindControl(kBusinessFaxBox)));

  // Selects the wording of title and messages only. Whether a contact is saved or added is decided
  // separately by bAdd below.
  const bool bAddTexts = state.m_nEditState == kEditNormal;
  const std::u16string wsTitle =
      bAddTexts ? RPString(IDS_ADD_CONTACT, u"Add Contact") : RPString(IDS_SAVE_CONTACT, u"Save Contact");
  // Shows the message and nothing more. Each refusal returns before m_bRefreshPending or the
  // contact is touched, so the form keeps its text and its edit state.
  auto refuse = [&](UINT uAdd, const char16_t* pszAdd, UINT uSave, const char16_t* pszSave) {
    SendMessageCommand(wsTitle, bAddTexts ? RPString(uAdd, pszAdd) : RPString(uSave, pszSave), kTargetRecipients,
                       false, kPlainMessage);
  };
  // Trimmed just for the test, so a name of blanks is refused but a valid one is stored as typed.
  // The fax numbers were trimmed when read and are stored that way.
  if (Trimmed(wsName).empty())
    return refuse(IDS_NAME_EMPTY_ADD, u"Enter a name to add a new contact.", IDS_NAME_EMPTY_SAVE,
                  u"Enter a name to save the contact.");
  if (wsHomeFax.empty() && wsBusinessFax.empty())
    return refuse(IDS_NUMBERS_EMPTY_ADD, u"Either a Home or Business Fax is necessary to add a new contact.",
                  IDS_NUMBERS_EMPTY_SAVE, u"Either a Home or Business Fax is necessary to save the contact.");
  // One number is enough, so each is checked only when present; an empty one must not reach
  // IsValidNumber and block the other.
  if (!wsHomeFax.empty() && !IsValidNumber(wsHomeFax))
    return refuse(IDS_HOME_FAX_INVALID, kHomeFaxInvalid, IDS_HOME_FAX_INVALID, kHomeFaxInvalid);
  if (!wsBusinessFax.empty() && !IsValidNumber(wsBusinessFax))
    return refuse(IDS_BUSINESS_FAX_INVALID, kBusinessFaxInvalid, IDS_BUSINESS_FAX_INVALID, kBusinessFaxInvalid);

  // Copied before the reload and before the form returns to normal mode, because it is needed
  // again at the end to take the old id out of the checked items.
  const std::u16string wsEditedID = state.m_wsEditedContactID;
  CFaxContact contact;
  m_bRefreshPending = true;
  // Shared by save and add. The display name is formatted last, when name, company and numbers are
  // in place; the lookups after the reload search by it.
  auto fill = [&](CFaxContact& c) {
    c.SetName(wsName);
    c.m_wsCompanyName = wsCompany;
    c.m_wsHomeFax = wsHomeFax;
    c.m_wsBusinessFax = wsBusinessFax;
    c.FormatDisplayName();
  };

  // Only kEditEditing saves into an existing contact; each other state adds. The flag can still
  // turn true below when the edited contact is not found.
  bool bAdd = state.m_nEditState != kEditEditing;
  if (!bAdd) {
    // A contact that has gone from the list has no entry to save into: it is added instead.
    if (state.GetFaxContactByID(wsEditedID, contact)) {
      ZU_LOG(ZuLogging::kLogInfo, u"Contact Found.");
      fill(contact);
      if (!state.SaveFaxContacts({contact})) {
        ZU_LOG(ZuLogging::kLogError, u"Save Fax Contact Failed.");
      } else {
        // The id may differ after the reload, so the saved contact is looked up again by display
        // name, number and number type, and its new id becomes the only checked key. A contact
        // whose type is neither home nor business leaves no key checked. On a failed save the keys
        // stay as they were.
        state.ReloadFaxContacts();
        keys.clear();
        const std::u16string& wsNumber = contact.m_nFaxNumType == CFaxContact::kHomeFax ? wsHomeFax : wsBusinessFax;
        CFaxContact saved;
        if ((contact.m_nFaxNumType == CFaxContact::kHomeFax || contact.m_nFaxNumType == CFaxContact::kBusinessFax) &&
            state.GetFaxContactByNameFaxNumAndFaxNumType(contact.m_wsDisplayName, wsNumber, contact.m_nFaxNumType,
                                                         saved))
          keys.push_back(saved.m_wsContactID);
        ZU_LOG(ZuLogging::kLogInfo, u"Fax Contact Saved.");
      }
    } else {
      ZU_LOG(ZuLogging::kLogError, u"Contact not found.");
      // Starts from an empty contact, so nothing the failed lookup may have left in it reaches the
      // new entry.
      contact = CFaxContact();
      bAdd = true;
    }
  }
  if (bAdd) {
    fill(contact);
    if (!state.AddFaxContact(contact)) {
      ZU_LOG(ZuLogging::kLogError, u"Add Fax Contact Failed.");
    } else {
      // The reload has to come first: FollowInsertedContact finds the new rows by searching the
      // reloaded contacts.
      state.ReloadFaxContacts();
      FollowInsertedContact(contact, keys);
      ZU_LOG(ZuLogging::kLogInfo, u"Fax Contact Added.");
    }
  }

  StoreCheckedFaxContacts(keys);
  if (m_bSearchActive) {
    // While a search is active, the edited contact's old id is removed before the corrected keys
    // are stored, and the selected recipients are rebuilt from the result.
    state.RemoveCheckedItem(wsEditedID, keys);
    state.SetCheckedItems(state.m_nCurrentList, keys);
    state.RebuildSelectedRecipientsList();
  }
  RestoreBackToNormalMode();
  UpdateFaxContactsList();
  // Tested again because the calls since it was set may have changed it. Clearing it here makes
  // the refresh run once per add or save.
  if (m_bRefreshPending) {
    if (m_bSearchActive) ReapplySearchFilter(true);
    SetFrameButtonsEnabled(1);
    m_bRefreshPending = false;
    RaiseActionWithId(kActionUpdateButtons, kTargetFrame);
  }
}

// The new contact's rows (home, then business) push the rows behind them down: the checked keys follow.
void CDovecastDialogUIColleague::FollowInsertedContact(const CFaxContact& contact, std::vector<std::u16string>& keys) {
  CDovecastDialogState& state = State();
  LONGLONG nInsertion = -1;
  CFaxContact added;
  if (!contact.m_wsHomeFax.empty() &&
      state.GetFaxContactByNameFaxNumAndFaxNumType(contact.m_wsDisplayName, contact.m_wsHomeFax,
                                                   CFaxContact::kHomeFax, added)) {
    const LONGLONG n = KeyNumber(added.m_wsContactID);
    if (n >= 0) nInsertion = n;
    if (nInsertion >= 0) state.AdjustCheckedItems(static_cast<INT>(nInsertion), keys);
  }
  if (!contact.m_wsBusinessFax.empty() &&
      state.GetFaxContactByNameFaxNumAndFaxNumType(contact.m_wsDisplayName, contact.m_wsBusinessFax,
                                                   CFaxContact::kBusinessFax, added)) {
    const LONGLONG n = KeyNumber(added.m_wsContactID);
    // Keeps the higher of the two rows. If the business id is lower or unreadable, the home row is
    // used again: two rows came in, so two adjustments are due. With no usable row at all,
    // nInsertion stays -1 and nothing moves.
    if (n > nInsertion) nInsertion = n;
    if (nInsertion >= 0) state.AdjustCheckedItems(static_cast<INT>(nInsertion), keys);
  }
}

// Here the home fax box holds the entry's single number, so no business number is read.
bool CDovecastDialogUIColleague::IsAddContactEntrieValid() {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastDialogUIColleague::IsAddContactEntrieValid");
  const bool bAdding = State().m_nEditState == kEditAddingSpeedDial;
  const std::u16string wsName = InputText(FindControl(kNameBox));
  const std::u16string wsNumber = InputText(FindControl(kHomeFaxBox));
  const std::u16string wsTitle =
      bAdding ? RPString(IDS_ADD_CONTACT, u"Add Contact") : RPString(IDS_SAVE_CONTACT, u"Save Contact");
  auto refuse = [&](const std::u16string& wsMessage) {
    SendMessageCommand(wsTitle, wsMessage, kTargetRecipients, false, kPlainMessage);
    return false;
  };
  if (Trimmed(wsName).empty())
    return refuse(bAdding ? RPString(IDS_NAME_EMPTY_ADD, u"Enter a name to add a new contact.")
                          : RPString(IDS_NAME_EMPTY_SAVE, u"Enter a name to save the contact."));
  if (Trimmed(wsNumber).empty())
    return refuse(RPString(IDS_NUMBER_EMPTY, bAdding ? u"Fax number is necessary to add a new contact."
                                                     : u"Fax number is necessary to save the contact."));
  // The number is tested as typed, surrounding blanks included; trimming above served only the
  // empty test.
  if (!IsValidNumber(wsNumber)) return refuse(RPString(IDS_NUMBER_INVALID, kNumberInvalid));
  return true;
}

void CDovecastDialogUIColleague::Handle_RP_Import_Contacts() {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastDialogUIColleague::Handle_RP_Import_Contacts");
  const std::u16string wsCaption = RPString(IDS_IMPORT_TITLE, u"Select the contacts to import.");
  // The list is redrawn only when the import reports success; otherwise it stays as it is.
  if (State().ImportMAPIContacts(GetDovecastTopWindow(), wsCaption)) UpdateFaxContactsList();
}

}  // namespace ZuDovecastBusinessLogicLib
