#pragma once
// The model of one run of the send dialog: the contact lists and the keys checked in each, the recipients typed
// by hand and the selected recipients built from them, the job settings record being edited, the cover-page data
// and files, the scanned pages, the page flags and the device's speed-dial limits.
//
// List indices: 0 fax contacts, 1 recent recipients, 2 speed dials; a checked key is the decimal contact
// identifier of a contact in the list of that index.
#include <list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "printpath/settings/DovecastSettingsInfo.h"
#include "printpath/settings/FaxContact.h"
#include "senddialog/addressbook/FaxContactList.h"
#include "senddialog/addressbook/WindowsAddressBook.h"

namespace ZuUtils {
class CIniFile;
}

namespace ZuDovecastBusinessLogicLib {

constexpr HRESULT ZU_E_DIALOG_FILES = static_cast<HRESULT>(0x83E8C6FF);

// Cover-page field ids the values file keeps; 0 and 1 (recipient name and number) belong to the rendering.
enum CoverPageField : DWORD {
  kCPF_RecipientName = 0,
  kCPF_RecipientFax = 1,
  kCPF_SenderFrom = 3,
  kCPF_SenderFax = 4,
  kCPF_SenderPhone = 5,
  kCPF_CompanyName = 14,
  kCPF_City = 15,
  kCPF_StateZip = 16,
  kCPF_CompanyAddress = 17,
  kCPF_CompanyEmail = 18,
  kCPF_CompanyWebsite = 19,
  kCPF_SenderRefNum = 20,
  kCPF_YourRefNum = 21,
};

// Resource ids of the main page's HTML and its two button images.
constexpr DWORD kHtmlRecipientsPage = 28041;
constexpr DWORD kHtmlEmptyPage = 28042;
constexpr DWORD kImageButtonSpan = 28044;
constexpr DWORD kImageButtonEnd = 28045;

class CDovecastDialogState {
 public:
  // The page-initialised flags' indexes.
  enum PageFlag : INT { kMainPageFlag = 0, kRecipientsPageFlag = 1, kCoverPageFlag = 2 };

  CDovecastDialogState();
  ~CDovecastDialogState();
  CDovecastDialogState(const CDovecastDialogState&) = delete;
  CDovecastDialogState& operator=(const CDovecastDialogState&) = delete;

  // Takes the user-interface language, opens the address book and loads the contact lists and the cover-page
  // file names. The two fax labels are set before.
  void Init(LANGID wLanguageID);

  // Lookups of tab titles.
  void AddToCurrentFaxContactsListLookup(std::u16string wsTitle, DWORD nIndex);
  DWORD LookupCurrentFaxContactsList(std::u16string wsTitle);

  // Checked keys per list index; another index does nothing.
  void SetCheckedItems(DWORD nList, std::vector<std::u16string> keys);
  void GetCheckedItems(DWORD nList, std::vector<std::u16string>& keys);
  void RemoveCheckedItem(std::u16string wsKey, std::vector<std::u16string>& keys);
  // Follows an insertion at nIndex into a list whose identifiers are positions.
  void AdjustCheckedItems(INT nIndex, std::vector<std::u16string>& keys);

  // Selected recipients.
  void AddRecipientToAdHocList(std::u16string wsName, std::u16string wsNumber);
  bool GetAdhocRecipientByID(std::u16string wsID, CFaxContact& contact);
  void DeleteSelectedRecipient(DWORD nPosition);
  void RebuildSelectedRecipientsList();
  bool HasValidSelectedRecipientsAndData();
  bool FindAndSelectNumber(std::u16string wsNumber);
  bool FindAndSelectName(std::u16string wsName);

  // Contacts of the address book.
  bool GetFaxContactByID(std::u16string wsID, CFaxContact& contact);
  bool GetFaxContactByNameFaxNumAndFaxNumType(std::u16string wsDisplayName, std::u16string wsNumber,
                                              DWORD nFaxNumType, CFaxContact& contact);
  void FindFaxContactID(const CFaxContact& contact, std::u16string& wsID);
  bool AddFaxContact(CFaxContact contact);
  bool SaveFaxContacts(std::list<CFaxContact> contacts);
  void RemoveFaxContacts(std::list<CFaxContact> contacts);
  void ReloadFaxContacts();
  // Asked of the registry once per state; the answer, also a negative one, stays.
  bool IsMAPIImportSupported();
  // The contacts chosen in the mail client's address dialog that have a fax number go to the Windows Address Book
  // and the fax-contact list is reloaded; false (nothing changed) when MAPI fails, is cancelled or brings none.
  bool ImportMAPIContacts(HWND hParent, std::u16string wsCaption);

  // Speed dials read from the device.
  template <class Entry>
  void SetSpeedDialEntries(const std::vector<Entry>& entries) {
    m_SpeedDialList.SetSpeedDialEntries(entries);
  }
  bool GetSpeedDialContactByID(std::u16string wsID, CFaxContact& contact);

  // Page flags; a page without a flag gets one, false.
  bool& GetIsPageInitalized(INT nPage);
  void SetIsPageInitalized(INT nPage);
  bool IsPageInitialized(INT nPage) const;

  // The main page's HTML and its button images.
  std::u16string GetHTML(DWORD nResourceID);
  // True without writing when something exists at the path already.
  bool SaveResource(std::u16string wsPath, DWORD nResourceID);

  // Render folder, job files and cover-page files.
  HRESULT InitializeRenderDir();
  HRESULT CreateRenderDir(std::u16string wsPath);
  // Removes the job's folder unless the queue keeps its job files ("KeepJobFiles" exactly "1").
  HRESULT CleanupJobFiles(std::u16string wsFolder);
  void InitializeCoverPageRelatedFileNames();
  void AddToCoverPageThumbnailLookup(INT nType, std::u16string wsPath);
  void GetCoverPageThumbnailFileName(INT nType, std::u16string& wsPath);
  void GetFaxCoverPageFileName(std::u16string& wsPath);
  void AddCoverPageFile(std::u16string wsPath, bool bClearFirst);
  void SavePreviousCoverPage();
  void RestorePreviousCoverPage();
  void DiscardPreviousCoverPage();
  void SaveOldCoverPagePreview();
  void RestoreOldCoverPagePreview();
  // UTF-8 without byte-order mark; true when a file exists at the path afterwards.
  bool SaveHtmlPage(std::u16string wsPath, std::u16string wsHtml);
  void AddToCurrentCoverPageTemplateTypeLookup(std::u16string wsTitle, DWORD nType);
  DWORD LookupCurrentCoverPageTemplateType(std::u16string wsTitle);

  // Cover-page values and the scan notice, kept between runs in Fax\CoverPageValues.ini and Fax\ScanSettings.ini
  // of the per-user data directory.
  std::u16string GetCoverPageFieldValue(DWORD nFieldID);
  void SetCoverPageFieldValue(DWORD nFieldID, std::u16string wsValue);
  // The property grid: its category count n, then rows (label, value, field id) from position 2n + 1.
  void UpdateCoverPagePropertyFields(std::list<std::u16string> fields);
  void GetCoverPageLogoFileName(std::u16string& wsPath);
  void SetCoverPageLogoFileName(std::u16string wsPath);
  void LoadCoverPageFieldValuesFromFile();
  void SaveCoverPageFieldValuesToFile();
  void WriteSetting(ZuUtils::CIniFile& file, const char* pszKey, const std::string& sValue);
  void LoadScanSettings();
  void SaveScanSettings();

  CFaxContactList m_SpeedDialList;
  CFaxContactList m_FaxContactList;
  std::vector<std::u16string> m_vCheckedFaxContacts;
  CFaxContactList m_RecentFaxList;
  std::vector<std::u16string> m_vCheckedRecentFaxes;
  std::vector<std::u16string> m_vCheckedSpeedDials;
  CFaxContactList m_AdhocRecipientList;
  CFaxContactList m_SelectedRecipientList;
  WindowsAddressBook::CWindowsAddressBook m_AddressBook;
  DWORD m_nDialogMode = 0;
  std::map<INT, bool> m_mapPageInitialized;
  DWORD m_nEditState = 0;
  std::u16string m_wsEditedContactID;
  std::list<std::u16string> m_lstRemoveKeys;
  DWORD m_nCurrentList = 0;
  std::map<std::u16string, DWORD> m_mapListTitles;
  LANGID m_wLanguageID = 0x0409;
  bool m_bMAPIImportSupported = false;
  bool m_bCheckMAPIImport = true;
  bool m_bHasDocument = true;
  bool m_bContactsRemoved = false;
  bool m_bBackToMainPage = false;
  std::vector<std::u16string> m_vScanFiles;
  std::vector<std::u16string> m_vCoverPageFiles;
  std::vector<std::u16string> m_vPreviousCoverPageFiles;
  std::u16string m_wsRenderDir;
  CDovecastSettingsInfo m_Settings;
  std::u16string m_wsPrinterName;
  DWORD m_nCoverPageTemplateType = 0;
  std::map<std::u16string, DWORD> m_mapCoverPageTemplateTypes;
  DWORD m_nCoverPageCounter = 1;
  std::vector<std::pair<DWORD, std::u16string>> m_vCoverPageFieldValues;
  std::map<INT, std::u16string> m_mapCoverPageThumbnails;
  std::u16string m_wsCoverPagePreviewFile;
  std::u16string m_wsLogoFile;
  std::u16string m_wsOldCoverPagePreviewFile;
  bool m_bEditSelectedRecipient = false;
  INT m_nEditSelectedRecipient = -1;
  std::u16string m_wsHomeFaxLabel;
  std::u16string m_wsBusinessFaxLabel;
  bool m_bScanNoticeSuppressed = false;
  INT m_nMaxSpeedDials = 10;
  INT m_nMaxSpeedDialNameLength = 1024;
  INT m_nMaxSpeedDialNumberLength = 40;

 private:
  CFaxContactList* ListOf(DWORD nList);
  std::vector<std::u16string>* CheckedKeysOf(DWORD nList);
  // Fax contacts, speed dials, recent recipients: the first contact that matches is checked in its list.
  template <class Match>
  bool FindAndSelect(Match match);
};

}  // namespace ZuDovecastBusinessLogicLib
