#pragma once
// The user-interface side of a scripted library: every call it receives is logged with its arguments, the
// script's steps for it run, and the script's answer (or the default) goes back.
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/businesslogic/UISide.h"
#include "foundation/uiseparation/Session.h"
#include "sim/ui/Script.h"
#include "sim/ui/ScriptedControl.h"
#include "sim/ui/UILog.h"

namespace zu::sim::ui {

class ScriptedUISide : public ZuBusinessLogic::IUISide {
 public:
  // Logs "Create" with the EXE side's name and application name, then the script's errors, then runs the
  // steps for Create.
  ScriptedUISide(ZuBusinessLogic::IEXESide* pEXESide, Script script, const std::string& logPath);
  // Logs "Destroy" and runs the steps for it.
  ~ScriptedUISide() override;

  void BeginProgress(DWORD dwValue) override;
  void EndProgress() override;
  DWORD BeginStartup() override;
  DWORD EndStartup() override;
  DWORD Call(const ZuBusinessLogic::IUIFeatures* pFeatures, DWORD dwId, va_list args) override;
  DWORD Notify(DWORD dwAction, va_list args) override;
  bool OnProgress(double dPercent, DWORD dwMessageId, va_list args) override;

  UILog& Log() { return m_log; }
  ZuBusinessLogic::IEXESide* EXESide() const { return m_pEXESide; }
  // The session handed in with actions: the script's controls and page values.
  ZuUISeparation::CSession& Session() { return m_Session; }
  ScriptedControl* FindControl(int page, int id);
  const Script& GetScript() const { return m_script; }

 protected:
  // Logs the line, counts the call, runs its steps; the answer rule that matched, or null.
  const Answer* Receive(Event& event, const std::string& line);
  std::string FormatArgs(const Event& event, va_list args);
  // True when the remaining steps for the event are not to run (each is logged as skipped).
  virtual bool SkipSteps(const Event&) { return false; }

 private:
  void RunStep(const Step& step);
  void WaitFor(const Step& step);
  ScriptedControl* ControlOfStep(const Step& step, size_t wordsNeeded);

  ZuBusinessLogic::IEXESide* m_pEXESide;
  Script m_script;
  UILog m_log;
  std::mutex m_lock;
  std::condition_variable m_received;
  std::map<Op, int> m_counts;
  std::vector<Event> m_history;
  std::vector<std::unique_ptr<ScriptedControl>> m_controls;
  ZuUISeparation::CSession m_Session;
};

// Where the library of the calling module finds its script: $ZU_UI_SCRIPT_<name>, else $ZU_UI_SCRIPT, else
// $ZU_ROOT/ui/<name>.script, <name> being the module's file name without ".so".
std::string ScriptPathFor(const std::string& moduleName);
// The log: the script's "log" path (relative to the script's folder), else the script's path with ".log".
std::string LogPathFor(const std::string& scriptPath, const Script& script);
// The file name of the module holding this code, without folder and ".so".
std::string ThisModuleName();
// Reads the module's script (a missing one is an empty script, noted in the log) and where its log goes.
Script LoadModuleScript(std::string& logPath);
// Reads the module's script (a missing one is an empty script, noted in the log) and builds the side.
std::unique_ptr<ScriptedUISide> CreateScriptedUISide(ZuBusinessLogic::IEXESide* pEXESide);

}  // namespace zu::sim::ui
