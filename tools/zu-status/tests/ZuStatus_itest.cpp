// The built tool against a status channel that the test process holds as its monitor.
#include <gtest/gtest.h>

#include <string>

#include "platform/kernel/Kernel.h"
#include "platform/testing/SpoolTestUtil.h"
#include "platform/testing/RunTool.h"
#include "printpath/statuslib/DovecastStatusNotification.h"

namespace {

using namespace ZuDovecastBusinessLogicLib;

// Plays the status monitor inside the test process and judges the built tool by its exit code and
// its two output streams. The first test fills the shared memory with one job and signals the
// update event before the tool starts, then looks at the event after both runs. The second test
// covers runs that must fail.
TEST(ZuStatusToolTest, PrintsTheListAndLeavesTheUpdateEventToTheMonitor) {
  ZuDovecastStatus::CFaxStatusNotification monitor(u"Corvo Fax");
  ASSERT_TRUE(monitor.CreateSharedMemory());
  CDovecastSettingsInfo job;
  job.m_dwJobId = 31;
  job.m_dwCreationTick = 777;
  job.m_wsDocumentName = u"Quarterly report";
  RecipientState r;
  r.m_nStatus = kStatusSent;
  r.m_wsName = u"Ann";
  r.m_wsFaxNumber = u"555-0100";
  job.m_vRecipients.push_back(r);
  ASSERT_TRUE(monitor.LockSharedMemory());
  monitor.SetFaxJob(job);
  ASSERT_TRUE(monitor.WriteToSharedMemory());
  ASSERT_TRUE(monitor.SetUpdateEvent());

  const zu::testing::ToolOutcome once = zu::testing::RunTool(ZU_STATUS_TOOL, {"--once", "Corvo Fax"});
  EXPECT_EQ(once.exit, 0) << once.err;
  EXPECT_NE(once.out.find("1 job(s)\njob 31 tick 777 \"Quarterly report\"\n"), std::string::npos) << once.out;
  EXPECT_NE(once.out.find("\"Ann\" 555-0100"), std::string::npos) << once.out;
  // A single polling pass must print exactly what --once printed, since the job stays the same in
  // between.
  const zu::testing::ToolOutcome polled =
      zu::testing::RunTool(ZU_STATUS_TOOL, {"--interval", "1", "--count", "1", "Corvo Fax"});
  EXPECT_EQ(polled.out, once.out);

  HANDLE update = OpenEventW(SYNCHRONIZE, FALSE, u"Local\\Corvo Fax Status Event");
  ASSERT_NE(update, nullptr);
  // With a zero timeout this only samples the event: had either run used up the signal, the result
  // would be WAIT_TIMEOUT.
  EXPECT_EQ(WaitForSingleObject(update, 0), WAIT_OBJECT_0) << "the monitor's wake-up is still there";
  CloseHandle(update);
}

TEST(ZuStatusToolTest, Failures) {
  // Exit code 1 goes with a missing printer or monitor, 2 with a command line the tool rejects.
  struct Case {
    std::vector<std::string> args;
    int exit;
    const char* message;
  } cases[] = {
      {{"--once", "No Monitor Fax"}, 1, "no status monitor runs for No Monitor Fax"},
      {{"--once", "No Such Fax"}, 1, "there is no printer \"No Such Fax\""},
      {{}, 2, "no printer named"},
      {{"--interval", "soon", "Fax"}, 2, "--interval needs a number"},
      {{"--bogus", "Fax"}, 2, "unknown argument --bogus"},
  };
  // Lets the first case get past the printer lookup and fail on the missing monitor; "No Such Fax"
  // is not added, so it fails on the lookup.
  zu::spool::testing::AddPrinterNamed(u"No Monitor Fax");
  for (const Case& c : cases) {
    const zu::testing::ToolOutcome outcome = zu::testing::RunTool(ZU_STATUS_TOOL, c.args);
    EXPECT_EQ(outcome.exit, c.exit) << c.message;
    EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
  }
  EXPECT_EQ(zu::testing::RunTool(ZU_STATUS_TOOL, {"--help"}).exit, 0);
}

}  // namespace
