#pragma once
// The EXE side of the send dialog's user interface: routes every user action, by action and dialog mode, to its
// handler or answers it with a front-end action, and offers the library the dialog's own operations.
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "printpath/settings/FaxContact.h"
#include "senddialog/addressbook/FaxContactList.h"
#include "senddialog/frame/DovecastDialogEXESide.h"
#include "senddialog/frame/UISeparationBackEnd.h"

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
  // True once PopulateSettingsInfo or SetCancelJob has decided the job.
  bool IsJobDecided() const { return m_bJobDecided; }

  // The dialog frame (page 99).
  void Handle_MAIN_Initialize_Data();
  void Handle_MAIN_Refresh_Controls();
  void Handle_Update_Buttons();
  // The flags Handle_Update_Buttons applies; nothing changes on screen until it runs.
  void SetButtonEnableFlags(INT nSend, INT nCancel, INT nPreview) {
    m_bSendButtonEnabled = nSend;
    m_bCancelButtonEnabled = nCancel;
    m_bPreviewButtonEnabled = nPreview;
  }
  // The fax contacts' checked keys, the selected recipients rebuilt and mirrored.
  void StoreCheckedFaxContacts(std::vector<std::u16string> keys);
  // Fills the message items and raises 108 (109 with the number) with the target.
  void SendMessageCommand(std::u16string wsTitle, std::u16string wsMessage, DWORD dwTarget, bool bWithNumber,
                          DWORD dwNumber);

  // The main page (page 9).
  void Handle_MP_Initialize_Data();
  void Handle_MP_Add_Recipients_Button_Clicked();
  void AddRecipient();
  void Handle_MP_Delete_Recipient_Clicked();
  void Handle_MP_Edit_Recipient_Clicked();
  void Handle_MP_Job_Clicked();
  void Handle_Load_Image_File();

  // The settings page (page 92).
  void Handle_ST_Initialize_Data();
  void Handle_ST_Done_Button_Clicked();
  void Handle_ST_Cancel_Button_Clicked();
  void Handle_ST_Color_Button_Clicked();
  void Handle_ST_Black_Button_Clicked();
  void Handle_ST_Contrast_Scroll_Moved();

  const CFaxContactList& GetSelectedRecipientsCopy() const { return m_SelectedRecipients; }
  INT GetDocumentIconID() const { return m_nDocumentIconID; }

  // The cover page (page 40): templates, thumbnails, sender fields, preview and the final pages.
  void Handle_CP_Initialize_Data();
  void Handle_CP_Template_Selection_Changed();
  void CreateCoverPageThumbnailImages();
  void CreateThumbnailImage(INT nType, std::u16string wsThumbnailFile, std::u16string wsLogoFile);
  void PopulatePropertyGrid();
  // Ask the user-interface side for a logo or disclaimer file (actions 61 and 63 back to it).
  void Handle_CP_Browse_Company_Logo();
  void Handle_CP_Browse_Disclaimer();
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
  const std::u16string& GetSearchText() const { return m_wsSearchText; }
  bool IsRefreshPending() const { return m_bRefreshPending; }
  // The enable values of the frame's Send, Cancel and Preview buttons, as action 16 applies them.
  INT GetSendButtonEnabled() const { return m_bSendButtonEnabled; }
  INT GetCancelButtonEnabled() const { return m_bCancelButtonEnabled; }
  INT GetPreviewButtonEnabled() const { return m_bPreviewButtonEnabled; }

  // The scan page.
  // Counts the scanners whose name is the device's model (else contains it); true unless exactly one matches.
  bool CheckScanner();
  // Action 7 (and the image strip's scan entry): 84 for one match, 77 for several, else the not-found message.
  void Handle_SC_Check_Scanner();
  // Action 89: the notice for a large glass unless suppressed; otherwise the scan settings are saved.
  void Handle_SC_Large_Glass();
  void ShowScannerNotFound();
  // Whether the chosen scanner's glass is larger than a legal page.
  bool IsLargeGlass();
  void Handle_SC_Initialize_Notice();
  void Handle_SC_Scan_Notice_No_Show();
  void Handle_SC_Load_Devices();
  void Handle_SC_Scan_Device_Selected();
  void Handle_SC_Scan_Image();
  void Handle_SC_Initialize_Progress();
  void UpdateImageListWithScanFiles();
  bool InitializeScanDevicesData();
  // The position of the first scan device of that name; the number of scan devices when none has it.
  INT LookupDeviceName(const std::u16string& wsName) const;
  DWORD GetScanPageCount() const { return m_dwPageCount.load(); }
  DWORD GetScannerMatchCount() const { return m_dwScannerMatchCount; }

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
  // The string table's text in the dialog's language, the default when the table lacks it.
  std::u16string LocalizedString(UINT uId, const std::u16string& wsDefault);

  INT m_nSelectedScannerIndex = -1;
  DWORD m_dwScannerMatchCount = 0;
  bool m_bSearchActive = false;
  INT m_bSendButtonEnabled = 0;
  INT m_bCancelButtonEnabled = 1;
  INT m_bPreviewButtonEnabled = 0;
  CFaxContactList m_SelectedRecipients;
  INT m_nDocumentIconID = 28101;
  std::u16string m_wsImageFile;
  bool m_bJobDecided = false;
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

  // The scan page: the command thread's AcquireImages meets CancelScan on these.
  void ResolveChosenScanner();
  void RefillScanDevices(std::u16string& wsModel);
  std::u16string m_wsChosenScannerName;
  std::atomic<DWORD> m_dwPageCount{0};
  std::atomic<DWORD> m_dwPageCountAtScanStart{0};
  std::atomic<bool> m_bScanCancelled{false};
  // Keeps the scan's items and raises from the two threads apart.
  std::mutex m_ScanItemsMutex;
};

}  // namespace ZuDovecastBusinessLogicLib
