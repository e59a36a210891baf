// The colour-space transform's row loops against its pixel-by-pixel conversion, over every RGB colour: the row
// paths (vectorised where the processor allows) must give the same bytes, at every row width and in place.
#include <gtest/gtest.h>

#include <vector>

#include "printpath/imagepipeline/ConvertColorSpaceTransform.h"

namespace ZuImagePipeline {
namespace {

class Rows {
 public:
  Rows(DWORD mode, LONG width) {
    ImageInfo info;
    info.m_lWidth = width;
    info.m_lBitsPerPixel = 24;
    info.m_lComponents = 3;
    info.m_lHeight = -1;
    ULONGLONG slots[kParameterSlots] = {mode};
    ImageInfo in, out;
    DWORD consumed = 0, next = 0;
    EXPECT_EQ(m_t.SetInputImageInfo(info), kStatusDone);
    EXPECT_EQ(m_t.SetParameters(slots), kStatusDone);
    m_t.Start(0, nullptr, &consumed, &next, &in, &out);
  }
  void Row(const BYTE* in, BYTE* out, DWORD cb) {
    DWORD consumed = 0, next = 0, produced = 0, pos = 0;
    ASSERT_EQ(m_t.ProcessStrip(cb, in, &consumed, &next, cb, out, &produced, &pos), kStatusRow);
  }
  CConvertColorSpaceTransform m_t;
};

TEST(ColourRows, EveryColourAsThePixelConversionGivesIt) {
  for (DWORD mode : {DWORD{CConvertColorSpaceTransform::kRgbToYCbCr}, DWORD{CConvertColorSpaceTransform::kYCbCrToRgb},
                     DWORD{CConvertColorSpaceTransform::kYCbCrToLab}}) {
    constexpr LONG kWidth = 4096;
    Rows rows(mode, kWidth);
    std::vector<BYTE> in(3 * kWidth), out(3 * kWidth), inPlace(3 * kWidth);
    for (DWORD hi = 0; hi < 4096; ++hi) {
      for (DWORD x = 0; x < kWidth; ++x) {
        const DWORD c = hi * kWidth + x;
        in[3 * x] = static_cast<BYTE>(c >> 16);
        in[3 * x + 1] = static_cast<BYTE>(c >> 8);
        in[3 * x + 2] = static_cast<BYTE>(c);
      }
      rows.Row(in.data(), out.data(), 3 * kWidth);
      inPlace = in;
      rows.Row(inPlace.data(), inPlace.data(), 3 * kWidth);
      for (DWORD x = 0; x < kWidth; ++x) {
        BYTE want[3];
        ASSERT_TRUE(rows.m_t.ConvertPixel(&in[3 * x], want));
        for (int k = 0; k < 3; ++k) {
          ASSERT_EQ(out[3 * x + k], want[k]) << "mode " << mode << " colour " << hi * kWidth + x << " byte " << k;
          ASSERT_EQ(inPlace[3 * x + k], want[k]) << "in place, mode " << mode << " colour " << hi * kWidth + x;
        }
      }
    }
  }
}

// Rows of horizontally subsampled images repeat each chrominance for two pixels, which the row loop may take once a
// pair: every chrominance so, with pairs of different lightness, and a pair broken now and then.
TEST(ColourRows, ChrominanceInPairsAsThePixelConversionGivesIt) {
  constexpr LONG kWidth = 512;
  Rows rows(CConvertColorSpaceTransform::kYCbCrToRgb, kWidth);
  std::vector<BYTE> in(3 * kWidth), out(3 * kWidth);
  for (DWORD cb = 0; cb < 256; ++cb) {
    for (DWORD x = 0; x < kWidth; ++x) {
      in[3 * x] = static_cast<BYTE>(x * 37 + cb);
      in[3 * x + 1] = static_cast<BYTE>(cb);
      in[3 * x + 2] = static_cast<BYTE>(x / 2);
    }
    if (cb % 8 == 0) in[3 * (cb + 1) + 2] ^= 1;
    rows.Row(in.data(), out.data(), 3 * kWidth);
    for (DWORD x = 0; x < kWidth; ++x) {
      BYTE want[3];
      ASSERT_TRUE(rows.m_t.ConvertPixel(&in[3 * x], want));
      for (int k = 0; k < 3; ++k) ASSERT_EQ(out[3 * x + k], want[k]) << "cb " << cb << " pixel " << x << " byte " << k;
    }
  }
}

TEST(ColourRows, ShortRowsAndTheirEnds) {
  for (DWORD mode :
       {DWORD{CConvertColorSpaceTransform::kRgbToYCbCr}, DWORD{CConvertColorSpaceTransform::kYCbCrToRgb}}) {
    for (LONG width = 1; width <= 40; ++width) {
      Rows rows(mode, width);
      std::vector<BYTE> in(3 * width), out(3 * width + 16, 0xA5);
      for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<BYTE>(i * 37 + width);
      rows.Row(in.data(), out.data(), static_cast<DWORD>(in.size()));
      for (LONG x = 0; x < width; ++x) {
        BYTE want[3];
        rows.m_t.ConvertPixel(&in[3 * x], want);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(out[3 * x + k], want[k]) << "width " << width << " pixel " << x;
      }
      for (size_t i = in.size(); i < out.size(); ++i) EXPECT_EQ(out[i], 0xA5) << "width " << width << ": written past the row";
    }
  }
}

// A decoder's planes with chrominance at half the horizontal resolution convert as their interleaved row does: every
// chrominance pair over the rows, the vector path against the scalar one, at every width up to two vector steps and
// past the row's end nothing written.
TEST(ColourRows, HalfChromaPlanesAsTheInterleavedRow) {
  constexpr DWORD kWidth = 512;
  Rows rows(CConvertColorSpaceTransform::kYCbCrToRgb, kWidth);
  std::vector<BYTE> y(kWidth), cb(kWidth / 2), cr(kWidth / 2), in(3 * kWidth), want(3 * kWidth), out(3 * kWidth),
      scalar(3 * kWidth);
  for (DWORD hi = 0; hi < 256; ++hi) {
    for (DWORD x = 0; x < kWidth; ++x) y[x] = static_cast<BYTE>(x * 37 + hi * 11);
    for (DWORD i = 0; i < kWidth / 2; ++i) {
      cb[i] = static_cast<BYTE>(hi);
      cr[i] = static_cast<BYTE>(i);
    }
    for (DWORD x = 0; x < kWidth; ++x) {
      in[3 * x] = y[x];
      in[3 * x + 1] = cb[x / 2];
      in[3 * x + 2] = cr[x / 2];
    }
    rows.Row(in.data(), want.data(), 3 * kWidth);
    ConvertYCbCrHalfChromaRowToRgb(y.data(), cb.data(), cr.data(), kWidth, out.data());
    ConvertYCbCrHalfChromaRowToRgbScalar(y.data(), cb.data(), cr.data(), kWidth, scalar.data());
    ASSERT_EQ(want, out) << "cb " << hi;
    ASSERT_EQ(want, scalar) << "cb " << hi;
  }
  for (DWORD width = 1; width <= 70; ++width) {
    std::vector<BYTE> o(3 * width + 16, 0xA5);
    ConvertYCbCrHalfChromaRowToRgb(y.data(), cb.data(), cr.data(), width, o.data());
    for (DWORD i = 0; i < 3 * width; ++i) ASSERT_EQ(want[i], o[i]) << "width " << width << " byte " << i;
    for (DWORD i = 3 * width; i < o.size(); ++i) ASSERT_EQ(0xA5, o[i]) << "width " << width << ": written past the row";
  }
}

}  // namespace
}  // namespace ZuImagePipeline
