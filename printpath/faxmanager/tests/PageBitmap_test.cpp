// Stage 1 on page bitmaps: centring and cutting to the stage-1 width, rotating landscape pages, scanned pages'
// negative heights, and page files that are not what they claim.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/file/PathMap.h"
#include "platform/testing/BmpFixture.h"
#include "platform/testing/TestRoot.h"
#include "printpath/faxmanager/ConversionErrors.h"
#include "printpath/faxmanager/CorvoAiOPageInfo.h"
#include "printpath/faxmanager/PageBitmap.h"

namespace ZuFax {
namespace {

using bmptest::Bytes;

// Gives each pixel a value that tells where it came from: the row in the red byte, the column in
// the 16 bits below, so Colour(3, 2) is 0x020003. The modulo keeps red at 199 or less, so no page
// pixel can be mistaken for the white 0xFFFFFF of the margins.
uint32_t Colour(int32_t x, int32_t y) { return 0x010000u * static_cast<uint32_t>(y % 200) + static_cast<uint32_t>(x); }

// Gives each test a directory of its own. Page() writes a source page there and returns its
// Windows path, so a call can build its input in place; Linux() names the same files for reading
// the results back.
class PageBitmapTest : public ::testing::Test {
 protected:
  void SetUp() override { m_dir = zu::testing::MakeTempDir("stage1"); }
  std::string Linux(const std::string& name) const { return m_dir + "/" + name; }
  std::u16string Path(const std::string& name) const { return zu::ToWindowsPath(Linux(name)); }
  // A page whose pixel (x, row) is Colour(x, row), rows in file order.
  std::u16string Page(const std::string& name, int32_t width, int32_t height) {
    // A negative height goes into the header as it is, while the number of rows made must be
    // positive.
    const int32_t rows = height < 0 ? -height : height;
    bmptest::WriteFile(Linux(name), bmptest::MakeBmp(width, height, 24, bmptest::Rows24(width, rows, Colour)));
    return Path(name);
  }
  std::string m_dir;
};

TEST_F(PageBitmapTest, PagesAreCentredOrCutToTheStageOneWidth) {
  struct Case {
    int32_t width;
    // Half the difference, with the fraction dropped: (2592 - 1700) / 2 = 446, and 1701 gives 445,
    // so the odd white column falls on the right. Wider pages lose columns on both sides: (2592 -
    // 3000) / 2 = -204.
    int32_t firstColumn;  // where source column 0 lands (negative: columns cut off on the left)
  } cases[] = {{1700, 446}, {1701, 445}, {2600, -4}, {2592, 0}, {3000, -204}, {1, 1295}};
  for (const Case& c : cases) {
    DWORD height = 0, width = 0;
    // The results come back as height first, then width; swapping the two DWORDs would still
    // compile.
    ASSERT_EQ(AdjustTheBmpRasterPage(kDocumentPage, Page("in.bmp", c.width, 3), Path("out.bmp"), height, width), S_OK)
        << c.width;
    EXPECT_EQ(height, 3u);
    EXPECT_EQ(width, 2592u);
    const Bytes out = bmptest::ReadFile(Linux("out.bmp"));
    ASSERT_EQ(out.size(), 54u + 7776 * 3) << c.width;
    EXPECT_EQ(bmptest::Get32(out, 2), 54u + 7776 * 3) << "file size";
    EXPECT_EQ(bmptest::Get32(out, 18), 2592u);
    EXPECT_EQ(bmptest::Get32(out, 22), 3u);
    EXPECT_EQ(bmptest::Get32(out, 34), 7776u * 3) << "image size";
    for (int32_t y = 0; y < 3; ++y) {
      for (int32_t x = 0; x < 2592; ++x) {
        // Maps an output column back to its source column. A value outside the page means margin,
        // which must be white. The break leaves only the inner loop, so a bad page reports one
        // pixel per row and not thousands.
        const int32_t sx = x - c.firstColumn;
        const uint32_t expected = sx >= 0 && sx < c.width ? Colour(sx, y) : 0xFFFFFF;
        if (bmptest::Pixel24(out, x, y) != expected) {
          ADD_FAILURE() << "width " << c.width << " at " << x << "," << y;
          break;
        }
      }
    }
  }
}

TEST_F(PageBitmapTest, ScannedPagesNegativeHeightBecomesPositiveRowsAsStored) {
  for (DWORD kind : {kScannedPage, kCoverPage}) {
    DWORD height = 0, width = 0;
    // At exactly 2592 pixels nothing is shifted, so column 7 stays column 7 and only the handling
    // of the sign is tested. The rows must keep their stored order: dropping the minus sign does
    // not flip them.
    ASSERT_EQ(AdjustTheBmpRasterPage(kind, Page("scan.bmp", 2592, -4), Path("out.bmp"), height, width), S_OK);
    EXPECT_EQ(height, 4u);
    const Bytes out = bmptest::ReadFile(Linux("out.bmp"));
    EXPECT_EQ(static_cast<int32_t>(bmptest::Get32(out, 22)), 4) << "kind " << kind;
    for (int32_t y = 0; y < 4; ++y) EXPECT_EQ(bmptest::Pixel24(out, 7, y), Colour(7, y)) << "row " << y;
  }
}

// Rows count from the bottom of the picture. Output pixel (0, 0) is Colour(0, 2), so the source's
// top left corner ends up at the bottom left, a turn to the left. The 3-pixel rows take 9 bytes,
// padded to 12.
TEST_F(PageBitmapTest, LandscapePagesTurnAQuarterToTheLeft) {
  ASSERT_EQ(PerformRotation(kDocumentPage, Page("small.bmp", 5, 3)), S_OK);
  const Bytes small = bmptest::ReadFile(Linux("small.bmp"));
  ASSERT_EQ(bmptest::Get32(small, 18), 3u);
  ASSERT_EQ(bmptest::Get32(small, 22), 5u);
  ASSERT_EQ(small.size(), 54u + 12 * 5);
  for (int32_t r = 0; r < 5; ++r)
    for (int32_t c = 0; c < 3; ++c) EXPECT_EQ(bmptest::Pixel24(small, c, r), Colour(r, 3 - 1 - c)) << r << "," << c;

  ASSERT_EQ(PerformRotation(kDocumentPage, Page("letter.bmp", 3300, 2550)), S_OK);
  const Bytes letter = bmptest::ReadFile(Linux("letter.bmp"));
  EXPECT_EQ(bmptest::Get32(letter, 18), 2550u);
  EXPECT_EQ(bmptest::Get32(letter, 22), 3300u);
  EXPECT_EQ(letter.size(), 54u + 7652ull * 3300) << "2550 pixels padded to 7652 bytes";
  EXPECT_EQ(bmptest::Pixel24(letter, 0, 0), Colour(0, 2549));
  EXPECT_EQ(bmptest::Pixel24(letter, 2549, 3299), Colour(3299, 0));
  // The turned page is first written under this side name, which must be gone once the rotation
  // has succeeded.
  EXPECT_FALSE(std::filesystem::exists(Linux("letter.bmp.rotating")));
}

TEST_F(PageBitmapTest, ARotationThatCannotBeWrittenLeavesThePageAsItWas) {
  Page("page.bmp", 5, 3);
  const Bytes before = bmptest::ReadFile(Linux("page.bmp"));
  // A directory that holds the side name makes the write fail. The page itself must not have been
  // touched by then, which is why the error is the output one and the bytes are compared.
  std::filesystem::create_directory(Linux("page.bmp.rotating"));  // the turned page has nowhere to go
  EXPECT_EQ(PerformRotation(kDocumentPage, Path("page.bmp")), ZU_E_FAX_OUTPUT);
  EXPECT_EQ(bmptest::ReadFile(Linux("page.bmp")), before);
}

TEST_F(PageBitmapTest, OneQuarterTurnToTheRight) {
  const int32_t w = 5, h = 3;
  CBmpPixels in;
  const Bytes rows = bmptest::Rows24(w, h, Colour);
  ASSERT_TRUE(in.Allocate(rows.size()));
  std::copy(rows.begin(), rows.end(), in.Data());
  // The image size is given as 0, which BMP allows for uncompressed pixels, so the rotation has to
  // work it out: five rows of 12 bytes make the 60 expected below.
  BITMAPINFOHEADER info{40, w, h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  BITMAPINFOHEADER outInfo{};
  CBmpPixels out;
  ASSERT_EQ(RotateImage90(info, in, outInfo, out), S_OK);
  EXPECT_EQ(outInfo.biWidth, h);
  EXPECT_EQ(outInfo.biHeight, w);
  EXPECT_EQ(outInfo.biSizeImage, 12u * w);
  for (int32_t r = 0; r < w; ++r)
    for (int32_t c = 0; c < h; ++c) {
      const BYTE* p = out.Data() + r * 12 + 3 * c;
      // Pixels are stored blue, green, red, so the third byte supplies the top bits. Output (0, 0)
      // is Colour(4, 0), the bottom right corner moved to the bottom left: the opposite turn to
      // PerformRotation's.
      EXPECT_EQ(static_cast<uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16)), Colour(w - 1 - r, c)) << r << "," << c;
    }
  CBmpPixels shortBuffer;
  shortBuffer.Allocate(10);
  // The header calls for 3 rows of 16 bytes, 48 in all, and the buffer has 10. out still held the
  // previous picture, so the null pointer below shows that a failure empties it.
  EXPECT_EQ(RotateImage90(info, shortBuffer, outInfo, out), E_INVALIDARG) << "rows beyond the buffer";
  EXPECT_EQ(out.Data(), nullptr);
}

TEST_F(PageBitmapTest, BadPageFilesEndTheStageWithoutAReadPastThem) {
  const Bytes good = bmptest::MakeBmp(8, 4, 24, bmptest::Rows24(8, 4, Colour));
  // Overwrites 32 bits at once, so offset 26 covers two fields: 0x00080001 is one plane in the low
  // half and 8 bits per pixel in the high half.
  auto with = [&](size_t at, uint32_t v, size_t keep = 0) {
    Bytes b = good;
    bmptest::Put32(b, at, v);
    if (keep != 0) b.resize(keep);
    return b;
  };
  // The good file has 150 bytes. Height 0x80000000 has no positive counterpart in 32 bits, so it
  // must be refused before its sign is turned. A pixel offset of 20 would read header bytes as
  // colours, and 0x10000 starts far past the end.
  struct Case {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"empty", {}},
      {"shorter than the headers", Bytes(good.begin(), good.begin() + 53)},
      {"rows cut short", Bytes(good.begin(), good.end() - 1)},
      {"not BM", with(0, 0x4142)},
      {"zero width", with(18, 0)},
      {"negative width", with(18, 0xFFFFFFF0)},
      {"zero height", with(22, 0)},
      {"huge height", with(22, 0x7FFFFFFF)},
      {"most negative height", with(22, 0x80000000)},
      {"huge width", with(18, 0x00FFFFFF)},
      {"eight bits", with(26, 0x00080001)},
      {"thirty-two bits", with(26, 0x00200001)},
      {"compressed", with(30, 1)},
      {"pixels past the end", with(10, 0x10000)},
      {"pixels inside the header", with(10, 20)},
  };
  for (const Case& c : cases) {
    bmptest::WriteFile(Linux("bad.bmp"), c.bytes);
    std::filesystem::remove(Linux("out.bmp"));
    // Odd starting values, so that a refusal that still wrote to its outputs, even with zeros,
    // would be noticed.
    DWORD height = 77, width = 88;
    EXPECT_EQ(AdjustTheBmpRasterPage(kScannedPage, Path("bad.bmp"), Path("out.bmp"), height, width), ZU_E_FAX_INPUT)
        << c.name;
    EXPECT_EQ(height, 77u) << c.name;
    EXPECT_EQ(width, 88u) << c.name;
    EXPECT_FALSE(std::filesystem::exists(Linux("out.bmp"))) << c.name;
    EXPECT_EQ(PerformRotation(kCoverPage, Path("bad.bmp")), ZU_E_FAX_INPUT) << c.name;
    EXPECT_EQ(bmptest::ReadFile(Linux("bad.bmp")), c.bytes) << c.name << ": left as it was";
  }
  DWORD height = 0, width = 0;
  EXPECT_EQ(AdjustTheBmpRasterPage(kDocumentPage, Path("missing.bmp"), Path("out.bmp"), height, width),
            ZU_E_FAX_INPUT);
}

TEST_F(PageBitmapTest, ATargetThatCannotBeWrittenIsReported) {
  DWORD height = 0, width = 0;
  EXPECT_EQ(AdjustTheBmpRasterPage(kDocumentPage, Page("in.bmp", 100, 2), Path("no/such/dir/out.bmp"), height, width),
            ZU_E_FAX_OUTPUT);
  CBmpPixels pixels;
  pixels.Allocate(16);
  // The header claims 32 bytes of pixels while the buffer holds 16. The refusal has to come before
  // the file is created, or an unfinished big.bmp would remain.
  BITMAPFILEHEADER fh{kBitmapSignature, 54 + 32, 0, 0, 54};
  BITMAPINFOHEADER ih{40, 4, 2, 1, 24, BI_RGB, 32, 0, 0, 0, 0};
  EXPECT_FALSE(WriteBufferToBmpFile(Path("big.bmp"), pixels, fh, ih)) << "image size beyond the buffer";
  EXPECT_FALSE(std::filesystem::exists(Linux("big.bmp")));
}

}  // namespace
}  // namespace ZuFax
