// The print-queue picker over the simulated spooler, with its scripted user interface.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/testing/LogTestSupport.h"
#include "foundation/winapi/SpoolerApi.h"
#include "platform/base/Utf.h"
#include "platform/base/WinError.h"
#include "platform/file/PathMap.h"
#include "platform/spooler/SpoolCommands.h"
#include "platform/testing/FreshSpooler.h"
#include "platform/testing/TestRoot.h"
#include "senddialog/queuepicker/PrintQueueSelectionMediator.h"

namespace ZuQueuePickerDlg {
namespace {

// Runs the whole picker, from command line to chosen device, against a simulated spooler that
// starts fresh for each test. A test adds queues, writes a script telling the user-interface
// library what to do when called, runs the picker once or more and then checks both the outcome
// and the library's log. The script must exist before the run and stay alive until its log has
// been read. This constant is never read: its initializer installs the fresh spooler before any
// test starts.
[[maybe_unused]] const bool g_freshSpooler = zu::testing::InstallFreshSpoolerPerTest();

// The library finds its script through an environment variable, set here and removed on
// destruction. Only one Script should therefore be alive at a time.
class Script {
 public:
  explicit Script(const std::string& text) : m_path(zu::testing::MakeTempDir("picker ui") + "/picker.script") {
    // The unnamed stream is destroyed at the end of this statement, so the text is on disk before
    // the variable points to it.
    std::ofstream(m_path) << text;
    setenv("ZU_UI_SCRIPT_QueuePickerDlgUI", m_path.c_str(), 1);
  }
  ~Script() { unsetenv("ZU_UI_SCRIPT_QueuePickerDlgUI"); }
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    // Cuts the seven characters of ".script" and adds ".log", so picker.script leads to picker.log
    // beside it. A log that does not exist gives an empty list.
    std::ifstream in(m_path.substr(0, m_path.size() - 7) + ".log");
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  bool Has(const std::string& wanted) const {
    for (const std::string& line : Lines())
      if (line == wanted) return true;
    return false;
  }
  // For entries whose tail varies or does not matter, where Has would need the whole line.
  bool HasPrefix(const std::string& prefix) const {
    for (const std::string& line : Lines())
      if (line.rfind(prefix, 0) == 0) return true;
    return false;
  }
  std::string Text() const {
    std::string all;
    for (const std::string& line : Lines()) all += line + "\n";
    return all;
  }

 private:
  std::string m_path;
};

void AddQueue(const std::u16string& wsName, const std::u16string& wsDriver, const std::u16string& wsPort) {
  zu::spool::PrinterOptions options;
  options.driver = wsDriver;
  options.port = wsPort;
  std::string message;
  // A fatal assertion leaves only this helper, not the calling test, which goes on without the
  // queue.
  ASSERT_EQ(zu::spool::AddPrinterCommand(wsName, options, message), 0u) << message;
}

struct Outcome {
  // The initial values mark steps that were not reached, since 0 would read as success.
  DWORD dwInit = 0xFFFFFFFF, dwLoad = 0xFFFFFFFF, dwRun = 0xFFFFFFFF;
  std::u16string wsSelection;
  size_t nRecords = 0;
};

// Goes through the calls in the order a launcher would, with a new factory and mediator each time,
// so no selection carries over between runs. A failing Init or LoadUI returns early and leaves the
// later fields at their initial values.
Outcome RunPicker(const std::u16string& wsCommandLine, bool bWithUI = true) {
  Outcome outcome;
  CPrintQueueSelectionBusinessLogicFactory factory;
  ZuBusinessLogic::CBusinessLogic* pLogic = factory.GetBusinessLogic();
  pLogic->SetCommandLine(wsCommandLine.c_str());
  outcome.dwInit = pLogic->Init();
  if (outcome.dwInit != 0) return outcome;
  if (bWithUI) {
    outcome.dwLoad = pLogic->LoadUI(u"", zu::ToWindowsPath(ZU_QUEUE_PICKER_UI), true);
    if (outcome.dwLoad != 0) return outcome;
  }
  outcome.dwRun = pLogic->Run(false);
  // Selection and record count are copied before DeInit, because the mediator's Deinit empties its
  // list of instances.
  outcome.wsSelection = factory.GetMediator().GetSelectedPrinter();
  outcome.nRecords = factory.GetMediator().GetInstances().size();
  pLogic->DeInit();
  return outcome;
}

const char16_t kCommandLine[] = u"DOVECAST /printdriver \"fax driver x\"";

// The wanted text is shorter than the driver name and in another case, yet matches one queue of
// the two. The startup calls still reach the library, but no dialog is requested.
TEST(PrintQueueSelection, ASoleMatchIsTakenWithoutADialog) {
  AddQueue(u"Fax A", u"Fax Driver X", u"USB001");
  AddQueue(u"Office", u"Office Printer", u"LPT1:");
  Script ui("");
  const Outcome outcome = RunPicker(u"DOVECAST /printdriver \"fax driver\"");
  EXPECT_EQ(outcome.dwRun, 0u);
  EXPECT_EQ(outcome.nRecords, 1u);
  EXPECT_EQ(outcome.wsSelection, u"USB001:USB");
  EXPECT_TRUE(ui.Has("BeginStartup")) << ui.Text();
  EXPECT_TRUE(ui.Has("EndStartup")) << ui.Text();
  EXPECT_FALSE(ui.HasPrefix("Call")) << ui.Text();
}

// Each case confirms another name in the dialog. "Fax B" gives USB0011:NW, while "fax b" differs
// only in case and selects nothing, as does an empty name.
TEST(PrintQueueSelection, SeveralMatchesAreOfferedAndTheConfirmedNameIsTakenExactly) {
  struct Case {
    const char* chosen;
    std::u16string selection;
  } cases[] = {
      {"Fax B", u"USB0011:NW"},
      {"Fax A", u"USB001:USB"},
      {"fax b", u""},
      {"", u""},
  };
  AddQueue(u"Fax A", u"Fax Driver X", u"USB001");
  AddQueue(u"Fax B", u"FAX DRIVER X (copy)", u"USB0011");
  AddQueue(u"Office", u"Office Printer", u"LPT1:");
  for (const Case& c : cases) {
    Script ui(std::string("on Call id=1 do exe GetInstanceListData ; exe GetInstanceListData ; exe LaunchApp \"") +
              c.chosen + "\"\n");
    const Outcome outcome = RunPicker(kCommandLine);
    EXPECT_EQ(outcome.dwRun, 0u) << c.chosen;
    EXPECT_EQ(outcome.wsSelection, c.selection) << c.chosen;
    EXPECT_TRUE(ui.Has("Call features 1")) << ui.Text();
    EXPECT_TRUE(ui.Has("record \"Fax A\" \"fax driver x\" 1 \"USB\" \"USB001:USB\"")) << ui.Text();
    EXPECT_TRUE(ui.Has("record \"Fax B\" \"fax driver x\" 2 \"NW\" \"USB0011:NW\"")) << ui.Text();
    EXPECT_TRUE(ui.Has("GetSelectedQueueName 512 -> \"" + std::string(c.chosen) + "\"")) << ui.Text();
    // Each matching line adds one. Two lines that both report 2 entries show that the second
    // request did not grow the list to 4.
    int nLists = 0;
    for (const std::string& line : ui.Lines()) nLists += line.rfind("exe GetInstanceListData -> 2 ", 0) == 0;
    EXPECT_EQ(nLists, 2) << "asked twice, the list is replaced, not appended to:\n" << ui.Text();
  }
}

// The script calls back while dialog 6 is open, so the answers of both Show functions are checked
// against an empty list. Its scripted answer, 2, comes out as the result of the run.
TEST(PrintQueueSelection, NoMatchShowsTheNoDevicesDialog) {
  AddQueue(u"Office", u"Office Printer", u"LPT1:");
  Script ui("on Call id=6 do exe ShowNoDevicesDialog ; exe ShowDialog ; exe CloseNoDevicesDlg\nanswer Call id=6 2\n");
  const Outcome outcome = RunPicker(kCommandLine);
  EXPECT_EQ(outcome.dwRun, 2u) << "the dialog's answer";
  EXPECT_EQ(outcome.wsSelection, u"");
  EXPECT_TRUE(ui.Has("Call features 6")) << ui.Text();
  EXPECT_TRUE(ui.Has("exe ShowNoDevicesDialog -> true")) << ui.Text();
  EXPECT_TRUE(ui.Has("exe ShowDialog -> false")) << ui.Text();
  EXPECT_TRUE(ui.Has("CloseNoDevicesDialog")) << ui.Text();
  EXPECT_TRUE(ui.Has("exe CloseNoDevicesDlg -> 0")) << ui.Text();
}

// Error 87 is ERROR_INVALID_PARAMETER, which Init gives for a missing switch and for an empty
// value alike. The last line shows that a dash works as well as a slash.
TEST(PrintQueueSelection, ACommandLineWithoutADriverIsRefused) {
  for (const char16_t* pszLine : {u"DOVECAST", u"DOVECAST /printdriver \"\"", u"DOVECAST /printdriver", u""}) {
    Script ui("");
    EXPECT_EQ(RunPicker(pszLine).dwInit, 87u) << zu::ToUtf8(pszLine);
  }
  EXPECT_EQ(RunPicker(u"DOVECAST -printdriver x").dwInit, 0u);
}

TEST(PrintQueueSelection, AStopEndsTheListingBeforeTheNextQueue) {
  AddQueue(u"Fax A", u"Fax Driver X", u"USB001");
  AddQueue(u"Fax B", u"Fax Driver X", u"USB002");
  AddQueue(u"Fax C", u"Fax Driver X", u"USB003");
  // The second of three steps reports two thirds.
  Script ui("answer OnProgress percent>=60 false\n");
  const Outcome outcome = RunPicker(kCommandLine);
  EXPECT_EQ(outcome.nRecords, 1u) << ui.Text();
  EXPECT_EQ(outcome.wsSelection, u"USB001:USB");
}

// No library is loaded, so the run reports 487, yet the selection is made because a sole match
// needs no dialog.
TEST(PrintQueueSelection, WithoutAUserInterfaceASoleMatchIsStillTaken) {
  AddQueue(u"Fax A", u"Fax Driver X", u"USB001");
  const Outcome outcome = RunPicker(kCommandLine, false);
  EXPECT_EQ(outcome.dwRun, 487u);
  EXPECT_EQ(outcome.wsSelection, u"USB001:USB");
}

TEST(PrintQueueSelection, AMissingResourceGivesNoStream) {
  ZuLogging::testing::TestFolder folder;
  // Logging is directed to a file before the run, as the warning is checked there and not in the
  // library's log.
  ZuLogging::testing::Configure(ZuLogging::testing::ModuleKey(u"QueuePickerDlgLib"), 0xFFFFFFFF, 0, 15,
                                folder.Windows(u"picker.log"));
  // Two matching queues are needed so that dialog 1 opens; with one, the scripted calls would
  // never run.
  AddQueue(u"Fax A", u"Fax Driver X", u"USB001");
  AddQueue(u"Fax B", u"Fax Driver X", u"USB002");
  Script ui(
      "on Call id=1 do exe GetGraphicFromResource NO_SUCH_PICTURE PNG ; exe IsAnotherInstanceRunning ; "
      "exe LaunchInstallPrinter\n");
  RunPicker(kCommandLine);
  EXPECT_TRUE(ui.Has("exe GetGraphicFromResource \"NO_SUCH_PICTURE\" -> null")) << ui.Text();
  EXPECT_TRUE(ui.Has("exe IsAnotherInstanceRunning -> false")) << ui.Text();
  EXPECT_TRUE(ui.Has("exe LaunchInstallPrinter -> 0")) << ui.Text();
  const std::string log = ZuLogging::testing::Join(ZuLogging::testing::ReadLines(folder.Linux("picker.log")));
  EXPECT_NE(log.find("Failed to get NO_SUCH_PICTURE graphic from resource"), std::string::npos) << log;
}

// A spooler whose listing fails with a chosen error on chosen calls.
class FlakySpooler : public ZuWinApi::CSpoolerApi {
 public:
  BOOL EnumPrintersW(DWORD Flags, LPWSTR Name, DWORD Level, LPBYTE pPrinterEnum, DWORD cbBuf, LPDWORD pcbNeeded,
                     LPDWORD pcReturned) override {
    ++nCalls;
    // Only calls with a buffer can fail, so size queries still reach the simulated spooler. Each
    // failure uses up one of nFilledFailures, after which the listing works again.
    if (pPrinterEnum != nullptr && nFilledFailures > 0) {
      --nFilledFailures;
      SetLastError(dwError);
      return FALSE;
    }
    return CSpoolerApi::EnumPrintersW(Flags, Name, Level, pPrinterEnum, cbBuf, pcbNeeded, pcReturned);
  }
  // Counts size queries and listings together, two for each full attempt.
  int nCalls = 0;
  int nFilledFailures = 0;
  DWORD dwError = ERROR_INSUFFICIENT_BUFFER;
};

// Each attempt costs two calls. One failure makes 4 calls, and three make 8 with success on the
// last attempt; a fourth uses up all attempts, again 8 calls, and leaves no record. Access denied
// is not a size problem, so it ends after 2 calls.
TEST(PrintQueueSelection, AListingThatFailsIsAskedAgainOnlyForAChangedSize) {
  AddQueue(u"Fax A", u"Fax Driver X", u"USB001");
  struct Case {
    int nFailures;
    DWORD dwError;
    size_t nRecords;
    int nCalls;
  } cases[] = {
      {1, ERROR_INSUFFICIENT_BUFFER, 1, 4},
      {2, ERROR_INSUFFICIENT_BUFFER, 1, 6},
      {3, ERROR_INSUFFICIENT_BUFFER, 1, 8},
      {4, ERROR_INSUFFICIENT_BUFFER, 0, 8},
      {1, ERROR_ACCESS_DENIED, 0, 2},
  };
  ZuWinApi::ISpoolerApi* pSaved = ZuWinApi::g_pSpoolerApi;
  for (const Case& c : cases) {
    FlakySpooler spooler;
    spooler.nFilledFailures = c.nFailures;
    spooler.dwError = c.dwError;
    ZuWinApi::g_pSpoolerApi = &spooler;
    Script ui("");
    const Outcome outcome = RunPicker(kCommandLine);
    // The global must be set back before the spooler it points to goes out of scope at the end of
    // this pass.
    ZuWinApi::g_pSpoolerApi = pSaved;
    EXPECT_EQ(outcome.nRecords, c.nRecords) << c.nFailures << " " << c.dwError;
    EXPECT_EQ(spooler.nCalls, c.nCalls) << c.nFailures << " " << c.dwError;
    // Without records the no-devices dialog must appear, and with one it must not.
    EXPECT_EQ(ui.Has("Call features 6"), c.nRecords == 0) << ui.Text();
  }
}

}  // namespace
}  // namespace ZuQueuePickerDlg
