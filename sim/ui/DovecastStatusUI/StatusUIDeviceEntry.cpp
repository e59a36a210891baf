// The window's device line as a script entry:
//   DeviceInfo    reads the device's friendly name and serial number through the monitor, logged as
//                 exe DeviceInfo -> 0x00000000 name="…" serial="…"
//                 (on failure the code, and the names as they stand)
#include <cstdio>

#include "sim/ui/DovecastStatusUI/StatusUISide.h"
#include "sim/ui/Entries.h"

namespace zu::sim::ui {
namespace {

void DeviceInfo(EntryCall& call) {
  auto* pSide = dynamic_cast<StatusUISide*>(&call.ui);
  if (!pSide || !pSide->StatusEXESide()) {
    call.ui.Log().Write("exe DeviceInfo: no status EXE side");
    return;
  }
  ZuDovecastStatus::IDovecastStatusEXESide* pExe = pSide->StatusEXESide();
  const HRESULT hr = pExe->GetDeviceInfo(nullptr);
  char code[16];
  std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr));
  call.ui.Log().Write(std::string("exe DeviceInfo -> ") + code + " name=" + Quote(Utf8(pExe->GetDisplayName())) +
                      " serial=" + Quote(Utf8(pExe->GetSerialNumber())));
}

const bool g_registered = RegisterEntry("DeviceInfo", &DeviceInfo);

}  // namespace
}  // namespace zu::sim::ui
