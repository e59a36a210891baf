#pragma once
// The EXE-side entries a script reaches with "exe NAME ARGS...". GetName and GetAppName are built in; the
// libraries built from this one register the entries of their application (a cast of the IEXESide to the
// application's interface) from a static initialiser of their own source file:
//     const bool registered = zu::sim::ui::RegisterEntry("HandleAction", &HandleAction);
#include <functional>
#include <string>
#include <vector>

#include "foundation/businesslogic/EXESide.h"

namespace zu::sim::ui {

class ScriptedUISide;

struct EntryCall {
  ZuBusinessLogic::IEXESide* pEXESide;
  ScriptedUISide& ui;
  const std::vector<std::string>& args;
};

// Writes what it learnt to the log (ui.Log()); an entry that cannot run logs why.
using Entry = std::function<void(EntryCall&)>;

bool RegisterEntry(const std::string& name, Entry entry);
// Null for an unknown name.
const Entry* FindEntry(const std::string& name);

}  // namespace zu::sim::ui
