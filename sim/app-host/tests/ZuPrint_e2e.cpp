// One command prints a document to a fax queue: zu-print runs the user-interface plug-in's events around the
// spooled document, the status monitor starts through rundll32, zu-unidrv plays the job through the rendering
// plug-in, and the fax goes to the scripted fax service; the monitor shows it sent and closes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "platform/kernel/Kernel.h"
#include "platform/spooler/SpoolAdmin.h"
#include "platform/testing/SpoolTestUtil.h"
#include "platform/testing/FreshSpooler.h"
#include "platform/testing/RunTool.h"
#include "platform/testing/TestRoot.h"

namespace {

// The tests run zu-print and zu-unidrv as child processes and judge them by exit code, printed
// text and the files they leave behind. Each one first adds the queue "Fax" where it needs one,
// writes small script files into a fresh directory and points environment variables at them, and
// only then starts the tool. The status monitor outlives zu-print, so its side is read by polling
// status.log until a line appears or a deadline passes. The two fixtures share this preparation
// and end leftover processes in TearDown.
const bool kFreshSpooler = zu::testing::InstallFreshSpoolerPerTest();

// The terminating NUL is stored with the text, so u"1" becomes 4 bytes. A failed assertion leaves
// only this helper; the calling test goes on.
void SetText(const std::u16string& value, const std::u16string& text) {
  std::vector<BYTE> data(reinterpret_cast<const BYTE*>(text.c_str()),
                         reinterpret_cast<const BYTE*>(text.c_str() + text.size() + 1));
  ASSERT_EQ(zu::spool::SetPrinterData(u"Fax", u"PrinterDriverData", value, REG_SZ, data), ERROR_SUCCESS);
}

// A white 1728 x 300 page with a black block.
void WritePage(const std::string& path, int top) {
  // The block covers rows top to top + 49 and columns 100 to 599, so top may be at most 250. With
  // top 200 the last black row is 249.
  const int w = 1728, h = 300;
  std::string rows(static_cast<size_t>(w) * h * 3, '\xFF');
  // Three bytes replace three at offset (y * w + x) * 3, so the raster keeps its 1728 * 300 * 3 =
  // 1555200 bytes, as the P6 header promises.
  for (int y = top; y < top + 50; ++y)
    for (int x = 100; x < 600; ++x) rows.replace((static_cast<size_t>(y) * w + x) * 3, 3, 3, '\0');
  // The stream is a temporary: it is flushed and closed at the end of the statement, so a tool
  // started afterwards finds the whole file. The scripts below are written the same way.
  std::ofstream(path, std::ios::binary) << "P6\n" << w << " " << h << "\n255\n" << rows;
}

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(ZuPrintEndToEnd, ADocumentIsFaxedAndTheMonitorShowsItSent) {
  zu::spool::testing::AddPrinterNamed(u"Fax");
  SetText(u"AssociatedPrintDriverName", u"ABC123:NW");
  SetText(u"KeepJobFiles", u"1");
  const std::string dir = zu::testing::MakeTempDir("e2e files");
  const std::string calls = dir + "/calls.txt";
  std::ofstream(dir + "/fax.script") << "station Demo 5550100\ncalls " << calls << "\n";
  // This has to be set before RunTool, since the script reaches the tools only through the
  // environment.
  setenv("ZU_FAX_SCRIPT", (dir + "/fax.script").c_str(), 1);
  // The job is the spooler's first: the window closes once its recipient is sent (or after 30 s without).
  std::ofstream(dir + "/status.script")
      << "args Call : uint\non Call id=1 do exe Console 0 ; exe WaitEntry 1 0 6 ; exe Close\n";
  setenv("ZU_UI_SCRIPT_DovecastStatusUI", (dir + "/status.script").c_str(), 1);
  std::ofstream(dir + "/dialog.script") << "device 127.0.0.7:NW\n";
  WritePage(dir + "/page1.ppm", 40);
  WritePage(dir + "/page2.ppm", 200);

  // The pages come last on the command line, after every option. Everything after "--unidrv-arg"
  // or "--module" is paired with the option before it, so the order inside a pair matters.
  const zu::testing::ToolOutcome run = zu::testing::RunTool(
      ZU_PRINT, {"-d", "Fax", "--to", "5551234", "--dialog-script", dir + "/dialog.script", "--reset-dc", "--module",
                 ZU_RENDER_PLUGIN_PROBE, "--unidrv-arg", "--show-job-folder", "--rundll32", ZU_RUNDLL32,
                 dir + "/page1.ppm", dir + "/page2.ppm"});
  ASSERT_EQ(run.exit, 0) << run.out << run.err;
  EXPECT_TRUE(Has(run.out, "job 1 on \"Fax\"")) << run.out;
  // The escape number is looked for in the rendering host's part of the output, which shows that
  // the settings written at print time were read back out of the job.
  EXPECT_TRUE(Has(run.out, "Escape 102451")) << "the settings reached the rendering side";
  EXPECT_TRUE(Has(run.out, "pages: 2")) << run.out;
  EXPECT_TRUE(Has(run.out, "job folder: CL2PG001.bmp") && Has(run.out, " CL2PG002.bmp")) << "the pages captured";
  EXPECT_TRUE(Has(run.out, "result: TRUE")) << run.out;
  EXPECT_TRUE(Has(run.out, "zu-unidrv: exit 0")) << run.out;
  // One line per change of the recipient's state, the last one its outcome.
  EXPECT_TRUE(Has(run.out, "recipient 1 5551234: queued\n")) << run.out;
  // The newline in the pattern makes "sent" the whole state, so a longer state that begins with it
  // would not match. Only presence is tested here, not the order of the two lines.
  EXPECT_TRUE(Has(run.out, "recipient 1 5551234: sent\n")) << run.out;
  EXPECT_EQ(run.err, "");
  // The calls file records what reached the scripted fax service, which is evidence independent of
  // what zu-print says about itself.
  const std::string sent = zu::testing::ReadWholeFile(calls);
  EXPECT_TRUE(Has(sent, "set_FaxTxPhoneNumber 5551234 0")) << sent;
  EXPECT_TRUE(Has(sent, "SendFaxPageImage")) << sent;

  // RunTool has returned, but the monitor may still be showing its window. Its log is read again
  // every 50 ms, and after 60 s the checks below fail with the last text read.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  std::string log;
  while (std::chrono::steady_clock::now() < until && !Has(log, "Window closed")) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    log = zu::testing::ReadWholeFile(dir + "/status.log");
  }
  // The log counts recipients from 0 while zu-print's output counts from 1, so recipient=0 here is
  // "recipient 1" above.
  EXPECT_TRUE(Has(log, "job=1 recipient=0") && Has(log, "status=\"Sent\"")) << log;
  EXPECT_TRUE(Has(log, "exe WaitEntry 1 0 6 -> shown")) << log;
  EXPECT_TRUE(Has(log, "Window closed")) << log;
}

// zu-print's outcome is its recipients' (the driver core's waits pass at once on its virtual clock).
class ZuPrintOutcome : public ::testing::Test {
 protected:
  void SetUp() override {
    zu::spool::testing::AddPrinterNamed(u"Fax");
    SetText(u"AssociatedPrintDriverName", u"ABC123:NW");
    m_dir = zu::testing::MakeTempDir("outcome files");
    std::ofstream(m_dir + "/dialog.script") << "device 127.0.0.7:NW\n";
    WritePage(m_dir + "/page.ppm", 40);
    // A monitor with nothing left to do then closes after one second. The pipe test sets a longer
    // time after this, which replaces the value.
    setenv("ZU_STATUS_UI_IDLE_SECONDS", "1", 1);
  }
  // zu-print can end before the monitor it started, so a process may still be running when the
  // test body is over.
  void TearDown() override { zu::testing::EndProcessesOfRoot(); }
  // Call this before running the tool. Empty lines give an empty script, which leaves the fax
  // service at its default behaviour; the pipe test relies on that for a successful fax.
  void FaxScript(const std::string& lines) {
    std::ofstream(m_dir + "/fax.script") << lines;
    setenv("ZU_FAX_SCRIPT", (m_dir + "/fax.script").c_str(), 1);
  }
  // The extra arguments go in front of the page, which must stay last. No recipient is included,
  // so the caller has to pass "--to" itself.
  std::vector<std::string> Args(const std::vector<std::string>& more) const {
    std::vector<std::string> args = {"-d", "Fax", "--dialog-script", m_dir + "/dialog.script", "--module",
                                     ZU_RENDER_PLUGIN_PROBE, "--unidrv-arg", "--virtual-clock"};
    args.insert(args.end(), more.begin(), more.end());
    args.push_back(m_dir + "/page.ppm");
    return args;
  }
  std::string m_dir;
};

// The script makes SendFaxPageImage answer 0x80004005 (E_FAIL) by default, so no attempt can get
// through. The state goes to standard output and the reason for the exit code to standard error.
TEST_F(ZuPrintOutcome, ARecipientThatFailsEveryAttemptMakesItExitOneWithItsNumberAndState) {
  FaxScript("default SendFaxPageImage 0x80004005\n");
  std::vector<std::string> more = {"--rundll32", ZU_RUNDLL32, "--to", "5551234"};
  const zu::testing::ToolOutcome run = zu::testing::RunTool(ZU_PRINT, Args(more));
  EXPECT_EQ(run.exit, 1) << run.out << run.err;
  EXPECT_TRUE(Has(run.out, "recipient 1 5551234: failed")) << run.out;
  EXPECT_TRUE(Has(run.err, "zu-print: 5551234 not sent: failed")) << run.err;
}

// /bin/true in the runner's place starts and exits with 0 but never becomes a monitor. A
// successful launch is therefore not enough to count as sent, and both recipients get their own
// error line under a single exit code of 1.
TEST_F(ZuPrintOutcome, WithoutAStatusMonitorNothingCountsAsSent) {
  FaxScript("");
  const zu::testing::ToolOutcome run =
      zu::testing::RunTool(ZU_PRINT, Args({"--rundll32", "/bin/true", "--to", "5551234", "--to", "5557654"}));
  EXPECT_EQ(run.exit, 1) << run.out << run.err;
  EXPECT_TRUE(Has(run.err, "zu-print: 5551234 not sent: no status monitor took the job")) << run.err;
  EXPECT_TRUE(Has(run.err, "zu-print: 5557654 not sent: no status monitor took the job")) << run.err;
}

// No printer is added here. The ten-second bound tells a direct refusal from one that comes after
// waiting or retrying.
TEST(ZuUnidrvOutcome, APrinterTheSpoolerDoesNotHaveIsRefusedAtOnce) {
  const auto started = std::chrono::steady_clock::now();
  const zu::testing::ToolOutcome run = zu::testing::RunTool(ZU_UNIDRV, {"--printer", "NoSuch", "--probe"});
  EXPECT_EQ(run.exit, 1) << run.out << run.err;
  EXPECT_TRUE(Has(run.err, "zu-unidrv: the spooler has no printer \"NoSuch\"")) << run.err;
  EXPECT_TRUE(Has(run.out, "result: FALSE")) << run.out;
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
}

// zu-print's standard output read through a pipe, as `zu-print ... | cat` does: it ends when zu-print does,
// though the status monitor it started stays on (for its idle time) after the fax is sent.
TEST_F(ZuPrintOutcome, APipeOnItsOutputEndsWithItAndTheMonitorEndsByItself) {
  FaxScript("");
  // Six seconds keep the monitor alive well past the end of zu-print; with the fixture's one
  // second it could be gone before the checks look for it.
  setenv("ZU_STATUS_UI_IDLE_SECONDS", "6", 1);
  setenv("ZU_UI_SCRIPT_DovecastStatusUI", (m_dir + "/status.script").c_str(), 1);
  // The script has no "exe Close", so only the idle time can end this monitor.
  std::ofstream(m_dir + "/status.script") << "args Call : uint\non Call id=1 do exe Console 0\n";
  std::vector<std::string> args = Args({"--rundll32", ZU_RUNDLL32, "--to", "5551234"});
  args.insert(args.begin(), ZU_PRINT);
  // The pointers refer to the strings inside args, so args must not change from here until the
  // spawn. The list ends with a null pointer, as posix_spawn requires.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int out[2];
  // With O_CLOEXEC the child keeps just the copy that dup2 puts on descriptor 1. An extra write
  // end passed on to a longer-lived process would hold back the end of file this test measures.
  ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, ZU_PRINT, &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  // The read loop sees the end of file only when no write end is open, and that includes the one
  // in this process.
  close(out[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
  // The time is taken as soon as the pipe ends and before the wait for the process, because the
  // last check measures from this moment to the monitor's closing.
  const auto eof = std::chrono::steady_clock::now();
  close(out[0]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text;
  EXPECT_TRUE(Has(text, "recipient 1 5551234: sent")) << text;
  const std::string log = m_dir + "/status.log";
  EXPECT_FALSE(Has(zu::testing::ReadWholeFile(log), "Window closed")) << "the monitor was still there at the end";
  // The monitor closes itself once its idle time has passed with every job over.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < until && !Has(zu::testing::ReadWholeFile(log), "Window closed"))
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const std::string shown = zu::testing::ReadWholeFile(log);
  EXPECT_TRUE(Has(shown, "Window idle\n") && Has(shown, "Window closed")) << shown;
  // With an idle time of 6 s, at least 4 s must lie between the two, which leaves 2 s for delays.
  // Had the monitor held the pipe, both would end together and the difference would be near zero.
  EXPECT_GE(std::chrono::steady_clock::now() - eof, std::chrono::seconds(4)) << "the pipe ended before the monitor";
}

// The status monitor through zu-print: jobs printed while it runs join it; the user's cancel in its window ends
// the recipient cancelled and the sender sends nothing; a retry does nothing.
class MonitorThroughZuPrint : public ::testing::Test {
 protected:
  // The variable already names status.script, but the file does not exist yet. A test has to call
  // Script before its first Print.
  void SetUp() override {
    zu::spool::testing::AddPrinterNamed(u"Fax");
    SetText(u"AssociatedPrintDriverName", u"ABC123:NW");
    m_dir = zu::testing::MakeTempDir("monitor files");
    m_calls = m_dir + "/calls.txt";
    std::ofstream(m_dir + "/fax.script") << "calls " << m_calls << "\n";
    setenv("ZU_FAX_SCRIPT", (m_dir + "/fax.script").c_str(), 1);
    setenv("ZU_UI_SCRIPT_DovecastStatusUI", (m_dir + "/status.script").c_str(), 1);
    std::ofstream(m_dir + "/dialog.script") << "device 127.0.0.7:NW\n";
    WritePage(m_dir + "/page.ppm", 40);
  }
  void TearDown() override { zu::testing::EndProcessesOfRoot(); }
  void Script(const std::string& steps) {
    std::ofstream(m_dir + "/status.script") << "args Call : uint\non Call id=1 do exe Console 0 ; " << steps << "\n";
  }
  // With spoolOnly the job stays in the spooler without being played, so a test can act in the
  // monitor first and run zu-unidrv on the job later.
  zu::testing::ToolOutcome Print(const std::string& number, bool spoolOnly) {
    std::vector<std::string> args = {"-d", "Fax", "--to", number, "--dialog-script", m_dir + "/dialog.script",
                                     "--module", ZU_RENDER_PLUGIN_PROBE, "--rundll32", ZU_RUNDLL32};
    if (spoolOnly) args.push_back("--spool-only");
    args.push_back(m_dir + "/page.ppm");
    return zu::testing::RunTool(ZU_PRINT, args);
  }
  std::string Log() const { return zu::testing::ReadWholeFile(m_dir + "/status.log"); }
  // A timeout returns false instead of failing, so the caller can assert and print the log it has
  // by then.
  bool WaitForLog(const std::string& text) const {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < until) {
      if (Has(Log(), text)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  std::string m_dir, m_calls;
};

// The script waits for job 1, then for job 2, and then closes. The second print starts only after
// job 1 has been shown, so a running monitor is certain to be there for it to join.
TEST_F(MonitorThroughZuPrint, ASecondJobJoinsTheRunningMonitor) {
  Script("exe Window 0x1234 ; exe WaitEntry 1 0 ; exe WaitEntry 2 0 ; exe Close");
  const zu::testing::ToolOutcome first = Print("111", true);
  ASSERT_EQ(first.exit, 0) << first.err;
  ASSERT_TRUE(WaitForLog("exe WaitEntry 1 0 -> shown")) << Log();
  // The single-instance block names the window the first monitor's user interface reported.
  HANDLE block = OpenFileMappingW(FILE_MAP_READ, FALSE, u"ABC123-NW-DovecastStatus-MapFile");
  ASSERT_NE(block, nullptr);
  const auto* view = static_cast<const BYTE*>(MapViewOfFile(block, FILE_MAP_READ, 0, 0, 0));
  ASSERT_NE(view, nullptr);
  // The window is the first eight bytes of the block. The monitor is still waiting for job 2 at
  // this point, so the value belongs to a live instance.
  ULONGLONG window = 0;
  std::memcpy(&window, view, sizeof window);
  EXPECT_EQ(window, 0x1234u);
  UnmapViewOfFile(view);
  CloseHandle(block);

  const zu::testing::ToolOutcome second = Print("222", true);
  ASSERT_EQ(second.exit, 0) << second.err;
  ASSERT_TRUE(WaitForLog("Window closed")) << Log();
  const std::string log = Log();
  EXPECT_TRUE(Has(log, "exe WaitEntry 2 0 -> shown")) << log;
  EXPECT_TRUE(Has(log, "number=\"222\"")) << log;
  // Each "Create name=" in the log stands for one window created, so a second monitor would raise
  // the count to 2 even if it closed quickly.
  size_t monitors = 0;
  for (size_t at = log.find("Create name="); at != std::string::npos; at = log.find("Create name=", at + 1)) ++monitors;
  EXPECT_EQ(monitors, 1u) << "one monitor for the queue: " << log;
}

// The retry comes before the cancel, while the recipient is still waiting, and must leave it
// cancellable. Printing with spoolOnly fixes the order: nothing can have been sent before the
// cancel takes effect.
TEST_F(MonitorThroughZuPrint, ACancelInTheWindowEndsTheRecipientCancelledAndNothingIsSent) {
  Script("exe WaitEntry 1 0 ; exe Mark 1 0 ; exe Retry ; exe Cancel ; exe WaitEntry 1 0 10 ; exe Close");
  const zu::testing::ToolOutcome print = Print("111", true);
  ASSERT_EQ(print.exit, 0) << print.err;
  ASSERT_TRUE(WaitForLog("Window closed")) << Log();
  const std::string log = Log();
  EXPECT_TRUE(Has(log, "exe Retry")) << log;
  EXPECT_TRUE(Has(log, "exe WaitEntry 1 0 10 -> shown")) << log;
  EXPECT_TRUE(Has(log, "number=\"111\" document=\"page.ppm\" status=\"Cancelled\"")) << log;

  // The driver core then gets nothing to send: the cancelled job is not faxed.
  const zu::testing::ToolOutcome play =
      zu::testing::RunTool(ZU_UNIDRV, {"--printer", "Fax", "--job", "1", "--module", ZU_RENDER_PLUGIN_PROBE});
  // Playing the job by hand ends with exit 1 because no fax goes out. The calls file then proves
  // that not even the number was set.
  EXPECT_EQ(play.exit, 1) << play.out << play.err;
  EXPECT_FALSE(Has(zu::testing::ReadWholeFile(m_calls), "set_FaxTxPhoneNumber")) << "nothing was sent";
}

}  // namespace
