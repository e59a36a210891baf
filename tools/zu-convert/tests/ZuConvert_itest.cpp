// The built tool over job folders: what it prints, what it leaves, how it fails.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "platform/spooler/tests/SpoolTestUtil.h"
#include "platform/testing/TestRoot.h"
#include "printpath/faxmanager/tests/ConversionFixtures.h"

namespace {

using ZuFaxTest::Bytes;

struct ToolRun {
  int rc = -1;
  std::string out, err;
};

ToolRun Tool(const std::string& args) {
  const std::string dir = zu::testing::MakeTempDir("run");
  const std::string command = "'" + zu::testing::BinaryDir() + "/tools/zu-convert/zu-convert' " + args + " > '" +
                              dir + "/out' 2> '" + dir + "/err'";
  ToolRun run;
  const int status = std::system(command.c_str());
  run.rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  const Bytes out = ZuFaxTest::ReadBytes(dir + "/out"), err = ZuFaxTest::ReadBytes(dir + "/err");
  run.out.assign(out.begin(), out.end());
  run.err.assign(err.begin(), err.end());
  return run;
}

std::set<std::string> Files(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

std::string JobWithPages(int n) {
  const std::string folder = zu::testing::MakeTempDir("job");
  for (int i = 1; i <= n; ++i)
    ZuFaxTest::WriteBytes(folder + "/CL2PG00" + std::to_string(i) + ".bmp", ZuFaxTest::PageBmp(1700, 2200));
  return folder;
}

TEST(ZuConvertTest, ConvertsEveryPageAndKeepsStageFilesWhenAsked) {
  const std::string plain = JobWithPages(2);
  ToolRun run = Tool("--pipe bw --resolution 1 '" + plain + "'");
  EXPECT_EQ(run.rc, 0) << run.err;
  EXPECT_EQ(run.out, "page 1: " + plain + "/CL2PG001_stage3.mh 1728 x 2200\npage 2: " + plain +
                         "/CL2PG002_stage3.mh 1728 x 2200\n");
  EXPECT_EQ(Files(plain), (std::set<std::string>{"CL2PG001_stage3.mh", "CL2PG002_stage3.mh"}));

  const std::string kept = JobWithPages(1);
  run = Tool("--keep --pipe color --resolution 3 --media a4 '" + kept + "'");
  EXPECT_EQ(run.rc, 0) << run.err;
  EXPECT_EQ(run.out, "page 1: " + kept + "/CL2PG001_stage3.jpg 2592 x 3507\n");
  EXPECT_EQ(Files(kept), (std::set<std::string>{"CL2PG001.bmp", "CL2PG001_stage1.bmp", "CL2PG001_stage1ReducedX.bmp",
                                                "CL2PG001_stage1ReducedY.bmp", "CL2PG001_stage2.jpg",
                                                "CL2PG001_stage3.jpg"}));
}

// The queue's settings in the simulated spooler decide, as for a job: a "Tonerra" queue that keeps job files.
TEST(ZuConvertTest, TheQueueDecidesTheSoapLineAndTheKeptFiles) {
  zu::spool::testing::AddPrinterNamed(u"Laser Fax");
  {
    zu::spool::testing::Printer p(u"Laser Fax", PRINTER_ACCESS_ADMINISTER);
    ASSERT_NE(p.get(), nullptr) << p.Error();
    for (const auto& [name, text] : {std::pair<std::u16string, std::u16string>{u"DeviceType", u"Tonerra"},
                                     {u"KeepJobFiles", u"1"}}) {
      ASSERT_EQ(SetPrinterDataExW(p.get(), u"PrinterDriverData", name.c_str(), REG_SZ,
                                  reinterpret_cast<LPBYTE>(const_cast<char16_t*>(text.c_str())),
                                  static_cast<DWORD>((text.size() + 1) * 2)),
                ERROR_SUCCESS);
    }
  }
  const std::string folder = JobWithPages(1);
  const ToolRun run = Tool("--printer 'Laser Fax' --pipe laser-bw --resolution 2 '" + folder + "'");
  EXPECT_EQ(run.rc, 0) << run.err;
  EXPECT_EQ(run.out, "page 1: " + folder + "/CL2PG001_stage3.g4f 2528 x 3300\n");
  EXPECT_EQ(Files(folder), (std::set<std::string>{"CL2PG001.bmp", "CL2PG001_stage1.bmp", "CL2PG001_stage1ReducedX.bmp",
                                                  "CL2PG001_stage1ReducedY.bmp", "CL2PG001_stage2.pcx",
                                                  "CL2PG001_stage3.pbm", "CL2PG001_stage3_Modified.pbm",
                                                  "CL2PG001_stage3.g4f"}));
}

TEST(ZuConvertTest, AHostilePageFailsAndIsKept) {
  const std::string folder = JobWithPages(1);
  const std::string cover = zu::testing::MakeTempDir("cover") + "/cover.bmp";
  ZuFaxTest::WriteBytes(cover, ZuFaxTest::BmpHeader(0x7FFFFFFF, 16, 24, 0));
  const ToolRun run = Tool("--cover '" + cover + "' '" + folder + "'");
  EXPECT_EQ(run.rc, 1);
  EXPECT_EQ(run.err, "zu-convert: conversion failed: 0x83E8C6F4\n");
  EXPECT_TRUE(std::filesystem::exists(cover));
  EXPECT_EQ(Files(std::filesystem::path(cover).parent_path().string()), std::set<std::string>{"cover.bmp"});
}

TEST(ZuConvertTest, BadArgumentsAreUsageErrors) {
  const std::string folder = JobWithPages(1);
  struct Case {
    std::string args, message;
  } cases[] = {
      {"", "no folder"},
      {"--pipe sepia '" + folder + "'", "unknown pipe type 'sepia'"},
      {"--resolution 5 '" + folder + "'", "resolution must be 1 to 4"},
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
  EXPECT_EQ(Files(folder), std::set<std::string>{"CL2PG001.bmp"}) << "nothing converted";
  const ToolRun empty = Tool("'" + zu::testing::MakeTempDir("empty") + "'");
  EXPECT_EQ(empty.rc, 1);
}

}  // namespace
