// The resize's rows: integer weights and the SSSE3 form against the float arithmetic they stand for.
#include "printpath/faxmanager/ResizeRows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ZuFax {
namespace {

std::vector<BYTE> NoiseRow(size_t cb, uint32_t seed) {
  std::vector<BYTE> row(cb);
  for (BYTE& b : row) {
    seed = seed * 1664525u + 1013904223u;
    b = static_cast<BYTE>(seed >> 24);
  }
  // Some runs of the extremes, where rounding and the clamp matter most.
  for (size_t k = 0; k < cb / 4; ++k) row[k] = (k / 7) % 2 != 0 ? 255 : 0;
  return row;
}

TEST(ResizeRowsTest, IntegerWeightsAreTakenOnlyWhereTheFloatSumIsExact) {
  EXPECT_EQ(IntegerWeight(0.75f), 96);
  EXPECT_EQ(IntegerWeight(0.25f), 32);
  EXPECT_EQ(IntegerWeight(1.0f), kWeightOne);
  EXPECT_EQ(IntegerWeight(0.0f), 0);
  EXPECT_EQ(IntegerWeight(0.3f), -1);
  EXPECT_EQ(IntegerWeight(1.0f / 256), -1);
  EXPECT_EQ(IntegerWeight(-0.25f), -1);
  EXPECT_EQ(IntegerWeight(1.5f), -1);
}

// Every pair of bytes through the weights the stage ratios give (and the edges of the range).
TEST(ResizeRowsTest, BlendRowsGivesTheFloatSumsBytesForEveryPairOfBytes) {
  const int weights[][2] = {{96, 32}, {32, 96}, {64, 64}, {128, 0}, {0, 128}, {128, 128}, {1, 127}};
  std::vector<BYTE> a(65536), b(65536), out(65536);
  for (size_t k = 0; k < a.size(); ++k) {
    a[k] = static_cast<BYTE>(k >> 8);
    b[k] = static_cast<BYTE>(k);
  }
  for (const auto& w : weights) {
    BlendRows(a.data(), b.data(), w[0], w[1], out.data(), out.size());
    const float w0 = static_cast<float>(w[0]) / kWeightOne, w1 = static_cast<float>(w[1]) / kWeightOne;
    size_t wrong = 0;
    for (size_t k = 0; k < a.size(); ++k) {
      float sum = 0.0f;  // as the height pass accumulates
      sum += w0 * static_cast<float>(a[k]);
      sum += w1 * static_cast<float>(b[k]);
      wrong += out[k] != ClampToByte(sum);
    }
    EXPECT_EQ(wrong, 0u) << w[0] << "/" << w[1];
  }
}

// The horizontal rows of the stage ratios and others: the integer and SSSE3 forms give the float form's bytes, and
// the 3:2 ratio of every fine page has the SSSE3 plan.
TEST(ResizeRowsTest, HorizontalRowsOfEveryFormGiveTheFloatBytes) {
  struct Case {
    LONG src, dst;
    bool integer, simd;
  } cases[] = {{2592, 1728, true, true}, {2592, 2528, false, false}, {2550, 2528, false, false},
               {81, 54, true, true},     {30, 20, true, true},       {12, 8, true, false},
               {100, 50, true, false},   {64, 256, true, false},      {57, 57, true, true},
               {1000, 333, false, false}, {2592, 1727, false, false}};
  for (const Case& c : cases) {
    const std::string name = std::to_string(c.src) + " to " + std::to_string(c.dst);
    CRowScaler scaler;
    ASSERT_TRUE(scaler.Init(MakeResizeAxis(c.src, c.dst), 3 * static_cast<size_t>(c.src))) << name;
    EXPECT_EQ(scaler.Integer(), c.integer) << name;
    EXPECT_EQ(scaler.HasSimdPlan(), c.simd) << name;
    for (uint32_t seed : {1u, 77u, 4242u}) {
      const std::vector<BYTE> src = NoiseRow(3 * static_cast<size_t>(c.src), seed);
      std::vector<BYTE> fast(scaler.OutputBytes(), 0xCD), portable(fast), reference(fast);
      scaler.Run(src.data(), fast.data());
      scaler.RunPortable(src.data(), portable.data());
      scaler.RunFloat(src.data(), reference.data());
      EXPECT_EQ(fast, reference) << name << " seed " << seed << (ResizeRowsUseSsse3() ? " (SSSE3)" : "");
      EXPECT_EQ(portable, reference) << name << " seed " << seed;
    }
  }
}

}  // namespace
}  // namespace ZuFax
