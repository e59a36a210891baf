/*
 * Logs the calls a library receives, runs the script's steps for them and returns the script's
 * answers. A call becomes an Event; Receive numbers it, logs it, adds it to the history, wakes
 * waiting steps, runs the matching reactions and looks up the answer last, so the steps are done
 * before the caller gets its value. Counts and history are shared under m_lock, which is released
 * before steps run because a step may call the EXE side and bring further calls back here.
 */
#include "sim/ui/ScriptedUISide.h"

#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "sim/ui/Entries.h"

namespace zu::sim::ui {

namespace {

// A wait step that is never satisfied must not hang the test that runs the library.
constexpr std::chrono::seconds kWaitLimit{30};

std::string FormatDouble(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// Reads one argument as the type the script names. Nothing in the list itself tells its type, so
// the args statement has to agree with what the caller passed.
std::string FormatArg(ArgType type, va_list args) {
  char text[32];
  switch (type) {
    case ArgType::Int:
      return std::to_string(va_arg(args, int));
    case ArgType::UInt:
      return std::to_string(va_arg(args, unsigned));
    case ArgType::Hex:
      // Padded to eight digits: 5 prints as 0x00000005.
      std::snprintf(text, sizeof text, "0x%08X", va_arg(args, unsigned));
      return text;
    case ArgType::Int64:
      return std::to_string(va_arg(args, long long));
    case ArgType::Double:
      return FormatDouble(va_arg(args, double));
    case ArgType::WStr: {
      const char16_t* value = va_arg(args, const char16_t*);
      return value ? Quote(Utf8(value)) : "null";
    }
    case ArgType::Str: {
      const char* value = va_arg(args, const char*);
      return value ? Quote(value) : "null";
    }
    case ArgType::Ptr:
      // An address would differ from run to run, so the text tells just whether the pointer was
      // null.
      return va_arg(args, void*) ? "ptr" : "null";
  }
  return "?";
}

std::string Join(const Step& step, size_t from) {
  std::string text;
  for (size_t i = from; i < step.size(); ++i) text += (i == from ? "" : " ") + step[i];
  return text;
}

// False for a missing word as well as for a bad number, so callers may ask for an index past the
// end of the step.
bool StepNumber(const Step& step, size_t index, long long& value) {
  return index < step.size() && ParseNumber(step[index], value);
}

std::string ReadFile(const std::string& path, bool& found) {
  std::ifstream in(path, std::ios::binary);
  // Tells a missing file from an empty one; both give empty text.
  found = static_cast<bool>(in);
  std::ostringstream text;
  if (found) text << in.rdbuf();
  return text.str();
}

std::string RootFolder() {
  if (const char* root = std::getenv("ZU_ROOT"); root && *root) return root;
  const char* home = std::getenv("HOME");
  return std::string(home ? home : "") + "/.local/share/zu-root";
}

}  // namespace

ScriptedUISide::ScriptedUISide(ZuBusinessLogic::IEXESide* pEXESide, Script script, const std::string& logPath)
    : m_pEXESide(pEXESide), m_script(std::move(script)), m_log(logPath) {
  for (const ControlDecl& decl : m_script.controls) {
    m_controls.push_back(std::make_unique<ScriptedControl>(m_log, decl.page, decl.id, decl.properties, decl.throwOn));
    // The session gets a plain pointer while m_controls keeps the ownership. m_controls is
    // declared before m_Session and is therefore destroyed after it; the order of the two members
    // matters.
    m_Session.SetPageItem(decl.page, decl.id, m_controls.back().get());
  }
  for (const auto& [page, value] : m_script.pageValues) m_Session.SetPageValue(page, value);
  Event event{Op::Create, {}};
  const std::string name = pEXESide ? Quote(Utf8(pEXESide->GetName())) : "null";
  const std::string app = pEXESide ? Quote(Utf8(pEXESide->GetAppName())) : "null";
  // Errors go straight to the log, ahead of the Create line. They are not events: they get no
  // number and no wait step can see them.
  for (const std::string& error : m_script.errors) m_log.Write("script error " + error);
  // Receive runs inside the constructor, so SkipSteps is this class's version here, even when a
  // derived object is being built.
  Receive(event, "Create name=" + name + " app=" + app);
}

// The log and the controls still exist while the Destroy steps run, but a derived part is already
// gone, so its SkipSteps no longer applies.
ScriptedUISide::~ScriptedUISide() {
  Event event{Op::Destroy, {}};
  Receive(event, "Destroy");
}

const Answer* ScriptedUISide::Receive(Event& event, const std::string& line) {
  {
    std::lock_guard<std::mutex> guard(m_lock);
    // Number, log line and history entry are made under one lock, so calls from several threads
    // stand in the log in the order they were counted. Each kind has its own count: a Notify
    // between two Calls leaves the second Call at nth=2.
    event.fields["nth"] = ++m_counts[event.op];
    m_log.Write(line);
    m_history.push_back(event);
  }
  m_received.notify_all();
  for (const Reaction& reaction : m_script.reactions) {
    if (!reaction.rule.Matches(event)) continue;
    for (const Step& step : reaction.steps) {
      // Asked anew before each step, so an override can let the first steps run and stop the rest
      // halfway through a reaction.
      if (SkipSteps(event))
        m_log.Write("skipped " + Join(step, 0));
      else
        RunStep(step);
    }
  }
  // The event carries its nth by now, so answers can match on it. Null leaves the default to the
  // calling method.
  return m_script.FindAnswer(event);
}

std::string ScriptedUISide::FormatArgs(const Event& event, va_list args) {
  Event probe = event;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    // The line is built before Receive counts the call, so the number is worked out ahead: after
    // two calls of this kind the probe carries nth=3. This lets an args rule match on nth as an
    // answer rule does.
    probe.fields["nth"] = m_counts[event.op] + 1;
  }
  const ArgSpec* spec = m_script.FindArgSpec(probe);
  // Without a matching args rule the line ends after the fixed part, as in "Call null 8", with no
  // colon.
  if (!spec || spec->types.empty()) return "";
  std::string text = " :";
  for (ArgType type : spec->types) text += " " + FormatArg(type, args);
  return text;
}

void ScriptedUISide::BeginProgress(DWORD dwValue) {
  Event event{Op::BeginProgress, {{"value", dwValue}}};
  Receive(event, "BeginProgress " + std::to_string(dwValue));
}

void ScriptedUISide::EndProgress() {
  Event event{Op::EndProgress, {}};
  Receive(event, "EndProgress");
}

DWORD ScriptedUISide::BeginStartup() {
  Event event{Op::BeginStartup, {}};
  const Answer* answer = Receive(event, "BeginStartup");
  // The cast keeps the low 32 bits, so a script may write a failure code in either form:
  // -2147467259 and 0x80004005 give the caller the same value.
  return answer ? static_cast<DWORD>(answer->value) : 0;
}

DWORD ScriptedUISide::EndStartup() {
  Event event{Op::EndStartup, {}};
  const Answer* answer = Receive(event, "EndStartup");
  return answer ? static_cast<DWORD>(answer->value) : 0;
}

DWORD ScriptedUISide::Call(const ZuBusinessLogic::IUIFeatures* pFeatures, DWORD dwId, va_list args) {
  Event event{Op::Call, {{"id", dwId}}};
  const std::string line =
      std::string("Call ") + (pFeatures ? "features " : "null ") + std::to_string(dwId) + FormatArgs(event, args);
  const Answer* answer = Receive(event, line);
  return answer ? static_cast<DWORD>(answer->value) : 0;
}

DWORD ScriptedUISide::Notify(DWORD dwAction, va_list args) {
  Event event{Op::Notify, {{"action", dwAction}}};
  const std::string line = "Notify " + std::to_string(dwAction) + FormatArgs(event, args);
  const Answer* answer = Receive(event, line);
  return answer ? static_cast<DWORD>(answer->value) : 0;
}

bool ScriptedUISide::OnProgress(double dPercent, DWORD dwMessageId, va_list args) {
  Event event{Op::OnProgress, {{"percent", dPercent}, {"message", dwMessageId}}};
  const std::string line =
      "OnProgress " + FormatDouble(dPercent) + " " + std::to_string(dwMessageId) + FormatArgs(event, args);
  const Answer* answer = Receive(event, line);
  // Unlike the calls that default to 0, silence here means carry on: just a matching answer with
  // the value 0 returns false.
  return answer ? answer->value != 0 : true;
}

ScriptedControl* ScriptedUISide::FindControl(int page, int id) {
  // If the script declares the same page and id twice, the first declaration is found.
  for (const auto& control : m_controls)
    if (control->Page() == page && control->GetControlId() == id) return control.get();
  return nullptr;
}

// wordsNeeded includes the kind itself: "set 1 28013 9 1" has 5 words. A null result has already
// been logged, so callers simply stop.
ScriptedControl* ScriptedUISide::ControlOfStep(const Step& step, size_t wordsNeeded) {
  long long page = 0, id = 0;
  if (step.size() < wordsNeeded || !StepNumber(step, 1, page) || !StepNumber(step, 2, id)) {
    m_log.Write("step error: " + Join(step, 0));
    return nullptr;
  }
  ScriptedControl* control = FindControl(static_cast<int>(page), static_cast<int>(id));
  if (!control) m_log.Write("step error: no control " + std::to_string(page) + " " + std::to_string(id));
  return control;
}

void ScriptedUISide::WaitFor(const Step& step) {
  Rule rule;
  std::string error;
  // ParseRule looks for the call in words[1], right after the word "wait", so the step can be
  // passed as it stands.
  if (!ParseRule(step, step.size(), rule, error)) {
    m_log.Write("step error: " + error);
    return;
  }
  std::unique_lock<std::mutex> guard(m_lock);
  // The whole history is searched, so a call that came earlier ends the wait at once. That
  // includes the call whose steps are running: waiting for the next Notify from within the first
  // one needs nth=2. The wait gives up m_lock while it sleeps, which lets other threads get
  // through Receive.
  const bool seen = m_received.wait_for(guard, kWaitLimit, [&] {
    for (const Event& event : m_history)
      if (rule.Matches(event)) return true;
    return false;
  });
  // A timeout is logged and the steps after it still run.
  if (!seen) m_log.Write("wait timed out: " + Join(step, 1));
}

// Needs a step of at least one word. A step that cannot be carried out leaves a line in the log
// and returns normally, so the reaction goes on with its next step.
void ScriptedUISide::RunStep(const Step& step) {
  const std::string& kind = step[0];
  long long a = 0, b = 0;
  if (kind == "exe" && step.size() >= 2) {
    const Entry* entry = FindEntry(step[1]);
    if (!entry || !m_pEXESide) {
      m_log.Write("exe " + step[1] + ": " + (entry ? "no EXE side" : "unknown entry"));
      return;
    }
    // The words after the entry name: "exe HandleAction 23 1" passes 23 and 1.
    const std::vector<std::string> args(step.begin() + 2, step.end());
    EntryCall call{m_pEXESide, *this, args};
    (*entry)(call);
  } else if (kind == "wait" && step.size() >= 2) {
    WaitFor(step);
  } else if (kind == "note") {
    m_log.Write("note " + Join(step, 1));
  } else if (kind == "set") {
    if (ScriptedControl* control = ControlOfStep(step, 5)) {
      if (StepNumber(step, 3, a) && StepNumber(step, 4, b))
        control->Set(static_cast<int>(a), static_cast<int>(b));
      else
        m_log.Write("step error: " + Join(step, 0));
    }
  } else if (kind == "input" || kind == "clear") {
    // The text of an input step is everything from the fifth word on, joined with single blanks:
    // "input 1 28014 0 typed text" adds "typed text" under 0. A clear step has no text and needs 4
    // words.
    if (ScriptedControl* control = ControlOfStep(step, kind == "input" ? 5 : 4)) {
      if (!StepNumber(step, 3, a))
        m_log.Write("step error: " + Join(step, 0));
      else if (kind == "input")
        control->GetInput().AddValue(Utf16(Join(step, 4)), static_cast<INT>(a));
      else
        control->GetInput().ClearValues(static_cast<INT>(a));
    }
  } else {
    m_log.Write("step error: " + Join(step, 0));
  }
}

std::string ScriptPathFor(const std::string& moduleName) {
  // A variable that is set but empty counts as not set, and the next place is tried.
  if (const char* path = std::getenv(("ZU_UI_SCRIPT_" + moduleName).c_str()); path && *path) return path;
  if (const char* path = std::getenv("ZU_UI_SCRIPT"); path && *path) return path;
  return RootFolder() + "/ui/" + moduleName + ".script";
}

std::string LogPathFor(const std::string& scriptPath, const Script& script) {
  const size_t slash = scriptPath.rfind('/');
  if (!script.logPath.empty()) {
    if (script.logPath[0] == '/' || slash == std::string::npos) return script.logPath;
    return scriptPath.substr(0, slash + 1) + script.logPath;
  }
  const size_t dot = scriptPath.rfind('.');
  // A dot counts as the start of an extension when it comes after the last slash; otherwise the
  // folder in "/r/ui.d/script" would be cut at ".d".
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (hasExtension ? scriptPath.substr(0, dot) : scriptPath) + ".log";
}

std::string ThisModuleName() {
  Dl_info info{};
  // The address of this very function leads to the module it is linked into, so libraries built
  // from the same source each find their own name.
  if (!dladdr(reinterpret_cast<void*>(&ThisModuleName), &info) || !info.dli_fname) return "ScriptedUI";
  std::string name = info.dli_fname;
  const size_t slash = name.rfind('/');
  if (slash != std::string::npos) name = name.substr(slash + 1);
  if (name.size() > 3 && name.compare(name.size() - 3, 3, ".so") == 0) name.resize(name.size() - 3);
  return name;
}

Script LoadModuleScript(std::string& logPath) {
  const std::string scriptPath = ScriptPathFor(ThisModuleName());
  bool found = false;
  const std::string text = ReadFile(scriptPath, found);
  Script script = ParseScript(text);
  // Put first so that it heads the log; it has no line number because it concerns no statement.
  if (!found) script.errors.insert(script.errors.begin(), "no script at " + scriptPath);
  logPath = LogPathFor(scriptPath, script);
  return script;
}

std::unique_ptr<ScriptedUISide> CreateScriptedUISide(ZuBusinessLogic::IEXESide* pEXESide) {
  std::string logPath;
  Script script = LoadModuleScript(logPath);
  // A factory, where there is one, builds the side in place of the plain class. The script is
  // moved away in either case, so the log path has to be worked out beforehand.
  if (const SideFactory* pFactory = FindSideFactory()) return (*pFactory)(pEXESide, std::move(script), logPath);
  return std::make_unique<ScriptedUISide>(pEXESide, std::move(script), logPath);
}

}  // namespace zu::sim::ui
