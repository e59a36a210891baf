// The record's operations: next recipient, cancel, statuses, commands, recipients from contacts, device values.
#include "printpath/settings/DovecastSettingsInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <vector>

#include "foundation/winapi/SpoolerApi.h"
#include "platform/base/WinError.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/Time.h"
#include "printpath/settings/FaxContact.h"

namespace {

using namespace ZuDovecastBusinessLogicLib;

// Cancellable by default, so ExecuteCancel refuses nothing unless a test clears the flag itself.
RecipientState Recipient(INT status, INT cancel = 0) {
  RecipientState r;
  r.m_nStatus = status;
  r.m_bCancelCommand = cancel;
  r.m_bCancellable = 1;
  return r;
}

// Takes the vector by value and numbers the copy, so a table row can be passed in and stay as
// written.
CDovecastSettingsInfo WithRecipients(std::vector<RecipientState> recipients) {
  CDovecastSettingsInfo s;
  for (size_t i = 0; i < recipients.size(); ++i) recipients[i].m_nIndex = static_cast<INT>(i);
  s.m_vRecipients = std::move(recipients);
  return s;
}

// Puts the virtual clock's tick count at the given value (the clock only moves forward).
void SetTick(zu::VirtualClock& clock, DWORD dwTick) { clock.Advance(static_cast<DWORD>(dwTick - GetTickCount())); }

// A recipient waiting to retry: its last attempt ago milliseconds before now, delay in seconds.
RecipientState Retry(DWORD dwNow, DWORD dwAgo, INT delay, INT cancel = 0) {
  RecipientState r = Recipient(kStatusRetryWait, cancel);
  // DWORD subtraction wraps: with now at 1000 and an attempt 1256 ms ago the stored tick is
  // 4294967040, which the tested code has to turn back into 1256.
  r.m_dwLastAttemptTick = dwNow - dwAgo;
  r.m_nRetryDelay = delay;
  return r;
}

// A pending recipient is chosen at once with no wait, even one with a cancel command. Without one,
// retries compete by the smallest wait. Where only other unfinished recipients are left, the first
// of them is given with a wait of 5000, and -1 with 0 means that nothing is left. A cancel command
// takes a recipient that is not pending out of the choice.
TEST(DovecastSettingsInfoTest, NextRecipientToSend) {
  zu::VirtualClock clock;
  const DWORD now = 1000;  // shortly after the tick count wrapped
  SetTick(clock, now);
  ASSERT_EQ(now, GetTickCount());
  struct Case {
    const char* name;
    std::vector<RecipientState> recipients;
    INT index;
    // Milliseconds: the delay in seconds times 1000, less the time since the last attempt, at most
    // 300000. A delay of 60 tried 10000 ago leaves 50000, one tried 100000 ago gives -40000, and
    // one tried 1256 ago gives 58744 although the tick count wrapped in between.
    LONG wait;
  } cases[] = {
      {"no recipients", {}, -1, 0},
      {"pending before a retry", {Retry(now, 0, 0), Recipient(kStatusPending)}, 1, 0},
      {"pending with a cancel command", {Recipient(kStatusSent), Recipient(kStatusPending, 1)}, 1, 0},
      {"smallest wait", {Retry(now, 0, 300), Retry(now, 10000, 60), Retry(now, 0, 60)}, 1, 50000},
      {"equal waits go to the later", {Retry(now, 0, 60), Retry(now, 0, 60), Recipient(kStatusSent)}, 1, 60000},
      {"wait capped at 300000", {Retry(now, 0, 400)}, 0, 300000},
      {"overdue gives a negative wait", {Retry(now, 100000, 60)}, 0, -40000},
      {"due now gives zero", {Retry(now, 60000, 60)}, 0, 0},
      {"attempt before the tick wrap", {Retry(now, 1256, 60)}, 0, 58744},
      {"retry with a cancel command is skipped", {Retry(now, 0, 60, 1), Retry(now, 0, 300)}, 1, 300000},
      {"only unreachable or busy left", {Recipient(kStatusSent), Recipient(kStatusUnreachableUsb),
                                          Recipient(kStatusBusy)}, 1, 5000},
      {"queued is unfinished", {Recipient(kStatusNoAnswer), Recipient(kStatusQueued)}, 1, 5000},
      {"cancel command counts as finished", {Recipient(kStatusUnreachable, 1), Retry(now, 0, 60, 1)}, -1, 0},
      {"all finished", {Recipient(kStatusSent), Recipient(kStatusFailed), Recipient(kStatusCancelled),
                        Recipient(kStatusNoAnswer), Recipient(kStatusLineBusy)}, -1, 0},
  };
  for (const Case& c : cases) {
    // No case expects this value, so a call that leaves the wait unwritten is noticed, also where
    // -1 is returned.
    LONG wait = 12345;
    EXPECT_EQ(c.index, WithRecipients(c.recipients).GetNextRecipientToSend(wait)) << c.name;
    EXPECT_EQ(c.wait, wait) << c.name;
  }
}

TEST(DovecastSettingsInfoTest, NextRecipientIsAPositionWhateverTheStoredIndex) {
  CDovecastSettingsInfo s = WithRecipients({Recipient(kStatusSent), Recipient(kStatusPending)});
  // Out of range for two recipients, so a result taken from the stored index instead of the place
  // in the vector would show.
  s.m_vRecipients[1].m_nIndex = 99;
  LONG wait = 0;
  EXPECT_EQ(1, s.GetNextRecipientToSend(wait));
}

// The result is true, and the job cancel set, once the call leaves no unfinished recipient without
// a cancel command. An index out of range, or any index in an empty record, gives false and marks
// nothing.
TEST(DovecastSettingsInfoTest, SetRecipientCancel) {
  CDovecastSettingsInfo none;
  EXPECT_FALSE(none.SetRecipientCancel(0));
  EXPECT_EQ(0, none.m_bJobCancel);

  CDovecastSettingsInfo s = WithRecipients({Recipient(kStatusSent), Recipient(kStatusPending),
                                            Recipient(kStatusRetryWait)});
  EXPECT_FALSE(s.SetRecipientCancel(-1));
  EXPECT_FALSE(s.SetRecipientCancel(3));
  EXPECT_EQ(0, s.m_vRecipients[2].m_bCancelCommand);
  EXPECT_FALSE(s.SetRecipientCancel(1)) << "recipient 2 still unfinished";
  EXPECT_EQ(1, s.m_vRecipients[1].m_bCancelCommand);
  EXPECT_EQ(0, s.m_bJobCancel);
  EXPECT_TRUE(s.SetRecipientCancel(2)) << "the rest sent or cancelled";
  EXPECT_EQ(1, s.m_bJobCancel);
}

TEST(DovecastSettingsInfoTest, StatusesAndSelection) {
  CDovecastSettingsInfo none;
  EXPECT_EQ(0, none.GetStatus());

  CDovecastSettingsInfo s = WithRecipients({Recipient(kStatusQueued), Recipient(kStatusSent),
                                            Recipient(kStatusFailed), Recipient(kStatusCancelled),
                                            Recipient(kStatusRetryWait)});
  // Queued and waiting to retry become pending (2), while sent (6), failed (9) and cancelled (10)
  // are kept.
  s.SetAllStatus(kStatusPending);
  std::vector<INT> statuses;
  for (const RecipientState& r : s.m_vRecipients) statuses.push_back(r.m_nStatus);
  EXPECT_EQ((std::vector<INT>{2, 6, 9, 10, 2}), statuses) << "final statuses stay";
  EXPECT_EQ(kStatusPending, s.GetStatus());

  s.SetRecipientSelected(4);
  s.SetRecipientSelected(5);
  s.SetRecipientSelected(-1);
  EXPECT_EQ(1, s.m_vRecipients[4].m_bSelected);
  // Without an argument this clears the selection, so the mark just set on recipient 4 is gone.
  s.SetAllSelected();
  EXPECT_EQ(0, s.m_vRecipients[4].m_bSelected);
}

TEST(DovecastSettingsInfoTest, JobCommands) {
  CDovecastSettingsInfo mine = WithRecipients({Recipient(kStatusPending), Recipient(kStatusSending),
                                               Recipient(kStatusQueued)});
  CDovecastSettingsInfo theirs = WithRecipients({Recipient(kStatusCancelled, 1), Recipient(kStatusSent)});
  theirs.m_vRecipients[1].m_bRetryCommand = 1;
  theirs.m_vRecipients[1].m_bSelected = 1;
  theirs.m_bJobCancel = 1;
  // Takes over the cancel, retry and selection marks and the job cancel for the two recipients
  // both records have. A status is taken only when it is cancelled: recipient 0 goes from pending
  // to cancelled, while recipient 1 stays sending although the other record says sent.
  mine.CopyRecipientJobCommands(theirs);
  EXPECT_EQ(kStatusCancelled, mine.m_vRecipients[0].m_nStatus);
  EXPECT_EQ(1, mine.m_vRecipients[0].m_bCancelCommand);
  EXPECT_EQ(kStatusSending, mine.m_vRecipients[1].m_nStatus) << "only a cancelled status is taken";
  EXPECT_EQ(1, mine.m_vRecipients[1].m_bRetryCommand);
  EXPECT_EQ(1, mine.m_vRecipients[1].m_bSelected);
  EXPECT_EQ(kStatusQueued, mine.m_vRecipients[2].m_nStatus) << "beyond the other's recipients";
  EXPECT_EQ(1, mine.m_bJobCancel);

  // Removes the cancel and retry commands but keeps the selection mark.
  mine.ClearRecipientJobCommands();
  EXPECT_EQ(0, mine.m_vRecipients[0].m_bCancelCommand);
  EXPECT_EQ(0, mine.m_vRecipients[1].m_bRetryCommand);
  EXPECT_EQ(1, mine.m_vRecipients[1].m_bSelected);

  mine.SetJobCancel(1);
  for (const RecipientState& r : mine.m_vRecipients) EXPECT_EQ(1, r.m_bCancelCommand);
  EXPECT_EQ(1, mine.m_bJobCancel);
}

// Each row sets four stored values and expects four device values, with indexes out of range to
// fix the fallbacks. Resolution indexes 0 to 3 give 1 to 4, and -1 or 4 gives 1. Contrast 9 or -1
// gives 50, the value of index 4. Media sizes 1 and 2 give 4 and 3, and the others tried give 2.
TEST(DovecastSettingsInfoTest, DeviceValues) {
  struct Case {
    INT resolution, colour, contrast, media;
    DWORD resolutionEnum, pixelType, contrastEnum, mediaEnum;
  } cases[] = {
      {0, 0, 0, 0, 1, 1, 0, 2},   {1, 0, 1, 1, 2, 1, 12, 4},  {2, 0, 2, 2, 3, 1, 24, 3},
      {3, 0, 3, 3, 4, 2, 36, 2},  {3, 1, 4, 5, 4, 24, 50, 2}, {-1, 0, 5, -1, 1, 1, 62, 2},
      {4, 0, 6, 0, 1, 1, 76, 2},  {0, 1, 7, 0, 1, 24, 88, 2}, {0, 0, 8, 0, 1, 1, 100, 2},
      {0, 0, 9, 0, 1, 1, 50, 2},  {0, 0, -1, 0, 1, 1, 50, 2},
  };
  for (const Case& c : cases) {
    CDovecastSettingsInfo s;
    s.m_nResolutionIndex = c.resolution;
    s.m_bColor = c.colour;
    s.m_nContrastIndex = c.contrast;
    s.m_nMediaSize = c.media;
    EXPECT_EQ(c.resolutionEnum, s.GetAiOFaxResolutionEnum()) << "resolution index " << c.resolution;
    // Depends on two fields: colour gives 24 at both resolutions tried with it, 0 and 3; without
    // colour, index 3 gives 2 and the others give 1.
    EXPECT_EQ(c.pixelType, s.GetAiOPixelDataTypeEnum()) << "resolution " << c.resolution << " colour " << c.colour;
    EXPECT_EQ(c.contrastEnum, s.GetAiOContrastEnum()) << "contrast index " << c.contrast;
    EXPECT_EQ(c.mediaEnum, s.GetAiO_MediaSizeEnum()) << "media size " << c.media;
  }
  EXPECT_EQ(2u, CDovecastSettingsInfo().GetAiO_MediaSizeEnum()) << "the default media size 5";
}

TEST(DovecastSettingsInfoTest, RecipientsFromContacts) {
  // Three different numbers make the selector visible in the result: 0 picks home (111), 1
  // business (222), 2 primary (333), and the unknown 7 falls back to home.
  auto contact = [](DWORD selector, std::u16string first, std::u16string last) {
    CFaxContact c;
    c.m_nFaxNumType = selector;
    c.m_wsFirstName = std::move(first);
    c.m_wsLastName = std::move(last);
    c.m_wsCompanyName = u"Acme";
    c.m_wsHomeFax = u"111";
    c.m_wsBusinessFax = u"222";
    c.m_wsPrimaryFax = u"333";
    c.m_wsDisplayName = u"stale";
    return c;
  };
  const std::vector<CFaxContact> contacts = {contact(0, u"John", u"Smith"), contact(1, u"", u"Doe"),
                                             contact(2, u"Ann", u""), contact(7, u"Bo", u"Li")};
  // Five old recipients against four contacts: a size of 4 afterwards shows that the list is
  // replaced, not extended or overwritten in part.
  CDovecastSettingsInfo s = WithRecipients({Recipient(kStatusSent), Recipient(kStatusSent), Recipient(kStatusSent),
                                            Recipient(kStatusSent), Recipient(kStatusSent)});
  s.InitializeRecipients(contacts);
  ASSERT_EQ(4u, s.m_vRecipients.size());
  const std::u16string names[] = {u"Smith, John", u"Doe", u"Ann", u"Li, Bo"};
  const std::u16string numbers[] = {u"111", u"222", u"333", u"111"};
  for (INT i = 0; i < 4; ++i) {
    const RecipientState& r = s.m_vRecipients[i];
    EXPECT_EQ(i, r.m_nIndex);
    EXPECT_EQ(names[i], r.m_wsName) << "recipient " << i;
    EXPECT_EQ(u"Acme", r.m_wsCompany);
    EXPECT_EQ(numbers[i], r.m_wsFaxNumber) << "selector of recipient " << i;
    EXPECT_EQ(kStatusNew, r.m_nStatus);
    EXPECT_EQ(1, r.m_bCancellable);
    EXPECT_EQ(0, r.m_nAttempts + r.m_nRetryDelay + r.m_nReason + r.m_bCancelCommand + r.m_bSelected);
  }
  EXPECT_EQ(u"stale", contacts[0].m_wsDisplayName) << "the caller's contact is not changed";
}

// Job id and creation tick decide alone: a different printer name leaves the records equal, while
// a tick of 101 instead of 100 separates two jobs with the same id.
TEST(DovecastSettingsInfoTest, SameJobByIdAndCreationTick) {
  CDovecastSettingsInfo a, b;
  a.m_dwJobId = b.m_dwJobId = 7;
  a.m_dwCreationTick = b.m_dwCreationTick = 100;
  b.m_wsPrinterName = u"other";
  EXPECT_TRUE(a == b);
  b.m_dwCreationTick = 101;
  EXPECT_FALSE(a == b);
}

// The spooler as CancelSpoolerJob sees it, scripted.
class FakeSpooler : public ZuWinApi::CSpoolerApi {
 public:
  BOOL OpenPrinterW(LPWSTR pPrinterName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSW pDefault) override {
    openedName = pPrinterName;
    access = pDefault ? pDefault->DesiredAccess : 0;
    if (!openOk) return SetFailure(ERROR_INVALID_PRINTER_NAME);
    *phPrinter = kPrinter;
    return TRUE;
  }
  // A wrong handle adds 100, so a count of 1 proves a single close with the handle OpenPrinterW
  // gave out.
  BOOL ClosePrinter(HANDLE hPrinter) override {
    closed += hPrinter == kPrinter ? 1 : 100;
    return TRUE;
  }
  // Follows the two-call pattern of the Win32 function: a call without a large enough buffer
  // reports the size needed and fails with ERROR_INSUFFICIENT_BUFFER, and a second call with that
  // size gets the record. With sizeError set, it fails with that error before any size is written.
  BOOL GetJobW(HANDLE, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD cbBuf, LPDWORD pcbNeeded) override {
    ++getJobCalls;
    jobId = JobId;
    if (Level != 1) return SetFailure(ERROR_INVALID_LEVEL);
    if (sizeError) return SetFailure(*sizeError);
    *pcbNeeded = needed;
    if (!pJob || cbBuf < needed) return SetFailure(ERROR_INSUFFICIENT_BUFFER);
    JOB_INFO_1W info = {};
    info.JobId = JobId;
    info.Status = status;
    std::memcpy(pJob, &info, sizeof(info));
    return TRUE;
  }
  BOOL SetJobW(HANDLE, DWORD, DWORD, LPBYTE, DWORD Command) override {
    // Noted before the result is decided, so a refused cancel can be told from one never sent.
    command = Command;
    return setOk ? TRUE : SetFailure(ERROR_ACCESS_DENIED);
  }

  static BOOL SetFailure(DWORD error) {
    SetLastError(error);
    return FALSE;
  }

  HANDLE const kPrinter = reinterpret_cast<HANDLE>(0x1234);
  bool openOk = true;
  std::optional<DWORD> sizeError;
  // More than the bare structure, as Windows counts the strings stored behind it in the same
  // buffer.
  DWORD needed = sizeof(JOB_INFO_1W) + 64;
  DWORD status = 0;
  bool setOk = true;

  std::u16string openedName;
  DWORD access = 0, jobId = 0, command = 0;
  int closed = 0, getJobCalls = 0;
};

// Puts the fake in the global spooler pointer for one test and restores the earlier pointer
// afterwards. Without the restore, later tests would reach a fake already destroyed with its
// fixture.
class CancelSpoolerJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_saved = ZuWinApi::g_pSpoolerApi;
    ZuWinApi::g_pSpoolerApi = &m_spooler;
    m_settings.m_wsPrinterName = u"Fax Queue";
    m_settings.m_dwJobId = 17;
  }
  void TearDown() override { ZuWinApi::g_pSpoolerApi = m_saved; }

  ZuWinApi::ISpoolerApi* m_saved = nullptr;
  FakeSpooler m_spooler;
  CDovecastSettingsInfo m_settings;
};

TEST_F(CancelSpoolerJobTest, CancelsAJobThatIsNotPrinting) {
  EXPECT_TRUE(m_settings.CancelSpoolerJob());
  EXPECT_EQ(u"Fax Queue", m_spooler.openedName);
  EXPECT_EQ(PRINTER_ALL_ACCESS, m_spooler.access);
  EXPECT_EQ(17u, m_spooler.jobId);
  // One call for the size, one for the record.
  EXPECT_EQ(2, m_spooler.getJobCalls);
  EXPECT_EQ(JOB_CONTROL_CANCEL, m_spooler.command);
  EXPECT_EQ(1, m_spooler.closed);
}

// One fake serves all rows, so the loop resets its counters. A printer that opened has to be
// closed once even when a later step fails, and one that never opened must not be closed.
TEST_F(CancelSpoolerJobTest, EverySpoolerFailureGivesFalse) {
  struct Case {
    const char* name;
    bool openOk;
    std::optional<DWORD> sizeError;
    // The status is a bit mask: the printing row adds a second bit, so a test for equality with
    // JOB_STATUS_PRINTING would miss it.
    DWORD needed, status;
    bool setOk;
    int closed;
  } cases[] = {
      {"printer does not open", false, std::nullopt, sizeof(JOB_INFO_1W), 0, true, 0},
      {"job not found", true, ERROR_INVALID_PARAMETER, sizeof(JOB_INFO_1W), 0, true, 1},
      {"job printing", true, std::nullopt, sizeof(JOB_INFO_1W), JOB_STATUS_PRINTING | 0x8, true, 1},
      {"size too small for a job record", true, std::nullopt, 8, 0, true, 1},
      {"cancel refused", true, std::nullopt, sizeof(JOB_INFO_1W), 0, false, 1},
  };
  for (const Case& c : cases) {
    FakeSpooler& f = m_spooler;
    f.openOk = c.openOk;
    f.sizeError = c.sizeError;
    f.needed = c.needed;
    f.status = c.status;
    f.setOk = c.setOk;
    f.closed = 0;
    f.command = 0;
    EXPECT_FALSE(m_settings.CancelSpoolerJob()) << c.name;
    EXPECT_EQ(c.closed, f.closed) << c.name;
    // Of these failures, only the refused cancel gets as far as SetJobW.
    if (!c.setOk) EXPECT_EQ(JOB_CONTROL_CANCEL, f.command) << c.name;
    else EXPECT_EQ(0u, f.command) << c.name;
  }
}

// The expected statuses are numbers: 3 sending, 6 sent, 8 waiting to retry, 9 failed, 10
// cancelled. Queued recipients are cancelled on the spot, and if that leaves none unfinished, the
// spooler job goes too and the commands are cleared. Recipients sending or waiting to retry keep
// their status and get the cancel command; with both marked, the job cancel is set.
TEST_F(CancelSpoolerJobTest, ExecuteCancel) {
  struct Case {
    const char* name;
    std::vector<RecipientState> recipients;  // all selected
    std::vector<INT> statuses;
    std::vector<INT> cancels;
    bool refused;
    INT jobCancel;
    DWORD spoolerCommand;
  } cases[] = {
      {"every queued recipient: the spooler job goes, the commands are cleared",
       {Recipient(kStatusQueued), Recipient(kStatusQueued)}, {10, 10}, {0, 0}, false, 0, JOB_CONTROL_CANCEL},
      {"the last unfinished recipient queued: the spooler job goes",
       {Recipient(kStatusQueued), Recipient(kStatusSent)}, {10, 6}, {0, 0}, false, 0, JOB_CONTROL_CANCEL},
      {"a recipient being sent gets the cancel command", {Recipient(kStatusSending), Recipient(kStatusRetryWait)},
       {3, 8}, {1, 1}, false, 1, 0},
      {"final statuses are left alone", {Recipient(kStatusFailed), Recipient(kStatusCancelled)}, {9, 10}, {0, 0},
       false, 0, 0},
  };
  for (const Case& c : cases) {
    CDovecastSettingsInfo s = WithRecipients(c.recipients);
    s.m_wsPrinterName = u"Fax Queue";
    for (RecipientState& r : s.m_vRecipients) r.m_bSelected = 1;
    m_spooler.command = 0;
    s.ExecuteCancel();
    for (size_t i = 0; i < c.statuses.size(); ++i) {
      EXPECT_EQ(c.statuses[i], s.m_vRecipients[i].m_nStatus) << c.name << ", recipient " << i;
      EXPECT_EQ(c.cancels[i], s.m_vRecipients[i].m_bCancelCommand) << c.name << ", recipient " << i;
    }
    EXPECT_EQ(c.refused, s.m_bCancelRefused) << c.name;
    EXPECT_EQ(c.jobCancel, s.m_bJobCancel) << c.name;
    EXPECT_EQ(c.spoolerCommand, m_spooler.command) << c.name;
  }
}

// Only the first recipient is selected. It is cancelled in the record alone and the spooler is not
// even asked about the job, since cancelling there would take the second recipient's fax with it.
TEST_F(CancelSpoolerJobTest, ExecuteCancelOfAQueuedRecipientWithOthersLeft) {
  CDovecastSettingsInfo s = WithRecipients({Recipient(kStatusQueued), Recipient(kStatusQueued)});
  s.m_vRecipients[0].m_bSelected = 1;
  s.ExecuteCancel();
  EXPECT_EQ(kStatusCancelled, s.m_vRecipients[0].m_nStatus);
  EXPECT_EQ(kStatusQueued, s.m_vRecipients[1].m_nStatus);
  EXPECT_EQ(0u, m_spooler.command) << "the job goes on for the other recipient";
  EXPECT_EQ(0, m_spooler.getJobCalls);
}

// A recipient being sent with its cancellable flag at 0 sets the refusal flag and gets no cancel
// command. The same flag on a recipient already sent refuses nothing.
TEST_F(CancelSpoolerJobTest, ExecuteCancelRefusedOnceTheDeviceJobStarted) {
  CDovecastSettingsInfo sending = WithRecipients({Recipient(kStatusSending)});
  sending.m_vRecipients[0].m_bCancellable = 0;
  sending.m_vRecipients[0].m_bSelected = 1;
  sending.ExecuteCancel();
  EXPECT_TRUE(sending.m_bCancelRefused);
  EXPECT_EQ(0, sending.m_vRecipients[0].m_bCancelCommand);

  CDovecastSettingsInfo sent = WithRecipients({Recipient(kStatusSent)});
  sent.m_vRecipients[0].m_bCancellable = 0;
  sent.m_vRecipients[0].m_bSelected = 1;
  sent.ExecuteCancel();
  EXPECT_FALSE(sent.m_bCancelRefused) << "nothing to refuse once sent";
}

// Uses TEST instead of TEST_F, so the fixture's fake is not installed and the call meets whatever
// the global pointer holds outside the fixture.
TEST(DovecastSettingsInfoTest, CancelSpoolerJobWithoutSpoolerFails) {
  CDovecastSettingsInfo s;
  s.m_wsPrinterName = u"Nowhere";
  EXPECT_FALSE(s.CancelSpoolerJob());
}

}  // namespace
