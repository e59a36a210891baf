/*
 * Checks the state behind the fax status window without opening a window: how it turns the jobs in
 * a queue's shared list into sorted entries, texts, balloon summaries, cancel commands and answers
 * about closing. Init puts the first job into the shared list, Publish or a separate channel then
 * changes that list as a sender would, and UpdateFaxJobsList carries the change into the entries.
 * A change to a local job object therefore does nothing until it is published and the state is
 * updated again. Tests that depend on time create a virtual clock and advance it by hand.
 */
#include "printpath/DovecastStatus/DovecastStatusState.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kernel/Clock.h"
#include "platform/kernel/Kernel.h"
#include "printpath/testing/StatusTestJobs.h"

namespace {

using namespace ZuDovecastStatus;
using ZuDovecastBusinessLogicLib::CDovecastSettingsInfo;
using zu::testing::MakeJob;

// Publishes as the job controller does.
void Publish(const CDovecastSettingsInfo& job) {
  // The channel opens on the job's own printer name, so the job lands in the list of that queue. A
  // failed ASSERT here returns from this helper only; the calling test goes on.
  CFaxStatusNotification channel(job.m_wsPrinterName.c_str());
  CDovecastSettingsInfo out;
  ASSERT_TRUE(channel.UpdateFaxStatus(job, out, true));
}

// Returns (job, recipient) pairs in list order and checks on the way that each stored position
// equals the entry's place counted from 0, so a sort that did not renumber would show up.
std::vector<std::pair<DWORD, DWORD>> Order(CDovecastStatusState& state) {
  std::vector<std::pair<DWORD, DWORD>> order;
  DWORD position = 0;
  for (const FaxJobListEntry& e : state.GetFaxJobList()) {
    EXPECT_EQ(position++, e.m_dwPosition);
    order.emplace_back(e.m_dwJobId, e.m_dwRecipientIndex);
  }
  return order;
}

TEST(DovecastStatusState, RecipientsBecomeEntriesUpdatedInPlaceAndKeptWhenTheJobGoes) {
  CDovecastStatusState state;
  CDovecastSettingsInfo job = MakeJob(7, 0x5000, {3, 2});
  job.m_nPagesPerRecipient = 5;
  job.m_nCurrentPage = 2;
  job.m_vRecipients[1].m_wsCompany = u"Acme";
  state.Init(u"Fax", job, nullptr);
  ASSERT_TRUE(state.HasSharedList());
  state.UpdateFaxJobsList();
  ASSERT_EQ(2u, state.GetFaxJobList().size());
  // This reference is used only before the next update, because an update can reorder the entries
  // and put another recipient at the front.
  const FaxJobListEntry& first = state.GetFaxJobList().front();
  EXPECT_EQ(7u, first.m_dwJobId);
  EXPECT_EQ(5u, first.m_dwPagesPerRecipient);
  EXPECT_EQ(2u, first.m_dwCurrentPage);
  // No attempt has been made yet, so all 4 remain; after one attempt, further down, 3 remain.
  EXPECT_EQ(4u, first.m_dwAttemptsRemaining);
  EXPECT_EQ(u"Recipient A", first.m_wsDisplayName);
  EXPECT_EQ(u"Recipient B / Acme", state.GetFaxJobList().back().m_wsDisplayName);

  // The new statuses swap the two entries: recipient 1 in status 8 falls into sort group 1,
  // recipient 0 in status 6 into group 5, so recipient 1 moves to the front.
  job.m_vRecipients[0].m_nStatus = 6;
  job.m_vRecipients[1].m_nStatus = 8;
  job.m_vRecipients[1].m_nAttempts = 1;
  Publish(job);
  state.UpdateFaxJobsList();
  ASSERT_EQ(2u, state.GetFaxJobList().size());
  EXPECT_EQ(8u, state.GetFaxJobList().front().m_dwStatus);  // retry wait sorts before sent
  EXPECT_EQ(3u, state.GetFaxJobList().front().m_dwAttemptsRemaining);
  EXPECT_EQ(6u, state.GetFaxJobList().back().m_dwStatus);

  // Attempt counts out of range (written by another process) never wrap the remaining count.
  for (auto [attempts, remaining] : {std::pair{-1, 4u}, {4, 0u}, {5, 0u}, {0x7FFFFFFF, 0u}}) {
    // The limit is 4 attempts. Plain unsigned arithmetic would turn 4 - 5 into 0xFFFFFFFF, so
    // counts of 4 and above must give 0, and a negative count must give the full 4.
    job.m_vRecipients[1].m_nAttempts = attempts;
    Publish(job);
    state.UpdateFaxJobsList();
    EXPECT_EQ(remaining, state.GetFaxJobList().front().m_dwAttemptsRemaining) << "attempts " << attempts;
  }

  // The job leaves the shared list: its entries stay with their last values.
  CFaxStatusNotification channel(u"Fax");
  // Read, change and write form one exchange on the list. Where a test reads without writing back,
  // it calls UnlockSharedMemory instead.
  ASSERT_TRUE(channel.ReadFromSharedMemory());
  channel.GetJobList().clear();
  ASSERT_TRUE(channel.WriteToSharedMemory());
  state.UpdateFaxJobsList();
  ASSERT_EQ(2u, state.GetFaxJobList().size());
  EXPECT_EQ(8u, state.GetFaxJobList().front().m_dwStatus);
}

TEST(DovecastStatusState, SortKeyGroupsStatusesThenOlderJobsThenRecipients) {
  struct Case {
    DWORD status, group;
  } cases[] = {{0, 0}, {3, 0}, {4, 0}, {5, 0}, {11, 0}, {12, 0}, {13, 0}, {16, 0}, {99, 0}, {2, 1}, {7, 1},
               {8, 1},  {14, 1}, {15, 1}, {1, 2},  {10, 3}, {9, 4},   {6, 5}};
  // The key is the status group in the top bits, then the job's age value without its low 12 bits,
  // then the low byte of the recipient index. For status 2: 1 << 28, plus 0x12 << 8 = 0x1200, plus
  // 259 & 0xFF = 3, gives 0x10001203. Jobs whose age values differ only in the low 12 bits get the
  // same middle part.
  for (const Case& c : cases)
    EXPECT_EQ((c.group << 28) + (0x12345u >> 12 << 8) + 3, CDovecastStatusState::SortKey(c.status, 0x12345, 259))
        << "status " << c.status;

  CDovecastStatusState state;
  state.Init(u"Fax", MakeJob(1, 0x9000, {6, 9}), nullptr);  // newer job: sent, failed
  Publish(MakeJob(2, 0x3000, {10, 1, 3}));                  // older job: cancelled, queued, sending
  Publish(MakeJob(3, 0x4000, {2, 4}));                      // pending, dialing
  state.UpdateFaxJobsList();
  // Status decides before age. Group 0 holds the sending recipient of job 2 and the dialing one of
  // job 3, and the older job 2 comes first. Then follow pending (3, 0), queued (2, 1), cancelled
  // (2, 0), failed (1, 1) and sent (1, 0), so job 1 ends up last although it was the first in the
  // list.
  const std::vector<std::pair<DWORD, DWORD>> expected = {{2, 2}, {3, 1}, {3, 0}, {2, 1}, {2, 0}, {1, 1}, {1, 0}};
  EXPECT_EQ(expected, Order(state));
}

TEST(DovecastStatusState, DisplayNameOrderFollowsTheLanguage) {
  // Arabic (0x0401) and Hebrew (0x040D) put the company first, English and German the name. When
  // one part is empty the separator goes too, so no text starts or ends with a slash.
  struct Case {
    const char16_t *name, *company;
    LANGID lang;
    const char16_t* expected;
  } cases[] = {{u"Ann", u"Acme", 0x0409, u"Ann / Acme"}, {u"Ann", u"Acme", 0x0401, u"Acme / Ann"},
               {u"Ann", u"Acme", 0x040D, u"Acme / Ann"}, {u"Ann", u"Acme", 0x0407, u"Ann / Acme"},
               {u"", u"Acme", 0x0409, u"Acme"},          {u"Ann", u"", 0x0401, u"Ann"},
               {u"", u"", 0x0409, u""}};
  for (const Case& c : cases)
    EXPECT_EQ(std::u16string(c.expected), CDovecastStatusState::DisplayName(c.name, c.company, c.lang))
        << "language " << c.lang;

  CDovecastStatusState state;
  // The language is set before the entries are built, since the display name is composed when a
  // recipient becomes an entry.
  state.SetUILanguage(0x040D);
  CDovecastSettingsInfo job = MakeJob(4, 0x1000, {2});
  job.m_vRecipients[0].m_wsName = u"Ann";
  job.m_vRecipients[0].m_wsCompany = u"Acme";
  state.Init(u"Fax", job, nullptr);
  state.UpdateFaxJobsList();
  ASSERT_EQ(1u, state.GetFaxJobList().size());
  EXPECT_EQ(u"Acme / Ann", state.GetFaxJobList().front().m_wsDisplayName);
}

TEST(DovecastStatusState, StatusAndPageTextsFromTheEnglishTable) {
  CDovecastStatusState state;
  // The four statuses sort into the order 1, 0, 2, 3, so list position and recipient index differ
  // here. That is why the loops below pick texts by m_dwRecipientIndex and not by position.
  CDovecastSettingsInfo job = MakeJob(5, 0x1000, {8, 3, 9, 6});
  job.m_nPagesPerRecipient = 5;
  job.m_nCurrentPage = 2;
  job.m_vRecipients[0].m_nAttempts = 2;
  job.m_vRecipients[1].m_bCancelCommand = 1;
  job.m_vRecipients[2].m_nAttempts = 4;
  state.Init(u"Fax", job, nullptr);
  state.UpdateFaxJobsList();
  const LANGID en = 0x0409;
  // The text brings its own leading space because it is appended directly to a status. It is
  // passed for every recipient, but only recipient 1, which has a cancel command, ends up with it.
  const std::u16string cancelling = LoadStatusString(IDS_STATUS_CANCELLING, en);
  EXPECT_EQ(u" (Cancelling...)", cancelling);
  for (const FaxJobListEntry& e : state.GetFaxJobList()) {
    switch (e.m_dwRecipientIndex) {
      case 0:
        // For a waiting retry the reason and the remaining attempts are both filled in: 4 - 2
        // attempts made leaves "2 attempt(s) remaining".
        state.FormatStatus(e, LoadStatusString(IDS_STATUS_RETRY, en), LoadStatusString(IDS_REASON_LINE_BUSY, en),
                           cancelling);
        break;
      case 1:
        state.FormatStatus(e, LoadStatusString(IDS_STATUS_SENDING, en), u"", cancelling);
        break;
      case 2:
        state.FormatStatus(e, LoadStatusString(IDS_STATUS_FAILED, en), LoadStatusString(IDS_REASON_NO_ANSWER, en),
                           cancelling);
        break;
      default:
        state.FormatStatus(e, LoadStatusString(IDS_STATUS_SENT, en), u"", cancelling);
    }
    // Only the recipient being sent (status 3) shows its progress, "2 of 5"; the others show the
    // page total alone.
    state.FormatPageNumber(e, LoadStatusString(e.m_dwStatus == 3 ? IDS_PAGE_OF : IDS_PAGE_COUNT, en));
  }
  // The texts were stored in the state's own entries, so a second pass collects them by recipient
  // index.
  std::vector<std::u16string> status(4), pages(4);
  for (const FaxJobListEntry& e : state.GetFaxJobList()) {
    status[e.m_dwRecipientIndex] = e.m_wsStatusText;
    pages[e.m_dwRecipientIndex] = e.m_wsPageText;
  }
  EXPECT_EQ(u"Line busy - 2 attempt(s) remaining...", status[0]);
  EXPECT_EQ(u"Sending... (Cancelling...)", status[1]);
  EXPECT_EQ(u"Failed - No answer", status[2]);
  EXPECT_EQ(u"Sent", status[3]);
  EXPECT_EQ(u"5", pages[0]);
  EXPECT_EQ(u"2 of 5", pages[1]);
  EXPECT_EQ(u"Starting Up...", LoadStatusString(IDS_STARTING_UP, 0x0401));  // nearest table: English
  EXPECT_EQ(u"", LoadStatusString(4242, en));
}

TEST(DovecastStatusState, BalloonModeClosesSixtySecondsAfterAllAreFinalWithNoneFailed) {
  zu::VirtualClock clock;
  CDovecastStatusState state;
  state.SetBalloonMode(true);
  // One sent and one cancelled recipient: both are final and neither failed, so the summary
  // appears and the closing time starts to run.
  state.Init(u"Fax", MakeJob(6, 0x1000, {6, 10}), nullptr);
  state.UpdateFaxJobsList();
  ASSERT_TRUE(state.HasBalloonTip());
  EXPECT_EQ(u"1 of 2 faxes sent.", state.GetBalloonText());
  const DWORD tick = state.GetBalloonTick();
  // Acknowledging returns the tick of the summary and hides the tip, but does not restart the 60
  // seconds: the tick is still the same at the end.
  EXPECT_EQ(tick, state.AcknowledgeBalloon());
  EXPECT_FALSE(state.HasBalloonTip());
  clock.Advance(60000);
  state.UpdateFaxJobsList();
  EXPECT_FALSE(state.IsExitRequested()) << "exactly 60 s is not yet more than 60 s";
  clock.Advance(1);
  state.UpdateFaxJobsList();
  EXPECT_TRUE(state.IsExitRequested());
  EXPECT_EQ(tick, state.GetBalloonTick());
}

TEST(DovecastStatusState, BalloonTextsAndAFailureThatKeepsTheMonitorOpen) {
  zu::VirtualClock clock;
  clock.Advance(1000);
  CDovecastStatusState state;
  state.SetBalloonMode(true);
  state.Init(u"Fax", MakeJob(8, 0x1000, {6, 9}), nullptr);
  state.UpdateFaxJobsList();
  ASSERT_TRUE(state.HasBalloonTip());
  EXPECT_EQ(u"1 of 2 faxes sent. 1 failed.", state.GetBalloonText());
  // The first tip is acknowledged so that a tip seen later must come from a new summary.
  state.AcknowledgeBalloon();
  // Twice the closing time passes, yet the failed recipient keeps the monitor open.
  clock.Advance(120000);
  state.UpdateFaxJobsList();
  EXPECT_FALSE(state.IsExitRequested());
  EXPECT_FALSE(state.HasBalloonTip());

  Publish(MakeJob(8, 0x1000, {9, 9}));
  state.UpdateFaxJobsList();
  ASSERT_TRUE(state.HasBalloonTip()) << "a new failure is a new summary";
  EXPECT_EQ(u"2 of 2 faxes failed.", state.GetBalloonText());
  EXPECT_FALSE(state.IsExitRequested());
}

TEST(DovecastStatusState, MarkSelectsOnlyRecipientsThatExist) {
  CDovecastStatusState state;
  state.Init(u"Fax", MakeJob(9, 0x1000, {2, 2, 2}), nullptr);
  CFaxStatusNotification channel(u"Fax");
  ASSERT_TRUE(channel.ReadFromSharedMemory());
  // The selection is set in the shared list itself, so the test can show that marking replaces an
  // earlier selection and does not add to it.
  channel.GetJobList()[0].m_vRecipients[0].m_bSelected = 1;
  ASSERT_TRUE(channel.WriteToSharedMemory());

  // Job 9 has recipients 0 to 2. Of the four pairs only (9, 2) exists; -1 and 3 are out of range
  // and job 10 is not in the list, and these must be passed over without touching memory outside
  // the recipients.
  state.MarkFaxJobs({{9, 2}, {9, -1}, {9, 3}, {10, 1}});
  ASSERT_TRUE(channel.ReadFromSharedMemory());
  channel.UnlockSharedMemory();
  ASSERT_EQ(1u, channel.GetJobList().size());
  const auto& r = channel.GetJobList()[0].m_vRecipients;
  EXPECT_EQ(0, r[0].m_bSelected) << "the former selection is cleared";
  EXPECT_EQ(0, r[1].m_bSelected);
  EXPECT_EQ(1, r[2].m_bSelected);
}

TEST(DovecastStatusState, CancelReachesTheSenderOnceAndARefusedCancelRaisesTheNotice) {
  CDovecastStatusState state;
  CDovecastSettingsInfo job = MakeJob(11, 0x1000, {3, 3});
  job.m_vRecipients[0].m_bCancellable = 1;
  state.Init(u"Fax", job, nullptr);
  state.MarkFaxJobs({{11, 0}});
  state.CancelFaxJobs();
  EXPECT_FALSE(state.GetFrontPanelNotice());

  CFaxStatusNotification sender(u"Fax");
  CDovecastSettingsInfo out;
  // The sender passes its own job, in which no cancel is set; the command from the window comes
  // back in the output job.
  ASSERT_TRUE(sender.UpdateFaxStatus(job, out, true));
  ASSERT_EQ(2u, out.m_vRecipients.size());
  EXPECT_NE(0, out.m_vRecipients[0].m_bCancelCommand);
  EXPECT_EQ(0, out.m_vRecipients[1].m_bCancelCommand);
  CDovecastSettingsInfo again;
  ASSERT_TRUE(sender.UpdateFaxStatus(job, again, true));
  EXPECT_EQ(0, again.m_vRecipients[0].m_bCancelCommand) << "a command comes back once";

  // Recipient 1 is not marked as cancellable, so its cancel raises the notice and no command is
  // sent.
  state.MarkFaxJobs({{11, 1}});
  state.CancelFaxJobs();
  EXPECT_TRUE(state.GetFrontPanelNotice());
  ASSERT_TRUE(sender.UpdateFaxStatus(job, out, true));
  EXPECT_EQ(0, out.m_vRecipients[1].m_bCancelCommand);
}

TEST(DovecastStatusState, ShutdownWaitsForPendingRecipientsUnlessForced) {
  CDovecastStatusState state;
  CDovecastSettingsInfo job = MakeJob(12, 0x1000, {8});
  job.m_vRecipients[0].m_nAttempts = 1;
  job.m_vRecipients[0].m_nRetryDelay = 60;
  state.Init(u"Fax", job, nullptr);
  // Status 8 still waits for a retry, so an unforced shutdown is refused. The forced one succeeds,
  // and the state can still be asked again afterwards.
  EXPECT_FALSE(state.Shutdown(false));
  EXPECT_TRUE(state.Shutdown(true));
  job.m_vRecipients[0].m_nStatus = 10;
  Publish(job);
  Publish(MakeJob(13, 0x1000, {6}));
  EXPECT_TRUE(state.Shutdown(false)) << "only final recipients: no question";
}

TEST(DovecastStatusState, NoSharedListWhenAnotherMonitorHoldsIt) {
  CDovecastStatusState first, second;
  first.Init(u"Fax", MakeJob(14, 0x1000, {2}), nullptr);
  // Both states use the same queue, and the first one still holds its list.
  second.Init(u"Fax", MakeJob(15, 0x1000, {2}), nullptr);
  EXPECT_TRUE(first.HasSharedList());
  EXPECT_FALSE(second.HasSharedList());
  first.UpdateFaxJobsList();
  EXPECT_EQ(1u, first.GetFaxJobList().size()) << "the second state publishes nothing";
}

TEST(DovecastStatusState, AClosingMonitorKeepsAJobPublishedBeforeItsMark) {
  CDovecastStatusState state;
  state.Init(u"Fax", MakeJob(16, 0x1000, {6}), nullptr);
  state.UpdateFaxJobsList();
  Publish(MakeJob(17, 0x2000, {6}));
  // True means that the monitor must stay. Job 17 is in the list but not among the entries, and
  // closing now would lose it unseen.
  EXPECT_TRUE(state.ConfirmExit()) << "a job not shown yet keeps the monitor";
  state.UpdateFaxJobsList();
  // With both jobs shown the exit is granted, and granting it also sets the closing mark. The
  // state must still exist when the mark is opened below, as a named event disappears with its
  // last handle.
  EXPECT_FALSE(state.ConfirmExit());
  HANDLE mark = OpenEventW(SYNCHRONIZE, FALSE, ClosingMarkName(u"Fax").c_str());
  ASSERT_NE(nullptr, mark);
  // A timeout of 0 only looks at the event: it reports whether the mark is set without waiting for
  // it.
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(mark, 0));
  CloseHandle(mark);
}

}  // namespace
