// Our JPEG pages against libjpeg-turbo's tools: djpeg reads the stage-2 and colour-fax pages, cjpeg codes the same
// page with the same tables for comparison, and our decoder reads cjpeg's baseline output.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/testing/TestRoot.h"
#include "printpath/imagepipeline/ConvertColorSpaceTransform.h"
#include "printpath/imagepipeline/TonemapTransform.h"
#include "printpath/imagepipeline/tests/JpegTestUtil.h"
#include "printpath/imagepipeline/tests/Md5.h"

namespace ZuImagePipeline {
namespace {

using namespace jpegtest;
using pipetest::Bytes;

// The example tables in natural order, typed in here apart from the library's copy.
const int kLuminance[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                            14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                            18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                            49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
// Stored row by row like the luminance table, so entry row * 8 + col belongs to that coefficient;
// QualityTable reorders it through ZigzagWalk.
const int kChrominance[64] = {17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
                              99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                              99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// The zigzag walk over an 8 x 8 block: natural index of each position.
std::vector<int> ZigzagWalk() {
  std::vector<int> order;
  // An 8 x 8 block has 15 diagonals; on diagonal s the row and column add up to s.
  for (int s = 0; s < 15; ++s) {
    for (int i = 0; i <= s; ++i) {
      // Even diagonals climb from the bottom left, odd ones descend from the top right: s = 1
      // gives 1, 8 and s = 2 gives 16, 9, 2. Past s = 7 part of the diagonal lies outside the
      // block, and the bounds check drops those cells, so the walk ends with 64 entries.
      const int row = s % 2 == 0 ? s - i : i, col = s - row;
      if (row < 8 && col < 8) order.push_back(row * 8 + col);
    }
  }
  return order;
}

// A table as the quality word's factors make it, in zigzag order (the DQT layout).
Bytes QualityTable(const int natural[64], int flow, int f) {
  const std::vector<int> zz = ZigzagWalk();
  Bytes out(64);
  for (int i = 0; i < 64; ++i) {
    // Adding 10 before dividing by 20 rounds to nearest: with factor 24, luminance 16 becomes 394
    // / 20 = 19 and chrominance 99 becomes 2386 / 20 = 119. The first ten zigzag positions, which
    // are the four lowest diagonals, take flow; the others take f.
    const int v = (natural[zz[i]] * (i < 10 ? flow : f) + 10) / 20;
    // An 8-bit table entry is a divisor from 1 to 255, so clamping must come before the cast to a
    // byte.
    out[i] = static_cast<BYTE>(std::min(std::max(v, 1), 255));
  }
  // The last zigzag entry has a floor of 2, even where the factor would bring the other entries
  // down to 1.
  out[63] = std::max<BYTE>(out[63], 2);
  return out;
}

// P6 means three interleaved samples per pixel, so the raster must have three components.
Bytes ToPpm(const Raster& r) {
  const std::string head = "P6\n" + std::to_string(r.width) + " " + std::to_string(r.height) + "\n255\n";
  Bytes out(head.begin(), head.end());
  out.insert(out.end(), r.pixels.begin(), r.pixels.end());
  return out;
}

Raster FromPnm(const Bytes& f) {
  Raster r;
  int fields[3] = {}, n = 0;
  size_t i = 2;
  // Starts behind the two magic bytes and reads width, height and maximum sample value. The third
  // value is not kept, but parsing it leaves i on the single whitespace byte that ends the header,
  // so the samples begin at i + 1.
  while (n < 3 && i < f.size()) {
    while (i < f.size() && std::isspace(f[i])) ++i;
    int v = 0;
    while (i < f.size() && std::isdigit(f[i])) v = v * 10 + (f[i++] - '0');
    fields[n++] = v;
  }
  r.width = fields[0];
  r.height = fields[1];
  r.comps = f.size() > 1 && f[1] == '6' ? 3 : 1;
  r.pixels.assign(f.begin() + static_cast<long>(i + 1), f.end());
  return r;
}

class JpegPeersTest : public ::testing::Test {
 protected:
  void SetUp() override { m_dir = zu::testing::MakeTempDir("jpeg"); }
  std::string Path(const std::string& name) const { return m_dir + "/" + name; }

  // Runs a tool; its exit status, and its standard error in m_stderr.
  int Tool(const std::string& args, const std::string& out) {
    const std::string err = Path("stderr.txt");
    // The shell splits this line, so a caller must quote the paths inside args itself; the tool's
    // standard output becomes the file out.
    const int rc = std::system((args + " > '" + out + "' 2> '" + err + "'").c_str());
    const Bytes e = pipetest::ReadFile(err);
    // Replaced on each run, so a test must look at m_stderr before it calls Tool again.
    m_stderr.assign(e.begin(), e.end());
    // A shell that cannot find the tool exits with 127, so a missing djpeg or cjpeg fails the
    // test; a run ended by a signal gives -1.
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  }

  // Decodes with djpeg's default upsampling and colour conversion, so a YCbCr page comes back as
  // RGB. The .jpg stays in the directory, where a test can run a tool on it again under the same
  // name.
  Raster Djpeg(const Bytes& jpeg, const std::string& name) {
    pipetest::WriteFile(Path(name + ".jpg"), jpeg);
    EXPECT_EQ(0, Tool("djpeg -pnm '" + Path(name + ".jpg") + "'", Path(name + ".ppm"))) << name << m_stderr;
    EXPECT_EQ("", m_stderr) << name << ": djpeg warns";
    return FromPnm(pipetest::ReadFile(Path(name + ".ppm")));
  }

  std::string m_dir;
  std::string m_stderr;
};

// The page is coded with its height unknown to the chain, then checked in three ways: fixed bytes,
// header fields as djpeg reports them, and picture quality beside cjpeg's coding of the same
// pixels.
TEST_F(JpegPeersTest, StagePageReadsInDjpegAndMatchesCjpeg) {
  const Raster rgb = TextPage(1728, 2200, 3);
  Bytes ours;
  std::vector<pipetest::StageSpec> stages;
  stages.push_back(pipetest::Stage<CConvertColorSpaceTransform>({3}));
  stages.push_back(pipetest::Stage<CJPEGEncodeTransform>({24}));
  ASSERT_EQ(kStatusDone, pipetest::RunRows(std::move(stages), RasterInfo(rgb, kUnknownHeight), rgb.pixels, &ours));

  const Raster fromOurs = Djpeg(ours, "ours");
  ASSERT_EQ(rgb.pixels.size(), fromOurs.pixels.size());
  // Pins each byte, so a change to the encoder, the colour conversion or the random draws in
  // TextPage fails here even when the picture still decodes well.
  EXPECT_EQ("4d2be22d29a956009c85e847a8c59fbe", pipetest::Md5Hex(ours)) << "the page keeps its bytes";
  // This second run is for the header report that -verbose writes to standard error; the picture
  // is thrown away. The reported height of 2200 shows that the counted rows reached the frame
  // header.
  EXPECT_EQ(0, Tool("djpeg -verbose '" + Path("ours.jpg") + "'", "/dev/null"));
  for (const char* line : {"JFIF APP0 marker: version 1.00, density 200x200  1",
                           "Start Of Frame 0xc0: width=1728, height=2200, components=3",
                           "Component 0: 2hx2v q=0", "Component 1: 1hx1v q=1", "Component 2: 1hx1v q=1",
                           "Define Quantization Table 0  precision 0", "Define Quantization Table 1  precision 0",
                           "Start Of Scan: 3 components"}) {
    EXPECT_NE(std::string::npos, m_stderr.find(line)) << line << "\n" << m_stderr;
  }
  const Bytes lum = QualityTable(kLuminance, 24, 24), chrom = QualityTable(kChrominance, 24, 24);
  const Bytes dqt0 = SegmentBody(ours, 0xDB, 0), dqt1 = SegmentBody(ours, 0xDB, 1);
  // One byte for precision and table number plus 64 entries in zigzag order. The first byte is 0
  // for 8-bit table 0 and 1 for 8-bit table 1.
  ASSERT_EQ(65u, dqt0.size());
  ASSERT_EQ(65u, dqt1.size());
  EXPECT_EQ(0, dqt0[0]);
  EXPECT_EQ(1, dqt1[0]);
  EXPECT_EQ(lum, Bytes(dqt0.begin() + 1, dqt0.end()));
  EXPECT_EQ(chrom, Bytes(dqt1.begin() + 1, dqt1.end()));

  // cjpeg with the same tables and sampling, from the same RGB page.
  std::string tables;
  const std::vector<int> zz = ZigzagWalk();
  for (const Bytes* t : {&lum, &chrom}) {
    int natural[64];
    // cjpeg reads its table file in natural order, so the zigzag order is undone here: position 2
    // of the walk goes back to index 8.
    for (int i = 0; i < 64; ++i) natural[zz[i]] = (*t)[i];
    for (int i = 0; i < 64; ++i) tables += std::to_string(natural[i]) + (i % 8 == 7 ? "\n" : " ");
    tables += "\n";
  }
  pipetest::WriteFile(Path("q.txt"), Bytes(tables.begin(), tables.end()));
  pipetest::WriteFile(Path("page.ppm"), ToPpm(rgb));
  // The -qslots list gives the first component table 0 and both chrominance components table 1,
  // matching the q=0 and q=1 lines expected of our own file.
  ASSERT_EQ(0, Tool("cjpeg -baseline -qtables '" + Path("q.txt") + "' -qslots 0,1,1 -sample 2x2,1x1,1x1 '" +
                        Path("page.ppm") + "'",
                    Path("cjpeg.jpg")))
      << m_stderr;
  const Bytes theirs = pipetest::ReadFile(Path("cjpeg.jpg"));
  const Bytes theirDqt = SegmentBody(theirs, 0xDB, 0);
  ASSERT_EQ(65u, theirDqt.size());
  EXPECT_EQ(lum, Bytes(theirDqt.begin() + 1, theirDqt.end())) << "cjpeg took the same tables";
  const Raster fromTheirs = Djpeg(theirs, "theirs");
  const double psnrOurs = Psnr(rgb, fromOurs), psnrTheirs = Psnr(rgb, fromTheirs);
  std::printf("text page PSNR: ours %.2f dB, cjpeg %.2f dB; sizes %zu and %zu bytes\n", psnrOurs, psnrTheirs,
              ours.size(), theirs.size());
  // Both files were quantised alike and read by the same djpeg, so a larger gap points to the
  // transform or the chrominance subsampling, not to the tables.
  EXPECT_NEAR(psnrTheirs, psnrOurs, 0.5);
}

// Runs the stage-2 JPEG through a second chain that decodes, tone-maps, converts and encodes
// again, then compares the coded components with the same rows taken before that last encoding.
TEST_F(JpegPeersTest, ColourFaxPageCarriesItsMarkerAndCieLab) {
  const Raster rgb = TextPage(1728, 600, 3, 21);
  Bytes stage2;
  {
    std::vector<pipetest::StageSpec> stages;
    stages.push_back(pipetest::Stage<CConvertColorSpaceTransform>({3}));
    stages.push_back(pipetest::Stage<CJPEGEncodeTransform>({24}));
    ASSERT_EQ(kStatusDone, pipetest::RunRows(std::move(stages), RasterInfo(rgb, kUnknownHeight), rgb.pixels, &stage2));
  }
  BYTE identity[256];
  // An identity curve leaves the samples alone, so the comparison sees just the colour conversion
  // and the coding. Its address travels as an integer parameter, so the array has to outlive both
  // runs of stage3.
  for (int i = 0; i < 256; ++i) identity[i] = static_cast<BYTE>(i);
  const ULONGLONG tone = reinterpret_cast<ULONGLONG>(identity);
  // With encode false the chain ends before the encoder and delivers the converted rows, which
  // serve as the reference for the coded page.
  auto stage3 = [&](bool encode, Bytes* out) {
    std::vector<pipetest::StageSpec> stages;
    stages.push_back(pipetest::Stage<CJPEGDecodeTransform>());
    stages.push_back(pipetest::Stage<CTonemapTransform>({tone, 1}));
    stages.push_back(pipetest::Stage<CConvertColorSpaceTransform>({0}));
    if (encode) stages.push_back(pipetest::Stage<CJPEGEncodeTransform>({5170, 0, 0, 0, 0, 1}));
    auto chain = pipetest::MakeChain(std::move(stages));
    chain->SetDefaultInputInfo(pipetest::Info(1728, 24, 3, kUnknownHeight, 200, 200));
    chain->m_lXResolution = chain->m_lYResolution = 200 * kOneDpi;
    return PumpChain(*chain, stage2.data(), stage2.size(), out);
  };
  Bytes fax, expectedLab;
  ASSERT_EQ(kStatusDone, stage3(true, &fax));
  ASSERT_EQ(kStatusDone, stage3(false, &expectedLab));

  const Bytes marker = {0xFF, 0xE1, 0x00, 0x0C, 0x47, 0x33, 0x46, 0x41, 0x58, 0x00, 0x07, 0xCA, 0x00, 200};
  // The segment must follow the two bytes of SOI directly. Its length field of 12 counts itself
  // and the ten bytes after it, which makes 14 bytes with the marker code.
  EXPECT_EQ(marker, Bytes(fax.begin() + 2, fax.begin() + 2 + static_cast<long>(marker.size())));
  pipetest::WriteFile(Path("fax.jpg"), fax);
  EXPECT_EQ(0, Tool("djpeg -pnm '" + Path("fax.jpg") + "'", Path("fax.ppm"))) << m_stderr;
  EXPECT_EQ("0787503709964d0f886ab8dbcce3865e", pipetest::Md5Hex(fax)) << "the page keeps its bytes";

  // The components as coded, against the formulas applied to the decoded stage-2 rows.
  const LibjpegDecoded raw = LibjpegDecodeRaw(fax);
  ASSERT_TRUE(raw.ok) << raw.message;
  EXPECT_EQ(0, raw.warnings) << raw.message;
  Raster want{1728, 600, 3, expectedLab};
  const double psnr = Psnr(want, raw.raster);
  std::printf("colour-fax page: CIELAB as coded against the formulas, PSNR %.2f dB\n", psnr);
  // 27 dB is a root mean square error of about 11 levels out of 255. Psnr returns 0 when the sizes
  // differ, so a short page fails here as well.
  EXPECT_GT(psnr, 27) << "no more than the loss of quality 5170 (2.5 times the example tables)";
  // White paper at the top left is exactly the neutral white of the encoding.
  for (int x = 0; x < 8; ++x) {
    // At height 600 the text starts at row 10, so the first 8 x 8 block is plain paper. The
    // converted rows must match exactly; the coded ones may be off by one level.
    EXPECT_EQ((Bytes{255, 128, 96}), (Bytes{want.At(x, 2, 0), want.At(x, 2, 1), want.At(x, 2, 2)})) << x;
    EXPECT_NEAR(255, raw.raster.At(x, 2, 0), 1);
    EXPECT_NEAR(128, raw.raster.At(x, 2, 1), 1);
    EXPECT_NEAR(96, raw.raster.At(x, 2, 2), 1);
  }
  const Decoded ours = DecodeOurs(fax);
  ASSERT_EQ(kStatusDone, ours.status);
  EXPECT_GT(Psnr(want, ours.raster), 27) << "our decoder, lightness clipped";
}

TEST_F(JpegPeersTest, OurDecoderReadsCjpegBaselineOutput) {
  const Raster rgb = TextPage(1728, 400, 3, 5);
  pipetest::WriteFile(Path("page.ppm"), ToPpm(rgb));
  struct Case {
    const char* name;
    const char* options;
  } cases[] = {
      {"4:2:0 with restarts every 4 MCUs", "-baseline -sample 2x2 -restart 4B"},
      {"grayscale", "-baseline -grayscale"},
      {"grayscale with restarts every row", "-baseline -grayscale -restart 1"},
      {"quality 95 at 4:4:4", "-baseline -quality 95 -sample 1x1"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(0, Tool(std::string("cjpeg ") + c.options + " '" + Path("page.ppm") + "'", Path("c.jpg"))) << c.name;
    const Bytes jpeg = pipetest::ReadFile(Path("c.jpg"));
    const LibjpegDecoded lj = LibjpegDecodeRaw(jpeg);
    ASSERT_TRUE(lj.ok) << c.name << lj.message;
    const Decoded ours = DecodeOurs(jpeg);
    ASSERT_EQ(kStatusDone, ours.status) << c.name;
    // Both sides hold components as coded, so no colour conversion blurs the comparison. A wrong
    // size or component count gives 9999 and fails too.
    EXPECT_LE(MaxDifference(lj.raster, ours.raster), 3) << c.name;
  }
}

}  // namespace
}  // namespace ZuImagePipeline
