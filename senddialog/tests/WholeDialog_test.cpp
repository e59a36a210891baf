// The whole send dialog in one run, as a user goes through its pages: recipients from the recipients page and the
// entry box, paper pages scanned into the job, a cover page, the image strip over them, and Send. The job settings
// record (and its text, read back with zu-settings) carries what the pages made, in the order the print path
// pairs recipients with cover pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "foundation/utils/PathUtils.h"
#include "platform/base/Utf.h"
#include "platform/file/PathMap.h"
#include "platform/testing/RunTool.h"
#include "platform/testing/TestRoot.h"
#include "senddialog/frame/DialogIds.h"
#include "senddialog/testing/ScanTestSupport.h"
#include "senddialog/tests/RecipientsTestSupport.h"

namespace ZuDovecastBusinessLogicLib {
namespace {

namespace fs = std::filesystem;
using dialogtest::InOrder;
using dialogtest::Joined;
using rptest::Raised;
using rptest::Segment;

constexpr const char* kModel = "Corvo Dovecast 4200 MFP";

// No network: the firewall test passes and the device's model is known. Lets a test change the feeder's sheets
// before each scan (its number from 0).
class WholeMediator : public CDovecastDialogMediator {
 public:
  WholeMediator() { m_wsMakeAndModel = zu::ToUtf16(kModel); }
  HRESULT IsBlockedByFirewall(ZuUtils::IProgress*) override { return S_OK; }
  HRESULT ScanPages(std::vector<std::u16string>& files) override {
    if (beforeScan) beforeScan(scans);
    ++scans;
    return CDovecastDialogMediator::ScanPages(files);
  }
  std::function<void(int)> beforeScan;
  int scans = 0;
};

// A grey sheet of w x h pixels, its shade from the seed.
std::string Sheet(const std::string& name, int w, int h, int seed) {
  std::string ppm = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
  ppm.append(static_cast<size_t>(w) * h * 3, static_cast<char>(40 + seed * 30));
  return scantest::WriteTemp(name, ppm);
}

std::string Feeder() {
  return std::string(R"({"name": ")") + kModel + R"(", "type": 1, "sheetLength": true, "root": {"3090": 600,
      "3091": 600, "3086": 3, "3074": 8500, "3075": 14000, "3076": 8500, "3077": 14000, "3087": 1},
      "item": {"6147": {"value": 300, "list": [75, 150, 300]}, "6148": {"value": 300, "list": [75, 150, 300]},
      "4103": {"value": 3, "list": [0, 2, 3]}}})";
}

// Every item the run touches: the frame, the main page with the scan pages' items, the settings page, the
// recipients page, the cover page and the render items on the frame, where Send draws the final pages.
std::string Items() {
  std::string text = "args Action action=80 : int\nargs Action action=81 : int\nargs Action action=86 : int\n";
  const std::pair<int, std::vector<int>> pages[] = {
      {99, {2, 12324, 28040, 28094, 28107, 28108, 28109, 28110, 28111}},
      {9,
       {1, 2, 28001, 28002, 28003, 28004, 28005, 28006, 28007, 28008, 28009, 28050, 28053, 28054, 28088, 28091, 28092,
        28117}},
      {40, {28069, 28070, 28071, 28072, 28073, 28074, 28075, 28076, 28078, 28079, 28080,
            28081, 28096, 28097, 28098, 28107, 28108, 28109, 28110, 28111, 28122, 28123}},
  };
  for (const auto& [page, ids] : pages)
    for (int id : ids) text += "control " + std::to_string(page) + " " + std::to_string(id) + "\n";
  return text + rptest::PageControls();
}

// The texts of the item's last holder on the strip ("0=[...]"), split.
std::vector<std::string> StripTexts(const std::vector<std::string>& lines) {
  const std::string prefix = "Control 28009 ApplyData 0=[";
  std::vector<std::string> texts;
  for (const std::string& line : lines) {
    if (line.rfind(prefix, 0) != 0) continue;
    texts.clear();
    const std::string body = line.substr(prefix.size(), line.size() - prefix.size() - 1);
    for (size_t at = 0; at < body.size();) {
      const size_t end = body.find('"', at + 1);
      texts.push_back(body.substr(at + 1, end - at - 1));
      at = end + 2;
    }
  }
  return texts;
}

// A Windows path as the library's log quotes it.
std::string Logged(const std::u16string& s) {
  std::string out;
  for (char c : zu::ToUtf8(s)) out += c == '\\' || c == '"' ? std::string("\\") + c : std::string(1, c);
  return out;
}

// The record's text form as the print path receives it, printed by zu-settings.
std::string SettingsText(const CDovecastSettingsInfo& record) {
  std::u16string text;
  record.Serialize(text);
  const std::string path = zu::testing::MakeTempDir("settings text") + "/job.settings";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(text.data()), static_cast<std::streamsize>(text.size() * 2));
  const auto run = zu::testing::RunTool(zu::testing::BinaryDir() + "/tools/zu-settings/zu-settings", {"print", path});
  EXPECT_EQ(run.exit, 0) << run.err;
  return run.out;
}

// The lines of a list that zu-settings prints under its heading ("scanned files: N" then one indented path each).
std::vector<std::string> PrintedList(const std::string& text, const std::string& heading) {
  std::vector<std::string> paths;
  const size_t at = text.find("\n" + heading + ": ");
  if (at == std::string::npos) return {"<no " + heading + ">"};
  std::istringstream in(text.substr(text.find('\n', at + 1) + 1));
  for (std::string line; std::getline(in, line) && line.rfind("  ", 0) == 0;) paths.push_back(line.substr(2));
  return paths;
}

std::vector<std::string> Utf8(const std::vector<std::u16string>& paths) {
  std::vector<std::string> out;
  for (const auto& p : paths) out.push_back(zu::ToUtf8(p));
  return out;
}

class WholeDialogTest : public rptest::RecipientsTest {
 protected:
  void SetUp() override {
    RecipientsTest::SetUp();
    scantest::ClearWia();
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    dialogtest::AddQueue(dialogtest::kQueue);
    fs::remove_all(zu::ToLinuxPath(
        ZuUtils::CPathUtils::CombinePath(ZuUtils::CPathUtils::GetZuwerkDataDirectory(false, false), u"Fax")));
    fs::remove(zu::ToLinuxPath(CFaxContactList::RecentFaxesPath()));
    AddPerson({{PR_DISPLAY_NAME_W, u"Smith, Anna"},
               {PR_GIVEN_NAME_W, u"Anna"},
               {PR_SURNAME_W, u"Smith"},
               {PR_HOME_FAX_NUMBER_W, u"555-0100"}});
    for (int i = 0; i < 4; ++i) m_sheets.push_back(Sheet("whole" + std::to_string(i) + ".ppm", 2550, 3300, i));
    m_half = Sheet("whole-half.ppm", 2550, 1100, 5);
  }
  // The book's own tear-down empties it through SetUp, which here would set the whole test up again.
  void TearDown() override {
    CoUninitialize();
    zu::testing::wab::WabFixture::SetUp();
  }
  void Load(const std::vector<std::string>& sheets) {
    scantest::ClearWia();
    std::vector<std::pair<std::string, std::string>> pages;
    for (size_t i = 0; i < sheets.size(); ++i) pages.push_back({"p" + std::to_string(i) + ".ppm", sheets[i]});
    scantest::WriteDevice("mfp", Feeder(), pages);
  }
  // Dialog 1 runs the steps; the log afterwards.
  std::vector<std::string> RunSteps(const std::string& steps) {
    fs::remove(m_ui.LogPath());
    m_ui.Write(Items() + "on Call id=1 do " + steps + "\n");
    m_whole.State().m_wsPrinterName = dialogtest::kQueue;
    m_whole.State().m_Settings.m_wsDocumentName = u"Report.pdf";
    m_whole.State().m_Settings.m_dwJobId = 12;
    EXPECT_EQ(m_whole.Run(), 0u);
    return m_ui.Lines();
  }
  CDovecastDialogState& State() { return m_whole.State(); }

  dialogtest::DialogRun<WholeMediator> m_whole;
  std::vector<std::string> m_sheets;
  std::string m_half;
};

// Two full sheets and a short one, then one more sheet: the short page is dropped (its number is not reused).
// Scans first: a wait counts every action raised so far (84, 81, 86 for a scan; 101 for the strip).
constexpr const char* kScanTwice =
    "exe HandleAction 99 99 ; exe HandleAction 9 9 ; "
    "exe HandleAction 7 9 ; exe HandleAction 83 9 ; wait Action action=86 ; exe HandleAction 86 9 ; "
    "exe HandleAction 7 9 ; exe HandleAction 83 9 ; wait Action action=86 nth=8 ; exe HandleAction 86 9 ; ";
// Smith checked on the recipients page and Done; then a number and a name typed on the main page.
constexpr const char* kRecipients =
    "exe HandleAction 0 9 ; exe HandleAction 18 18 ; input 18 28025 1 0 ; exe HandleAction 29 18 ; "
    "clear 9 28003 0 ; input 9 28003 0 555-0199 ; exe HandleAction 5 9 ; "
    "clear 9 28003 0 ; input 9 28003 0 John ; exe HandleAction 5 9 ; ";
// A cover page previewed and the cover mode left; the strip asked for again.
constexpr const char* kCoverPage =
    "exe HandleAction 40 40 ; input 40 28074 0 \"Quarterly figures\" ; exe HandleAction 73 40 ; "
    "exe HandleAction 74 40 ; exe HandleAction 12 9 ; ";

TEST_F(WholeDialogTest, SendHandsTheScannedPagesAndOneCoverPagePerRecipientToTheRecordInOrder) {
  Load({m_sheets[0], m_sheets[1], m_half});
  m_whole.Mediator().beforeScan = [&](int n) {
    if (n == 1) Load({m_sheets[2]});
  };
  const auto lines =
      RunSteps(std::string(kScanTwice) + kRecipients + kCoverPage + "note send ; exe HandleAction 97 99");
  const std::u16string wsDir = State().m_wsRenderDir;
  const std::vector<std::u16string> scans = {wsDir + u"\\Scan.Page0000.bmp", wsDir + u"\\Scan.Page0001.bmp",
                                             wsDir + u"\\Scan.Page0003.bmp"};
  EXPECT_FALSE(fs::exists(zu::ToLinuxPath(wsDir + u"\\Scan.Page0002.bmp"))) << "the short page";

  // The strip showed the scanned pages after the document, and the cover page's preview once there was one.
  EXPECT_TRUE(InOrder(lines, {"Action 86 id 28000 : 0", "Action 101 id 28112", "Action 86 id 28000 : 0",
                              "Action 75 id 28085", "Action 104 id 28112", "Action 101 id 28112", "note send"}))
      << Joined(lines);
  std::vector<std::string> strip = {
      "", "My Fax Document", "Add Scan", Logged(State().m_wsCoverPagePreviewFile), "28104", "28049"};
  for (const auto& s : scans) strip.push_back(Logged(s));
  strip.push_back("201222");
  EXPECT_EQ(StripTexts(lines), strip) << Joined(lines);

  // Send: one final page for each recipient with a number, drawn for it, and the record pairs them in order.
  const auto send = Segment(lines, "send");
  EXPECT_TRUE(InOrder(send, {"Action 76 id 28112", "Action 76 id 28112", "Action 112"})) << Joined(send);
  const CDovecastSettingsInfo& record = State().m_Settings;
  ASSERT_EQ(record.m_vRecipients.size(), 2u) << "John has no number";
  ASSERT_EQ(record.m_vCoverPageFiles.size(), 2u);
  std::vector<std::string> renders;
  for (const std::string& line : send)
    if (line.rfind("Render ", 0) == 0) renders.push_back(line);
  ASSERT_EQ(renders.size(), 2u) << Joined(send);
  for (size_t i = 0; i < 2; ++i) {
    const auto& r = record.m_vRecipients[i];
    EXPECT_EQ(
        renders[i].rfind("Render type=\"0\" path=\"" + Logged(record.m_vCoverPageFiles[i]) + "\" final=\"Yes\"", 0),
        0u)
        << renders[i];
    EXPECT_NE(renders[i].find(" 1=\"" + zu::ToUtf8(r.m_wsFaxNumber) + "\""), std::string::npos)
        << i << ": " << renders[i];
    EXPECT_TRUE(fs::exists(zu::ToLinuxPath(record.m_vCoverPageFiles[i]))) << i;
  }
  EXPECT_EQ(record.m_vRecipients[0].m_wsFaxNumber, u"555-0199") << "typed recipients come first";
  EXPECT_EQ(record.m_vRecipients[1].m_wsFaxNumber, u"555-0100");
  EXPECT_EQ(record.m_vScannedFiles, scans);
  EXPECT_TRUE(State().m_vScanFiles.empty() && State().m_vCoverPageFiles.empty()) << "handed over";
  EXPECT_EQ(record.m_bJobCancel, 0);

  // The text the print path receives lists the kept scanned pages and the cover pages, in order.
  const std::string text = SettingsText(record);
  EXPECT_EQ(PrintedList(text, "scanned files"), Utf8(scans)) << text;
  EXPECT_EQ(PrintedList(text, "cover page files"), Utf8(record.m_vCoverPageFiles)) << text;
}

TEST_F(WholeDialogTest, PagesRemovedFromTheStripAreNotSent) {
  Load({m_sheets[0], m_sheets[1], m_half});
  m_whole.Mediator().beforeScan = [&](int n) {
    if (n == 1) Load({m_sheets[2]});
  };
  // With the document the strip is: cover, document, Add Scan, then the scanned pages from entry 3.
  const auto lines =
      RunSteps(std::string(kScanTwice) + kRecipients + kCoverPage +
               "note open ; set 9 28009 3 4 ; set 9 28009 51 1 ; exe HandleAction 14 9 ; exe HandleAction 102 9 ; "
               "note remove ; set 9 28009 3 4 ; set 9 28009 51 2 ; exe HandleAction 14 9 ; exe HandleAction 86 9 ; "
               "note cover ; set 9 28009 3 0 ; set 9 28009 51 2 ; exe HandleAction 14 9 ; exe HandleAction 86 9 ; "
               "note send ; exe HandleAction 97 99");
  const std::u16string wsDir = State().m_wsRenderDir;
  const std::u16string wsSecond = wsDir + u"\\Scan.Page0001.bmp";

  const auto open = Segment(lines, "open");
  EXPECT_EQ(Raised(open), std::vector<std::string>{"Action 110"}) << Joined(open);
  EXPECT_TRUE(InOrder(open, {"Control 28088 ApplyData 0=[\"" + Logged(wsSecond) + "\"]"})) << Joined(open);

  const auto removed = Segment(lines, "remove");
  EXPECT_EQ(Raised(removed), (std::vector<std::string>{"Action 86 id 28000 : 0", "Action 101 id 28112"}))
      << Joined(removed);
  EXPECT_FALSE(fs::exists(zu::ToLinuxPath(wsSecond)));
  EXPECT_EQ(StripTexts(removed),
            (std::vector<std::string>{"", "My Fax Document", "Add Scan", Logged(State().m_wsCoverPagePreviewFile),
                                      "28104", "28049", Logged(wsDir + u"\\Scan.Page0000.bmp"),
                                      Logged(wsDir + u"\\Scan.Page0003.bmp"), "20122"}));

  const auto cover = Segment(lines, "cover");
  EXPECT_EQ(StripTexts(cover), (std::vector<std::string>{"Add Cover Page", "My Fax Document", "Add Scan", "28047",
                                                         "28104", "28049", Logged(wsDir + u"\\Scan.Page0000.bmp"),
                                                         Logged(wsDir + u"\\Scan.Page0003.bmp"), "10122"}))
      << Joined(cover);

  const auto send = Segment(lines, "send");
  EXPECT_EQ(Raised(send), std::vector<std::string>{"Action 112"}) << "no cover page to draw: " << Joined(send);
  const CDovecastSettingsInfo& record = State().m_Settings;
  EXPECT_EQ(record.m_vScannedFiles,
            (std::vector<std::u16string>{wsDir + u"\\Scan.Page0000.bmp", wsDir + u"\\Scan.Page0003.bmp"}));
  EXPECT_TRUE(record.m_vCoverPageFiles.empty());
  EXPECT_EQ(record.m_vRecipients.size(), 2u);
}

}  // namespace
}  // namespace ZuDovecastBusinessLogicLib
