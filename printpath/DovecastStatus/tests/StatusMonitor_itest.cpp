// The monitor as its own process, started as rundll32 starts it, against the test as the sending side.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/Utf.h"
#include "platform/kernel/Kernel.h"
#include "platform/testing/SpoolTestUtil.h"
#include "platform/testing/FreshSpooler.h"
#include "platform/testing/RunTool.h"
#include "platform/testing/TestRoot.h"
#include "printpath/DovecastStatus/DovecastStatusProcess.h"
#include "printpath/DovecastStatus/DovecastStatusState.h"
#include "printpath/statuslib/DovecastStatusNotification.h"
#include "printpath/testing/StatusTestJobs.h"

// Handed to posix_spawn so that the monitor sees the script variable set with setenv.
extern char** environ;

namespace {

// Runs its initialiser before main, which puts the hook in place for the tests below.
const bool kFreshSpooler = zu::testing::InstallFreshSpoolerPerTest();

using ZuDovecastBusinessLogicLib::CDovecastSettingsInfo;
using ZuDovecastStatus::CFaxStatusNotification;
using zu::testing::MakeJob;

// Upper limit for each polling loop; a loop ends as soon as its condition holds, so a passing test
// rarely needs much of it.
constexpr auto kPatience = std::chrono::seconds(60);

// The job travels as a command line argument, hence UTF-8 instead of the UTF-16 that Serialize
// produces.
std::string JobText(const CDovecastSettingsInfo& job) {
  std::u16string text;
  return zu::ToUtf8(job.Serialize(text));
}

// A monitor process; killed by the test when it is still there at the end.
class Monitor {
 public:
  explicit Monitor(const CDovecastSettingsInfo& job, bool virtualClock = false) {
    std::vector<std::string> args = {ZU_STATUS_MONITOR_HOST};
    if (virtualClock) args.push_back("--virtual-clock");
    args.push_back(JobText(job));
    // The pointers are taken only after the last argument was added, as a growing vector could
    // move its strings and leave them dangling. The list must end with a null pointer.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    m_out = zu::testing::MakeTempDir("out") + "/stdout";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Sends the child's standard output (descriptor 1) to a file, so the test can read it later
    // without having to drain a pipe while the monitor runs.
    posix_spawn_file_actions_addopen(&actions, 1, m_out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The pid is not reliable after a failed spawn, so it is set back to -1, the value that
    // Started and the destructor test for.
    if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Monitor() {
    // A process that Wait has already collected must not be signalled: its pid may belong to
    // another process by then.
    if (m_pid > 0 && !m_ended) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
    }
  }
  bool Started() const { return m_pid > 0; }
  // The exit code, or -1 when it did not end in time.
  int Wait() {
    // Polls without blocking so that a hanging monitor costs one minute and not the whole run. On
    // a timeout the process is left alone and the destructor kills it.
    const auto until = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < until) {
      int status = 0;
      if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
        m_ended = true;
        // A death by signal is reported as 128 plus its number, as shells do: SIGKILL (9) gives
        // 137. It can thus not be mistaken for a normal exit with 0.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
  }
  std::string Output() const { return zu::testing::ReadWholeFile(m_out); }

 private:
  pid_t m_pid = -1;
  bool m_ended = false;
  std::string m_out;
};

// Prepares the queue "Fax" with the two values the monitor reads, its user interface module and
// its application name, and gives access to the script that drives the window and the log it
// leaves.
class StatusMonitorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zu::spool::testing::AddPrinterNamed(u"Fax");
    SetText(u"DovecastStatusUI", u"DovecastStatusUI.dll");
    SetText(u"AssociatedPrintDriverName", u"ABC123:NW");
    const std::string dir = zu::testing::MakeTempDir("ui");
    m_script = dir + "/status.script";
    m_log = dir + "/status.log";
    // Only processes started after this see the value, so a test can change it between two
    // monitors and give each its own script.
    setenv("ZU_UI_SCRIPT_DovecastStatusUI", m_script.c_str(), 1);
  }
  void SetText(const std::u16string& value, const std::u16string& text, const std::u16string& printer = u"Fax") {
    zu::spool::testing::Printer p(printer, PRINTER_ACCESS_ADMINISTER);
    ASSERT_NE(p.get(), nullptr);
    ASSERT_EQ(ERROR_SUCCESS,
              SetPrinterDataExW(p.get(), u"PrinterDriverData", value.c_str(), REG_SZ,
                                reinterpret_cast<LPBYTE>(const_cast<char16_t*>(text.c_str())),
                                static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR))));
  }
  // Replaces the whole script and must be called before the monitor starts. The first line
  // declares the parameter of Call that the "on Call id=1" lines match.
  void Script(const std::string& text) { std::ofstream(m_script) << "args Call : uint\n" << text; }
  std::string Log() const { return zu::testing::ReadWholeFile(m_log); }
  // Looks through the whole log each time, so text written before the call counts as well. Returns
  // false after a minute, and callers then print the log.
  bool WaitForLog(const std::string& text) const {
    const auto until = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < until) {
      if (Log().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  std::string m_script, m_log;
};

TEST_F(StatusMonitorTest, OneMonitorPerQueueASecondJobJoinsIt) {
  // The script reports a window, waits until entry 0 of job 8 appears and then closes. Job 8 comes
  // from a second process, so the first monitor stays open until that job has joined it.
  Script(
      "on Call id=1 do exe Window 0x1234 ; exe DisplayName ; exe WaitEntry 8 0 ; exe Close\n");
  CDovecastSettingsInfo first = MakeJob(7, 0x1000, {3});
  first.m_vRecipients[0].m_wsName = u"Ann";
  first.m_vRecipients[0].m_wsCompany = u"Acme";
  Monitor monitor(first);
  ASSERT_TRUE(monitor.Started());
  // The script runs in order, so once DisplayName is logged the window 0x1234 has already been
  // reported and the block below can be read.
  ASSERT_TRUE(WaitForLog("exe DisplayName")) << Log();
  ASSERT_TRUE(WaitForLog("job=7 recipient=0 name=\"Ann / Acme\"")) << Log();

  // The single-instance block of the application name, with the window the user interface reported.
  const std::u16string instance = ZuDovecastStatus::InstanceName(u"ABC123:NW");
  // The colon becomes a hyphen and the module name is appended; the names of the block and its
  // mutex are built on this text.
  EXPECT_EQ(u"ABC123-NW-DovecastStatus", instance);
  HANDLE block = OpenFileMappingW(FILE_MAP_READ, FALSE, u"ABC123-NW-DovecastStatus-MapFile");
  ASSERT_NE(nullptr, block);
  HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, u"ABC123-NW-DovecastStatus-MapFileMutex");
  EXPECT_NE(nullptr, mutex);
  if (mutex) CloseHandle(mutex);
  const auto* view = static_cast<const BYTE*>(MapViewOfFile(block, FILE_MAP_READ, 0, 0, 0));
  ASSERT_NE(nullptr, view);
  // The block starts with the window handle as a 64-bit value. It is zeroed first and copied by
  // bytes, so the read does not depend on the alignment of the view.
  ULONGLONG window = 0;
  std::memcpy(&window, view, sizeof window);
  EXPECT_EQ(0x1234u, window);
  UnmapViewOfFile(view);
  CloseHandle(block);

  // A second job on the same queue: its process publishes and ends; the running monitor shows it.
  const zu::testing::ToolOutcome second = zu::testing::RunTool(ZU_STATUS_MONITOR_HOST, {JobText(MakeJob(8, 0x2000, {2}))});
  EXPECT_EQ(0, second.exit) << second.err;
  EXPECT_EQ(std::string::npos, second.out.find("List")) << "no second monitor: " << second.out;
  ASSERT_EQ(0, monitor.Wait()) << Log();
  const std::string log = Log();
  EXPECT_NE(std::string::npos, log.find("exe WaitEntry 8 0 -> shown")) << log;
  EXPECT_NE(std::string::npos, log.find("question \"There are unsent faxes.")) << log;
  EXPECT_EQ(1u, [&] {
    size_t n = 0;
    // Each created user interface writes one such line, so a count of 1 means the second process
    // made none.
    for (size_t at = log.find("Create name="); at != std::string::npos; at = log.find("Create name=", at + 1)) ++n;
    return n;
  }()) << "one user interface: " << log;
  EXPECT_NE(std::string::npos, monitor.Output().find("Entry 0 job=")) << "the list on the console";
}

TEST_F(StatusMonitorTest, ACancelFromTheWindowReachesTheSenderAndARetryDoesNothing) {
  // After the cancel the script waits for status 10, which only the sender can report. The window
  // thus stays open until the test has received the command and answered it.
  Script(
      "on Call id=1 do exe WaitEntry 9 0 ; exe Mark 9 0 ; exe Retry ; exe Cancel ; exe WaitEntry 9 0 10 ; "
      "exe Close\n");
  CDovecastSettingsInfo job = MakeJob(9, 0x1000, {3, 3});
  job.m_vRecipients[0].m_bCancellable = 1;
  Monitor monitor(job);
  ASSERT_TRUE(monitor.Started());
  ASSERT_TRUE(WaitForLog("exe Cancel")) << Log();

  // The sender's exchanges, as its job controller makes them, until the command comes.
  CDovecastSettingsInfo out;
  bool cancelled = false;
  const auto until = std::chrono::steady_clock::now() + kPatience;
  // The command may not be in the list yet at the first exchange, so the exchange is repeated. A
  // command comes back only once; the loop must stop at the exchange that brings it, or the next
  // one would overwrite it in the output job.
  while (!cancelled && std::chrono::steady_clock::now() < until) {
    CFaxStatusNotification channel(u"Fax");
    ASSERT_TRUE(channel.UpdateFaxStatus(job, out, true));
    // The size is checked before the index, since the output job may hold no recipients.
    cancelled = out.m_vRecipients.size() == 2 && out.m_vRecipients[0].m_bCancelCommand != 0;
    if (!cancelled) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(cancelled) << Log();
  EXPECT_EQ(0, out.m_vRecipients[1].m_bCancelCommand);
  EXPECT_EQ(0, out.m_vRecipients[0].m_bRetryCommand) << "retry does nothing";
  EXPECT_EQ(0, out.m_vRecipients[1].m_bRetryCommand);
  // The sender confirms the cancel with status 10, and the exchange below publishes it and lets
  // the script go on.
  job.m_vRecipients[0].m_nStatus = 10;
  {
    CFaxStatusNotification channel(u"Fax");
    ASSERT_TRUE(channel.UpdateFaxStatus(job, out, true));
  }
  ASSERT_EQ(0, monitor.Wait()) << Log();
  const std::string log = Log();
  EXPECT_NE(std::string::npos, log.find("exe Retry")) << log;
  EXPECT_NE(std::string::npos, log.find("exe WaitEntry 9 0 10 -> shown")) << log;
  EXPECT_NE(std::string::npos, log.find("recipient=0 name=\"Recipient A\" number=\"555-0100\" document=\"Document 9\" "
                                        "status=\"Cancelled\""))
      << log;
}

TEST_F(StatusMonitorTest, BalloonModeEndsTheMonitorSixtyVirtualSecondsAfterAllAreFinal) {
  // The script has no Close, so the monitor can end only by its own timer.
  Script("on Call id=1 do exe Balloon 1\n");
  // With the virtual clock the 60 seconds do not have to pass in real time.
  Monitor monitor(MakeJob(10, 0x1000, {6, 6}), true);
  ASSERT_TRUE(monitor.Started());
  ASSERT_EQ(0, monitor.Wait()) << Log();
  const std::string log = Log();
  const size_t balloon = log.find("Balloon \"2 of 2 faxes sent.\" tick=");
  ASSERT_NE(std::string::npos, balloon) << log;
  EXPECT_NE(std::string::npos, log.find("Status close")) << log;
  // Both ticks are printed by the monitor process and come from the same clock, so their
  // difference is the time between the summary and the end.
  const unsigned long balloonTick = std::stoul(log.substr(balloon + std::strlen("Balloon \"2 of 2 faxes sent.\" tick=")));
  const std::string out = monitor.Output();
  const size_t end = out.find("end tick=");
  ASSERT_NE(std::string::npos, end) << out;
  const unsigned long endTick = std::stoul(out.substr(end + std::strlen("end tick=")));
  // Not before 60 s after the summary (the exact boundary is the state's test: the monitor's winding down lets
  // virtual time run on while its last thread works).
  EXPECT_GT(endTick - balloonTick, 60000u) << out;
}

TEST_F(StatusMonitorTest, AJobPublishedWhileTheMonitorClosesGetsAMonitorOfItsOwn) {
  Script("on Call id=1 do exe WaitEntry 21 0 ; exe Close\n");
  // Held by pointer so that the test can let the list go in the middle, at the moment it chooses.
  auto closing = std::make_unique<ZuDovecastStatus::CDovecastStatusState>();
  closing->Init(u"Fax", MakeJob(20, 0x1000, {6}), nullptr);
  ASSERT_TRUE(closing->HasSharedList());
  closing->MarkClosing();
  Monitor monitor(MakeJob(21, 0x2000, {6}));
  ASSERT_TRUE(monitor.Started());
  // The new process must not hand its job to the closing list; it waits for that list to go.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  {
    // The scope ends this channel before the closing state is released, so the test keeps no
    // channel of its own on the list.
    CFaxStatusNotification channel(u"Fax");
    ASSERT_TRUE(channel.ReadFromSharedMemory());
    channel.UnlockSharedMemory();
    ASSERT_EQ(1u, channel.GetJobList().size());
    EXPECT_EQ(20u, channel.GetJobList()[0].m_dwJobId);
  }
  // Releases the old list. Only now can the waiting process create its own and show job 21, which
  // the script needs to finish.
  closing.reset();
  ASSERT_EQ(0, monitor.Wait()) << Log();
  EXPECT_NE(std::string::npos, Log().find("exe WaitEntry 21 0 -> shown")) << Log();
}

TEST_F(StatusMonitorTest, ACancelTheComputerCannotCarryOutShowsTheFrontPanelNotice) {
  // No recipient was made cancellable, so Cancel can only raise the notice. The job is still being
  // sent, hence the forced Shutdown 1, which needs no answer about unsent faxes.
  Script("on Call id=1 do exe WaitEntry 30 0 ; exe Mark 30 0 ; exe Cancel ; exe Shutdown 1 ; exe Close\n");
  Monitor monitor(MakeJob(30, 0x1000, {3}));
  ASSERT_TRUE(monitor.Started());
  ASSERT_EQ(0, monitor.Wait()) << Log();
  const std::string log = Log();
  const size_t notice = log.find("Message 3305 \"This job was sucessfully posted to the printer");
  ASSERT_NE(std::string::npos, notice) << log;
  // The search starts one character behind the first hit and so finds only a second notice.
  EXPECT_EQ(std::string::npos, log.find("Message 3305", notice + 1)) << "one notice for one refused cancel";
  EXPECT_NE(std::string::npos, log.find("exe Shutdown 1 -> true")) << log;
}

TEST_F(StatusMonitorTest, TheCmdOptionEndsTheMonitorWithoutItsWindow) {
  Script("");
  std::u16string text;
  MakeJob(31, 0x1000, {2}).Serialize(text);
  const zu::testing::ToolOutcome run =
      zu::testing::RunTool(ZU_STATUS_MONITOR_HOST, {zu::ToUtf8(text) + " /cmd Align"});
  EXPECT_EQ(0, run.exit) << run.err;
  const std::string log = Log();
  // The user interface is loaded and its startup begins, but the features call that would end a
  // normal run is absent.
  EXPECT_NE(std::string::npos, log.find("BeginStartup")) << log;
  EXPECT_EQ(std::string::npos, log.find("Call features")) << "no final call: " << log;
}

// Counts matches by searching again one character behind each hit.
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_F(StatusMonitorTest, TwoMonitorsStartingAtOnceMakeOne) {
  // Either process may win, so the script waits for both jobs and works for whichever one runs it.
  // The loser must hand over its job before it ends, or the winner would wait in vain.
  Script("on Call id=1 do exe WaitEntry 40 0 ; exe WaitEntry 41 0 ; exe Close\n");
  Monitor a(MakeJob(40, 0x1000, {6}));
  Monitor b(MakeJob(41, 0x2000, {6}));
  ASSERT_TRUE(a.Started() && b.Started());
  EXPECT_EQ(0, a.Wait());
  EXPECT_EQ(0, b.Wait());
  const std::string log = Log();
  EXPECT_EQ(1u, Count(log, "Create name=")) << log;
  EXPECT_NE(std::string::npos, log.find("exe WaitEntry 41 0 -> shown")) << log;
  EXPECT_NE(std::string::npos, log.find("exe WaitEntry 40 0 -> shown")) << log;
}

TEST_F(StatusMonitorTest, AnotherQueueOfTheSameDeviceVisitsTheBlockAndShowsItsOwnWindow) {
  zu::spool::testing::AddPrinterNamed(u"Fax 2");
  SetText(u"DovecastStatusUI", u"DovecastStatusUI.dll", u"Fax 2");
  // The same application name as on "Fax" means the same block and mutex name, while the shared
  // job list belongs to each queue.
  SetText(u"AssociatedPrintDriverName", u"ABC123:NW", u"Fax 2");
  // Without a Close the first monitor stays open for the whole test; its destructor ends it.
  Script("on Call id=1 do exe Window 0x77 ; exe WaitEntry 50 0\n");
  Monitor first(MakeJob(50, 0x1000, {6}));
  ASSERT_TRUE(first.Started());
  // The window 0x77 is reported before this entry is waited for, so it is registered by the time
  // the block is changed.
  ASSERT_TRUE(WaitForLog("exe WaitEntry 50 0 -> shown")) << Log();
  HANDLE block = OpenFileMappingW(FILE_MAP_WRITE, FALSE, u"ABC123-NW-DovecastStatus-MapFile");
  ASSERT_NE(nullptr, block);
  auto* view = static_cast<BYTE*>(MapViewOfFile(block, FILE_MAP_WRITE, 0, 0, 0));
  ASSERT_NE(nullptr, view);
  // Leaves traces in the request and text fields, so that the zeros found later must have been
  // written by the second monitor's visit.
  view[ZuDovecastStatus::kInstanceRequestOffset] = 5;
  view[ZuDovecastStatus::kInstanceTextOffset] = 'x';

  // The second queue's monitor has a script of its own.
  const std::string secondScript = zu::testing::MakeTempDir("ui2") + "/second.script";
  // The second script names the first one's log, so the lines of both monitors can be counted in
  // one place.
  std::ofstream(secondScript) << "log " << m_log << "\non Call id=1 do exe WaitEntry 51 0 ; exe Close\n";
  // The first monitor is already running and keeps the old value; only the second gets this
  // script.
  setenv("ZU_UI_SCRIPT_DovecastStatusUI", secondScript.c_str(), 1);
  Monitor second(MakeJob(51, 0x2000, {6}, u"Fax 2"));
  ASSERT_TRUE(second.Started());
  EXPECT_EQ(0, second.Wait()) << Log();
  const std::string log = Log();
  EXPECT_EQ(2u, Count(log, "Create name=\"ABC123:NW\"")) << log;
  EXPECT_NE(std::string::npos, log.find("exe WaitEntry 51 0 -> shown")) << "its own window: " << log;
  EXPECT_EQ(0, view[ZuDovecastStatus::kInstanceRequestOffset]) << "request word cleared";
  EXPECT_EQ(0, view[ZuDovecastStatus::kInstanceTextOffset]) << "request text cleared";
  // The handle 0x77 fits into its lowest byte, which comes first on a little-endian machine, so
  // one byte is enough to compare.
  EXPECT_EQ(0x77, view[ZuDovecastStatus::kInstanceWindowOffset]) << "the first monitor stays registered";
  UnmapViewOfFile(view);
  CloseHandle(block);
}

TEST_F(StatusMonitorTest, NoApplicationNameNoMonitor) {
  SetText(u"AssociatedPrintDriverName", u"");
  Script("");
  const zu::testing::ToolOutcome run = zu::testing::RunTool(ZU_STATUS_MONITOR_HOST, {JobText(MakeJob(11, 0x1000, {2}))});
  // The process ends with code 0: having no application name is a quiet end and not an error.
  EXPECT_EQ(0, run.exit) << run.err;
  EXPECT_EQ("", Log()) << "no user interface was loaded";
}

// The host's usage: --help is no job text.
TEST(StatusMonitorHostTest, HelpIsUsageAndNoJob) {
  const zu::testing::ToolOutcome help = zu::testing::RunTool(ZU_STATUS_MONITOR_HOST, {"--help"});
  EXPECT_EQ(help.exit, 0);
  EXPECT_NE(help.out.find("usage: zu_status_monitor_host [--virtual-clock] JOBTEXT"), std::string::npos) << help.out;
  // The digit in the pattern matters: only a line with a real tick counts as a sign that a monitor
  // ran.
  EXPECT_FALSE(std::regex_search(help.out, std::regex("end tick=[0-9]"))) << "no monitor ran";
  // Three wrong calls: no argument at all, an unknown option, and one argument too many after a
  // valid option. Each gives exit code 2 with the usage on the error stream, whereas --help prints
  // it to standard output and exits with 0.
  for (const std::vector<std::string>& bad :
       std::vector<std::vector<std::string>>{{}, {"--bogus", "text"}, {"--virtual-clock", "a", "b"}}) {
    const zu::testing::ToolOutcome r = zu::testing::RunTool(ZU_STATUS_MONITOR_HOST, bad);
    EXPECT_EQ(r.exit, 2) << r.out;
    EXPECT_NE(r.err.find("usage: zu_status_monitor_host"), std::string::npos) << r.err;
  }
}

}  // namespace
