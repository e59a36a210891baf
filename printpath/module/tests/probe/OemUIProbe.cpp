// The driver's module for the application host's tests, with a status-monitor entry that first records what it
// was called with (into $ZU_RUNDLL_PROBE_OUT: "pid N" and the text as UTF-16LE) before it runs the monitor.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/base/Export.h"
#include "printpath/DovecastStatus/DovecastStatusEntry.h"
#include "printpath/module/OemCF.h"

ZU_ENTRY HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
  return ZuPlugin::GetClassObject(rclsid, riid, ppv);
}

ZU_ENTRY void RunDLLEntryW(HWND, HINSTANCE, LPWSTR pszCommandLine, int) {
  if (const char* out = std::getenv("ZU_RUNDLL_PROBE_OUT")) {
    if (FILE* f = std::fopen(out, "wb")) {
      size_t n = 0;
      while (pszCommandLine[n] != 0) ++n;
      std::fprintf(f, "pid %d\n", static_cast<int>(getpid()));
      std::fwrite(pszCommandLine, sizeof(WCHAR), n, f);
      std::fclose(f);
    }
  }
  ZuDovecastStatus::RunStatusMonitor(pszCommandLine);
}
