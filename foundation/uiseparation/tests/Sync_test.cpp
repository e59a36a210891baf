/*
 * Runs CSync against controls that record each call in a journal, so a test can compare the exact
 * sequence of calls across several controls. Each sync test fills a CSession, passes it to
 * TakeOverPage, calls SyncItems and then checks journal and flags. The last test leaves CSync out
 * and checks who deletes a control's data holder.
 */
#include "foundation/uiseparation/Sync.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace ZuUISeparation {
namespace {

// A control that writes its operations into a shared journal.
class CJournalControl : public CControl {
 public:
  // throwOn names the operation that fails, spelled as Note receives it, without the identifier:
  // "GetProperty 9", not "1 GetProperty 9".
  CJournalControl(std::vector<std::string>& journal, INT nId, bool bChanged, const char* throwOn = "")
      : m_Journal(journal), m_nId(nId), m_ThrowOn(throwOn) {
    m_Flags[kControlFlagChanged] = bChanged ? 1 : 0;
  }
  INT GetControlId() const override { return m_nId; }
  void ApplyData() override { Note("ApplyData"); }
  INT GetProperty(INT nFlag) override {
    Note("GetProperty " + std::to_string(nFlag));
    return m_Flags[nFlag];
  }
  void SetProperty(INT nFlag, INT nValue) override {
    Note("SetProperty " + std::to_string(nFlag) + " " + std::to_string(nValue));
    m_Flags[nFlag] = nValue;
  }
  void Repaint() override { Note("Repaint"); }
  // Reads a flag without a journal entry, so checking it does not disturb the expected sequence.
  INT Flag(INT nFlag) { return m_Flags[nFlag]; }

 private:
  void Note(const std::string& operation) {
    // Recorded before the throw, so a failing operation is still the last entry of its control. In
    // SetProperty the throw also comes before the flag is stored.
    m_Journal.push_back(std::to_string(m_nId) + " " + operation);
    if (operation == m_ThrowOn) throw std::runtime_error(operation);
  }
  // Shared by reference, so the journal must outlive the controls; the tests declare it first.
  std::vector<std::string>& m_Journal;
  INT m_nId;
  std::string m_ThrowOn;
  std::map<INT, INT> m_Flags;
};

TEST(SyncTest, ChangedControlsArePushedInIdentifierOrderAndTheirFlagCleared) {
  std::vector<std::string> journal;
  CJournalControl second(journal, 28014, true);
  CJournalControl unchanged(journal, 28013, false);
  CJournalControl first(journal, 28001, true);
  CSession session;
  // Added in the order 28014, 28013, 28001; the map sorts by identifier, so the push starts with
  // 28001.
  session.SetPageItem(1, 28014, &second);
  session.SetPageItem(1, 28013, &unchanged);
  session.SetPageItem(1, 28001, &first);
  // A null entry is skipped and must leave no trace in the journal.
  session.SetPageItem(1, 28020, nullptr);
  CSync sync;
  sync.TakeOverPage(1, &session);
  sync.SyncItems();
  const std::vector<std::string> expected = {
      "28001 GetProperty 9", "28001 ApplyData", "28001 Repaint", "28001 SetProperty 9 0",
      "28013 GetProperty 9",  // not changed: nothing else
      "28014 GetProperty 9", "28014 ApplyData", "28014 Repaint", "28014 SetProperty 9 0",
  };
  EXPECT_EQ(expected, journal);
  EXPECT_EQ(0, first.Flag(9));
  EXPECT_EQ(0, second.Flag(9));
}

TEST(SyncTest, ControlThatThrowsKeepsItsFlagAndTheNextOnesAreStillPushed) {
  struct Case {
    const char* throwOn;
    std::vector<std::string> firstControl;
  };
  // One case for each step before the flag is cleared. The expected entries end with the step that
  // throws, as nothing after it may run for that control.
  const Case cases[] = {
      {"ApplyData", {"1 GetProperty 9", "1 ApplyData"}},
      {"Repaint", {"1 GetProperty 9", "1 ApplyData", "1 Repaint"}},
      {"GetProperty 9", {"1 GetProperty 9"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> journal;
    CJournalControl failing(journal, 1, true, c.throwOn);
    CJournalControl next(journal, 2, true);
    CSession session;
    session.SetPageItem(4, 1, &failing);
    session.SetPageItem(4, 2, &next);
    CSync sync;
    sync.TakeOverPage(4, &session);
    EXPECT_NO_THROW(sync.SyncItems()) << c.throwOn;
    // Control 2 comes after the failing control 1, so its full sequence shows that the loop went
    // on.
    std::vector<std::string> expected = c.firstControl;
    for (const char* line : {"2 GetProperty 9", "2 ApplyData", "2 Repaint", "2 SetProperty 9 0"})
      expected.push_back(line);
    EXPECT_EQ(expected, journal) << c.throwOn;
    EXPECT_EQ(1, failing.Flag(9)) << c.throwOn << ": the control that threw keeps its flag";
  }
}

TEST(SyncTest, PageThatTheSessionDoesNotListFallsBackToTheOwnSession) {
  std::vector<std::string> journal;
  CJournalControl own(journal, 5, true);
  CJournalControl other(journal, 6, true);
  CSession uiSession;
  uiSession.SetPageItem(1, 6, &other);
  uiSession.SetPageValue(1, 11);
  CSync sync;
  sync.TakeOverPage(1, &uiSession);
  EXPECT_EQ(11u, sync.GetSession().GetPageValue(1)) << "the page's value is kept in the own session";

  // The session has no entry for page 2, so an empty map replaces the controls of page 1 and the
  // value becomes 0.
  sync.TakeOverPage(2, &uiSession);
  EXPECT_TRUE(sync.GetCurrentControls().empty()) << "the controls of page 1 are gone";
  EXPECT_EQ(0u, sync.GetSession().GetPageValue(2));
  sync.SyncItems();
  EXPECT_TRUE(journal.empty()) << "no entry for page 2 in the own session either";

  // The current controls are still empty, so this SyncItems reads page 2 from the own session and
  // finds control 5 without another TakeOverPage.
  sync.GetSession().SetPageItem(2, 5, &own);
  sync.SyncItems();
  EXPECT_EQ((std::vector<std::string>{"5 GetProperty 9", "5 ApplyData", "5 Repaint", "5 SetProperty 9 0"}), journal);
  EXPECT_EQ(1, other.Flag(9)) << "a control of another page is never touched";
}

TEST(SyncTest, DataHolderHandedToAControlReplacesAndDeletesTheOldOne) {
  struct CountedHolder : CDataHolder {
    explicit CountedHolder(int& deaths) : m_Deaths(deaths) {}
    // Runs when the control deletes through a CDataHolder pointer, because the base destructor is
    // virtual.
    ~CountedHolder() override { ++m_Deaths; }
    int& m_Deaths;
  };
  int deaths = 0;
  std::vector<std::string> journal;
  {
    // The inner scope ends the control's life before the last check, so its destructor is counted
    // too.
    CJournalControl control(journal, 1, false);
    control.SetDataHolder(new CountedHolder(deaths));
    control.SetDataHolder(new CountedHolder(deaths));
    EXPECT_EQ(1, deaths);
    // Without the early return for the same pointer, the control would delete the holder and keep
    // a dangling pointer to it.
    control.SetDataHolder(control.GetDataHolder());
    EXPECT_EQ(1, deaths) << "handing the same holder again keeps it";
  }
  // One holder died when it was replaced, the other with the control: 1 + 1 = 2.
  EXPECT_EQ(2, deaths) << "the control deletes the holder it owns";
}

}  // namespace
}  // namespace ZuUISeparation
