// The launcher the dialog thread runs, and the dialog thread itself.
#include "printpath/oemui/SendDialogLauncher.h"

#include <atomic>
#include <cstdlib>

#include "devicemanager/devicemanagerlib/DeviceManagerLib.h"
#include "foundation/logging/Logging.h"
#include "platform/module/Library.h"
#include "printpath/oemui/OemUI.h"
#include "printpath/oemui/ScriptedDialogLauncher.h"
#include "printpath/settings/DovecastSettingsInfo.h"
#include "senddialog/launcher/DovecastBusinessLogicManager.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::CorvoAioUniFaxDLLLogObj);

namespace ZuDovecastBusinessLogicLib {
namespace {

// Atomic because the launcher may be set on one thread while the dialog thread reads it.
std::atomic<SendDialogLauncher> g_pLauncher{nullptr};

}  // namespace

void SetSendDialogLauncher(SendDialogLauncher pLauncher) {
  g_pLauncher.store(pLauncher);
}

INT RunDovecastDialog(const std::u16string& wsPrinterName, CDovecastSettingsInfo& settings) {
  CDovecastBusinessLogicManager manager(wsPrinterName, settings);
  return manager.GetResult();
}

bool IsDialogLibraryPresent(const std::u16string& wsPrinterName) {
  if (ZuDeviceManager::InitDeviceManagerLib() != S_OK) return false;
  const std::u16string wsLibrary = CDovecastBusinessLogicManager::DialogLibraryPath(wsPrinterName);
  ZuDeviceManager::TermDeviceManagerLib();
  // With this flag Windows maps the library without running its DllMain or loading its
  // dependencies. The test shows only that the file can be mapped, not that the dialog will start.
  HMODULE hLibrary = LoadLibraryExW(wsLibrary.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
  if (hLibrary == nullptr) return false;
  FreeLibrary(hLibrary);
  return true;
}

INT RunSendDialog(const std::u16string& wsPrinterName, CDovecastSettingsInfo& settings) {
  if (std::getenv(kSendDialogScriptVariable) != nullptr) return RunScriptedDialog(wsPrinterName, settings);
  // Loaded once, so the pointer tested is the pointer called even if another thread changes it in
  // between.
  if (const SendDialogLauncher pInstalled = g_pLauncher.load()) return pInstalled(wsPrinterName, settings);
  if (IsDialogLibraryPresent(wsPrinterName)) return RunDovecastDialog(wsPrinterName, settings);
  ZU_LOG_MODULE(ZuLogging::kLogInfo, u"No send dialog library beside the module: the stand-in answers");
  return RunScriptedDialog(wsPrinterName, settings);
}

DWORD WINAPI SendDialogThreadProc(LPVOID pParam) {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::SendDialogThreadProc");
  auto* pSettings = static_cast<CDovecastSettingsInfo*>(pParam);
  // The name is a reference into the very record the launcher may overwrite; a launcher that needs
  // it for longer must copy it, as CScriptedDialogLauncher does.
  const INT nResult = RunSendDialog(pSettings->m_wsPrinterName, *pSettings);
  if (nResult != 0) {
    ZU_LOG(ZuLogging::kLogError, u"The send dialog's launcher failed (0x%08X): the job is cancelled", nResult);
    pSettings->SetJobCancel(1);
  }
  // The exit code is the same after a failure, so the outcome has to be read from the record,
  // which must outlive this thread.
  return 1;
}

}  // namespace ZuDovecastBusinessLogicLib
