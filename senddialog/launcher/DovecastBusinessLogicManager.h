#pragma once
// Runs the send dialog for one print job, all inside the constructor: finds the queue's device (asking the user
// through the print-queue picker when the queue does not name it), runs the dialog on a copy of the job settings
// record and copies the user's choices back. A result other than 0 makes the caller cancel the job.
#include <string>

#include "devicemanager/devicemanagerlib/DeviceManager.h"
#include "printpath/settings/DovecastSettingsInfo.h"

namespace ZuDovecastBusinessLogicLib {

class CDovecastBusinessLogicManager {
 public:
  CDovecastBusinessLogicManager(const std::u16string& wsPrinterName, CDovecastSettingsInfo& settings);
  ~CDovecastBusinessLogicManager();
  CDovecastBusinessLogicManager(const CDovecastBusinessLogicManager&) = delete;
  CDovecastBusinessLogicManager& operator=(const CDovecastBusinessLogicManager&) = delete;

  HRESULT GetResult() const { return m_hResult; }
  const std::u16string& GetDeviceID() const { return m_wsDeviceID; }
  // The dialog's user-interface library for the queue, beside this module (the device-manager library started).
  static std::u16string DialogLibraryPath(const std::u16string& wsPrinterName);

 private:
  void Run(const std::u16string& wsPrinterName, CDovecastSettingsInfo& settings);
  // The driver name of the installed device that matches the queue's driver name; the name lower-cased when
  // none matches, unchanged when the devices cannot be listed.
  void MatchInstalledDevice(std::u16string& wsDriverName);
  // The device chosen in the picker; false (the result set) when the picker fails or nothing was chosen.
  bool RunPicker(const std::u16string& wsDriverName);
  void RunDialog(const std::u16string& wsPrinterName, CDovecastSettingsInfo& settings);

  HRESULT m_hResult;
  std::u16string m_wsDeviceID;
};

namespace testing {

// Where the launcher gets its device manager (the library's by default; null restores it).
using PFN_OpenDeviceManager = HRESULT (*)(ZuDeviceManager::IDeviceManager** ppManager);
using PFN_CloseDeviceManager = HRESULT (*)(ZuDeviceManager::IDeviceManager* pManager);
void SetDeviceManagerSource(PFN_OpenDeviceManager pfnOpen, PFN_CloseDeviceManager pfnClose);

}  // namespace testing

}  // namespace ZuDovecastBusinessLogicLib
