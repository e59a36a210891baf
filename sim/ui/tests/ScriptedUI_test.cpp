// The scripted library loaded by the framework, as an application loads its user interface.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/businesslogic/BusinessLogicFactory.h"
#include "foundation/businesslogic/MediatorTemplate.h"
#include "foundation/businesslogic/UIColleague.h"
#include "foundation/uiseparation/Sync.h"
#include "platform/kernel/Kernel.h"
#include "platform/module/Library.h"
#include "platform/testing/TestRoot.h"
#include "sim/ui/tests/probe/ActionSink.h"

namespace {

using ZuBusinessLogic::CMediator;

// Lets a test supply the action handler as a function and wait until the receiver thread has made
// its first idle check. The wait gives the log a fixed order despite the second thread.
class CProbeColleague : public ZuBusinessLogic::CUIColleague,
                        public ZuUISeparation::CSync,
                        public zu::sim::ui::testing::IActionSink {
 public:
  // The event is manual-reset and starts unset: once the first check has signalled it, later waits
  // return at once.
  explicit CProbeColleague(CMediator* pMediator)
      : CUIColleague(pMediator), m_hIdle(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~CProbeColleague() override {
    UnloadUI();
    CloseHandle(m_hIdle);
  }
  // Once the receiver thread made its first check it waits for commands and checks no more: the tests queue
  // none, so the start-up the receiver ends is always the one before the logic's.
  bool OnIdle() override {
    const bool bIdle = CUIColleague::OnIdle();
    // Signalled after the base class's check, so a released waiter knows that the EndStartup this
    // check makes is already in the log.
    SetEvent(m_hIdle);
    return bIdle;
  }
  void WaitForFirstIdleCheck() { WaitForSingleObject(m_hIdle, INFINITE); }

  DWORD HandleAction(DWORD dwAction, DWORD dwPage, ZuUISeparation::CSession* pSession) override {
    // The page is taken over before the handler runs; the handler's FindControl calls depend on
    // it.
    TakeOverPage(static_cast<INT>(dwPage), pSession);
    return onAction ? onAction(*this, dwAction) : 0;
  }

  std::function<DWORD(CProbeColleague&, DWORD)> onAction;

 private:
  HANDLE m_hIdle;
};

// Runs a test's function as the business logic; its result becomes that of Main(). The using
// declaration keeps the base class's other Main overload reachable, which the override would hide,
// for calls such as self.Main(&colleague).
class CProbeMediator : public ZuBusinessLogic::CMediatorTemplate<CProbeColleague, CProbeMediator> {
 public:
  using CMediator::Main;
  DWORD Init() override { return 0; }
  DWORD Deinit() override { return 0; }
  DWORD Main() override { return logic ? logic(*this) : 0; }
  std::function<DWORD(CProbeMediator&)> logic;
};

// "/tmp/a.so" becomes "Z:\tmp\a.so". Each byte becomes one character, so the path has to be plain
// ASCII.
std::u16string WindowsPath(const std::string& linuxPath) {
  std::u16string ws = u"Z:";
  for (char c : linuxPath) ws += c == '/' ? u'\\' : static_cast<char16_t>(c);
  return ws;
}

void WriteScript(const std::string& module, const std::string& text) {
  // The temporary stream is closed at the end of the statement, so the script is complete on disk
  // before a test loads the library.
  std::ofstream(zu::testing::Root() + "/ui/" + module + ".script") << text;
}

std::vector<std::string> LogLines(const std::string& module) {
  std::ifstream in(zu::testing::Root() + "/ui/" + module + ".log");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class ScriptedUITest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The logs are appended to: start each case from an empty folder, also when the cases share a process.
    std::filesystem::remove_all(zu::testing::Root() + "/ui");
    std::filesystem::create_directories(zu::testing::Root() + "/ui");
  }
};

// Follows one run from loading to Destroy: start-up steps call back into the EXE side, arguments
// are logged by their args rules, and a false answer cancels the progress.
TEST_F(ScriptedUITest, LibrarySeesTheStartupAndTheProgressAndItsAnswerCancels) {
  WriteScript("ScriptedUI",
              "on BeginStartup do exe GetName ; exe GetAppName\n"
              "args OnProgress : wstr\n"
              "answer OnProgress percent>=50 false\n"
              "args Call id=1 : int\n"
              "answer Call id=1 4\n"
              "args Notify action=3 : hex int\n");
  ZuBusinessLogic::CBusinessLogicFactory<CProbeMediator> factory;
  CProbeMediator& mediator = factory.GetMediator();
  std::vector<bool> answers;
  DWORD dwCall = 0;
  mediator.logic = [&](CProbeMediator& self) -> DWORD {
    CProbeColleague& colleague = self.GetColleague();
    // Without this wait the receiver thread's EndStartup could land after BeginStartup, and the
    // expected order would hold just by chance.
    colleague.WaitForFirstIdleCheck();
    const DWORD dwStartup = self.Main(&colleague);
    colleague.EndStartup();
    colleague.BeginProgress(1, 9);
    // 25 matches no answer, so the default true comes back. 50 meets percent>=50 and gets false.
    // 75 is expected to be refused before it reaches the library: the third result is false, yet
    // the log has no line for it.
    answers.push_back(colleague.SetProgress(25.0, 1, u"Starting up..."));
    answers.push_back(colleague.SetProgress(50.0, 2, u"half"));
    answers.push_back(colleague.SetProgress(75.0, 3, u"never shown"));
    colleague.EndProgress(1);
    // 1033 travels through the variable arguments and is logged by the "args Call id=1 : int"
    // rule; the answer 4 comes back as the result.
    dwCall = colleague.CallUI(&self.GetUIFeatures(), 1, 1033);
    colleague.NotifyUI(3, static_cast<HRESULT>(0x80004005), 29000);
    return dwStartup;
  };
  ZuBusinessLogic::CBusinessLogic* pLogic = factory.GetBusinessLogic();
  ASSERT_EQ(0u, pLogic->Init());
  // The name after /app is the one that the Create line and GetAppName are expected to show.
  pLogic->SetCommandLine(u"DovecastBusinessLogic /app DovecastDialog");
  ASSERT_EQ(0u, pLogic->LoadUI(u"Printer 1", WindowsPath(ZU_SCRIPTED_UI), true));
  EXPECT_EQ(0u, pLogic->Run(true));
  EXPECT_EQ(0u, pLogic->DeInit());

  EXPECT_EQ((std::vector<bool>{true, false, false}), answers);
  EXPECT_EQ(4u, dwCall);
  // The list is compared whole, so an extra or missing call fails too. Lines of steps follow the
  // call that caused them because a call is logged before its steps run.
  const std::vector<std::string> expected = {
      "Create name=\"Printer 1\" app=\"DovecastDialog\"",
      "EndStartup",  // the receiver thread's first check
      "BeginStartup",
      "exe GetName -> \"Printer 1\"",
      "exe GetAppName -> \"DovecastDialog\"",
      "EndStartup",
      "BeginProgress 9",
      "OnProgress 25 1 : \"Starting up...\"",
      "OnProgress 50 2 : \"half\"",
      "EndProgress",
      "Call features 1 : 1033",
      "Notify 3 : 0x80004005 29000",
      "Destroy",
  };
  EXPECT_EQ(expected, LogLines("ScriptedUI"));
}

// A start-up code other than 0 has to come back from Run unchanged, with EndStartup still sent.
// The mediator is still alive when the log is read, so the Destroy line shows that the user
// interface was unloaded during Run.
TEST_F(ScriptedUITest, FailedStartupEndsItAndStopsTheMediator) {
  WriteScript("ScriptedUI", "answer BeginStartup 0x83E8FFFE\n");
  CProbeMediator mediator;
  mediator.logic = [&](CProbeMediator& self) -> DWORD {
    self.GetColleague().WaitForFirstIdleCheck();
    return self.Main(&self.GetColleague());
  };
  ASSERT_EQ(0u, mediator.LoadUI(u"", WindowsPath(ZU_SCRIPTED_UI), true));
  EXPECT_EQ(0x83E8FFFEu, mediator.Run(true));
  EXPECT_EQ((std::vector<std::string>{"Create name=\"\" app=\"\"", "EndStartup", "BeginStartup", "EndStartup",
                                      "Destroy"}),
            LogLines("ScriptedUI"));
}

TEST_F(ScriptedUITest, UnloadingTwiceDestroysTheUISideOnceAndLoadingAgainMakesANewOne) {
  // An empty script is still a found one, so the log starts with Create and not with a
  // missing-script error.
  WriteScript("ScriptedUI", "");
  CProbeMediator mediator;
  CProbeColleague& colleague = mediator.GetColleague();
  const std::u16string wsPath = WindowsPath(ZU_SCRIPTED_UI);
  ASSERT_EQ(0u, mediator.LoadUI(u"a", wsPath, false));
  EXPECT_TRUE(colleague.IsInitialized());
  ASSERT_EQ(0u, mediator.LoadUI(u"b", wsPath, false)) << "a second load replaces the first";
  colleague.UnloadUI();
  colleague.UnloadUI();
  EXPECT_FALSE(colleague.IsInitialized());
  EXPECT_EQ(nullptr, colleague.GetModule());
  // Asks for the module by path, which shows that the library has left the process and that the
  // colleague has not just dropped its pointer.
  EXPECT_EQ(nullptr, GetModuleHandleW(wsPath.c_str()));
  // With no side loaded the call fails in the colleague; the log below has no BeginStartup line.
  EXPECT_EQ(ERROR_INVALID_ADDRESS, colleague.BeginStartup());
  EXPECT_EQ((std::vector<std::string>{"Create name=\"a\" app=\"\"", "Destroy", "Create name=\"b\" app=\"\"", "Destroy"}),
            LogLines("ScriptedUI"));
}

// The Notify reaction holds three steps that fail in different ways: an unknown kind, an unknown
// entry and a wait for an unknown call. Each has to leave its own line and let the next one run.
TEST_F(ScriptedUITest, BadScriptIsReportedInTheLogAndTheDefaultsAnswer) {
  WriteScript("ScriptedUI",
              "answer Call\n"
              "on Notify do frobnicate ; exe Missing ; wait Nonsense\n");
  CProbeMediator mediator;
  CProbeColleague& colleague = mediator.GetColleague();
  ASSERT_EQ(0u, mediator.LoadUI(u"", WindowsPath(ZU_SCRIPTED_UI), false));
  EXPECT_EQ(0u, colleague.BeginStartup());
  EXPECT_EQ(0u, colleague.CallUI(nullptr, 8, 1));
  EXPECT_EQ(0u, colleague.NotifyUI(2));
  EXPECT_TRUE(colleague.SetProgress(100.0, 0));
  colleague.UnloadUI();
  // The bad answer is reported while the script is loaded, ahead of Create. The bad steps show up
  // after "Notify 2", since their contents are checked when they run.
  const std::vector<std::string> expected = {
      "script error line 1: answer needs a call and a value",
      "Create name=\"\" app=\"\"",
      "BeginStartup",
      "Call null 8",
      "Notify 2",
      "step error: frobnicate",
      "exe Missing: unknown entry",
      "step error: unknown call \"Nonsense\"",
      "OnProgress 100 0",
      "Destroy",
  };
  EXPECT_EQ(expected, LogLines("ScriptedUI"));
}

TEST_F(ScriptedUITest, MissingScriptLeavesTheDefaults) {
  CProbeMediator mediator;
  ASSERT_EQ(0u, mediator.LoadUI(u"", WindowsPath(ZU_SCRIPTED_UI), false));
  EXPECT_EQ(0u, mediator.GetColleague().BeginStartup());
  mediator.GetColleague().UnloadUI();
  const std::vector<std::string> lines = LogLines("ScriptedUI");
  // The missing-script error, Create, BeginStartup and Destroy.
  ASSERT_EQ(4u, lines.size());
  EXPECT_EQ("script error no script at " + zu::testing::Root() + "/ui/ScriptedUI.script", lines[0]);
}

// The library hands an action with its session to the EXE side, whose handler changes two controls and pushes
// them back before it answers: every control operation reaches the library's log.
TEST_F(ScriptedUITest, ActionWithTheLibrarysSessionIsHandledAndChangedControlsPushedBack) {
  // Each control has a part: 28013 is changed by the handler, 28014 carries typed input, 28015
  // fails in ApplyData, and 30000 sits on page 2 with property 9 already set, so it must stay
  // untouched when page 1 is pushed back.
  WriteScript("ScriptedUIProbe",
              "control 1 28013\n"
              "control 1 28014\n"
              "control 1 28015 throw=ApplyData\n"
              "control 2 30000 9=1\n"
              "page 1 77\n"
              "on Call id=5 do input 1 28014 0 typed text ; exe HandleAction 23 1\n");
  CProbeMediator mediator;
  CProbeColleague& colleague = mediator.GetColleague();
  std::u16string wsTyped;
  colleague.onAction = [&](CProbeColleague& self, DWORD dwAction) -> DWORD {
    ZuUISeparation::CControl* pEdit = self.FindControl(28013);
    ZuUISeparation::CControl* pFailing = self.FindControl(28015);
    // Page 1 was taken over, so 30000 must not be found. Returning 1 would show in the log as "->
    // 1" where 23 is expected.
    if (!pEdit || !pFailing || self.FindControl(30000)) return 1;
    self.FindControl(28014)->GetInput().GetValue(wsTyped, 0);
    auto* pHolder = new ZuUISeparation::CDataHolder;
    // One empty value under id 0, which the log shows as 0=[""], different from the "none" of a
    // control without a holder.
    pHolder->AddValue(u"", 0);
    pEdit->SetDataHolder(pHolder);
    pEdit->SetProperty(ZuUISeparation::kControlFlagChanged, 1);
    pFailing->SetProperty(ZuUISeparation::kControlFlagChanged, 1);
    // 28013 is applied, repainted and has property 9 set back to 0. 28014 reads 0 and is left
    // alone. 28015 throws in ApplyData, so its Repaint and reset do not follow, but the exception
    // must not escape: the handler still returns 23.
    self.SyncItems();
    return dwAction;
  };
  ASSERT_EQ(0u, mediator.LoadUI(u"", WindowsPath(ZU_SCRIPTED_UI_PROBE), false));
  EXPECT_EQ(0u, colleague.CallUI(nullptr, 5));
  colleague.UnloadUI();
  EXPECT_EQ(u"typed text", wsTyped);
  // Read after UnloadUI, when the library's own session is gone, so the value has to have been
  // carried over to the colleague.
  EXPECT_EQ(77u, colleague.GetSession().GetPageValue(1));
  // The input step leaves no line, since adding input is not a recorded operation. The exe line
  // stands after the control lines because it includes the handler's result.
  const std::vector<std::string> expected = {
      "Create name=\"\" app=\"\"",
      "Call null 5",
      "Control 28013 SetProperty 9 1",
      "Control 28015 SetProperty 9 1",
      "Control 28013 GetProperty 9 -> 1",
      "Control 28013 ApplyData 0=[\"\"]",
      "Control 28013 Repaint",
      "Control 28013 SetProperty 9 0",
      "Control 28014 GetProperty 9 -> 0",
      "Control 28015 GetProperty 9 -> 1",
      "Control 28015 ApplyData none",
      "exe HandleAction 23 1 -> 23",
      "Destroy",
  };
  EXPECT_EQ(expected, LogLines("ScriptedUIProbe"));
}

}  // namespace
