// "exe HandleAction ACTION PAGE": hands an action for a page, with the library's session, to the EXE side.
#include "sim/ui/Entries.h"
#include "sim/ui/ScriptedUISide.h"
#include "sim/ui/Script.h"
#include "sim/ui/tests/probe/ActionSink.h"

namespace {

// Bad arguments or an unsuitable EXE side end in a log line alone, before anything is handed over.
void HandleAction(zu::sim::ui::EntryCall& call) {
  long long action = 0, page = 0;
  if (call.args.size() != 2 || !zu::sim::ui::ParseNumber(call.args[0], action) ||
      !zu::sim::ui::ParseNumber(call.args[1], page)) {
    call.ui.Log().Write("exe HandleAction: needs an action and a page");
    return;
  }
  // The cast gives null both for a null EXE side and for one that does not implement the
  // interface, so the one test below covers both.
  auto* pSink = dynamic_cast<zu::sim::ui::testing::IActionSink*>(call.pEXESide);
  if (!pSink) {
    call.ui.Log().Write("exe HandleAction: the EXE side has no action entry");
    return;
  }
  const DWORD dwResult =
      pSink->HandleAction(static_cast<DWORD>(action), static_cast<DWORD>(page), &call.ui.Session());
  call.ui.Log().Write("exe HandleAction " + call.args[0] + " " + call.args[1] + " -> " + std::to_string(dwResult));
}

// The initialiser runs during static initialisation, which makes the entry known by name without
// any explicit call from elsewhere.
const bool g_registered = zu::sim::ui::RegisterEntry("HandleAction", &HandleAction);

}  // namespace
