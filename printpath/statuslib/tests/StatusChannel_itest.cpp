// The status channel between processes: the test process and the helper program take the two sides.
#include <gtest/gtest.h>

#include <fstream>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include "platform/base/Utf.h"
#include "platform/kernel/Kernel.h"
#include "platform/testing/RunTool.h"
#include "platform/testing/TestRoot.h"
#include "printpath/statuslib/DovecastStatusNotification.h"
#include "printpath/testing/StatusTestJobs.h"

// POSIX leaves this declaration to the program. It hands the test's environment on to the spawned
// helper.
extern char** environ;

namespace {

using namespace ZuDovecastBusinessLogicLib;
using ZuDovecastStatus::CFaxStatusNotification;
using zu::testing::MakeJob;

std::string JobFile(const CDovecastSettingsInfo& job) {
  static int n = 0;
  const std::string path = zu::testing::MakeTempDir("job") + "/job" + std::to_string(++n) + ".txt";
  std::u16string text;
  // The stream is a temporary, so the file is written and closed at the end of this statement,
  // before a helper is started with its path. The counter keeps the file names apart.
  std::ofstream(path, std::ios::binary) << zu::ToUtf8(job.Serialize(text));
  return path;
}

struct Exchanged {
  bool result = false;
  CDovecastSettingsInfo out;
};

// One UpdateFaxStatus in the helper process.
Exchanged Exchange(const CDovecastSettingsInfo& job, bool publish, bool secondScope = false) {
  std::vector<std::string> args = {"exchange", "Fax", publish ? "1" : "0", JobFile(job)};
  if (secondScope) args.push_back("scope2");
  const zu::testing::ToolOutcome outcome = zu::testing::RunTool(ZU_STATUS_HELPER, args);
  EXPECT_EQ(outcome.exit, 0) << outcome.err;
  Exchanged e;
  const std::string prefix = "result=";
  EXPECT_EQ(outcome.out.compare(0, prefix.size(), prefix), 0) << outcome.out;
  // The helper prints "result=1" or "result=0" on the first line and the job's text after it. For
  // "result=1" the digit is at index 7, the line break at 8 and the text starts at 9. Without a
  // line break the job stays empty.
  e.result = outcome.out.size() > prefix.size() && outcome.out[prefix.size()] == '1';
  const size_t body = outcome.out.find('\n');
  if (body != std::string::npos) e.out.Deserialize(zu::ToUtf16(outcome.out.substr(body + 1)));
  return e;
}

std::vector<CDovecastSettingsInfo> ReadList(CFaxStatusNotification& monitor) {
  EXPECT_TRUE(monitor.ReadFromSharedMemory());
  monitor.UnlockSharedMemory();
  return monitor.GetJobList();
}

TEST(StatusChannelProcessTest, TwoProcessesShareOnePrintersList) {
  CFaxStatusNotification monitor(u"Fax");
  ASSERT_TRUE(monitor.CreateSharedMemory());
  CDovecastSettingsInfo listed = MakeJob(7, 1234, {kStatusQueued, kStatusQueued});
  listed.m_vRecipients[1].m_bCancelCommand = 1;
  ASSERT_TRUE(monitor.LockSharedMemory());
  monitor.SetFaxJob(listed);
  ASSERT_TRUE(monitor.WriteToSharedMemory());

  const CDovecastSettingsInfo mine = MakeJob(7, 1234, {kStatusSending, kStatusQueued});
  Exchanged first = Exchange(mine, true);
  EXPECT_TRUE(first.result);
  ASSERT_EQ(first.out.m_vRecipients.size(), 2u);
  EXPECT_EQ(first.out.m_vRecipients[1].m_bCancelCommand, 1);
  Exchanged second = Exchange(mine, true);
  EXPECT_TRUE(second.result);
  EXPECT_EQ(second.out.m_vRecipients[1].m_bCancelCommand, 0) << "commands come back exactly once";
  const auto jobs = ReadList(monitor);
  ASSERT_EQ(jobs.size(), 1u);
  ASSERT_EQ(jobs[0].m_vRecipients.size(), 2u);
  EXPECT_EQ(jobs[0].m_vRecipients[0].m_nStatus, kStatusSending);

  // The result is true although nothing gets listed: it reports that the exchange took place, not
  // that the record was accepted.
  EXPECT_TRUE(Exchange(MakeJob(8, 0, {kStatusQueued}), true).result);
  EXPECT_EQ(ReadList(monitor).size(), 1u) << "a record with creation tick 0 is dropped";

  // The tick 999 differs from the listed 1234 on purpose; only the identifier 7 has to agree.
  Exchanged fetched = Exchange(MakeJob(7, 999, {}), false);
  EXPECT_TRUE(fetched.result);
  EXPECT_EQ(fetched.out.m_dwCreationTick, 1234u) << "a fetch matches by job identifier";
  EXPECT_FALSE(Exchange(MakeJob(70, 999, {}), false).result);
}

// The helper as a running monitor; stopped by the destructor, also when the test fails.
class MonitorProcess {
 public:
  explicit MonitorProcess(const CDovecastSettingsInfo& job) {
    // Both events exist before the helper starts, so it can find them by name. They are
    // manual-reset: WaitReady must not use up the signal that the destructor looks at again.
    m_ready = CreateEventW(nullptr, TRUE, FALSE, u"Local\\status helper ready");
    m_stop = CreateEventW(nullptr, TRUE, FALSE, u"Local\\status helper stop");
    const std::string file = JobFile(job);
    std::vector<std::string> args = {ZU_STATUS_HELPER, "monitor", "Fax", file, "Local\\status helper ready",
                                     "Local\\status helper stop"};
    std::vector<char*> argv;
    // The pointers lead into the strings of args, which therefore must not change or go away
    // before the spawn returns.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&m_pid, ZU_STATUS_HELPER, nullptr, nullptr, argv.data(), environ) != 0) m_pid = -1;
  }
  ~MonitorProcess() {
    SetEvent(m_stop);
    // The guard matters because kill with the process number -1 would signal every process that
    // this one may signal.
    if (m_pid > 0) {
      int status = 0;
      // A helper that has not reported ready may not be watching the stop event yet, and waitpid
      // below has no time limit, so it is ended by a signal instead.
      if (WaitForSingleObject(m_ready, 0) != WAIT_OBJECT_0) kill(m_pid, SIGTERM);
      waitpid(m_pid, &status, 0);
    }
    CloseHandle(m_ready);
    CloseHandle(m_stop);
  }
  bool WaitReady() { return m_pid > 0 && WaitForSingleObject(m_ready, 60000) == WAIT_OBJECT_0; }

 private:
  pid_t m_pid = -1;
  HANDLE m_ready = nullptr;
  HANDLE m_stop = nullptr;
};

TEST(StatusChannelProcessTest, AsynchronousExchangeWithAMonitorProcess) {
  MonitorProcess monitor(MakeJob(9, 900, {kStatusQueued, kStatusQueued}));
  ASSERT_TRUE(monitor.WaitReady());

  const CDovecastSettingsInfo job = MakeJob(10, 1000, {kStatusSending});
  // The sender is a further helper process in the second scope, so the job can only travel by
  // notification. The monitor starts with job 9 alone and has no record of job 10 to send back
  // yet.
  EXPECT_FALSE(Exchange(job, true, true).result) << "the first exchange lists the job";
  Exchanged second = Exchange(job, true, true);
  EXPECT_TRUE(second.result);
  EXPECT_EQ(second.out.m_dwJobId, 10u);
  ASSERT_EQ(second.out.m_vRecipients.size(), 1u);
  EXPECT_EQ(second.out.m_vRecipients[0].m_nStatus, kStatusSending);

  // Tick 0 and the empty recipient list show that the identifier finds the record on this path
  // too.
  Exchanged fetched = Exchange(MakeJob(9, 0, {}), false, true);
  EXPECT_TRUE(fetched.result);
  EXPECT_EQ(fetched.out.m_dwCreationTick, 900u);
  EXPECT_EQ(fetched.out.m_vRecipients.size(), 2u) << "the monitor's record in full";

  // The list in the monitor's block holds both jobs.
  CFaxStatusNotification reader(u"Fax");
  // The reader belongs to the first scope and has not called OpenSharedMemory itself; the read is
  // expected to succeed on the block that the helper process made.
  const auto jobs = ReadList(reader);
  ASSERT_EQ(jobs.size(), 2u);
  // Job 9 was listed when the monitor started, and job 10 was appended behind it.
  EXPECT_EQ(jobs[1].m_dwJobId, 10u);
}

}  // namespace
