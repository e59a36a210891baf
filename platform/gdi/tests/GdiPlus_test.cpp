// GDI+: BMP loading in both row orders and depths, hostile files, the interpolation modes, saving, and the round
// trip through a GDI bitmap handle.
#include <gtest/gtest.h>

#include <climits>
#include <memory>

#include "platform/file/PathMap.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiPlus.h"
#include "platform/testing/BmpFixture.h"
#include "platform/testing/TestRoot.h"

namespace {

using namespace Gdiplus;
using bmptest::Bytes;

// Locals in a test body are destroyed before TearDown runs, so the bitmaps made there are gone
// when the token is shut down.
class GdiPlusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GdiplusStartupInput input;
    ASSERT_EQ(GdiplusStartup(&m_token, &input, nullptr), Ok);
    m_dir = zu::testing::MakeTempDir("gdiplus");
  }
  void TearDown() override { GdiplusShutdown(m_token); }

  // Writes through the Linux path and returns the Windows spelling of the same file, which is the
  // form the Bitmap constructor takes. A second call with the same name replaces the file, and the
  // loops below rely on that.
  std::u16string Write(const std::string& name, const Bytes& bytes) {
    bmptest::WriteFile(m_dir + "/" + name, bytes);
    return zu::ToWindowsPath(m_dir + "/" + name);
  }
  std::string Linux(const std::string& name) const { return m_dir + "/" + name; }

  // A bitmap of width × 1 with the given red levels.
  std::unique_ptr<Bitmap> Row(const std::vector<BYTE>& reds) {
    // The level goes into bits 16 to 23 of 0xRRGGBB, so 200 becomes 0xC80000. Green and blue stay
    // 0, which lets a test notice colour leaking between channels.
    auto rows = bmptest::Rows24(static_cast<int32_t>(reds.size()), 1,
                                [&](int32_t x, int32_t) { return static_cast<uint32_t>(reds[x]) << 16; });
    return std::make_unique<Bitmap>(Write("row.bmp", bmptest::MakeBmp(static_cast<int32_t>(reds.size()), 1, 24, rows)).c_str());
  }

  ULONG_PTR m_token = 0;
  std::string m_dir;
};

// Asks for the sizes first, because the byte count covers the strings behind the records as well
// as the n records themselves. The id is returned by value, so it outlives the buffer it was read
// from.
CLSID BmpEncoder() {
  UINT n = 0, size = 0;
  GetImageEncodersSize(&n, &size);
  std::vector<BYTE> buffer(size);
  auto* codecs = reinterpret_cast<ImageCodecInfo*>(buffer.data());
  GetImageEncoders(n, size, codecs);
  return codecs[0].Clsid;
}

TEST_F(GdiPlusTest, LoadsBothRowOrdersAndPalettes) {
  // Bottom row first (positive height): the file's first row is the image's last.
  const auto rows = bmptest::Rows24(3, 2, [](int32_t x, int32_t y) { return y == 0 ? 0x0000FFu : 0xFF0000u + x; });
  // Colours tell the rows apart: file row 0 is plain blue, and file row 1 is red with the column
  // number added in the blue byte.
  Bitmap up(Write("up.bmp", bmptest::MakeBmp(3, 2, 24, rows)).c_str());
  ASSERT_EQ(up.GetLastStatus(), Ok);
  Color c;
  up.GetPixel(0, 1, &c);
  EXPECT_EQ(c.GetValue(), 0xFF0000FFu) << "file row 0 is the bottom";
  // Image row 0 is file row 1 here, and column 2 was written as 0xFF0000 + 2. The loader adds the
  // opaque alpha, giving 0xFFFF0002.
  up.GetPixel(2, 0, &c);
  EXPECT_EQ(c.GetValue(), 0xFFFF0002u);
  EXPECT_EQ(up.GetPixelFormat(), PixelFormat24bppRGB);
  // A BMP stores pixels per metre. 3780 × 0.0254 is 96.012, so the stored value comes through
  // without being rounded to 96.
  EXPECT_FLOAT_EQ(up.GetHorizontalResolution(), 96.012f);

  // The same bytes with the height's sign flipped, so the blue row must move from the bottom to
  // the top.
  Bitmap down(Write("down.bmp", bmptest::MakeBmp(3, -2, 24, rows)).c_str());
  down.GetPixel(0, 0, &c);
  EXPECT_EQ(c.GetValue(), 0xFF0000FFu) << "negative height: file row 0 is the top";

  // The bytes are palette indexes, not grey levels: pixel 1 holds index 1 and must come back as
  // entry 1, 0x808080.
  Bytes grey = {0, 1, 2, 0};  // 3 pixels, padded
  Bitmap indexed(Write("grey.bmp", bmptest::MakeBmp(3, 1, 8, grey, {0x000000, 0x808080, 0xFFFFFF})).c_str());
  ASSERT_EQ(indexed.GetLastStatus(), Ok);
  EXPECT_EQ(indexed.GetPixelFormat(), PixelFormat8bppIndexed);
  indexed.GetPixel(1, 0, &c);
  EXPECT_EQ(c.GetValue(), 0xFF808080u);

  // 0x40 is binary 01000000 and the highest bit is the leftmost pixel. Pixel 0 therefore reads 0
  // (white here) and pixel 1 reads 1 (black). The other three bytes pad the row to four.
  Bytes mono = {0x40, 0, 0, 0};
  Bitmap bits(Write("mono.bmp", bmptest::MakeBmp(3, 1, 1, mono, {0xFFFFFF, 0x000000})).c_str());
  bits.GetPixel(1, 0, &c);
  EXPECT_EQ(c.GetValue(), 0xFF000000u) << "bit set: palette entry 1";
  bits.GetPixel(0, 0, &c);
  EXPECT_EQ(c.GetValue(), 0xFFFFFFFFu);
}

TEST_F(GdiPlusTest, HostileFilesFailWithoutReadingPastThem) {
  // Four pixels of three bytes make a 12-byte row that needs no padding, so the four rows take
  // exactly 48 bytes after the 54 bytes of headers.
  const Bytes good = bmptest::MakeBmp(4, 4, 24, Bytes(48, 0x55));
  // Copies the good file and overwrites four bytes, low byte first, so a case differs from a
  // loadable file in one place. The offsets used are 0 signature, 10 start of pixels, 14 header
  // size, 18 width, 22 height, 26 planes and bit depth, 30 compression.
  auto with = [&](size_t at, uint32_t v) {
    Bytes b = good;
    bmptest::Put32(b, at, v);
    return b;
  };
  // Several values aim at the size arithmetic. 0x80000000 has no positive counterpart in 32 bits,
  // 0x7FFFFFFF × 3 bytes overflows them, and 60000 rows of 12 bytes need 720000 bytes where 48
  // exist. In 0x00070001 the low half is the plane count and the high half the depth of 7.
  struct Case {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"empty", {}},
      {"file header only", Bytes(good.begin(), good.begin() + 14)},
      {"rows cut short", Bytes(good.begin(), good.end() - 5)},
      {"not BM", with(0, 0x4D41)},
      {"zero width", with(18, 0)},
      {"negative width", with(18, 0xFFFFFFFF)},
      {"zero height", with(22, 0)},
      {"most negative height", with(22, 0x80000000)},
      {"huge height", with(22, 60000)},
      {"huge width", with(18, 0x7FFFFFFF)},
      {"pixels past the end", with(10, 0xFFFFFF00)},
      {"core header", with(14, 12)},
      {"oversized header", with(14, 4096)},
      {"seven bits", with(26, 0x00070001)},
      {"run-length coded", with(30, BI_RLE8)},
  };
  for (const Case& c : cases) {
    // A constructor cannot return an error, so the failure has to be read from the object, which
    // must then report no width and refuse to produce a handle.
    Bitmap b(Write("hostile.bmp", c.bytes).c_str());
    EXPECT_NE(b.GetLastStatus(), Ok) << c.name;
    EXPECT_EQ(b.GetWidth(), 0u) << c.name;
    HBITMAP hbm = nullptr;
    EXPECT_NE(b.GetHBITMAP(Color(0xFF000000), &hbm), Ok) << c.name;
    EXPECT_EQ(hbm, nullptr) << c.name;
  }
  // This name was not written to the directory, and it must give a status of its own rather than a
  // general load failure.
  Bitmap missing(zu::ToWindowsPath(Linux("missing.bmp")).c_str());
  EXPECT_EQ(missing.GetLastStatus(), FileNotFound);
}

TEST_F(GdiPlusTest, InterpolationModesScaleAsNamed) {
  // Expected values follow from pixel centres. Nearest, 4 to 2: target centre 0.5 maps to 1.0,
  // which is source pixel 1, value 20. Bilinear, 2 to 4: target pixel 1 falls at 0.25 between the
  // sources, so 255 × 0.25 is about 64. Shrinking 0, 255, 0 to one pixel hits the middle one when
  // sampled, but gives 255 / 3 = 85 when averaged.
  struct Case {
    const char* name;
    InterpolationMode mode;
    std::vector<BYTE> in;
    std::vector<BYTE> out;
  } cases[] = {
      {"nearest halves", InterpolationModeNearestNeighbor, {10, 20, 30, 40}, {20, 40}},
      {"default is bilinear", InterpolationModeDefault, {0, 255}, {0, 64, 191, 255}},
      {"bilinear samples a thin line", InterpolationModeBilinear, {0, 255, 0}, {255}},
      {"high-quality bilinear averages it", InterpolationModeHighQualityBilinear, {0, 255, 0}, {85}},
      {"same size copies", InterpolationModeHighQualityBicubic, {7, 200, 13}, {7, 200, 13}},
  };
  for (const Case& c : cases) {
    auto source = Row(c.in);
    ASSERT_EQ(source->GetLastStatus(), Ok) << c.name;
    Bitmap target(static_cast<INT>(c.out.size()), 1, PixelFormat24bppRGB);
    Graphics g(&target);
    // Set before DrawImage, since the mode is state of the Graphics object that the draw call
    // reads.
    ASSERT_EQ(g.SetInterpolationMode(c.mode), Ok) << c.name;
    ASSERT_EQ(g.DrawImage(source.get(), 0, 0, static_cast<INT>(c.out.size()), 1), Ok) << c.name;
    for (size_t x = 0; x < c.out.size(); ++x) {
      Color px;
      target.GetPixel(static_cast<INT>(x), 0, &px);
      // One level of slack leaves room for rounding, as in 63.75 against 64.
      EXPECT_NEAR(px.GetR(), c.out[x], 1) << c.name << " at " << x;
      EXPECT_EQ(px.GetG(), 0) << c.name;
    }
  }
}

TEST_F(GdiPlusTest, SavesA24BitBmpBottomRowFirst) {
  // The largest value is 4 × 40 + 2 = 162, so it fits the blue byte, and no two pixels are equal.
  // A swapped row or column would show.
  const auto rows = bmptest::Rows24(5, 3, [](int32_t x, int32_t y) { return static_cast<uint32_t>(x * 40 + y); });
  Bitmap source(Write("in.bmp", bmptest::MakeBmp(5, 3, 24, rows)).c_str());
  Bitmap target(5, 3, PixelFormat24bppRGB);
  // The temporary Graphics is destroyed at the end of this statement, before the target is saved.
  Graphics(&target).DrawImage(&source, 0, 0, 5, 3);
  const CLSID bmp = BmpEncoder();
  ASSERT_EQ(target.Save(zu::ToWindowsPath(Linux("out.bmp")).c_str(), &bmp), Ok);
  const Bytes file = bmptest::ReadFile(Linux("out.bmp"));
  // 54 is the 14-byte file header plus the 40-byte info header. Five pixels take 15 bytes, padded
  // to 16 per row.
  ASSERT_EQ(file.size(), 54u + 16 * 3);
  EXPECT_EQ(bmptest::Get32(file, 10), 54u);
  EXPECT_EQ(file[28], 24);
  EXPECT_EQ(bmptest::Get32(file, 22), 3u) << "positive height";
  // 96 / 0.0254 is 3779.5, rounded up to 3780 pixels per metre.
  EXPECT_EQ(bmptest::Get32(file, 38), 3780u) << "96 dpi";
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(bmptest::Pixel24(file, x, y), static_cast<uint32_t>(x * 40 + y));

  CLSID other = bmp;
  // One flipped bit is enough to make an id that matches no encoder, so the lookup has to compare
  // the id and cannot fall back to BMP.
  other.Data1 ^= 1;
  EXPECT_NE(target.Save(zu::ToWindowsPath(Linux("other.bmp")).c_str(), &other), Ok) << "no such encoder";
  // Save is expected to fail when the folder is missing, not to create it.
  EXPECT_NE(target.Save(zu::ToWindowsPath(Linux("no/such/dir/x.bmp")).c_str(), &bmp), Ok);
}

TEST_F(GdiPlusTest, GdiHandleRoundTripKeepsThePixels) {
  // The largest value, 0x102030 × 7 + 1 = 0x70E151, stays within 24 bits, and the added y makes
  // the two rows differ.
  const auto rows = bmptest::Rows24(7, 2, [](int32_t x, int32_t y) { return static_cast<uint32_t>(0x102030 * (x + 1) + y); });
  Bitmap source(Write("in.bmp", bmptest::MakeBmp(7, -2, 24, rows)).c_str());
  HBITMAP hbm = nullptr;
  ASSERT_EQ(source.GetHBITMAP(Color(0xFF000000), &hbm), Ok);
  BITMAP info{};
  GetObjectW(hbm, sizeof info, &info);
  EXPECT_EQ(info.bmWidth, 7);
  EXPECT_EQ(info.bmHeight, 2);
  // FromHBITMAP returns a new object that the caller owns. The handle is deleted before the copy
  // is read, so the comparison below holds only if the copy has its own pixels.
  std::unique_ptr<Bitmap> copy(Bitmap::FromHBITMAP(hbm, nullptr));
  DeleteObject(hbm);
  ASSERT_EQ(copy->GetLastStatus(), Ok);
  for (INT y = 0; y < 2; ++y)
    for (INT x = 0; x < 7; ++x) {
      Color a, b;
      source.GetPixel(x, y, &a);
      copy->GetPixel(x, y, &b);
      EXPECT_EQ(a.GetValue(), b.GetValue()) << x << "," << y;
    }
}

TEST_F(GdiPlusTest, LockBitsHandsOutTheRowsInPlace) {
  // Row and column can both be read from a pixel: (2, 2) is 0x020406 + 0x200000 = 0x220406.
  const auto rows = bmptest::Rows24(6, 4, [](int32_t x, int32_t y) { return static_cast<uint32_t>(0x010203 * x + (y << 20)); });
  Bitmap image(Write("in.bmp", bmptest::MakeBmp(6, 4, 24, rows)).c_str());
  BitmapData data;
  const Rect part(2, 1, 3, 2);
  ASSERT_EQ(image.LockBits(&part, ImageLockModeRead, PixelFormat24bppRGB, &data), Ok);
  EXPECT_EQ(data.Width, 3u);
  EXPECT_EQ(data.Height, 2u);
  // The stride belongs to the whole image, not to the three locked columns: 6 × 3 = 18 bytes,
  // padded to 20. That is what shows the rows were not copied out into a smaller buffer.
  EXPECT_EQ(data.Stride, 20);
  // Scan0 points at the rectangle's corner, column 2 of row 1, and one stride further is row 2. In
  // memory a pixel lies blue, green, red, so p[0] is blue and p[2] is red.
  const BYTE* p = static_cast<const BYTE*>(data.Scan0) + data.Stride;  // row 2, column 2
  Color expected;
  image.GetPixel(2, 2, &expected);
  EXPECT_EQ(p[0], expected.GetB());
  EXPECT_EQ(p[2], expected.GetR());
  // A null rectangle means the whole image. The refused call must leave the first lock in force,
  // as the unlock after it still succeeds.
  EXPECT_EQ(image.LockBits(nullptr, ImageLockModeRead, PixelFormat24bppRGB, &data), WrongState) << "one lock";
  EXPECT_EQ(image.UnlockBits(&data), Ok);
  EXPECT_EQ(image.UnlockBits(&data), WrongState);

  // The image is 6 × 4, so columns 4 to 6 run one past its edge. The other refusals are a negative
  // origin, an empty rectangle, no access flag and a format other than the image's own.
  struct Case {
    Rect rect;
    UINT flags;
    PixelFormat format;
    Status status;
  } cases[] = {
      {Rect(4, 0, 3, 1), ImageLockModeRead, PixelFormat24bppRGB, InvalidParameter},  // past the right edge
      {Rect(0, -1, 1, 1), ImageLockModeRead, PixelFormat24bppRGB, InvalidParameter},
      {Rect(0, 0, 0, 1), ImageLockModeRead, PixelFormat24bppRGB, InvalidParameter},
      {Rect(0, 0, 1, 1), 0, PixelFormat24bppRGB, InvalidParameter},
      {Rect(0, 0, 1, 1), ImageLockModeRead, PixelFormat32bppARGB, NotImplemented},  // no conversion
      {Rect(0, 0, 6, 4), ImageLockModeWrite, PixelFormat24bppRGB, Ok},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(image.LockBits(&c.rect, c.flags, c.format, &data), c.status) << c.rect.X << "," << c.rect.Y;
    // Releases the lock where one was granted, because a lock still held would turn the next call
    // into WrongState.
    if (c.status == Ok) image.UnlockBits(&data);
  }
}

// A plain TEST, since the fixture would already have started GDI+ before the body ran.
TEST(GdiPlusLifetime, NothingWorksBeforeStartup) {
  Bitmap b(4, 4, PixelFormat24bppRGB);
  EXPECT_EQ(b.GetLastStatus(), GdiplusNotInitialized);
  Graphics g(&b);
  EXPECT_EQ(g.GetLastStatus(), GdiplusNotInitialized);
  // The counter is compared with its earlier value, not with 1, because other tests in the same
  // process may have started GDI+ already.
  const ULONG before = zu::gdi::GdiplusStartupCalls();
  ULONG_PTR token = 0;
  GdiplusStartupInput input;
  ASSERT_EQ(GdiplusStartup(&token, &input, nullptr), Ok);
  EXPECT_EQ(zu::gdi::GdiplusStartupCalls(), before + 1);
  Bitmap ok(4, 4, PixelFormat24bppRGB);
  EXPECT_EQ(ok.GetLastStatus(), Ok);
  Bitmap bad(0, 4, PixelFormat24bppRGB);
  EXPECT_EQ(bad.GetLastStatus(), InvalidParameter);
  Bitmap indexed(4, 4, PixelFormat8bppIndexed);
  EXPECT_NE(Graphics(&indexed).GetLastStatus(), Ok) << "no drawing into an indexed image";
  GdiplusShutdown(token);
}

}  // namespace
