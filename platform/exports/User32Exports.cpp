// What "User32.dll" answers to GetProcAddress.
#include "platform/base/WideFormat.h"
#include "platform/exports/Tables.h"
#include "platform/file/Resource.h"
#include "platform/user/Message.h"
#include "platform/user/User.h"

namespace zu::module {

// Brings together functions from several families of the layer: windows and messages, string
// resources and wide formatting. Including a family's header exports nothing by itself; a function
// can be looked up in this module once it has a line below. A name without a line, such as
// GetUserNameW, gives null and last error 127, even though another module answers for it.
const ExportTable& User32Exports() {
  // Names are listed exactly as callers ask for them, with the W suffix and letter case included.
  // Each group is in alphabetical order but the array as a whole is not: LoadStringW comes after
  // WaitMessage, so the table cannot be treated as sorted.
  static const Export entries[] = {
      // Windows, messages, timers, stations, system information.
      ZU_EXPORT(AllowSetForegroundWindow),
      ZU_EXPORT(CallWindowProcW),
      ZU_EXPORT(CloseDesktop),
      ZU_EXPORT(CloseWindowStation),
      ZU_EXPORT(CreateWindowExW),
      ZU_EXPORT(DefWindowProcW),
      ZU_EXPORT(DestroyIcon),
      ZU_EXPORT(DestroyWindow),
      ZU_EXPORT(DispatchMessageW),
      ZU_EXPORT(ExitWindowsEx),
      ZU_EXPORT(GetAsyncKeyState),
      ZU_EXPORT(GetClassInfoExW),
      ZU_EXPORT(GetDesktopWindow),
      ZU_EXPORT(GetForegroundWindow),
      ZU_EXPORT(GetKeyState),
      ZU_EXPORT(GetLastActivePopup),
      ZU_EXPORT(GetMessageW),
      ZU_EXPORT(GetParent),
      ZU_EXPORT(GetProcessWindowStation),
      ZU_EXPORT(GetQueueStatus),
      ZU_EXPORT(GetSystemMetrics),
      ZU_EXPORT(GetThreadDesktop),
      ZU_EXPORT(GetWindowLongPtrW),
      ZU_EXPORT(GetWindowThreadProcessId),
      ZU_EXPORT(InSendMessage),
      ZU_EXPORT(IsWindow),
      ZU_EXPORT(IsWindowVisible),
      ZU_EXPORT(KillTimer),
      ZU_EXPORT(LoadIconW),
      ZU_EXPORT(MsgWaitForMultipleObjects),
      ZU_EXPORT(MsgWaitForMultipleObjectsEx),
      ZU_EXPORT(OpenDesktopW),
      ZU_EXPORT(OpenWindowStationW),
      ZU_EXPORT(PeekMessageW),
      ZU_EXPORT(PostMessageW),
      ZU_EXPORT(PostQuitMessage),
      ZU_EXPORT(PostThreadMessageW),
      ZU_EXPORT(RegisterClassExW),
      ZU_EXPORT(RegisterClassW),
      ZU_EXPORT(RegisterWindowMessageW),
      ZU_EXPORT(SendMessageCallbackW),
      ZU_EXPORT(SendMessageTimeoutW),
      ZU_EXPORT(SendMessageW),
      ZU_EXPORT(SetForegroundWindow),
      ZU_EXPORT(SetProcessWindowStation),
      ZU_EXPORT(SetThreadDesktop),
      ZU_EXPORT(SetTimer),
      ZU_EXPORT(SetWindowLongPtrW),
      ZU_EXPORT(ShowWindow),
      ZU_EXPORT(SystemParametersInfoW),
      ZU_EXPORT(TranslateMessage),
      ZU_EXPORT(UnregisterClassW),
      ZU_EXPORT(WaitMessage),
      // Strings of resources, formatting and input idle.
      ZU_EXPORT(LoadStringW),
      ZU_EXPORT(WaitForInputIdle),
      ZU_EXPORT(wsprintfW),
      ZU_EXPORT(wvsprintfW),
  };
  // The table points at entries and does not hold them, which is why the array has to be static as
  // well.
  static const ExportTable table = {entries, sizeof(entries) / sizeof(entries[0])};
  return table;
}

}  // namespace zu::module
