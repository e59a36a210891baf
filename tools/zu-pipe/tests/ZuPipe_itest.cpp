// zu-pipe as a user runs it: chains by name, options by name, exit codes, no partial output.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "platform/testing/TestRoot.h"
#include "printpath/imagepipeline/tests/PipelineTestUtil.h"

namespace {

using namespace ZuImagePipeline::pipetest;

class ZuPipeTest : public ::testing::Test {
 protected:
  void SetUp() override { m_dir = zu::testing::MakeTempDir("zupipe"); }
  std::string Path(const std::string& name) const { return m_dir + "/" + name; }
  int Run(const std::string& args) {
    const std::string line =
        "'" + zu::testing::BinaryDir() + "/tools/zu-pipe/zu-pipe' " + args + " 2> '" + Path("err") + "'";
    const int rc = std::system(line.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  }
  std::string Errors() {
    const Bytes e = ReadFile(Path("err"));
    return std::string(e.begin(), e.end());
  }
  bool Exists(const std::string& name) {
    struct stat st;
    return stat(Path(name).c_str(), &st) == 0;
  }
  std::string m_dir;
};

Bytes GrayBmp() {
  Bytes rows(8 * 4);
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<BYTE>(i * 8);
  return MakeBmp(8, 4, 8, rows);
}

TEST_F(ZuPipeTest, RunsAChainWithOptions) {
  ASSERT_TRUE(WriteFile(Path("in.bmp"), GrayBmp()));
  ASSERT_EQ(0, Run(Path("in.bmp") + " " + Path("out.pbm") + " bmpdecode bilevel:threshold=100 pbmencode"))
      << Errors();
  const Bytes pbm = ReadFile(Path("out.pbm"));
  const std::string header = "P4\n8\n4\n";
  ASSERT_EQ(header.size() + 4, pbm.size());
  // Levels 0 to 248 by 8, rows of 8: below 100 is black.
  EXPECT_EQ((Bytes{0xFF, 0xF8, 0x00, 0x00}), Bytes(pbm.begin() + static_cast<long>(header.size()), pbm.end()));
  ASSERT_EQ(0, Run(Path("in.bmp") + " " + Path("half.bmp") + " bmpdecode scale:fx=0.5,replicate=0 bmpencode"))
      << Errors();
  EXPECT_EQ(4u, ReadFile(Path("half.bmp"))[18]) << "width halved";
  ASSERT_TRUE(WriteFile(Path("rows.raw"), Bytes(8 * 5, 0x11)));
  ASSERT_EQ(0, Run("--width 8 --bpp 8 --chunk 3 " + Path("rows.raw") + " " + Path("raw.bmp") + " bmpencode"))
      << "raw rows through an encoder: " << Errors();
  EXPECT_EQ(5u, ReadFile(Path("raw.bmp"))[22]) << "rows counted";
}

TEST_F(ZuPipeTest, RefusesBadArgumentsWithUsageCode) {
  ASSERT_TRUE(WriteFile(Path("in.bmp"), GrayBmp()));
  const char* cases[] = {
      "bmpdecode",                                       // no output or stage
      "IN OUT nosuchstage",                              // unknown stage
      "IN OUT bmpdecode bilevel:colour=1 pbmencode",     // unknown option
      "IN OUT bmpdecode bilevel:threshold pbmencode",    // option without value
      "IN OUT bmpdecode bilevel:threshold=x pbmencode",  // not a number
      "IN OUT bmpdecode scale:fx=0 bmpencode",           // factor out of range
      "--chunk 0 IN OUT bmpdecode bmpencode",            // chunk out of range
      "--frobnicate IN OUT bmpdecode bmpencode",         // unknown option
  };
  for (std::string c : cases) {
    for (size_t at; (at = c.find("IN")) != std::string::npos;) c.replace(at, 2, Path("in.bmp"));
    for (size_t at; (at = c.find("OUT")) != std::string::npos;) c.replace(at, 3, Path("out.x"));
    EXPECT_EQ(2, Run(c)) << c;
    EXPECT_FALSE(Errors().empty()) << c;
    EXPECT_FALSE(Exists("out.x")) << c;
  }
}

TEST_F(ZuPipeTest, FailedConversionLeavesNoOutput) {
  Bytes bad = GrayBmp();
  bad.resize(bad.size() - 5);  // the last row cut short
  ASSERT_TRUE(WriteFile(Path("bad.bmp"), bad));
  EXPECT_EQ(1, Run(Path("bad.bmp") + " " + Path("out.pbm") + " bmpdecode bilevel pbmencode"));
  EXPECT_NE(std::string::npos, Errors().find("conversion failed")) << Errors();
  EXPECT_FALSE(Exists("out.pbm"));
  EXPECT_EQ(1, Run(Path("missing.bmp") + " " + Path("out.pbm") + " bmpdecode bilevel pbmencode"));
  EXPECT_FALSE(Exists("out.pbm"));
  // A chain that refuses its input record: 8-bit rows into the colour-only luminance stage.
  ASSERT_TRUE(WriteFile(Path("in.bmp"), GrayBmp()));
  EXPECT_EQ(1, Run(Path("in.bmp") + " " + Path("out.pbm") + " bmpdecode gray pbmencode"));
  EXPECT_FALSE(Exists("out.pbm"));
  for (const char* leftover : {"out.pbm.zu-pipe-"}) {
    const std::string line = "ls '" + m_dir + "' | grep -q '" + leftover + "'";
    EXPECT_NE(0, std::system(line.c_str())) << "a temporary file was left";
  }
}

}  // namespace
