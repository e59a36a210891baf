/*
 * Checks the transforms that change pixel depth, colour space or tone, mostly with rows small
 * enough to work out by hand. Convert runs one transform over given rows and returns its status,
 * so it serves results and refusals alike. Where a test needs the records, buffer sizes or gamma
 * table, it drives the object itself: input record, parameters, then Start. One-bit results hold a
 * set bit for black, packed from the high bit, with the bits past the width clear.
 */
#include <gtest/gtest.h>

#include "printpath/imagepipeline/ChangeBitsPerPixelTransform.h"
#include "printpath/imagepipeline/ConvertColorSpaceTransform.h"
#include "printpath/imagepipeline/Gray2BilevelTransform.h"
#include "printpath/imagepipeline/TonemapTransform.h"
#include "printpath/imagepipeline/YExtractTransform.h"
#include "printpath/testing/PipelineTestUtil.h"

namespace ZuImagePipeline {
namespace {

using namespace pipetest;

// One row transform alone over rows of the given record.
template <class T>
TransformStatus Convert(const ImageInfo& info, std::initializer_list<ULONGLONG> params, const Bytes& in, Bytes* out) {
  // The parameters go to the stage in slot order; what each one means depends on the transform.
  std::vector<StageSpec> specs;
  specs.push_back(Stage<T>(params));
  return RunRows(std::move(specs), info, in, out);
}

// Writes samples low byte first, as 16-bit and 48-bit rows hold them: 0x12FF becomes FF 12.
Bytes Le16(std::initializer_list<DWORD> samples) {
  Bytes b;
  for (DWORD s : samples) {
    b.push_back(static_cast<BYTE>(s));
    b.push_back(static_cast<BYTE>(s >> 8));
  }
  return b;
}

TEST(ChangeBitsPerPixelTest, Table) {
  struct Case {
    const char* name;
    LONG from, components, to, width;
    Bytes in, out;
  };
  // From one bit, black becomes 0 and white the full value of the target. From 8 to 16 bits the
  // value is only shifted up, so 255 becomes 65280 and not 65535. The colour cases fit a red
  // weight of 5/16, rounded down: 255 * 5 / 16 gives 79, and 65535 * 5 / 16 gives 20479. A target
  // depth of 4 is not refused: four pixels give two zero bytes.
  const Case cases[] = {
      {"1 to 8", 1, 1, 8, 3, {0xA0}, {0, 255, 0}},
      {"1 to 16", 1, 1, 16, 2, {0x80}, Le16({0, 65535})},
      {"1 to 24", 1, 1, 24, 2, {0x40}, {255, 255, 255, 0, 0, 0}},
      {"1 to 48", 1, 1, 48, 1, {0x00}, Le16({65535, 65535, 65535})},
      {"1 to 1 of width 10", 1, 1, 1, 10, {0xFF, 0xC0}, {0xFF, 0xC0}},
      {"8 to 1: below 128 is black", 8, 1, 1, 4, {127, 128, 0, 255}, {0xA0}},
      {"8 to 1 of width 10: the tail stays clear", 8, 1, 1, 10, Bytes(10, 0), {0xFF, 0xC0}},
      {"8 to 16", 8, 1, 16, 1, {0x12}, Le16({0x1200})},
      {"8 to 24", 8, 1, 24, 1, {9}, {9, 9, 9}},
      {"8 to 48", 8, 1, 48, 1, {9}, Le16({0x900, 0x900, 0x900})},
      {"16 to 1", 16, 1, 1, 2, Le16({32767, 32768}), {0x80}},
      {"16 to 8: the high byte", 16, 1, 8, 1, Le16({0x12FF}), {0x12}},
      {"16 to 24", 16, 1, 24, 1, Le16({0x3456}), {0x34, 0x34, 0x34}},
      {"16 to 48", 16, 1, 48, 1, Le16({0x3456}), Le16({0x3456, 0x3456, 0x3456})},
      {"24 to 1: gray 128 is white, 127 black", 24, 3, 1, 2, {128, 128, 128, 127, 127, 127}, {0x40}},
      {"24 to 8", 24, 3, 8, 2, {255, 0, 0, 255, 255, 255}, {79, 255}},
      {"24 to 16", 24, 3, 16, 1, {255, 255, 255}, Le16({65280})},
      {"24 to 48", 24, 3, 48, 1, {1, 2, 3}, Le16({256, 512, 768})},
      {"48 to 1", 48, 3, 1, 2, Le16({32767, 32767, 32767, 32768, 32768, 32768}), {0x80}},
      {"48 to 8", 48, 3, 8, 1, Le16({65535, 65535, 65535}), {255}},
      {"48 to 16", 48, 3, 16, 1, Le16({65535, 0, 0}), Le16({20479})},
      {"48 to 24: high bytes", 48, 3, 24, 1, Le16({0x1234, 0x5678, 0x9ABC}), {0x12, 0x56, 0x9A}},
      {"target outside the table: empty rows", 8, 1, 4, 4, {1, 2, 3, 4}, {0, 0}},
  };
  for (const Case& c : cases) {
    Bytes out;
    ASSERT_EQ(kStatusDone, Convert<CChangeBitsPerPixelTransform>(Info(c.width, c.from, c.components), {ULONGLONG(c.to)},
                                                                 c.in, &out))
        << c.name;
    EXPECT_EQ(c.out, out) << c.name;
  }
}

// The input record is checked as soon as it is set. The output record, here three components for
// 24 bits, is filled in by Start.
TEST(ChangeBitsPerPixelTest, RecordsAndRefusals) {
  CChangeBitsPerPixelTransform t;
  EXPECT_EQ(kStatusFatal, t.SetInputImageInfo(Info(8, 4, 1))) << "4 bits";
  EXPECT_EQ(kStatusFatal, t.SetInputImageInfo(Info(8, 8, 2))) << "2 components";
  EXPECT_EQ(kStatusFatal, t.SetInputImageInfo(Info(0, 8, 1))) << "width 0";
  ASSERT_EQ(kStatusDone, t.SetInputImageInfo(Info(8, 8, 1)));
  ULONGLONG params[kParameterSlots] = {24};
  ASSERT_EQ(kStatusDone, t.SetParameters(params));
  DWORD consumed, next, a, b;
  ImageInfo in, out;
  ASSERT_EQ(kStatusReady, t.Start(0, nullptr, &consumed, &next, &in, &out));
  EXPECT_EQ(24, out.m_lBitsPerPixel);
  EXPECT_EQ(3, out.m_lComponents);
  ASSERT_EQ(kStatusDone, t.GetBufferSizes(&a, &b));
  // One row of 8 pixels each way: 8 bytes in and 3 * 8 out.
  EXPECT_EQ(8u, a);
  EXPECT_EQ(24u, b);
  // The same values were accepted before Start, so it is the moment of the call that is refused
  // and not the parameters.
  EXPECT_EQ(kStatusFatal, t.SetParameters(params)) << "parameters after Start";
}

class ColorSpaceTest : public ::testing::Test {
 protected:
  // Sends a single 24-bit pixel through the given mode and returns its three bytes.
  Bytes Pixel(DWORD mode, Bytes in, DWORD gamma = 0) {
    Bytes out;
    EXPECT_EQ(kStatusDone, Convert<CConvertColorSpaceTransform>(Info(1, 24, 3), {mode, gamma}, in, &out));
    return out;
  }
};

// Mode 3 goes from RGB to YCbCr and mode 2 back. Neutral colours must have both chroma bytes at
// exactly 128, and differences too small to matter are pulled to that value.
TEST_F(ColorSpaceTest, RgbAndYCbCr) {
  EXPECT_EQ((Bytes{255, 128, 128}), Pixel(3, {255, 255, 255})) << "white";
  EXPECT_EQ((Bytes{0, 128, 128}), Pixel(3, {0, 0, 0})) << "black";
  EXPECT_EQ(128u, Pixel(3, {100, 100, 109})[1]) << "B - Y of 7 falls in the dead zone";
  EXPECT_GT(Pixel(3, {100, 100, 130})[1], 130u) << "a real blue is not snapped";
  EXPECT_EQ((Bytes{255, 255, 255}), Pixel(2, {255, 128, 128}));
  // Both directions round to whole bytes, so a round trip may be off by up to 3 in a channel.
  for (const Bytes& rgb : {Bytes{200, 30, 60}, Bytes{10, 240, 100}, Bytes{90, 90, 250}}) {
    const Bytes back = Pixel(2, Pixel(3, rgb));
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(rgb[c], back[c], 3) << "channel " << c << " of " << int(rgb[0]);
  }
}

// Mode 0 goes from YCbCr to CIELAB and mode 1 back. Chroma a step or two away from 128 is treated
// as neutral, both near white and in mid gray, so the results are compared with those of the exact
// neutral.
TEST_F(ColorSpaceTest, CieLab) {
  EXPECT_EQ(Pixel(0, {255, 128, 128}), Pixel(0, {255, 130, 126})) << "near-white snaps to white";
  const Bytes white = Pixel(0, {255, 128, 128});
  EXPECT_GE(white[0], 250u);
  const Bytes gray = Pixel(0, {128, 129, 127});
  EXPECT_EQ(Pixel(0, {128, 128, 128}), gray) << "near-neutral mid gray";
  // CIELAB back to YCbCr stays near where it came from for a mid colour.
  const Bytes ycc = {150, 110, 150};
  const Bytes back = Pixel(1, Pixel(0, ycc));
  EXPECT_NEAR(ycc[0], back[0], 12);

  CConvertColorSpaceTransform t;
  ASSERT_EQ(kStatusDone, t.SetInputImageInfo(Info(1, 24, 3)));
  ULONGLONG params[kParameterSlots] = {1, 0};
  ASSERT_EQ(kStatusDone, t.SetParameters(params));
  // The table is built by SetParameters and can be read before Start. A plain 1 / 2.2 curve would
  // put entry 1 at about 20; the limit of 4 times the index holds it at 4.
  EXPECT_EQ(4u, t.GammaTable()[1]) << "1 / 2.2 rises no steeper than 4 near black";
  for (int i = 1; i < 256; ++i) EXPECT_LE(t.GammaTable()[i], 4 * i) << i;
  EXPECT_EQ(255u, t.GammaTable()[255]);
  // Setting parameters again before Start is allowed and rebuilds the table for the new mode.
  params[0] = 0;
  ASSERT_EQ(kStatusDone, t.SetParameters(params));
  EXPECT_LT(t.GammaTable()[128], 128u) << "2.2 darkens mid tones";
  params[0] = 3;
  ASSERT_EQ(kStatusDone, t.SetParameters(params));
  EXPECT_EQ(128u, t.GammaTable()[128]) << "identity for other modes";
}

// Mode 5 goes from RGB to HSL and mode 4 back. The bytes are lightness, hue, saturation: pure red
// gives half lightness, hue 0 and full saturation.
TEST_F(ColorSpaceTest, HslSwapAndUnknownModes) {
  EXPECT_EQ((Bytes{127, 0, 255}), Pixel(5, {255, 0, 0})) << "red";
  EXPECT_EQ((Bytes{200, 0, 0}), Pixel(5, {200, 200, 201})) << "near gray has no hue";
  for (const Bytes& rgb : {Bytes{255, 0, 0}, Bytes{30, 200, 90}, Bytes{40, 60, 220}, Bytes{250, 250, 10}}) {
    const Bytes back = Pixel(4, Pixel(5, rgb));
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(rgb[c], back[c], 4) << "channel " << c << " of " << int(rgb[1]);
  }
  // Mode 100 swaps the first and third bytes, which turns RGB into BGR or back.
  EXPECT_EQ((Bytes{3, 2, 1}), Pixel(100, {1, 2, 3}));
  Bytes out;
  // An unknown mode is refused for 24-bit rows only; 8-bit rows are copied whatever the mode.
  EXPECT_EQ(kStatusFatal, Convert<CConvertColorSpaceTransform>(Info(1, 24, 3), {7}, {1, 2, 3}, &out));
  ASSERT_EQ(kStatusDone, Convert<CConvertColorSpaceTransform>(Info(2, 8, 1), {7}, {1, 2}, &out));
  EXPECT_EQ((Bytes{1, 2}), out) << "rows below 24 bits are copied";
  CConvertColorSpaceTransform t;
  EXPECT_EQ(kStatusFatal, t.SetInputImageInfo(Info(1, 48, 3)));
}

TEST(YExtractTest, Modes) {
  struct Case {
    const char* name;
    DWORD mode;
    Bytes in, out;
  };
  // Mode 1 raises the whole range, so that 0 becomes 25 and 240 already reaches 255. Mode 2 takes
  // the first byte as blue, which has only a small share in the luminance: 255 there gives 32.
  const Case cases[] = {
      {"first component", 0, {7, 200, 1}, {7}},
      {"lightened light gray is white", 1, {240, 240, 240}, {255}},
      {"lightened black", 1, {0, 0, 0}, {25}},
      {"blue, green, red", 2, {255, 0, 0}, {32}},
  };
  for (const Case& c : cases) {
    Bytes out;
    ASSERT_EQ(kStatusDone, Convert<CYExtractTransform>(Info(1, 24, 3), {c.mode}, c.in, &out)) << c.name;
    EXPECT_EQ(c.out, out) << c.name;
  }
  Bytes out;
  EXPECT_EQ(kStatusFatal, Convert<CYExtractTransform>(Info(1, 24, 3), {3}, {1, 2, 3}, &out)) << "mode 3";
  CYExtractTransform t;
  EXPECT_EQ(kStatusFatal, t.SetInputImageInfo(Info(1, 8, 1)));
}

TEST(TonemapTest, Depths) {
  BYTE table[256];
  for (int i = 0; i < 256; ++i) table[i] = static_cast<BYTE>(255 - i);
  // The transform is given the table's address as a number. A local array will do, because Convert
  // finishes the run before it returns.
  const ULONGLONG address = reinterpret_cast<UINT_PTR>(table);
  Bytes out;
  ASSERT_EQ(kStatusDone, Convert<CTonemapTransform>(Info(2, 8, 1), {address}, {0, 200}, &out));
  EXPECT_EQ((Bytes{255, 55}), out);
  ASSERT_EQ(kStatusDone, Convert<CTonemapTransform>(Info(1, 24, 3), {address, 1}, {10, 20, 30}, &out));
  EXPECT_EQ((Bytes{245, 20, 30}), out) << "first channel only";
  // With the second parameter 0, the table is applied to the luminance and the change is added to
  // each channel: 16 maps to 239, a shift of 223.
  ASSERT_EQ(kStatusDone, Convert<CTonemapTransform>(Info(1, 24, 3), {address, 0}, {16, 16, 16}, &out));
  EXPECT_EQ((Bytes{239, 239, 239}), out) << "the luminance shift goes to every channel";
  // The luminance of 250, 0, 0 is 78, which maps to 177, a shift of 99. The first channel would
  // reach 349 and is held at 255; the others become 99.
  ASSERT_EQ(kStatusDone, Convert<CTonemapTransform>(Info(1, 24, 3), {address, 0}, {250, 0, 0}, &out));
  EXPECT_EQ((Bytes{255, 99, 99}), out) << "clamped";

  // The 16-bit samples are mapped by interpolating between neighbouring entries. The highest ones
  // have no entry 256 above them, so entry 255 has to stand in; setting it to 0 makes that visible
  // in the result.
  BYTE darkEnd[256];
  for (int i = 0; i < 256; ++i) darkEnd[i] = static_cast<BYTE>(i);
  darkEnd[255] = 0;
  ASSERT_EQ(kStatusDone, Convert<CTonemapTransform>(Info(1, 48, 3), {reinterpret_cast<UINT_PTR>(darkEnd)},
                                                    Le16({65535, 65535, 65535}), &out));
  EXPECT_EQ(Le16({0, 0, 0}), out) << "entry 255 serves both ends of the interpolation";

  // A depth that is not a whole number of 48-bit pixels: only whole pixels are mapped, nothing read past the row.
  ASSERT_EQ(kStatusDone, Convert<CTonemapTransform>(Info(4, 16, 1), {reinterpret_cast<UINT_PTR>(darkEnd), 1},
                                                    Le16({100, 200, 300, 400}), &out));
  EXPECT_EQ(8u, out.size());
  EXPECT_EQ(Le16({400}), Bytes(out.begin() + 6, out.end())) << "the part pixel is copied";

  EXPECT_EQ(kStatusFatal, Convert<CTonemapTransform>(Info(2, 8, 1), {0}, {0, 200}, &out)) << "no table";
  CTonemapTransform t;
  EXPECT_EQ(kStatusFatal, t.SetInputImageInfo(Info(8, 1, 1))) << "one bit";
}

// A value below the threshold is black: 127, 128, 0, 255 against 128 gives the bits 1010, or 0xA0.
// Bits past the width stay clear, so ten black pixels end in 0xC0.
TEST(Gray2BilevelTest, Threshold) {
  Bytes out;
  ASSERT_EQ(kStatusDone, Convert<CGray2BilevelTransform>(Info(4, 8, 1), {128}, {127, 128, 0, 255}, &out));
  EXPECT_EQ((Bytes{0xA0}), out);
  ASSERT_EQ(kStatusDone, Convert<CGray2BilevelTransform>(Info(10, 8, 1), {128}, Bytes(10, 0), &out));
  EXPECT_EQ((Bytes{0xFF, 0xC0}), out) << "width 10: two bytes, the tail clear";
  ASSERT_EQ(kStatusDone, Convert<CGray2BilevelTransform>(Info(9, 8, 1), {1}, Bytes(9, 0), &out));
  EXPECT_EQ((Bytes{0xFF, 0x80}), out) << "threshold 1: only 0 is black";
}

// A threshold parameter of 0 selects error diffusion instead of a fixed cut.
TEST(Gray2BilevelTest, ErrorDiffusion) {
  Bytes out;
  ASSERT_EQ(kStatusDone, Convert<CGray2BilevelTransform>(Info(16, 8, 1), {0}, Bytes(16 * 3, 255), &out));
  EXPECT_EQ(Bytes(6, 0), out) << "white passes no error on";

  // 128 on a cleared error row: v = 2048 is white, and the -2032 it leaves makes the next pixel black.
  ASSERT_EQ(kStatusDone, Convert<CGray2BilevelTransform>(Info(2, 8, 1), {0}, {128, 128}, &out));
  EXPECT_EQ((Bytes{0x40}), out);

  // 1024 pixels of mid gray should give about 512 black ones, with 102 allowed either way. A width
  // of 64 fills whole bytes, so the bit count includes no padding.
  const LONG width = 64, rows = 16;
  ASSERT_EQ(kStatusDone,
            Convert<CGray2BilevelTransform>(Info(width, 8, 1), {0}, Bytes(width * rows, 128), &out));
  int black = 0;
  for (BYTE b : out) black += __builtin_popcount(b);
  EXPECT_NEAR(width * rows / 2, black, width * rows / 10) << "about half black";
  EXPECT_EQ(0u, out[0] & 0x80) << "the first pixel is white";

  ASSERT_EQ(kStatusDone, Convert<CGray2BilevelTransform>(Info(10, 8, 1), {0}, Bytes(10, 0), &out));
  EXPECT_EQ((Bytes{0xFF, 0xC0}), out) << "width 10 under diffusion";
}

// A threshold of 256 lies above every 8-bit value and is refused when the parameters are set.
// Strips are refused as long as Start has not been called.
TEST(Gray2BilevelTest, Refusals) {
  CGray2BilevelTransform t;
  EXPECT_EQ(kStatusFatal, t.SetInputImageInfo(Info(8, 24, 3)));
  EXPECT_EQ(kStatusFatal, t.SetInputImageInfo(Info(0, 8, 1)));
  ULONGLONG params[kParameterSlots] = {256};
  EXPECT_EQ(kStatusFatal, t.SetParameters(params)) << "threshold 256";
  DWORD consumed, next, produced, pos;
  BYTE row[8] = {};
  EXPECT_EQ(kStatusFatal, t.ProcessStrip(8, row, &consumed, &next, 8, row, &produced, &pos)) << "before Start";
}

}  // namespace
}  // namespace ZuImagePipeline
