/*
 * Checks how a contrast setting picks one of nine tone tables, and what those tables hold. The
 * mapping is tried at both ends of its ranges and with values outside them. The tables, read
 * through ToneMap as 256 outputs indexed by input, are compared first with sample values and then
 * with the curve each one has to follow.
 */
#include "printpath/faxmanager/ToneMaps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace ZuFax;

// The pairs are the two ends of each range, such as 12 and 23 for table 1; 50 has table 4 to
// itself. Values below 0 or above 100 also give 4, the identity table.
TEST(ToneMapsTest, ContrastSelectsTheTable) {
  struct Case {
    LONG contrast;
    DWORD index;
  } cases[] = {{0, 0},   {11, 0},  {12, 1},  {23, 1},  {24, 2},  {35, 2},  {36, 3},   {49, 3},  {50, 4},
               {51, 5},  {62, 5},  {63, 6},  {76, 6},  {77, 7},  {88, 7},  {89, 8},   {100, 8}, {-1, 4},
               {101, 4}, {-2147483647 - 1, 4}, {2147483647, 4}};
  for (const Case& c : cases) {
    // No table has this index, so a call that returns S_OK without storing one fails the next
    // comparison.
    DWORD index = 0xdeadbeef;
    EXPECT_EQ(S_OK, MapDeviceContrastToMap(c.contrast, &index)) << c.contrast;
    EXPECT_EQ(index, c.index) << "contrast " << c.contrast;
  }
  // Several of these settings sit on the edge of a range (12, 24 and 36 at the lower end, 62, 76
  // and 88 at the upper), so moving such an edge inwards by one breaks this check.
  const LONG settings[] = {0, 12, 24, 36, 50, 62, 76, 88, 100};
  for (DWORD i = 0; i < 9; ++i) {
    DWORD index = 0;
    MapDeviceContrastToMap(settings[i], &index);
    EXPECT_EQ(index, i) << "the settings' contrast " << settings[i];
  }
}

// Rows of outputs follow the inputs and columns follow the tables. Input 128 gives 173 in table 0,
// 128 in table 4 and 53 in table 8: low tables lighten, high ones darken.
TEST(ToneMapsTest, TellingEntries) {
  const int inputs[] = {5, 32, 64, 96, 128, 160, 192, 224, 255};
  const int outputs[9][9] = {
      {80, 50, 5, 5, 5, 2, 2, 2, 2},           {98, 69, 32, 32, 32, 10, 10, 10, 10},
      {119, 92, 64, 64, 64, 28, 18, 19, 19},   {141, 115, 96, 96, 96, 58, 36, 34, 32},
      {173, 151, 132, 128, 128, 101, 74, 63, 53}, {214, 197, 180, 160, 160, 153, 129, 106, 87},
      {255, 243, 228, 207, 192, 192, 187, 157, 133}, {255, 255, 255, 254, 224, 224, 224, 210, 190},
      {255, 255, 255, 255, 255, 255, 255, 248, 238}};
  for (int row = 0; row < 9; ++row)
    for (DWORD t = 0; t < 9; ++t)
      EXPECT_EQ(ToneMap(t)[inputs[row]], outputs[row][t]) << "table " << t << ", input " << inputs[row];
}

// The tables' shapes: monotonic from 0, within 1 of the lines through their points, and where each one meets the
// identity or white.
TEST(ToneMapsTest, EveryTableFollowsItsCurve) {
  const std::vector<std::vector<std::pair<int, int>>> points = {
      {{0, 0}, {5, 80}, {111, 151}, {192, 255}, {255, 255}},
      {{0, 0}, {5, 50}, {111, 126}, {200, 255}, {255, 255}},
      {{0, 0}, {123, 124}, {210, 255}, {255, 255}},
      {{0, 0}, {163, 164}, {225, 255}, {255, 255}},
      {{0, 0}, {255, 255}},
      {{0, 0}, {39, 13}, {64, 28}, {88, 49}, {108, 72}, {132, 107}, {171, 171}, {255, 255}},
      {{0, 0}, {65, 19}, {83, 27}, {99, 39}, {116, 57}, {140, 93}, {195, 192}, {202, 202}, {255, 255}},
      {{0, 0}, {73, 22}, {99, 36}, {122, 56}, {148, 88}, {177, 132}, {222, 207}, {244, 237}, {255, 248}},
      {{0, 0}, {82, 25}, {109, 39}, {132, 57}, {153, 78}, {176, 108}, {199, 145}, {236, 211}, {254, 237}, {255, 238}}};
  for (DWORD t = 0; t < 9; ++t) {
    const BYTE* table = ToneMap(t);
    EXPECT_EQ(table[0], 0) << "table " << t;
    for (int x = 0; x < 256; ++x) {
      if (x > 0) {
        EXPECT_GE(table[x], table[x - 1]) << "table " << t << " falls at " << x;
      }
      const auto& p = points[t];
      // Takes the first segment that ends at or after x; each list ends at 255, so one is found
      // for every x. For table 0 at 64 the segment from (5, 80) to (111, 151) gives 80 + 71 * 59 /
      // 106, about 119.5, and the table holds 119.
      for (size_t i = 1; i < p.size(); ++i) {
        if (x > p[i].first) continue;
        const double y = p[i - 1].second + double(p[i].second - p[i - 1].second) * (x - p[i - 1].first) /
                                               (p[i].first - p[i - 1].first);
        EXPECT_LE(std::fabs(table[x] - y), 1.0) << "table " << t << " at " << x;
        break;
      }
    }
  }
  // The tables never fall, so the first 255 is also where white begins for good. A value that does
  // not occur gives -1, which equals none of the expected positions.
  auto firstAt = [](DWORD t, int value) {
    for (int x = 0; x < 256; ++x)
      if (ToneMap(t)[x] == value) return x;
    return -1;
  };
  EXPECT_EQ(firstAt(0, 255), 192);
  EXPECT_EQ(firstAt(1, 255), 200);
  EXPECT_EQ(firstAt(2, 255), 210);
  EXPECT_EQ(firstAt(3, 255), 225);
  for (int x = 0; x < 256; ++x) {
    EXPECT_EQ(ToneMap(4)[x], x) << "table 4 is the identity";
    if (x <= 120) {
      EXPECT_EQ(ToneMap(2)[x], x) << "table 2 at " << x;
    }
    if (x <= 161) {
      EXPECT_EQ(ToneMap(3)[x], x) << "table 3 at " << x;
    }
    if (x >= 170) {
      EXPECT_EQ(ToneMap(5)[x], x) << "table 5 at " << x;
    }
    if (x >= 200) {
      EXPECT_EQ(ToneMap(6)[x], x) << "table 6 at " << x;
    }
    // Input 0 is left out of the strict comparisons because every table maps it to 0.
    if (x > 0 && x < 170) {
      EXPECT_LT(ToneMap(5)[x], x) << "table 5 at " << x;
    }
    if (x > 0 && x < 200) {
      EXPECT_LT(ToneMap(6)[x], x) << "table 6 at " << x;
    }
    if (x > 0) {
      EXPECT_LT(ToneMap(7)[x], x) << "table 7 at " << x;
    }
    if (x > 0) {
      EXPECT_LT(ToneMap(8)[x], x) << "table 8 at " << x;
    }
  }
  // The two darkest tables never reach 255: even white input comes out as 248 or 238.
  EXPECT_EQ(ToneMap(7)[255], 248);
  EXPECT_EQ(ToneMap(8)[255], 238);
}

}  // namespace
