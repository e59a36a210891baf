/*
 * Runs CScaleTransform over small images and compares its output bytes with values worked out by
 * hand. Most tests go through Scale, which puts the transform alone in a chain and pumps the image
 * through it; the limit and status tests call the stage's methods directly, in the order record,
 * parameters, Start, buffer sizes, strips. The bilevel tables are also checked on their own, so a
 * wrong pixel in a scaled row can be traced either to a table entry or to the code that uses it.
 */
#include "printpath/imagepipeline/ScaleTransform.h"

#include <gtest/gtest.h>

#include "printpath/imagepipeline/BilevelScaleTables.h"
#include "printpath/testing/PipelineTestUtil.h"

namespace ZuImagePipeline {
namespace {

using namespace pipetest;

// The factors are fixed point with 24 fraction bits, so 0x1800000 further down is 1.5 and 0xC00000
// is 0.75.
constexpr ULONGLONG kOne = 0x1000000;  // 1.0 in the parameter slots
constexpr ULONGLONG kHalf = 0x800000;

// Runs the whole image through a one-stage chain and returns the final status. The chain dies with
// this call unless keep is given; tests that read the stage's output record afterwards must pass
// it.
TransformStatus Scale(const ImageInfo& info, ULONGLONG fx, ULONGLONG fy, ULONGLONG replicate, const Bytes& in,
                      Bytes* out, std::unique_ptr<TransformChain>* keep = nullptr) {
  auto chain = MakeChain([&] {
    std::vector<StageSpec> v;
    v.push_back(Stage<CScaleTransform>({fx, fy, replicate}));
    return v;
  }());
  chain->SetDefaultInputInfo(info);
  const TransformStatus s = PumpChain(*chain, in.data(), in.size(), out);
  if (keep != nullptr) *keep = std::move(chain);
  return s;
}

Bytes Cat(std::initializer_list<Bytes> rows) {
  Bytes all;
  for (const Bytes& r : rows) all.insert(all.end(), r.begin(), r.end());
  return all;
}

// Of each pair of rows the first is dropped, but its bytes that hold a single run of black are
// ORed into the second. In r0, 0xFF and 0x81 survive while 0x55 and 0x82 vanish; in the second
// pair 0x18 | 0x01 gives 0x19 and the halftone byte 0xAA is lost.
TEST(ScaleTest, BilevelHalvingFoldsDroppedLinesIntoTheNextRow) {
  // A line byte, a halftone byte, a run across the byte's ring, a scattered byte.
  const Bytes r0 = {0xFF, 0x55, 0x81, 0x82}, r1 = {0x00, 0x00, 0x00, 0x00};
  const Bytes r2 = {0x18, 0xAA, 0x00, 0x3C}, r3 = {0x01, 0x00, 0x10, 0x00};
  for (ULONGLONG replicate : {0u, 1u}) {
    Bytes out;
    std::unique_ptr<TransformChain> chain;
    ASSERT_EQ(kStatusDone, Scale(Info(32, 1, 1, 4), kOne, kHalf, replicate, Cat({r0, r1, r2, r3}), &out, &chain));
    EXPECT_EQ(Cat({{0xFF, 0x00, 0x81, 0x00}, {0x19, 0x00, 0x10, 0x3C}}), out) << "replicate " << replicate;
    EXPECT_EQ(2, chain->m_stages[0]->m_outputInfo.m_lHeight);
  }
  // Half of 5 rows is 2.5. The announced height and the bytes delivered must both come to 2, so
  // the odd last row leaves no extra output.
  Bytes out;
  std::unique_ptr<TransformChain> chain;
  ASSERT_EQ(kStatusDone, Scale(Info(8, 1, 1, 5), kOne, kHalf, 1, Bytes(5, 0), &out, &chain));
  EXPECT_EQ(2, chain->m_stages[0]->m_outputInfo.m_lHeight) << "half of 5, truncated";
  EXPECT_EQ(2u, out.size());
}

TEST(ScaleTest, FactorOneKeepsEveryRow) {
  const Bytes bilevel = Noise(216 * 9, 1);
  for (ULONGLONG replicate : {0u, 1u}) {
    Bytes out;
    ASSERT_EQ(kStatusDone, Scale(Info(1728, 1, 1, 9), kOne, kOne, replicate, bilevel, &out));
    EXPECT_EQ(bilevel, out) << "bilevel, replicate " << replicate;
  }
  const Bytes gray = Noise(1728 * 5, 2);
  for (ULONGLONG replicate : {0u, 1u}) {
    Bytes out;
    ASSERT_EQ(kStatusDone, Scale(Info(1728, 8, 1, 5), kOne, kOne, replicate, gray, &out));
    EXPECT_EQ(gray, out) << "gray, replicate " << replicate;
  }
  const Bytes rgb = Noise(300 * 3 * 4, 3);
  Bytes out;
  ASSERT_EQ(kStatusDone, Scale(Info(300, 24, 3, 4), kOne, kOne, 1, rgb, &out));
  EXPECT_EQ(rgb, out);
}

TEST(ScaleTest, VerticalFactorLimits) {
  CScaleTransform t;
  ASSERT_EQ(kStatusDone, t.SetInputImageInfo(Info(8, 8, 1, 2)));
  // The factor is accepted as a parameter and refused only at Start. Eight is the first whole
  // factor refused; the seven-row test below shows that 7 still works.
  ULONGLONG params[kParameterSlots] = {kOne, 8 * kOne, 1};
  ASSERT_EQ(kStatusDone, t.SetParameters(params));
  DWORD consumed, next;
  ImageInfo in, out;
  EXPECT_EQ(kStatusFatal, t.Start(0, nullptr, &consumed, &next, &in, &out)) << "8 rows for one";

  struct Case {
    const char* name;
    ULONGLONG fx, fy;
  };
  for (const Case& c : {Case{"zero width factor", 0, kOne}, Case{"zero height factor", kOne, 0},
                        Case{"width past any row", 127 * kOne, kOne}, Case{"factor overflowing", ~0ull, kOne}}) {
    CScaleTransform s;
    // 8388607 pixels times 127 is 1065353089, which fits a signed 32-bit width, but at 3 bytes a
    // pixel the row would need 3196059267 bytes, which does not. The other cases use 8 pixels,
    // where only the factor itself can be at fault.
    ASSERT_EQ(kStatusDone, s.SetInputImageInfo(Info(c.fx == 127 * kOne ? 0x7FFFFF : 8, 24, 3)));
    ULONGLONG p[kParameterSlots] = {c.fx, c.fy};
    ASSERT_EQ(kStatusDone, s.SetParameters(p));
    EXPECT_EQ(kStatusFatal, s.Start(0, nullptr, &consumed, &next, &in, &out)) << c.name;
  }
  // Unlike a bad factor, an unsupported depth is refused as soon as the record is set.
  EXPECT_EQ(kStatusFatal, t.SetInputImageInfo(Info(8, 16, 1))) << "16 bits";
  EXPECT_EQ(kStatusFatal, t.SetInputImageInfo(Info(8, 8, 3))) << "8 bits of 3 components";
}

TEST(ScaleTest, SevenRowsForOneGoThroughTheQueue) {
  const Bytes rows = {0x81, 0x42};
  for (ULONGLONG replicate : {0u, 1u}) {
    Bytes out;
    std::unique_ptr<TransformChain> chain;
    ASSERT_EQ(kStatusDone, Scale(Info(8, 1, 1, 2), kOne, 7 * kOne, replicate, rows, &out, &chain));
    EXPECT_EQ(Cat({Bytes(7, 0x81), Bytes(7, 0x42)}), out) << "replicate " << replicate;
    EXPECT_EQ(14, chain->m_stages[0]->m_outputInfo.m_lHeight);
  }
}

TEST(ScaleTest, GrayHorizontally) {
  struct Case {
    const char* name;
    ULONGLONG fx, replicate;
    Bytes in, out;
  };
  // Enlarging samples at 0, 0.5, 1 and 1.5: the second value is (0 + 100) / 2, and the last lies
  // between 100 and its own copy. By area, each pair is averaged, (200 + 50) / 2 = 125; point
  // sampling takes the first pixel of each pair.
  const Case cases[] = {
      {"enlarge by 2: the row is extended by its last pixel", 2 * kOne, 0, {0, 100}, {0, 50, 100, 100}},
      {"halve by area", kHalf, 0, {0, 100, 200, 50}, {50, 125}},
      {"halve by point sampling", kHalf, 1, {0, 100, 200, 50}, {0, 200}},
  };
  for (const Case& c : cases) {
    Bytes out;
    ASSERT_EQ(kStatusDone, Scale(Info(static_cast<LONG>(c.in.size()), 8, 1, 1), c.fx, kOne, c.replicate, c.in, &out))
        << c.name;
    EXPECT_EQ(c.out, out) << c.name;
  }
  Bytes out;
  // The middle pixel is the mean per component, (0 + 100) / 2, (10 + 20) / 2 and (200 + 0) / 2.
  // Mixing neighbouring bytes instead of bytes 3 apart would show here.
  ASSERT_EQ(kStatusDone, Scale(Info(2, 24, 3, 1), 2 * kOne, kOne, 0, {0, 10, 200, 100, 20, 0}, &out));
  EXPECT_EQ((Bytes{0, 10, 200, 50, 15, 100, 100, 20, 0, 100, 20, 0}), out) << "each colour on its own";
}

TEST(ScaleTest, GrayVertically) {
  const Bytes rows = {0, 100, 200, 50};  // four rows of one pixel
  Bytes out;
  ASSERT_EQ(kStatusDone, Scale(Info(1, 8, 1, 4), kOne, kHalf, 0, rows, &out));
  EXPECT_EQ((Bytes{50, 125}), out) << "halved by area";
  // Dropping keeps the second row of each pair, whereas horizontal point sampling keeps the first
  // pixel.
  ASSERT_EQ(kStatusDone, Scale(Info(1, 8, 1, 4), kOne, kHalf, 1, rows, &out));
  EXPECT_EQ((Bytes{100, 50}), out) << "halved by dropping";
  std::unique_ptr<TransformChain> chain;
  // Vertically the repeat falls at the top, 0 0 50 100, not at the end as in the horizontal case.
  ASSERT_EQ(kStatusDone, Scale(Info(1, 8, 1, 2), kOne, 2 * kOne, 0, {0, 100}, &out, &chain));
  EXPECT_EQ((Bytes{0, 0, 50, 100}), out) << "doubled by interpolation";
  EXPECT_EQ(4, chain->m_stages[0]->m_outputInfo.m_lHeight);
  // 3 rows times 0.75 is 2.25, truncated to 2.
  ASSERT_EQ(kStatusDone, Scale(Info(1, 8, 1, 3), kOne, 0xC00000, 0, {30, 60, 90}, &out));
  EXPECT_EQ(2u, out.size()) << "three quarters of 3 rows";
}

TEST(ScaleTest, BilevelTables) {
  const BilevelScaleTables& t = GetBilevelScaleTables();
  struct Reduce {
    int k;
    BYTE in, out;
  };
  // The first index is the number of output bits for 8 input pixels. A plain OR of pairs would
  // turn 0x18 into 0x6; the table gives 0x4, so a line two pixels wide stays one pixel wide.
  const Reduce reductions[] = {
      {4, 0x80, 0x8}, {4, 0x18, 0x4}, {4, 0x55, 0xF}, {4, 0x81, 0x9}, {4, 0x3C, 0x6},
      {6, 0x3C, 0x1C}, {6, 0x55, 0x09}, {1, 0x00, 0x0}, {2, 0x01, 0x1}, {7, 0xFF, 0x7F},
  };
  for (const Reduce& r : reductions) {
    EXPECT_EQ(r.out, t.abReduce[r.k][r.in]) << "k " << r.k << ", byte " << int(r.in);
  }
  for (int k = 1; k < 8; ++k) {
    for (int v = 1; v < 256; ++v) {
      if (__builtin_popcount(v) == 1) {
        EXPECT_NE(0, t.abReduce[k][v]) << "a lone pixel survives, k " << k;
      }
    }
  }
  // Index m gives 8 + 2m output bits, so only some pixels are doubled at m = 1: the last one is
  // (0x01 becomes 0x003), its neighbour is not (0x02 becomes 0x004).
  EXPECT_EQ(0x003u, t.awEnlarge[1][0x01]) << "10 bits";
  EXPECT_EQ(0x004u, t.awEnlarge[1][0x02]) << "10 bits";
  EXPECT_EQ(0xFFFFu, t.awEnlarge[4][0xFF]) << "16 bits double";
  EXPECT_EQ(0xC003u, t.awEnlarge[4][0x81]);
  EXPECT_EQ(0xFFu, t.awEnlarge[0][0xFF]) << "8 bits copy";
  for (int m = 1; m < 4; ++m) EXPECT_EQ((1u << (8 + 2 * m)) - 1, t.awEnlarge[m][0xFF]) << "all black stays black";

  struct Run {
    BYTE b;
    bool single;
  };
  // The byte is read as a ring: 0x81 and 0xE7 are one run joined across the ends, while 0x82 has
  // two. White has no run and so counts as false.
  for (const Run& r : {Run{0x81, true}, Run{0x82, false}, Run{0x00, false}, Run{0xFF, true}, Run{0x55, false},
                       Run{0xAA, false}, Run{0x3C, true}, Run{0xE7, true}}) {
    EXPECT_EQ(r.single, t.abSingleRun[r.b]) << "byte " << int(r.b);
  }
  EXPECT_EQ(0u, t.abSmooth[0]) << "white window";
  EXPECT_EQ(7u, t.abSmooth[0xFFF]) << "black window";
}

TEST(ScaleTest, BilevelWidths) {
  struct Case {
    const char* name;
    LONG width;
    ULONGLONG fx, fy, replicate;
    Bytes in, out;
  };
  // The halving cases follow from the tables: 0x18 reduces to the four bits 0x4, giving 0x40 with
  // the white byte after it. When halved both ways, the first row is dropped, yet its 0x18 is
  // folded into the white second row and gives the same 0x40.
  const Case cases[] = {
      {"double", 16, 2 * kOne, kOne, 1, {0x80, 0x01}, {0xC0, 0x00, 0x00, 0x03}},
      {"half keeps a thin line", 16, kHalf, kOne, 1, {0x18, 0x00}, {0x40}},
      {"one and a half", 16, 0x1800000, kOne, 1, {0xFF, 0xFF}, {0xFF, 0xFF, 0xFF}},
      {"one and a half, smoothed", 16, 0x1800000, kOne, 0, {0xFF, 0xFF}, {0xFF, 0xFF, 0xFF}},
      {"three times", 8, 3 * kOne, kOne, 1, {0x80}, {0xE0, 0x00, 0x00}},
      {"three times, smoothed", 8, 3 * kOne, kOne, 0, {0xFF}, {0xFF, 0xFF, 0xFF}},
      {"halved both ways", 16, kHalf, kHalf, 0, {0x18, 0x00, 0x00, 0x00}, {0x40}},
  };
  for (const Case& c : cases) {
    Bytes out;
    const LONG rows = static_cast<LONG>(c.in.size() / ((c.width + 7) / 8));
    ASSERT_EQ(kStatusDone, Scale(Info(c.width, 1, 1, rows), c.fx, c.fy, c.replicate, c.in, &out)) << c.name;
    EXPECT_EQ(c.out, out) << c.name;
  }
}

TEST(ScaleTest, ProcessStripResults) {
  CScaleTransform t;
  ASSERT_EQ(kStatusDone, t.SetInputImageInfo(Info(8, 1, 1, 4)));
  ULONGLONG params[kParameterSlots] = {kOne, kHalf, 0};
  ASSERT_EQ(kStatusDone, t.SetParameters(params));
  DWORD consumed, next, produced, pos, a, b;
  ImageInfo in, out;
  ASSERT_EQ(kStatusReady, t.Start(0, nullptr, &consumed, &next, &in, &out));
  ASSERT_EQ(kStatusDone, t.GetBufferSizes(&a, &b));
  // The area holds 4 bytes for rows of 1, so a lack of room cannot affect the results before the
  // last call, which passes 0.
  BYTE row = 0x18, area[4];
  EXPECT_EQ(kStatusRowConsumed | kStatusWantsInput, t.ProcessStrip(1, &row, &consumed, &next, 4, area, &produced, &pos))
      << "the first row only fills the window";
  EXPECT_EQ(kStatusRowConsumed | kStatusWantsInput, t.ProcessStrip(1, &row, &consumed, &next, 4, area, &produced, &pos))
      << "dropped";
  // Output runs one input row behind: the first output row needs the third input row, and the
  // second is still owed after the fourth.
  EXPECT_EQ(kStatusRow, t.ProcessStrip(1, &row, &consumed, &next, 4, area, &produced, &pos));
  EXPECT_EQ(0u, pos);
  EXPECT_EQ(kStatusRowConsumed | kStatusWantsInput, t.ProcessStrip(1, &row, &consumed, &next, 4, area, &produced, &pos));
  // The last row and the done bit arrive together, so a caller must take the bytes before it stops
  // on done. A further flush reports done without a row.
  EXPECT_EQ(kStatusRowProduced | kStatusWantsInput | kStatusDone,
            t.ProcessStrip(0, nullptr, &consumed, &next, 4, area, &produced, &pos))
      << "the owed row at the flush";
  EXPECT_EQ(1u, pos);
  EXPECT_EQ(kStatusWantsInput | kStatusDone, t.ProcessStrip(0, nullptr, &consumed, &next, 4, area, &produced, &pos));
  EXPECT_EQ(kStatusFatal, t.ProcessStrip(1, &row, &consumed, &next, 0, area, &produced, &pos)) << "no room";
}

}  // namespace
}  // namespace ZuImagePipeline
