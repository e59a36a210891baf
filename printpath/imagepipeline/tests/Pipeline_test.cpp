// Whole chains as the page conversion builds them, through the 16 KB pump.
#include <gtest/gtest.h>

#include "printpath/imagepipeline/BitmapDecodeTransform.h"
#include "printpath/imagepipeline/BitmapEncodeTransform.h"
#include "printpath/imagepipeline/ChangeBitsPerPixelTransform.h"
#include "printpath/imagepipeline/Gray2BilevelTransform.h"
#include "printpath/imagepipeline/PCXDecodeTransform.h"
#include "printpath/imagepipeline/PCXEncodeTransform.h"
#include "printpath/imagepipeline/PortableBitmapEncodeTransform.h"
#include "printpath/imagepipeline/ScaleTransform.h"
#include "printpath/imagepipeline/TonemapTransform.h"
#include "printpath/imagepipeline/YExtractTransform.h"
#include "printpath/testing/PipelineTestUtil.h"

namespace ZuImagePipeline {
namespace {

using namespace pipetest;

// A 24-bit page of black strokes on white, and the same strokes as one-bit rows.
struct Page {
  LONG width, height;
  Bytes bmp;
  Bytes bits;  // rows in file order
};

// Draws the same strokes twice, into 24-bit pixels and into packed bits, so that the bits serve as
// the expected output of a conversion. Every pixel is pure black or pure white, which leaves no
// doubt about thresholds or channel order.
Page MakePage(LONG width, LONG height) {
  Page p{width, height, {}, {}};
  // BMP rows are padded to a multiple of four bytes: 203 pixels are 609 bytes, stored as 612. The
  // one-bit rows are only rounded up to whole bytes, here 26.
  const DWORD stored = (static_cast<DWORD>(width) * 3 + 3) & ~3u;
  const DWORD rowBits = (static_cast<DWORD>(width) + 7) / 8;
  Bytes pixels(stored * height, 255);
  p.bits.assign(rowBits * height, 0);
  for (LONG y = 0; y < height; ++y) {
    for (LONG x = 0; x < width; ++x) {
      // One-pixel lines both ways, a thick bar and a diagonal.
      const bool black = y % 17 == 3 || x % 29 == 5 || (x > 40 && x < 52) || x == y;
      if (!black) continue;
      std::fill_n(pixels.begin() + y * stored + 3 * x, 3, 0);
      p.bits[y * rowBits + x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
    }
  }
  p.bmp = MakeBmp(width, height, 24, pixels);
  return p;
}

// The table is static because the tone map stage gets its address as a plain number, so it has to
// outlive the chain that uses it.
const BYTE* Identity() {
  static BYTE table[256];
  for (int i = 0; i < 256; ++i) table[i] = static_cast<BYTE>(i);
  return table;
}

// Takes a 24-bit page to gray, through a tone map that changes nothing, then to one bit at
// threshold 128 and into PCX. Each stage needs the pixel depth that the one before it gives, so
// the order is fixed. Extraction mode 1 lightens and turns black into 25, still well below the
// threshold.
std::vector<StageSpec> MonochromeStage2() {
  std::vector<StageSpec> s;
  s.push_back(Stage<CBitmapDecodeTransform>());
  s.push_back(Stage<CYExtractTransform>({1}));
  s.push_back(Stage<CTonemapTransform>({reinterpret_cast<UINT_PTR>(Identity()), 1}));
  s.push_back(Stage<CGray2BilevelTransform>({128}));
  s.push_back(Stage<CPCXEncodeTransform>());
  return s;
}

TEST(PipelineTest, MonochromePageToPcxAndBack) {
  // Width 203 is not a multiple of 8, so the five padding bits in each row have to come back clear
  // as well.
  const Page page = MakePage(203, 61);
  for (DWORD chunk : {kChunkSize, 1000u, 1u}) {
    Bytes pcx;
    ASSERT_EQ(kStatusDone, RunFile(MonochromeStage2(), page.bmp, &pcx, chunk)) << "chunk " << chunk;
    std::vector<StageSpec> back;
    back.push_back(Stage<CPCXDecodeTransform>());
    Bytes rows;
    ASSERT_EQ(kStatusDone, RunFile(std::move(back), pcx, &rows, chunk));
    EXPECT_EQ(page.bits, rows) << "chunk " << chunk;
  }
}

TEST(PipelineTest, FineToStandardHalvesAfterThePcx) {
  const Page page = MakePage(1728, 40);
  Bytes pcx;
  ASSERT_EQ(kStatusDone, RunFile(MonochromeStage2(), page.bmp, &pcx));
  std::vector<StageSpec> stage3;
  stage3.push_back(Stage<CPCXDecodeTransform>());
  // The scale factors are fixed point with 0x1000000 as one: the width is kept and the height
  // halved, from 40 rows to 20.
  stage3.push_back(Stage<CScaleTransform>({0x1000000, 0x800000, 1}));
  stage3.push_back(Stage<CPortableBitmapEncodeTransform>());
  Bytes pbm;
  ASSERT_EQ(kStatusDone, RunFile(std::move(stage3), pcx, &pbm));
  const std::string header = "P4\n1728\n20\n";
  ASSERT_EQ(header.size() + 216u * 20u, pbm.size());
  EXPECT_EQ(header, std::string(pbm.begin(), pbm.begin() + static_cast<long>(header.size())));
  // Every horizontal one-pixel line survives the halving.
  for (LONG y = 3; y < 40; y += 17) {
    const size_t out = header.size() + 216u * static_cast<size_t>(y / 2);
    EXPECT_EQ(0xFF, pbm[out + 100]) << "line of row " << y;
  }
}

TEST(PipelineTest, GrayPageToBitmapAndLaserBilevel) {
  const Page page = MakePage(100, 30);
  std::vector<StageSpec> gray;
  gray.push_back(Stage<CBitmapDecodeTransform>());
  gray.push_back(Stage<CYExtractTransform>({1}));
  gray.push_back(Stage<CScaleTransform>({0x1000000, 0x1000000, 1}));
  gray.push_back(Stage<CBitmapEncodeTransform>());
  Bytes bmp8;
  ASSERT_EQ(kStatusDone, RunFile(std::move(gray), page.bmp, &bmp8));
  // In a BMP header byte 28 holds the bits per pixel and byte 22 is the low byte of the height.
  EXPECT_EQ(8u, bmp8[28]);
  EXPECT_EQ(30u, bmp8[22]);

  // Goes from 24 bits to one in a single stage. As the page has only black and white, the result
  // must be the same bits as by way of gray.
  std::vector<StageSpec> laser;
  laser.push_back(Stage<CBitmapDecodeTransform>());
  laser.push_back(Stage<CChangeBitsPerPixelTransform>({1}));
  laser.push_back(Stage<CPCXEncodeTransform>());
  Bytes pcx;
  ASSERT_EQ(kStatusDone, RunFile(std::move(laser), page.bmp, &pcx));
  std::vector<StageSpec> back;
  back.push_back(Stage<CPCXDecodeTransform>());
  Bytes rows;
  ASSERT_EQ(kStatusDone, RunFile(std::move(back), pcx, &rows));
  EXPECT_EQ(page.bits, rows);
}

TEST(PipelineTest, WrongFormFailsTheConversion) {
  Page page = MakePage(16, 4);
  // Breaks the BM signature at the start of the file, which is a fault of the input and not of the
  // chain.
  page.bmp[0] = 'X';
  Bytes out;
  EXPECT_EQ(kStatusInputError, RunFile(MonochromeStage2(), page.bmp, &out) & (kStatusInputError | kStatusFatal));
  // Here the page is good and the chain is wrong: the threshold stage takes 8-bit gray and refuses
  // the decoder's 24-bit rows, so the status is kStatusFatal.
  std::vector<StageSpec> refused;
  refused.push_back(Stage<CBitmapDecodeTransform>());
  refused.push_back(Stage<CGray2BilevelTransform>({128}));  // 24-bit rows do not fit
  EXPECT_EQ(kStatusFatal, RunFile(std::move(refused), MakePage(16, 4).bmp, &out));
}

}  // namespace
}  // namespace ZuImagePipeline
