// zu-pipe as a user runs it: chains by name, options by name, exit codes, no partial output.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/testing/BadInputs.h"
#include "platform/testing/TestRoot.h"
#include "printpath/testing/PipelineTestUtil.h"

namespace {

using namespace ZuImagePipeline::pipetest;

// Runs the built zu-pipe through the shell, each test in a temporary directory of its own, so a
// check that no output exists cannot be misled by another test. Run catches stderr in the file
// "err", which Errors reads back.
class ZuPipeTest : public ::testing::Test {
 protected:
  void SetUp() override { m_dir = zu::testing::MakeTempDir("zupipe"); }
  std::string Path(const std::string& name) const { return m_dir + "/" + name; }
  // args goes into the command line unquoted, so the shell splits it into words and also acts on a
  // redirection in it, which the help test uses. The result is the exit code, or -1 if the tool
  // did not exit normally, so a crash cannot pass for code 1 or 2.
  int Run(const std::string& args) {
    const std::string line =
        "'" + zu::testing::BinaryDir() + "/tools/zu-pipe/zu-pipe' " + args + " 2> '" + Path("err") + "'";
    const int rc = std::system(line.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  }
  // Holds the messages of the latest Run only, as each run truncates the file.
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

// 32 samples in steps of 8, from 0 to 31 * 8 = 248. A row of 8 bytes is a multiple of 4, so the
// bitmap needs no padding.
Bytes GrayBmp() {
  Bytes rows(8 * 4);
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<BYTE>(i * 8);
  return MakeBmp(8, 4, 8, rows);
}

TEST_F(ZuPipeTest, RunsAChainWithOptions) {
  ASSERT_TRUE(WriteFile(Path("in.bmp"), GrayBmp()));
  // threshold=100 replaces the default of 128 in the same slot; with 128 the second row would come
  // out all black.
  ASSERT_EQ(0, Run(Path("in.bmp") + " " + Path("out.pbm") + " bmpdecode bilevel:threshold=100 pbmencode"))
      << Errors();
  const Bytes pbm = ReadFile(Path("out.pbm"));
  const std::string header = "P4\n8\n4\n";
  // 8 pixels of 1 bit make one byte per row, so 4 rows add 4 bytes. In the second row 64, 72, 80,
  // 88 and 96 lie below 100, which sets the top five bits: 0xF8.
  ASSERT_EQ(header.size() + 4, pbm.size());
  // Levels 0 to 248 by 8, rows of 8: below 100 is black.
  EXPECT_EQ((Bytes{0xFF, 0xF8, 0x00, 0x00}), Bytes(pbm.begin() + static_cast<long>(header.size()), pbm.end()));
  ASSERT_EQ(0, Run(Path("in.bmp") + " " + Path("half.bmp") + " bmpdecode scale:fx=0.5,replicate=0 bmpencode"))
      << Errors();
  // Byte 18 is the low byte of the width in a bitmap header: 8 * 0.5 = 4.
  EXPECT_EQ(4u, ReadFile(Path("half.bmp"))[18]) << "width halved";
  // 40 bytes without any header. No --height is given, so the encoder has to find the 5 rows
  // itself, and reads of 3 bytes make the 8-byte rows straddle the chunks.
  ASSERT_TRUE(WriteFile(Path("rows.raw"), Bytes(8 * 5, 0x11)));
  ASSERT_EQ(0, Run("--width 8 --bpp 8 --chunk 3 " + Path("rows.raw") + " " + Path("raw.bmp") + " bmpencode"))
      << "raw rows through an encoder: " << Errors();
  // Byte 22 is the low byte of the height.
  EXPECT_EQ(5u, ReadFile(Path("raw.bmp"))[22]) << "rows counted";
}

// Each of these must fail while the arguments are parsed or the stages built, hence code 2. The
// input exists and is good, so it cannot be the cause of the failure.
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
    // IN and OUT are placeholders for the real paths, which are known only once the temporary
    // directory exists.
    for (size_t at; (at = c.find("IN")) != std::string::npos;) c.replace(at, 2, Path("in.bmp"));
    for (size_t at; (at = c.find("OUT")) != std::string::npos;) c.replace(at, 3, Path("out.x"));
    EXPECT_EQ(2, Run(c)) << c;
    // The exit code alone is not enough; the user must also be told something.
    EXPECT_FALSE(Errors().empty()) << c;
    EXPECT_FALSE(Exists("out.x")) << c;
  }
}

TEST_F(ZuPipeTest, FailedConversionLeavesNoOutput) {
  Bytes bad = GrayBmp();
  // A row is 8 bytes, so the last one in the file keeps 3 of them.
  bad.resize(bad.size() - 5);  // the last row cut short
  ASSERT_TRUE(WriteFile(Path("bad.bmp"), bad));
  // The stages are valid here, so the failure comes while the chain runs and gives code 1, not 2.
  EXPECT_EQ(1, Run(Path("bad.bmp") + " " + Path("out.pbm") + " bmpdecode bilevel pbmencode"));
  EXPECT_NE(std::string::npos, Errors().find("conversion failed")) << Errors();
  EXPECT_FALSE(Exists("out.pbm"));
  // An input that cannot be read is also code 1: the stages were built first and were good.
  EXPECT_EQ(1, Run(Path("missing.bmp") + " " + Path("out.pbm") + " bmpdecode bilevel pbmencode"));
  EXPECT_FALSE(Exists("out.pbm"));
  // A chain that refuses its input record: 8-bit rows into the colour-only luminance stage.
  ASSERT_TRUE(WriteFile(Path("in.bmp"), GrayBmp()));
  // Both stages exist and take no bad option, so this can be refused only when the gray stage sees
  // the 8-bit record that the bitmap gives it.
  EXPECT_EQ(1, Run(Path("in.bmp") + " " + Path("out.pbm") + " bmpdecode gray pbmencode"));
  EXPECT_FALSE(Exists("out.pbm"));
  // Nothing stands beside the output either (the writer's temporary files are named after it).
  const std::string line = "ls -a '" + m_dir + "' | grep -q '^out\\.pbm'";
  // grep ends with 0 when it finds a name that begins with out.pbm, so a nonzero status means
  // there is none.
  EXPECT_NE(0, std::system(line.c_str())) << "a temporary file was left";
}

// A smooth colour or gray picture as a binary PPM or PGM (JPEG keeps such pictures close).
Bytes Pnm(int width, int height, int components) {
  // The comment line in the header makes the tool's header reader skip a "#" line in each test
  // that uses such a picture.
  const std::string head =
      std::string(components == 3 ? "P6" : "P5") + "\n# made by the test\n" + std::to_string(width) + " " +
      std::to_string(height) + "\n255\n";
  Bytes out(head.begin(), head.end());
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The swings keep each sample within a byte: 128 with 100 either way is 28 to 228, so the
      // cast does not wrap and leave hard edges. The two further components swing less.
      out.push_back(static_cast<BYTE>(128 + 100 * std::sin(x / 17.0)));
      if (components == 3) {
        out.push_back(static_cast<BYTE>(128 + 90 * std::cos(y / 13.0)));
        out.push_back(static_cast<BYTE>(128 + 60 * std::sin((x + y) / 23.0)));
      }
    }
  }
  return out;
}

// The rows of a binary PPM or PGM, with its size.
struct Pixels {
  // All zeros stand for a file that could not be read; the checks on width and height then fail.
  int width = 0, height = 0, components = 0;
  Bytes samples;
};
// A reader of the test's own, so the pictures are not judged by the header code that is being
// tested. It also reads what djpeg writes. Width, height and maxval are taken in that order, but
// maxval is not checked.
Pixels ReadPnm(const Bytes& f) {
  Pixels p;
  if (f.size() < 2 || f[0] != 'P') return p;
  p.components = f[1] == '6' ? 3 : 1;
  size_t at = 2;
  int fields[3] = {};
  for (int& v : fields) {
    while (at < f.size() && (std::isspace(f[at]) || f[at] == '#')) {
      if (f[at] == '#')
        while (at < f.size() && f[at] != '\n') ++at;
      else
        ++at;
    }
    while (at < f.size() && std::isdigit(f[at])) v = v * 10 + (f[at++] - '0');
  }
  p.width = fields[0];
  p.height = fields[1];
  // One white-space byte stands between maxval and the samples, hence at + 1.
  p.samples.assign(f.begin() + static_cast<long>(at + 1), f.end());
  return p;
}

double MeanDifference(const Bytes& a, const Bytes& b) {
  // Pictures of different size, or empty ones, cannot be compared. The huge value makes each "less
  // than" check fail, where a 0 would let an empty result pass.
  if (a.size() != b.size() || a.empty()) return 1e9;
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) sum += std::abs(int(a[i]) - int(b[i]));
  return sum / static_cast<double>(a.size());
}

// djpeg over the file; its exit code, and its messages (a warning is one) in *pMessages.
int Djpeg(const std::string& jpeg, const std::string& out, std::string* pMessages, const std::string& dir) {
  // Needs djpeg on the path. Its messages go to a file apart from "err", so the tool's own
  // messages are not overwritten.
  const std::string line = "djpeg -outfile '" + out + "' '" + jpeg + "' 2> '" + dir + "/djpeg.err'";
  const int rc = std::system(line.c_str());
  const Bytes e = ReadFile(dir + "/djpeg.err");
  pMessages->assign(e.begin(), e.end());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// Takes each picture through jpegencode and back through djpeg. The first bytes, the absence of
// warnings, the size and, where the colours allow it, the closeness to the source are checked.
TEST_F(ZuPipeTest, JpegEncodeWritesFilesThatDjpegReadsWithoutAWarning) {
  ASSERT_TRUE(WriteFile(Path("page.ppm"), Pnm(200, 120, 3)));
  ASSERT_TRUE(WriteFile(Path("page.pgm"), Pnm(200, 120, 1)));
  struct Case {
    const char* name;
    std::string input, stages;
    Bytes marker;  // the bytes after SOI
    double maxMean;  // mean difference to the source (4:2:0 keeps every other chroma sample); 0: not compared,
                     // the rows being CIELAB
  } cases[] = {
      {"JFIF colour at 300 dpi", "page.ppm", "colorspace:mode=rgb2ycc jpegencode:quality=5170,dpi=300",
       {0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00, 0x01, 0x00, 0x01, 0x01, 0x2C, 0x01, 0x2C}, 5.0},
      {"JFIF colour, the input's 200 dpi", "page.ppm", "colorspace:mode=rgb2ycc jpegencode:quality=24",
       {0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00, 0x01, 0x00, 0x01, 0x00, 0xC8, 0x00, 0xC8}, 5.0},
      {"colour-fax marker", "page.ppm",
       "colorspace:mode=rgb2ycc colorspace:mode=ycc2lab jpegencode:quality=5170,marker=g3fax,dpi=200",
       {0xFF, 0xE1, 0x00, 0x0C, 'G', '3', 'F', 'A', 'X', 0x00, 0x07, 0xCA, 0x00, 0xC8}, 0},
      {"gray", "page.pgm", "jpegencode:quality=5170,dpi=100x200",
       {0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00, 0x01, 0x00, 0x01, 0x00, 0x64, 0x00, 0xC8}, 2.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(0, Run("--pnm " + Path(c.input) + " " + Path("page.jpg") + " " + c.stages)) << Errors();
    const Bytes jpeg = ReadFile(Path("page.jpg"));
    // Must stop the test if it fails, because the next line takes that many bytes from the file.
    ASSERT_GT(jpeg.size(), 2 + c.marker.size());
    // The two bytes of SOI are skipped. The resolutions show in the markers: 0x012C is 300, 0x00C8
    // is 200 and 0x0064 is 100, so dpi=100x200 also proves that X comes before Y. The case without
    // dpi gets 200 from the record's default.
    EXPECT_EQ(Bytes(jpeg.begin() + 2, jpeg.begin() + 2 + static_cast<long>(c.marker.size())), c.marker);
    std::string messages;
    EXPECT_EQ(0, Djpeg(Path("page.jpg"), Path("back.pnm"), &messages, m_dir));
    EXPECT_EQ(messages, "") << "djpeg warns";
    const Pixels back = ReadPnm(ReadFile(Path("back.pnm")));
    const Pixels source = ReadPnm(ReadFile(Path(c.input)));
    EXPECT_EQ(back.width, 200);
    EXPECT_EQ(back.height, 120);
    EXPECT_EQ(back.components, source.components);
    // The colour-fax rows are CIELAB, which djpeg's output is not converted from, so that case is
    // checked for form and size alone.
    if (c.maxMean > 0) {
      EXPECT_LT(MeanDifference(back.samples, source.samples), c.maxMean);
    }
  }
}

// The other direction: files made by cjpeg are decoded by the tool. The three cases cover reduced
// chroma, full chroma with restart markers, and a single component.
TEST_F(ZuPipeTest, JpegDecodeReadsCjpegFiles) {
  ASSERT_TRUE(WriteFile(Path("page.ppm"), Pnm(200, 120, 3)));
  struct Case {
    const char* name;
    std::string cjpegOptions;
    int bitsPerPixel;
  } cases[] = {
      {"colour 4:2:0", "", 24},
      {"colour 4:4:4 with restarts", "-sample 1x1 -restart 1", 24},
      {"gray", "-grayscale", 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string cjpeg = "cjpeg " + c.cjpegOptions + " -outfile '" + Path("page.jpg") + "' '" +
                              Path("page.ppm") + "'";
    ASSERT_EQ(0, std::system(cjpeg.c_str()));
    ASSERT_EQ(0, Run(Path("page.jpg") + " " + Path("out.bmp") + " jpegdecode bmpencode")) << Errors();
    const Bytes bmp = ReadFile(Path("out.bmp"));
    // Guards the reads below; 54 bytes are the two headers before the rows of these bitmaps.
    ASSERT_GE(bmp.size(), 54u);
    EXPECT_EQ(bmp[0], 'B');
    // The header stores its numbers with the low byte first, so two bytes are joined to hold sizes
    // above 255.
    EXPECT_EQ(bmp[18] | bmp[19] << 8, 200) << "width";
    EXPECT_EQ(bmp[22] | bmp[23] << 8, 120) << "height";
    EXPECT_EQ(bmp[28], c.bitsPerPixel);
    // The gray case ends here, as the colour conversion below needs 24-bit rows.
    if (c.bitsPerPixel != 24) continue;
    // Back to RGB, the rows against djpeg's own decoding of the same file.
    ASSERT_EQ(0, Run(Path("page.jpg") + " " + Path("rgb.bmp") + " jpegdecode colorspace:mode=ycc2rgb bmpencode:topdown=1"))
        << Errors();
    std::string messages;
    ASSERT_EQ(0, Djpeg(Path("page.jpg"), Path("djpeg.ppm"), &messages, m_dir));
    // Written with topdown=1, so its rows run from the top as in djpeg's PPM; otherwise the
    // comparison would set the first row against the last.
    const Bytes ours = ReadFile(Path("rgb.bmp"));
    const Pixels theirs = ReadPnm(ReadFile(Path("djpeg.ppm")));
    // 200 * 3 = 600 is a multiple of 4, and 120 such rows make 72000 bytes after the headers.
    // Another width could bring padding and break both this check and the loop below.
    ASSERT_EQ(ours.size(), 54 + theirs.samples.size()) << "24-bit rows of 600 bytes, no padding";
    Bytes rgb;  // the bitmap's blue, green, red as red, green, blue
    for (size_t i = 54; i + 2 < ours.size(); i += 3) rgb.insert(rgb.end(), {ours[i + 2], ours[i + 1], ours[i]});
    // A mean with some room, not equality, because two decoders may round and spread the reduced
    // chroma differently.
    EXPECT_LT(MeanDifference(rgb, theirs.samples), 3.0);
  }
}

// Two groups: options refused while the stages are built, with code 2, and inputs refused later,
// with code 1. Neither may leave an output.
TEST_F(ZuPipeTest, JpegStagesRefuseBadOptionsAndBadInput) {
  ASSERT_TRUE(WriteFile(Path("page.ppm"), Pnm(64, 48, 3)));
  const std::string ppm = Path("page.ppm"), out = Path("out.x");
  // In turn: a word that is no choice, a resolution below 1, an empty Y part, a dpi on a stage
  // that is not the last, and a negative integer.
  for (const std::string& c : {"--pnm " + ppm + " " + out + " jpegencode:marker=tiff",
                               "--pnm " + ppm + " " + out + " jpegencode:dpi=0",
                               "--pnm " + ppm + " " + out + " jpegencode:dpi=200x",
                               "--pnm " + ppm + " " + out + " jpegencode:dpi=200 bmpencode",
                               "--pnm " + ppm + " " + out + " jpegencode:quality=-1"}) {
    EXPECT_EQ(2, Run(c)) << c;
    EXPECT_FALSE(Errors().empty()) << c;
    EXPECT_FALSE(Exists("out.x")) << c;
  }
  Bytes cut = Pnm(64, 48, 3);
  // One byte short is enough: the header asks for 64 * 48 * 3 = 9216 bytes of rows and 9215 are
  // there.
  cut.resize(cut.size() - 1);
  ASSERT_TRUE(WriteFile(Path("cut.ppm"), cut));
  // P3 is the text form of PPM and fails at the magic bytes, though its numbers are well formed.
  const std::string text = "P3\n1 1\n255\n0 0 0\n";
  ASSERT_TRUE(WriteFile(Path("text.ppm"), Bytes(text.begin(), text.end())));
  // Complete for 16-bit samples, with two bytes for its one pixel, so it is the maxval that gets
  // it refused and not a lack of data.
  const std::string deep = "P5\n1 1\n65535\n\x01\x02";
  ASSERT_TRUE(WriteFile(Path("deep.pgm"), Bytes(deep.begin(), deep.end())));
  // This JPEG only serves to be cut in half, so the rows go in as RGB without a colour conversion.
  ASSERT_EQ(0, Run("--pnm " + ppm + " " + Path("page.jpg") + " jpegencode")) << Errors();
  Bytes jpeg = ReadFile(Path("page.jpg"));
  jpeg.resize(jpeg.size() / 2);
  ASSERT_TRUE(WriteFile(Path("cut.jpg"), jpeg));
  // Long enough to be read as a file, but it does not begin with the SOI marker.
  ASSERT_TRUE(WriteFile(Path("not.jpg"), Bytes(500, 0x55)));
  for (const std::string& c : {"--pnm " + Path("cut.ppm") + " " + out + " jpegencode",
                               "--pnm " + Path("text.ppm") + " " + out + " jpegencode",
                               "--pnm " + Path("deep.pgm") + " " + out + " jpegencode",
                               Path("cut.jpg") + " " + out + " jpegdecode bmpencode",
                               Path("not.jpg") + " " + out + " jpegdecode bmpencode"}) {
    EXPECT_EQ(1, Run(c)) << c;
    EXPECT_FALSE(Errors().empty()) << c;
    EXPECT_FALSE(Exists("out.x")) << c;
  }
}

TEST_F(ZuPipeTest, HelpListsTheJpegStagesAndTheirOptions) {
  // The help goes to stdout, so it is redirected inside the arguments; Run itself catches only
  // stderr.
  ASSERT_EQ(0, Run("--help > '" + Path("help") + "'"));
  const Bytes h = ReadFile(Path("help"));
  const std::string help(h.begin(), h.end());
  // These names come partly from the fixed text and partly from the table, so both halves of the
  // help are checked.
  for (const char* expected : {"jpegencode", "jpegdecode", "quality", "marker", "g3fax", "dpi", "--pnm"})
    EXPECT_NE(std::string::npos, help.find(expected)) << expected << " in\n" << help;
}

// INPUT from the bad-input table: refused in words, no OUTPUT made.
TEST_F(ZuPipeTest, RefusesTheBadInputTable) {
  for (const zu::testing::BadInput& bad : zu::testing::MakeBadInputs()) {
    SCOPED_TRACE(bad.what);
    // Both stages are valid, which leaves the input as the only thing to refuse and makes the
    // expected code 1.
    const zu::testing::ToolOutcome r = zu::testing::RunToolWithoutOverride(
        zu::testing::BinaryDir() + "/tools/zu-pipe/zu-pipe", {bad.path, Path("out.mh"), "bmpdecode", "gray"});
    EXPECT_EQ(r.exit, 1);
    // An entry with its own wording must fail on reading, with the path in front of the words. An
    // entry with an empty one can be read as a file and must fail in the chain, so the general
    // message is expected.
    EXPECT_NE(r.err.find(*bad.says ? bad.path + " " + bad.says : std::string("conversion failed")), std::string::npos)
        << r.err;
    EXPECT_FALSE(Exists("out.mh"));
  }
}

}  // namespace
