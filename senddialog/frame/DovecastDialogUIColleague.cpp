/*
 * Turns action numbers from the user interface into calls on the page handlers or into front-end
 * actions sent back. ProcessAction is the way in; it chooses by the number and, where one number
 * serves several situations, by the dialog mode, edit state and current list kept in the
 * mediator's state object. InitializeData fills one page and then syncs the front ends. Send and
 * BackOrCancel give the frame's two buttons their meaning in each mode. The mediator and its state
 * must exist before any action arrives, as they are reached without a test.
 */
#include "senddialog/frame/DovecastDialogUIColleague.h"

#include <new>

#include "foundation/logging/Logging.h"
#include "senddialog/frame/DialogIds.h"
#include "senddialog/mediator/DovecastDialogMediator.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::DovecastBusinessLogicLib);

namespace ZuDovecastBusinessLogicLib {

CDovecastDialogUIColleague::CDovecastDialogUIColleague(ZuBusinessLogic::CMediator* pMediator)
    : CUISeparationBackEnd(pMediator) {}

CDovecastDialogUIColleague::~CDovecastDialogUIColleague() {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastDialogUIColleague::~CDovecastDialogUIColleague");
}

// The colleague is built inside its mediator's base, before the mediator is one: the cast waits for a use.
CDovecastDialogMediator* CDovecastDialogUIColleague::GetDovecastDialogMediator() {
  // The cast is unchecked, so the colleague may only be used with a mediator of this class.
  return static_cast<CDovecastDialogMediator*>(m_pMediator);
}

CDovecastDialogState& CDovecastDialogUIColleague::State() { return *GetDovecastDialogMediator()->GetDovecastDialogState(); }

void CDovecastDialogUIColleague::Handler(const char16_t* pszName) {
  ZU_LOG_MODULE(ZuLogging::kLogInfo, u"%s: not part of this dialog yet", pszName);
}

// The result is 0 for every action, so a caller cannot tell a handled action from an unknown one
// or from one whose condition was not met.
DWORD CDovecastDialogUIColleague::ProcessAction(DWORD dwAction) {
  ZU_LOG_FUNCTION_ARGS(u"ZuDovecastBusinessLogicLib::CDovecastDialogUIColleague::ProcessAction", u"action = %u",
                       dwAction);
  CDovecastDialogState& state = State();
  switch (dwAction) {
    case 0:
      // Opening the page this way drops any recipient edit left over, before the front end is told
      // to show it; -1 stands for no recipient.
      state.m_bEditSelectedRecipient = false;
      state.m_nEditSelectedRecipient = -1;
      OpenMode(kModeRecipients, 105);
      break;
    case 1: Handle_SC_Initialize_Notice(); break;
    case 2:
      RaiseActionWithId(2, kTargetScanNotice);
      state.SaveScanSettings();
      break;
    case 3: Handle_SC_Scan_Notice_No_Show(); break;
    case 5: Handle_MP_Add_Recipients_Button_Clicked(); break;
    case 6: OpenMode(kModeCoverPage, 106); break;
    case 7: Handle_SC_Check_Scanner(); break;
    case 8: RaiseAction(107); break;
    case 9: InitializeData(kPageMain); break;
    case 10: Handle_MP_Delete_Recipient_Clicked(); break;
    case 11: Handle_MP_Edit_Recipient_Clicked(); break;
    case 12:
      // The action is dropped until the main page is initialised and there are files to show.
      // Action 86 does the same update without these tests.
      if (state.IsPageInitialized(CDovecastDialogState::kMainPageFlag) && !state.m_vCoverPageFiles.empty())
        UpdateImageListWithScanFiles();
      break;
    case 14: Handle_MP_Job_Clicked(); break;
    case 15: UpdateSelectedRecipientsHtmlList(); break;
    case 16: Handle_Update_Buttons(); break;
    case 18: InitializeData(kPageRecipients); break;
    case 19:
      // Edit state 3 is tested first and wins over the list: state 3 with list 2 still adds an ad
      // hoc contact. Otherwise list 2 holds the speed dials, whose form must pass its check before
      // the change is scheduled.
      if (state.m_nEditState == 3)
        Handle_RP_Add_Adhoc_Contact();
      else if (state.m_nCurrentList == 2) {
        if (IsAddContactEntrieValid()) Handle_RP_Schedule_Add_Save_Speed_Dial_Entry();
      } else {
        Handle_RP_Add_Contact();
      }
      break;
    case 21: Handle_RP_Import_Contacts(); break;
    case 22:
      // One button both starts and cancels an edit. With list 0 and edit state 0 it starts editing
      // a contact; once the state is 2 the same action cancels. Any list other than 0 and 2 also
      // ends in the cancel branch.
      if (state.m_nCurrentList == 2 && state.m_nEditState != 2)
        Handle_RP_Edit_Speed_Dial_Contact();
      else if (state.m_nCurrentList == 0 && state.m_nEditState != 2)
        Handle_RP_Edit_Contact();
      else
        Handle_RP_Cancel_Edit_Contact();
      break;
    case 23: Handle_RP_Remove_Contacts_Start(); break;
    case 24: Handle_RP_Remove_Contacts_Confirmed(); break;
    case 27:
      m_bSearchActive = false;
      Handle_RP_Refresh_Data();
      break;
    case 28: Handle_RP_Empty_Edit_Boxes(); break;
    case 29: Handle_RP_Add_Selected_Contacts(); break;
    case 31: Handle_RP_Contact_List_Selection_Changed(); break;
    case 32: Handle_RP_Search_Contacts(); break;
    case 33: Handle_RP_Edit_Adhoc_Contact(); break;
    case 36: Handle_RP_Schedule_Remove_Speed_Dial_Entry(); break;
    case 40: InitializeData(kPageCoverPage); break;
    case 46:
      if (state.IsPageInitialized(CDovecastDialogState::kCoverPageFlag)) Handle_CP_Refresh_Data();
      break;
    case 60: Handle_CP_Template_Selection_Changed(); break;
    case 61: Handle_CP_Browse_Company_Logo(); break;
    case 63: Handle_CP_Browse_Disclaimer(); break;
    case 65: Handle_CP_Set_Logo_Text(); break;
    case 73: Handle_CP_Render_Preview(); break;
    case 74: Handle_CP_Complete_Rendering(); break;
    case 78: Handle_SC_Load_Devices(); break;
    case 79:
      // An index of -1 means no scanner is chosen, so action 84 does nothing until one is. Action
      // 86 resets it after a scan, so the next scan needs a new choice.
      m_nSelectedScannerIndex = -1;
      RaiseActionWithId(81, kTargetScanSelection, 2);
      break;
    case 80: Handle_SC_Scan_Device_Selected(); break;
    case 83: Handle_SC_Scan_Image(); break;
    case 84:
      if (m_nSelectedScannerIndex >= 0) RaiseAction(84);
      break;
    case 85: CancelScan(); break;
    case 86:
      UpdateImageListWithScanFiles();
      m_nSelectedScannerIndex = -1;
      break;
    case 88:
      // Speed dial changes and scans share this progress action; the mode tells which of them is
      // running.
      if (state.m_nDialogMode == kModeRecipients)
        Handle_RP_Initialize_Progress();
      else
        Handle_SC_Initialize_Progress();
      break;
    case 89: Handle_SC_Large_Glass(); break;
    case 90: Handle_ST_Done_Button_Clicked(); break;
    case 91: Handle_ST_Cancel_Button_Clicked(); break;
    case 92: InitializeData(kPageSettings); break;
    case 93: Handle_ST_Color_Button_Clicked(); break;
    case 94: Handle_ST_Black_Button_Clicked(); break;
    case 96: Handle_ST_Contrast_Scroll_Moved(); break;
    case 97: Send(); break;
    case 98: BackOrCancel(); break;
    case 99: InitializeData(kPageFrame); break;
    case 101: Handle_MAIN_Refresh_Controls(); break;
    case 102: Handle_Load_Image_File(); break;
    case 103: RaiseActionWithId(103, kTargetCoverPreview); break;
    default:
      break;
  }
  return 0;
}

// The mode is stored before the action is raised, so whatever the front end sends in answer
// already sees the new mode.
void CDovecastDialogUIColleague::OpenMode(DWORD dwMode, DWORD dwFrontEndAction) {
  State().m_nDialogMode = dwMode;
  RaiseAction(dwFrontEndAction);
}

void CDovecastDialogUIColleague::Send() {
  switch (State().m_nDialogMode) {
    case kModeMain:
      // Send is offered by the recipient count alone: a job without a number to send to is not handed over.
      if (!State().HasValidSelectedRecipientsAndData()) return;
      // Rendering comes before the settings are gathered. If the user stops it, the function
      // leaves with the job still undecided and 112 not raised. Without cover page files nothing
      // is rendered.
      if (!State().m_vCoverPageFiles.empty() && !RenderFinalCoverPages()) return;
      PopulateSettingsInfo();
      RaiseAction(112);
      break;
    case kModeRecipients:
      // On the other two pages the button means Done: the page is asked to finish, and the mode is
      // not changed here.
      RaiseActionWithId(29, kTargetRecipients);
      break;
    case kModeCoverPage:
      RaiseActionWithId(72, kTargetCoverPage);
      break;
    default:
      break;
  }
}

// On the main page this cancels the job; on the recipients and cover pages it returns to the main
// page. An unknown mode changes nothing.
void CDovecastDialogUIColleague::BackOrCancel() {
  CDovecastDialogState& state = State();
  ZuUISeparation::CControl* pSendButton = FindControl(kItemSendButton);
  // Each way out must either hand this holder to the Send button or delete it. If it cannot be
  // allocated, the function returns before anything has changed.
  auto* pHolder = new (std::nothrow) ZuUISeparation::CDataHolder;
  if (!pHolder) return;
  switch (state.m_nDialogMode) {
    case kModeMain:
      delete pHolder;
      // The job is marked cancelled before 111 is raised, so IsJobDecided is already true when the
      // front end hears of it.
      SetCancelJob();
      RaiseAction(111);
      return;
    case kModeRecipients:
      // Handle_MAIN_Refresh_Controls reads this flag to decide whether the main page's list must
      // be rebuilt.
      state.m_bBackToMainPage = true;
      break;
    case kModeCoverPage:
      break;
    default:
      delete pHolder;
      return;
  }
  m_bSearchActive = false;
  state.m_nDialogMode = kModeMain;
  std::u16string wsSend;
  GetDovecastDialogMediator()->GetLocalizedString(IDS_SEND, u"Send", wsSend);
  pHolder->AddValue(wsSend, 0);
  if (pSendButton) {
    // The count itself is the enabled value: 0 for no recipients, 3 for three. Whether one of them
    // has a usable number is tested in Send.
    pSendButton->SetProperty(ZuUISeparation::kControlFlagEnabled, static_cast<INT>(state.m_SelectedRecipientList.m_Contacts.size()));
    pSendButton->SetProperty(ZuUISeparation::kControlFlagChanged, 1);
    SetDataHolder(pSendButton, pHolder);
  } else {
    delete pHolder;
  }
  RaiseAction(104);
}

// The sync follows the page handler, so its changes go out together; it also runs for an unknown
// page.
void CDovecastDialogUIColleague::InitializeData(INT nPage) {
  ZU_LOG_FUNCTION_ARGS(u"ZuDovecastBusinessLogicLib::CDovecastDialogUIColleague::InitializeData", u"page = %d",
                       nPage);
  switch (nPage) {
    case kPageMain: Handle_MP_Initialize_Data(); break;
    case kPageRecipients: Handle_RP_Initialize_Data(); break;
    case kPageCoverPage: Handle_CP_Initialize_Data(); break;
    case kPageSettings: Handle_ST_Initialize_Data(); break;
    case kPageFrame: Handle_MAIN_Initialize_Data(); break;
    default: break;
  }
  SyncFrontEnds();
}

HWND CDovecastDialogUIColleague::GetDovecastTopWindow() {
  // The two interfaces are unrelated by inheritance, so only a run-time cast can get from one to
  // the other. A null user-interface side also gives null.
  auto* pDialogUI = dynamic_cast<IDovecastDialogUISide*>(GetUISide());
  return pDialogUI ? pDialogUI->GetDovecastTopWindow() : nullptr;
}

void CDovecastDialogUIColleague::RecordSettingsInfo(CDovecastSettingsInfo& settings) {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastDialogUIColleague::RecordSettingsInfo");
  State().m_Settings = settings;
}

// The reference is to the state's own string, so it lasts as long as the state and a write through
// it changes the dialog's name.
std::u16string& CDovecastDialogUIColleague::GetPrinterName() { return State().m_wsPrinterName; }

bool CDovecastDialogUIColleague::TestCredentials(std::u16string wsUser, std::u16string wsPassword) {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastDialogUIColleague::TestCredentials");
  // Only S_OK counts as accepted; another success code such as S_FALSE gives false.
  return GetDovecastDialogMediator()->TestCredentials(std::move(wsUser), std::move(wsPassword)) == S_OK;
}

const std::vector<std::u16string>& CDovecastDialogUIColleague::GetScanFiles() { return m_vScanFiles; }

// Each call asks the mediator again and refills the same member. A reference from an earlier call
// then shows the new list, and iterators into the old one are no longer valid.
const std::vector<std::u16string>& CDovecastDialogUIColleague::GetScanDevices() {
  std::list<std::u16string> names;
  GetDovecastDialogMediator()->GetScanDeviceNames(names);
  m_vScanDevices.assign(names.begin(), names.end());
  return m_vScanDevices;
}



}  // namespace ZuDovecastBusinessLogicLib
