#pragma once
// The EXE-side entries a script reaches with "exe NAME ARGS...". GetName and GetAppName are built in; the
// libraries built from this one register the entries of their application (a cast of the IEXESide to the
// application's interface) from a static initialiser of their own source file:
//     const bool registered = zu::sim::ui::RegisterEntry("HandleAction", &HandleAction);
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/businesslogic/EXESide.h"

namespace zu::sim::ui {

class ScriptedUISide;
struct Script;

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

// A glue file whose application's library object is more than the scripted side registers how to build it.
using SideFactory = std::function<std::unique_ptr<ScriptedUISide>(ZuBusinessLogic::IEXESide* pEXESide, Script script,
                                                                  const std::string& logPath)>;
bool RegisterSideFactory(SideFactory factory);
// Null while none was registered.
const SideFactory* FindSideFactory();

}  // namespace zu::sim::ui
