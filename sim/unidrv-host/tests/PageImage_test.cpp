// Page image files into device rows: every layout the host takes, and the damaged ones it refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sim/unidrv-host/PageImage.h"

namespace {

using zu::unidrv::DecodePageImage;
using zu::unidrv::PageImage;

// Stores v with its lowest byte first, the order BMP headers use: 54 becomes 36 00 00 00 in hex.
// The caller makes sure four bytes exist from at on.
void Put32(std::vector<BYTE>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<BYTE>(v >> (8 * i));
}

// A 2x2 BMP: top row black then white, bottom row red then blue (as BGR), in the given depth and row order.
std::vector<BYTE> Bmp(int bits, bool topDown) {
  const uint32_t colors = bits <= 8 ? 4 : 0;
  // Rows are padded to four bytes. Two pixels at 24 bits give (48 + 31) / 32 = 2 words, or 8
  // bytes; at 32 bits also 8, and at 8 bits 4.
  const uint32_t stride = ((2 * bits + 31) / 32) * 4;
  // The file header takes 14 bytes and the info header 40. At 8 bits four table entries of 4 bytes
  // follow, which puts the pixels at 70.
  const uint32_t off = 54 + colors * 4;
  std::vector<BYTE> b(off + stride * 2, 0);
  b[0] = 'B';
  b[1] = 'M';
  Put32(b, 2, static_cast<uint32_t>(b.size()));
  Put32(b, 10, off);
  Put32(b, 14, 40);
  Put32(b, 18, 2);
  // A negative height marks rows stored top first.
  Put32(b, 22, topDown ? static_cast<uint32_t>(-2) : 2);
  b[26] = 1;
  b[28] = static_cast<BYTE>(bits);
  Put32(b, 46, colors);
  const BYTE bgr[4][3] = {{0, 0, 0}, {255, 255, 255}, {0, 0, 255}, {255, 0, 0}};  // black white red blue
  for (uint32_t i = 0; i < colors; ++i) std::memcpy(&b[54 + 4 * i], bgr[i], 3);
  for (int row = 0; row < 2; ++row) {
    // In a bottom-up file the picture's row 0 lies in file row 1, and the other way round.
    const int fileRow = topDown ? row : 1 - row;
    BYTE* p = &b[off + stride * fileRow];
    for (int x = 0; x < 2; ++x) {
      const int pixel = row * 2 + x;
      if (bits == 24 || bits == 32) {
        std::memcpy(p + x * (bits / 8), bgr[pixel], 3);
      } else if (bits == 8) {
        // The table holds the four colours in pixel order, so each pixel's number is also its
        // index.
        p[x] = static_cast<BYTE>(pixel);
      }
    }
  }
  return b;
}

std::vector<BYTE> Text(const std::string& header, std::vector<BYTE> data) {
  std::vector<BYTE> b(header.begin(), header.end());
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

std::vector<BYTE> Pixel(const PageImage& page, int x, int y) {
  const BYTE* p = page.rows.data() + page.stride * y + 3 * x;
  return {p, p + 3};
}

TEST(PageImageTest, EveryLayoutBecomesBgrRowsTopFirst) {
  const std::vector<BYTE> kBlack = {0, 0, 0}, kWhite = {255, 255, 255}, kRed = {0, 0, 255}, kBlue = {255, 0, 0};
  struct Case {
    std::string name;
    std::vector<BYTE> file;
  } cases[] = {
      {"bmp24 bottom-up", Bmp(24, false)}, {"bmp24 top-down", Bmp(24, true)}, {"bmp32", Bmp(32, false)},
      {"bmp8", Bmp(8, false)},
      {"ppm", Text("P6\n# comment\n2 2\n255\n", {0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 0, 255})},
  };
  for (const Case& c : cases) {
    PageImage page;
    std::string error;
    ASSERT_TRUE(DecodePageImage(c.file, page, error)) << c.name << ": " << error;
    EXPECT_EQ(page.width, 2) << c.name;
    // Two pixels of three bytes are 6, padded to 8, whatever row size the file had.
    EXPECT_EQ(page.stride, 8) << c.name;
    EXPECT_EQ(Pixel(page, 0, 0), kBlack) << c.name;
    EXPECT_EQ(Pixel(page, 1, 0), kWhite) << c.name;
    EXPECT_EQ(Pixel(page, 0, 1), kRed) << c.name;
    EXPECT_EQ(Pixel(page, 1, 1), kBlue) << c.name;
  }
  PageImage page;
  std::string error;
  // Nine one-bit pixels need two bytes, highest bit first, and a set bit is black. So 0x80, 0x80
  // blackens pixels 0 and 8 only.
  ASSERT_TRUE(DecodePageImage(Text("P4 9 1\n", {0x80, 0x80}), page, error)) << error;
  EXPECT_EQ(Pixel(page, 0, 0), kBlack);
  EXPECT_EQ(Pixel(page, 1, 0), kWhite);
  EXPECT_EQ(Pixel(page, 8, 0), kBlack);
  // With a maximum of 15 a sample of 15 must scale up to 255. The page is reused, so decoding also
  // has to replace the 9 x 1 picture before it.
  ASSERT_TRUE(DecodePageImage(Text("P5 1 1 15\n", {15}), page, error)) << error;
  EXPECT_EQ(Pixel(page, 0, 0), kWhite);
}

TEST(PageImageTest, DamagedFilesAreRefusedWithAReason) {
  std::vector<BYTE> truncated = Bmp(24, false);
  // The byte lost is padding of the last row, since 6 of its 8 bytes are pixels. The file is
  // refused all the same.
  truncated.resize(truncated.size() - 1);
  std::vector<BYTE> rle = Bmp(24, false);
  // Byte 30 starts the compression field, and 1 there means run-length coding.
  rle[30] = 1;
  std::vector<BYTE> huge = Bmp(24, false);
  // Three bytes for each of 0x7FFFFFFF pixels overflow 32 bits, so a row size computed in that
  // width would come out far too small.
  Put32(huge, 18, 0x7FFFFFFF);
  std::vector<BYTE> badIndex = Bmp(8, false);
  badIndex[54 + 16] = 9;  // a pixel beyond the four colours
  std::vector<BYTE> minHeight = Bmp(24, false);
  // This height has no positive counterpart in 32 bits, so it cannot be negated like other
  // top-down heights.
  Put32(minHeight, 22, 0x80000000u);
  struct Case {
    std::string name;
    std::vector<BYTE> file;
  } cases[] = {
      {"empty", {}},
      {"truncated bmp", truncated},
      {"compressed bmp", rle},
      {"huge bmp", huge},
      {"colour index beyond the table", badIndex},
      {"most negative height", minHeight},
      {"short header", {'B', 'M', 0, 0}},
      {"ppm truncated", Text("P6 2 2 255\n", {0, 0, 0})},
      {"ppm zero width", Text("P6 0 2 255\n", {})},
      {"ppm 16-bit", Text("P6 1 1 65535\n", {0, 0, 0, 0, 0, 0})},
      {"ppm huge", Text("P6 99999999 1 255\n", {})},
      {"ascii ppm", Text("P3 1 1 255\n0 0 0\n", {})},
      {"not an image", Text("hello", {})},
  };
  for (const Case& c : cases) {
    // A new page and an empty error for each case, so the reason found can only come from this
    // file.
    PageImage page;
    std::string error;
    EXPECT_FALSE(DecodePageImage(c.file, page, error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
  }
}

}  // namespace
