// The picker's operations as script entries ("exe NAME ARGS..."), each logged with its result:
//   GetInstanceListData                 one "record" line per queue offered
//   LaunchApp NAME                      the user confirms the queue NAME
//   CloseNoDevicesDlg | ShowDialog | ShowNoDevicesDialog | LaunchInstallPrinter | IsAnotherInstanceRunning
//   GetGraphicFromResource NAME TYPE    a resource of the EXE's main module
#include <string>

#include "sim/ui/Entries.h"
#include "sim/ui/QueuePickerDlgUI/PickerUISide.h"

namespace zu::sim::ui {
namespace {

// Common gate of the entries below: it returns the side only when the running UI is a
// PickerUISide, its EXE side offers the picker interface and the argument count is exact.
// Otherwise it logs the reason and returns null, so an entry that gets a side may use
// PickerEXESide() and index its arguments without further checks.
PickerUISide* SideOf(EntryCall& call, const char* name, size_t nArgs) {
  auto* pSide = dynamic_cast<PickerUISide*>(&call.ui);
  if (!pSide || !pSide->PickerEXESide()) {
    call.ui.Log().Write(std::string("exe ") + name + ": no picker EXE side");
    return nullptr;
  }
  if (call.args.size() != nArgs) {
    call.ui.Log().Write(std::string("exe ") + name + ": needs " + std::to_string(nArgs) + " argument(s)");
    return nullptr;
  }
  return pSide;
}

std::string Bool(bool b) {
  return b ? "true" : "false";
}

void GetInstanceListData(EntryCall& call) {
  PickerUISide* pSide = SideOf(call, "GetInstanceListData", 0);
  if (!pSide) return;
  // The list and its records stay the EXE side's: they are only read here and not freed.
  ZuQueuePickerDlg::CInstanceListData* pData = pSide->PickerEXESide()->GetInstanceListData();
  if (!pData) {
    call.ui.Log().Write("exe GetInstanceListData -> null");
    return;
  }
  // The count comes first, so a reader of the log knows how many record lines follow. An empty
  // list logs 0, which differs from the "null" of no list.
  call.ui.Log().Write("exe GetInstanceListData -> " + std::to_string(pData->Instances.size()) + " driver " +
                      Quote(Utf8(pData->m_wsPrintDriver)));
  for (const ZuQueuePickerDlg::CInstanceRecord* pRecord : pData->Instances)
    call.ui.Log().Write("record " + Quote(Utf8(pRecord->wsQueueName)) + " " + Quote(Utf8(pRecord->wsPrintDriver)) +
                        " " + std::to_string(pRecord->dwIOType) + " " + Quote(Utf8(pRecord->wsIOType)) + " " +
                        Quote(Utf8(pRecord->wsDeviceID)));
}

void LaunchApp(EntryCall& call) {
  PickerUISide* pSide = SideOf(call, "LaunchApp", 1);
  if (!pSide) return;
  // Stored before the launch, so that a GetSelectedQueueName call made while LaunchApp runs
  // already finds this name and not the one of an earlier launch.
  pSide->SetChosenName(Utf16(call.args[0]));
  const DWORD dwResult = pSide->PickerEXESide()->LaunchApp();
  call.ui.Log().Write("exe LaunchApp " + Quote(call.args[0]) + " -> " + std::to_string(dwResult));
}

void CloseNoDevicesDlg(EntryCall& call) {
  if (PickerUISide* pSide = SideOf(call, "CloseNoDevicesDlg", 0))
    call.ui.Log().Write("exe CloseNoDevicesDlg -> " + std::to_string(pSide->PickerEXESide()->CloseNoDevicesDlg()));
}

void ShowDialog(EntryCall& call) {
  if (PickerUISide* pSide = SideOf(call, "ShowDialog", 0))
    call.ui.Log().Write("exe ShowDialog -> " + Bool(pSide->PickerEXESide()->ShowDialog()));
}

void ShowNoDevicesDialog(EntryCall& call) {
  if (PickerUISide* pSide = SideOf(call, "ShowNoDevicesDialog", 0))
    call.ui.Log().Write("exe ShowNoDevicesDialog -> " + Bool(pSide->PickerEXESide()->ShowNoDevicesDialog()));
}

void LaunchInstallPrinter(EntryCall& call) {
  if (PickerUISide* pSide = SideOf(call, "LaunchInstallPrinter", 0))
    call.ui.Log().Write("exe LaunchInstallPrinter -> " +
                        std::to_string(pSide->PickerEXESide()->LaunchInstallPrinter()));
}

void IsAnotherInstanceRunning(EntryCall& call) {
  if (PickerUISide* pSide = SideOf(call, "IsAnotherInstanceRunning", 0))
    call.ui.Log().Write("exe IsAnotherInstanceRunning -> " +
                        Bool(pSide->PickerEXESide()->IsAnotherInstanceRunning()));
}

void GetGraphicFromResource(EntryCall& call) {
  PickerUISide* pSide = SideOf(call, "GetGraphicFromResource", 2);
  if (!pSide) return;
  const std::u16string wsName = Utf16(call.args[0]), wsType = Utf16(call.args[1]);
  // The stream's size is all that gets logged; its content is not read.
  IStream* pStream = pSide->PickerEXESide()->GetGraphicFromResource(nullptr, wsName.c_str(), wsType.c_str());
  std::string result = "null";
  if (pStream) {
    STATSTG stat{};
    // The flag 1 is COM's STATFLAG_NONAME: Stat leaves out the stream's name, which the caller
    // would otherwise have to free. If Stat fails, the log still says that a stream came back,
    // without a size.
    result = pStream->Stat(&stat, 1) == S_OK ? "stream " + std::to_string(stat.cbSize.QuadPart) + " bytes" : "stream";
    // The reference is given up only after Stat has used the stream, and on both outcomes of Stat.
    pStream->Release();
  }
  call.ui.Log().Write("exe GetGraphicFromResource " + Quote(call.args[0]) + " -> " + result);
}

// Runs when the module's static objects are initialised. RegisterEntry returns true each time, so
// the && chain reaches its last name; a registration that returned false would leave out those
// after it.
const bool g_registered =
    RegisterEntry("GetInstanceListData", &GetInstanceListData) && RegisterEntry("LaunchApp", &LaunchApp) &&
    RegisterEntry("CloseNoDevicesDlg", &CloseNoDevicesDlg) && RegisterEntry("ShowDialog", &ShowDialog) &&
    RegisterEntry("ShowNoDevicesDialog", &ShowNoDevicesDialog) &&
    RegisterEntry("LaunchInstallPrinter", &LaunchInstallPrinter) &&
    RegisterEntry("IsAnotherInstanceRunning", &IsAnotherInstanceRunning) &&
    RegisterEntry("GetGraphicFromResource", &GetGraphicFromResource);

}  // namespace
}  // namespace zu::sim::ui
