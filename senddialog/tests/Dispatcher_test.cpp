// The send dialog's actions as its user-interface library delivers them in dialog 1, and the back end that pushes
// changed items before every action it raises.
#include "senddialog/frame/DovecastDialogUIColleague.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "senddialog/frame/DialogIds.h"
#include "senddialog/tests/DialogRun.h"
#include "senddialog/testing/DialogTestSupport.h"
#include "senddialog/tests/PageRun.h"

namespace ZuDovecastBusinessLogicLib {
namespace {

using dialogtest::InOrder;
using dialogtest::Joined;
using dialogtest::UIScript;

// Script lines that start each run: actions 61, 63 and 81 carry an integer, logged after the colon
// as in "Action 61 id 28085 : 1", and page 99 has the Send button, item 12324, with property 5 at
// 1.
constexpr const char* kHeader =
    "args Action action=61 : int\nargs Action action=63 : int\nargs Action action=81 : int\n"
    "control 99 12324 5=1\n";

using pagetest::RaisedActions;

class DispatcherTest : public ::testing::Test {
 protected:
  // Dialog 1 runs the steps; the log afterwards.
  std::vector<std::string> RunDialog(const std::string& steps, const std::string& extra = "") {
    // The parts are joined without separators, so extra has to end each of its lines with a
    // newline. Steps are separated by semicolons and run in dialog 1 in the order given.
    m_ui.Write(std::string(kHeader) + extra + "on Call id=1 do " + steps + "\n");
    EXPECT_EQ(m_run.Run(), 0u);
    return m_ui.Lines();
  }

  UIScript m_ui{"DovecastDialogUI"};
  // Lives as long as the test, so a test can prepare the state before RunDialog and inspect it
  // afterwards.
  dialogtest::DialogRun<> m_run;
};

// In a step the first number is the action and the second the page it comes from. Action 97
// depends on the mode: it raises 29 in the recipients mode and 72 in the cover-page mode. The ID
// 28085 raised with 61 must not stick to the 105 that follows. Actions outside the table raise
// nothing and leave the mode alone.
TEST_F(DispatcherTest, ActionsOpenTheModesAndAnswerWithFrontEndActions) {
  struct Case {
    const char* name;
    std::string steps;
    std::vector<std::string> raised;
    DWORD mode;
  } cases[] = {
      {"0 opens the recipients mode", "exe HandleAction 0 9", {"Action 105"}, kModeRecipients},
      {"6 opens the cover-page mode", "exe HandleAction 6 9", {"Action 106"}, kModeCoverPage},
      {"97 in the recipients mode", "exe HandleAction 0 9 ; exe HandleAction 97 99", {"Action 105", "Action 29 id 28010"},
       kModeRecipients},
      {"97 in the cover-page mode", "exe HandleAction 6 9 ; exe HandleAction 97 99",
       {"Action 106", "Action 72 id 28085"}, kModeCoverPage},
      {"61 browses for a logo", "exe HandleAction 61 40", {"Action 61 id 28085 : 1"}, kModeMain},
      {"63 browses for a disclaimer", "exe HandleAction 63 40", {"Action 63 id 28085 : 1"}, kModeMain},
      {"79 gives up the scanner choice", "exe HandleAction 79 9", {"Action 81 id 28051 : 2"}, kModeMain},
      {"8 and 103", "exe HandleAction 8 9 ; exe HandleAction 103 40", {"Action 107", "Action 103 id 28087"}, kModeMain},
      {"an id is for the next action only", "exe HandleAction 61 40 ; exe HandleAction 0 9",
       {"Action 61 id 28085 : 1", "Action 105"}, kModeRecipients},
      {"84 without a chosen scanner", "exe HandleAction 84 9", {}, kModeMain},
      {"ids outside the table",
       "exe HandleAction 4 9 ; exe HandleAction 13 9 ; exe HandleAction 17 9 ; exe HandleAction 20 18 ; "
       "exe HandleAction 30 18 ; exe HandleAction 62 40 ; exe HandleAction 72 40 ; exe HandleAction 81 9 ; "
       "exe HandleAction 95 92 ; exe HandleAction 100 99 ; exe HandleAction 104 99 ; exe HandleAction 112 9",
       {}, kModeMain},
  };
  for (const Case& c : cases) {
    // Each row gets its own dialog, since a mode left by the row before would change what 97 does.
    // The fixture's m_run stays unused here.
    dialogtest::DialogRun<> run;
    m_ui.Write(std::string(kHeader) + "on Call id=1 do " + c.steps + "\n");
    // Removed so that the lines read below come from this row alone.
    std::filesystem::remove(m_ui.LogPath());
    EXPECT_EQ(run.Run(), 0u) << c.name;
    // The whole list is compared, so an additional action fails the row as well as a missing one.
    EXPECT_EQ(RaisedActions(m_ui.Lines()), c.raised) << c.name << "\n" << m_ui.Text();
    EXPECT_EQ(run.State().m_nDialogMode, c.mode) << c.name;
    // None of these sends or cancels: the dialog closed without either is cancelled by Main, after the actions.
    EXPECT_EQ(run.State().m_Settings.m_bJobCancel, 1) << c.name;
  }
}

// Property 9 is the changed mark. Going back sets property 5 of the Send button to 0 and marks the
// button. The push before the raised action then finds the mark, applies the label, repaints and
// clears the mark, so the screen shows Send before the library hears of action 104.
TEST_F(DispatcherTest, BackFromTheRecipientsModeShowsSendAgainBeforeAction104) {
  const auto lines = RunDialog("exe HandleAction 0 9 ; exe HandleAction 98 99 ; note back");
  EXPECT_TRUE(InOrder(lines, {"Action 105", "Control 12324 SetProperty 5 0", "Control 12324 SetProperty 9 1",
                              "Control 12324 GetProperty 9 -> 1", "Control 12324 ApplyData 0=[\"Send\"]",
                              "Control 12324 Repaint", "Control 12324 SetProperty 9 0", "Action 104", "note back"}))
      << Joined(lines);
  EXPECT_EQ(m_run.State().m_nDialogMode, kModeMain);
  // Only the return from the recipients mode is expected to set this flag; the return from the
  // cover-page mode, tested next, leaves it false.
  EXPECT_TRUE(m_run.State().m_bBackToMainPage);
  EXPECT_FALSE(m_run.Mediator().GetColleague().IsSearchActive());
}

// The Send button is refreshed and action 104 raised just as from the recipients mode, so the back
// flag is what tells the two returns apart.
TEST_F(DispatcherTest, BackFromTheCoverPageModeLeavesTheBackFlag) {
  const auto lines = RunDialog("exe HandleAction 6 9 ; exe HandleAction 98 99");
  EXPECT_TRUE(InOrder(lines, {"Action 106", "Control 12324 ApplyData 0=[\"Send\"]", "Action 104"})) << Joined(lines);
  EXPECT_FALSE(m_run.State().m_bBackToMainPage);
  EXPECT_EQ(m_run.State().m_nDialogMode, kModeMain);
}

// Action 98 means back in the two inner modes but cancel in the main mode. The call still returns
// 0 before the dialog closes, and the steps after it are skipped, so action 0 never opens the
// recipients mode.
TEST_F(DispatcherTest, CancelInTheMainModeCancelsTheJobAndClosesTheDialog) {
  const auto lines = RunDialog("exe HandleAction 98 99 ; exe HandleAction 0 9 ; note after");
  EXPECT_TRUE(InOrder(lines, {"Action 111", "exe HandleAction 98 99 -> 0", "skipped exe HandleAction 0 9",
                              "skipped note after"}))
      << Joined(lines);
  EXPECT_EQ(RaisedActions(lines), std::vector<std::string>{"Action 111"});
  EXPECT_EQ(m_run.State().m_Settings.m_bJobCancel, 1);
  EXPECT_FALSE(m_ui.Has("Control 12324 ApplyData 0=[\"Send\"]")) << "the Send button is left alone";
}

TEST_F(DispatcherTest, SendInTheMainModeClosesTheDialog) {
  m_run.State().AddRecipientToAdHocList(u"", u"5551234");
  // Adding fills only the ad hoc list; the rebuild carries the recipient into the selected list.
  m_run.State().RebuildSelectedRecipientsList();
  const auto lines = RunDialog("exe HandleAction 97 99 ; note after");
  EXPECT_TRUE(InOrder(lines, {"Action 112", "skipped note after"})) << Joined(lines);
  // Closing by way of send leaves the job alive, whereas a dialog closed with neither send nor
  // cancel ends up cancelled.
  EXPECT_EQ(m_run.State().m_Settings.m_bJobCancel, 0);
}

TEST_F(DispatcherTest, BackInAModeOutsideTheThreeDoesNothing) {
  // A mode number that the dialog does not use. Back must neither raise an action, nor mark the
  // Send button, nor reset the mode to the main one.
  m_run.State().m_nDialogMode = 5;
  const auto lines = RunDialog("exe HandleAction 98 99");
  EXPECT_TRUE(RaisedActions(lines).empty()) << Joined(lines);
  EXPECT_FALSE(m_ui.Has("Control 12324 SetProperty 9 1"));
  EXPECT_EQ(m_run.State().m_nDialogMode, 5u);
}

// The script reacts to action 105 by asking for action 97 while action 0 is still being handled.
// The request waits: action 0 returns first, then 97 runs, still ahead of the next script step. By
// then the recipients mode is set, which is why 97 raises 29 and does not send.
TEST_F(DispatcherTest, AnActionHandedBackByAReactionRunsAfterTheRunningOne) {
  const auto lines = RunDialog("exe HandleAction 0 9 ; note done", "on Action action=105 do exe HandleAction 97 18\n");
  EXPECT_TRUE(InOrder(lines, {"Action 105", "exe HandleAction 0 9 -> 0", "Action 29 id 28010",
                              "exe HandleAction 97 18 -> 0", "note done"}))
      << Joined(lines);
}

TEST_F(DispatcherTest, TheLibraryReachesTheDialogsOwnOperations) {
  // GetPrinterName answers from the state, so the name is set before the dialog runs.
  m_run.State().m_wsPrinterName = u"Fax";
  const auto lines = RunDialog(
      "exe GetPrinterName ; exe TestCredentials admin s3cret ; exe GetDovecastTopWindow ; exe InitializeData 9 ; "
      "exe UpdateSelectedRecipientsHtmlList");
  EXPECT_TRUE(InOrder(lines, {"exe GetPrinterName -> \"Fax\"", "exe TestCredentials admin -> true",
                              "exe GetDovecastTopWindow -> 0x2D1A", "exe InitializeData 9",
                              "exe UpdateSelectedRecipientsHtmlList"}))
      << Joined(lines);
  // The whole log is searched, not just the line of the credentials call, which is expected to
  // show the user name only.
  EXPECT_EQ(m_ui.Text().find("s3cret"), std::string::npos) << "the password stays out of the log";
}

TEST_F(DispatcherTest, TheSecondPagesItemsReplaceTheFirstsAndOnlyChangedOnesArePushed) {
  // Each line gives page, item and starting properties. The items of page 9 cover the cases in
  // turn: changed, unchanged, changed but throwing while it is applied, and changed again, to show
  // that the loop goes on after the exception.
  const std::string controls =
      "control 18 28013 9=1\n"
      "control 9 28100 9=1\n"
      "control 9 28101 9=0\n"
      "control 9 28102 9=1 throw=ApplyData\n"
      "control 9 28103 9=1\n";
  // Action 4 raises nothing, so the changed item of page 18 is not pushed while that page is
  // current. Action 9 then brings in the items of page 9 and pushes those instead.
  const auto lines = RunDialog("exe HandleAction 4 18 ; exe HandleAction 9 9", controls);
  EXPECT_TRUE(InOrder(lines, {"Control 28100 ApplyData none", "Control 28100 Repaint", "Control 28100 SetProperty 9 0",
                              "Control 28101 GetProperty 9 -> 0", "Control 28102 ApplyData none",
                              "Control 28103 ApplyData none", "Control 28103 Repaint",
                              "Control 28103 SetProperty 9 0", "exe HandleAction 9 9 -> 0"}))
      << Joined(lines);
  EXPECT_EQ(m_ui.Text().find("Control 28013"), std::string::npos) << "page 18's item is not touched";
  // An unchanged item is only asked for its mark.
  EXPECT_EQ(m_ui.Text().find("Control 28101 ApplyData"), std::string::npos);
  EXPECT_EQ(m_ui.Text().find("Control 28102 Repaint"), std::string::npos) << "the throwing item is skipped";
}

TEST_F(DispatcherTest, ChangedItemsReachTheScreenBeforeARaisedActionWithItsId) {
  // The pushed item has an ID of its own, 28060, yet the action still goes out with 28085, so the
  // push must not use up or replace the ID kept for the action.
  const auto lines = RunDialog("exe HandleAction 61 40", "control 40 28060 9=1\n");
  EXPECT_TRUE(InOrder(lines, {"Control 28060 ApplyData none", "Control 28060 SetProperty 9 0",
                              "Action 61 id 28085 : 1"}))
      << Joined(lines);
}

// A page item of the test's own, for a library that hands in no session of its own.
class CountingControl : public ZuUISeparation::CControl {
 public:
  // Answers as the Send button, the item that going back to the main page marks as changed.
  INT GetControlId() const override { return kItemSendButton; }
  void ApplyData() override { ++nApplied; }
  // A flag that was never set is entered as 0 on the first read, so a new item counts as
  // unchanged.
  INT GetProperty(INT nFlag) override { return properties[nFlag]; }
  void SetProperty(INT nFlag, INT nValue) override { properties[nFlag] = nValue; }
  void Repaint() override {}
  std::map<INT, INT> properties;
  int nApplied = 0;
};

// This library passes no session, so the test calls the colleague directly with one it built. Init
// has to come before LoadUI, and both are expected to return 0.
TEST(DispatcherPlainLibraryTest, APlainScriptedLibraryGetsNoActionsButItsItemsAreStillSynchronised) {
  UIScript ui("ScriptedUI");
  ZuBusinessLogic::CBusinessLogicFactory<CDovecastDialogMediator> factory;
  ASSERT_EQ(factory.GetBusinessLogic()->Init(), 0u);
  ASSERT_EQ(factory.GetBusinessLogic()->LoadUI(u"CN12345:NW", dialogtest::LibraryPath("ScriptedUI"), true), 0u);
  CDovecastDialogUIColleague& colleague = factory.GetMediator().GetColleague();
  CountingControl item;
  ZuUISeparation::CSession session;
  // The session is given the address of item, so item must outlive its use. Both are still alive
  // when the library is unloaded at the end.
  session.SetPageItem(kPageFrame, kItemSendButton, &item);
  EXPECT_EQ(colleague.HandleAction(0, kPageFrame, &session), 0u);
  // Action 0 found the button unmarked and did not push it. Going back marks it and pushes it,
  // which makes the single ApplyData counted below.
  EXPECT_EQ(colleague.HandleAction(98, kPageFrame, &session), 0u);
  EXPECT_EQ(item.nApplied, 1) << "the sync ran";
  // The mark is cleared after the push, otherwise the next action would push the item again.
  EXPECT_EQ(item.properties[ZuUISeparation::kControlFlagChanged], 0);
  EXPECT_EQ(colleague.GetDovecastTopWindow(), nullptr);
  EXPECT_EQ(colleague.GetMainFrontEnd(), nullptr);
  EXPECT_EQ(ui.Text().find("Action"), std::string::npos) << ui.Text();
  colleague.UnloadUI();
}

}  // namespace
}  // namespace ZuDovecastBusinessLogicLib
