// zu-print through the real send dialog: the user-interface plug-in runs the dialog's launcher, whose scripted user
// interface types a number, chooses Fine and sends (or cancels); the fax goes to the scripted fax service.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <fstream>
#include <sstream>
#include <string>

#include "devicemanager/testing/NetworkDeviceFixture.h"
#include "foundation/utils/IniFile.h"
#include "foundation/utils/PathUtils.h"
#include "foundation/utils/SxSConfig.h"
#include "platform/base/Utf.h"
#include "platform/file/PathMap.h"
#include "platform/spooler/SpoolAdmin.h"
#include "platform/testing/Emulator.h"
#include "platform/testing/FreshSpooler.h"
#include "platform/testing/RunTool.h"
#include "platform/testing/TestRoot.h"
#include "printpath/settings/DovecastSettingsInfo.h"
#include "senddialog/testing/DialogTestSupport.h"
#include "sim/spooljob/SpoolStream.h"

namespace {

// Initialised before main runs the tests, so the hook is in place for the first of them. The tests
// rely on a new spooler each time, as they name their first job 1.
const bool kFreshSpooler = zu::testing::InstallFreshSpoolerPerTest();

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A white 1728 x 300 page with a black block.
void WritePage(const std::string& path) {
  const int w = 1728, h = 300;
  std::string rows(static_cast<size_t>(w) * h * 3, '\xFF');
  // Three bytes are replaced by three, so the buffer keeps its size. The block covers columns 100
  // to 599 and rows 40 to 89, and its first byte is at (40 * 1728 + 100) * 3 = 207660.
  for (int y = 40; y < 90; ++y)
    for (int x = 100; x < 600; ++x) rows.replace((static_cast<size_t>(y) * w + x) * 3, 3, 3, '\0');
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before a tool opens it.
  std::ofstream(path, std::ios::binary) << "P6\n" << w << " " << h << "\n255\n" << rows;
}

// The settings the document's escape carried to the rendering side.
ZuDovecastBusinessLogicLib::CDovecastSettingsInfo EscapedSettings(DWORD job, const std::u16string& wsQueue = u"Office Fax") {
  // Failures here are EXPECTs because ASSERT cannot be used in a function that returns a value. If
  // the job can't be read or holds no matching escape, the caller gets default settings, so tests
  // should check a field that differs from the default.
  ZuDovecastBusinessLogicLib::CDovecastSettingsInfo settings;
  std::vector<BYTE> data;
  std::vector<zu::spooljob::Record> records;
  std::string error;
  EXPECT_EQ(zu::spool::ReadSpoolData(wsQueue, job, data), ERROR_SUCCESS);
  EXPECT_TRUE(zu::spooljob::Read(data, records, error)) << error;
  for (const zu::spooljob::Record& record : records) {
    // Other records of the job are passed over, and so is an escape too short to hold one UTF-16
    // unit.
    if (record.kind != zu::spooljob::RecordKind::Escape || record.escape != 102451 || record.bytes.size() < 2) continue;
    // The payload is copied into a string of its own rather than cast, as a byte buffer need not
    // be aligned for char16_t. An odd last byte is dropped by the division.
    std::u16string text(record.bytes.size() / 2, u'\0');
    std::memcpy(text.data(), record.bytes.data(), text.size() * 2);
    // Cuts the text at its first NUL, so a terminator and whatever follows it don't reach
    // Deserialize. A payload without one is kept whole, since c_str() supplies the terminator that
    // ends the count.
    text.resize(std::char_traits<char16_t>::length(text.c_str()));
    EXPECT_TRUE(settings.Deserialize(text));
  }
  return settings;
}

// Sets up a network fax queue, a scripted fax service and a one-page document. A test writes a
// dialog script into m_dir, hands it to Print, and then checks the dialog's log, the settings from
// the spool and the calls the service logged.
class ZuPrintDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    // The plug-in's process takes the queue's product folder before it looks for the device's file.
    ZuUtils::CSxSConfig::SetSxSProductFolder(u"CorvoFaxTest");
    dialogtest::AddNetworkFaxQueue(u"Office Fax");
    m_dir = zu::testing::MakeTempDir("dialog e2e");
    // The path is written into the service's script, which makes the service log its calls there;
    // the tests read the same file afterwards.
    m_calls = m_dir + "/calls.txt";
    std::ofstream(m_dir + "/fax.script") << "station Demo 5550100\ncalls " << m_calls << "\n";
    // Passed through the environment because the tools run as processes of their own. The last
    // argument replaces the value an earlier test left, which names that test's folder.
    setenv("ZU_FAX_SCRIPT", (m_dir + "/fax.script").c_str(), 1);
    // The status window closes once its jobs are over; the test ends it in any case.
    std::ofstream(m_dir + "/status.script") << "# nothing to show\n";
    setenv("ZU_UI_SCRIPT_DovecastStatusUI", (m_dir + "/status.script").c_str(), 1);
    setenv("ZU_STATUS_UI_IDLE_SECONDS", "0", 1);
    WritePage(m_dir + "/page1.ppm");
  }
  // Processes started by the tools can outlive them, the status window for one, so what still runs
  // under the test root is ended before the next test.
  void TearDown() override { zu::testing::EndProcessesOfRoot(); }

  // The document is spooled through the dialog, its settings read from the spool, then the job is played.
  zu::testing::ToolOutcome Print(const std::string& script, ZuDovecastBusinessLogicLib::CDovecastSettingsInfo& settings) {
    // With --spool-only the run stops at the spooled job, which leaves time to read its settings
    // before the second tool plays it. The dialog's script decides whether the job carries
    // recipients or a cancel flag.
    const zu::testing::ToolOutcome spool =
        zu::testing::RunTool(ZU_PRINT, {"-d", "Office Fax", "--dialog", script, "--document", "Report.pdf",
                                        "--module", ZU_RENDER_PLUGIN_PROBE, "--rundll32", ZU_RUNDLL32,
                                        "--spool-only", m_dir + "/page1.ppm"});
    // Not fatal, as this function returns a value: after a failed spooling the job is still read
    // and played, and the first message in the output is the one to look at.
    EXPECT_EQ(spool.exit, 0) << spool.out << spool.err;
    // Job 1 is the first job of this test's spooler, so Print fits a single call per test; a
    // second call would read the first document again.
    settings = EscapedSettings(1);
    return zu::testing::RunTool(ZU_UNIDRV,
                                {"--printer", "Office Fax", "--job", "1", "--module", ZU_RENDER_PLUGIN_PROBE});
  }

  std::string m_dir, m_calls;
};

TEST_F(ZuPrintDialog, TheTypedNumberIsFaxedAtFineResolution) {
  // A copy: the scripted interface writes its log beside the script.
  const std::string script = m_dir + "/send.script";
  std::ofstream(script) << zu::testing::ReadWholeFile(ZU_SEND_SCRIPT);
  ZuDovecastBusinessLogicLib::CDovecastSettingsInfo settings;
  const zu::testing::ToolOutcome run = Print(script, settings);
  ASSERT_EQ(run.exit, 0) << run.out << run.err;
  // The log takes the script's name with another extension: send.script gives send.log.
  const std::string ui = zu::testing::ReadWholeFile(m_dir + "/send.log");
  EXPECT_TRUE(Has(ui, "Create name=\"CN12345:NW\" app=\"DovecastDialog\"")) << ui;
  EXPECT_TRUE(Has(ui, "Action 111 id 28027") && Has(ui, "Action 112")) << ui;
  ASSERT_EQ(settings.m_vRecipients.size(), 1u);
  // The number keeps its dash on the way through the settings, and the service below is told the
  // same text.
  EXPECT_EQ(settings.m_vRecipients[0].m_wsFaxNumber, u"555-0100");
  EXPECT_EQ(settings.m_nResolutionIndex, 1) << "Fine";
  EXPECT_EQ(settings.m_wsDocumentName, u"Report.pdf");
  EXPECT_EQ(settings.m_bJobCancel, 0);
  const std::string sent = zu::testing::ReadWholeFile(m_calls);
  EXPECT_TRUE(Has(sent, "set_FaxTxPhoneNumber 555-0100 0")) << sent;
  EXPECT_TRUE(Has(sent, "SendFaxPageImage")) << sent;
}

TEST_F(ZuPrintDialog, ACancelledDialogSendsNothing) {
  const std::string script = m_dir + "/cancel.script";
  // The number is typed and added just as for a fax that is sent, but the last action is 98, where
  // the cover page scripts end with 97. The test thus shows that a recipient already entered is
  // dropped on cancel.
  std::ofstream(script) << "control 99 12324\ncontrol 9 28003\ncontrol 9 28004\n"
                           "on Call id=1 do exe HandleAction 9 9 ; input 9 28003 0 555-0100 ; exe HandleAction 5 9 ; "
                           "exe HandleAction 98 99\n";
  ZuDovecastBusinessLogicLib::CDovecastSettingsInfo settings;
  // The exit code of playing a cancelled job is not checked; its output only serves the last
  // message.
  const zu::testing::ToolOutcome run = Print(script, settings);
  EXPECT_TRUE(Has(zu::testing::ReadWholeFile(m_dir + "/cancel.log"), "Action 111\n"));
  EXPECT_EQ(settings.m_bJobCancel, 1);
  ASSERT_EQ(settings.m_vRecipients.size(), 0u) << "the record as it came: no recipient";
  EXPECT_FALSE(Has(zu::testing::ReadWholeFile(m_calls), "set_FaxTxPhoneNumber")) << "nothing was sent: " << run.out;
}

TEST_F(ZuPrintDialog, EachRecipientIsFaxedWithItsOwnCoverPageBeforeTheDocument) {
  // Two numbers typed, a cover page previewed and Send: one final page per recipient joins the record.
  const std::string script = m_dir + "/cover.script";
  // The control lines come first, then one handler that runs its commands in order. The number
  // field is cleared between the two entries, so the second is 555-0111 alone and not text added
  // to the first.
  std::ofstream(script)
      << "control 99 12324\ncontrol 99 28107\ncontrol 99 28108\ncontrol 99 28109\ncontrol 99 28110\n"
         "control 99 28111\ncontrol 9 28003\ncontrol 9 28004\ncontrol 9 28009\n"
         "control 40 28069\ncontrol 40 28074\ncontrol 40 28076\ncontrol 40 28097\ncontrol 40 28107\n"
         "control 40 28108\ncontrol 40 28109\ncontrol 40 28110\ncontrol 40 28111\n"
         "on Call id=1 do exe HandleAction 99 99 ; exe HandleAction 9 9 ; "
         "input 9 28003 0 555-0100 ; exe HandleAction 5 9 ; clear 9 28003 0 ; input 9 28003 0 555-0111 ; "
         "exe HandleAction 5 9 ; exe HandleAction 40 40 ; input 40 28074 0 Figures ; exe HandleAction 73 40 ; "
         "exe HandleAction 74 40 ; exe HandleAction 97 99\n";
  ZuDovecastBusinessLogicLib::CDovecastSettingsInfo settings;
  const zu::testing::ToolOutcome run = Print(script, settings);
  ASSERT_EQ(run.exit, 0) << run.out << run.err;
  const std::string ui = zu::testing::ReadWholeFile(m_dir + "/cover.log");
  ASSERT_TRUE(Has(ui, "Action 112")) << ui;
  ASSERT_EQ(settings.m_vRecipients.size(), 2u);
  // The loop below pairs file i with recipient i, so the two lists must have the same length;
  // ASSERT stops the test before an index runs past the end.
  ASSERT_EQ(settings.m_vCoverPageFiles.size(), 2u) << "one per recipient";
  for (size_t i = 0; i < 2; ++i) {
    std::string logged;
    // The log writes a backslash in a path as two, so the path is escaped the same way before it
    // is searched for: C:\a is looked up as C:\\a.
    for (char c : zu::ToUtf8(settings.m_vCoverPageFiles[i])) logged += c == '\\' ? std::string("\\\\") : std::string(1, c);
    // The cover page is previewed as well, so the search asks for final="Yes" together with the
    // path that the settings carry.
    const size_t at = ui.find("Render type=\"0\" path=\"" + logged + "\" final=\"Yes\"");
    ASSERT_NE(at, std::string::npos) << i << ui;
    // Only the rest of this log line is searched; otherwise the number could be found in the other
    // recipient's line. Without a newline at the end, substr stops at the end of the log.
    EXPECT_TRUE(Has(ui.substr(at, ui.find('\n', at) - at), "1=\"" + zu::ToUtf8(settings.m_vRecipients[i].m_wsFaxNumber) + "\""))
        << i;
  }
  // The service is told each number, then gets that recipient's cover page and the document's page (the same
  // bytes for both recipients, unlike the covers).
  std::vector<std::string> sent;
  std::vector<std::string> sizes;
  std::istringstream calls(zu::testing::ReadWholeFile(m_calls));
  for (std::string line; std::getline(calls, line);) {
    // rfind with position 0 can match only at the start of the line, which makes it a prefix test.
    // Calls other than these two kinds are ignored, so the expected list below need not name them.
    if (line.rfind("set_FaxTxPhoneNumber", 0) == 0) sent.push_back(line);
    if (line.rfind("SendFaxPageImage", 0) != 0) continue;
    sent.push_back("SendFaxPageImage");
    // Keeps the last field of the line, the text after its last space, to compare the pages by.
    sizes.push_back(line.substr(line.rfind(' ') + 1));
  }
  EXPECT_EQ(sent, (std::vector<std::string>{"set_FaxTxPhoneNumber 555-0100 0", "SendFaxPageImage", "SendFaxPageImage",
                                            "set_FaxTxPhoneNumber 555-0111 0", "SendFaxPageImage",
                                            "SendFaxPageImage"}))
      << zu::testing::ReadWholeFile(m_calls) << run.out;
  // With two pages per recipient, entries 0 and 2 are the covers and 1 and 3 the document. The
  // count must hold before they are indexed.
  ASSERT_EQ(sizes.size(), 4u);
  EXPECT_EQ(sizes[1], sizes[3]) << "the document";
  EXPECT_NE(sizes[0], sizes[1]) << "a cover page first";
  EXPECT_NE(sizes[2], sizes[3]) << "a cover page first";
}

// The road to a device: the real module, the queue's device file naming the device emulator, the discovery
// stand-in reporting it. Waits for the fax service's XML job (CreateFaxJob): enable it once that job exists.
class ZuPrintDialogDevice : public ZuPrintDialog {
 protected:
  // The base sets up the queue and the product folder first. Its scripted fax service is then
  // switched off by removing the variable, so that the fax goes to the emulated device instead.
  void SetUp() override {
    ZuPrintDialog::SetUp();
    unsetenv("ZU_FAX_SCRIPT");
    m_device = std::make_unique<zu::testing::CDeviceEmulator>("127.0.47.1", "xml");
    m_device->RequirePagesThatDecode();
    const std::string& hostPort = m_device->HostPort();
    const std::u16string folder = ZuUtils::CPathUtils::CombinePath(
        ZuUtils::CPathUtils::GetZuwerkDataDirectory(true, false), u"NetworkDevices", false);
    ZuUtils::CIniFile ini;
    // A fatal failure in SetUp keeps the test body from running, while TearDown still does.
    ASSERT_TRUE(ini.SetFileName(ZuUtils::CPathUtils::CombinePath(folder, u"CN12345.ini", false)));
    const std::pair<const char16_t*, std::u16string> info[] = {
        {u"ModelName", u"Model Z 100"}, {u"GUID", kGuid},
        {u"IPAddress", zu::ToUtf16(hostPort.substr(0, hostPort.find(':')))}, {u"OffSubNet", u"false"},
        {u"MulticastEnabled", u"true"}, {u"DefaultToSearchByIP", u"true"}};
    for (const auto& [key, value] : info) ASSERT_TRUE(ini.WriteString(u"DeviceInfo", key, value));
    ASSERT_TRUE(ini.WriteString(u"ConfigInfo", u"PortNumber", zu::ToUtf16(hostPort.substr(hostPort.find(':') + 1))));
    // The list is emptied before the report; the other way round, the device just reported would
    // go too.
    ZuDiscoveryList::RemoveDeviceList();
    ZuDeviceManagerTest::ReportDemoDevice(zu::ToUtf16(hostPort), kGuid);
  }
  void TearDown() override {
    // The emulator goes first, then the processes of the test root. reset() does nothing when
    // SetUp failed before the device was made.
    m_device.reset();
    ZuPrintDialog::TearDown();
  }

  // The device file and the discovery report must carry the same identifier, so both take it from
  // here.
  static constexpr const char16_t* kGuid = u"{6A5C1D3E-0B1F-4E55-9C1D-47A1B2C3D4E5}";
  std::unique_ptr<zu::testing::CDeviceEmulator> m_device;
};

TEST_F(ZuPrintDialogDevice, TheTypedNumberArrivesAtTheDeviceAtFineResolution) {
  const std::string script = m_dir + "/send.script";
  std::ofstream(script) << zu::testing::ReadWholeFile(ZU_SEND_SCRIPT);
  // Print is not used here because it passes a probe module to both tools; these runs leave
  // --module out.
  const zu::testing::ToolOutcome spool =
      zu::testing::RunTool(ZU_PRINT, {"-d", "Office Fax", "--dialog", script, "--document", "Report.pdf",
                                      "--rundll32", ZU_RUNDLL32, "--spool-only", m_dir + "/page1.ppm"});
  // Fatal, since without a spooled job there is nothing for the next tool to play.
  ASSERT_EQ(spool.exit, 0) << spool.out << spool.err;
  const zu::testing::ToolOutcome run = zu::testing::RunTool(ZU_UNIDRV, {"--printer", "Office Fax", "--job", "1"});
  ASSERT_EQ(run.exit, 0) << run.out << run.err;
  // Collected only for the failure message, each request cut to its first 160 characters.
  std::string requests;
  for (const std::string& line : m_device->LogLines()) requests += line.substr(0, 160) + "\n";
  // The number, the page count and the page's line pitch: Fine is twice the standard's, 196 or 200 lines.
  const zu::testing::ToolOutcome fax = zu::testing::RunTool(
      "/usr/bin/python3", {"-c",
                           "import json,sys; m=json.load(open(sys.argv[1])); "
                           "print(m['number'], len(m['pages']), m['pages'][0]['ydpi'] >= 196)",
                           m_device->OutDir() + "/fax-0001/fax.json"});
  // The script prints number, page count and the pitch test on one line, Python writing the last
  // as True. When no fax arrived, the file can't be opened, the output is empty and the reason is
  // in fax.err.
  EXPECT_EQ(fax.out, "555-0100 1 True\n") << fax.err << run.out << requests;
  EXPECT_FALSE(std::filesystem::exists(m_device->OutDir() + "/fax-0002")) << "one recipient";
}

// The text tesseract reads on a fax's first page, as the device kept it. The page's header line carries the
// sending station's number without dashes, so only a dashed number is the cover page's.
std::string FirstPageText(const std::string& fax) {
  // The "-" makes tesseract print the text instead of writing a file. If it can't read the page
  // the text may be empty, so a check that some text is absent means something only beside one
  // that other text is present.
  return zu::testing::RunTool("/usr/bin/tesseract", {fax + "/page-01.png", "-"}).out;
}

TEST_F(ZuPrintDialogDevice, ARecipientWithoutANumberLeavesTheOthersTheirOwnCoverPages) {
  // Three recipients typed, the second a name with no number, a cover page chosen, Fine and Send: two faxes, each
  // opening with its own recipient's page, not the page drawn for the list's second place.
  const std::string script = m_dir + "/skip.script";
  // Each entry is typed, added with action 5 and cleared before the next. The entry without a
  // number stands between the two others on purpose: pages matched by place in the typed list
  // would give the last recipient the wrong one.
  std::ofstream(script)
      << "control 99 12324\ncontrol 99 28107\ncontrol 99 28108\ncontrol 99 28109\ncontrol 99 28110\n"
         "control 99 28111\ncontrol 9 28003\ncontrol 9 28004\ncontrol 9 28008\ncontrol 9 28009\n"
         "control 40 28069\ncontrol 40 28074\ncontrol 40 28076\ncontrol 40 28097\ncontrol 40 28107\n"
         "control 40 28108\ncontrol 40 28109\ncontrol 40 28110\ncontrol 40 28111\n"
         "control 92 28030\ncontrol 92 28032\ncontrol 92 28034\ncontrol 92 28036\ncontrol 92 28099\n"
         "control 92 28119\ncontrol 92 28124\n"
         "on Call id=1 do exe HandleAction 99 99 ; exe HandleAction 9 9 ; "
         "input 9 28003 0 555-0100 ; exe HandleAction 5 9 ; clear 9 28003 0 ; input 9 28003 0 Novak ; "
         "exe HandleAction 5 9 ; clear 9 28003 0 ; input 9 28003 0 555-0133 ; exe HandleAction 5 9 ; "
         "exe HandleAction 92 92 ; set 92 28036 3 1 ; exe HandleAction 90 92 ; "
         "exe HandleAction 40 40 ; input 40 28074 0 Figures ; exe HandleAction 73 40 ; "
         "exe HandleAction 74 40 ; exe HandleAction 97 99\n";
  const zu::testing::ToolOutcome spool =
      zu::testing::RunTool(ZU_PRINT, {"-d", "Office Fax", "--dialog", script, "--document", "Report.pdf",
                                      "--rundll32", ZU_RUNDLL32, "--spool-only", m_dir + "/page1.ppm"});
  ASSERT_EQ(spool.exit, 0) << spool.out << spool.err;
  const std::string ui = zu::testing::ReadWholeFile(m_dir + "/skip.log");
  ASSERT_TRUE(Has(ui, "Action 112")) << ui;
  // Read between spooling and playing, as Print does.
  const ZuDovecastBusinessLogicLib::CDovecastSettingsInfo settings = EscapedSettings(1);
  // Three were typed, and the one without a number has already left the list when the settings
  // reach the spool.
  ASSERT_EQ(settings.m_vRecipients.size(), 2u);
  ASSERT_EQ(settings.m_vCoverPageFiles.size(), 2u) << "pages for the recipients with a number only";
  const zu::testing::ToolOutcome run = zu::testing::RunTool(ZU_UNIDRV, {"--printer", "Office Fax", "--job", "1"});
  ASSERT_EQ(run.exit, 0) << run.out << run.err;

  const std::string out = m_device->OutDir();
  // The faxes are numbered in the order they arrive, so a fax for the third entry would have made
  // this folder.
  EXPECT_FALSE(std::filesystem::exists(out + "/fax-0003")) << "no fax for the name alone";
  // The second column is the number and the page count as Python prints them: "555-0100 2" is one
  // cover page and one document page. The last two columns are the text that must and the text
  // that must not be read on the first page.
  const struct {
    const char* fax;
    const char* number;
    const char* own;
    const char* other;
  } faxes[] = {{"fax-0001", "555-0100 2", "Fax: 555-0100", "555-0133"},
               {"fax-0002", "555-0133 2", "Fax: 555-0133", "555-0100"}};
  for (const auto& f : faxes) {
    const zu::testing::ToolOutcome meta = zu::testing::RunTool(
        "/usr/bin/python3",
        {"-c", "import json,sys; m=json.load(open(sys.argv[1])); print(m['number'], len(m['pages']))",
         out + "/" + f.fax + "/fax.json"});
    EXPECT_EQ(meta.out, std::string(f.number) + "\n") << f.fax << meta.err << run.out;
    const std::string text = FirstPageText(out + "/" + f.fax);
    EXPECT_TRUE(Has(text, f.own)) << f.fax << ": " << text;
    EXPECT_FALSE(Has(text, f.other)) << f.fax << ": " << text;
  }
}

}  // namespace

namespace {

// A queue that names no device: the launcher hands its associated driver to the queue picker (QueuePickerDlgUI in
// the product's Bin folder), whose chosen queue names the send dialog's device.
class ZuPrintPicker : public ::testing::Test {
 protected:
  // The queue gets no device node, so the product folder comes from its PrintModelName. That text
  // has to equal the folder this process sets two lines on, or the picker would be copied to a
  // folder the launcher does not look in.
  void SetUp() override {
    dialogtest::AddQueue(u"Fax");
    // The plug-in's process takes its product folder from the printer data when there is no device node.
    dialogtest::SetPrinterText(u"Fax", u"PrinterDriverData", u"PrintModelName", u"CorvoFaxTest");
    ZuUtils::CSxSConfig::SetSxSProductFolder(u"CorvoFaxTest");
    // The product path is in Windows form, so it is mapped to the host's before std::filesystem
    // uses it. Bin is placed beside the configuration file.
    const std::string bin = zu::ToLinuxPath(ZuUtils::CPathUtils::CombinePath(
        ZuUtils::CPathUtils::StripFilename(ZuUtils::CSxSConfig::GetConfigFilePath()), u"Bin", false));
    std::filesystem::create_directories(bin);
    // Runs before each test; without overwrite_existing the copy would throw when a library from
    // an earlier test is still there.
    std::filesystem::copy_file(ZU_QUEUE_PICKER_UI, bin + "/QueuePickerDlgUI.so",
                               std::filesystem::copy_options::overwrite_existing);
    m_dir = zu::testing::MakeTempDir("picker e2e");
    std::ofstream(m_dir + "/dialog.script") << "# the send dialog closes at once\n";
    std::ofstream(m_dir + "/status.script") << "# nothing to show\n";
    setenv("ZU_UI_SCRIPT_DovecastStatusUI", (m_dir + "/status.script").c_str(), 1);
    WritePage(m_dir + "/page1.ppm");
  }
  // The picker's variable is set by Print, not by SetUp, and names a file in this test's folder,
  // so it is removed here.
  void TearDown() override {
    unsetenv("ZU_UI_SCRIPT_QueuePickerDlgUI");
    zu::testing::EndProcessesOfRoot();
  }

  // A failed ASSERT leaves only this helper; the calling test goes on and fails at its own checks.
  void AddPickerQueue(const std::u16string& wsName, const std::u16string& wsDriver, const std::u16string& wsPort) {
    std::string message;
    zu::spool::PrinterOptions options;
    options.driver = wsDriver;
    options.port = wsPort;
    ASSERT_EQ(zu::spool::AddPrinterCommand(wsName, options, message), 0u) << message;
  }

  // The picker's script and the run; the logs of both front ends come back.
  zu::testing::ToolOutcome Print(const std::u16string& wsDriver, const std::string& pickerScript) {
    // The driver name is stored on the queue before the run because the picker searches by it.
    // Both scripts must be on disk by then too; an empty picker script is allowed.
    dialogtest::SetPrinterText(u"Fax", u"PrinterDriverData", u"AssociatedPrintDriverName", wsDriver);
    std::ofstream(m_dir + "/picker.script") << pickerScript;
    setenv("ZU_UI_SCRIPT_QueuePickerDlgUI", (m_dir + "/picker.script").c_str(), 1);
    return zu::testing::RunTool(ZU_PRINT, {"-d", "Fax", "--dialog", m_dir + "/dialog.script", "--document",
                                           "Report.pdf", "--module", ZU_RENDER_PLUGIN_PROBE, "--rundll32", ZU_RUNDLL32,
                                           "--spool-only", m_dir + "/page1.ppm"});
  }
  std::string PickerLog() const { return zu::testing::ReadWholeFile(m_dir + "/picker.log"); }
  // The send dialog may never start, and then it leaves no log. Returning an empty text lets the
  // tests check for its absence with the same search.
  std::string DialogLog() const {
    return std::filesystem::exists(m_dir + "/dialog.log") ? zu::testing::ReadWholeFile(m_dir + "/dialog.log") : "";
  }

  std::string m_dir;
};

// The queues store "Fax Driver X" and the search is for "fax driver x", so the match has to ignore
// case. The office printer has another driver and must not count as a second candidate.
TEST_F(ZuPrintPicker, TheOnlyMatchingQueueIsTakenWithoutADialog) {
  AddPickerQueue(u"Fax A", u"Fax Driver X", u"USB001");
  AddPickerQueue(u"Office", u"Office Printer", u"LPT1:");
  const zu::testing::ToolOutcome run = Print(u"fax driver x", "");
  EXPECT_FALSE(Has(PickerLog(), "Call features 1")) << PickerLog();
  EXPECT_TRUE(Has(DialogLog(), "Create name=\"USB001:USB\" app=\"DovecastDialog\""))
      << DialogLog() << run.out << run.err;
  // The device chosen by the picker must also reach the spooled settings: port USB001 becomes
  // USB001:USB.
  EXPECT_EQ(EscapedSettings(1, u"Fax").m_wsDeviceId, u"USB001:USB");
}

TEST_F(ZuPrintPicker, TwoMatchingQueuesAreOfferedAndOnlyTheExactNameIsTaken) {
  AddPickerQueue(u"Fax A", u"Fax Driver X", u"USB001");
  // USB0011 begins with USB001 but is expected as a network device, NW, so telling the two apart
  // by a prefix would not do.
  AddPickerQueue(u"Fax B", u"Fax Driver X", u"USB0011");
  const struct {
    const char* chosen;
    bool bTaken;
  } cases[] = {{"Fax B", true}, {"FAX B", false}};
  // Counts the jobs already spooled. Both cases share one spooler, so the second case's job is
  // dwJob + 1 = 2.
  DWORD dwJob = 0;
  for (const auto& c : cases) {
    // Without this, the send dialog's log from the first case would still be there in the second,
    // where no dialog may appear. Removing a file that does not exist is no error.
    for (const char* log : {"/dialog.log", "/picker.log"}) std::filesystem::remove(m_dir + log);
    // The chosen name stands in quotes because it contains a space. "FAX B" differs from the queue
    // only in case: the driver is matched without regard to case, the queue's name is not.
    const zu::testing::ToolOutcome run = Print(
        u"fax driver x", std::string("on Call id=1 do exe GetInstanceListData ; exe LaunchApp \"") + c.chosen + "\"\n");
    const std::string picker = PickerLog();
    EXPECT_TRUE(Has(picker, "Call features 1")) << c.chosen << picker;
    EXPECT_TRUE(Has(picker, "record \"Fax A\" \"fax driver x\" 1 \"USB\" \"USB001:USB\"")) << picker;
    EXPECT_TRUE(Has(picker, "record \"Fax B\" \"fax driver x\" 2 \"NW\" \"USB0011:NW\"")) << picker;
    EXPECT_EQ(Has(DialogLog(), "Create name=\"USB0011:NW\" app=\"DovecastDialog\""), c.bTaken)
        << c.chosen << DialogLog() << run.out << run.err;
    // Wider than the check above: when the name is refused, no device at all may open the send
    // dialog.
    EXPECT_EQ(Has(DialogLog(), "Create name="), c.bTaken) << c.chosen << ": no send dialog";
    if (!c.bTaken) {
      EXPECT_EQ(EscapedSettings(dwJob + 1, u"Fax").m_bJobCancel, 1) << "the job is cancelled";
    }
    ++dwJob;
  }
}

TEST_F(ZuPrintPicker, NoMatchingQueueShowsTheNoDevicesDialogAndNoSendDialog) {
  AddPickerQueue(u"Office", u"Office Printer", u"LPT1:");
  // The only other queue has a different driver, so the search finds nothing and the picker is
  // expected to report features 6, not the 1 of the list of choices.
  const zu::testing::ToolOutcome run = Print(u"Nomatch Driver", "");
  EXPECT_TRUE(Has(PickerLog(), "Call features 6")) << PickerLog();
  EXPECT_FALSE(Has(DialogLog(), "Create name=")) << DialogLog();
  // Ending without a device is not a failure of the tool: it exits with 0, and the cancel shows
  // only in the spooled settings.
  EXPECT_EQ(run.exit, 0) << run.out << run.err;
  EXPECT_EQ(EscapedSettings(1, u"Fax").m_bJobCancel, 1) << "the job is cancelled: " << run.out;
}

}  // namespace
