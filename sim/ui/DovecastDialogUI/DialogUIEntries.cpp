// The send dialog's operations as script entries ("exe NAME ARGS..."), each logged with its result:
//   HandleAction ACTION PAGE          a user action on a page, with the library's session
//   InitializeData PAGE               the page's initialisation
//   GetPrinterName | UpdateSelectedRecipientsHtmlList | GetDovecastTopWindow
//   TestCredentials USER PASSWORD
//   CredentialsFrom FILE              TestCredentials with the user (first line) and password (second line) of
//                                     the file (relative: to the log's folder); the answer of the Call it runs
//                                     in becomes 0 when they are accepted
#include <cstdio>
#include <fstream>

#include "sim/ui/DovecastDialogUI/DialogUISide.h"
#include "sim/ui/Entries.h"

namespace zu::sim::ui {
namespace {

DialogUISide* SideOf(EntryCall& call, const char* name, size_t nArgs) {
  auto* pSide = dynamic_cast<DialogUISide*>(&call.ui);
  if (!pSide || !pSide->DialogEXESide()) {
    call.ui.Log().Write(std::string("exe ") + name + ": no send-dialog EXE side");
    return nullptr;
  }
  if (call.args.size() != nArgs) {
    call.ui.Log().Write(std::string("exe ") + name + ": needs " + std::to_string(nArgs) + " argument(s)");
    return nullptr;
  }
  return pSide;
}

bool Number(EntryCall& call, const char* name, size_t index, long long& value) {
  if (ParseNumber(call.args[index], value)) return true;
  call.ui.Log().Write(std::string("exe ") + name + ": bad number " + call.args[index]);
  return false;
}

void HandleAction(EntryCall& call) {
  long long action = 0, page = 0;
  DialogUISide* pSide = SideOf(call, "HandleAction", 2);
  if (!pSide || !Number(call, "HandleAction", 0, action) || !Number(call, "HandleAction", 1, page)) return;
  pSide->HandleAction(static_cast<DWORD>(action), static_cast<DWORD>(page));
}

void InitializeData(EntryCall& call) {
  long long page = 0;
  DialogUISide* pSide = SideOf(call, "InitializeData", 1);
  if (!pSide || !Number(call, "InitializeData", 0, page)) return;
  pSide->SetCurrentPage(static_cast<int>(page));
  pSide->DialogEXESide()->InitializeData(static_cast<INT>(page));
  call.ui.Log().Write("exe InitializeData " + call.args[0]);
}

void GetPrinterName(EntryCall& call) {
  if (DialogUISide* pSide = SideOf(call, "GetPrinterName", 0))
    call.ui.Log().Write("exe GetPrinterName -> " + Quote(Utf8(pSide->DialogEXESide()->GetPrinterName())));
}

void TestCredentials(EntryCall& call) {
  DialogUISide* pSide = SideOf(call, "TestCredentials", 2);
  if (!pSide) return;
  const bool bAccepted = pSide->DialogEXESide()->TestCredentials(Utf16(call.args[0]), Utf16(call.args[1]));
  // The password is the user's secret: the log names the user only.
  call.ui.Log().Write("exe TestCredentials " + call.args[0] + " -> " + (bAccepted ? "true" : "false"));
}

void CredentialsFrom(EntryCall& call) {
  DialogUISide* pSide = SideOf(call, "CredentialsFrom", 1);
  if (!pSide) return;
  std::string path = call.args[0];
  const std::string& log = call.ui.Log().Path();
  if (!path.empty() && path[0] != '/' && log.find('/') != std::string::npos)
    path = log.substr(0, log.rfind('/') + 1) + path;
  std::ifstream in(path);
  std::string user, password;
  if (!std::getline(in, user)) {
    call.ui.Log().Write("exe CredentialsFrom: no credentials in " + call.args[0]);
    return;
  }
  std::getline(in, password);
  for (std::string* p : {&user, &password})
    if (!p->empty() && p->back() == '\r') p->pop_back();
  const bool bAccepted = pSide->DialogEXESide()->TestCredentials(Utf16(user), Utf16(password));
  pSide->SetCredentialsAccepted(bAccepted);
  call.ui.Log().Write("exe CredentialsFrom " + user + " *** -> " + (bAccepted ? "true" : "false"));
}

void UpdateSelectedRecipientsHtmlList(EntryCall& call) {
  if (DialogUISide* pSide = SideOf(call, "UpdateSelectedRecipientsHtmlList", 0)) {
    pSide->DialogEXESide()->UpdateSelectedRecipientsHtmlList();
    call.ui.Log().Write("exe UpdateSelectedRecipientsHtmlList");
  }
}

void GetDovecastTopWindow(EntryCall& call) {
  DialogUISide* pSide = SideOf(call, "GetDovecastTopWindow", 0);
  if (!pSide) return;
  const HWND hWnd = pSide->DialogEXESide()->GetDovecastTopWindow();
  char text[32];
  std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(reinterpret_cast<ULONG_PTR>(hWnd)));
  call.ui.Log().Write(std::string("exe GetDovecastTopWindow -> ") + (hWnd ? text : "null"));
}

const bool g_registered =
    RegisterEntry("HandleAction", &HandleAction) && RegisterEntry("InitializeData", &InitializeData) &&
    RegisterEntry("GetPrinterName", &GetPrinterName) && RegisterEntry("TestCredentials", &TestCredentials) &&
    RegisterEntry("UpdateSelectedRecipientsHtmlList", &UpdateSelectedRecipientsHtmlList) &&
    RegisterEntry("GetDovecastTopWindow", &GetDovecastTopWindow) && RegisterEntry("CredentialsFrom", &CredentialsFrom);

}  // namespace
}  // namespace zu::sim::ui
