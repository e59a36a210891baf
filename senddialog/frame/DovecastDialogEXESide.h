#pragma once
// What the send dialog's user-interface library sees of the EXE side, and the library's own interface.
// Header-only: the library calls through the tables and links nothing of ours.
#include <string>
#include <utility>
#include <vector>

#include "foundation/uiseparation/UISeparationFrontEnd.h"

namespace ZuDovecastBusinessLogicLib {

class CDovecastSettingsInfo;
class CDovecastDialogMediator;

// The cover-page field values, (field id, text) in the order the ids were first set: the argument of the render
// request (front-end action 76) points to them.
using CoverPageFieldValues = std::vector<std::pair<DWORD, std::u16string>>;

// The library reaches it from the IEXESide it was given by a run-time type cast. The order of the operations
// is part of the contract with the library.
class IDovecastDialogEXESide : public ZuUISeparation::IUISeparationBackEnd {
 public:
  ~IDovecastDialogEXESide() override = default;
  // The dialog's settings record becomes a copy of the record.
  virtual void RecordSettingsInfo(CDovecastSettingsInfo& settings) = 0;
  // Queues a scan; 0, or 14 when the command cannot be made.
  virtual DWORD ScanDocuments(BYTE bFlag, DWORD dwFirstPage, DWORD dwScannerIndex) = 0;
  virtual const std::vector<std::u16string>& GetScanFiles() = 0;
  // Lists the scanners again.
  virtual const std::vector<std::u16string>& GetScanDevices() = 0;
  virtual void CancelScan() = 0;
  // The copy of the cover-page image in the render folder; empty on failure.
  virtual std::u16string AppendCoverPage(std::u16string wsPath) = 0;
  // The print queue the dialog runs for.
  virtual std::u16string& GetPrinterName() = 0;
  // True when the device accepts the administrator's credentials.
  virtual bool TestCredentials(std::u16string wsUser, std::u16string wsPassword) = 0;
  virtual CDovecastDialogMediator* GetDovecastDialogMediator() = 0;
  // Runs the queued scan (on the mediator's command thread) and reports its end.
  virtual void AcquireImages() = 0;
  // The page's initialisation, then the changed items to the screen.
  virtual void InitializeData(INT nPage) = 0;
  virtual void UpdateSelectedRecipientsHtmlList() = 0;
  // The dialog's window; null when the library does not offer its top window.
  virtual HWND GetDovecastTopWindow() = 0;
  virtual void Remove_Speed_Dial_Entries() = 0;
  virtual void Add_Save_Speed_Dial_Entry() = 0;
};

// The user-interface library's main object, reached from its IUISide by a run-time type cast.
class IDovecastDialogUISide {
 public:
  virtual HWND GetDovecastTopWindow() = 0;

 protected:
  ~IDovecastDialogUISide() = default;
};

}  // namespace ZuDovecastBusinessLogicLib
