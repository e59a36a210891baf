// The job controller's status exchange against a monitor's channel in the same process.
#include <gtest/gtest.h>

#include "platform/kernel/Kernel.h"
#include "printpath/faxmanager/CorvoFax.h"
#include "printpath/faxmanager/FaxErrors.h"
#include "printpath/statuslib/DovecastStatusNotification.h"

namespace {

using namespace ZuDovecastBusinessLogicLib;
using ZuDovecastStatus::CFaxStatusNotification;

// Both the monitor's list and the controller are filled through here, so the two carry the same
// id, tick and printer name, and after an exchange the list still holds one job. Each recipient's
// index is the vector's size before the push, which makes it equal to its position.
void FillJob(CDovecastSettingsInfo& job, std::initializer_list<INT> statuses) {
  job.m_dwJobId = 12;
  job.m_dwCreationTick = 3456;
  job.m_wsPrinterName = u"Fax";
  for (INT status : statuses) {
    RecipientState r;
    r.m_nIndex = static_cast<INT>(job.m_vRecipients.size());
    r.m_nStatus = status;
    job.m_vRecipients.push_back(r);
  }
}

// The unlock pairs with the read, since no write follows it here. The list returned is the
// monitor's copy as of that read.
std::vector<CDovecastSettingsInfo> ReadList(CFaxStatusNotification& monitor) {
  EXPECT_TRUE(monitor.ReadFromSharedMemory());
  monitor.UnlockSharedMemory();
  return monitor.GetJobList();
}

// SendJobStatusUpdate reports the end of a document by throwing an error code. Turning it into a
// return value lets a test compare it with S_OK; an exception of another type still passes through
// and fails the test.
HRESULT Exchange(ZuFax::CCorvoFax& fax) {
  try {
    fax.SendJobStatusUpdate();
    return S_OK;
  } catch (ZuFaxErrors::ErrorCode code) {
    return code;
  }
}

TEST(CorvoFaxStatusTest, CommandsOfTheMonitorReachTheRecipients) {
  CFaxStatusNotification monitor(u"Fax");
  ASSERT_TRUE(monitor.CreateSharedMemory());
  CDovecastSettingsInfo listed;
  FillJob(listed, {kStatusSending, kStatusRetryWait, kStatusFailed, kStatusQueued, kStatusSent, kStatusFailed});
  listed.m_vRecipients[0].m_bCancelCommand = 1;  // the one being sent: left to the send
  listed.m_vRecipients[1].m_bRetryCommand = 1;
  listed.m_vRecipients[2].m_bRetryCommand = 1;
  listed.m_vRecipients[3].m_bCancelCommand = 1;
  listed.m_vRecipients[4].m_bCancelCommand = 1;  // already sent: keeps its outcome
  listed.m_vRecipients[5].m_bCancelCommand = 1;  // already failed: keeps its outcome
  // The commands have to be in the channel before the controller's exchange, which is what picks
  // them up.
  ASSERT_TRUE(monitor.LockSharedMemory());
  monitor.SetFaxJob(listed);
  ASSERT_TRUE(monitor.WriteToSharedMemory());

  ZuFax::CCorvoFax fax;
  FillJob(fax, {kStatusSending, kStatusRetryWait, kStatusFailed, kStatusQueued, kStatusSent, kStatusFailed});
  // Attempts and delay start away from zero so that the reset made by the retry command can be
  // seen below.
  fax.m_vRecipients[1].m_nAttempts = 3;
  fax.m_vRecipients[1].m_nRetryDelay = 60;
  fax.m_nCurrentRecipient = 0;
  ASSERT_EQ(Exchange(fax), S_OK);
  // A retry turns both the waiting and the failed recipient to pending, and a cancel ends only the
  // queued one. Recipients 0, 4 and 5 keep their status despite the cancel command.
  const INT expected[] = {kStatusSending, kStatusPending, kStatusPending, kStatusCancelled, kStatusSent, kStatusFailed};
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(fax.m_vRecipients[i].m_nStatus, expected[i]) << "recipient " << i;
  EXPECT_EQ(fax.m_vRecipients[1].m_nAttempts, 0);
  EXPECT_EQ(fax.m_vRecipients[1].m_nRetryDelay, 0);
  auto jobs = ReadList(monitor);
  ASSERT_EQ(jobs.size(), 1u);
  // A command that was carried out is cleared in the shared list, so the next exchange does not
  // find it again.
  EXPECT_EQ(jobs[0].m_vRecipients[3].m_bCancelCommand, 0);
}

TEST(CorvoFaxStatusTest, JobCancelledInTheMonitorEndsTheDocument) {
  CFaxStatusNotification monitor(u"Fax");
  ASSERT_TRUE(monitor.CreateSharedMemory());
  CDovecastSettingsInfo listed;
  FillJob(listed, {kStatusSent, kStatusQueued, kStatusRetryWait});
  // With recipient 0 already sent, cancelling the other two leaves nobody to send to, and that
  // raises the flag for the whole job.
  listed.SetRecipientCancel(1);
  listed.SetRecipientCancel(2);
  ASSERT_NE(listed.m_bJobCancel, 0);
  ASSERT_TRUE(monitor.LockSharedMemory());
  monitor.SetFaxJob(listed);
  ASSERT_TRUE(monitor.WriteToSharedMemory());

  ZuFax::CCorvoFax fax;
  FillJob(fax, {kStatusSent, kStatusQueued, kStatusRetryWait});
  // The exchange ends in a throw, yet the cancelled statuses are published before it: the list
  // read afterwards already shows them.
  EXPECT_EQ(Exchange(fax), ZuFaxErrors::ZU_E_FAX_ALL_CANCELLED);
  auto jobs = ReadList(monitor);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].m_vRecipients[0].m_nStatus, kStatusSent);
  EXPECT_EQ(jobs[0].m_vRecipients[1].m_nStatus, kStatusCancelled);
  EXPECT_EQ(jobs[0].m_vRecipients[2].m_nStatus, kStatusCancelled);
}

TEST(CorvoFaxStatusTest, NoMonitorEndsTheDocumentAfterTenSeconds) {
  // The clock has to exist before the first GetTickCount, so that the start and the waits are
  // measured on the same virtual time.
  zu::VirtualClock clock;
  ZuDovecastStatus::testing::UseSecondNameScope(false);
  ZuFax::CCorvoFax fax;
  FillJob(fax, {kStatusQueued});
  const DWORD start = GetTickCount();
  EXPECT_EQ(Exchange(fax), ZuFaxErrors::ZU_E_FAX_STATUS_NO_RESPONSE);
  const DWORD elapsed = GetTickCount() - start;
  EXPECT_GE(elapsed, 10000u);
  // The upper limit is 40500 ms, which leaves room for a try that begins before the deadline and
  // ends after it.
  EXPECT_LT(elapsed, 10000u + 500u + 30000u) << "gives up at the first try after the deadline";
}

TEST(CorvoFaxStatusTest, WaitTimesOut) {
  zu::VirtualClock clock;
  ZuFax::CCorvoFax fax;
  const DWORD start = GetTickCount();
  EXPECT_EQ(fax.Wait(500), WAIT_TIMEOUT);
  // An exact match is possible because the time is virtual; nothing is signalled, so the wait uses
  // up its whole timeout.
  EXPECT_EQ(GetTickCount() - start, 500u);
}

}  // namespace
