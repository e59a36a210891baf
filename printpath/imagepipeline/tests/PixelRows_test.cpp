// The SSSE3 rows of the bitmap decoder and the gray extraction, and the SSE2 threshold, against their portable
// forms, at every width around the vector steps (5, 8 and 16 pixels) and a page row, on random pixels and on the
// extremes.
#include "printpath/imagepipeline/PixelRows.h"

#include "printpath/imagepipeline/Gray2BilevelTransform.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace ZuImagePipeline {
namespace {

std::vector<BYTE> RandomPixels(size_t width, uint32_t seed) {
  std::vector<BYTE> row(3 * width);
  for (BYTE& b : row) {
    seed = seed * 1664525u + 1013904223u;
    b = static_cast<BYTE>(seed >> 24);
  }
  // The ends of the range, where the lightening saturates and the sum is largest.
  for (size_t i = 0; i < row.size() && i < 12; ++i) row[i] = i % 2 ? 255 : 0;
  return row;
}

TEST(PixelRows, TheDispatchedRowsGiveThePortableBytes) {
  std::vector<size_t> widths;
  for (size_t w = 0; w <= 40; ++w) widths.push_back(w);
  widths.push_back(1728);
  widths.push_back(2592);
  for (size_t width : widths) {
    const std::vector<BYTE> in = RandomPixels(width, static_cast<uint32_t>(width) + 7);
    // One guard byte after each output: the vector steps must not write past the row.
    std::vector<BYTE> swapped(3 * width + 1, 0xA5), swappedPortable(3 * width + 1, 0xA5);
    SwapFirstAndThird(in.data(), swapped.data(), width);
    SwapFirstAndThirdPortable(in.data(), swappedPortable.data(), width);
    EXPECT_EQ(swapped, swappedPortable) << "swap, width " << width;
    std::vector<BYTE> gray(width + 1, 0xA5), grayPortable(width + 1, 0xA5);
    LightenedGray(in.data(), gray.data(), width);
    LightenedGrayPortable(in.data(), grayPortable.data(), width);
    EXPECT_EQ(gray, grayPortable) << "gray, width " << width;
  }
  RecordProperty("ssse3", PixelRowsUseSsse3() ? "yes" : "no");
}

TEST(PixelRows, TheThresholdRowGivesThePortableBits) {
  for (size_t width = 0; width <= 2600; width = width < 40 ? width + 1 : width + 2552) {
    std::vector<BYTE> gray = RandomPixels(width, static_cast<uint32_t>(width) * 3 + 1);
    gray.resize(width);
    for (BYTE t : {BYTE{0}, BYTE{1}, BYTE{127}, BYTE{128}, BYTE{129}, BYTE{255}}) {
      // A guard byte: nothing is written past the row's bytes.
      std::vector<BYTE> bits((width + 7) / 8 + 1, 0xA5), portable((width + 7) / 8 + 1, 0xA5);
      ThresholdRow(gray.data(), bits.data(), static_cast<DWORD>(width), t);
      ThresholdRowPortable(gray.data(), portable.data(), static_cast<DWORD>(width), t);
      EXPECT_EQ(bits, portable) << "width " << width << ", threshold " << int{t};
    }
  }
  const BYTE row[9] = {0, 127, 128, 255, 10, 200, 127, 128, 5};
  BYTE bits[2] = {};
  ThresholdRowPortable(row, bits, 9, 128);
  EXPECT_EQ(bits[0], 0xCA);  // 1100 1010: below 128 is black
  EXPECT_EQ(bits[1], 0x80);
}

TEST(PixelRows, ThePortableRowsComputeTheirFormulas) {
  const BYTE in[6] = {10, 20, 30, 240, 250, 255};
  BYTE swapped[6] = {}, gray[2] = {};
  SwapFirstAndThirdPortable(in, swapped, 2);
  EXPECT_EQ(std::vector<BYTE>(swapped, swapped + 6), (std::vector<BYTE>{30, 20, 10, 255, 250, 240}));
  LightenedGrayPortable(in, gray, 2);
  EXPECT_EQ(gray[0], (5 * 35 + 9 * 45 + 2 * 55 + 8) >> 4);
  EXPECT_EQ(gray[1], (5 * 255 + 9 * 255 + 2 * 255 + 8) >> 4);
}

}  // namespace
}  // namespace ZuImagePipeline
