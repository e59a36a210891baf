#pragma once
// The EXE side of the send dialog's user interface: routes every user action, by action and dialog mode, to its
// handler or answers it with a front-end action, and offers the library the dialog's own operations.
#include <map>
#include <string>
#include <vector>

#include "senddialog/DovecastDialogEXESide.h"
#include "senddialog/UISeparationBackEnd.h"
#include "senddialog/addressbook/FaxContactList.h"
#include "senddialog/model/FaxContact.h"

namespace ZuDovecastBusinessLogicLib {

class CDovecastDialogState;

class CDovecastDialogUIColleague : public ZuUISeparation::CUISeparationBackEnd, public IDovecastDialogEXESide {
 public:
  explicit CDovecastDialogUIColleague(ZuBusinessLogic::CMediator* pMediator);
  ~CDovecastDialogUIColleague() override;

  DWORD ProcessAction(DWORD dwAction) override;
  DWORD HandleAction(DWORD dwAction, DWORD dwPage, ZuUISeparation::CSession* pSession) override {
    return CUISeparationBackEnd::HandleAction(dwAction, dwPage, pSession);
  }

  // IDovecastDialogEXESide.
  void RecordSettingsInfo(CDovecastSettingsInfo& settings) override;
  DWORD ScanDocuments(BYTE bFlag, DWORD dwFirstPage, DWORD dwScannerIndex) override;
  const std::vector<std::u16string>& GetScanFiles() override;
  const std::vector<std::u16string>& GetScanDevices() override;
  void CancelScan() override;
  std::u16string AppendCoverPage(std::u16string wsPath) override;
  std::u16string& GetPrinterName() override;
  bool TestCredentials(std::u16string wsUser, std::u16string wsPassword) override;
  CDovecastDialogMediator* GetDovecastDialogMediator() override;
  void AcquireImages() override;
  void InitializeData(INT nPage) override;
  void UpdateSelectedRecipientsHtmlList() override;
  HWND GetDovecastTopWindow() override;
  void Remove_Speed_Dial_Entries() override;
  void Add_Save_Speed_Dial_Entry() override;

  // Both IEXESide bases answer the colleague's.
  const std::u16string& GetName() override { return CUIColleague::GetName(); }
  const std::u16string& GetAppName() override { return CUIColleague::GetAppName(); }
  void Delete(ZuBusinessLogic::CCommand* pCommand) override { CUIColleague::Delete(pCommand); }

  void PopulateSettingsInfo();
  // Marks the job cancelled and removes its files.
  void SetCancelJob();

  // The cover page (page 40): templates, thumbnails, sender fields, preview and the final pages.
  void Handle_CP_Initialize_Data();
  void Handle_CP_Template_Selection_Changed();
  void CreateCoverPageThumbnailImages();
  void CreateThumbnailImage(INT nType, std::u16string wsThumbnailFile, std::u16string wsLogoFile);
  void PopulatePropertyGrid();
  void Handle_CP_Set_Logo_Text();
  void Handle_CP_Refresh_Data();
  void Handle_CP_Render_Preview();
  void Handle_CP_Complete_Rendering();
  // One page per selected recipient with a valid number, in list order; false when the user stopped it.
  bool RenderFinalCoverPages();

  INT GetSelectedScannerIndex() const { return m_nSelectedScannerIndex; }
  bool IsSearchActive() const { return m_bSearchActive; }

  // A typed number: only the 21 fax-number characters, compared exactly (the empty text passes).
  static bool IsValidNumber(std::u16string wsText);
  // At least one of the digits 0 to 9.
  static bool ContainsANumber(std::u16string wsText);

  // The recipients page (page 18): its list, form, search and tabs.
  void Handle_RP_Initialize_Data();
  void CreateContactList(INT nList);
  void Handle_RP_Refresh_Data();
  void Handle_RP_Empty_Edit_Boxes();
  void Handle_RP_Initialize_Progress();
  void Handle_RP_Search_Contacts();
  void Handle_RP_Contact_List_Selection_Changed();
  void UpdateFaxContactsList();
  void UpdateControls(INT nList);
  void Handle_RP_Add_Contact();
  // False after the message of the first failed check of the phone-book form.
  bool IsAddContactEntrieValid();
  void Handle_RP_Import_Contacts();
  void Handle_RP_Edit_Contact();
  void Handle_RP_Edit_Speed_Dial_Contact();
  void Handle_RP_Edit_Adhoc_Contact();
  void Handle_RP_Cancel_Edit_Contact();
  void RestoreBackToNormalMode();
  // Speed dials changed on the device by commands on the mediator's thread; removing.
  void Handle_RP_Schedule_Add_Save_Speed_Dial_Entry();
  void Add_Save_vedraAddr_Speed_Dial_Entry();
  void Handle_RP_Schedule_Remove_Speed_Dial_Entry();
  void Handle_RP_Remove_Contacts_Start();
  void Handle_RP_Remove_Contacts_Confirmed();
  void Handle_RP_Add_Selected_Contacts();
  void Handle_RP_Add_Adhoc_Contact();
  // Fills the message items and raises 108 (109 with the number) with the target.
  void SendMessageCommand(std::u16string wsTitle, std::u16string wsMessage, DWORD dwTarget, bool bWithNumber,
                          INT nNumber);
  // The checked keys of the fax contacts, then the selected recipients rebuilt and copied.
  void StoreCheckedFaxContacts(std::vector<std::u16string> keys);
  const std::u16string& GetSearchText() const { return m_wsSearchText; }
  bool IsRefreshPending() const { return m_bRefreshPending; }
  // The enable values of the frame's Send, Cancel and Preview buttons, as action 16 applies them.
  INT GetSendButtonEnabled() const { return m_bSendButtonEnabled; }
  INT GetCancelButtonEnabled() const { return m_bCancelButtonEnabled; }
  INT GetPreviewButtonEnabled() const { return m_bPreviewButtonEnabled; }

 private:
  CDovecastDialogState& State();
  // A handler whose page is built elsewhere: traced.
  void Handler(const char16_t* pszName);
  void OpenMode(DWORD dwMode, DWORD dwFrontEndAction);
  void Send();
  void BackOrCancel();
  // The render items of a request: each present one gets a new holder with the text and is marked changed.
  static void SetRenderItem(const std::map<INT, ZuUISeparation::CControl*>& items, INT nItem,
                            const std::u16string& wsText);
  // Action 76 for the target, with the address of the cover-page field values: the library draws the page.
  void RaiseRenderRequest(DWORD dwTarget);
  void UndoPreview(bool bTestBothLists);

  INT m_nSelectedScannerIndex = -1;
  DWORD m_dwScannerMatchCount = 0;
  bool m_bSearchActive = false;
  INT m_bSendButtonEnabled = 0;
  INT m_bCancelButtonEnabled = 1;
  INT m_bPreviewButtonEnabled = 0;
  std::vector<CFaxContact> m_SelectedRecipients;
  std::vector<std::u16string> m_vScanFiles;
  std::vector<std::u16string> m_vScanDevices;
  // The recipients page's search text and the change of contacts waiting to be resent.
  std::u16string m_wsSearchText;
  bool m_bRefreshPending = false;

  std::u16string RPString(UINT uId, const char16_t* pszDefault);
  void SetFrameButtonsEnabled(INT nEnabled);
  void FinishSpeedDialChange(HRESULT hr, const std::u16string& wsEdited, std::vector<std::u16string>& keys);
  void FollowRenumberedSpeedDials(const CFaxContactList& before, std::vector<std::u16string>& keys);
  // The edit handlers' common tail: the form filled, the page locked until the edit ends.
  void EnterEditMode(const std::u16string (&values)[4], bool bRefreshPendingBeforeRaise);
  std::vector<std::u16string> CheckedKeysForEdit();
  void BeginEdit(bool bSpeedDial);
  void ReapplySearchFilter(bool bWithProperty8);
  void FollowInsertedContact(const CFaxContact& contact, std::vector<std::u16string>& keys);
};

}  // namespace ZuDovecastBusinessLogicLib
