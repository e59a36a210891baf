// The recipients page's search, its tab change, the resend of the fax contacts after a change, and the form and
// buttons each list allows. The front end filters the rows itself: the back end hands it the text.
#include <new>

#include "foundation/logging/Logging.h"
#include "senddialog/frame/DialogIds.h"
#include "senddialog/mediator/DovecastDialogMediator.h"
#include "senddialog/pages/recipients/RecipientsPage.h"

// Keeps the contact list in step with the search text and the chosen tab. The text is stored in
// m_wsSearchText and handed to the list as its value with the filter property on; m_bSearchActive
// records that a search is running. A tab change saves the checks of the old list, sends the new
// one, adjusts the form and buttons and then repeats the search. Rows and search text both reach
// the list through its data holder, so they need separate syncs, rows first.
ZU_LOG_SOURCE_FILE(ZuLogging::Modules::DovecastBusinessLogicLib);

namespace ZuDovecastBusinessLogicLib {

using namespace RecipientsPage;
using ZuUISeparation::CControl;
using ZuUISeparation::CDataHolder;

void CDovecastDialogUIColleague::Handle_RP_Search_Contacts() {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastDialogUIColleague::Handle_RP_Search_Contacts");
  // If the search box is missing, the text of the previous search is used again.
  if (CControl* pSearch = FindControl(kSearchBox)) m_wsSearchText = InputText(pSearch);
  CControl* pList = FindControl(kContactList);
  GiveText(pList, m_wsSearchText);
  SetProperties(pList, {{kChanged, 1}, {kFilter, 1}, {kRefreshed, 1}});
  // The search counts as active even with an empty text; CheckedKeysForEdit allows for that case
  // by falling back to the ordinary checks.
  m_bSearchActive = true;
  SyncFrontEnds();
}

// The search text once more as the list's only value, so that the filter applies to the list just sent.
void CDovecastDialogUIColleague::ReapplySearchFilter(bool bWithProperty8) {
  CControl* pList = FindControl(kContactList);
  GiveText(pList, m_wsSearchText);
  SetProperties(pList, {{kChanged, 1}, {kFilter, 1}});
  if (bWithProperty8) SetProperties(pList, {{kRefreshed, 1}});
  SyncFrontEnds();
}

void CDovecastDialogUIColleague::Handle_RP_Contact_List_Selection_Changed() {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastDialogUIColleague::Handle_RP_Contact_List_Selection_Changed");
  CDovecastDialogState& state = State();
  DWORD nNewList = kListFaxContacts;
  // The tab's title is turned into an index through the lookup filled when the page was built.
  // Without the tabs the fax contacts are chosen.
  if (CControl* pTabs = FindControl(kListTabs)) nNewList = state.LookupCurrentFaxContactsList(InputText(pTabs));
  std::vector<std::u16string> keys;
  if (CControl* pList = FindControl(kContactList)) {
    // The checks have to be read before CreateContactList gives the list its new content.
    keys = InputKeys(pList, kDataChecked);
    pList->SetProperty(kFilter, 0);
  }
  if (CControl* pSearch = FindControl(kSearchBox)) {
    m_wsSearchText.clear();
    m_wsSearchText = InputText(pSearch);
    // A text left in the box turns the search on for the new list, even if no search was started.
    if (!m_wsSearchText.empty()) m_bSearchActive = true;
  }
  // The checks belong to the list being left, so they are stored before m_nCurrentList changes.
  // Going from tab 0 to tab 2 stores them under 0, and CreateContactList then sends the ones kept
  // for 2.
  state.SetCheckedItems(state.m_nCurrentList, keys);
  state.m_nCurrentList = nNewList;
  CreateContactList(static_cast<INT>(nNewList));
  UpdateControls(static_cast<INT>(nNewList));
  SetFormLimits(state, nNewList, FindControl(kNameBox), FindControl(kHomeFaxBox));
  SyncFrontEnds();
  if (m_bSearchActive) ReapplySearchFilter(false);
}

void CDovecastDialogUIColleague::UpdateFaxContactsList() {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastDialogUIColleague::UpdateFaxContactsList");
  CControl* pList = FindControl(kContactList);
  if (!pList) return;
  auto* pHolder = new (std::nothrow) CDataHolder;
  if (!pHolder) return;
  INT nColumns = 0;
  // The fax contacts, whichever list is current; property 17 stays as it was.
  AddContactListData(*GetDovecastDialogMediator(), kListFaxContacts, m_bRefreshPending, *pHolder, nColumns);
  // Checked keys and the filter reset both depend on m_bRefreshPending. Without it the rows go out
  // alone and the filter property stays as it is.
  SetProperties(pList, {{kDataSent, 0}, {kRefreshed, 1}, {kChanged, 1}, {kEnabled, 1}, {kShown, 1}});
  if (m_bRefreshPending) pList->SetProperty(kFilter, 0);
  pList->SetDataHolder(pHolder);
  SyncFrontEnds();
}

void CDovecastDialogUIColleague::UpdateControls(INT nList) {
  ZU_LOG_FUNCTION_ARGS(u"ZuDovecastBusinessLogicLib::CDovecastDialogUIColleague::UpdateControls", u"list = %d",
                       nList);
  CDovecastDialogState& state = State();
  // For an index outside 0 to 2 the texts are still reset, but no item's enabled value changes.
  const bool bKnownList = nList >= 0 && nList <= 2;
  // The enabled value per list: fax contacts, recent faxes, phone book.
  auto enable = [&](CControl* pItem, INT n0, INT n1, INT n2) {
    if (!pItem) return;
    pItem->SetProperty(kChanged, 1);
    if (bKnownList) pItem->SetProperty(kEnabled, nList == 0 ? n0 : nList == 1 ? n1 : n2);
  };
  if (state.IsMAPIImportSupported()) enable(FindControl(kImportButton), 1, 0, 0);
  enable(FindControl(kRemoveButton), 1, 0, 1);

  CControl* pName = FindControl(kNameBox);
  GiveText(pName, u"");
  enable(pName, 1, 0, 1);
  CControl* pCompany = FindControl(kCompanyBox);
  GiveText(pCompany, u"");
  // Company and business fax are open for the fax contacts only, as a phone-book entry has just a
  // name and one number.
  enable(pCompany, 1, 0, 0);
  if (CControl* pHomeFax = FindControl(kHomeFaxBox)) {
    // The home fax box doubles as the phone book's single number box, so its cue changes with the
    // list.
    std::u16string wsCue;
    if (nList == 0 || nList == 1) wsCue = RPString(IDS_HOME_FAX, u"Home Fax");
    else if (nList == 2) wsCue = RPString(IDS_FAX_NUMBER, u"Fax Number");
    GiveValues(pHomeFax, {u"", wsCue});
    pHomeFax->SetProperty(kWithCue, 1);
    enable(pHomeFax, 1, 0, 1);
  }
  CControl* pBusinessFax = FindControl(kBusinessFaxBox);
  GiveText(pBusinessFax, u"");
  enable(pBusinessFax, 1, 0, 0);

  CControl* pAdd = FindControl(kAddButton);
  GiveText(pAdd, RPString(IDS_ADD_CONTACT, u"Add Contact"));
  // On the phone book, Add depends on the room left, so this must run after the speed-dial list in
  // the state is up to date.
  enable(pAdd, 1, 0, SpeedDialsHaveRoom(state) ? 1 : 0);
  CControl* pEdit = FindControl(kEditButton);
  GiveText(pEdit, RPString(IDS_EDIT, u"Edit"));
  enable(pEdit, 1, 0, 1);
}

}  // namespace ZuDovecastBusinessLogicLib
