// A module built as the plug-in is: the system's wrappers linked in, the platform library shared with the host.
// It works on what the host hands it, so that the test sees one table of handles, one last error and one clock.
#include "foundation/winapi/KernelApi.h"
#include "platform/base/Export.h"
#include "platform/base/WideString.h"
#include "platform/kernel/Kernel.h"
#include "platform/module/Library.h"
#include "platform/registry/Registry.h"
#include "platform/spooler/Spooler.h"

namespace {
int g_attaches = 0;
}

ZU_ENTRY BOOL DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) ++g_attaches;
  return TRUE;
}

ZU_ENTRY int BoundaryAttaches() {
  return g_attaches;
}

ZU_ENTRY BOOL BoundarySignal(HANDLE event) {
  return SetEvent(event);
}

// The DWORD value `name` of an open key of the host; the registry's error code.
ZU_ENTRY LONG BoundaryQueryDword(HKEY key, LPCWSTR name, DWORD* value) {
  DWORD type = 0, size = sizeof(*value);
  return RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
}

// The name of the host's open printer, into `name` of `count` characters.
ZU_ENTRY BOOL BoundaryPrinterName(HANDLE printer, WCHAR* name, DWORD count) {
  BYTE buffer[4096];
  DWORD needed = 0;
  if (!GetPrinterW(printer, 2, buffer, sizeof(buffer), &needed)) return FALSE;
  const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer);
  return wcscpy_s(name, count, info->pPrinterName) == 0;
}

// Fails as Windows does for a missing name; the host reads the last error.
ZU_ENTRY HANDLE BoundaryOpenMissingEvent() {
  return OpenEventW(EVENT_ALL_ACCESS, FALSE, u"BoundaryNoSuchEvent");
}

// Through the module's own copy of the wrappers, as the plug-in sleeps.
ZU_ENTRY void BoundarySleep(DWORD milliseconds) {
  ZuWinApi::CKernelApi api;
  api.Sleep(milliseconds);
}
