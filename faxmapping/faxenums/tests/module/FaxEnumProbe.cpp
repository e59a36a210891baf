// A module built as the plug-in is, with the fax enumeration tables linked in: the host asks it for texts, which
// must come from the module's own string table.
#include <algorithm>
#include <string>

#include "faxmapping/faxenums/FaxReceiveForwardEnumHelper.h"
#include "platform/base/Export.h"
#include "platform/module/Library.h"

namespace {
HINSTANCE g_hInstance = nullptr;
}

ZU_ENTRY BOOL DllMain(HINSTANCE hInstance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) g_hInstance = hInstance;
  return TRUE;
}

ZU_ENTRY HINSTANCE FaxEnumProbeAttachedInstance() { return g_hInstance; }

ZU_ENTRY HINSTANCE FaxEnumProbeSystemInstance() { return ZuFaxEnums::GetSystemModuleInstance(); }

// The display text of a forwarding value, cut to the buffer; its length.
ZU_ENTRY int FaxEnumProbeForwardText(DWORD nValue, WCHAR* pszText, int cch) {
  ZuFaxEnums::CFaxReceiveForwardEnumHelper helper;
  helper.SetValue(nValue);
  std::u16string text;
  helper.GetDisplayString(text);
  if (cch <= 0) return 0;
  const size_t n = std::min(text.size(), static_cast<size_t>(cch - 1));
  std::copy_n(text.begin(), n, pszText);
  pszText[n] = u'\0';
  return static_cast<int>(n);
}
