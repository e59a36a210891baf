// The launcher the dialog thread runs, and the dialog thread itself.
#include "printpath/oemui/SendDialogLauncher.h"

#include <atomic>
#include <cstdlib>

#include "foundation/logging/Logging.h"
#include "printpath/oemui/OemUI.h"
#include "printpath/oemui/ScriptedDialogLauncher.h"
#include "printpath/settings/DovecastSettingsInfo.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::CorvoAioUniFaxDLLLogObj);

namespace ZuDovecastBusinessLogicLib {
namespace {

std::atomic<SendDialogLauncher> g_pLauncher{nullptr};

}  // namespace

void SetSendDialogLauncher(SendDialogLauncher pLauncher) {
  g_pLauncher.store(pLauncher);
}

INT RunSendDialog(const std::u16string& wsPrinterName, CDovecastSettingsInfo& settings) {
  const SendDialogLauncher pInstalled = g_pLauncher.load();
  if (std::getenv(kSendDialogScriptVariable) != nullptr || pInstalled == nullptr)
    return RunScriptedDialog(wsPrinterName, settings);
  return pInstalled(wsPrinterName, settings);
}

DWORD WINAPI SendDialogThreadProc(LPVOID pParam) {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::SendDialogThreadProc");
  auto* pSettings = static_cast<CDovecastSettingsInfo*>(pParam);
  const INT nResult = RunSendDialog(pSettings->m_wsPrinterName, *pSettings);
  if (nResult != 0) {
    ZU_LOG(ZuLogging::kLogError, u"The send dialog's launcher failed (0x%08X): the job is cancelled", nResult);
    pSettings->SetJobCancel(1);
  }
  return 1;
}

}  // namespace ZuDovecastBusinessLogicLib
