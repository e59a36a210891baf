// zu-print as a user runs it: the document events of the user-interface plug-in around a spooled document, the
// settings escape in the job, the status monitor started through CreateProcessW and the runner.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/Utf.h"
#include "platform/spooler/SpoolAdmin.h"
#include "platform/testing/BadInputs.h"
#include "platform/testing/SpoolTestUtil.h"
#include "platform/testing/FreshSpooler.h"
#include "platform/testing/RunTool.h"
#include "platform/testing/TestRoot.h"
#include "printpath/settings/DovecastSettingsInfo.h"
#include "sim/spooljob/SpoolStream.h"
#include "sim/unidrv-host/PageImage.h"

namespace {

// The tests print small generated bitmaps with zu-print, mostly with "--spool-only", and then read
// the spooled job back and decode it record by record. SpooledJob fetches the records of the job
// number that JobOf finds in the output, TextOf turns an escape's bytes into text, and
// CDovecastSettingsInfo parses that text. The fixture sets the queue's values, script and probe
// paths before anything runs, and by default names a monitor module that starts nothing. A test
// that wants the monitor must name the probe module before it prints. Refused input is checked by
// exit code, message and an empty queue.
const bool kFreshSpooler = zu::testing::InstallFreshSpoolerPerTest();

using ZuDovecastBusinessLogicLib::CDovecastSettingsInfo;
// This is the upper limit for polling; a wait ends as soon as its condition holds.
constexpr auto kPatience = std::chrono::seconds(60);

// A 2 x 1 24-bit BMP whose two pixels carry the seed.
std::string Bmp(unsigned char seed) {
  // The file has 14 + 40 bytes of headers and one row of 2 * 3 = 6 pixel bytes, padded to 8
  // because BMP rows end on a four-byte boundary. That makes 62 bytes in all.
  std::string b = "BM";
  auto u32 = [&](uint32_t v) {
    // BMP numbers are little-endian, so the low byte goes first: 62 is written as 3E 00 00 00.
    for (int i = 0; i < 4; ++i) b += static_cast<char>(v >> (8 * i));
  };
  auto u16 = [&](uint16_t v) {
    b += static_cast<char>(v);
    b += static_cast<char>(v >> 8);
  };
  // The file size, the reserved field and the offset of the pixels, which follow the headers at
  // byte 54.
  u32(62); u32(0); u32(54);
  // The resolution is 2835 pixels per metre, or 72 dpi. ExpectPrintedPage depends on it for the
  // size of the image on the page.
  u32(40); u32(2); u32(1); u16(1); u16(24); u32(0); u32(8); u32(2835); u32(2835); u32(0); u32(0);
  // Seed 0x10 gives the bytes 10 11 12 for the first pixel and 13 14 15 for the second, so pages
  // with different seeds, swapped pixels and swapped colour channels can all be told apart.
  for (int i = 0; i < 6; ++i) b += static_cast<char>(seed + i);
  b += std::string(2, '\0');
  return b;
}

// The page as the application drew the Bmp(seed) image on the printer's page: a letter page at 300 dpi, white,
// the image at its 72 dpi (8 x 4 dots) in the middle.
void ExpectPrintedPage(const std::vector<BYTE>& bytes, unsigned char seed) {
  zu::unidrv::PageImage page;
  std::string error;
  ASSERT_TRUE(zu::unidrv::DecodePageImage(bytes, page, error)) << error;
  EXPECT_EQ(std::make_pair(page.width, page.height), std::make_pair(2550, 3300));
  EXPECT_EQ(std::make_pair(page.xDpi, page.yDpi), std::make_pair(300, 300));
  // Rows are stride bytes apart, which may be more than width * 3, and a pixel is three bytes in
  // the same order as in the BMP.
  auto pixel = [&](LONG x, LONG y) {
    const BYTE* p = page.rows.data() + static_cast<size_t>(page.stride) * y + 3 * static_cast<size_t>(x);
    return std::string(reinterpret_cast<const char*>(p), 3);
  };
  const std::string first = Bmp(seed).substr(54, 3), second = Bmp(seed).substr(57, 3);
  // Two pixels at 72 dpi are 2 * 300 / 72 = 8 whole dots wide and one is 4 high. Centred, the
  // image starts at (2550 - 8) / 2 = 1271 and (3300 - 4) / 2 = 1648, so it ends at 1278 and 1651.
  // These two points are its opposite corners.
  EXPECT_EQ(pixel(1271, 1648), first) << "the image's first pixel";
  EXPECT_EQ(pixel(1278, 1651), second) << "its second";
  // One dot left of the first corner, and below that one dot past the last corner, the page must
  // be white, which pins the size as well as the position.
  EXPECT_EQ(pixel(1270, 1648), std::string(3, '\xFF')) << "white around it";
  EXPECT_EQ(pixel(1279, 1652), std::string(3, '\xFF'));
}

// The length counts the terminating NUL: u"NoMonitor.dll" has 13 characters and is stored as 28
// bytes.
void SetText(const std::u16string& value, const std::u16string& text) {
  std::vector<BYTE> data(reinterpret_cast<const BYTE*>(text.c_str()),
                         reinterpret_cast<const BYTE*>(text.c_str() + text.size() + 1));
  ASSERT_EQ(zu::spool::SetPrinterData(u"Fax", u"PrinterDriverData", value, REG_SZ, data), ERROR_SUCCESS);
}

// A failed read is recorded, but the function still returns what it has, possibly nothing. Callers
// therefore assert the number of records before they index them.
std::vector<zu::spooljob::Record> SpooledJob(DWORD job) {
  std::vector<BYTE> data;
  EXPECT_EQ(zu::spool::ReadSpoolData(u"Fax", job, data), ERROR_SUCCESS);
  std::vector<zu::spooljob::Record> records;
  std::string error;
  EXPECT_TRUE(zu::spooljob::Read(data, records, error)) << error;
  return records;
}

// Bytes are joined in pairs, low byte first, up to the first zero character. An odd byte at the
// end is ignored, so the escape with 2n + 3 bytes gives the same text as the one with 2n + 2.
std::u16string TextOf(const std::vector<BYTE>& bytes) {
  std::u16string text;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const char16_t c = static_cast<char16_t>(bytes[i] | bytes[i + 1] << 8);
    if (c == 0) break;
    text += c;
  }
  return text;
}

// Returns 0 when the output names no job, which the refusal tests use as the sign that nothing was
// printed.
DWORD JobOf(const std::string& out) {
  std::smatch m;
  return std::regex_search(out, m, std::regex("job (\\d+) on")) ? static_cast<DWORD>(std::stoul(m[1])) : 0;
}

class ZuPrintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zu::spool::testing::AddPrinterNamed(u"Fax");
    SetText(u"AssociatedPrintDriverName", u"ABC123:NW");
    SetText(u"DovecastStatusUI", u"DovecastStatusUI.dll");
    // No monitor unless a test asks for one.
    SetText(u"DovecastStatus", u"NoMonitor.dll");
    m_dir = zu::testing::MakeTempDir("print dir with spaces");
    m_probe = m_dir + "/probe.out";
    // The probe module writes its record to this file, and WaitForProbe reads it from there.
    setenv("ZU_RUNDLL_PROBE_OUT", m_probe.c_str(), 1);
    m_script = m_dir + "/status.script";
    setenv("ZU_UI_SCRIPT_DovecastStatusUI", m_script.c_str(), 1);
    // A monitor left behind by a failing test closes by itself after the 30 s of a wait for no entry.
    std::ofstream(m_script) << "args Call : uint\non Call id=1 do exe Console 0 ; exe WaitEntry 999999 0 ; exe Close\n";
    // The seeds are 0x10 and 0x20, and the file names contain a space like the directory's, so
    // each path has to survive as one argument.
    for (unsigned char i = 0; i < 2; ++i) {
      m_pages.push_back(m_dir + "/page " + std::to_string(i + 1) + ".bmp");
      std::ofstream(m_pages.back(), std::ios::binary) << Bmp(static_cast<unsigned char>(0x10 * (i + 1)));
    }
  }
  void TearDown() override {
    // The pid is known only after WaitForProbe has read a record. The check matters because kill
    // with -1 would signal every process the user is allowed to signal.
    if (m_monitor > 0) {
      kill(m_monitor, SIGKILL);
    }
  }
  // The test's arguments follow the defaults, so a case can pass "--module" a second time with
  // another path. Pass withPages as false when the arguments already contain the page or when none
  // is wanted.
  zu::testing::ToolOutcome Print(std::vector<std::string> args, bool withPages = true) {
    std::vector<std::string> all = {"-d", "Fax", "--module", ZU_OEMUI_PROBE, "--rundll32", ZU_RUNDLL32};
    all.insert(all.end(), args.begin(), args.end());
    if (withPages) all.insert(all.end(), m_pages.begin(), m_pages.end());
    return zu::testing::RunTool(ZU_PRINT, all);
  }
  // What the monitor's entry was called with; empty when it was not called in time.
  std::string WaitForProbe(std::chrono::milliseconds patience) {
    const auto until = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < until) {
      const std::string record = zu::testing::ReadWholeFile(m_probe);
      const size_t eol = record.find('\n');
      // A first line with nothing after it counts as not written yet, and the polling goes on.
      if (eol != std::string::npos && record.size() > eol + 1) {
        // The pid starts at the fifth character of the first line. It is kept for TearDown, and
        // only the text after that line is returned.
        m_monitor = std::stoi(record.substr(4, eol - 4));
        return record.substr(eol + 1);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return {};
  }
  // The log lies beside status.script and is read afresh each round, since another process writes
  // it.
  bool WaitForLog(const std::string& text) const {
    const auto until = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < until) {
      if (zu::testing::ReadWholeFile(m_dir + "/status.log").find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  std::string m_dir, m_probe, m_script;
  std::vector<std::string> m_pages;
  pid_t m_monitor = -1;
};

TEST_F(ZuPrintTest, PrintsThroughThePluginAndStartsTheMonitorWithTheJobText) {
  SetText(u"DovecastStatus", u"OemUIProbe.dll");
  // Quotes, a tab, an apostrophe and backslashes, two of them at the very end, are the characters
  // that command-line quoting most easily damages. The same name is compared later in the job and
  // in the monitor's text.
  const std::string name = "Ann \"Q\" O'Neil\t\\x\\\\";
  const zu::testing::ToolOutcome run =
      Print({"--to", "5551234", "--to", "555 0101," + name + ",Acme \\Ltd", "--contrast", "6", "--color", "1",
             "--reset-dc", "--spool-only"});
  ASSERT_EQ(run.exit, 0) << run.out << run.err;
  const DWORD job = JobOf(run.out);
  ASSERT_NE(job, 0u) << run.out;

  const std::vector<zu::spooljob::Record> records = SpooledJob(job);
  // Two pages make six records: the name, then the settings before each page, then the end. The
  // settings appear a second time because the run uses "--reset-dc".
  ASSERT_EQ(records.size(), 6u);
  using K = zu::spooljob::RecordKind;
  const K kinds[] = {K::DocumentName, K::Escape, K::Page, K::Escape, K::Page, K::EndDoc};
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(records[i].kind, kinds[i]) << i;
  EXPECT_EQ(records[0].documentName, u"page 1.bmp");
  const std::u16string text = TextOf(records[1].bytes);
  EXPECT_EQ(records[1].escape, 102451u);
  // For a text of n = 100 characters this escape has 202 bytes and the one before the second page
  // has 203.
  EXPECT_EQ(records[1].bytes.size(), (text.size() + 1) * 2) << "event 13: (n + 1) x 2 bytes";
  EXPECT_EQ(records[3].bytes.size(), text.size() * 2 + 3) << "event 4: 2n + 3 bytes";
  // The comparison runs over the whole first escape, terminator included; the second is one byte
  // longer and that last byte is not compared.
  EXPECT_TRUE(std::equal(records[1].bytes.begin(), records[1].bytes.end(), records[3].bytes.begin()));
  ExpectPrintedPage(records[2].bytes, 0x10);
  ExpectPrintedPage(records[4].bytes, 0x20);
  EXPECT_EQ(records[5].endFlags, 0u);
  EXPECT_NE(run.out.find("escape 102451: " + std::to_string((text.size() + 1) * 2) + " bytes"), std::string::npos)
      << run.out;

  CDovecastSettingsInfo sent;
  // Parsing the text back checks the options end to end: "--to" is split at its commas into
  // number, name and company, and contrast and colour arrive as given.
  ASSERT_TRUE(sent.Deserialize(text));
  EXPECT_EQ(sent.m_dwJobId, job);
  EXPECT_NE(sent.m_dwCreationTick, 0u) << "so that the channel keeps the job";
  ASSERT_EQ(sent.m_vRecipients.size(), 2u);
  EXPECT_EQ(sent.m_vRecipients[1].m_wsFaxNumber, u"555 0101");
  EXPECT_EQ(zu::ToUtf8(sent.m_vRecipients[1].m_wsName), name);
  EXPECT_EQ(sent.m_vRecipients[1].m_wsCompany, u"Acme \\Ltd");
  for (const auto& r : sent.m_vRecipients) EXPECT_EQ(r.m_nStatus, 1);
  EXPECT_EQ(sent.m_nContrastIndex, 6);
  EXPECT_EQ(sent.m_bColor, 1);

  // The monitor got the job text byte for byte through CreateProcessW and the runner.
  const std::string monitorText = WaitForProbe(kPatience);
  // The monitor's copy has no terminator, so the expected length is text.size() * 2 bytes.
  EXPECT_EQ(monitorText, std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2));
  // Recipients are counted from 0 in the log, so this waits for the second one.
  EXPECT_TRUE(WaitForLog("job=" + std::to_string(job) + " recipient=1"))
      << zu::testing::ReadWholeFile(m_dir + "/status.log");

  // Event 12 took the cache away.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(zu::testing::Root()))
    EXPECT_NE(entry.path().filename().string(), "Fax." + std::to_string(job)) << entry.path();
}

TEST_F(ZuPrintTest, CancelledJobsStartNoMonitor) {
  // With the module name from SetUp no monitor could start in any case, and its absence at the end
  // would prove nothing.
  SetText(u"DovecastStatus", u"OemUIProbe.dll");
  const std::string script = m_dir + "/dialog.script";
  struct Case {
    const char* name;
    const char* script;
  } cases[] = {{"the user cancels", "to 1\ncancel\n"}, {"the launcher fails", "to 1\nresult 0x80004005\n"}};
  for (const Case& c : cases) {
    std::ofstream(script) << c.script;
    const zu::testing::ToolOutcome run = Print({"--dialog-script", script, "--spool-only"});
    // A cancelled print still exits with 0 and still leaves a job; the cancellation is carried as
    // a flag in that job's settings.
    ASSERT_EQ(run.exit, 0) << c.name << run.err;
    const std::vector<zu::spooljob::Record> records = SpooledJob(JobOf(run.out));
    ASSERT_GE(records.size(), 2u) << c.name;
    CDovecastSettingsInfo sent;
    ASSERT_TRUE(sent.Deserialize(TextOf(records[1].bytes))) << c.name;
    EXPECT_EQ(sent.m_bJobCancel, 1) << c.name;
  }
  // Both runs would write to the same probe file, so one wait after the loop covers them. An
  // absence can only be watched for a limited time, here half a second.
  EXPECT_EQ(WaitForProbe(std::chrono::milliseconds(500)), "") << "no monitor for a cancelled job";
}

TEST_F(ZuPrintTest, TwoApplicationsOnOneQueueEachSendTheirOwnSettings) {
  // Starts the tool without waiting for it, which RunTool could not do, and sends its output to a
  // file of its own so that each run's job number can be read afterwards.
  auto start = [&](const std::string& number, const std::string& out) {
    std::vector<std::string> args = {ZU_PRINT, "-d", "Fax", "--module", ZU_OEMUI_PROBE, "--to", number,
                                     "--reset-dc", "--spool-only"};
    args.insert(args.end(), m_pages.begin(), m_pages.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  };
  const std::string outA = m_dir + "/a.out", outB = m_dir + "/b.out";
  // Both processes are started before either is waited for, so they can overlap on the queue.
  const pid_t a = start("111", outA), b = start("222", outB);
  for (pid_t pid : {a, b}) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const struct {
    std::string out;
    std::u16string number;
  } runs[] = {{outA, u"111"}, {outB, u"222"}};
  for (const auto& r : runs) {
    const std::vector<zu::spooljob::Record> records = SpooledJob(JobOf(zu::testing::ReadWholeFile(r.out)));
    ASSERT_EQ(records.size(), 6u);
    // Both escapes of each job are checked, because settings shared between the two processes
    // could go wrong in the second one only.
    for (size_t i : {1u, 3u}) {
      CDovecastSettingsInfo sent;
      ASSERT_TRUE(sent.Deserialize(TextOf(records[i].bytes)));
      ASSERT_EQ(sent.m_vRecipients.size(), 1u);
      EXPECT_EQ(sent.m_vRecipients[0].m_wsFaxNumber, r.number) << "escape " << i;
    }
  }
}

TEST_F(ZuPrintTest, BadUseIsRefusedWithoutAJob) {
  const std::string text = m_dir + "/not a page.txt";
  std::ofstream(text) << "hello";
  // Exit 2 stands for a command line that is refused as such, and exit 1 for one that is well
  // formed but names something that cannot be used, such as a missing page or module.
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool pages;
    int exit;
  } cases[] = {
      {"no page", {"--spool-only"}, false, 2},
      {"unknown option", {"--frobnicate"}, true, 2},
      {"resolution out of range", {"--resolution", "4"}, true, 2},
      {"a page that is no image", {"--to", "1", "--spool-only", text}, false, 1},
      {"a page that does not exist", {"--to", "1", "--spool-only", m_dir + "/missing.bmp"}, false, 1},
      {"no driver-core host", {"--to", "1", "--unidrv", m_dir + "/no-unidrv"}, true, 1},
      {"no module", {"--to", "1", "--module", m_dir + "/none.so", "--spool-only"}, true, 1},
      {"no recipient", {"--spool-only"}, true, 2},
      {"a newline in a recipient", {"--to", "1\ncancel", "--spool-only"}, true, 2},
      {"the real dialog with the stand-in's recipients", {"--dialog", text, "--to", "5551234"}, true, 2},
      {"the real dialog with the stand-in's script", {"--dialog", text, "--dialog-script", text}, true, 2},
      {"a dialog script that cannot be read", {"--dialog", m_dir + "/missing.script", "--spool-only"}, true, 1},
  };
  // The recipient "1\ncancel" is among the refused ones because the dialog script has one command
  // per line and "cancel" is such a command.
  for (const Case& c : cases) {
    const zu::testing::ToolOutcome run = Print(c.args, c.pages);
    EXPECT_EQ(run.exit, c.exit) << c.name << ": " << run.err;
  }
  const zu::testing::ToolOutcome noPrinter = zu::testing::RunTool(
      ZU_PRINT, {"-d", "No Such Fax", "--module", ZU_OEMUI_PROBE, "--to", "1", "--spool-only", m_pages[0]});
  EXPECT_EQ(noPrinter.exit, 1) << noPrinter.err;
  // One count after all the cases is enough: a job left by any of them would still be in the
  // queue.
  DWORD count = 0;
  zu::spool::testing::Printer p(u"Fax");
  zu::spool::testing::Jobs(p.get(), 1, count);
  EXPECT_EQ(count, 0u) << "nothing was spooled";
}

// The bad-input table, as a page and as the stand-in's script: refused in words before anything is spooled.
TEST_F(ZuPrintTest, TheBadInputTableIsRefusedInWords) {
  for (const zu::testing::BadInput& bad : zu::testing::MakeBadInputs()) {
    SCOPED_TRACE(bad.what);
    const std::string says = *bad.says ? bad.says : "is no page image (BMP or PNM)";
    // A good page comes before the bad one, so the empty queue at the end shows that the pages are
    // checked before the first is spooled.
    zu::testing::ToolOutcome run = zu::testing::RunToolWithoutOverride(
        ZU_PRINT, {"-d", "Fax", "--module", ZU_OEMUI_PROBE, "--to", "5551234", "--spool-only", m_pages[0], bad.path});
    EXPECT_EQ(run.exit, 1) << run.err;
    EXPECT_NE(run.err.find("zu-print: page " + bad.path + " " + says), std::string::npos) << run.err;
    if (std::string(bad.what) == "garbage") continue;  // a script's lines are read by the stand-in
    run = zu::testing::RunToolWithoutOverride(
        ZU_PRINT, {"-d", "Fax", "--module", ZU_OEMUI_PROBE, "--dialog-script", bad.path, "--spool-only", m_pages[0]});
    EXPECT_EQ(run.exit, 1) << run.err;
    EXPECT_NE(run.err.find(bad.path + " " + bad.says), std::string::npos) << run.err;
  }
  DWORD count = 0;
  zu::spool::testing::Printer p(u"Fax");
  zu::spool::testing::Jobs(p.get(), 1, count);
  EXPECT_EQ(count, 0u) << "nothing was spooled";
}

// A number the send dialog would refuse is refused here with the dialog's text, exit 2, before anything is printed.
TEST_F(ZuPrintTest, NumbersAreTakenAsTheSendDialogTakesThem) {
  const std::string invalid =
      "The Fax number is invalid. Only the following characters are allowed. '0123456789:-+)(*RW '.";
  // Only the part before the first comma is judged as the number. The 60 digits are refused for
  // their length alone, as the limit is 50 characters.
  struct Case {
    std::string to;
    int exit;
    std::string says;
  } cases[] = {
      {"abc;rm", 2, "zu-print: --to \"abc;rm\": " + invalid},
      {"5551234;rm -rf /,Ann", 2, invalid},
      {std::string(60, '5'), 2, "too long: at most 50 characters"},
      {"555 1234 ext", 2, invalid},
      {"+1 (555) 123-4567,Ann Lee,Acme", 0, ""},
      {"#*5551234.", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    const zu::testing::ToolOutcome run = Print({"--to", c.to, "--spool-only"});
    EXPECT_EQ(run.exit, c.exit) << run.err;
    // The accepted rows have an empty text, which find locates at position 0, so this check has an
    // effect only for the refused ones.
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    if (c.exit != 0) {
      EXPECT_EQ(JobOf(run.out), 0u) << "nothing printed";
    }
  }
}

// The resolution by the words a user knows, beside the dialog's numbers; the job carries the index.
TEST_F(ZuPrintTest, TheResolutionTakesWordsAndNumbers) {
  // "300" is a word for the resolution and gives index 3, while a plain "2" is the index itself.
  const struct {
    const char* given;
    INT index;
  } cases[] = {{"standard", 0}, {"fine", 1}, {"superfine", 2}, {"300", 3}, {"2", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    const zu::testing::ToolOutcome run = Print({"--to", "5551234", "--resolution", c.given, "--spool-only"});
    ASSERT_EQ(run.exit, 0) << run.err;
    const std::vector<zu::spooljob::Record> records = SpooledJob(JobOf(run.out));
    // Only the first escape is needed, at index 1 after the document name, so the exact number of
    // records is left open.
    ASSERT_GE(records.size(), 2u);
    CDovecastSettingsInfo sent;
    ASSERT_TRUE(sent.Deserialize(TextOf(records[1].bytes)));
    EXPECT_EQ(sent.m_nResolutionIndex, c.index);
  }
  // An unknown word is a usage error with exit 2, and the message has to list the accepted words
  // and the range of numbers.
  const zu::testing::ToolOutcome bad = Print({"--to", "5551234", "--resolution", "ultra", "--spool-only"});
  EXPECT_EQ(bad.exit, 2);
  EXPECT_NE(bad.err.find("--resolution ultra: not one of standard, fine, superfine, 300 or 0..3"), std::string::npos)
      << bad.err;
  const zu::testing::ToolOutcome help = zu::testing::RunTool(ZU_PRINT, {"--help"});
  EXPECT_EQ(help.exit, 0);
  EXPECT_NE(help.out.find("standard|fine|superfine|300"), std::string::npos) << help.out;
}

}  // namespace
