/*
 * Runs CDovecastBusinessLogicManager from start to end against a scripted dialog library and
 * checks what it leaves behind. A test sets up a print queue and sometimes a script or a forced
 * failure, then hands a filled settings record to RunLauncher. The outcome is read from the
 * returned HRESULT, the caller's record, the lines the scripted library logged and, in two tests,
 * the module's log file. The queue must be set up before the launch, because the manager does all
 * its work while it is being constructed.
 */
#include "senddialog/launcher/DovecastBusinessLogicManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "devicemanager/devicemanagerlib/DeviceManagerTesting.h"
#include "foundation/testing/LogTestSupport.h"
#include "foundation/utils/PathUtils.h"
#include "foundation/utils/SxSConfig.h"
#include "platform/com/Apartment.h"
#include "platform/com/ComTypes.h"
#include "platform/file/PathMap.h"
#include "senddialog/queuepicker/PrintQueueSelectionMediator.h"
#include "senddialog/testing/DialogTestSupport.h"

namespace ZuDovecastBusinessLogicLib {
namespace {

using dialogtest::InOrder;
using dialogtest::Joined;
using dialogtest::kQueue;
using dialogtest::UIScript;

// The launcher as the user-interface plug-in runs it: on a thread of its own.
HRESULT RunLauncher(const std::u16string& wsPrinter, CDovecastSettingsInfo& settings, std::u16string* pDeviceID = nullptr,
                    bool bComTaken = false) {
  // No test here expects S_FALSE, so a worker that ended without storing a result would show up as
  // a mismatch.
  HRESULT hr = S_FALSE;
  std::thread worker([&] {
    // Puts the thread in the multithreaded apartment first. COM then answers a later request for a
    // single-threaded apartment on this thread with RPC_E_CHANGED_MODE.
    if (bComTaken) CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    CDovecastBusinessLogicManager manager(wsPrinter, settings);
    hr = manager.GetResult();
    if (pDeviceID) *pDeviceID = manager.GetDeviceID();
    if (bComTaken) CoUninitialize();
  });
  // The lambda writes to hr, settings and pDeviceID by reference, so they may be read only after
  // the join.
  worker.join();
  return hr;
}

// The colour, contrast and resolution differ from the starting values 0, 4 and 0, and the device
// id is one no queue has. A reset and an untouched record can therefore be told apart field by
// field.
CDovecastSettingsInfo CallersRecord() {
  CDovecastSettingsInfo settings;
  settings.m_bColor = 1;
  settings.m_nContrastIndex = 7;
  settings.m_nResolutionIndex = 3;
  settings.m_wsDocumentName = u"Quarterly report";
  settings.m_wsDeviceId = u"before";
  return settings;
}

// The document name is checked against the caller's text because it is the one field here that
// must survive the reset.
void ExpectStartingValues(const CDovecastSettingsInfo& settings, const std::u16string& wsDeviceID) {
  EXPECT_EQ(settings.m_bColor, 0);
  EXPECT_EQ(settings.m_nContrastIndex, 4);
  EXPECT_EQ(settings.m_nResolutionIndex, 0);
  EXPECT_EQ(settings.m_wsDeviceId, wsDeviceID) << zu::ToUtf8(settings.m_wsDeviceId);
  EXPECT_EQ(settings.m_wsDocumentName, u"Quarterly report");
}

class LauncherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZuQueuePickerDlg::testing::Reset();
    ZuDeviceManager::testing::ResetLibrary();
  }
  // The forced device manager failure and the environment variable belong to the process, not to
  // the fixture. Left in place, they would carry over into the tests that run later.
  void TearDown() override {
    testing::SetDeviceManagerSource(nullptr, nullptr);
    ZuDeviceManager::testing::FailInitialization(S_OK);
    unsetenv("ZU_TOKEN_GROUPS");
  }

  // GoogleTest builds a new fixture object for each test, so the script is in place before SetUp
  // and a test can replace it with Write before the launch.
  UIScript m_dialog{"DovecastDialogUI", "args Call id=1 : uint\n"};
};

TEST_F(LauncherTest, AQueueNamingItsDeviceRunsTheDialogOnAFreshCopyAndCopiesItBack) {
  dialogtest::AddNetworkFaxQueue();
  CDovecastSettingsInfo settings = CallersRecord();
  std::u16string wsDeviceID;
  EXPECT_EQ(RunLauncher(kQueue, settings, &wsDeviceID), S_OK);
  EXPECT_EQ(wsDeviceID, u"CN12345:NW");
  ExpectStartingValues(settings, u"CN12345:NW");
  EXPECT_EQ(settings.m_bJobCancel, 1) << "the script's dialog closes without Send: the job is cancelled";
  EXPECT_EQ(ZuQueuePickerDlg::testing::RunCount(), 0) << "no picker";

  const std::vector<std::string> lines = m_dialog.Lines();
  // Create has to be logged before BeginStartup, which also puts BeginStartup at index 1 or later.
  // The loop below relies on this, since it uses 0 for "not found".
  EXPECT_TRUE(InOrder(lines, {"Create name=\"CN12345:NW\" app=\"DovecastDialog\"", "BeginStartup"})) << Joined(lines);
  // The start-up's progress and its end come between BeginStartup and the dialog.
  size_t begin = 0, progress = 0, end = 0, dialog = 0, destroy = 0;
  // Each start-up step is looked for only once the step before it was found, so nonzero indexes
  // already prove their order. With Create at 0, BeginStartup at 1, OnProgress at 2 and EndStartup
  // at 3, begin, progress and end become 1, 2 and 3. The dialog and Destroy indexes keep the last
  // match and need the explicit comparison.
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] == "BeginStartup" && !begin) begin = i;
    if (begin && !progress && lines[i].rfind("OnProgress", 0) == 0) progress = i;
    if (progress && !end && lines[i] == "EndStartup") end = i;
    if (lines[i] == "Call features 1 : 1033") dialog = i;
    if (lines[i] == "Destroy") destroy = i;
  }
  EXPECT_TRUE(begin && progress && end && dialog > end && destroy > dialog) << Joined(lines);
}

// The queue does have a DeviceInstanceId value here. In the next test the value is missing
// altogether, and the launch ends in E_FAIL.
TEST_F(LauncherTest, AnEmptyDeviceInstanceIdStillSkipsThePicker) {
  dialogtest::AddQueue(kQueue);
  dialogtest::SetPrinterText(kQueue, u"PnPData", u"DeviceInstanceId", u"");
  CDovecastSettingsInfo settings = CallersRecord();
  EXPECT_EQ(RunLauncher(kQueue, settings), S_OK);
  EXPECT_EQ(ZuQueuePickerDlg::testing::RunCount(), 0);
  EXPECT_TRUE(m_dialog.Has("Create name=\"\" app=\"DovecastDialog\"")) << m_dialog.Text();
  ExpectStartingValues(settings, u"");
}

TEST_F(LauncherTest, NoDeviceAndNoAssociatedDriverEndsWithoutAnyDialog) {
  ZuLogging::testing::TestFolder folder;
  // Logging has to be set up before the launch. The module gets the Windows form of the path,
  // while the test reads the same file through its Linux form.
  ZuLogging::testing::Configure(ZuLogging::testing::ModuleKey(u"DovecastBusinessLogicLib"), 0xFFFFFFFF, 0, 15,
                                folder.Windows(u"dialog.log"));
  dialogtest::AddQueue(kQueue);
  CDovecastSettingsInfo settings = CallersRecord();
  EXPECT_EQ(RunLauncher(kQueue, settings), E_FAIL);
  EXPECT_EQ(ZuQueuePickerDlg::testing::RunCount(), 0);
  EXPECT_TRUE(m_dialog.Lines().empty()) << "nothing loaded: " << m_dialog.Text();
  EXPECT_EQ(settings.m_nContrastIndex, 7) << "the record as it came";
  EXPECT_EQ(settings.m_wsDeviceId, u"before");
  const std::string log = ZuLogging::testing::Join(ZuLogging::testing::ReadLines(folder.Linux("dialog.log")));
  EXPECT_NE(log.find("ZuUtils::CPrintUtils::GetPrinterDataValue - Unable to retrieve AssociatedPrintDriverName"),
            std::string::npos)
      << log;
}

// The result is S_OK in both failures, so it can't tell them from a dialog that ran. The empty
// dialog log and the untouched record are what show that nothing happened.
TEST_F(LauncherTest, StartUpFailuresOfComOrTheDeviceManagerKeepResultZeroAndShowNothing) {
  dialogtest::AddNetworkFaxQueue();
  CDovecastSettingsInfo settings = CallersRecord();
  EXPECT_EQ(RunLauncher(kQueue, settings, nullptr, true), S_OK) << "COM taken by another apartment";
  // Set only after the first launch, so that each launch meets one failure. It stays in force
  // until TearDown passes S_OK.
  ZuDeviceManager::testing::FailInitialization(ZuDeviceManager::ZU_E_DM_OUTOFMEMORY);
  EXPECT_EQ(RunLauncher(kQueue, settings), S_OK) << "device manager";
  EXPECT_TRUE(m_dialog.Lines().empty()) << m_dialog.Text();
  EXPECT_EQ(settings.m_nContrastIndex, 7);
  EXPECT_EQ(settings.m_wsDeviceId, u"before");
}

TEST_F(LauncherTest, AFailedMainReportsEFailAndKeepsTheRecordButItsStartingValues) {
  dialogtest::AddNetworkFaxQueue();
  // S-1-5-32-546 is the well-known SID of the built-in Guests group. With it the library is loaded
  // and called, but the call a normal run logs, "features 1 : 1033", doesn't come.
  setenv("ZU_TOKEN_GROUPS", "S-1-5-32-546", 1);
  CDovecastSettingsInfo settings = CallersRecord();
  EXPECT_EQ(RunLauncher(kQueue, settings), E_FAIL);
  EXPECT_TRUE(m_dialog.Has("Call features 6")) << m_dialog.Text();
  EXPECT_FALSE(m_dialog.Has("Call features 1 : 1033"));
  ExpectStartingValues(settings, u"CN12345:NW");
  // The starting values reach the caller's record even though the run fails, while the cancel
  // mark, which a closed dialog sets, doesn't. The two are thus written at different stages.
  EXPECT_EQ(settings.m_bJobCancel, 0) << "not copied back";
}

TEST_F(LauncherTest, CancellingTheDialogMarksTheReturnedRecord) {
  dialogtest::AddNetworkFaxQueue();
  // A dialog that simply closes also sets m_bJobCancel, so the flag alone proves little. Action
  // 111 and the skipped note show that this action ended the dialog before the script was through.
  m_dialog.Write("on Call id=1 do exe HandleAction 98 99 ; note after\n");
  CDovecastSettingsInfo settings = CallersRecord();
  EXPECT_EQ(RunLauncher(kQueue, settings), S_OK);
  EXPECT_EQ(settings.m_bJobCancel, 1);
  EXPECT_TRUE(m_dialog.Has("Action 111")) << m_dialog.Text();
  EXPECT_TRUE(m_dialog.Has("skipped note after")) << m_dialog.Text();
}

// The dialog's library: the device parameter, then the printer data, then the default, always beside the module.
TEST_F(LauncherTest, TheDialogLibraryComesFromTheDeviceThenThePrinterDataThenTheDefault) {
  ZuLogging::testing::TestFolder folder;
  ZuLogging::testing::Configure(ZuLogging::testing::ModuleKey(u"DovecastBusinessLogicLib"), 0xFFFFFFFF, 0, 15,
                                folder.Windows(u"dialog.log"));
  dialogtest::AddNetworkFaxQueue();
  // A library elsewhere that must never be loaded through a name with a path.
  const std::string elsewhere = zu::testing::MakeTempDir("elsewhere");
  // The copy is a working library, so loading it by mistake would succeed and leave lines in the
  // log of "other", which must be empty at the end.
  std::filesystem::copy_file(ZU_QUEUE_PICKER_UI, elsewhere + "/Elsewhere.so");
  UIScript other("Elsewhere");
  const std::u16string wsElsewhere = zu::ToWindowsPath(elsewhere) + u"\\Elsewhere.dll";

  struct Case {
    const char* name;
    std::u16string device, printerData;
    HRESULT hr;
  } cases[] = {
      {"default", u"", u"", S_OK},
      {"printer data", u"", u"DovecastDialogUI.dll", S_OK},
      {"printer data names a missing file", u"", u"Missing.dll", E_FAIL},
      {"device parameter wins", u"DovecastDialogUI.dll", u"Missing.dll", S_OK},
      {"device parameter names a missing file", u"Missing.dll", u"DovecastDialogUI.dll", E_FAIL},
      {"a path in the printer data is no file name", u"", wsElsewhere, S_OK},
      {"a relative path in the device parameter", u"..\\ui\\Missing.dll", u"", S_OK},
  };
  for (const Case& c : cases) {
    // The parameter is written in every case, since the device node outlives the loop and would
    // keep the value of the case before.
    if (!c.device.empty()) {
      ASSERT_EQ(zu::devtree::SetDeviceParameter(dialogtest::kPrinterNode, u"DovecastDialogUI", c.device), 0u);
    } else {
      ASSERT_EQ(zu::devtree::SetDeviceParameter(dialogtest::kPrinterNode, u"DovecastDialogUI", u""), 0u);
    }
    dialogtest::SetPrinterText(kQueue, u"PrinterDriverData", u"DovecastDialogUI", c.printerData);
    m_dialog.Write("");
    // Without this, a Create line from an earlier case would satisfy the check in a case that must
    // fail.
    std::filesystem::remove(m_dialog.LogPath());
    CDovecastSettingsInfo settings = CallersRecord();
    EXPECT_EQ(RunLauncher(kQueue, settings), c.hr) << c.name;
    EXPECT_EQ(m_dialog.Has("Create name=\"CN12345:NW\" app=\"DovecastDialog\""), c.hr == S_OK) << c.name;
    // This holds for the failing cases too, so the starting values and the device id are written
    // before the library is loaded.
    ExpectStartingValues(settings, u"CN12345:NW");
  }
  EXPECT_TRUE(other.Lines().empty()) << other.Text();
  const std::string log = ZuLogging::testing::Join(ZuLogging::testing::ReadLines(folder.Linux("dialog.log")));
  EXPECT_NE(log.find("businessLogic.LoadUI() failed"), std::string::npos) << log;
}

}  // namespace
}  // namespace ZuDovecastBusinessLogicLib
