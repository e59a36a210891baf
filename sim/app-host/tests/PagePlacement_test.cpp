// An image drawn on the printer's page: at its physical size when it gives (or is given) a resolution, else
// fitted into the page with its aspect kept; centred either way.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/spooler/SpoolerTypes.h"
#include "sim/app-host/PagePlacement.h"
#include "sim/unidrv-host/PageImage.h"

namespace {

using zu::apphost::PlacePage;
using zu::apphost::PrinterPage;

// A black PGM of w x h.
std::vector<BYTE> BlackPgm(int w, int h) {
  // The header's 255 is the largest sample value, so one byte holds one pixel and the zero bytes
  // appended below are black.
  const std::string head = "P5\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
  std::vector<BYTE> f(head.begin(), head.end());
  f.resize(f.size() + static_cast<size_t>(w) * h, 0);
  return f;
}

// A black 24-bit BMP of w x h at the given pixels per metre.
std::vector<BYTE> BlackBmp(int w, int h, uint32_t ppm) {
  // BMP rows are padded to a multiple of four bytes: 300 pixels take 900 bytes as they are, while
  // 1 pixel takes 3 and is padded to 4.
  const uint32_t stride = (static_cast<uint32_t>(w) * 3 + 3) & ~3u;
  std::vector<BYTE> b = {'B', 'M'};
  // BMP fields are little-endian, so the bytes are pushed lowest first whatever the host's own
  // order.
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<BYTE>(v >> (8 * i)));
  };
  auto u16 = [&](uint16_t v) {
    b.push_back(static_cast<BYTE>(v));
    b.push_back(static_cast<BYTE>(v >> 8));
  };
  // The pixel data starts at 54, after a 14-byte file header ('BM' included) and a 40-byte info
  // header. A field added or dropped here shifts all that follow.
  u32(54 + stride * h); u32(0); u32(54);
  u32(40); u32(w); u32(h); u16(1); u16(24); u32(0); u32(stride * h); u32(ppm); u32(ppm); u32(0); u32(0);
  b.resize(b.size() + static_cast<size_t>(stride) * h, 0);
  return b;
}

// The box that encloses the black pixels of a page, in dots.
struct Ink {
  LONG left, top, right, bottom;  // right and bottom exclusive
  bool operator==(const Ink&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Ink& i) {
  return os << "[" << i.left << ", " << i.top << ") - [" << i.right << ", " << i.bottom << ")";
}

// The box starts inside out, so the first black pixel sets all four sides; a page without ink
// comes back as {width, height, 0, 0}. Looking at one byte of each three-byte pixel is enough
// because these pages hold only black and white.
Ink InkOf(const zu::unidrv::PageImage& page) {
  Ink ink{page.width, page.height, 0, 0};
  for (LONG y = 0; y < page.height; ++y)
    for (LONG x = 0; x < page.width; ++x)
      if (page.rows[static_cast<size_t>(page.stride) * y + 3 * static_cast<size_t>(x)] == 0) {
        ink.left = std::min(ink.left, x);
        ink.top = std::min(ink.top, y);
        ink.right = std::max(ink.right, x + 1);
        ink.bottom = std::max(ink.bottom, y + 1);
      }
  return ink;
}

TEST(PagePlacement, TheImageLandsAtItsSizeOrFittedAndCentred) {
  const PrinterPage letter;
  // The boxes follow from a 2550 x 3300 page at 300 dpi. 100 pixels at 100 dpi are 300 dots, so
  // left is (2550 - 300) / 2 = 1125 and top is (3300 - 300) / 2 = 1500. 5906 pixels per metre are
  // about 150 dpi, so 300 pixels become 600 dots. 200 pixels at 20 dpi become 3000 dots: 225 are
  // cut off at each side, and 150 stay free above and below.
  struct Case {
    const char* name;
    std::vector<BYTE> file;
    LONG dpiGiven;
    Ink ink;
  } cases[] = {
      {"a letter page at 200 dpi without its resolution fills the page", BlackPgm(1700, 2200), 0, {0, 0, 2550, 3300}},
      {"a square without its resolution is fitted across", BlackPgm(100, 100), 0, {0, 375, 2550, 2925}},
      {"a square given 100 dpi is an inch", BlackPgm(100, 100), 100, {1125, 1500, 1425, 1800}},
      {"a BMP at 150 dpi is two inches, whatever is given", BlackBmp(300, 300, 5906), 600, {975, 1350, 1575, 1950}},
      {"a BMP without pixels per metre takes the given resolution", BlackBmp(300, 300, 0), 300, {1125, 1500, 1425, 1800}},
      {"an image wider than the paper keeps its middle", BlackPgm(200, 200), 20, {0, 150, 2550, 3150}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<BYTE> bmp;
    std::string error;
    ASSERT_TRUE(PlacePage(c.file, letter, c.dpiGiven, bmp, error)) << error;
    zu::unidrv::PageImage page;
    ASSERT_TRUE(zu::unidrv::DecodePageImage(bmp, page, error)) << error;
    EXPECT_EQ(std::make_pair(page.width, page.height), std::make_pair(2550, 3300));
    EXPECT_EQ(std::make_pair(page.xDpi, page.yDpi), std::make_pair(300, 300));
    EXPECT_EQ(InkOf(page), c.ink);
  }
}

TEST(PagePlacement, ABlackAndWhitePageGoesAsOneBitAndTheOthersAsTwentyFourBits) {
  std::vector<BYTE> bmp;
  std::string error;
  ASSERT_TRUE(PlacePage(BlackPgm(10, 10), PrinterPage{}, 0, bmp, error)) << error;
  // Byte 28 is the low byte of the BMP's bit count: 14 bytes of file header, then 14 of the info
  // header before it.
  EXPECT_EQ(bmp[28], 1) << "bits per pixel";
  std::vector<BYTE> gray = BlackPgm(10, 10);
  // A single gray pixel, the last one, is enough to rule out one bit per pixel.
  gray.back() = 0x80;
  ASSERT_TRUE(PlacePage(gray, PrinterPage{}, 0, bmp, error)) << error;
  EXPECT_EQ(bmp[28], 24);
}

TEST(PagePlacement, ThePaperComesFromTheDevmodeAndBadImagesAreRefused) {
  // At 300 dpi, A4's 297 mm give 3507.9 dots, rounded to 3508, and legal's 14 inches give 4200.
  EXPECT_EQ(zu::apphost::PageOfPaper(DMPAPER_A4).height, 3508);
  EXPECT_EQ(zu::apphost::PageOfPaper(DMPAPER_LEGAL).height, 4200);
  EXPECT_EQ(zu::apphost::PageOfPaper(0).height, 3300) << "letter when the paper is not known";
  std::vector<BYTE> truncated = BlackPgm(10, 10);
  // 99 of the 100 pixel bytes that the header promises are left.
  truncated.pop_back();
  struct Case {
    const char* name;
    std::vector<BYTE> file;
    LONG dpiGiven;
  } cases[] = {
      {"not an image", {'h', 'e', 'l', 'l', 'o'}, 0},
      {"a dot too small for the page at its resolution", BlackBmp(1, 1, 393700), 0},
      {"a truncated PNM", truncated, 0},
  };
  // 393700 pixels per metre are about 10000 dpi, so the one-pixel BMP would cover only 0.03 of a
  // dot on the page.
  for (const Case& c : cases) {
    std::vector<BYTE> bmp;
    std::string error;
    EXPECT_FALSE(PlacePage(c.file, PrinterPage{}, c.dpiGiven, bmp, error)) << c.name;
    EXPECT_NE(error, "") << c.name;
  }
}

}  // namespace
