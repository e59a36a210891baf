// The dialog frame: title and buttons at creation, the Send button by mode and recipients, the refresh after
// removed contacts, the enable flags, and the message box.
#include <gtest/gtest.h>

#include <algorithm>

#include "senddialog/frame/DialogIds.h"
#include "senddialog/tests/PageRun.h"

namespace ZuDovecastBusinessLogicLib {
namespace {

using dialogtest::Joined;
using pagetest::LastData;
using pagetest::LastProperty;
using pagetest::RaisedActions;

// The frame's controls as the captions below show them: 2 is Cancel, 12324 Send, 28040 Preview and
// 28094 the title.
const std::string kFrame = pagetest::Controls(99, {2, 12324, 28040, 28094});

using DialogFrameTest = pagetest::PageTestT<>;

TEST_F(DialogFrameTest, ANewFrameShowsSendDisabledCancelEnabledAndNoPreview) {
  m_run.State().m_wsPrinterName = u"Office Fax";
  const auto lines = Run(kFrame, "exe HandleAction 99 99");
  // Preview is checked through property 7, while property 5 carries the enabled state of Send and
  // Cancel.
  EXPECT_EQ(LastProperty(lines, 28040, 7), 0);
  EXPECT_EQ(LastData(lines, 28040), "0=[\"Preview\"]");
  EXPECT_EQ(LastProperty(lines, 12324, 5), 0);
  EXPECT_EQ(LastData(lines, 12324), "0=[\"&Send Fax\"]");
  EXPECT_EQ(LastProperty(lines, 2, 5), 1);
  EXPECT_EQ(LastData(lines, 2), "0=[\"Cancel\"]");
  // The title is built from the printer name in the state: Office Fax becomes Send Office Fax.
  EXPECT_EQ(LastData(lines, 28094), "0=[\"Send Office Fax\"]");
  EXPECT_EQ(RaisedActions(lines), std::vector<std::string>{"Action 100"});
  // The title must be repainted before action 100 is raised, so whoever handles that action finds
  // the frame filled in.
  EXPECT_TRUE(dialogtest::InOrder(lines, {"Control 28094 Repaint", "Action 100"})) << "pushed first";
}

TEST_F(DialogFrameTest, TheSendButtonFollowsTheModeAndTheRecipients) {
  // Only the main page looks at the recipients. In the other two modes the button reads Done and
  // stays enabled, although the only recipient there is John without a number.
  struct Case {
    const char* name;
    bool validRecipient;
    std::string steps;
    std::string caption;
    int enabled;
  } cases[] = {
      {"main page, nobody selected", false, "exe HandleAction 101 99", "0=[\"&Send Fax\"]", 0},
      {"main page, a valid recipient", true, "exe HandleAction 101 99", "0=[\"&Send Fax\"]", 1},
      {"recipients mode", false, "exe HandleAction 0 9 ; exe HandleAction 101 99", "0=[\"Done\"]", 1},
      {"cover-page mode", false, "exe HandleAction 6 9 ; exe HandleAction 101 99", "0=[\"Done\"]", 1},
  };
  for (const Case& c : cases) {
    // Each case takes a run of its own instead of the fixture's, since the mode and recipients
    // stay in the mediator's state.
    dialogtest::DialogRun<> run;
    if (c.validRecipient) {
      // A number without a name makes a valid recipient; the other branch adds a name without a
      // number, which does not.
      run.State().AddRecipientToAdHocList(u"", u"555-0100");
      run.State().RebuildSelectedRecipientsList();
    } else {
      run.State().AddRecipientToAdHocList(u"John", u"");
      run.State().RebuildSelectedRecipientsList();
    }
    m_ui.Write(kFrame + "on Call id=1 do " + c.steps + "\n");
    // Without removing the log, LastData and LastProperty could find lines of the previous case.
    std::filesystem::remove(m_ui.LogPath());
    ASSERT_EQ(run.Run(), 0u);
    const auto lines = m_ui.Lines();
    EXPECT_EQ(LastData(lines, 12324), c.caption) << c.name;
    EXPECT_EQ(LastProperty(lines, 12324, 5), c.enabled) << c.name;
    EXPECT_EQ(LastProperty(lines, 2, 5), 1) << c.name;
  }
}

TEST_F(DialogFrameTest, RemovedContactsRefreshTheListOnceAfterTheWayBack) {
  m_run.State().m_bContactsRemoved = true;
  // Action 0 enters the recipients mode, 98 leads back and 101 updates the main page. The second
  // 101 finds the flag already cleared, so the list is refreshed once and not twice.
  const auto lines =
      Run(kFrame, "exe HandleAction 0 9 ; exe HandleAction 98 99 ; exe HandleAction 101 99 ; exe HandleAction 101 99");
  const auto raised = RaisedActions(lines);
  EXPECT_EQ(std::count(raised.begin(), raised.end(), "Action 15 id 28000"), 1) << Joined(lines);
  EXPECT_FALSE(m_run.State().m_bContactsRemoved);
  EXPECT_FALSE(m_run.State().m_bBackToMainPage);

  // The same way back from the cover-page mode must neither refresh the list nor clear the flag,
  // which stays set for a later return from the recipients.
  dialogtest::DialogRun<> cover;
  cover.State().m_bContactsRemoved = true;
  m_ui.Write(kFrame + "on Call id=1 do exe HandleAction 6 9 ; exe HandleAction 98 99 ; exe HandleAction 101 99\n");
  std::filesystem::remove(m_ui.LogPath());
  ASSERT_EQ(cover.Run(), 0u);
  EXPECT_FALSE(m_ui.Has("Action 15 id 28000")) << "not after the cover-page mode: " << m_ui.Text();
  EXPECT_TRUE(cover.State().m_bContactsRemoved);
}

TEST_F(DialogFrameTest, TheEnableFlagsTakeEffectOnlyWithAction16) {
  // The middle flag is Cancel's: 1, 0, 1 must end with Send and Preview enabled and Cancel
  // disabled.
  m_run.Mediator().GetColleague().SetButtonEnableFlags(1, 0, 1);
  const auto lines = Run(kFrame, "exe HandleAction 4 99 ; note flags ; exe HandleAction 16 99");
  const auto before = std::find(lines.begin(), lines.end(), "note flags");
  // The note marks the moment before action 16. Searching only up to it and getting the marker
  // back means that no property 5 was set earlier.
  EXPECT_EQ(std::find_if(lines.begin(), before, [](const std::string& l) { return l.find("SetProperty 5") != std::string::npos; }),
            before)
      << "nothing before 16: " << Joined(lines);
  EXPECT_EQ(LastProperty(lines, 12324, 5), 1);
  EXPECT_EQ(LastProperty(lines, 2, 5), 0);
  EXPECT_EQ(LastProperty(lines, 28040, 5), 1);
}

// The message box needs items of the test's own: the colleague takes them over with an action that does nothing.
class CItem : public ZuUISeparation::CControl {
 public:
  explicit CItem(INT nId) : m_nId(nId) {}
  INT GetControlId() const override { return m_nId; }
  void ApplyData() override {}
  // A flag that was never set reads as 0, because operator[] inserts the missing entry.
  INT GetProperty(INT nFlag) override { return m_properties[nFlag]; }
  void SetProperty(INT nFlag, INT nValue) override { m_properties[nFlag] = nValue; }
  void Repaint() override {}
  // An item without a data holder also gives empty text, so HasHolder is needed to tell an
  // untouched item from one filled with nothing.
  std::u16string Text() const {
    std::u16string ws;
    if (GetDataHolder()) GetDataHolder()->GetValue(ws, 0);
    return ws;
  }
  bool HasHolder() const { return GetDataHolder() != nullptr; }

 private:
  INT m_nId;
  std::map<INT, INT> m_properties;
};

TEST(MessageBoxTest, TheNumberFlagChoosesTheActionAndFillsTheNumberItem) {
  dialogtest::UIScript ui("DovecastDialogUI");
  ZuBusinessLogic::CBusinessLogicFactory<CDovecastDialogMediator> factory;
  ASSERT_EQ(factory.GetBusinessLogic()->Init(), 0u);
  ASSERT_EQ(factory.GetBusinessLogic()->LoadUI(u"CN12345:NW", dialogtest::LibraryPath("DovecastDialogUI"), true), 0u);
  CDovecastDialogUIColleague& colleague = factory.GetMediator().GetColleague();
  CItem title(28091), text(28092), number(28093);
  ZuUISeparation::CSession session;
  for (CItem* pItem : {&title, &text, &number}) session.SetPageItem(kPageRecipients, pItem->GetControlId(), pItem);
  // Action 4 hands the session's items to the colleague, so it has to come before the first
  // message, which fills them.
  colleague.HandleAction(4, kPageRecipients, &session);

  // With the flag false the number 113 is dropped and action 108 is raised; with true the number
  // 36 is written and action 109 follows.
  colleague.SendMessageCommand(u"Remove contacts.", u"You must check one or more items.", kTargetRecipients, false, 113);
  EXPECT_EQ(title.Text(), u"Remove contacts.");
  EXPECT_EQ(text.Text(), u"You must check one or more items.");
  EXPECT_FALSE(number.HasHolder()) << "no number: the item is untouched";
  colleague.SendMessageCommand(u"Remove contacts.", u"Are you sure?", kTargetRecipients, true, 36);
  EXPECT_EQ(number.Text(), u"36");
  EXPECT_EQ(number.GetProperty(9), 0) << "pushed before the action";
  EXPECT_TRUE(dialogtest::InOrder(ui.Lines(), {"Action 108 id 28010", "Action 109 id 28010"})) << ui.Text();
  // The items and the session are declared after the factory and so are destroyed before it.
  // Unloading here ends the colleague's use of them while they still exist.
  colleague.UnloadUI();
}

}  // namespace
}  // namespace ZuDovecastBusinessLogicLib
