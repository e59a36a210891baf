#pragma once
// The EXE side of the send dialog's user interface: routes every user action, by action and dialog mode, to its
// handler or answers it with a front-end action, and offers the library the dialog's own operations.
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "senddialog/DovecastDialogEXESide.h"
#include "senddialog/UISeparationBackEnd.h"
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

  INT GetSelectedScannerIndex() const { return m_nSelectedScannerIndex; }
  bool IsSearchActive() const { return m_bSearchActive; }

  // A typed number: only the 21 fax-number characters, compared exactly (the empty text passes).
  static bool IsValidNumber(std::u16string wsText);
  // At least one of the digits 0 to 9.
  static bool ContainsANumber(std::u16string wsText);

  // Message boxes: the title, text and (with bWithNumber) number items, then action 108 (109 with the number).
  void SendMessageCommand(std::u16string wsTitle, std::u16string wsMessage, DWORD dwTarget, bool bWithNumber,
                          DWORD dwNumber);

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
  bool RenderFinalCoverPages();

  INT m_nSelectedScannerIndex = -1;
  DWORD m_dwScannerMatchCount = 0;
  bool m_bSearchActive = false;
  INT m_bSendButtonEnabled = 0;
  INT m_bCancelButtonEnabled = 1;
  INT m_bPreviewButtonEnabled = 0;
  std::vector<CFaxContact> m_SelectedRecipients;
  std::vector<std::u16string> m_vScanFiles;
  std::vector<std::u16string> m_vScanDevices;

  // The scan page: the command thread's AcquireImages meets CancelScan on these.
  void ResolveChosenScanner();
  void RefillScanDevices(std::u16string& wsModel);
  std::u16string m_wsChosenScannerName;
  std::atomic<DWORD> m_dwPageCount{0};
  std::atomic<DWORD> m_dwPageCountAtScanStart{0};
  std::atomic<bool> m_bScanCancelled{false};
  // Keeps the scan's items and raises from the two threads apart.
  std::mutex m_ScanItemsMutex;
  // The printed document's icon in the image strip (the main page chooses it).
  INT m_nDocumentIconID = 28101;
};

}  // namespace ZuDovecastBusinessLogicLib
