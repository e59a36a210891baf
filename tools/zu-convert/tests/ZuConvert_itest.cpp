// The built tool over job folders: what it prints, what it leaves, how it fails.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "platform/testing/BadInputs.h"
#include "platform/testing/SpoolTestUtil.h"
#include "platform/testing/TestRoot.h"
#include "printpath/testing/ConversionFixtures.h"

namespace {

using ZuFaxTest::Bytes;

// Runs the built zu-convert as a separate process and compares its exit code, its text and the
// names left in the folder with exact expectations. JobWithPages makes a fresh folder of pages,
// Tool runs the command line and captures both output streams, and Files lists what remains.
// Folders are not reused once a run has converted their pages, except in the bad-input table,
// where the order of the rows therefore matters. The queue test sets up its printer in the
// simulated spooler before it starts the tool.
struct ToolRun {
  int rc = -1;
  std::string out, err;
};

// args goes to the shell as it stands, so callers put single quotes round their paths; some
// folders here have a space in the name. The captured output lands in a directory of its own and
// does not show up in the job folder's listing.
ToolRun Tool(const std::string& args) {
  const std::string dir = zu::testing::MakeTempDir("run");
  const std::string command = "'" + zu::testing::BinaryDir() + "/tools/zu-convert/zu-convert' " + args + " > '" +
                              dir + "/out' 2> '" + dir + "/err'";
  ToolRun run;
  const int status = std::system(command.c_str());
  // system() returns a wait status, not the exit code: on Linux an exit code of 1 arrives as 256.
  // -1 marks a shell that did not end by exiting.
  run.rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  const Bytes out = ZuFaxTest::ReadBytes(dir + "/out"), err = ZuFaxTest::ReadBytes(dir + "/err");
  run.out.assign(out.begin(), out.end());
  run.err.assign(err.begin(), err.end());
  return run;
}

// A set, so the order of the listing does not matter, and a file too many fails a comparison just
// as a missing one does.
std::set<std::string> Files(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

// A scanned page: top row first under a negative height, as the scanner writes it.
Bytes ScanBmp() {
  Bytes b = ZuFaxTest::PageBmp(1700, 2200);
  // Offset 22 is the height field of a BMP: 14 bytes of file header, then the info header's size
  // and width at 4 bytes each. The cast stores -2200 as 0xFFFFF768, and a negative height means
  // top row first.
  ZuFaxTest::Put32(b, 22, static_cast<uint32_t>(-2200));
  return b;
}

// n may be at most 9: the name has a fixed "00" before the number, and 10 would give
// CL2PG0010.bmp, which the tool does not take for a page.
std::string JobWithPages(int n) {
  const std::string folder = zu::testing::MakeTempDir("job");
  for (int i = 1; i <= n; ++i)
    ZuFaxTest::WriteBytes(folder + "/CL2PG00" + std::to_string(i) + ".bmp", ZuFaxTest::PageBmp(1700, 2200));
  return folder;
}

TEST(ZuConvertTest, ConvertsEveryPageAndKeepsStageFilesWhenAsked) {
  const std::string plain = JobWithPages(2);
  // Resolution 1 is standard. At fine the same page has 2227 rows, as the tests below expect, 27
  // of them for the header line; half of that is 1113.5, and 1113 is what is coded.
  ToolRun run = Tool("--pipe bw --resolution 1 '" + plain + "'");
  EXPECT_EQ(run.rc, 0) << run.err;
  // The size each page codes: the 2200 rows and the header line's, halved at standard resolution.
  EXPECT_EQ(run.out, "page 1: " + plain + "/CL2PG001_stage3.mh 1728 x 1113\npage 2: " + plain +
                         "/CL2PG002_stage3.mh 1728 x 1113\n");
  // Without --keep the sources are gone as well as the stages between; what is left is one device
  // file per page.
  EXPECT_EQ(Files(plain), (std::set<std::string>{"CL2PG001_stage3.mh", "CL2PG002_stage3.mh"}));

  // A new folder, because the run above used up its pages.
  const std::string kept = JobWithPages(1);
  run = Tool("--keep --pipe color --resolution 3 --media a4 '" + kept + "'");
  EXPECT_EQ(run.rc, 0) << run.err;
  EXPECT_EQ(run.out, "page 1: " + kept + "/CL2PG001_stage3.jpg 2592 x 3548\n");
  // --keep leaves the source and each intermediate stage. Stages 2 and 3 are both .jpg, as Record
  // sets them for the colour pipe.
  EXPECT_EQ(Files(kept), (std::set<std::string>{"CL2PG001.bmp", "CL2PG001_stage1.bmp", "CL2PG001_stage1ReducedX.bmp",
                                                "CL2PG001_stage1ReducedY.bmp", "CL2PG001_stage2.jpg",
                                                "CL2PG001_stage3.jpg"}));
}

// The queue's settings in the simulated spooler decide, as for a job: a "Tonerra" queue that keeps job files.
TEST(ZuConvertTest, TheQueueDecidesTheSoapLineAndTheKeptFiles) {
  zu::spool::testing::AddPrinterNamed(u"Laser Fax");
  {
    // Lives in a block of its own, so the printer object is destroyed before the tool starts and
    // reads the queue's data.
    zu::spool::testing::Printer p(u"Laser Fax", PRINTER_ACCESS_ADMINISTER);
    ASSERT_NE(p.get(), nullptr) << p.Error();
    for (const auto& [name, text] : {std::pair<std::u16string, std::u16string>{u"DeviceType", u"Tonerra"},
                                     {u"KeepJobFiles", u"1"}}) {
      // The size is in bytes and includes the terminating zero: "Tonerra" is (7 + 1) * 2 = 16, "1"
      // is 4. The casts are there because the call takes a pointer to non-const bytes.
      ASSERT_EQ(SetPrinterDataExW(p.get(), u"PrinterDriverData", name.c_str(), REG_SZ,
                                  reinterpret_cast<LPBYTE>(const_cast<char16_t*>(text.c_str())),
                                  static_cast<DWORD>((text.size() + 1) * 2)),
                ERROR_SUCCESS);
    }
  }
  const std::string folder = JobWithPages(1);
  const ToolRun run = Tool("--printer 'Laser Fax' --pipe laser-bw --resolution 2 '" + folder + "'");
  EXPECT_EQ(run.rc, 0) << run.err;
  // Record asks for .pbm with a laser pipe; the .g4f name shows that the queue's DeviceType added
  // the further step.
  EXPECT_EQ(run.out, "page 1: " + folder + "/CL2PG001_stage3.g4f 2528 x 3300\n");
  // --keep was not given, so it is the queue's KeepJobFiles that leaves the source and the
  // intermediate files.
  EXPECT_EQ(Files(folder), (std::set<std::string>{"CL2PG001.bmp", "CL2PG001_stage1.bmp", "CL2PG001_stage1ReducedX.bmp",
                                                  "CL2PG001_stage1ReducedY.bmp", "CL2PG001_stage2.pcx",
                                                  "CL2PG001_stage3.pbm", "CL2PG001_stage3_Modified.pbm",
                                                  "CL2PG001_stage3.g4f"}));
}

TEST(ZuConvertTest, AHostilePageFailsWithoutASizeAndTheGivenFileIsKept) {
  const std::string folder = JobWithPages(1);
  const std::string elsewhere = zu::testing::MakeTempDir("cover");
  const std::string cover = elsewhere + "/cover.bmp";
  const std::string scan = elsewhere + "/scan.bmp";
  // A header that claims a dimension of 0x7FFFFFFF. The file is not empty, so it passes the input
  // check, is copied, and fails only in the conversion.
  const Bytes hostile = ZuFaxTest::BmpHeader(0x7FFFFFFF, 16, 24, 0);
  ZuFaxTest::WriteBytes(cover, hostile);
  ZuFaxTest::WriteBytes(scan, ScanBmp());
  const ToolRun run = Tool("--cover '" + cover + "' --scan '" + scan + "' '" + folder + "'");
  EXPECT_EQ(run.rc, 1);
  EXPECT_EQ(run.err,
            "zu-convert: conversion failed: 0x83E8C6F4 (a page file cannot be read or is not the image it claims to "
            "be)\n");
  // Lines follow the order of conversion, numbers the order of the fax. The document is converted
  // first though it is page 2; the cover, page 1, fails next, and the scan is never reached.
  EXPECT_EQ(run.out, "page 2: " + folder + "/CL2PG001_stage3.mh 1728 x 2227\npage 1: " + folder +
                         "/CV001.bmp failed\npage 3: " + folder + "/SC001.bmp not converted\n");
  EXPECT_EQ(ZuFaxTest::ReadBytes(cover), hostile);
  EXPECT_EQ(Files(elsewhere), (std::set<std::string>{"cover.bmp", "scan.bmp"}));
  // The converted document has lost its source, while the failed cover and the scan behind it
  // still have their copies.
  EXPECT_EQ(Files(folder), (std::set<std::string>{"CL2PG001_stage3.mh", "CV001.bmp", "SC001.bmp"}));
}

TEST(ZuConvertTest, CoverAndScanFilesAreCopiedIntoTheJobFolderAndLeftAsTheyWere) {
  const std::string folder = JobWithPages(1);
  const std::string elsewhere = zu::testing::MakeTempDir("user files");
  const Bytes coverBytes = ZuFaxTest::PageBmp(1700, 2200), scanBytes = ScanBmp();
  ZuFaxTest::WriteBytes(elsewhere + "/cover.bmp", coverBytes);
  ZuFaxTest::WriteBytes(elsewhere + "/scan.bmp", scanBytes);
  ZuFaxTest::WriteBytes(folder + "/CV001.bmp", Bytes{'x'});  // taken: the copy gets the next name
  // The same scan given twice makes two pages, SC001 and SC002. The cover's skipped number does
  // not affect them, as each prefix counts from 1.
  const ToolRun run = Tool("--cover '" + elsewhere + "/cover.bmp' --scan '" + elsewhere + "/scan.bmp' --scan '" +
                           elsewhere + "/scan.bmp' '" + folder + "'");
  EXPECT_EQ(run.rc, 0) << run.err;
  EXPECT_EQ(run.out, "page 2: " + folder + "/CL2PG001_stage3.mh 1728 x 2227\npage 1: " + folder +
                         "/CV002_stage3.mh 1728 x 2227\npage 3: " + folder + "/SC001_stage3.mh 1728 x 2227\npage 4: " +
                         folder + "/SC002_stage3.mh 1728 x 2227\n");
  EXPECT_EQ(ZuFaxTest::ReadBytes(elsewhere + "/cover.bmp"), coverBytes);
  EXPECT_EQ(ZuFaxTest::ReadBytes(elsewhere + "/scan.bmp"), scanBytes);
  EXPECT_EQ(Files(elsewhere), (std::set<std::string>{"cover.bmp", "scan.bmp"})) << "no stage file beside them";
  // CV001.bmp, which was there before, is untouched: a CV file becomes a page only when the tool
  // itself copied it in.
  EXPECT_EQ(Files(folder), (std::set<std::string>{"CL2PG001_stage3.mh", "CV001.bmp", "CV002_stage3.mh",
                                                  "SC001_stage3.mh", "SC002_stage3.mh"}));

  const ToolRun missing = Tool("--cover '" + elsewhere + "/none.bmp' --scan '" + elsewhere + "/scan.bmp' '" +
                               JobWithPages(1) + "'");
  EXPECT_EQ(missing.rc, 1);
  EXPECT_NE(missing.err.find("does not exist"), std::string::npos) << missing.err;
  // stdout stays empty because the page lines are printed after the conversion, which this run
  // does not get to.
  EXPECT_TRUE(missing.out.empty());
}

TEST(ZuConvertTest, HelpSaysWhatTheToolDeletes) {
  const ToolRun run = Tool("--help");
  EXPECT_EQ(run.rc, 0);
  // Looks for phrases, not the full text, so the help can be reworded around them.
  for (const char* expected : {"What is deleted", "FILE itself is left as it is", "failed", "not converted"})
    EXPECT_NE(run.out.find(expected), std::string::npos) << expected << " in\n" << run.out;
}

TEST(ZuConvertTest, BadArgumentsAreUsageErrors) {
  const std::string folder = JobWithPages(1);
  // Arguments as the shell sees them, and the message between the fixed "zu-convert: " and " (see
  // --help)".
  struct Case {
    std::string args, message;
  } cases[] = {
      {"", "no folder"},
      {"--pipe sepia '" + folder + "'", "unknown pipe type 'sepia'"},
      {"--resolution 5 '" + folder + "'", "--resolution 5: not one of standard, fine, superfine, 300 or 1..4"},
      {"--resolution ultra '" + folder + "'", "--resolution ultra: not one of standard, fine, superfine, 300 or 1..4"},
      {"--resolution", "option --resolution needs a value"},
      {"--media a3 '" + folder + "'", "unknown media 'a3'"},
      {"--contrast 101 '" + folder + "'", "contrast must be 0 to 100"},
      {"--bogus 1 '" + folder + "'", "unknown option --bogus"},
      {"'" + folder + "' '" + folder + "'", "one folder only"},
      {"'" + folder + "/none'", "no folder " + folder + "/none"},
  };
  for (const Case& c : cases) {
    const ToolRun run = Tool(c.args);
    EXPECT_EQ(run.rc, 2) << c.args;
    EXPECT_EQ(run.err, "zu-convert: " + c.message + " (see --help)\n") << c.args;
  }
  // The cases share one folder, so a single look at the end proves that none of them touched its
  // page.
  EXPECT_EQ(Files(folder), std::set<std::string>{"CL2PG001.bmp"}) << "nothing converted";
  // A folder without pages is a failed run, exit code 1, not a usage error, which would be 2.
  const ToolRun empty = Tool("'" + zu::testing::MakeTempDir("empty") + "'");
  EXPECT_EQ(empty.rc, 1);
}

// --cover from the bad-input table, and a job folder's page of no bytes: refused in words, the folder as it was.
TEST(ZuConvertTest, TheBadInputTableAndAnEmptyPageAreRefusedInWords) {
  // One folder serves the whole table. A cover that fails in the conversion leaves its CV copy
  // there, so the rows with a text in `says` must come before such rows, or the check for
  // left-over copies would find one.
  const std::string folder = JobWithPages(1);
  const std::string tool = zu::testing::BinaryDir() + "/tools/zu-convert/zu-convert";
  for (const zu::testing::BadInput& bad : zu::testing::MakeBadInputs()) {
    SCOPED_TRACE(bad.what);
    const zu::testing::ToolOutcome r = zu::testing::RunToolWithoutOverride(tool, {"--cover", bad.path, folder});
    EXPECT_EQ(r.exit, 1) << r.out;
    // An empty `says` marks an input that passes the check by name and must then fail in the
    // conversion with a code.
    EXPECT_NE(r.err.find(*bad.says ? "zu-convert: --cover " + bad.path + " " + bad.says
                                   : std::string("zu-convert: conversion failed: 0x")),
              std::string::npos)
        << r.err;
    const size_t code = r.err.find("failed: 0x");
    if (code != std::string::npos) {
      // "failed: 0x" has 10 characters and the code 8 hex digits, so the description has to begin
      // at 18.
      EXPECT_EQ(r.err.substr(code + 18, 2), " (") << "a code has its text: " << r.err;
    }
    // A cover that was never copied leaves no copy; one that failed keeps its copy, as a failing page keeps its
    // source.
    if (*bad.says) {
      // rfind from position 0 can match only at the start, so this says the name does not begin
      // with CV.
      for (const std::string& name : Files(folder)) EXPECT_NE(name.rfind("CV", 0), 0u) << name;
    }
  }
  const std::string empty = zu::testing::MakeTempDir("empty page");
  ZuFaxTest::WriteBytes(empty + "/CL2PG001.bmp", {});
  const ToolRun run = Tool("'" + empty + "'");
  EXPECT_EQ(run.rc, 1);
  // main checks the page before it adds a record, hence a message with the path and no code.
  EXPECT_EQ(run.err, "zu-convert: page " + empty + "/CL2PG001.bmp is empty\n");
  EXPECT_EQ(Files(empty), std::set<std::string>{"CL2PG001.bmp"});
}

// The resolution's words are its numbers.
TEST(ZuConvertTest, TheResolutionTakesWordsBesideNumbers) {
  for (const auto& [word, number] : {std::pair<const char*, const char*>{"standard", "1"}, {"300", "4"}}) {
    SCOPED_TRACE(word);
    // One folder for each run, since the first would use up the page the second needs.
    const std::string byWord = JobWithPages(1), byNumber = JobWithPages(1);
    const ToolRun a = Tool(std::string("--resolution ") + word + " '" + byWord + "'");
    const ToolRun b = Tool(std::string("--resolution ") + number + " '" + byNumber + "'");
    ASSERT_EQ(a.rc, 0) << a.err;
    ASSERT_EQ(b.rc, 0) << b.err;
    // Cuts the line from the blank before the width, giving for example " 1728 x 1113" and the
    // line end. The part before it holds the temporary folder's name, which differs between the
    // two runs.
    auto size = [](const std::string& out) { return out.substr(out.rfind(' ', out.rfind(" x ") - 1)); };
    EXPECT_EQ(size(a.out), size(b.out)) << a.out << b.out;
  }
}

}  // namespace
