// Our PCX, PBM and BMP files against netpbm's readers and writers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/testing/TestRoot.h"
#include "printpath/imagepipeline/BitmapDecodeTransform.h"
#include "printpath/imagepipeline/BitmapEncodeTransform.h"
#include "printpath/imagepipeline/PCXEncodeTransform.h"
#include "printpath/imagepipeline/PortableBitmapEncodeTransform.h"
#include "printpath/testing/PipelineTestUtil.h"

namespace ZuImagePipeline {
namespace {

using namespace pipetest;

// A netpbm image: P4 (bits), P5 (gray) or P6 (colour), maxval below 256.
struct Pnm {
  // The digit after the P, as a character. Bit images have no maxval field, so the default of 1
  // stands for them.
  char kind = 0;
  int width = 0, height = 0, maxval = 1;
  Bytes data;
};

// Reads the header fields in order and takes everything after them as the raster. The raster's
// length is not compared with the width and height, and on failure pnm may be partly filled.
bool ParsePnm(const Bytes& file, Pnm* pnm) {
  size_t i = 0;
  auto number = [&](int* v) {
    // Blanks and comments may stand before a number in any mix. A comment is skipped up to its
    // newline, which the next turn takes as a blank.
    while (i < file.size() && (isspace(file[i]) || file[i] == '#')) {
      if (file[i] == '#') {
        while (i < file.size() && file[i] != '\n') ++i;
      } else {
        ++i;
      }
    }
    if (i >= file.size() || !isdigit(file[i])) return false;
    *v = 0;
    while (i < file.size() && isdigit(file[i])) *v = *v * 10 + (file[i++] - '0');
    return true;
  };
  if (file.size() < 2 || file[0] != 'P') return false;
  pnm->kind = static_cast<char>(file[1]);
  i = 2;
  if (!number(&pnm->width) || !number(&pnm->height)) return false;
  if (pnm->kind != '4' && !number(&pnm->maxval)) return false;
  ++i;  // the single whitespace before the raster
  // The step above can pass the end when the file stops right after the last number. A header
  // followed by its one blank and nothing else is accepted with an empty raster.
  if (i > file.size()) return false;
  pnm->data.assign(file.begin() + static_cast<long>(i), file.end());
  return true;
}

// Each test writes our file into its own directory, runs a netpbm tool over it and compares the
// tool's pixels with the source rows, so that an error shared by our encoder and decoder cannot
// hide.
class PeersTest : public ::testing::Test {
 protected:
  void SetUp() override { m_dir = zu::testing::MakeTempDir("peers"); }
  std::string Path(const std::string& name) const { return m_dir + "/" + name; }

  // Runs a netpbm tool from one file into another; the tool's stderr goes to a file we show on failure.
  bool Tool(const std::string& command, const std::string& in, const std::string& out) {
    // The command stays unquoted so that the shell splits options such as -bpp 24 from the tool's
    // name; only the paths are quoted.
    const std::string err = Path("stderr.txt");
    const std::string line = command + " '" + in + "' > '" + out + "' 2> '" + err + "'";
    // A tool the shell cannot find also gives a nonzero result, so a machine without netpbm fails
    // these tests instead of skipping them.
    const int rc = std::system(line.c_str());
    if (rc != 0) ADD_FAILURE() << line << " failed: " << std::string(ReadFile(err).begin(), ReadFile(err).end());
    return rc == 0;
  }

  template <class T>
  Bytes EncodeRows(const ImageInfo& info, const Bytes& rows) {
    std::vector<StageSpec> specs;
    specs.push_back(Stage<T>());
    Bytes out;
    EXPECT_EQ(kStatusDone, RunRows(std::move(specs), info, rows, &out));
    return out;
  }

  std::string m_dir;
};

// Pixels are packed from the high bit down: x = 10 is in byte 1, shifted right by 5. A set bit is
// black.
bool Black(const Bytes& rows, DWORD rowBytes, int x, int y) {
  return (rows[y * rowBytes + x / 8] >> (7 - x % 8)) & 1;
}

TEST_F(PeersTest, PcxOneBitReadsInPcxtoppmAsTheSourceBits) {
  // 37 pixels take 5 bytes and leave 3 bits of padding. Those bits hold noise too, but the
  // comparison stops at the width and never looks at them.
  for (LONG width : {1728, 37}) {
    const LONG height = 23;
    const DWORD rowBytes = static_cast<DWORD>(width + 7) / 8;
    Bytes rows = Noise(rowBytes * height, static_cast<unsigned>(width));
    std::fill(rows.begin() + rowBytes, rows.begin() + 3 * rowBytes, 0);  // white rows code as long runs
    // The height is left unknown so that netpbm also reads the row count the encoder patches in at
    // the end.
    ASSERT_TRUE(WriteFile(Path("a.pcx"), EncodeRows<CPCXEncodeTransform>(Info(width, 1, 1, kUnknownHeight), rows)));
    ASSERT_TRUE(Tool("pcxtoppm", Path("a.pcx"), Path("a.ppm")));
    Pnm pnm;
    ASSERT_TRUE(ParsePnm(ReadFile(Path("a.ppm")), &pnm));
    ASSERT_EQ(width, pnm.width);
    ASSERT_EQ(height, pnm.height);
    ASSERT_EQ(static_cast<size_t>(width * height * 3), pnm.data.size());
    // Mismatches are counted and reported once; a check per pixel could print tens of thousands of
    // lines.
    int wrong = 0;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        // Checks the first of the three samples, which must be full black or full white.
        const BYTE v = pnm.data[(y * width + x) * 3];
        wrong += v != (Black(rows, rowBytes, x, y) ? 0 : 255);
      }
    }
    EXPECT_EQ(0, wrong) << "width " << width;
  }
}

TEST_F(PeersTest, PcxSixteenLevelsReadInPcxtoppm) {
  const LONG width = 50, height = 4;
  Bytes rows = Noise(width * height, 11);
  // The low half of each byte does not survive four-bit coding. What is left equals the gray in
  // the colour map, 16 times the index, so pcxtoppm gives back the same byte: 0xA0 is index 10 and
  // reads as 160.
  for (BYTE& v : rows) v &= 0xF0;
  ASSERT_TRUE(WriteFile(Path("g.pcx"), EncodeRows<CPCXEncodeTransform>(Info(width, 4, 1, height), rows)));
  ASSERT_TRUE(Tool("pcxtoppm", Path("g.pcx"), Path("g.ppm")));
  Pnm pnm;
  ASSERT_TRUE(ParsePnm(ReadFile(Path("g.ppm")), &pnm));
  ASSERT_EQ(static_cast<size_t>(width * height * 3), pnm.data.size());
  for (int i = 0; i < width * height; ++i) {
    EXPECT_EQ(rows[i], pnm.data[3 * i]) << "pixel " << i;
    // Stops at the first wrong pixel to keep the log short.
    if (rows[i] != pnm.data[3 * i]) break;
  }
}

TEST_F(PeersTest, PbmReadsInPbmtopgmAsTheSourceBits) {
  // The same 31 rows are written once with the height given and once with it unknown; both files
  // must read back with 31 rows.
  for (LONG height : {31, static_cast<LONG>(kUnknownHeight)}) {
    const LONG width = 1728, rowsCount = 31;
    const DWORD rowBytes = 216;
    const Bytes rows = Noise(rowBytes * rowsCount, 5);
    ASSERT_TRUE(WriteFile(Path("a.pbm"), EncodeRows<CPortableBitmapEncodeTransform>(Info(width, 1, 1, height), rows)));
    // With a sample area of one by one pixel, each gray value is just the pixel's own bit: 0 for
    // black and 1 for white.
    ASSERT_TRUE(Tool("pbmtopgm 1 1", Path("a.pbm"), Path("a.pgm")));
    Pnm pnm;
    ASSERT_TRUE(ParsePnm(ReadFile(Path("a.pgm")), &pnm));
    ASSERT_EQ(width, pnm.width);
    ASSERT_EQ(rowsCount, pnm.height) << "height field " << height;
    ASSERT_EQ(static_cast<size_t>(width * rowsCount), pnm.data.size());
    int wrong = 0;
    for (int y = 0; y < rowsCount; ++y) {
      for (int x = 0; x < width; ++x) wrong += pnm.data[y * width + x] != (Black(rows, rowBytes, x, y) ? 0 : 1);
    }
    EXPECT_EQ(0, wrong) << "height field " << height;
  }
}

// Here the file comes from netpbm and our decoder reads it. A row of 61 pixels is 183 bytes and is
// padded to 184 in the file, so the equal sizes below show that the padding is removed. The bytes
// are compared with the PPM's, so red must come first although BMP stores blue first.
TEST_F(PeersTest, BitmapsOfAnotherWriterDecodeRowByRow) {
  const int width = 61, height = 9;
  Bytes ppm;
  const std::string header = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  ppm.assign(header.begin(), header.end());
  const Bytes pixels = Noise(width * height * 3, 21);
  ppm.insert(ppm.end(), pixels.begin(), pixels.end());
  ASSERT_TRUE(WriteFile(Path("src.ppm"), ppm));
  ASSERT_TRUE(Tool("ppmtobmp -bpp 24", Path("src.ppm"), Path("src.bmp")));

  std::vector<StageSpec> specs;
  specs.push_back(Stage<CBitmapDecodeTransform>());
  Bytes rows;
  ASSERT_EQ(kStatusDone, RunFile(std::move(specs), ReadFile(Path("src.bmp")), &rows));
  ASSERT_EQ(pixels.size(), rows.size());
  // A bottom-up file gives its bottom row first.
  for (int y = 0; y < height; ++y) {
    const Bytes got(rows.begin() + y * width * 3, rows.begin() + (y + 1) * width * 3);
    // Output row 0 is matched with source row 8, output row 8 with source row 0.
    const Bytes want(pixels.begin() + (height - 1 - y) * width * 3, pixels.begin() + (height - y) * width * 3);
    EXPECT_EQ(want, got) << "row " << y;
  }
}

TEST_F(PeersTest, OurBitmapsReadInBmptopnm) {
  struct Case {
    LONG bpp;
    const char* name;
  };
  for (const Case& c : {Case{1, "bilevel"}, Case{8, "gray"}, Case{24, "colour"}}) {
    const LONG width = 45, height = 6;
    DWORD rowBytes = 0;
    // Gives the length of a pipeline row without BMP padding: for width 45 it is 6, 45 or 135
    // bytes.
    ASSERT_TRUE(RowBytes(width, c.bpp, &rowBytes));
    Bytes rows = Noise(rowBytes * height, static_cast<unsigned>(c.bpp));
    const Bytes file = EncodeRows<CBitmapEncodeTransform>(Info(width, c.bpp, c.bpp == 24 ? 3 : 1, height), rows);
    ASSERT_TRUE(WriteFile(Path("o.bmp"), file));
    ASSERT_TRUE(Tool("bmptopnm", Path("o.bmp"), Path("o.pnm")));
    Pnm pnm;
    ASSERT_TRUE(ParsePnm(ReadFile(Path("o.pnm")), &pnm)) << c.name;
    ASSERT_EQ(width, pnm.width) << c.name;
    ASSERT_EQ(height, pnm.height) << c.name;
    int wrong = 0;
    for (int y = 0; y < height; ++y) {
      const int src = height - 1 - y;  // the first row given is the bottom of the picture
      for (int x = 0; x < width; ++x) {
        if (c.bpp == 1) {
          // The tool must keep a one-bit file as bits; as P5 or P6 the raster would be laid out
          // differently and the indexing below would not fit.
          ASSERT_EQ('4', pnm.kind);
          const DWORD pbmRow = (width + 7) / 8;
          const bool pbmBlack = (pnm.data[y * pbmRow + x / 8] >> (7 - x % 8)) & 1;
          // PBM and our rows both mark black with a set bit, so the two are compared directly.
          wrong += pbmBlack != Black(rows, rowBytes, x, src);
        } else if (c.bpp == 8) {
          wrong += pnm.data[y * width + x] != rows[src * rowBytes + x];
        } else {
          // PPM samples run red, green, blue, and our rows are expected in that same order.
          for (int k = 0; k < 3; ++k) wrong += pnm.data[(y * width + x) * 3 + k] != rows[src * rowBytes + 3 * x + k];
        }
      }
    }
    EXPECT_EQ(0, wrong) << c.name;
  }
}

}  // namespace
}  // namespace ZuImagePipeline
