// The module's exported entries (Create_VEDRA_Fax_JobFactory is the fax service's own). There is no DllMain
// export: the module's instance handle is taken when the loader runs the module's initialisers, which is when a
// DLL's entry point hears the process attach.
#include "foundation/logging/Logging.h"
#include "platform/module/Library.h"
#include "printpath/DovecastStatus/DovecastStatusEntry.h"
#include "printpath/module/OemCF.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::CorvoAioUniFaxDLLLogObj);

namespace {

[[gnu::constructor]] void AttachModule() {
  HMODULE hSelf = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&AttachModule), &hSelf);
  ZuPlugin::ModuleMain(reinterpret_cast<HINSTANCE>(hSelf), 1, nullptr);
}

}  // namespace

ZU_ENTRY HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
  return ZuPlugin::GetClassObject(rclsid, riid, ppv);
}

ZU_ENTRY HRESULT DllCanUnloadNow() {
  return ZuPlugin::CanUnloadNow();
}

ZU_ENTRY void RunDLLEntryW(HWND, HINSTANCE, LPWSTR pszCommandLine, int) {
  ZuDovecastStatus::RunStatusMonitor(pszCommandLine);
}
