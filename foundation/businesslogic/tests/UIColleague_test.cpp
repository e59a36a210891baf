/*
 * Checks the colleague that stands between the mediator and the user-interface side. Most tests
 * put a CFakeUISide behind it and compare the list of recorded calls, which shows both what was
 * forwarded and what was held back by the start-up, ownership and cancel rules. The last two go
 * through LoadUI with a library that is missing or lacks an export, and check what the colleague
 * keeps after the failure.
 */
#include "foundation/businesslogic/UIColleague.h"

#include <gtest/gtest.h>

#include "foundation/businesslogic/tests/TestMediator.h"
#include "platform/module/Library.h"

namespace ZuBusinessLogic {
namespace {

using testing::CFakeUISide;
using testing::CTestColleague;
using testing::CTestMediator;

// Maps an absolute Linux path to the Z: drive and turns the slashes round: "/a/b.dll" becomes
// "Z:\a\b.dll". Each byte is widened on its own, so the path must be plain ASCII.
std::u16string WindowsPath(const std::string& linuxPath) {
  std::u16string ws = u"Z:";
  for (char c : linuxPath) ws += c == '/' ? u'\\' : static_cast<char16_t>(c);
  return ws;
}

TEST(UIColleagueTest, WithoutUISideEveryForwardingCallGives487AndProgressGoesOn) {
  CTestMediator mediator;
  CUIColleague& colleague = mediator.GetColleague();
  EXPECT_EQ(ERROR_INVALID_ADDRESS, colleague.BeginStartup());
  EXPECT_EQ(ERROR_INVALID_ADDRESS, colleague.EndStartup());
  EXPECT_EQ(ERROR_INVALID_ADDRESS, colleague.CallUI(&mediator.GetUIFeatures(), 1, 1033));
  EXPECT_EQ(ERROR_INVALID_ADDRESS, colleague.NotifyUI(3, E_FAIL, 29000));
  // With nobody to ask, progress answers true, which means continue; an operation without a user
  // interface must not look cancelled.
  EXPECT_TRUE(colleague.SetProgress(50.0, 1, u"text"));
  EXPECT_TRUE(colleague.SetMessage(2));
  colleague.BeginProgress(1, 0);
  colleague.EndProgress(1);
  EXPECT_EQ(nullptr, colleague.GetUISide());
}

TEST(UIColleagueTest, ForwardsCallsWithTheirArgumentsAndTheUISidesAnswers) {
  CTestMediator mediator;
  CFakeUISide ui;
  ui.dwCall = 2;
  ui.bContinue = false;
  mediator.GetColleague().SetUISide(&ui);
  CUIColleague& colleague = mediator.GetColleague();
  EXPECT_EQ(2u, colleague.CallUI(&mediator.GetUIFeatures(), 1, 1033));
  // The number is E_FAIL, 0x80004005, read as a signed int, which is how the fake prints it.
  EXPECT_EQ(0u, colleague.NotifyUI(3, -2147467259, 29000));
  EXPECT_FALSE(colleague.SetProgress(40.0, 7)) << "the UI side's false cancels";
  EXPECT_FALSE(colleague.SetProgress(60.0, 8)) << "and the progress stays cancelled";
  // There is one OnProgress entry for two SetProgress calls: after the first false the colleague
  // answers by itself and no longer asks the user-interface side.
  EXPECT_EQ((std::vector<std::string>{"Call 1 1033", "Notify 3 -2147467259 29000", "OnProgress 40 7"}),
            ui.Calls());
  // The fake was declared after the mediator and so is destroyed before it. Clearing the pointer
  // keeps the colleague from holding a dead object.
  mediator.GetColleague().SetUISide(nullptr);
}

TEST(UIColleagueTest, StartupIsPendingExactlyWhenTheUISideAccepted) {
  struct Case {
    DWORD dwAnswer;
    bool bPending;
  };
  for (const Case c : {Case{0, true}, Case{5, false}}) {
    CTestMediator mediator;
    CFakeUISide ui;
    ui.dwBeginStartup = c.dwAnswer;
    CTestColleague& colleague = mediator.GetColleague();
    colleague.SetUISide(&ui);
    // A new colleague already counts as having a start-up pending. Ending that one first makes the
    // state checked below depend on BeginStartup's answer alone.
    colleague.EndStartup();
    EXPECT_EQ(c.dwAnswer, colleague.BeginStartup());
    EXPECT_EQ(c.bPending, colleague.IsStartupPending()) << "answer " << c.dwAnswer;
    // OnIdle ends the start-up when one is pending, and answers false in both cases. With answer 5
    // nothing is pending, so no second EndStartup is recorded.
    EXPECT_FALSE(colleague.OnIdle()) << "the receiver goes on to wait";
    EXPECT_FALSE(colleague.IsStartupPending());
    const std::vector<std::string> expected =
        c.bPending ? std::vector<std::string>{"EndStartup", "BeginStartup", "EndStartup"}
                   : std::vector<std::string>{"EndStartup", "BeginStartup"};
    EXPECT_EQ(expected, ui.Calls()) << "answer " << c.dwAnswer << ": OnIdle ends a pending start-up only";
    colleague.SetUISide(nullptr);
  }
}

// BeginProgress takes the owner and then the value to show. Each attempt that could be confused
// with another uses its own value, so 9 and 3 in the list prove that the early call with 4 was
// dropped and not merely delayed.
TEST(UIColleagueTest, ProgressDisplayBelongsToTheFirstOwnerAndWaitsForTheStartup) {
  CTestMediator mediator;
  CFakeUISide ui;
  CTestColleague& colleague = mediator.GetColleague();
  colleague.SetUISide(&ui);
  ASSERT_TRUE(colleague.IsStartupPending()) << "pending from construction";
  colleague.BeginProgress(1, 4);  // ignored: a start-up is pending
  colleague.EndStartup();
  colleague.BeginProgress(1, 9);
  colleague.BeginProgress(2, 3);  // ignored: owner 1 holds the display
  colleague.EndProgress(2);       // ignored: not the owner
  colleague.EndProgress(1);
  colleague.EndProgress(1);  // ignored: nobody holds it any more
  colleague.BeginProgress(2, 3);
  EXPECT_EQ((std::vector<std::string>{"EndStartup", "BeginProgress 9", "EndProgress", "BeginProgress 3"}), ui.Calls());
  colleague.SetUISide(nullptr);
}

TEST(UIColleagueTest, ApplicationNameIsTheAppOptionOfTheMediatorsCommandLine) {
  struct Case {
    const char16_t* commandLine;
    const char16_t* appName;
  };
  // The option may start with a slash or a dash, and its value is the next word. A line without
  // the option, or with nothing after it, gives an empty name and no error.
  const Case cases[] = {
      {u"DovecastStatus /app DovecastStatus", u"DovecastStatus"},
      {u"DovecastBusinessLogic -app DovecastDialog", u"DovecastDialog"},
      {u"QueuePicker /printdriver \"Dovecast Fax\"", u""},
      {u"DovecastStatus /app", u""},
  };
  for (const Case& c : cases) {
    CTestMediator mediator;
    mediator.SetCommandLine(c.commandLine);
    // The names are taken before the library is loaded, so a missing library shows them too.
    EXPECT_EQ(ERROR_MOD_NOT_FOUND, mediator.LoadUI(u"Printer", u"C:\\missing\\UI.dll", true));
    EXPECT_EQ(std::u16string(c.appName), mediator.GetColleague().GetAppName());
    EXPECT_EQ(u"Printer", mediator.GetColleague().GetName());
    EXPECT_EQ(nullptr, mediator.GetColleague().GetModule());
  }
}

TEST(UIColleagueTest, LibraryWithoutDestroyExportGives127AndStaysUnloaded) {
  CTestMediator mediator;
  const std::u16string wsPath = WindowsPath(ZU_NO_DESTROY_UI);
  // A planted value that could not be mistaken for ERROR_PROC_NOT_FOUND, which is 127, if a stale
  // last error were returned.
  SetLastError(0xdeadbeef);
  EXPECT_EQ(ERROR_PROC_NOT_FOUND, mediator.LoadUI(u"", wsPath, true));
  EXPECT_EQ(nullptr, mediator.GetColleague().GetModule());
  EXPECT_EQ(nullptr, mediator.GetColleague().GetUISide());
  EXPECT_FALSE(mediator.GetColleague().IsInitialized());
  // GetModuleHandleW finds only modules that are loaded and adds no reference, so null proves that
  // the failed load gave the library back.
  EXPECT_EQ(nullptr, GetModuleHandleW(wsPath.c_str())) << "the library was freed again";
}

}  // namespace
}  // namespace ZuBusinessLogic
