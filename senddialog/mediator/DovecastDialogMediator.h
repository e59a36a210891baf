#pragma once
// The EXE-side logic of the send dialog: owns the UI colleague and the dialog state, runs the start-up checks,
// shows the front end's error dialogs with retry, loads the dialog's data and shows the dialog.
//
// The device session opens the device's fax service lazily and keeps it until UninitDeviceModel
// (session/DeviceSession.cpp asks the device what the dialog needs); the speed dials are read and changed through
// the service's phone book or address book (speeddials/MediatorSpeedDials.cpp).
#include <atomic>
#include <cstdarg>
#include <list>
#include <mutex>
#include <string>
#include <vector>

#include "faxservice/servicemodellib/FaxService.h"
#include "faxservice/servicemodellib/ServiceModelFactory.h"
#include "foundation/businesslogic/MediatorTemplate.h"
#include "senddialog/frame/DovecastDialogUIColleague.h"
#include "senddialog/speeddials/FaxServiceSpeedDials.h"
#include "senddialog/speeddials/SpeedDialBooks.h"
#include "senddialog/state/DovecastDialogState.h"

namespace ZuFax {
class CFaxScan;
}

namespace ZuDovecastBusinessLogicLib {

class CDovecastDialogMediator
    : public ZuBusinessLogic::CMediatorTemplate<CDovecastDialogUIColleague, CDovecastDialogMediator> {
 public:
  CDovecastDialogMediator();
  ~CDovecastDialogMediator() override;

  DWORD Init() override;
  DWORD Deinit() override;
  using CMediator::Main;
  // 0 when the dialog was shown and closed; 31 guest, 1223 cancelled, 99 or 98 fax disabled, or the code of a
  // failed start-up step.
  DWORD Main() override;

  // The front end's dialog (IUISide::Call with the feature set); 487 without a user interface.
  virtual DWORD ShowDialog(DWORD dwDialogId, ...);
  virtual void SetSparePointer(ULONG_PTR value) { m_SparePointer = value; }
  // The text of the module's string table in the UI language; the default when the table has none.
  virtual void GetLocalizedString(UINT uId, const std::u16string& wsDefault, std::u16string& wsText);
  virtual HRESULT InitDeviceModel(ZuUtils::IProgress* pProgress);
  virtual HRESULT GetCapabilitiesInterface(ZuUtils::IProgress* pProgress);
  virtual HRESULT GetFaxJobFactoryInterface(ZuUtils::IProgress* pProgress);
  virtual void UninitDeviceModel();
  virtual HRESULT GetSettings(ZuUtils::IProgress* pProgress);
  virtual HRESULT CheckForFaxDisableFeature();
  virtual HRESULT IsBlockedByFirewall(ZuUtils::IProgress* pProgress);
  virtual HRESULT GetFaxPhoneBookCapabilities(ZuUtils::IProgress* pProgress);
  virtual HRESULT GetFaxSpeedDialEntriesFromDevice(ZuUtils::IProgress* pProgress);
  // 0, 0x83E8C6C5 (refused; the credentials stay kept) or 0x83E8C6FF.
  virtual HRESULT TestCredentials(std::u16string wsUser, std::u16string wsPassword);
  // Whether the device's web server has an administrator password.
  virtual bool IsPasswordSet();
  // Tests' dialogs without a device: the firewall test, the fax check, the settings and the credentials answer 0.
  static void SetDeviceOfflineForTesting(bool bOffline);
  static bool IsDeviceOfflineForTesting();

  // 0x83E8FFFB for a network device, 0x83E8FFFA for any other kind; 87 when the device identifier does not
  // parse, 0x80070057 when its value is empty and the second parse fails.
  HRESULT MapConnectionTypeToError();
  // The device's speed dials: its fax phone book, or its address book where the capabilities offer one. Reads
  // and changes go to the device; after every change the list is read again into the dialog state.
  HRESULT GetFaxPhoneBookInfoInterface(ZuUtils::IProgress* pProgress);
  HRESULT GetVEDRAAddressBookInfoInterface(ZuUtils::IProgress* pProgress);
  // The entry's IDNumber is raised past the numbers the device reports taken.
  virtual HRESULT AddNewPhoneBookEntry(ZuDeviceModel::FaxPhoneBookEntryInfo& entry);
  virtual HRESULT AddNewVEDRAAddBookEntry(const SpeedDialAddressBookEntry& entry);
  virtual HRESULT EditPhoneBookEntry(const DWORD& dwIDNumber, ZuDeviceModel::FaxPhoneBookEntryInfo entry);
  virtual HRESULT EditVEDRAAddrEntry(const DWORD& dwNumber, SpeedDialAddressBookEntry entry);
  virtual HRESULT RemoveSpeedDialEntryFromDevice(const DWORD& dwNumber);
  virtual HRESULT RemoveVEDRAAddrSpeedDialEnrtyFromDevice(const DWORD& dwNumber);
  // The last address book's identifier.
  HRESULT GetVEDRAAddBookID(std::u16string& wsID);
  bool GetDeviceSupportVEDRAAddBook() const { return m_bAddressBookSupported != 0; }
  void SetDeviceSupportVEDRAAddBook(bool bSupported);
  // The address-book numbers as they were when the running batch of removals began.
  std::map<std::u16string, DWORD>& GetRemovalMap() { return m_RemovalMap; }
  // Where the speed dials' books come from (the fax service's own objects unless set); without one every read
  // and change fails with 0x83E8C6FF.
  void SetSpeedDialService(ISpeedDialService* pService) { m_pSpeedDialService = pService; }
  // The render folder's "CoverPage.bmp", copied from the source; empty when that fails.
  const std::u16string& CopyCoverPageImage(std::u16string wsSourceImage);
  CDovecastDialogState* GetDovecastDialogState() { return &m_DialogState; }

  // The device's make and model, cached; the name of its scan function when the device manager knows one.
  virtual const std::u16string& GetProductMakeAndModel();
  // Scans into the render folder with the stored scan options (on the command thread).
  virtual HRESULT ScanPages(std::vector<std::u16string>& files);
  // The local scanners; waits 3.5 s first once after a cancelled scan.
  virtual std::list<std::u16string>& GetScanDeviceNames(std::list<std::u16string>& names);
  void SetScanOptions(BYTE bFlag, DWORD dwFirstPage, INT nScannerIndex, DWORD dwResolution);
  // Asks the running scan to stop; false when none runs. Safe from any thread.
  bool CancelRunningScan();
  LANGID GetUILanguage() const { return m_wUILanguage; }

 protected:
  // Loads the dialog's data in its order.
  void InitStateMachine(ZuUtils::IProgress* pProgress);
  // Both process-wide switches of the device layer to the port monitor's classes; never cleared.
  static void SetPortMonitorMode();
  // A fresh record marked cancelled becomes the dialog's record.
  void RecordCancelledSettings();
  ZuUtils::IProgress* ColleagueProgress() { return static_cast<ZuUtils::IProgress*>(&m_UIColleague); }
  // The credentials prompt before a change; 0 to go on, 0x83E8C6B5 when the user cancelled it.
  HRESULT AskForCredentials();
  // The connection-error prompt with the code; true when the user chose to try again.
  bool RetryAfterConnectionError(HRESULT hrShown);
  // Reads the phone book (twice when the first read fails or is empty) into the dialog state.
  void RereadPhoneBook();
  // Reads the entries of every address book in list order; the last book's are kept.
  HRESULT ReadAddressBookEntries(std::vector<SpeedDialAddressBookEntry>& entries, bool bRelistWhenEmpty);
  template <class Remove>
  HRESULT DeleteWithRetries(const Remove& remove, bool& bCancelled);
  void ReleaseSpeedDialBooks();

  std::list<std::u16string> m_ScanDeviceNames;
  BYTE m_bScanFlag = 0;
  std::atomic<BYTE> m_bScanCancelled{0};
  // Published, cleared and reached by a cancel under the mutex, so a cancel never meets a page source that ends.
  std::mutex m_ScanMutex;
  ZuFax::CFaxScan* m_pRunningPageSource = nullptr;
  DWORD m_dwFirstPageNumber = 0;
  INT m_nScannerIndex = -1;
  DWORD m_dwScanResolution = 1;
  ULONG_PTR m_SparePointer = 0;
  ZuDeviceModel::CServiceModelFactory m_ServiceModelFactory;
  ZuDeviceModel::IServiceModelBase* m_pServiceAccess = nullptr;
  ISpeedDialService* m_pSpeedDialService = &FaxServiceSpeedDials();
  ISpeedDialPhoneBook* m_pPhoneBookInfo = nullptr;
  ISpeedDialAddressBook* m_pAddressBookInfo = nullptr;
  std::vector<SpeedDialAddressBook> m_AddressBooks;
  std::vector<SpeedDialAddressBookEntry> m_AddressBookEntries;
  std::vector<ZuDeviceModel::FaxPhoneBookEntryInfo> m_PhoneBookEntries;
  std::map<std::u16string, DWORD> m_EditMap;
  std::map<std::u16string, DWORD> m_RemovalMap;
  ZuDeviceModel::IFaxService* m_pFaxService = nullptr;
  ZuDeviceModel::IFaxJobFactory* m_pJobFactory = nullptr;
  ZuDeviceModel::IFaxCapabilities* m_pCapabilities = nullptr;
  std::u16string m_wsCoverPageImage;
  std::u16string m_wsMakeAndModel;
  CDovecastDialogState m_DialogState;
  LANGID m_wUILanguage;
  std::u16string m_wsDeviceUserName;
  std::u16string m_wsDevicePassword;
  BYTE m_bCredentialsPending = 1;
  BYTE m_bAddressBookSupported = 0;
  ZuDeviceModel::IFaxSetupWizardInfo* m_pSetupWizardInfo = nullptr;
};

}  // namespace ZuDovecastBusinessLogicLib
