// The recipients page when it is built and refreshed: the form, the search box, the tabs, the buttons, the
// contact list's data and the progress panel of a phone-book command.
#include "senddialog/pages/recipients/RecipientsPage.h"

#include <new>

#include "foundation/logging/Logging.h"
#include "platform/base/WideCType.h"
#include "platform/base/WideFormat.h"
#include "senddialog/frame/DialogIds.h"
#include "senddialog/mediator/DovecastDialogMediator.h"

// Builds the recipients page, refreshes it and supplies the small helpers that the page's handlers
// share. Texts and rows travel to an item in a new data holder, flags travel as properties, and
// SyncFrontEnds passes the changes on. Handle_RP_Initialize_Data fills the whole page once;
// Handle_RP_Refresh_Data later resends the list and the Add button. Both get their rows from
// AddContactListData, which turns one of the three lists in the shared state into a flat run of
// texts. The order of those texts is the contract with the front end.
ZU_LOG_SOURCE_FILE(ZuLogging::Modules::DovecastBusinessLogicLib);

namespace ZuDovecastBusinessLogicLib {
namespace RecipientsPage {

using ZuUISeparation::CControl;
using ZuUISeparation::CDataHolder;

// If the allocation fails the item simply keeps what it had. The holder is passed on through
// SetDataHolder and is neither used nor freed here afterwards.
void GiveValues(CControl* pItem, std::initializer_list<std::u16string> values) {
  if (!pItem) return;
  auto* pHolder = new (std::nothrow) CDataHolder;
  if (!pHolder) return;
  for (const std::u16string& wsValue : values) pHolder->AddValue(wsValue, kDataText);
  pItem->SetDataHolder(pHolder);
}

void SetProperties(CControl* pItem, std::initializer_list<std::pair<INT, INT>> properties) {
  if (!pItem) return;
  for (const auto& [nProperty, nValue] : properties) pItem->SetProperty(nProperty, nValue);
}

void ResetSearchBox(CControl* pSearch, const std::u16string& wsCue) {
  // The order matters: the text first, then the cue, then the tag. The text boxes of the form use
  // the same first two places.
  GiveValues(pSearch, {u"", wsCue, kSearchBoxTag});
  SetProperties(pSearch, {{kWithCue, 1}, {kSearchBoxMark, 1}, {kDataSent, 0}, {kChanged, 1}, {kShown, 1},
                          {kEnabled, 1}, {kSearchBoxMark35, 1}});
}

// Reads the item's input, which comes from the user, and not the holder that GiveValues hands out.
std::u16string InputText(const CControl* pItem) {
  std::u16string wsText;
  if (pItem) pItem->GetInput().GetValue(wsText, kDataText);
  return wsText;
}

std::vector<std::u16string> InputKeys(const CControl* pItem, INT nDataId) {
  if (!pItem) return {};
  CDataHolder::ValueList keys;
  pItem->GetInput().GetValues(keys, nDataId);
  return {keys.begin(), keys.end()};
}

// Both loops stop when the two ends meet, so a text of white space alone gives an empty string and
// an empty text passes through unharmed.
std::u16string Trimmed(const std::u16string& wsText) {
  size_t first = 0, last = wsText.size();
  while (first < last && iswspace(static_cast<WCHAR>(wsText[first]))) ++first;
  while (last > first && iswspace(static_cast<WCHAR>(wsText[last - 1]))) --last;
  return wsText.substr(first, last - first);
}

// State numbers are turned into text this way when they serve as lookup keys. The format takes a
// 64-bit value, so a DWORD is widened and cannot turn negative.
std::u16string Decimal(LONGLONG nValue) { return zu::FormatW(u"%I64d", nValue); }

namespace {

// One list column. The title and tooltip each have a string id and a built-in text, while the
// width goes out as text just as it stands here.
struct Column {
  UINT uTitle;
  const char16_t* pszTitle;
  UINT uTooltip;
  const char16_t* pszTooltip;
  const char16_t* pszWidth;
};

// The widths of each of the three tables add up to 743, here 175 + 250 + 318. A changed width has
// to be balanced by another column to keep the lists equally wide.
constexpr Column kFaxContactColumns[] = {
    {IDS_NAME, u"Name", 29143, u"Recipients Name", u"175"},
    {IDS_COMPANY, u"Company", 29144, u"Recipients Company Name", u"250"},
    {IDS_FAX_NUMBER, u"Fax Number", 29145, u"Recipients Number", u"318"},
};
constexpr Column kRecentFaxColumns[] = {
    {IDS_NAME, u"Name", 29143, u"Recipients Name", u"175"},
    {IDS_COMPANY, u"Company", 29144, u"Recipients Company Name", u"175"},
    {IDS_FAX_NUMBER, u"Fax Number", 29145, u"Recipients Number", u"175"},
    {29162, u"Date Sent", 29161, u"Date the fax was sent.", u"218"},
};
constexpr Column kSpeedDialColumns[] = {
    {29164, u"ID", 29206, u"Fax Phonebook ID", u"175"},
    {IDS_NAME, u"Name", 29207, u"Fax Phonebook Name", u"250"},
    {IDS_FAX_NUMBER, u"Fax Number", 29208, u"Fax Phonebook Fax Number", u"318"},
};

// Writes five blocks of N values each: the header marks, the widths, the zeros, the tooltips and
// the titles. Three columns thus give 15 values before the first row and four columns give 20. The
// blocks have no separators, so their order and length must not change.
template <size_t N>
void AddHeader(CDovecastDialogMediator& mediator, const Column (&columns)[N], CDataHolder& holder) {
  for (size_t i = 0; i < N; ++i) holder.AddValue(u"String_Header", kDataText);
  for (const Column& c : columns) holder.AddValue(c.pszWidth, kDataText);
  for (size_t i = 0; i < N; ++i) holder.AddValue(u"0", kDataText);
  std::u16string wsText;
  for (const Column& c : columns) {
    mediator.GetLocalizedString(c.uTooltip, c.pszTooltip, wsText);
    holder.AddValue(wsText, kDataText);
  }
  for (const Column& c : columns) {
    mediator.GetLocalizedString(c.uTitle, c.pszTitle, wsText);
    holder.AddValue(wsText, kDataText);
  }
}

// A row is the contact id followed by one cell per column, so a three-column list has four values
// per row. A missing cell would shift every value after it, which is why empty cells are added
// too.
void AddRow(CDataHolder& holder, const CFaxContact& contact, std::initializer_list<std::u16string> cells) {
  holder.AddValue(contact.m_wsContactID, kDataText);
  for (const std::u16string& wsCell : cells) holder.AddValue(wsCell, kDataText);
}

}  // namespace

// Header and rows share data id 0 and the checked keys go under id 1, so the keys never mix with
// the row texts. nColumns is written only for a known list; callers start it at 0 and use it only
// after a true result.
bool AddContactListData(CDovecastDialogMediator& mediator, DWORD nList, bool bWithCheckedKeys, CDataHolder& holder,
                        INT& nColumns) {
  CDovecastDialogState& state = *mediator.GetDovecastDialogState();
  switch (nList) {
    case kListFaxContacts: {
      AddHeader(mediator, kFaxContactColumns, holder);
      // The loop works on a copy of the list, so the entries kept in the state are not the ones
      // GetFaxNumberDisplay is called on.
      CFaxContactList contacts = state.m_FaxContactList;
      for (CFaxContact& c : contacts.m_Contacts)
        AddRow(holder, c, {c.m_wsDisplayName, c.m_wsCompanyName, c.GetFaxNumberDisplay()});
      nColumns = 3;
      break;
    }
    case kListRecentFaxes: {
      AddHeader(mediator, kRecentFaxColumns, holder);
      CFaxContactList contacts = state.m_RecentFaxList;
      for (CFaxContact& c : contacts.m_Contacts)
        AddRow(holder, c, {c.m_wsDisplayName, c.m_wsCompanyName, c.GetFaxNumberDisplay(), c.m_wsTimeStamp});
      nColumns = 4;
      break;
    }
    case kListSpeedDials: {
      AddHeader(mediator, kSpeedDialColumns, holder);
      for (const CFaxContact& c : state.m_SpeedDialList.m_Contacts)
        AddRow(holder, c, {c.m_wsSecondaryID, c.m_wsFirstName, c.m_wsHomeFax});
      nColumns = 3;
      break;
    }
    default:
      return false;
  }
  if (bWithCheckedKeys) {
    std::vector<std::u16string> keys;
    state.GetCheckedItems(nList, keys);
    for (const std::u16string& wsKey : keys) holder.AddValue(wsKey, kDataChecked);
  }
  return true;
}

// The limits must be set again whenever the list changes, because the same two boxes serve the fax
// contacts and the phone book. The recent faxes need none, as UpdateControls disables the boxes
// there.
void SetFormLimits(CDovecastDialogState& state, DWORD nList, CControl* pName, CControl* pHomeFax) {
  if (nList == kListFaxContacts) {
    SetProperties(pName, {{kTextLimit, -1}});
    SetProperties(pHomeFax, {{kTextLimit, 30}});
  } else if (nList == kListSpeedDials) {
    SetProperties(pName, {{kTextLimit, state.m_nMaxSpeedDialNameLength}});
    SetProperties(pHomeFax, {{kTextLimit, state.m_nMaxSpeedDialNumberLength}});
  }
}

// With a maximum of 200, 199 entries leave room and 200 do not. A maximum of 0 never leaves room.
bool SpeedDialsHaveRoom(const CDovecastDialogState& state) {
  return static_cast<LONGLONG>(state.m_SpeedDialList.m_Contacts.size()) < state.m_nMaxSpeedDials;
}

}  // namespace RecipientsPage

using namespace RecipientsPage;

std::u16string CDovecastDialogUIColleague::RPString(UINT uId, const char16_t* pszDefault) {
  std::u16string wsText;
  GetDovecastDialogMediator()->GetLocalizedString(uId, pszDefault, wsText);
  return wsText;
}

// Stores the three flags and sends nothing. The edit handlers raise kActionUpdateButtons for the
// frame afterwards to make the change show.
void CDovecastDialogUIColleague::SetFrameButtonsEnabled(INT nEnabled) {
  m_bSendButtonEnabled = nEnabled;
  m_bCancelButtonEnabled = nEnabled;
  m_bPreviewButtonEnabled = nEnabled;
}

// Each item is looked up and skipped when it is missing, so a front end without some of the items
// still gets the rest.
void CDovecastDialogUIColleague::Handle_RP_Initialize_Data() {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastDialogUIColleague::Handle_RP_Initialize_Data");
  CDovecastDialogState& state = State();
  struct Box {
    INT nItem;
    UINT uCue;
    const char16_t* pszCue;
    bool bNumber;
  } const boxes[] = {{kNameBox, IDS_NAME, u"Name", false},
                     {kCompanyBox, IDS_COMPANY, u"Company", false},
                     {kHomeFaxBox, IDS_HOME_FAX, u"Home Fax", true},
                     {kBusinessFaxBox, IDS_BUSINESS_FAX, u"Business Fax", true}};
  for (const Box& box : boxes) {
    CControl* pBox = FindControl(box.nItem);
    if (!pBox) continue;
    GiveValues(pBox, {u"", RPString(box.uCue, box.pszCue)});
    SetProperties(pBox, {{kWithCue, 1}});
    // Only the two number boxes get the limit of 30 here; SetFormLimits at the end sets the name
    // and home fax limits for the current list.
    if (box.bNumber) SetProperties(pBox, {{kTextLimit, 30}});
    SetProperties(pBox, {{kChanged, 1}, {kShown, 1}, {kEnabled, 1}});
  }

  ResetSearchBox(FindControl(kSearchBox), RPString(IDS_SEARCH_CONTACTS, u"Search Contacts"));

  CreateContactList(static_cast<INT>(state.m_nCurrentList));

  if (CControl* pTabs = FindControl(kListTabs)) {
    const bool bTonerra = state.m_Settings.m_wsDeviceType == kDeviceTonerra;
    const std::u16string titles[] = {
        bTonerra ? RPString(IDS_PC_FAX_CONTACTS, u"Contacts") : RPString(IDS_FAX_CONTACTS, u"Fax Contacts"),
        RPString(IDS_RECENT_FAXES, u"Recent Faxes"),
        RPString(IDS_FAX_PHONEBOOK, bTonerra ? u"Phonebook" : u"Fax Phonebook")};
    GiveValues(pTabs, {titles[0], titles[1], titles[2]});
    state.m_nCurrentList = kListFaxContacts;
    // The tab change reads back the selected tab's title and looks up the list index by it. The
    // titles stored here must therefore be exactly the ones shown on the tabs, including the
    // choice made by device type.
    for (DWORD n = 0; n < 3; ++n) state.AddToCurrentFaxContactsListLookup(titles[n], n);
    SetProperties(pTabs, {{kChanged, 1}, {kEnabled, 1}, {kShown, 1}, {kSelectedTab, 0}});
  }

  struct Button {
    INT nItem;
    UINT uText;
    const char16_t* pszText;
  } const buttons[] = {{kAddButton, IDS_ADD_CONTACT, u"Add Contact"},
                       {kEditButton, IDS_EDIT, u"Edit"},
                       {kRemoveButton, IDS_REMOVE, u"Remove"},
                       {kImportButton, IDS_IMPORT, u"Import"}};
  for (const Button& button : buttons) {
    CControl* pButton = FindControl(button.nItem);
    if (!pButton) continue;
    GiveText(pButton, RPString(button.uText, button.pszText));
    // Import is the one button that depends on the system: without MAPI import it is shown but
    // disabled.
    const bool bEnabled = button.nItem != kImportButton || state.IsMAPIImportSupported();
    SetProperties(pButton, {{kEnabled, bEnabled ? 1 : 0}, {kChanged, 1}, {kShown, 1}});
  }

  const Button labels[] = {{kHeading, IDS_ADD_A_CONTACT, u"Add a Contact"},
                           {kInstruction, IDS_ADD_A_CONTACT_HINT,
                            u"Enter the name, company and fax number, and click Add Contact."},
                           {kContactsHeading, IDS_CONTACTS, u"Contacts"},
                           {kContactsInstruction, IDS_CONTACTS_HINT, u"Select one or more contacts, and click Done."}};
  for (const Button& label : labels) {
    CControl* pLabel = FindControl(label.nItem);
    if (!pLabel) continue;
    GiveText(pLabel, RPString(label.uText, label.pszText));
    SetProperties(pLabel, {{kChanged, 1}, {kShown, 1}, {kEnabled, 1}});
  }

  SetFormLimits(state, state.m_nCurrentList, FindControl(kNameBox), FindControl(kHomeFaxBox));
}

// Used when the list is built or another tab is chosen. An unknown index still sends an empty
// holder, which clears the rows, but leaves the column count alone.
void CDovecastDialogUIColleague::CreateContactList(INT nList) {
  ZU_LOG_FUNCTION_ARGS(u"ZuDovecastBusinessLogicLib::CDovecastDialogUIColleague::CreateContactList", u"list = %d",
                       nList);
  CControl* pList = FindControl(kContactList);
  if (!pList) return;
  auto* pHolder = new (std::nothrow) CDataHolder;
  if (!pHolder) return;
  INT nColumns = 0;
  // A negative index is stopped before the cast, which would turn it into a large unsigned number.
  if (nList >= 0 && AddContactListData(*GetDovecastDialogMediator(), static_cast<DWORD>(nList), true, *pHolder,
                                       nColumns))
    pList->SetProperty(kColumnCount, nColumns);
  // kRefreshed is 0 for a newly built list; a refresh of the same list sets it to 1.
  SetProperties(pList, {{kDataSent, 0}, {kNewList31, 0}, {kRefreshed, 0}, {kNewList14, 1}, {kNewList18, 1},
                        {kNewList19, 1}, {kChanged, 1}, {kEnabled, 1}, {kShown, 1}});
  pList->SetDataHolder(pHolder);
}

void CDovecastDialogUIColleague::Handle_RP_Refresh_Data() {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastDialogUIColleague::Handle_RP_Refresh_Data");
  CDovecastDialogState& state = State();
  // The first refresh comes right after the page was built: nothing has changed yet.
  if (!state.GetIsPageInitalized(CDovecastDialogState::kRecipientsPageFlag)) {
    state.SetIsPageInitalized(CDovecastDialogState::kRecipientsPageFlag);
    return;
  }
  if (CControl* pList = FindControl(kContactList)) {
    if (auto* pHolder = new (std::nothrow) CDataHolder) {
      INT nColumns = 0;
      // The checked keys from the state go along with the rows, so the user's checks survive the
      // refresh.
      if (AddContactListData(*GetDovecastDialogMediator(), state.m_nCurrentList, true, *pHolder, nColumns))
        pList->SetProperty(kColumnCount, nColumns);
      SetProperties(pList, {{kDataSent, 0}, {kRefreshed, 1}, {kChanged, 1}, {kEnabled, 1}, {kShown, 1}});
      if (!m_bSearchActive) {
        if (!pHolder->GetData().empty()) pHolder->SetValue(u"");
        pList->SetProperty(kFilter, 0);
      }
      pList->SetDataHolder(pHolder);
    }
  }
  CControl* pName = FindControl(kNameBox);
  CControl* pHomeFax = FindControl(kHomeFaxBox);
  SetProperties(pName, {{kChanged, 1}});
  SetProperties(pHomeFax, {{kChanged, 1}});
  SetFormLimits(state, state.m_nCurrentList, pName, pHomeFax);
  if (CControl* pAdd = FindControl(kAddButton)) {
    GiveText(pAdd, RPString(IDS_ADD_CONTACT, u"Add Contact."));
    // Only the phone book can be full. On the other two lists bFull is false and Add is enabled,
    // whatever the number of speed dials.
    const bool bFull = state.m_nCurrentList == kListSpeedDials && !SpeedDialsHaveRoom(state);
    SetProperties(pAdd, {{kEnabled, bFull ? 0 : 1}, {kChanged, 1}});
  }
  SyncFrontEnds();
}

void CDovecastDialogUIColleague::Handle_RP_Empty_Edit_Boxes() {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastDialogUIColleague::Handle_RP_Empty_Edit_Boxes");
  for (INT nItem : {kNameBox, kCompanyBox, kHomeFaxBox, kBusinessFaxBox, kSearchBox}) {
    CControl* pBox = FindControl(nItem);
    GiveText(pBox, u"");
    SetProperties(pBox, {{kChanged, 1}});
  }
  SyncFrontEnds();
}

void CDovecastDialogUIColleague::Handle_RP_Initialize_Progress() {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastDialogUIColleague::Handle_RP_Initialize_Progress");
  CDovecastDialogState& state = State();
  if (CControl* pMessage = FindControl(kProgressMessage)) {
    const bool bTonerra = state.m_Settings.m_wsDeviceType == kDeviceTonerra;
    std::u16string wsText;
    // The text follows the edit state, so the handler that starts a phone-book command has to set
    // the state first. Removing on a Tonerra device gives text 29203, on others 29211. Any other
    // state sends an empty text, which clears an earlier message.
    switch (state.m_nEditState) {
      case kEditAddingSpeedDial:
        wsText = bTonerra ? RPString(29201, u"Adding Fax Contact...") : RPString(29209, u"Adding Fax Phonebook...");
        break;
      case kEditEditing:
        wsText = bTonerra ? RPString(29202, u"Updating Fax Contact...")
                          : RPString(29210, u"Updating Fax Phonebook...");
        break;
      case kEditRemoving:
        wsText = bTonerra ? RPString(29203, u"Deleting Fax Contact...")
                          : RPString(29211, u"Deleting Fax Phonebook...");
        break;
      default:
        break;
    }
    GiveText(pMessage, wsText);
    SetProperties(pMessage, {{kChanged, 1}});
  }
  if (CControl* pCancel = FindControl(kProgressCancel)) {
    GiveText(pCancel, RPString(IDS_CANCEL, u""));
    // The panel's cancel button gets its text but is hidden, so the user cannot stop the command
    // from here.
    SetProperties(pCancel, {{kShown, 0}, {kChanged, 1}});
  }
  SyncFrontEnds();
}

}  // namespace ZuDovecastBusinessLogicLib
