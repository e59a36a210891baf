#pragma once
// The model of one run of the send dialog: the dialog mode and page flags, the recipients, the job settings
// record being edited, the cover-page and scan files. The contact lists, the address book and the files of the
// state come with their own pieces; until then the state keeps the fields the dialog's framework uses.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "printpath/settings/DovecastSettingsInfo.h"
#include "senddialog/model/FaxContact.h"

namespace ZuDovecastBusinessLogicLib {

class CDovecastDialogState {
 public:
  // The page-initialised flags' indexes.
  enum PageFlag : INT { kMainPageFlag = 0, kRecipientsPageFlag = 1, kCoverPageFlag = 2 };

  CDovecastDialogState();

  // Takes the user-interface language and loads the dialog's data.
  void Init(LANGID wLanguageID);
  void LoadScanSettings();
  void SaveScanSettings();
  // Removes the job's render folder and its files.
  void CleanupJobFiles(std::u16string wsRenderDir);
  bool IsPageInitialized(INT nPage) const;

  std::vector<CFaxContact> m_SelectedRecipientList;
  DWORD m_nDialogMode = 0;
  std::map<INT, bool> m_mapPageInitialized;
  DWORD m_nEditState = 0;
  std::u16string m_wsEditedContactID;
  DWORD m_nCurrentList = 0;
  LANGID m_wLanguageID = 0x0409;
  bool m_bHasDocument = true;
  bool m_bContactsRemoved = false;
  bool m_bBackToMainPage = false;
  std::vector<std::u16string> m_vScanFiles;
  std::vector<std::u16string> m_vCoverPageFiles;
  std::u16string m_wsRenderDir;
  CDovecastSettingsInfo m_Settings;
  std::u16string m_wsPrinterName;
  bool m_bEditSelectedRecipient = false;
  INT m_nEditSelectedRecipient = -1;
  std::u16string m_wsHomeFaxLabel;
  std::u16string m_wsBusinessFaxLabel;
  bool m_bScanNoticeSuppressed = false;
  INT m_nMaxSpeedDials = 10;
  INT m_nMaxSpeedDialNameLength = 1024;
  INT m_nMaxSpeedDialNumberLength = 40;
};

}  // namespace ZuDovecastBusinessLogicLib
