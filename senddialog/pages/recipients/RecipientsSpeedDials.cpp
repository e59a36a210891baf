// The recipients page's speed dials changed on the device: the Add button's entry added (or the edited one
// saved) and the confirmed rows deleted, each as a command on the mediator's command thread, then the page back
// in its normal mode with the device's list.
#include <new>
#include <vector>

#include "foundation/logging/Logging.h"
#include "platform/base/WideParse.h"
#include "senddialog/frame/DialogIds.h"
#include "senddialog/mediator/DovecastDialogMediator.h"
#include "senddialog/pages/recipients/RecipientsPage.h"
#include "senddialog/speeddials/SpeedDialCommands.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::DovecastBusinessLogicLib);

namespace ZuDovecastBusinessLogicLib {

using namespace RecipientsPage;
using ZuUISeparation::CControl;

namespace {

constexpr DWORD kActionLongOperationStarted = 17;
constexpr DWORD kActionLongOperationRunning = 20;
constexpr DWORD kActionLongOperationEnded = 38;
constexpr UINT IDS_PHONEBOOK_FULL = 29205;

// A secondary identifier or edited key read as a decimal number; a text that is none counts as 0.
DWORD NumberOf(const std::u16string& wsText) {
  return static_cast<DWORD>(wcstoul(wsText.c_str(), nullptr, 10));
}

// The lowest number no speed dial of the list carries, from 1.
DWORD LowestFreeNumber(const CFaxContactList& list) {
  DWORD n = 1;
  for (bool bTaken = true; bTaken;) {
    bTaken = false;
    for (const CFaxContact& contact : list.m_Contacts)
      if (NumberOf(contact.m_wsSecondaryID) == n) {
        ++n;
        bTaken = true;
        break;
      }
  }
  return n;
}

}  // namespace

void CDovecastDialogUIColleague::Handle_RP_Schedule_Add_Save_Speed_Dial_Entry() {
  ZU_LOG_FUNCTION(
      u"ZuDovecastBusinessLogicLib::CDovecastDialogUIColleague::Handle_RP_Schedule_Add_Save_Speed_Dial_Entry");
  auto* pCommand = new (std::nothrow) CAddEditSpeedDialEntryCommand(this);
  if (pCommand == nullptr)
    ZU_LOG(ZuLogging::kLogError, u"Unable to alloc memory for CAddEditSpeedDialEntryCommand: %S", "out of memory");
  CDovecastDialogState& state = State();
  // Set before the command is queued: the command reads the state of its own action.
  if (state.m_nEditState != kEditEditing) state.m_nEditState = kEditAddingSpeedDial;
  // Raised before the command is queued, so the command thread's raises neither overtake it nor run alongside.
  RaiseActionWithId(kActionLongOperationStarted, kTargetRecipients);
  if (pCommand) GetDovecastDialogMediator()->Queue(pCommand);
}

void CDovecastDialogUIColleague::Add_Save_Speed_Dial_Entry() {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastDialogUIColleague::Add_Save_Speed_Dial_Entry");
  CDovecastDialogMediator* pMediator = GetDovecastDialogMediator();
  if (pMediator->GetDeviceSupportVEDRAAddBook()) {
    Add_Save_vedraAddr_Speed_Dial_Entry();
    return;
  }
  RaiseActionWithId(kActionLongOperationRunning, kTargetRecipients);
  CDovecastDialogState& state = State();
  ZuDeviceModel::FaxPhoneBookEntryInfo entry;
  std::vector<std::u16string> keys = InputKeys(FindControl(kContactList), kDataChecked);
  entry.Name = InputText(FindControl(kNameBox));
  entry.PhoneNumber = InputText(FindControl(kHomeFaxBox));
  const std::u16string wsEdited = state.m_wsEditedContactID;
  m_bRefreshPending = true;
  HRESULT hr = S_OK;
  if (state.m_nEditState == kEditEditing) {
    const DWORD dwIDNumber = NumberOf(wsEdited);
    hr = pMediator->EditPhoneBookEntry(dwIDNumber, entry);
  } else {
    const DWORD n = LowestFreeNumber(state.m_SpeedDialList);
    if (static_cast<LONGLONG>(n) > state.m_nMaxSpeedDials) {
      hr = E_ZU_SPEED_DIALS_FULL;
    } else {
      entry.IDNumber = n;
      hr = pMediator->AddNewPhoneBookEntry(entry);
      if (hr == S_OK) {
        // The device may have raised the number past taken ones: the checks follow the row where it went.
        state.AdjustCheckedItems(static_cast<INT>(entry.IDNumber) - 1, keys);
        state.SetCheckedItems(state.m_nCurrentList, keys);
        state.RebuildSelectedRecipientsList();
      }
    }
  }
  FinishSpeedDialChange(hr, wsEdited, keys);
}

void CDovecastDialogUIColleague::Add_Save_vedraAddr_Speed_Dial_Entry() {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastDialogUIColleague::Add_Save_vedraAddr_Speed_Dial_Entry");
  RaiseActionWithId(kActionLongOperationRunning, kTargetRecipients);
  CDovecastDialogMediator* pMediator = GetDovecastDialogMediator();
  CDovecastDialogState& state = State();
  SpeedDialAddressBookEntry entry;
  std::vector<std::u16string> keys = InputKeys(FindControl(kContactList), kDataChecked);
  entry.Name = InputText(FindControl(kNameBox));
  entry.Contact.Name = entry.Name;
  entry.Contact.FaxNumber = InputText(FindControl(kHomeFaxBox));
  const std::u16string wsEdited = state.m_wsEditedContactID;
  m_bRefreshPending = true;
  HRESULT hr = S_OK;
  if (state.m_nEditState == kEditEditing) {
    const DWORD dwNumber = NumberOf(wsEdited);
    hr = pMediator->EditVEDRAAddrEntry(dwNumber, entry);
  } else if (static_cast<LONGLONG>(LowestFreeNumber(state.m_SpeedDialList)) > state.m_nMaxSpeedDials) {
    // The device numbers nothing here: the free number only tells whether the book has room.
    hr = E_ZU_SPEED_DIALS_FULL;
  } else {
    hr = pMediator->AddNewVEDRAAddBookEntry(entry);
    if (hr == S_OK) {
      state.SetCheckedItems(state.m_nCurrentList, keys);
      state.RebuildSelectedRecipientsList();
    }
  }
  FinishSpeedDialChange(hr, wsEdited, keys);
}

// The common end of an add or save: the checks, the limit message of a full book while adding, the page back in
// its normal mode, and on success the frame's buttons enabled again.
void CDovecastDialogUIColleague::FinishSpeedDialChange(HRESULT hr, const std::u16string& wsEdited,
                                                       std::vector<std::u16string>& keys) {
  CDovecastDialogState& state = State();
  if (m_bSearchActive && hr == S_OK) {
    state.RemoveCheckedItem(wsEdited, keys);
    state.SetCheckedItems(state.m_nCurrentList, keys);
    state.RebuildSelectedRecipientsList();
  }
  RaiseActionWithId(kActionLongOperationEnded, kTargetRecipients);
  if (hr == E_ZU_SPEED_DIALS_FULL && state.m_nEditState == kEditAddingSpeedDial)
    SendMessageCommand(RPString(IDS_ADD_CONTACT, u"Add Contact"),
                       RPString(IDS_PHONEBOOK_FULL, u"You have reached the maximum number of Fax Phonebook entries."),
                       kTargetRecipients, false, kPlainMessage);
  RestoreBackToNormalMode();
  if (m_bRefreshPending && hr == S_OK) {
    if (m_bSearchActive && FindControl(kContactList)) ReapplySearchFilter(true);
    SetFrameButtonsEnabled(1);
    m_bRefreshPending = false;
    RaiseActionWithId(kActionUpdateButtons, kTargetFrame);
  }
}

void CDovecastDialogUIColleague::Handle_RP_Schedule_Remove_Speed_Dial_Entry() {
  ZU_LOG_FUNCTION(
      u"ZuDovecastBusinessLogicLib::CDovecastDialogUIColleague::Handle_RP_Schedule_Remove_Speed_Dial_Entry");
  auto* pCommand = new (std::nothrow) CRemoveSpeedDialEntryCommand(this);
  if (pCommand == nullptr)
    ZU_LOG(ZuLogging::kLogError, u"Unable to alloc memory for CRemoveSpeedDialEntryCommand: %S", "out of memory");
  State().m_nEditState = kEditRemoving;
  // Raised before the command is queued, so the command thread's raises neither overtake it nor run alongside.
  RaiseActionWithId(kActionLongOperationStarted, kTargetRecipients);
  if (pCommand) GetDovecastDialogMediator()->Queue(pCommand);
}

// The device receives the deletions in the reverse of the keys' order. A speed dial whose deletion fails stays
// checked; the checks left are moved to the rows their entries have in the list read after the last deletion.
void CDovecastDialogUIColleague::Remove_Speed_Dial_Entries() {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastDialogUIColleague::Remove_Speed_Dial_Entries");
  CDovecastDialogMediator* pMediator = GetDovecastDialogMediator();
  CDovecastDialogState& state = State();
  const std::list<std::u16string> removeKeys = state.m_lstRemoveKeys;
  m_bRefreshPending = true;
  std::vector<std::u16string> keys = InputKeys(FindControl(kContactList), kDataChecked);
  const CFaxContactList before = state.m_SpeedDialList;
  std::vector<CFaxContact> stack;
  for (const std::u16string& wsKey : removeKeys) {
    CFaxContact contact;
    if (state.GetSpeedDialContactByID(wsKey, contact))
      stack.push_back(contact);
    else
      ZU_LOG(ZuLogging::kLogError, u"Fax Phonebook Contact not found. RefID=%s", wsKey.c_str());
  }
  while (!stack.empty()) {
    const DWORD dwNumber = NumberOf(stack.back().m_wsSecondaryID);
    if (pMediator->RemoveSpeedDialEntryFromDevice(dwNumber) == S_OK)
      state.RemoveCheckedItem(stack.back().m_wsContactID, keys);
    stack.pop_back();
  }
  if (pMediator->GetDeviceSupportVEDRAAddBook() && !pMediator->GetRemovalMap().empty())
    pMediator->GetRemovalMap().clear();
  FollowRenumberedSpeedDials(before, keys);
  state.SetCheckedItems(state.m_nCurrentList, keys);
  state.RebuildSelectedRecipientsList();
  RaiseActionWithId(kActionLongOperationEnded, kTargetRecipients);
  state.m_bContactsRemoved = true;
  if (m_bRefreshPending) {
    if (m_bSearchActive && FindControl(kContactList)) ReapplySearchFilter(true);
    m_bRefreshPending = false;
  }
}

// A key names a row of the list it was checked in; the list read after a deletion numbers its rows again. Each
// key becomes the row of the same device entry (its IDNumber, or its contact's identifier on the address book);
// a key whose entry is gone is dropped.
void CDovecastDialogUIColleague::FollowRenumberedSpeedDials(const CFaxContactList& before,
                                                            std::vector<std::u16string>& keys) {
  const CFaxContactList& after = State().m_SpeedDialList;
  const bool bAddressBook = GetDovecastDialogMediator()->GetDeviceSupportVEDRAAddBook();
  std::vector<std::u16string> moved;
  for (const std::u16string& wsKey : keys) {
    CFaxContact old;
    if (!before.GetFaxContactByID(wsKey, old)) continue;
    if (bAddressBook) {
      const DWORD dwOld = NumberOf(old.m_wsSecondaryID);
      for (const auto& [wsUuid, dwNumber] : before.m_DeviceAddressBookMap) {
        if (dwNumber != dwOld) continue;
        const auto it = after.m_DeviceAddressBookMap.find(wsUuid);
        if (it != after.m_DeviceAddressBookMap.end()) moved.push_back(Decimal(it->second));
        break;
      }
    } else {
      CFaxContact now;
      if (after.GetFaxContactBySecondaryID(old.m_wsSecondaryID, now)) moved.push_back(now.m_wsContactID);
    }
  }
  keys = std::move(moved);
}

}  // namespace ZuDovecastBusinessLogicLib
