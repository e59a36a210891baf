#pragma once
// The EXE side of the send dialog's user interface: routes every user action, by action and dialog mode, to its
// handler or answers it with a front-end action, and offers the library the dialog's own operations.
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

  INT GetSelectedScannerIndex() const { return m_nSelectedScannerIndex; }
  bool IsSearchActive() const { return m_bSearchActive; }

  // A typed number: only the 21 fax-number characters, compared exactly (the empty text passes).
  static bool IsValidNumber(std::u16string wsText);
  // At least one of the digits 0 to 9.
  static bool ContainsANumber(std::u16string wsText);

 private:
  CDovecastDialogState& State();
  // A handler whose page is built elsewhere: traced.
  void Handler(const char16_t* pszName);
  void OpenMode(DWORD dwMode, DWORD dwFrontEndAction);
  void Send();
  void BackOrCancel();
  bool RenderFinalCoverPages();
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
};

}  // namespace ZuDovecastBusinessLogicLib
