// The built zu-unidrv playing documents into the module: the probe flavour with the scripted fax service, on the
// virtual clock, with the tool owning the queue's status channel.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/base/Utf.h"
#include "platform/registry/Registry.h"
#include "platform/spooler/SpoolAdmin.h"
#include "platform/spooler/Spooler.h"
#include "platform/testing/BadInputs.h"
#include "platform/testing/RunTool.h"
#include "platform/testing/SpoolTestUtil.h"
#include "platform/testing/TestRoot.h"
#include "printpath/testing/TestJob.h"
#include "sim/spooljob/SpoolStream.h"

namespace {

namespace fs = std::filesystem;
using zu::testing::ToolOutcome;
using ZuDovecastBusinessLogicLib::CDovecastSettingsInfo;

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Runs the built program as a separate process and judges it by its exit code, its output and the
// calls file the scripted fax service writes. SetUp prepares the printer, the script and two page
// files, and Demo supplies the arguments shared by the runs that should reach the scripted
// service.
class ZuUnidrvTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The space in the folder name is carried by the script, settings and page paths, so a tool
    // that split its arguments at spaces would fail these tests.
    dir = zu::testing::Root() + "/unidrv files";
    fs::create_directories(dir);
    zu::spool::testing::AddPrinterNamed(u"Fax");
    const std::vector<BYTE> one = {'1', 0, 0, 0};  // "1" as REG_SZ
    ASSERT_EQ(zu::spool::SetPrinterData(u"Fax", u"PrinterDriverData", u"KeepJobFiles", REG_SZ, one), ERROR_SUCCESS);
    calls = dir + "/calls.txt";
    std::ofstream(dir + "/fax.script") << "station Demo 5550100\ncalls " << calls << "\n";
    // The tool inherits this variable, so it must be set before Run. The last argument replaces
    // the value an earlier test left behind.
    setenv("ZU_FAX_SCRIPT", (dir + "/fax.script").c_str(), 1);
    WritePage(dir + "/page1.ppm", 40);
    // The block starts at row 200 instead of 40, so the two pages differ.
    WritePage(dir + "/page2.ppm", 200);
  }

  // A white 1728 x 600 page with a black block from row `top`.
  static void WritePage(const std::string& path, int top) {
    // The block covers columns 100 to 599 and a hundred rows from top, so top must not exceed 500
    // or the replacement would run past the rows. Each pixel has three bytes, which makes 3110400
    // in all.
    const int w = 1728, h = 600;
    std::string rows(static_cast<size_t>(w) * h * 3, '\xFF');
    for (int y = top; y < top + 100; ++y) {
      for (int x = 100; x < 600; ++x) rows.replace((static_cast<size_t>(y) * w + x) * 3, 3, 3, '\0');
    }
    std::ofstream(path, std::ios::binary) << "P6\n" << w << " " << h << "\n255\n" << rows;
  }

  static CDovecastSettingsInfo Job(DWORD jobId, int recipients) {
    return zu::unidrv::testing::MakeJob(jobId, recipients);
  }

  static std::vector<BYTE> Utf16(const CDovecastSettingsInfo& job, bool terminator) {
    return zu::unidrv::testing::SettingsBytes(job, terminator);
  }

  std::string WriteSettings(const CDovecastSettingsInfo& job) {
    const std::string path = dir + "/job settings.txt";
    // The settings file holds the bare text without a closing zero, the same form the spooled
    // escape below uses.
    const std::vector<BYTE> bytes = Utf16(job, false);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return path;
  }

  static ToolOutcome Run(std::vector<std::string> args) {
    return zu::testing::RunTool(ZU_UNIDRV, std::move(args));
  }

  // The extra arguments go last, because the tests put page files at the end of them.
  std::vector<std::string> Demo(std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"--printer", "Fax", "--probe", "--status-owner", "--virtual-clock",
                                     "--show-job-folder"};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  }

  // Empty as long as the fax service has not been called, which is how the tests show that nothing
  // went out.
  std::string Calls() { return zu::testing::ReadWholeFile(calls); }

  std::string dir;
  std::string calls;
};

TEST_F(ZuUnidrvTest, TwoPagesWithTheirSettingsAreFaxedThroughTheModule) {
  const std::string settings = WriteSettings(Job(1, 1));
  ToolOutcome r = Run(Demo({"--settings-file", settings, "--document", "letter.doc", dir + "/page1.ppm",
                            dir + "/page2.ppm"}));
  EXPECT_EQ(r.exit, 0) << r.out << r.err;
  EXPECT_TRUE(Has(r.out, "pass-through: 24 of 24 reached the driver core unchanged")) << r.out;
  EXPECT_TRUE(Has(r.out, "OEMRealizeBrush: TRUE by itself")) << r.out;
  EXPECT_TRUE(Has(r.out, "page 1: 1728x600, 3 bands")) << r.out;
  EXPECT_TRUE(Has(r.out, "page 2: 1728x600")) << r.out;
  EXPECT_TRUE(Has(r.out, "job folder: CL2PG001.bmp")) << r.out;
  EXPECT_TRUE(Has(r.out, " CL2PG002.bmp ")) << r.out;
  // Two pages in, two page files out: a third would mean that a page was started twice.
  EXPECT_FALSE(Has(r.out, "CL2PG003")) << r.out;
  EXPECT_TRUE(Has(r.out, "EndDoc: TRUE")) << r.out;
  // Status 6 is how a recipient ends after a successful send. The test of the shipped module looks
  // for its absence.
  EXPECT_TRUE(Has(r.out, "recipient 0 5550101: status 6")) << r.out;
  EXPECT_TRUE(Has(Calls(), "StartFax")) << Calls();
  EXPECT_TRUE(Has(Calls(), "set_FaxTxPhoneNumber 5550101")) << Calls();
  EXPECT_TRUE(Has(Calls(), "EndFax")) << Calls();
}

TEST_F(ZuUnidrvTest, TheShippedModuleNeverTakesTheScriptedFaxService) {
  const std::string settings = WriteSettings(Job(1, 1));
  // There is no --probe, so the tool loads its default module. The script variable from SetUp is
  // still set, and the empty calls file below shows that this module does not act on it.
  ToolOutcome r = Run({"--printer", "Fax", "--status-owner", "--virtual-clock", "--settings-file", settings,
                       dir + "/page1.ppm"});
  EXPECT_TRUE(Has(r.out, "DovecastRenderPlugin.so")) << r.out;
  EXPECT_TRUE(Has(r.out, "EndDoc: TRUE")) << r.out;  // the driver core ends what the plug-in could not send
  EXPECT_FALSE(Has(r.out, "status 6")) << r.out;
  // EndDoc alone does not decide the exit code: the document ended TRUE, yet the run counts as
  // failed because the recipient was not reached.
  EXPECT_EQ(r.exit, 1) << r.out;
  EXPECT_EQ(Calls(), "");
}

TEST_F(ZuUnidrvTest, TheQueuesNextJobIsTakenFromTheSpoolerAndFinished) {
  // Builds the spooled document in the order the tool plays it: name, settings escape, page, end.
  zu::spooljob::Writer writer;
  writer.DocumentName(u"letter.doc");
  // The text without its zero: read within the escape's size.
  const std::vector<BYTE> escape = Utf16(Job(0, 1), false);
  writer.Escape(102451, escape.data(), escape.size());
  const std::string page = zu::testing::ReadWholeFile(dir + "/page1.ppm");
  writer.Page(std::vector<BYTE>(page.begin(), page.end()));
  writer.EndDoc(0);
  std::u16string name = u"Fax";
  HANDLE hPrinter = nullptr;
  ASSERT_TRUE(OpenPrinterW(name.data(), &hPrinter, nullptr));
  std::u16string doc = u"letter.doc";
  DOC_INFO_1W info{doc.data(), nullptr, nullptr};
  const DWORD jobId = StartDocPrinterW(hPrinter, 1, reinterpret_cast<BYTE*>(&info));
  ASSERT_NE(jobId, 0u);
  DWORD written = 0;
  // WritePrinter takes a writable buffer although it only reads from it, hence the cast.
  ASSERT_TRUE(WritePrinter(hPrinter, const_cast<BYTE*>(writer.Bytes().data()),
                           static_cast<DWORD>(writer.Bytes().size()), &written));
  // The job must be complete and the handle closed before the tool runs, since the tool takes the
  // job from the queue by itself.
  ASSERT_TRUE(EndDocPrinter(hPrinter));
  ClosePrinter(hPrinter);
  // The escape's job identifier is 0, so the status owner lists nothing: the send's status exchanges go
  // unanswered and end the document, which the driver core still ends.
  ToolOutcome r = Run({"--printer", "Fax", "--probe", "--virtual-clock"});
  EXPECT_TRUE(Has(r.out, "StartDoc \"letter.doc\" job " + std::to_string(jobId) + ": TRUE")) << r.out;
  EXPECT_TRUE(Has(r.out, "page 1: 1728x600")) << r.out;
  EXPECT_TRUE(Has(r.out, "EndDoc: TRUE")) << r.out;
  EXPECT_TRUE(Has(r.out, "spooler job " + std::to_string(jobId) + ":")) << r.out;
  EXPECT_EQ(r.exit, 0) << r.out;
  EXPECT_NE(Run({"--printer", "Fax", "--probe"}).exit, 0);  // nothing left to print
}

TEST_F(ZuUnidrvTest, AMissingDriverCoreFunctionGivesThatHooksFailureValue) {
  const std::string settings = WriteSettings(Job(1, 1));
  ToolOutcome r = Run(Demo({"--without", "DrvBitBlt", "--without", "DrvQueryFontData", "--settings-file", settings,
                            dir + "/page1.ppm"}));
  EXPECT_EQ(r.exit, 0) << r.out;
  EXPECT_TRUE(Has(r.out, "OEMBitBlt: no driver-core function, answered its failure value")) << r.out;
  EXPECT_TRUE(Has(r.out, "OEMQueryFontData: no driver-core function, answered its failure value")) << r.out;
  // Two functions are withheld, so 24 - 2 = 22 pass. The run still exits with 0, because this
  // document can be sent without these two hooks.
  EXPECT_TRUE(Has(r.out, "pass-through: 22 of 24 reached the driver core unchanged, 2 gave the failure value"))
      << r.out;
}

TEST_F(ZuUnidrvTest, DocumentsThatAreNotSentEndFalse) {
  const std::string withRecipient = WriteSettings(Job(1, 1));
  // Three ways to miss the send: the page never starts, the document is aborted, or no recipients
  // arrive. In the last case the look-ups run out on the virtual clock, so the run does not wait
  // for real.
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string expected;
  } cases[] = {
      {"no orientation", {"--orientation", "none", "--settings-file", withRecipient, dir + "/page1.ppm"},
       "page 1: StartPage FALSE"},
      {"aborted", {"--abort", "--settings-file", withRecipient, dir + "/page1.ppm"}, "EndDoc (aborted): FALSE"},
      {"no settings escape", {dir + "/page1.ppm"}, "EndDoc: FALSE"},
  };
  for (const Case& c : cases) {
    // The calls file outlives a run, so it is removed before each case. A StartFax from one case
    // would otherwise be blamed on the next.
    std::remove(calls.c_str());
    ToolOutcome r = Run(Demo(c.args));
    EXPECT_EQ(r.exit, 1) << c.name << "\n" << r.out;
    EXPECT_TRUE(Has(r.out, c.expected)) << c.name << "\n" << r.out;
    EXPECT_TRUE(Has(r.out, "result: FALSE")) << c.name;
    EXPECT_FALSE(Has(Calls(), "StartFax")) << c.name;
  }
}

TEST_F(ZuUnidrvTest, BadInputIsAFailureOrAUsageError) {
  const std::string damaged = dir + "/damaged.zusp";
  std::ofstream(damaged) << "ZUSP not really";
  const std::string badPage = dir + "/bad.ppm";
  // The header promises 5 x 5 pixels, 75 bytes, and none follow.
  std::ofstream(badPage) << "P6 5 5 255\n";
  // These command lines are well formed but name input that fails, which gives exit code 1. The
  // usage list further down gets 2.
  struct Case {
    std::vector<std::string> args;
    int exit;
    std::string expected;
  } cases[] = {
      {{"--stream", damaged}, 1, "damaged"},
      {{badPage}, 1, "error: page 1"},
      {{"--stream", dir + "/missing"}, 1, "error: the stream " + dir + "/missing does not exist"},
      {{"--module", dir + "/missing.so", dir + "/page1.ppm"}, 1, "cannot be loaded"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--printer", "Fax", "--virtual-clock"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ToolOutcome r = Run(args);
    EXPECT_EQ(r.exit, c.exit) << c.args[0] << "\n" << r.out << r.err;
    EXPECT_TRUE(Has(r.out, c.expected)) << c.args[0] << "\n" << r.out;
  }
  // Besides missing values and unknown names, the list holds numbers out of range, such as job 0
  // or 0 band rows, and pairs that contradict each other: a page file beside --job or --stream,
  // and --probe beside --module, which both choose the module.
  const std::vector<std::vector<std::string>> usage = {
      {},
      {"--printer"},
      {"--printer", "Fax", "--bogus"},
      {"--printer", "Fax", "--job", "0"},
      {"--printer", "Fax", "--job", "3", "page.ppm"},
      {"--printer", "Fax", "--stream", "s", "page.ppm"},
      {"--printer", "Fax", "--band-rows", "0"},
      {"--printer", "Fax", "--without", "DrvNothing"},
      {"--printer", "Fax", "--job-id", "x"},
      {"--printer", "Fax", "--probe", "--module", "m.so"},
  };
  for (const auto& args : usage) {
    ToolOutcome r = Run(args);
    EXPECT_EQ(r.exit, 2) << (args.empty() ? "(none)" : args.back());
    EXPECT_TRUE(Has(r.err, "usage: zu-unidrv")) << r.err;
  }
  // Usage that was asked for goes to stdout with exit code 0, while after a wrong command line it
  // goes to stderr.
  ToolOutcome help = Run({"--help"});
  EXPECT_EQ(help.exit, 0);
  EXPECT_TRUE(Has(help.out, "usage: zu-unidrv"));
}

// The bad-input table as each of the files the tool reads: refused in words on stderr, nothing played, nothing
// sent. A settings text the plug-in cannot read is refused too: it would leave the plug-in an earlier job's
// settings, so a print right after another one must not go out on its record.
TEST_F(ZuUnidrvTest, TheBadInputTableIsRefusedInWords) {
  const std::string settings = WriteSettings(Job(1, 1));
  // This print has to succeed, or there would be no earlier record for the bad settings files
  // below to fall back on and the loop would prove less.
  ASSERT_EQ(Run(Demo({"--settings-file", settings, dir + "/page1.ppm"})).exit, 0) << "an earlier print";
  // One row for each kind of file the tool reads. The function builds the arguments around the bad
  // file, and garbage is the message expected when the file can be opened but its content makes no
  // sense.
  struct Use {
    const char* what;
    // A plain function pointer, so the lambdas cannot capture anything and get all three paths as
    // parameters.
    std::vector<std::string> (*args)(const std::string& bad, const std::string& settings, const std::string& page);
    const char* garbage;
  } uses[] = {
      {"settings file", [](const std::string& b, const std::string&, const std::string& p) {
         return std::vector<std::string>{"--settings-file", b, p};
       }, "holds no job settings text (write one with zu-settings)"},
      {"page", [](const std::string& b, const std::string& s, const std::string& p) {
         return std::vector<std::string>{"--settings-file", s, p, b};
       }, "is no page image (BMP or PNM)"},
      {"stream", [](const std::string& b, const std::string&, const std::string&) {
         return std::vector<std::string>{"--stream", b};
       }, "the spooled document is damaged"},
  };
  for (const Use& use : uses) {
    for (const zu::testing::BadInput& bad : zu::testing::MakeBadInputs()) {
      SCOPED_TRACE(std::string(use.what) + ", " + bad.what);
      // The successful print above wrote StartFax into this file, so it has to go before the check
      // at the end of the loop means anything.
      std::remove(calls.c_str());
      std::vector<std::string> args = Demo(use.args(bad.path, settings, dir + "/page1.ppm"));
      ToolOutcome r = zu::testing::RunToolWithoutOverride(ZU_UNIDRV, args);
      EXPECT_EQ(r.exit, 1) << r.out << r.err;
      // A bad input that brings its own message is expected to fail with it. An empty one means
      // the content is at fault, and the message then depends on the kind of file.
      const std::string says = *bad.says ? bad.says : use.garbage;
      EXPECT_TRUE(Has(r.err, "zu-unidrv: ") && Has(r.err, says)) << r.err;
      if (*bad.says) {
        EXPECT_TRUE(Has(r.err, bad.path)) << r.err;
      }
      EXPECT_FALSE(Has(r.out, "result: TRUE")) << r.out;
      // In the page rows the bad file comes second, after a good page and valid settings, so this
      // also checks that a good first page does not start a fax.
      EXPECT_FALSE(Has(Calls(), "StartFax")) << Calls();
    }
  }
}

}  // namespace
