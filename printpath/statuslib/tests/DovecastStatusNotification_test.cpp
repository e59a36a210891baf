/*
 * Tests the shared memory channel with both sides in one process: a monitor makes the block for a
 * printer, and publishers and fetchers reach it through channels of the same name. A change of the
 * list follows a fixed order: take the hold, edit the object's own list, write, which gives the
 * hold back; a read keeps its hold until it is unlocked. Further tests cover the worker thread,
 * the comparison with the spooler's jobs and the launcher. Where waiting times are checked, a
 * virtual clock lets them be compared to the millisecond.
 */
#include "printpath/statuslib/DovecastStatusNotification.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "platform/file/PathMap.h"
#include "platform/kernel/Kernel.h"
#include "platform/testing/SpoolTestUtil.h"
#include "printpath/testing/StatusTestJobs.h"

namespace {

namespace fs = std::filesystem;
using namespace ZuDovecastBusinessLogicLib;
using ZuDovecastStatus::CFaxStatusNotification;
using zu::testing::MakeJob;

// The monitor's side of a channel: the block made, the given jobs listed.
class Monitor {
 public:
  explicit Monitor(const std::u16string& printer = u"Fax") : channel(printer.c_str()) {
    // EXPECT is used because the fatal ASSERT macros return from the function, which a constructor
    // or a function with a result, such as Read, does not allow.
    EXPECT_TRUE(channel.CreateSharedMemory());
  }
  void List(std::initializer_list<CDovecastSettingsInfo> jobs) {
    ASSERT_TRUE(channel.LockSharedMemory());
    // SetFaxJob changes only this object's list; the write below brings it into the block. Its
    // result is ignored because appending a new job answers false.
    for (const auto& job : jobs) channel.SetFaxJob(job);
    ASSERT_TRUE(channel.WriteToSharedMemory());
  }
  std::vector<CDovecastSettingsInfo> Read() {
    EXPECT_TRUE(channel.ReadFromSharedMemory());
    channel.UnlockSharedMemory();
    return channel.GetJobList();
  }
  CFaxStatusNotification channel;
};

TEST(StatusChannelTest, EmptyBlockAndRecordsWithoutCreationTick) {
  Monitor monitor;
  EXPECT_TRUE(monitor.Read().empty()) << "a fresh block is all zeros";
  EXPECT_FALSE(monitor.channel.SetFaxJob(MakeJob(5, 0, {1}))) << "appending answers false";
  EXPECT_TRUE(monitor.channel.GetJobList().empty()) << "creation tick 0 is never listed";
  // Job 6 has creation tick 0 and is dropped, so one of the two records arrives in the block.
  monitor.List({MakeJob(5, 100, {1}), MakeJob(6, 0, {1})});
  auto jobs = monitor.Read();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].m_dwJobId, 5u);
  EXPECT_TRUE(monitor.channel.SetFaxJob(MakeJob(5, 100, {2}))) << "the same job is replaced";
  EXPECT_EQ(monitor.channel.GetJobList()[0].m_vRecipients[0].m_nStatus, 2);

  // A text with a count that promises more than the block holds reads what is there.
  CFaxStatusNotification reader(u"Fax");
  ASSERT_TRUE(reader.OpenSharedMemory());
  ASSERT_TRUE(monitor.channel.LockSharedMemory());
  ASSERT_TRUE(monitor.channel.WriteToSharedMemory());
  // The block is opened under its literal name to write past the channel's own methods. A change
  // in how the channel builds its names has to be repeated here and in HoldTheMutex.
  HANDLE hMapping = OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, u"Local\\Fax SharedMem");
  ASSERT_NE(hMapping, nullptr);
  auto* view = static_cast<WCHAR*>(MapViewOfFile(hMapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  ASSERT_NE(view, nullptr);
  // The text begins with the job count, so it now announces nine jobs while one record follows.
  // The parser has to stop at the end of the text and keep the record it found.
  view[0] = u'9';
  EXPECT_TRUE(reader.ReadFromSharedMemory());
  reader.UnlockSharedMemory();
  EXPECT_EQ(reader.GetJobList().size(), 1u);
  // A block without any terminating zero is read within its bounds.
  for (DWORD i = 0; i < ZuDovecastStatus::kSharedMemSize / 2; ++i) view[i] = u'7';
  // All 32768 characters are now sevens. The read still succeeds and takes a hold, it just finds
  // no job, so the unlock is needed here too.
  EXPECT_TRUE(reader.ReadFromSharedMemory());
  reader.UnlockSharedMemory();
  EXPECT_TRUE(reader.GetJobList().empty());
  UnmapViewOfFile(view);
  CloseHandle(hMapping);
}

TEST(StatusChannelTest, PublisherGetsTheUsersCommandsOnce) {
  Monitor monitor;
  CDovecastSettingsInfo listed = MakeJob(7, 1234, {kStatusQueued, kStatusQueued});
  // The cancel command is handed to the publisher once and then cleared, while the selection
  // belongs to the list and has to survive. The publisher's record below carries neither, so both
  // can only come from the listed record.
  listed.m_vRecipients[1].m_bCancelCommand = 1;
  listed.m_vRecipients[0].m_bSelected = 1;
  monitor.List({listed});

  CFaxStatusNotification publisher(u"Fax");
  CDovecastSettingsInfo mine = MakeJob(7, 1234, {kStatusSending, kStatusQueued});
  CDovecastSettingsInfo out;
  // The two records are merged: the status Sending comes from the publisher, the cancel command
  // from the list. The list then holds the new status with the command cleared.
  ASSERT_TRUE(publisher.UpdateFaxStatus(mine, out, true));
  EXPECT_EQ(out.m_vRecipients[1].m_bCancelCommand, 1);
  EXPECT_EQ(out.m_vRecipients[0].m_nStatus, kStatusSending) << "the publisher's own state";
  auto jobs = monitor.Read();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].m_vRecipients[0].m_nStatus, kStatusSending);
  EXPECT_EQ(jobs[0].m_vRecipients[1].m_bCancelCommand, 0) << "commands are cleared in the list";
  EXPECT_EQ(jobs[0].m_vRecipients[0].m_bSelected, 1) << "the selection stays";

  CDovecastSettingsInfo again;
  ASSERT_TRUE(publisher.UpdateFaxStatus(mine, again, true));
  EXPECT_EQ(again.m_vRecipients[1].m_bCancelCommand, 0) << "a command comes back once";

  // A job not listed yet is added; nothing comes back.
  CDovecastSettingsInfo fresh;
  ASSERT_TRUE(publisher.UpdateFaxStatus(MakeJob(8, 99, {kStatusQueued}), fresh, true));
  // The result is still true, as the exchange itself worked; an empty recipient list is how a
  // caller sees that there was no earlier record.
  EXPECT_TRUE(fresh.m_vRecipients.empty());
  EXPECT_EQ(monitor.Read().size(), 2u);
}

TEST(StatusChannelTest, FetchWithoutPublishingMatchesTheSpoolerJob) {
  Monitor monitor;
  CFaxStatusNotification fetcher(u"Fax");
  CDovecastSettingsInfo out = MakeJob(1, 1, {kStatusNew});
  EXPECT_FALSE(fetcher.UpdateFaxStatus(MakeJob(9, 0, {}), out, false));
  EXPECT_EQ(out.m_dwJobId, 1u) << "out is left untouched";

  CDovecastSettingsInfo listed = MakeJob(9, 5555, {kStatusQueued, kStatusQueued});
  listed.m_vRecipients[0].m_bRetryCommand = 1;
  monitor.List({listed});
  ASSERT_TRUE(fetcher.UpdateFaxStatus(MakeJob(9, 0, {}), out, false));
  EXPECT_EQ(out.m_dwCreationTick, 5555u) << "whatever the creation tick";
  ASSERT_EQ(out.m_vRecipients.size(), 2u);
  // A fetch does not deliver commands, although the listed record has a retry set; they are handed
  // over to a publisher.
  EXPECT_EQ(out.m_vRecipients[0].m_bRetryCommand, 0) << "without commands";
  EXPECT_EQ(monitor.Read().size(), 1u) << "a fetch adds nothing";
}

TEST(StatusChannelTest, NoChannelWithoutMonitor) {
  CFaxStatusNotification lonely(u"Fax");
  EXPECT_FALSE(lonely.OpenSharedMemory());
  CDovecastSettingsInfo out;
  EXPECT_FALSE(lonely.ReadFromSharedMemory());
  EXPECT_FALSE(lonely.WriteToSharedMemory());
  // A second monitor for the same printer makes nothing.
  Monitor monitor;
  CFaxStatusNotification second(u"Fax");
  // The names derive from the printer, so a second creator meets the first one's block and is
  // refused. Joining an existing channel takes OpenSharedMemory.
  EXPECT_FALSE(second.CreateSharedMemory());
  CFaxStatusNotification opened(u"Fax");
  ASSERT_TRUE(opened.OpenSharedMemory());
  EXPECT_FALSE(opened.WriteToSharedMemory()) << "not locked";
}

// A job whose text takes more than a fifth of the block.
CDovecastSettingsInfo BigJob(DWORD id, INT status) {
  // The name alone takes 7000 * 2 = 14000 bytes. Four such jobs need 56000 and fit into 65536,
  // five need 70000 and do not. The tick is id * 10 because a record with tick 0 would not be
  // listed.
  CDovecastSettingsInfo job = MakeJob(id, id * 10, {status});
  job.m_wsDocumentName.assign(7000, u'x');
  return job;
}

TEST(StatusChannelTest, AnOverlongListIsNeverCut) {
  Monitor monitor;
  // Jobs 1 and 3 are finished, but dropping job 1 is enough to fit, so job 3 stays. Publishing job
  // 6 then pushes out job 3, which leaves 2, 4, 5 and 6, all queued, and no room for job 7.
  monitor.List({BigJob(1, kStatusSent), BigJob(2, kStatusQueued), BigJob(3, kStatusFailed), BigJob(4, kStatusQueued),
                BigJob(5, kStatusQueued)});
  auto jobs = monitor.Read();
  ASSERT_EQ(jobs.size(), 4u) << "the oldest finished job made room";
  EXPECT_EQ(jobs[0].m_dwJobId, 2u);
  EXPECT_EQ(jobs[1].m_dwJobId, 3u);

  CFaxStatusNotification publisher(u"Fax");
  CDovecastSettingsInfo out;
  ASSERT_TRUE(publisher.UpdateFaxStatus(BigJob(6, kStatusQueued), out, true)) << "job 3 made room";
  jobs = monitor.Read();
  ASSERT_EQ(jobs.size(), 4u);
  EXPECT_EQ(jobs.back().m_dwJobId, 6u);

  // Nothing finished is left: the update is refused and the block keeps its text.
  EXPECT_FALSE(publisher.UpdateFaxStatus(BigJob(7, kStatusQueued), out, true));
  jobs = monitor.Read();
  ASSERT_EQ(jobs.size(), 4u);
  // The full length shows that no text was shortened to make it fit.
  for (const auto& job : jobs) EXPECT_EQ(job.m_wsDocumentName.size(), 7000u) << job.m_dwJobId;
  EXPECT_NE(jobs.back().m_dwJobId, 7u);
}

DWORD StartJob(const std::u16string& printer) {
  zu::spool::testing::Printer p(printer);
  std::u16string doc = u"fax";
  DOC_INFO_1W info{doc.data(), nullptr, nullptr};
  const DWORD id = StartDocPrinterW(p.get(), 1, reinterpret_cast<LPBYTE>(&info));
  // The document ends without a page; the job stays in the spooler until it is deleted, which the
  // test below relies on.
  EndDocPrinter(p.get());
  return id;
}

// The callback type takes a single INT and no context pointer, so the event has to be global. Each
// test that uses it creates it before starting the worker and closes it after stopping.
HANDLE g_hUpdated = nullptr;
void OnStatusUpdate(INT) { SetEvent(g_hUpdated); }

TEST(StatusChannelTest, JobsTheSpoolerNoLongerHoldsAreCancelledAfterATimeOut) {
  zu::VirtualClock clock;
  zu::spool::testing::AddPrinterNamed(u"Fax");
  const DWORD live = StartJob(u"Fax");
  const DWORD removed = StartJob(u"Fax");
  {
    zu::spool::testing::Printer p(u"Fax");
    ASSERT_TRUE(SetJobW(p.get(), removed, 0, nullptr, JOB_CONTROL_DELETE)) << GetLastError();
  }
  Monitor monitor;
  // Expected after the comparison: the deleted job and the never spooled live + 101 get their
  // queued and retry-wait recipients cancelled, while sent, failed and cancelled ones keep their
  // status. Job live is still in the spooler. Job live + 102 is unknown there too, but its first
  // recipient is Sending, so it is skipped.
  monitor.List({MakeJob(removed, 1, {kStatusQueued, kStatusSent}),
                MakeJob(live + 101, 2, {kStatusQueued, kStatusFailed, kStatusCancelled, kStatusRetryWait}),
                MakeJob(live, 3, {kStatusQueued}), MakeJob(live + 102, 4, {kStatusSending})});
  g_hUpdated = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  const DWORD start = GetTickCount();
  ASSERT_EQ(monitor.channel.StartWorkerThread(&OnStatusUpdate), S_OK);
  ASSERT_EQ(WaitForSingleObject(g_hUpdated, 60000), WAIT_OBJECT_0);
  EXPECT_EQ(GetTickCount() - start, 10000u) << "one time-out of the worker";
  // The worker uses the same channel object, with its list and its holds, so it is stopped before
  // the test reads through that object.
  monitor.channel.StopWorkerThread();
  auto jobs = monitor.Read();
  ASSERT_EQ(jobs.size(), 4u);
  EXPECT_EQ(jobs[0].m_vRecipients[0].m_nStatus, kStatusCancelled);
  EXPECT_EQ(jobs[0].m_vRecipients[1].m_nStatus, kStatusSent);
  EXPECT_EQ(jobs[1].m_vRecipients[0].m_nStatus, kStatusCancelled);
  EXPECT_EQ(jobs[1].m_vRecipients[1].m_nStatus, kStatusFailed);
  EXPECT_EQ(jobs[1].m_vRecipients[3].m_nStatus, kStatusCancelled);
  EXPECT_EQ(jobs[2].m_vRecipients[0].m_nStatus, kStatusQueued) << "its spooler job still exists";
  EXPECT_EQ(jobs[3].m_vRecipients[0].m_nStatus, kStatusSending) << "only queued first recipients are checked";
  CloseHandle(g_hUpdated);
}

TEST(StatusChannelTest, ASpoolerThatCannotBeAskedCancelsNothing) {
  // No printer of this name is added, so the spooler gives no answer. That must not be taken for
  // an empty queue, or each waiting fax would be cancelled.
  Monitor monitor(u"No Such Fax");
  monitor.List({MakeJob(41, 1, {kStatusQueued})});
  ASSERT_TRUE(monitor.channel.ReadFromSharedMemory());
  // True means that no job was changed.
  EXPECT_TRUE(monitor.channel.SyncSpoolerJobs());
  monitor.channel.UnlockSharedMemory();
  EXPECT_EQ(monitor.channel.GetJobList()[0].m_vRecipients[0].m_nStatus, kStatusQueued);
}

TEST(StatusChannelTest, UpdateEventWakesTheWorkerWithoutTakingTheList) {
  zu::VirtualClock clock;
  Monitor monitor;
  g_hUpdated = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  ASSERT_EQ(monitor.channel.StartWorkerThread(&OnStatusUpdate), S_OK);
  const DWORD start = GetTickCount();
  CFaxStatusNotification other(u"Fax");
  // This channel never opens the block; the named event alone reaches the worker. The event is
  // auto-reset and stays set until a wait takes it, so it does not matter whether the worker is
  // already waiting.
  ASSERT_TRUE(other.SetUpdateEvent());
  ASSERT_EQ(WaitForSingleObject(g_hUpdated, 60000), WAIT_OBJECT_0);
  // 500 ms instead of the 10000 of a time-out proves that the event woke the worker.
  EXPECT_EQ(GetTickCount() - start, 500u) << "the worker sleeps 500 ms after an update";
  monitor.channel.StopWorkerThread();
  CloseHandle(g_hUpdated);
}

struct Holder {
  HANDLE taken, release;
};

// Runs on a thread of its own because a mutex belongs to a thread: the owner's further waits
// succeed at once, so a holder on the test's thread would block nobody.
DWORD WINAPI HoldTheMutex(LPVOID p) {
  auto* h = static_cast<Holder*>(p);
  HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, u"Local\\Fax Mutex");
  WaitForSingleObject(mutex, INFINITE);
  SetEvent(h->taken);
  WaitForSingleObject(h->release, INFINITE);
  ReleaseMutex(mutex);
  CloseHandle(mutex);
  return 0;
}

TEST(StatusChannelTest, AMutexHeldElsewhereFailsTheHoldAfterThirtySeconds) {
  zu::VirtualClock clock;
  Monitor monitor;
  monitor.List({MakeJob(3, 30, {kStatusQueued})});
  Holder holder{CreateEventW(nullptr, TRUE, FALSE, nullptr), CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  HANDLE thread = CreateThread(nullptr, 0, &HoldTheMutex, &holder, 0, nullptr);
  // The clock is read only after the other thread reports the mutex as taken; otherwise the
  // publisher could get it first.
  ASSERT_EQ(WaitForSingleObject(holder.taken, 60000), WAIT_OBJECT_0);
  CFaxStatusNotification publisher(u"Fax");
  const DWORD start = GetTickCount();
  CDovecastSettingsInfo out;
  EXPECT_FALSE(publisher.UpdateFaxStatus(MakeJob(3, 30, {kStatusSending}), out, true));
  EXPECT_EQ(GetTickCount() - start, 30000u);
  // After the failed hold this object has nothing to release, so the write is refused and the
  // other thread's ownership stays untouched.
  EXPECT_FALSE(publisher.WriteToSharedMemory()) << "a failed hold takes nothing";
  SetEvent(holder.release);
  // Waiting for the thread's end makes sure that the mutex is free before the monitor reads.
  WaitForSingleObject(thread, INFINITE);
  EXPECT_EQ(monitor.Read()[0].m_vRecipients[0].m_nStatus, kStatusQueued) << "nothing was written";
  ASSERT_TRUE(publisher.UpdateFaxStatus(MakeJob(3, 30, {kStatusSending}), out, true)) << "free again";
  CloseHandle(thread);
  CloseHandle(holder.taken);
  CloseHandle(holder.release);
}

TEST(StatusChannelTest, PendingJobs) {
  struct Case {
    const char* name;
    CDovecastSettingsInfo job;
    bool pending;
  } cases[] = {
      {"first recipient queued", MakeJob(1, 1, {kStatusQueued}), true},
      {"a recipient pending", MakeJob(1, 1, {kStatusSent, kStatusPending}), true},
      {"all final", MakeJob(1, 1, {kStatusSent, kStatusCancelled}), false},
      {"no recipients", MakeJob(1, 1, {}), false},
  };
  for (const Case& c : cases) {
    CFaxStatusNotification channel(u"Fax");
    // No block is opened: AreJobsPending looks only at the object's own list. The ticks are 1, so
    // that each job is really listed.
    channel.SetFaxJob(c.job);
    EXPECT_EQ(channel.AreJobsPending(), c.pending) << c.name;
  }
}

TEST(StatusChannelTest, MonitorThatCannotStart) {
  EXPECT_EQ(ZuDovecastStatus::RunFaxStatusMonitor(MakeJob(1, 1, {1}), u"NoSuchStatus.dll"), E_FAIL);
  // The default DLL (a stand-in beside this program) loads, but the job's text leaves no room on the command line.
  CDovecastSettingsInfo job = MakeJob(1, 1, {1});
  // The name alone has 26000 characters, which already reaches the launcher's limit, as it refuses
  // a length equal to kCommandLineChars.
  job.m_wsDocumentName.assign(26000, u'd');
  // The DLL is shown to load first, so the E_FAIL below comes from the length and not from a
  // missing module.
  EXPECT_EQ(ZuDovecastStatus::IsDLLLoadable(zu::ToWindowsPath(
                fs::read_symlink("/proc/self/exe").parent_path().string() + "/DovecastStatus.so")),
            S_OK);
  EXPECT_EQ(ZuDovecastStatus::RunFaxStatusMonitor(job, nullptr), E_FAIL) << "too long is a failure";
}

}  // namespace
