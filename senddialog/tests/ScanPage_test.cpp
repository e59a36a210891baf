// The scan page over the scripted library and the WIA stand-in's fixture scanners: finding the device's scanner,
// the glass notice, scanning on the command thread into the job's render folder, its failures on every kind of
// scanner, the cancel and the image strip.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <thread>

#include "foundation/utils/PathUtils.h"
#include "platform/file/PathMap.h"
#include "platform/gdi/GdiTypes.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/Time.h"
#include "platform/testing/RunTool.h"
#include "platform/wia/StandIn.h"
#include "senddialog/frame/DialogIds.h"
#include "senddialog/testing/ScanTestSupport.h"
#include "senddialog/tests/DialogRun.h"
#include "senddialog/testing/DialogTestSupport.h"

namespace ZuDovecastBusinessLogicLib {
namespace {

namespace fs = std::filesystem;
using dialogtest::InOrder;
using dialogtest::Joined;
using dialogtest::UIScript;
using scantest::LogLines;
using scantest::WriteDevice;

constexpr const char* kModel = "Corvo Dovecast 4200 MFP";

// The device's model without a device: the make-and-model cache is filled. Records the waits of the scanner
// listing and lets a test act when the cancel text is fetched.
class ScanMediator : public CDovecastDialogMediator {
 public:
  // With the model filled in here, the scanner match has a name to look for although no device is
  // there.
  ScanMediator() { m_wsMakeAndModel = zu::ToUtf16(kModel); }
  void GetLocalizedString(UINT uId, const std::u16string& wsDefault, std::u16string& wsText) override {
    // The text is fetched before the hook runs, so a hook that blocks or signals does so with
    // wsText already set.
    CDovecastDialogMediator::GetLocalizedString(uId, wsDefault, wsText);
    if (uId == 29183 && onCancelText) onCancelText();
  }
  HRESULT ScanPages(std::vector<std::u16string>& files) override {
    // The hook gets the count before it is raised: the first scan passes 0, the second 1. It runs
    // before the real scan opens a scanner, so a device written in it is the one that scan meets.
    if (beforeScan) beforeScan(scans);
    // Raised before the base call, so while the second scan is transferring, scans already reads
    // 2. The band hook of the cancel test relies on this.
    ++scans;
    return CDovecastDialogMediator::ScanPages(files);
  }
  std::list<std::u16string>& GetScanDeviceNames(std::list<std::u16string>& names) override {
    // Under a VirtualClock the difference of the two ticks is the exact time the listing slept,
    // which lets a test compare it with 3500 rather than with a range.
    const DWORD dwStart = GetTickCount();
    CDovecastDialogMediator::GetScanDeviceNames(names);
    waits.push_back(GetTickCount() - dwStart);
    return names;
  }
  std::function<void()> onCancelText;
  // Called on the command thread before each scan with the scan's number, from 0.
  std::function<void(int)> beforeScan;
  int scans = 0;
  // One entry in milliseconds for each listing, in call order.
  std::vector<DWORD> waits;
};

// A colour sheet of w x h pixels whose pattern depends on its seed.
std::string Sheet(const std::string& name, int w, int h, int seed) {
  // A binary PPM: the text header, then three bytes per pixel, row by row from the top with no
  // padding. A 2550 x 3300 sheet holds 25,245,000 bytes of pixels.
  std::string ppm = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
  const size_t head = ppm.size();
  ppm.resize(head + static_cast<size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Widened to size_t before multiplying, so the offset is not computed in int.
      char* p = &ppm[head + (static_cast<size_t>(y) * w + x) * 3];
      // Red steps every 40 columns, green every 40 rows, blue along diagonals, each shifted or
      // scaled by the seed and cut to a byte. With seed 1, the pixel x=80, y=0 is 2+50=52,
      // 0+90=90, 0. Sheets of different seeds therefore differ, and a page saved in the wrong
      // order shows up in the comparison.
      p[0] = static_cast<char>((x / 40 + seed * 50) & 0xFF);
      p[1] = static_cast<char>((y / 40 + seed * 90) & 0xFF);
      p[2] = static_cast<char>(((x + 2 * y) / 90 * (seed + 1)) & 0xFF);
    }
  return scantest::WriteTemp(name, ppm);
}

// The kinds of scanner (sizes in thousandths of an inch): a flatbed with a legal glass, a feeder of 14 in, both.
struct Variant {
  const char* name;
  // A fragment of JSON members without braces or a trailing comma, because Device puts it last
  // inside the root object.
  const char* root;
};
// The order matters: tests that need a scanner with both sources take kVariants[2]. The name
// matters too, since the failure test skips one case by comparing it with "flatbed".
const Variant kVariants[] = {
    {"flatbed", R"("3086": 2, "3074": 8500, "3075": 14000)"},
    {"feeder", R"("3086": 1, "3076": 8500, "3077": 14000, "3087": 1)"},
    {"both", R"("3086": 3, "3074": 8500, "3075": 14000, "3076": 8500, "3077": 14000, "3087": 1)"},
};

// Builds the device document by joining text. The extra part lands between the type and the root
// object, so it must be empty or begin with a comma, as in , "jam": true. The root part follows
// two members and a comma, so it must not be empty.
std::string Device(const std::string& name, const std::string& root, const std::string& extra = "") {
  return R"({"name": ")" + name + R"(", "type": 1)" + extra + R"(, "root": {"3090": 600, "3091": 600, )" + root +
         R"(}, "item": {"6147": {"value": 300, "list": [75, 150, 300]},
         "6148": {"value": 300, "list": [75, 150, 300]}, "4103": {"value": 3, "list": [0, 2, 3]}}})";
}

// Declarations that every script of this fixture starts with. The args lines make the log show the
// integer passed with actions 80, 81 and 86, as in "Action 81 id 28051 : 3"; other actions are
// logged without a value.
constexpr const char* kHeader =
    "args Action action=80 : int\nargs Action action=81 : int\nargs Action action=86 : int\n"
    "control 9 1\ncontrol 9 2\ncontrol 9 28009\ncontrol 9 28050\ncontrol 9 28053\ncontrol 9 28054\n"
    "control 9 28117\ncontrol 9 28091\ncontrol 9 28092\n"
    "control 9 37001\ncontrol 9 37002\ncontrol 9 37003\ncontrol 9 37004\ncontrol 9 37005\ncontrol 9 37007\n";

// Keeps the action lines in the order they were logged, with their id and value text, so a test
// can compare the whole sequence and notice an action too many as well as one missing.
std::vector<std::string> Raised(const std::vector<std::string>& lines) {
  std::vector<std::string> raised;
  for (const std::string& line : lines)
    if (line.rfind("Action", 0) == 0) raised.push_back(line);
  return raised;
}

// Reads the info header of a BMP, which follows the 14-byte file header; 14 + 40 gives the 54
// bytes read. The buffer starts as zeros, so for a missing file biHeight is 0 and a check for a
// negative height fails.
BITMAPINFOHEADER InfoOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char b[54] = {};
  in.read(b, sizeof b);
  BITMAPINFOHEADER bi{};
  std::memcpy(&bi, b + 14, sizeof bi);
  return bi;
}

// The settings path is built in the Windows form the product uses and then mapped to the host's
// file system, since crudini and std::ofstream open it there.
std::string ScanSettingsFile() {
  return zu::ToLinuxPath(ZuUtils::CPathUtils::CombinePath(ZuUtils::CPathUtils::GetZuwerkDataDirectory(false, false),
                                                          u"Fax\\ScanSettings.ini"));
}

// The base fixture: one DialogRun that a test may replace, and the UI script its steps are written
// to. Run plays steps on the current run, so settings and hooks made through State and Mediator
// must be in place before it is called.
class ScanPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scantest::ClearWia();
    // The launcher's dialog thread is a single-threaded apartment.
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  }
  void TearDown() override {
    // Band hooks capture locals of the test by reference, so the hook is taken out before a later
    // test could trigger it.
    zu::wia::SetBandHook({});
    CoUninitialize();
  }

  // Dialog 1 runs the steps with a fresh run; the log afterwards.
  std::vector<std::string> Run(const std::string& steps, const std::string& extra = "") {
    // The old log goes first, so the lines returned belong to this run even when a test calls Run
    // several times.
    fs::remove(m_ui.LogPath());
    m_ui.Write(std::string(kHeader) + extra + "on Call id=1 do " + steps + "\n");
    // The queue is set on the state at each run, because NewRun starts with a fresh state that
    // does not know it.
    if (!m_wsQueue.empty()) m_run->State().m_wsPrinterName = m_wsQueue;
    EXPECT_EQ(m_run->Run(), 0u);
    return m_ui.Lines();
  }
  ScanMediator& Mediator() { return m_run->Mediator(); }
  CDovecastDialogState& State() { return m_run->State(); }
  CDovecastDialogUIColleague& Colleague() { return m_run->Mediator().GetColleague(); }
  // Replaces mediator, state and colleague together. Hooks and state values set on the old run are
  // gone, and references taken from it dangle, so set them again after this call.
  void NewRun() { m_run = std::make_unique<dialogtest::DialogRun<ScanMediator>>(); }

  UIScript m_ui{"DovecastDialogUI"};
  // The queue the dialog names; empty for none.
  std::u16string m_wsQueue;
  std::unique_ptr<dialogtest::DialogRun<ScanMediator>> m_run =
      std::make_unique<dialogtest::DialogRun<ScanMediator>>();
};

// An equal name wins over names that merely contain the model, a single containing name is taken,
// and two of them lead to the selection page with action 77. The comparison is case-sensitive: the
// lower-case spelling of the model counts as no match and gives the same error page as an empty
// list.
TEST_F(ScanPageTest, TheDevicesScannerIsFoundByItsModel) {
  struct Case {
    const char* name;
    std::vector<std::string> scanners;  // in listing order
    std::vector<std::string> raised;
  } cases[] = {
      {"an exact match wins over a partial one", {kModel, std::string(kModel) + " Scan"}, {"Action 84"}},
      {"one partial match", {"Other", std::string("Scan ") + kModel}, {"Action 84"}},
      {"two partial matches", {"Other", std::string(kModel) + " A", std::string(kModel) + " B"}, {"Action 77"}},
      {"none", {"Other", "corvo dovecast 4200 mfp"}, {"Action 82 id 28000", "Action 108 id 28000"}},
      {"no scanner at all", {}, {"Action 82 id 28000", "Action 108 id 28000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    scantest::ClearWia();
    char folder = 'a';
    // The folder letters a, b, c fix the listing order of the scanners.
    for (const auto& name : c.scanners) WriteDevice(std::string(1, folder++), Device(name, kVariants[2].root));
    NewRun();
    const auto lines = Run("exe HandleAction 7 9");
    EXPECT_EQ(Raised(lines), c.raised) << Joined(lines);
    // Among the cases, the two without a match are the ones that raise two actions, so the size
    // picks out those whose error texts are checked.
    if (c.raised.size() == 2) {
      EXPECT_TRUE(
          InOrder(lines, {"Control 28091 ApplyData 0=[\"Select Scan Device\"]",
                          "Control 28092 ApplyData 0=[\"Unable to locate scanner.\"]", "Action 108 id 28000"}))
          << Joined(lines);
    }
  }
}

// The list holds the two matching names only, but the choice is kept as a position among all three
// scanners. "B" is the second row of the list and the third scanner, so action 81 carries 3,
// counted from 1, while the stored index is 2, counted from 0.
TEST_F(ScanPageTest, SeveralMatchesAreListedAndTheChoiceIsTheScannersPosition) {
  WriteDevice("a", Device("Other", kVariants[2].root));
  WriteDevice("b", Device(std::string(kModel) + " A", kVariants[2].root));
  WriteDevice("c", Device(std::string(kModel) + " B", kVariants[2].root));
  const std::string b = std::string(kModel) + " B";
  const auto lines = Run("exe HandleAction 7 9 ; exe HandleAction 78 9 ; input 9 28050 0 \"" + b +
                         "\" ; set 9 28050 3 1 ; exe HandleAction 80 9");
  EXPECT_TRUE(InOrder(lines, {"Action 77", "Control 1 ApplyData 0=[\"OK\"]", "Control 2 ApplyData 0=[\"Cancel\"]",
                              "Control 28050 ApplyData 0=[\"" + std::string(kModel) + " A\",\"" + b + "\"]",
                              "Control 28117 ApplyData 0=[\"Select Scan Device\"]", "Action 81 id 28051 : 3"}))
      << Joined(lines);
  EXPECT_EQ(Colleague().GetSelectedScannerIndex(), 2) << "its position among the scanners, not its row";
  // An unknown name gives the number of scanners, one past the last valid index, and not a
  // negative value.
  EXPECT_EQ(Colleague().LookupDeviceName(u"missing"), 3);

  // One match on the selection page: no list, the choice is taken at once.
  scantest::ClearWia();
  WriteDevice("a", Device(kModel, kVariants[2].root));
  NewRun();
  const auto one = Run("exe HandleAction 78 9");
  // The only scanner has index 0, and action 80 carries it counted from 1.
  EXPECT_EQ(Raised(one), std::vector<std::string>{"Action 80 id 28051 : 1"}) << Joined(one);
  EXPECT_EQ(Joined(one).find("Control 28050 ApplyData"), std::string::npos) << "no list for one scanner";
}

// Three dialogs share one settings file, so the order of the parts matters: the first leaves the
// setting at false, the second turns it to true through the check box, and the third starts from a
// value written by hand.
TEST_F(ScanPageTest, TheGlassNoticeUntilTheUserTurnsItOff) {
  // A legal glass raises nothing and keeps the notice on.
  WriteDevice("a", Device(kModel, R"("3086": 2, "3074": 8500, "3075": 14000)"));
  auto lines = Run("exe HandleAction 7 9 ; exe HandleAction 89 9");
  EXPECT_EQ(Raised(lines), std::vector<std::string>{"Action 84"}) << Joined(lines);
  // The setting is in the file even though no notice was shown; crudini prints the value followed
  // by a line break.
  EXPECT_EQ(
      zu::testing::RunTool("/usr/bin/crudini", {"--get", ScanSettingsFile(), "scansettings", "ZU_Scan_Show_Notice"})
          .out,
      "false\n");

  // A B-size glass raises the notice; the page is filled; the check box turns it off.
  scantest::ClearWia();
  // A glass of 11.69 x 17 in, against 8.5 x 14 in before, is large enough for the notice.
  WriteDevice("a", Device(kModel, R"("3086": 2, "3074": 11690, "3075": 17000)"));
  NewRun();
  lines =
      Run("exe HandleAction 7 9 ; exe HandleAction 89 9 ; exe HandleAction 1 9 ; set 9 37003 3 1 ; "
          "exe HandleAction 3 9 ; exe HandleAction 89 9");
  // The steps handle 89 twice, yet the log has one "Action 89": after the box was ticked and
  // action 3 handled, the second request raises nothing.
  EXPECT_EQ(Raised(lines), (std::vector<std::string>{"Action 84", "Action 89", "Action 4 id 37000"}))
      << Joined(lines);
  EXPECT_TRUE(InOrder(
      lines,
      {"Control 37001 ApplyData 0=[\"Notice:\"]",
       "Control 37002 ApplyData 0=[\"The printer that you are using contains a B size scan glass which is larger "
       "than the allowed size for fax pages. The images that you import will therefore need to be cropped to fit "
       "the document size that you are using. Position your images according to the guides as seen on the "
       "left.\"]",
       "Control 37003 ApplyData 0=[\"Do not show this notice again\"]", "Control 37004 ApplyData 0=[\"37006\"]",
       "Control 37005 ApplyData 0=[\"OK\"]", "Control 37007 ApplyData 0=[\"Scan Message\"]", "Action 4 id 37000"}))
      << Joined(lines);
  for (const char* set : {"Control 37004 SetProperty 29 150", "Control 37004 SetProperty 30 250",
                          "Control 37004 SetProperty 15 1", "Control 37001 SetProperty 7 1"})
    EXPECT_TRUE(m_ui.Has(set)) << set;
  EXPECT_EQ(
      zu::testing::RunTool("/usr/bin/crudini", {"--get", ScanSettingsFile(), "scansettings", "ZU_Scan_Show_Notice"})
          .out,
      "true\n");

  // Only "true" exactly keeps it off in a new dialog.
  std::ofstream(ScanSettingsFile(), std::ios::trunc) << "[scansettings]\nZU_Scan_Show_Notice=True\n";
  // A new run is needed for the setting to be read afresh. "True" with a capital T does not count
  // as "true", so the notice comes up again.
  NewRun();
  lines = Run("exe HandleAction 7 9 ; exe HandleAction 89 9");
  EXPECT_EQ(Raised(lines), (std::vector<std::string>{"Action 84", "Action 89"})) << Joined(lines);
}

// Adds what a scan into a job needs: a queue that keeps job files after the dialog ends, an empty
// render root and five full-size sheets that can be told apart.
class ScanIntoJobTest : public ScanPageTest {
 protected:
  void SetUp() override {
    ScanPageTest::SetUp();
    // The dialogs end without Send, which cancels the job: its queue keeps the job's pages to be looked at.
    dialogtest::AddQueue(dialogtest::kQueue);
    dialogtest::SetPrinterText(dialogtest::kQueue, u"PrinterDriverData", u"KeepJobFiles", u"1");
    m_wsQueue = dialogtest::kQueue;
    // Render folders of earlier tests are removed, so a page file found later was written by this
    // test.
    fs::remove_all(zu::ToLinuxPath(ZuUtils::CPathUtils::CombinePath(
        ZuUtils::CPathUtils::GetZuwerkDataDirectory(false, false), u"Fax\\Dovecast")));
    // 2550 x 3300 pixels is 8.5 x 11 in at 300 dpi, the resolution Device reports as current, so
    // the pages can be compared pixel for pixel without scaling.
    for (int i = 0; i < 5; ++i) m_sheets.push_back(Sheet("sheet" + std::to_string(i) + ".ppm", 2550, 3300, i));
  }
  // The feeder device with these sheets.
  void Feeder(const std::vector<std::string>& sheets, const std::string& extra = "") {
    // Clearing first makes this a replacement: the scanner keeps its name and model, and its
    // feeder holds just the sheets given, in that order.
    scantest::ClearWia();
    std::vector<std::pair<std::string, std::string>> pages;
    for (size_t i = 0; i < sheets.size(); ++i) pages.push_back({"p" + std::to_string(i) + ".ppm", sheets[i]});
    WriteDevice("mfp", Device(kModel, kVariants[2].root, extra), pages);
  }
  // The folder is read from the state of the current run, so call it after the scan that created
  // the folder.
  std::string Render(const std::string& name) { return zu::ToLinuxPath(State().m_wsRenderDir) + "/" + name; }

  std::vector<std::string> m_sheets;
};

// Whether the stand-in logged a write of the value to the property.
bool Written(const std::string& prop, const std::string& value) {
  for (const auto& line : LogLines("\"prop\":" + prop + ","))
    if (line.find("\"op\":\"write\"") != std::string::npos &&
        line.find("\"value\":" + value + ",") != std::string::npos)
      return true;
  return false;
}

// Gives the paths as the log shows them inside a control's data: each in quotes with its
// backslashes doubled and a comma in front, so C:\a becomes ,"C:\\a" and the result can follow the
// fixed entries directly.
std::string Texts(const std::vector<std::u16string>& paths) {
  std::string all;
  for (const auto& p : paths) {
    std::string quoted;
    for (char c : zu::ToUtf8(p)) quoted += c == '\\' ? std::string("\\\\") : std::string(1, c);
    all += ",\"" + quoted + "\"";
  }
  return all;
}

// Two scans feed one job, and the pages of the second must follow those of the first in the file
// names, in the list and in the strip. The seventh action is the second 86 because the first scan
// accounts for 84, 81, 86 and 101, and the second for 84, 81 and 86.
TEST_F(ScanIntoJobTest, FeederSheetsJoinTheJobAndTheImageStrip) {
  State().m_bHasDocument = false;
  Feeder({m_sheets[0], m_sheets[1]});
  Mediator().beforeScan = [&](int n) {
    if (n == 1) Feeder({m_sheets[2], m_sheets[3], m_sheets[4]});
  };
  // Two pages scanned before; then three sheets in the feeder. A wait's nth counts every action raised: 84, 81,
  // 86 for a scan, 101 for the strip.
  const auto lines =
      Run("exe HandleAction 7 9 ; exe HandleAction 83 9 ; exe HandleAction 88 9 ; "
          "wait Action action=86 ; exe HandleAction 86 9 ; note second ; exe HandleAction 7 9 ; "
          "exe HandleAction 83 9 ; wait Action action=86 nth=7 ; note third ; exe HandleAction 86 9");
  ASSERT_EQ(State().m_vScanFiles.size(), 5u) << Joined(lines);
  // The second scan's pages start at 2, after pages 0 and 1 of the first. Sheet i must appear as
  // page i with no differing pixel, which proves both order and content.
  for (int i = 2; i < 5; ++i) {
    const std::string name = "Scan.Page000" + std::to_string(i) + ".bmp";
    EXPECT_EQ(zu::ToUtf8(State().m_vScanFiles[i]), zu::ToUtf8(State().m_wsRenderDir) + "\\" + name);
    EXPECT_EQ(scantest::CompareAe(m_sheets[i], Render(name), 2550, 3300), "0") << name;
    // A negative height in a BMP header means the rows are stored from the top down.
    EXPECT_LT(InfoOf(Render(name)).biHeight, 0) << name;
  }
  EXPECT_NE(State().m_wsRenderDir.find(u"\\Fax\\Dovecast\\"), std::u16string::npos);
  EXPECT_EQ(Colleague().GetScanPageCount(), 5u);
  EXPECT_TRUE(Written("6147", "300")) << "XRES";
  EXPECT_TRUE(Written("4103", "3")) << "colour";
  EXPECT_TRUE(Written("3088", "1")) << "the feeder";
  EXPECT_TRUE(Written("3096", "0")) << "all pages";
  // The last text of the strip has seven characters, as many as the two captions and five page
  // files together, and the strip is also given the number 7.
  EXPECT_TRUE(InOrder(
      lines, {"Control 28053 ApplyData 0=[\"Cancel\"]", "Control 28054 ApplyData 0=[\"Scanning Document(s)\"]",
              "Action 81 id 28052 : 1", "Action 86 id 28000 : 0", "note second", "Action 84",
              "Action 81 id 28052 : 1", "Action 86 id 28000 : 0", "note third",
              "Control 28009 ApplyData 0=[\"Add Cover Page\",\"Add Scan\",\"28047\",\"28049\"" +
                  Texts(State().m_vScanFiles) + ",\"1122222\"]",
              "Action 101 id 28112"}))
      << Joined(lines);
  for (const char* set : {"Control 28009 SetProperty 15 2", "Control 28009 SetProperty 2 7"})
    EXPECT_TRUE(m_ui.Has(set)) << set;
  EXPECT_EQ(Colleague().GetSelectedScannerIndex(), -1) << "86 gives the choice up";
}

// The half sheet is 1100 rows high, a third of a full page. The scans bring 2, then 3 with the
// half sheet last, then 1 page: the numbers run from 0000 to 0005, 0004 is dropped, so five files
// stay while the page count is 6. The fourth scan consists of the half sheet alone, fails and adds
// nothing to the count.
TEST_F(ScanIntoJobTest, AShortLastSheetIsDroppedButCounted) {
  const std::string half = Sheet("half.ppm", 2550, 1100, 7);
  Feeder({m_sheets[0], m_sheets[1]});
  // The reload happens before the scan starts on its own thread, so the script needs no step for
  // it.
  Mediator().beforeScan = [&](int n) {
    if (n == 1) Feeder({m_sheets[2], m_sheets[3], half}, R"(, "sheetLength": true)");
    if (n == 2) Feeder({m_sheets[4]});
    if (n == 3) Feeder({half}, R"(, "sheetLength": true)");
  };
  // Each scan raises 84, 81 and 86; the failed fourth 84, 81, 82 and 108.
  std::string steps;
  // The waits use the running number of the action: three actions for each of the first three
  // scans give 3, 6 and 9, and the failed scan's four end at 13.
  for (const char* end : {"86 nth=3", "86 nth=6", "86 nth=9", "108 nth=13"})
    steps += std::string(steps.empty() ? "" : " ; ") +
             "exe HandleAction 7 9 ; exe HandleAction 83 9 ; wait Action action=" + end;
  const auto lines = Run(steps);
  const auto& files = State().m_vScanFiles;
  ASSERT_EQ(files.size(), 5u) << Joined(lines);
  EXPECT_NE(zu::ToUtf8(files[3]).find("Scan.Page0003.bmp"), std::string::npos);
  EXPECT_NE(zu::ToUtf8(files[4]).find("Scan.Page0005.bmp"), std::string::npos) << "the dropped page keeps its number";
  EXPECT_FALSE(fs::exists(Render("Scan.Page0004.bmp")));
  EXPECT_EQ(Colleague().GetScanPageCount(), 6u);
  // A short sheet alone fails the scan.
  EXPECT_TRUE(InOrder(
      lines, {"Action 81 id 28052 : 1", "Action 82 id 28000", "Control 28091 ApplyData 0=[\"Scanning Document(s)\"]",
              "Control 28092 ApplyData 0=[\"An error occurred while scanning.\"]", "Action 108 id 28000"}))
      << Joined(lines);
}

// Three kinds of scanner times five failures, less the jam on a flatbed, make fourteen runs. Four
// failures come when the scanner is opened and leave no page file; the jam at the end comes after
// two pages were written, yet neither joins the job or the count.
TEST_F(ScanIntoJobTest, FailuresAreToldOnEveryKindOfScanner) {
  struct Case {
    const char* name;
    const char* extra;
    const char* message;
    bool feederOnly;
  } cases[] = {
      {"busy", R"(, "create": "busy")",
       "The scanner is currently in use.  Please wait until your previous task is complete and then try  scanning "
       "again.",
       false},
      {"offline", R"(, "create": "offline")", "Scanner Unreachable", false},
      {"unreachable", R"(, "create": "unreachable")", "Scanner Unreachable", false},
      {"jammed on opening", R"(, "create": "jammed")",
       "The scanner Automatic Document Feeder (ADF) is jammed.  Remove the paper jam, insert the pages to scan into "
       "the "
       "ADF and try again.",
       false},
      {"jammed at the end", R"(, "jam": true)", "An error occurred while scanning.", true},
  };
  const std::string small = Sheet("small.ppm", 2550, 3300, 3);
  for (const Variant& v : kVariants)
    for (const Case& c : cases) {
      if (c.feederOnly && std::strcmp(v.name, "flatbed") == 0) continue;  // a flatbed has no feeder to jam
      SCOPED_TRACE(std::string(v.name) + ", " + c.name);
      // Each run numbers its pages from 0000 again, so files left by an earlier case would upset
      // the checks for existing and missing pages.
      fs::remove_all(zu::ToLinuxPath(ZuUtils::CPathUtils::CombinePath(
          ZuUtils::CPathUtils::GetZuwerkDataDirectory(false, false), u"Fax\\Dovecast")));
      NewRun();
      State().m_bHasDocument = false;
      // The faulty device is put in place only when the scan starts. The lookup before it must see
      // the working device written below, or the run would not reach action 84 and the scan at
      // all. The hook goes on the new run, hence after NewRun.
      Mediator().beforeScan = [&](int) {
        scantest::ClearWia();
        WriteDevice("mfp", Device(kModel, v.root, c.extra), {{"a.ppm", small}, {"b.ppm", small}});
      };
      WriteDevice("mfp", Device(kModel, v.root), {{"a.ppm", small}});
      const auto lines = Run("exe HandleAction 7 9 ; exe HandleAction 83 9 ; wait Action action=108");
      EXPECT_TRUE(
          InOrder(lines, {"Action 84", "Action 81 id 28052 : 1", "Action 82 id 28000",
                          "Control 28091 ApplyData 0=[\"Scanning Document(s)\"]",
                          std::string("Control 28092 ApplyData 0=[\"") + c.message + "\"]", "Action 108 id 28000"}))
          << Joined(lines);
      // A failed scan hands over none of its pages, even those it completed.
      EXPECT_TRUE(State().m_vScanFiles.empty());
      EXPECT_EQ(Colleague().GetScanPageCount(), 0u);
      if (c.feederOnly) {
        EXPECT_TRUE(fs::exists(Render("Scan.Page0000.bmp")) && fs::exists(Render("Scan.Page0001.bmp")))
            << "the pages stay on disk";
      } else {
        EXPECT_FALSE(fs::exists(Render("Scan.Page0000.bmp")));
      }
    }
}

// Two threads meet here in a fixed order. The band hook holds the transfer and raises 990; the
// script, waiting for 990, handles 85; fetching the cancel text fulfils the promise; the hook then
// lets its band go on. The cancel is thus known to be in effect before the next band, without
// relying on timing.
TEST_F(ScanIntoJobTest, ACancelDuringTheSecondSheetStopsTheTransfer) {
  // With virtual time the wait after a cancel takes no real time and measures exactly 3500 ms.
  zu::VirtualClock clock;
  std::promise<void> cancelled;
  // A promise can be fulfilled once and throws the second time, so this also holds the dialog to a
  // single fetch of the text.
  Mediator().onCancelText = [&] { cancelled.set_value(); };
  Feeder({m_sheets[0]});
  Mediator().beforeScan = [&](int n) {
    if (n == 1) Feeder({m_sheets[1], m_sheets[2], m_sheets[3]}, R"(, "band": 262144)");
  };
  // -1 means the cancel has not come yet. A final 0 therefore proves that the hook reached the
  // chosen band and that no band followed it.
  int bandsAfter = -1;
  zu::wia::SetBandHook([&](int page, long offset) {
    // The bands of the first, undisturbed scan are ignored.
    if (Mediator().scans != 2) return;
    // Counted before the check below, so the band that carries the cancel is not itself counted as
    // a later one.
    if (bandsAfter >= 0) ++bandsAfter;
    if (page == 1 && offset == 262144) {
      // The front end is told, the user presses Cancel on the dialog thread, and this band goes on.
      Colleague().RaiseAction(990);
      cancelled.get_future().wait();
      bandsAfter = 0;
    }
  });
  // 84, 81, 86 for the first scan; 990 and 81 for the cancelled one.
  const auto lines =
      Run("exe HandleAction 7 9 ; exe HandleAction 83 9 ; wait Action action=86 ; "
          "exe HandleAction 83 9 ; wait Action action=990 ; exe HandleAction 85 9 ; "
          "wait Action action=81 nth=5 ; exe HandleAction 7 9 ; exe HandleAction 7 9");
  EXPECT_TRUE(InOrder(lines, {"Action 86 id 28000 : 0", "Action 990", "Control 28053 SetProperty 5 0",
                              "Control 28054 ApplyData 0=[\"The scan has been cancelled.\"]",
                              "Action 81 id 28052 : 3", "Action 84", "Action 84"}))
      << Joined(lines);
  EXPECT_EQ(bandsAfter, 0) << "the band under way when the cancel came was the last";
  ASSERT_EQ(State().m_vScanFiles.size(), 1u) << "the cancelled scan's pages are not the job's";
  EXPECT_NE(zu::ToUtf8(State().m_vScanFiles[0]).find("Scan.Page0000.bmp"), std::string::npos);
  // One listing before the scans and two after the cancel. The delay belongs to the first listing
  // after the cancel and is used up by it.
  ASSERT_EQ(Mediator().waits.size(), 3u);
  EXPECT_EQ(Mediator().waits[0], 0u);
  EXPECT_EQ(Mediator().waits[1], 3500u) << "the first listing after the cancel waits";
  EXPECT_EQ(Mediator().waits[2], 0u) << "once";
  EXPECT_EQ(Colleague().GetScanPageCount(), 1u) << "no page of the cancelled scan was counted";
}

// The extents are the paper size times 300 dpi: 8.5 x 11 in gives 2550 x 3300, 8.27 x 11.69 in
// gives 2481 x 3507, and 8.5 x 14 in gives 2550 x 4200. In the first case 3087 is 0 and the
// selection written is 2, the flatbed; the others have it at 1 and select 1, the feeder.
TEST_F(ScanIntoJobTest, ThePageSizeFollowsTheMediaSize) {
  // An empty feeder leaves the flatbed; a 14 in feeder with paper scans legal.
  struct Case {
    INT media;
    const char* root;
    const char* select;
    const char* xextent;
    const char* yextent;
  } cases[] = {
      {0, R"("3086": 3, "3074": 8500, "3075": 14000, "3076": 8500, "3077": 14000, "3087": 0)", "2", "2550", "3300"},
      {1, kVariants[2].root, "1", "2481", "3507"},
      {2, kVariants[2].root, "1", "2550", "4200"},
      {5, kVariants[2].root, "1", "2550", "3300"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.media);
    scantest::ClearWia();
    WriteDevice("mfp", Device(kModel, c.root), {{"a.ppm", m_sheets[0]}});
    // A fresh mediator for each case, used without a dialog, so ScanPages runs on the test's own
    // thread and returns its result directly.
    ScanMediator mediator;
    mediator.GetDovecastDialogState()->m_Settings.m_nMediaSize = c.media;
    mediator.SetScanOptions(0, 0, 0, 1);
    std::vector<std::u16string> files;
    EXPECT_EQ(mediator.ScanPages(files), S_OK);
    EXPECT_EQ(files.size(), 1u);
    EXPECT_TRUE(Written("3088", c.select)) << "selection";
    EXPECT_TRUE(Written("6151", c.xextent)) << "XEXTENT";
    EXPECT_TRUE(Written("6152", c.yextent)) << "YEXTENT";
  }
  // Without a scanner control the scan fails and nothing is left published.
  scantest::ClearWia();
  ScanMediator mediator;
  mediator.SetScanOptions(0, 0, 0, 1);
  std::vector<std::u16string> files;
  // The literal does not fit a signed 32-bit value, so it is cast to compare with the negative
  // HRESULT.
  EXPECT_EQ(mediator.ScanPages(files), static_cast<HRESULT>(0x83E8C6FF));
  EXPECT_FALSE(mediator.CancelRunningScan());
}

// First a race, then its aftermath. While eight scans run, another thread cancels without pause,
// hitting them before, during and after their transfer. How many pages survive depends on timing,
// so nothing is checked until the thread has been joined; from there the outcome is fixed.
TEST_F(ScanIntoJobTest, CancelsWhileScansStartAndEndLeaveTheNextScanWhole) {
  const std::string small = Sheet("small.ppm", 2550, 3300, 4);
  WriteDevice("mfp", Device(kModel, kVariants[2].root), {{"a.ppm", small}});
  ScanMediator mediator;
  CDovecastDialogUIColleague& colleague = mediator.GetColleague();
  std::atomic<bool> done{false};
  std::thread dialog([&] {
    while (!done.load()) colleague.CancelScan();
  });
  for (int i = 0; i < 8; ++i) {
    // The current page count is passed in for each scan, as cancels may have changed it since the
    // last one.
    colleague.ScanDocuments(0, colleague.GetScanPageCount(), 0);
    colleague.AcquireImages();
  }
  done = true;
  dialog.join();
  // Whatever the race left is the base line. It is read after the join, when no other thread
  // touches the state.
  const size_t before = mediator.GetDovecastDialogState()->m_vScanFiles.size();
  // A cancel once the scan has ended belongs to no scan.
  colleague.CancelScan();
  colleague.ScanDocuments(0, colleague.GetScanPageCount(), 0);
  colleague.AcquireImages();
  // The cancel before this scan must not carry over into it: its one sheet arrives in full.
  EXPECT_EQ(mediator.GetDovecastDialogState()->m_vScanFiles.size(), before + 1);
  EXPECT_FALSE(mediator.CancelRunningScan()) << "no page source is left published";
  // A cancel after the scan's pages were counted takes one back, once.
  const DWORD dwCount = colleague.GetScanPageCount();
  // The last scan counted one page, so the first late cancel lowers the count by one. The second
  // finds nothing left to take back, and the count stays.
  colleague.CancelScan();
  EXPECT_EQ(colleague.GetScanPageCount(), dwCount - 1);
  colleague.CancelScan();
  EXPECT_EQ(colleague.GetScanPageCount(), dwCount - 1);
}

}  // namespace
}  // namespace ZuDovecastBusinessLogicLib
