// The header transform: font and margin sizes, the formats it takes, the rows it gives (L + H - 1, overlay),
// the colours it merges with, where its texts land, and the order of its calls.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "printpath/imagepipeline/HeaderTransform.h"
#include "printpath/testing/PipelineTestUtil.h"

namespace ZuImagePipeline {
namespace {

using pipetest::Bytes;
using pipetest::Info;

// Drives the header transform directly and through the row pipeline, and checks its status codes,
// sizes and pixels. Header builds a record and Started takes a transform through input format,
// parameters and Start, after which a test can look at the rendered one-bit strip or feed rows by
// hand. The strip serves as the reference: output rows are compared with it, either byte for byte
// or pixel by pixel after merging with the page's colours. The transform gets the record by
// address, so the record must be alive while parameters are set and the transform starts.
template <size_t N>
void Set(WCHAR (&field)[N], const std::u16string& text) {
  for (size_t i = 0; i < N; ++i) field[i] = i < text.size() ? text[i] : 0;
}

// The colours suit a one-bit page: background bits 0, text bits 1. Point size, margin and overlay
// keep the record's defaults unless a test sets them.
HeaderInfo Header(const std::u16string& left, const std::u16string& centre, const std::u16string& right) {
  HeaderInfo h;
  Set(h.m_wszLeft, left);
  Set(h.m_wszCenter, centre);
  Set(h.m_wszRight, right);
  Set(h.m_wszFaceName, u"Arial");
  h.m_wCharSet = 11;
  h.m_dwBackground = 0;
  h.m_dwText = 0xFFFFFF;
  return h;
}

// A started transform over the record.
struct Started {
  CHeaderTransform t;
  ImageInfo out;
  // Stays 0 when the format or the parameters are refused, as Start is not called then; tests
  // check for kStatusReady before they use the strip.
  TransformStatus status = 0;
  Started(const ImageInfo& info, const HeaderInfo& header) {
    // Slot 0 carries the record's address; the remaining slots are zero.
    const ULONGLONG params[kParameterSlots] = {reinterpret_cast<UINT_PTR>(&header)};
    if (t.SetInputImageInfo(info) != kStatusDone || t.SetParameters(params) != kStatusDone) return;
    DWORD consumed = 0, next = 0;
    ImageInfo in;
    status = t.Start(0, nullptr, &consumed, &next, &in, &out);
  }
};

// Only the address of the record goes into the stage, so it must outlive the run of the chain.
std::vector<pipetest::StageSpec> HeaderChain(const HeaderInfo& h) {
  std::vector<pipetest::StageSpec> specs;
  specs.push_back(pipetest::Stage<CHeaderTransform>({reinterpret_cast<UINT_PTR>(&h)}));
  return specs;
}

// The columns of a one-bit row span that hold text.
bool InkIn(const BYTE* strip, DWORD rowBytes, WORD rows, LONG from, LONG to) {
  // Columns are half-open, [from, to), and the leftmost pixel is the top bit: column 10 is in byte
  // 1, shifted right by 5.
  for (WORD y = 0; y < rows; ++y)
    for (LONG x = from; x < to; ++x)
      if ((strip[y * rowBytes + x / 8] >> (7 - x % 8)) & 1) return true;
  return false;
}

TEST(HeaderTransform, FontHeightAndMarginFollowTheResolution) {
  struct Case {
    LONG dpi;
    float points;
    // Points x dpi / 72, negated: 9 points at 200 dpi give -25, and 37.5 at 300 dpi rounds away
    // from zero to -38. In Windows font terms a negative height asks for the character height, not
    // the cell height.
    LONG height;
  } heights[] = {{200, 9.0f, -25}, {300, 9.0f, -38}, {100, 18.0f, -25}, {200, 18.0f, -50}};
  for (const Case& c : heights) {
    EXPECT_EQ(CHeaderTransform::FontHeight(c.dpi * kOneDpi, c.points), c.height) << c.dpi << " dpi " << c.points;
  }
  // Margins are in points too: 36 points are half an inch, hence 100 pixels at 200 dpi.
  EXPECT_EQ(CHeaderTransform::MarginPixels(200 * kOneDpi, 36.0f), 100);
  EXPECT_EQ(CHeaderTransform::MarginPixels(300 * kOneDpi, 36.0f), 150);
}

TEST(HeaderTransform, TakesOneEightAndTwentyFourBitRowsOnly) {
  struct Case {
    const char* name;
    ImageInfo info;
    bool accepted;
  } cases[] = {
      {"one bit", Info(1728, 1, 1), true},
      {"gray", Info(1728, 8, 1), true},
      {"colour", Info(1728, 24, 3), true},
      {"one bit, three components", Info(1728, 1, 3), false},
      {"four bits", Info(1728, 4, 1), false},
      {"zero width", Info(0, 1, 1), false},
      {"zero horizontal resolution", Info(1728, 1, 1, -1, 0, 200), false},
      {"zero vertical resolution", Info(1728, 1, 1, -1, 200, 0), false},
  };
  for (const Case& c : cases) {
    CHeaderTransform t;
    EXPECT_EQ(t.SetInputImageInfo(c.info), c.accepted ? kStatusDone : kStatusFatal) << c.name;
  }
  HeaderInfo h = Header(u"", u"", u"p.01");
  ULONGLONG params[kParameterSlots] = {reinterpret_cast<UINT_PTR>(&h)};
  // NaN is in the list because it compares false with everything, so a plain test for "zero or
  // less" would let it through.
  for (float points : {0.0f, -9.0f, std::numeric_limits<float>::quiet_NaN()}) {
    h.m_fPointSize = points;
    // A new transform for each value keeps one refusal from influencing the next.
    CHeaderTransform t;
    EXPECT_EQ(t.SetParameters(params), kStatusFatal) << "point size " << points;
  }
  CHeaderTransform t;
  ULONGLONG none[kParameterSlots] = {};
  EXPECT_EQ(t.SetParameters(none), kStatusFatal) << "no description";
}

TEST(HeaderTransform, APageOfHRowsLeavesWithLPlusHMinusOneRows) {
  const LONG width = 1728, rows = 40;
  Bytes page(static_cast<size_t>(width / 8) * rows);
  // Each page row is filled with its own index, so any output row tells which page row it came
  // from.
  for (LONG y = 0; y < rows; ++y) std::fill_n(page.begin() + y * (width / 8), width / 8, static_cast<BYTE>(y));
  HeaderInfo h = Header(u"Mar 05 24 02:07 PM", u"Corvo 5550100", u"p.01");
  for (DWORD overlay : {0u, 1u}) {
    h.m_dwOverlay = overlay;
    // This transform only supplies the expected strip and the announced height; the page itself
    // goes through a second one inside the pipeline.
    Started probe(Info(width, 1, 1, rows), h);
    ASSERT_EQ(probe.status, kStatusReady);
    const WORD L = probe.t.HeaderRows();
    EXPECT_EQ(L, 28) << "Arial at -25: the full cell";
    EXPECT_EQ(probe.out.m_lHeight, overlay ? rows : rows - 1 + L) << "overlay " << overlay;

    Bytes out;
    ASSERT_EQ(pipetest::RunRows(HeaderChain(h), Info(width, 1, 1), page, &out, 1000), kStatusDone);
    // With 28 header rows and 40 page rows, 67 rows leave normally and 40 in overlay.
    const LONG expected = overlay ? rows : L + rows - 1;
    ASSERT_EQ(out.size(), static_cast<size_t>(expected) * (width / 8)) << "overlay " << overlay;
    const BYTE* strip = probe.t.Strip();
    for (WORD y = 0; y < L; ++y) {
      // With background 0 and text 1 the merged row equals the strip's bits, so bytes can be
      // compared directly. The strip has its own row length, which need not be that of the page.
      EXPECT_EQ(0, std::memcmp(&out[y * (width / 8)], strip + y * probe.t.StripRowBytes(), width / 8))
          << "header row " << y;
    }
    // After the header: page rows 2 to H (the first header row stood for row 1), or rows L + 1 to H in overlay.
    const LONG firstPageRow = overlay ? L : 1;
    for (LONG y = L; y < expected; ++y) {
      EXPECT_EQ(out[y * (width / 8)], static_cast<BYTE>(firstPageRow + (y - L))) << "output row " << y;
    }
  }
}

TEST(HeaderTransform, TextsLandLeftCentreAndRight) {
  const LONG width = 1728, margin = 100;
  for (bool firstPage : {true, false}) {
    Started s(Info(width, 1, 1), Header(firstPage ? u"Mar 05 24 02:07 PM" : u"", u"Corvo", u"p.02"));
    ASSERT_EQ(s.status, kStatusReady);
    const BYTE* strip = s.t.Strip();
    const DWORD row = s.t.StripRowBytes();
    const WORD L = s.t.HeaderRows();
    // On later pages the left text is empty, so the same columns must hold no ink at all.
    EXPECT_EQ(InkIn(strip, row, L, margin, width / 3), firstPage) << "date at the left, first page " << firstPage;
    EXPECT_FALSE(InkIn(strip, row, L, 0, margin)) << "left margin clear";
    EXPECT_TRUE(InkIn(strip, row, L, width / 2 - 60, width / 2 + 60)) << "centre";
    // The right text must end close to the margin: some ink has to fall in columns 1568 to 1627.
    EXPECT_TRUE(InkIn(strip, row, L, width - margin - 60, width - margin)) << "right";
    EXPECT_FALSE(InkIn(strip, row, L, width - margin, width)) << "right margin clear";
  }
}

TEST(HeaderTransform, MergesWithTheColoursOfThePage) {
  struct Case {
    const char* name;
    ImageInfo info;
    DWORD background, text;
    // One-bit cases use only the first entry, as a bit value; gray uses it as a byte; colour uses
    // all three in memory order. The low byte of the colour comes first: 0x7F7FFF gives 255, 127,
    // 127.
    BYTE expectBackground[3], expectText[3];
  } cases[] = {
      {"one bit as fax pages have it", Info(64, 1, 1), 0, 0xFFFFFF, {0}, {1}},
      {"one bit inverted", Info(64, 1, 1), 0x010000, 0x000000, {1}, {0}},
      {"gray takes the third byte", Info(64, 8, 1), 0xFF0000, 0x00FFFF, {0xFF}, {0x00}},
      {"colour page luminance first", Info(64, 24, 3), 0x7F7FFF, 0x7F7F00, {255, 127, 127}, {0, 127, 127}},
  };
  for (const Case& c : cases) {
    HeaderInfo h = Header(u"", u"", u"");
    Set(h.m_wszLeft, u"I");
    // The page is only 64 pixels wide, so the margin is dropped to leave room for the letter.
    h.m_fMargin = 0.0f;
    h.m_dwBackground = c.background;
    h.m_dwText = c.text;
    Started s(c.info, h);
    ASSERT_EQ(s.status, kStatusReady) << c.name;
    const BYTE* strip = s.t.Strip();
    bool checked = false;
    // A row with text: the pixels under the strip's set bits take the text colour, the others the background.
    for (WORD y = 0; y < s.t.HeaderRows(); ++y) {
      const BYTE* srow = strip + y * s.t.StripRowBytes();
      // A blank row would check the background only.
      if (std::none_of(srow, srow + s.t.StripRowBytes(), [](BYTE b) { return b != 0; })) continue;
      DWORD cbRow = 0;
      RowBytes(c.info.m_lWidth, c.info.m_lBitsPerPixel, &cbRow);
      // 0x5A is none of the expected byte values, so input passed through to a gray or colour row
      // would show.
      Bytes in(cbRow, 0x5A), out(cbRow);
      DWORD consumed, next, produced, pos;
      // Each call gives one header row, in order, so y + 1 calls leave row y in the output buffer.
      for (WORD i = 0; i <= y; ++i) {
        s.t.ProcessStrip(cbRow, in.data(), &consumed, &next, cbRow, out.data(), &produced, &pos);
      }
      for (LONG x = 0; x < c.info.m_lWidth; ++x) {
        const bool text = (srow[x / 8] >> (7 - x % 8)) & 1;
        if (c.info.m_lBitsPerPixel == 1) {
          EXPECT_EQ((out[x / 8] >> (7 - x % 8)) & 1, text ? c.expectText[0] : c.expectBackground[0]) << c.name;
        } else {
          const int comps = c.info.m_lComponents;
          for (int k = 0; k < comps; ++k) {
            EXPECT_EQ(out[x * comps + k], text ? c.expectText[k] : c.expectBackground[k]) << c.name << " x " << x;
          }
        }
      }
      checked = true;
      break;
    }
    // Without this the case would pass with nothing compared if the strip were blank.
    EXPECT_TRUE(checked) << c.name << ": no row with text";
  }
}

TEST(HeaderTransform, HoldsInputBackWhileHeaderRowsRemain) {
  Started s(Info(64, 1, 1), Header(u"", u"", u"p.01"));
  ASSERT_EQ(s.status, kStatusReady);
  const WORD L = s.t.HeaderRows();
  // The steps below need a first header row, at least one in the middle and a last one, as each
  // returns a different status.
  ASSERT_GT(L, 2);
  // 64 one-bit pixels make rows of 8 bytes. The set bits tell the page row apart from an empty
  // one.
  Bytes in(8, 0xFF), out(8);
  DWORD consumed = 0, next = 0, produced = 0, pos = 0;
  // Row 1 of the page is taken and replaced by header row 0.
  EXPECT_EQ(s.t.ProcessStrip(8, in.data(), &consumed, &next, 8, out.data(), &produced, &pos),
            kStatusRowProduced | kStatusRowConsumed);
  EXPECT_EQ(consumed, 8u);
  // Header rows 1 to L - 1 leave the page's row 2 waiting; the last of them asks for input again.
  for (WORD e = 1; e < L; ++e) {
    // The same input row is offered again each time, and a consumed count of 0 tells the caller to
    // keep it.
    const TransformStatus status = s.t.ProcessStrip(8, in.data(), &consumed, &next, 8, out.data(), &produced, &pos);
    EXPECT_EQ(status, e + 1 == L ? (kStatusRowProduced | kStatusWantsInput) : kStatusRowProduced) << "row " << e;
    EXPECT_EQ(consumed, 0u) << "row " << e;
    // The position is the byte offset of the row in the output: header row 3 starts at 24.
    EXPECT_EQ(pos, 8u * e) << "row " << e;
  }
  EXPECT_EQ(s.t.ProcessStrip(8, in.data(), &consumed, &next, 8, out.data(), &produced, &pos), kStatusRow);
  EXPECT_EQ(out[0], 0xFF) << "page rows pass unchanged";
  // Null input of length 0 is the flush; after page rows have passed it succeeds.
  EXPECT_EQ(s.t.ProcessStrip(0, nullptr, &consumed, &next, 8, out.data(), &produced, &pos), kStatusReady);
  EXPECT_EQ(s.t.ProcessStrip(8, in.data(), &consumed, &next, 4, out.data(), &produced, &pos), kStatusFatal)
      << "output smaller than a row";
}

TEST(HeaderTransform, APageWithoutRowsFailsAtItsFirstFlush) {
  // A height of 0 is accepted by Start; the failure comes only when the flush arrives before any
  // row.
  Started s(Info(64, 1, 1, 0), Header(u"", u"", u"p.01"));
  ASSERT_EQ(s.status, kStatusReady);
  Bytes out(8);
  DWORD consumed, next, produced, pos;
  EXPECT_EQ(s.t.ProcessStrip(0, nullptr, &consumed, &next, 8, out.data(), &produced, &pos), kStatusFatal);
}

TEST(HeaderTransform, CallsOutOfOrderAreRefused) {
  HeaderInfo h = Header(u"", u"", u"p.01");
  const ULONGLONG params[kParameterSlots] = {reinterpret_cast<UINT_PTR>(&h)};
  // One object goes through all the steps, so this also shows that a refused early call does not
  // spoil it: Start still succeeds once both the format and the parameters are set.
  CHeaderTransform t;
  DWORD consumed, next, a, b;
  ImageInfo in, out;
  EXPECT_EQ(t.Start(0, nullptr, &consumed, &next, &in, &out), kStatusFatal) << "not configured";
  ASSERT_EQ(t.SetInputImageInfo(Info(64, 1, 1)), kStatusDone);
  EXPECT_EQ(t.Start(0, nullptr, &consumed, &next, &in, &out), kStatusFatal) << "no description";
  EXPECT_EQ(t.GetBufferSizes(&a, &b), kStatusFatal) << "not started";
  ASSERT_EQ(t.SetParameters(params), kStatusDone);
  ASSERT_EQ(t.Start(0, nullptr, &consumed, &next, &in, &out), kStatusReady);
  // Once started, the transform accepts neither a new format nor new parameters, nor a second
  // Start.
  EXPECT_EQ(t.SetParameters(params), kStatusFatal) << "after Start";
  EXPECT_EQ(t.SetInputImageInfo(Info(64, 1, 1)), kStatusFatal) << "after Start";
  EXPECT_EQ(t.Start(0, nullptr, &consumed, &next, &in, &out), kStatusFatal) << "twice";
}

}  // namespace
}  // namespace ZuImagePipeline
