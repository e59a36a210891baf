// Send and cancel: the job settings record gets the user's recipients, pages and options, the recent recipients
// are saved with the time of the send in the user's format; a cancelled job is marked and its files go.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <algorithm>
#include <filesystem>
#include <optional>

#include "platform/base/Utf.h"
#include "platform/kernel/Clock.h"
#include "senddialog/frame/DialogIds.h"
#include "senddialog/tests/PageRun.h"

namespace ZuDovecastBusinessLogicLib {
namespace {

using dialogtest::Joined;
using pagetest::RaisedActions;

// Runs the dialog pages from script, or calls the colleague directly, and checks what ends up in
// the job settings record and in the saved list of recent recipients. Recipients are typed on page
// 9 and options set on page 92; action 97 sends and action 98 cancels. A send passes through
// PopulateSettingsInfo, which some tests call themselves to control the clock or the page lists.
// For the cancel cases PrepareJob first fills the record and makes the render folder, so that a
// test can see what the end of the dialog does to both.
const std::string kPages = pagetest::Controls(99, {2, 12324, 28040, 28094}) +
                           pagetest::Controls(9, {28003, 28004, 28008, 28009}) +
                           pagetest::Controls(92, {28030, 28032, 28034, 28036, 28099, 28119, 28124});

// Steps that empty the entry field, type the text and submit it with action 5. They end with a
// separator, so calls can be chained, but another step has to follow.
std::string Type(const std::string& text) {
  return "clear 9 28003 0 ; input 9 28003 0 " + text + " ; exe HandleAction 5 9 ; ";
}

// Loads the list from its file into a new object, so a test sees what was really saved and not
// what the dialog still holds in memory.
CFaxContactList SavedRecentRecipients() {
  CFaxContactList recent;
  EXPECT_TRUE(recent.LoadRecentFaxContacts());
  return recent;
}

// Joins the three number fields. With one of them filled this is the number, whichever field it
// was stored in.
std::u16string NumberOf(const CFaxContact& contact) {
  return contact.m_wsPrimaryFax + contact.m_wsHomeFax + contact.m_wsBusinessFax;
}

using SendAndCancelTest = pagetest::PageTestT<>;

// A recipient without a number is left out of the record but still saved as recent: two entries
// are typed, one reaches the record and both reach the list, the later one first.
TEST_F(SendAndCancelTest, SendHandsTheTypedNumberAndTheSettingsToTheRecord) {
  // Entries from earlier tests would otherwise add to the two expected below.
  std::filesystem::remove(statetest::Native(CFaxContactList::RecentFaxesPath()));
  const auto lines = Run(kPages, "exe HandleAction 99 99 ; exe HandleAction 9 9 ; " + Type("555-0100") + Type("John") +
                                     "exe HandleAction 92 92 ; set 92 28036 3 1 ; set 92 28034 22 8 ; "
                                     "exe HandleAction 96 92 ; exe HandleAction 90 92 ; exe HandleAction 97 99");
  EXPECT_TRUE(dialogtest::InOrder(lines, {"Action 111 id 28027", "Action 112"})) << Joined(lines);
  const CDovecastSettingsInfo& record = m_run.State().m_Settings;
  ASSERT_EQ(record.m_vRecipients.size(), 1u) << "John has no number";
  EXPECT_EQ(record.m_vRecipients[0].m_wsFaxNumber, u"555-0100");
  EXPECT_EQ(record.m_vRecipients[0].m_nStatus, kStatusQueued);
  EXPECT_NE(record.m_dwCreationTick, 0u);
  EXPECT_EQ(record.m_nResolutionIndex, 1);
  EXPECT_EQ(record.m_nContrastIndex, 8);
  EXPECT_EQ(record.m_bColor, 0);
  EXPECT_EQ(record.m_bJobCancel, 0);
  const CFaxContactList recent = SavedRecentRecipients();
  ASSERT_EQ(recent.m_Contacts.size(), 2u);
  EXPECT_EQ(recent.m_Contacts.front().m_wsLastName, u"John") << "newest first";
  EXPECT_EQ(NumberOf(recent.m_Contacts.back()), u"555-0100");
}

// The time stamp: the user's locale from LANG, on a wall clock the test sets.
class SendTimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SaveVariable("LANG", m_lang);
    SaveVariable("TZ", m_tz);
    setenv("LANG", "de_DE.UTF-8", 1);
    setenv("TZ", "UTC", 1);
    // The C library takes up a changed TZ when tzset is called, here and again after the old value
    // is restored.
    tzset();
  }
  void TearDown() override {
    RestoreVariable("LANG", m_lang);
    RestoreVariable("TZ", m_tz);
    tzset();
  }
  static void SaveVariable(const char* name, std::optional<std::string>& saved) {
    // The value is copied at once, because the pointer from getenv may become invalid when setenv
    // changes the variable. An unset variable leaves the optional empty.
    if (const char* value = std::getenv(name)) saved = value;
  }
  static void RestoreVariable(const char* name, const std::optional<std::string>& saved) {
    // An empty optional means the variable did not exist, so it is removed and not set to an empty
    // text.
    if (saved) setenv(name, saved->c_str(), 1);
    else unsetenv(name);
  }
  std::optional<std::string> m_lang, m_tz;
};

// The stored list is already full with a hundred entries. Two new ones go in front, so the last
// two, "Old 98" and "Old 99", fall out and "Old 97" becomes the last.
TEST_F(SendTimeTest, RecentRecipientsAreStampedInTheUsersFormatNewestFirstAndAtMostAHundred) {
  CFaxContactList stored;
  for (int i = 0; i < 100; ++i) {
    CFaxContact contact;
    contact.m_wsFirstName = u"Old " + zu::ToUtf16(std::to_string(i));
    // The index makes each number distinct, from 1000 to 10099.
    contact.m_wsHomeFax = u"100" + zu::ToUtf16(std::to_string(i));
    contact.m_nFaxNumType = CFaxContact::kHomeFax;
    stored.m_Contacts.push_back(contact);
  }
  stored.OrderPrimaryList();
  ASSERT_TRUE(stored.SaveRecentFaxContacts());

  ZuBusinessLogic::CBusinessLogicFactory<CDovecastDialogMediator> factory;
  CDovecastDialogState& state = *factory.GetMediator().GetDovecastDialogState();
  ASSERT_TRUE(state.m_RecentFaxList.LoadRecentFaxContacts());
  state.AddRecipientToAdHocList(u"", u"555-0100");
  state.AddRecipientToAdHocList(u"John", u"");
  // The additions above go to the ad hoc list; the selection is rebuilt from it before the
  // settings are filled in.
  state.RebuildSelectedRecipientsList();
  {
    // The virtual clock lives for this block only, so the send is stamped with the set time and
    // the rest of the test runs on the normal clock.
    zu::VirtualClock clock;
    // Seconds times 10^9 give nanoseconds. The product, about 1.8 x 10^18, needs the 64-bit
    // arithmetic of the LL suffix and fits in it.
    clock.SetWallTime(1798376709LL * 1000000000LL);  // 2026-12-27 13:05:09 UTC
    factory.GetMediator().GetColleague().PopulateSettingsInfo();
  }
  const CFaxContactList recent = SavedRecentRecipients();
  ASSERT_EQ(recent.m_Contacts.size(), 100u) << "the two oldest dropped";
  auto it = recent.m_Contacts.begin();
  EXPECT_EQ(it->m_wsLastName, u"John");
  EXPECT_EQ(it->m_wsTimeStamp, u"27.12.2026 13:05:09");
  ++it;
  EXPECT_EQ(NumberOf(*it), u"555-0100");
  EXPECT_EQ(it->m_wsTimeStamp, u"27.12.2026 13:05:09");
  ++it;
  EXPECT_EQ(it->m_wsFirstName, u"Old 0");
  EXPECT_EQ(recent.m_Contacts.back().m_wsFirstName, u"Old 97");
  // The new entries were added to the saved list alone; the list in the state keeps its size and
  // its first entry.
  EXPECT_EQ(state.m_RecentFaxList.m_Contacts.size(), 100u) << "the state's own list is left as it was";
  EXPECT_EQ(state.m_RecentFaxList.m_Contacts.front().m_wsFirstName, u"Old 0");
}

// A list with pages replaces the record's list, while an empty one leaves the record's earlier
// entries in place. The state's lists are empty afterwards either way, and the job then counts as
// decided.
TEST(SendPagesTest, ScannedAndCoverPagesAreHandedOverOnlyWhenThereAreAny) {
  struct Case {
    const char* name;
    std::vector<std::u16string> scans, covers;
    std::vector<std::u16string> recordScans, recordCovers;
  } cases[] = {
      {"both", {u"C:\\s1.bmp"}, {u"C:\\c1.bmp", u"C:\\c2.bmp"}, {u"C:\\s1.bmp"}, {u"C:\\c1.bmp", u"C:\\c2.bmp"}},
      {"none: the record keeps its lists", {}, {}, {u"C:\\before-scan.bmp"}, {u"C:\\before-cover.bmp"}},
  };
  for (const Case& c : cases) {
    ZuBusinessLogic::CBusinessLogicFactory<CDovecastDialogMediator> factory;
    CDovecastDialogState& state = *factory.GetMediator().GetDovecastDialogState();
    state.m_Settings.m_vScannedFiles = {u"C:\\before-scan.bmp"};
    state.m_Settings.m_vCoverPageFiles = {u"C:\\before-cover.bmp"};
    state.m_vScanFiles = c.scans;
    state.m_vCoverPageFiles = c.covers;
    factory.GetMediator().GetColleague().PopulateSettingsInfo();
    EXPECT_EQ(state.m_Settings.m_vScannedFiles, c.recordScans) << c.name;
    EXPECT_EQ(state.m_Settings.m_vCoverPageFiles, c.recordCovers) << c.name;
    EXPECT_TRUE(state.m_vScanFiles.empty() && state.m_vCoverPageFiles.empty()) << c.name;
    EXPECT_TRUE(factory.GetMediator().GetColleague().IsJobDecided());
  }
}

// A record of two recipients for the queue "Fax" (added by the test), with its render folder made.
void PrepareJob(CDovecastDialogState& state, bool bKeepJobFiles) {
  dialogtest::SetPrinterText(dialogtest::kQueue, u"PrinterDriverData", u"KeepJobFiles", bKeepJobFiles ? u"1" : u"0");
  state.m_wsPrinterName = dialogtest::kQueue;
  CFaxContact a, b;
  a.m_wsPrimaryFax = u"111";
  a.m_nFaxNumType = CFaxContact::kPrimaryFax;
  b.m_wsPrimaryFax = u"222";
  b.m_nFaxNumType = CFaxContact::kPrimaryFax;
  state.m_Settings.InitializeRecipients({a, b});
  state.m_Settings.m_dwJobId = 7;
  ASSERT_EQ(state.InitializeRenderDir(), S_OK);
  ASSERT_TRUE(std::filesystem::is_directory(statetest::Native(state.m_wsRenderDir)));
}

// Cancelling flags the record and each of its recipients but removes none of them. The render
// folder is the part that depends on the queue: gone with KeepJobFiles 0, kept with 1.
TEST_F(SendAndCancelTest, CancelMarksEveryRecipientAndRemovesTheJobsFilesUnlessTheQueueKeepsThem) {
  dialogtest::AddQueue(dialogtest::kQueue);
  for (bool bKeep : {false, true}) {
    dialogtest::DialogRun<> run;
    // Done before the dialog runs, so there are recipients to mark and a folder to remove.
    PrepareJob(run.State(), bKeep);
    m_ui.Write(kPages + "on Call id=1 do exe HandleAction 98 99\n");
    std::filesystem::remove(m_ui.LogPath());
    ASSERT_EQ(run.Run(), 0u);
    EXPECT_EQ(RaisedActions(m_ui.Lines()), std::vector<std::string>{"Action 111"}) << bKeep;
    const CDovecastSettingsInfo& record = run.State().m_Settings;
    EXPECT_EQ(record.m_bJobCancel, 1);
    ASSERT_EQ(record.m_vRecipients.size(), 2u) << "the recipients stay";
    for (const RecipientState& r : record.m_vRecipients) EXPECT_EQ(r.m_bCancelCommand, 1) << bKeep;
    EXPECT_EQ(std::filesystem::exists(statetest::Native(run.State().m_wsRenderDir)), bKeep) << bKeep;
  }
}

// In each case the dialog ends with the job cancelled and the record still holding the two
// recipients from PrepareJob, so the typed entry did not replace them. The document name
// "sendafax.doc" counts as nothing to send, which is why a valid number is not enough in the
// second case.
TEST_F(SendAndCancelTest, RulingsNoSendWithoutANumberAndNoDecisionMeansCancelled) {
  struct Case {
    const char* name;
    std::u16string document;
    std::string steps;
  } cases[] = {
      {"only a name selected", u"Report.pdf", Type("John") + "note send ; exe HandleAction 97 99"},
      {"a number but nothing to send", u"sendafax.doc", Type("555-0100") + "note send ; exe HandleAction 97 99"},
      {"closed without Send or Cancel", u"Report.pdf", Type("555-0100") + "note send"},
  };
  dialogtest::AddQueue(dialogtest::kQueue);
  for (const Case& c : cases) {
    dialogtest::DialogRun<> run;
    PrepareJob(run.State(), false);
    run.State().m_Settings.m_wsDocumentName = c.document;
    m_ui.Write(kPages + "on Call id=1 do exe HandleAction 9 9 ; " + c.steps + "\n");
    std::filesystem::remove(m_ui.LogPath());
    ASSERT_EQ(run.Run(), 0u);
    auto lines = m_ui.Lines();
    // Typing the recipient raises actions of its own. Cutting the log at the note leaves what
    // followed it, and there the refused send must have raised nothing.
    lines.erase(lines.begin(), std::find(lines.begin(), lines.end(), "note send"));
    EXPECT_TRUE(RaisedActions(lines).empty()) << c.name << Joined(lines);
    EXPECT_EQ(run.State().m_Settings.m_bJobCancel, 1) << c.name;
    EXPECT_EQ(run.State().m_Settings.m_vRecipients.size(), 2u) << c.name << ": the record as it came, cancelled";
    EXPECT_FALSE(std::filesystem::exists(statetest::Native(run.State().m_wsRenderDir))) << c.name;
  }
}

}  // namespace
}  // namespace ZuDovecastBusinessLogicLib
