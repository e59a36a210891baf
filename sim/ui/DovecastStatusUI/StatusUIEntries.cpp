// The monitor's operations as script entries ("exe NAME ARGS..."), each logged with its result:
//   Mark JOB INDEX [JOB INDEX]...   select recipients (the former selection is cleared)
//   Cancel | Retry                  the selected recipients
//   Balloon 0|1                     balloon mode
//   Window HANDLE                   the main window's handle for the single-instance block
//   Shutdown 0|1                    with or without force
//   Close                           as the user closes the window: asks (3101) and forces when jobs are pending
//   WaitEntry JOB INDEX [STATUS]    until the list shows the recipient (with the status)
//   DisplayName | Console 0|1
#include "sim/ui/DovecastStatusUI/StatusUISide.h"
#include "sim/ui/Entries.h"

namespace zu::sim::ui {
namespace {

// Gives the status side an entry works on, or null once the reason is logged, so entries simply
// return on null. The cast fails when the script runs against another kind of user interface.
StatusUISide* SideOf(EntryCall& call, const char* name) {
  auto* pSide = dynamic_cast<StatusUISide*>(&call.ui);
  if (!pSide || !pSide->StatusEXESide()) {
    call.ui.Log().Write(std::string("exe ") + name + ": no status EXE side");
    return nullptr;
  }
  return pSide;
}

// Parsing stops at the first argument that is not a number, and the count then falls short of the
// arguments: "1 x" yields one value for two arguments and is refused. More values than the least
// are accepted.
bool Numbers(EntryCall& call, const char* name, std::vector<long long>& values, size_t least) {
  values.clear();
  for (const std::string& arg : call.args) {
    long long value = 0;
    if (!ParseNumber(arg, value)) break;
    values.push_back(value);
  }
  if (values.size() == call.args.size() && values.size() >= least) return true;
  call.ui.Log().Write(std::string("exe ") + name + ": bad arguments");
  return false;
}

// Each argument brings its own leading space, so the result can follow the entry's name directly
// and is empty without arguments.
std::string Args(const EntryCall& call) {
  std::string text;
  for (const std::string& arg : call.args) text += " " + arg;
  return text;
}

void Mark(EntryCall& call) {
  std::vector<long long> n;
  StatusUISide* pSide = SideOf(call, "Mark");
  // A least count of 0 permits Mark without arguments, which passes on an empty selection.
  if (!pSide || !Numbers(call, "Mark", n, 0) || n.size() % 2 != 0) return;
  ZuDovecastStatus::FaxJobSelection selection;
  // Values are read in pairs: "12 0 12 3" selects indexes 0 and 3 of job 12.
  for (size_t i = 0; i < n.size(); i += 2)
    selection.emplace_back(static_cast<DWORD>(n[i]), static_cast<INT>(n[i + 1]));
  pSide->StatusEXESide()->MarkFaxJobs(selection);
  call.ui.Log().Write("exe Mark" + Args(call));
}

void Cancel(EntryCall& call) {
  if (StatusUISide* pSide = SideOf(call, "Cancel")) {
    // Logged before the call, so whatever is logged while cancelling comes after this line. Retry
    // keeps the same order.
    call.ui.Log().Write("exe Cancel");
    pSide->StatusEXESide()->CancelFaxJobs();
  }
}

void Retry(EntryCall& call) {
  if (StatusUISide* pSide = SideOf(call, "Retry")) {
    call.ui.Log().Write("exe Retry");
    pSide->StatusEXESide()->RetryFaxJobs();
  }
}

void Balloon(EntryCall& call) {
  std::vector<long long> n;
  StatusUISide* pSide = SideOf(call, "Balloon");
  if (!pSide || !Numbers(call, "Balloon", n, 1)) return;
  // Any number other than 0 switches the mode on.
  pSide->StatusEXESide()->SetBalloonMode(n[0] != 0);
  call.ui.Log().Write("exe Balloon" + Args(call));
}

void Window(EntryCall& call) {
  std::vector<long long> n;
  StatusUISide* pSide = SideOf(call, "Window");
  if (!pSide || !Numbers(call, "Window", n, 1)) return;
  // The number is taken as the handle's value and passed on without a check here that such a
  // window exists.
  pSide->StatusEXESide()->SetMainDlgHandle(reinterpret_cast<HWND>(static_cast<ULONG_PTR>(n[0])));
  call.ui.Log().Write("exe Window" + Args(call));
}

void Shutdown(EntryCall& call) {
  std::vector<long long> n;
  StatusUISide* pSide = SideOf(call, "Shutdown");
  if (!pSide || !Numbers(call, "Shutdown", n, 1)) return;
  // Only asks the EXE side and logs its answer. Unlike Close, it leaves the user interface open,
  // even when the answer is true.
  const bool bDone = pSide->StatusEXESide()->Shutdown(n[0] != 0);
  call.ui.Log().Write("exe Shutdown" + Args(call) + " -> " + (bDone ? "true" : "false"));
}

void Close(EntryCall& call) {
  StatusUISide* pSide = SideOf(call, "Close");
  if (!pSide) return;
  // The first attempt is without force. If it is refused, the question is logged as though the
  // user had agreed, and the second attempt forces. The second answer is not read: the interface
  // closes either way.
  if (!pSide->StatusEXESide()->Shutdown(false)) {
    call.ui.Log().Write("question " + Quote(Utf8(StatusUIText(3101))));
    pSide->StatusEXESide()->Shutdown(true);
  }
  call.ui.Log().Write("exe Close");
  pSide->Close();
}

void WaitEntry(EntryCall& call) {
  std::vector<long long> n;
  StatusUISide* pSide = SideOf(call, "WaitEntry");
  if (!pSide || !Numbers(call, "WaitEntry", n, 2)) return;
  // Without a third argument -1 is passed as the status: "12 0" waits for job 12, index 0, with
  // -1. The log line tells whether the entry appeared or the wait ran out.
  const bool bSeen =
      pSide->WaitForEntry(static_cast<DWORD>(n[0]), static_cast<DWORD>(n[1]), n.size() > 2 ? n[2] : -1);
  call.ui.Log().Write("exe WaitEntry" + Args(call) + (bSeen ? " -> shown" : " -> timed out"));
}

void DisplayName(EntryCall& call) {
  if (StatusUISide* pSide = SideOf(call, "DisplayName"))
    call.ui.Log().Write("exe DisplayName -> " + Quote(Utf8(pSide->StatusEXESide()->GetDisplayName())));
}

void Console(EntryCall& call) {
  std::vector<long long> n;
  StatusUISide* pSide = SideOf(call, "Console");
  if (!pSide || !Numbers(call, "Console", n, 1)) return;
  // Writes no log line of its own, unlike the other entries here.
  pSide->SetConsole(n[0] != 0);
}

// The && chain registers from left to right and stops at the first registration that returns
// false, so the entries after it would not be available to scripts.
const bool g_registered = RegisterEntry("Mark", &Mark) && RegisterEntry("Cancel", &Cancel) &&
                          RegisterEntry("Retry", &Retry) && RegisterEntry("Balloon", &Balloon) &&
                          RegisterEntry("Window", &Window) && RegisterEntry("Shutdown", &Shutdown) &&
                          RegisterEntry("Close", &Close) && RegisterEntry("WaitEntry", &WaitEntry) &&
                          RegisterEntry("DisplayName", &DisplayName) && RegisterEntry("Console", &Console);

}  // namespace
}  // namespace zu::sim::ui
