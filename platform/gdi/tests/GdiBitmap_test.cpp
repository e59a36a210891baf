// Bitmaps: the row forms of device-dependent bitmaps and DIB sections, colour mapping, selection rules and the
// limits on sizes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/base/WinError.h"
#include "platform/gdi/Gdi.h"

namespace {

// A header for an uncompressed bitmap with one plane. A positive height means bottom-up rows and a
// negative one top-down; nothing is checked, so tests can also build invalid headers.
BITMAPINFO Info(LONG width, LONG height, WORD bpp) {
  BITMAPINFO bmi{};
  bmi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), width, height, 1, bpp, BI_RGB, 0, 0, 0, 0, 0};
  return bmi;
}

// Rows of a device-dependent bitmap are rounded up to whole 16-bit words. At one bit per pixel, 17
// pixels need 2 words, or 4 bytes, and 2600 need 163 words, or 326 bytes.
TEST(GdiBitmap, DeviceBitmapRowsArePaddedTo16Bits) {
  struct Case {
    int width;
    LONG rowBytes;
  } cases[] = {{1, 2}, {16, 2}, {17, 4}, {1728, 216}, {2600, 326}};
  for (const Case& c : cases) {
    std::vector<BYTE> bits(static_cast<size_t>(c.rowBytes) * 3);
    for (size_t i = 0; i < bits.size(); ++i) bits[i] = static_cast<BYTE>(i * 7 + 1);
    HBITMAP bm = CreateBitmap(c.width, 3, 1, 1, bits.data());
    ASSERT_NE(bm, nullptr) << c.width;
    BITMAP info{};
    ASSERT_EQ(GetObjectW(bm, sizeof info, &info), static_cast<int>(sizeof info));
    EXPECT_EQ(info.bmWidthBytes, c.rowBytes) << c.width;
    // Eight spare bytes hold a marker, so a read that runs past the bitmap's own data shows up.
    std::vector<BYTE> back(bits.size() + 8, 0xAA);
    EXPECT_EQ(GetBitmapBits(bm, static_cast<LONG>(back.size()), back.data()), c.rowBytes * 3) << c.width;
    EXPECT_EQ(0, std::memcmp(back.data(), bits.data(), bits.size())) << "the initial bits, width " << c.width;
    EXPECT_EQ(back[bits.size()], 0xAA) << "nothing past the bitmap, width " << c.width;
    DeleteObject(bm);
  }
}

// Pure green becomes white and pure blue black, although a plain average of the channels would be
// 85 for both, so the channels must be weighted.
TEST(GdiBitmap, ColoursMapToOneBitByBrightness) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bm = CreateBitmap(8, 1, 1, 1, nullptr);
  SelectObject(dc, bm);
  struct Case {
    COLORREF set;
    COLORREF got;
  } cases[] = {{0xFFFFFF, 0xFFFFFF}, {0, 0}, {RGB(200, 200, 200), 0xFFFFFF}, {RGB(0, 0, 255), 0}, {RGB(0, 255, 0), 0xFFFFFF}};
  for (const Case& c : cases) {
    // SetPixel returns the colour actually stored, not the one asked for, and GetPixel must agree
    // with it.
    EXPECT_EQ(SetPixel(dc, 3, 0, c.set), c.got) << std::hex << c.set;
    EXPECT_EQ(GetPixel(dc, 3, 0), c.got) << std::hex << c.set;
  }
  EXPECT_EQ(GetPixel(dc, 8, 0), CLR_INVALID) << "outside the bitmap";
  // Selecting another bitmap frees bm from the context, so the delete below can take effect at
  // once.
  SelectObject(dc, CreateCompatibleBitmap(dc, 1, 1));
  DeleteObject(bm);
  DeleteDC(dc);
}

// The same drawing is made on a bottom-up and a top-down section, and the raw memory is checked to
// see where the top row landed.
TEST(GdiBitmap, DibSectionRowOrderFollowsTheHeightSign) {
  for (LONG height : {3L, -3L}) {
    BITMAPINFO bmi = Info(5, height, 24);
    void* pv = nullptr;
    HBITMAP bm = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &pv, nullptr, 0);
    ASSERT_NE(bm, nullptr);
    ASSERT_NE(pv, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bm);
    SetPixel(dc, 1, 0, RGB(10, 20, 30));  // top row
    const BYTE* bits = static_cast<const BYTE*>(pv);
    const size_t stride = 16;  // 15 bytes padded to 4
    // With a positive height the top row is stored last, so pixel (1, 0) lies at byte 2 * 16 + 3 =
    // 35; with a negative height it lies at byte 3.
    const size_t topRow = height > 0 ? 2 : 0;
    const BYTE* p = bits + topRow * stride + 3;
    EXPECT_EQ(p[0], 30) << "blue first, height " << height;
    EXPECT_EQ(p[1], 20);
    EXPECT_EQ(p[2], 10);
    DIBSECTION ds{};
    ASSERT_EQ(GetObjectW(bm, sizeof ds, &ds), static_cast<int>(sizeof ds));
    EXPECT_EQ(ds.dsBm.bmWidthBytes, 16);
    // Three rows of 16 bytes, padding included.
    EXPECT_EQ(ds.dsBmih.biSizeImage, 48u);
    EXPECT_EQ(ds.dsBm.bmBits, pv);

    // Read back bottom-up as 32 bits: the top row is the last line.
    BITMAPINFO out = Info(5, 3, 32);
    // At 32 bits a row is 5 * 4 = 20 bytes and needs no padding.
    std::vector<BYTE> rows(5 * 4 * 3);
    EXPECT_EQ(GetDIBits(dc, bm, 0, 3, rows.data(), &out, DIB_RGB_COLORS), 3);
    EXPECT_EQ(rows[2 * 20 + 4], 30);
    EXPECT_EQ(rows[2 * 20 + 6], 10);
    SelectObject(dc, old);
    DeleteObject(bm);
    DeleteDC(dc);
  }
}

// The largest case has rows of 120000 bytes, and 40000 of them make 4.8 billion bytes, more than
// 32 bits can count.
TEST(GdiBitmap, RefusedSizesAndForms) {
  struct Case {
    const char* name;
    BITMAPINFO bmi;
  } cases[] = {
      {"zero width", Info(0, 10, 24)},          {"zero height", Info(10, 0, 24)},
      {"negative width", Info(-5, 10, 24)},     {"12 bits", Info(10, 10, 12)},
      {"four gigabytes", Info(40000, 40000, 24)},
  };
  for (Case& c : cases) {
    // Starts as a non-null value so that the test can see a refused call clear it.
    void* pv = reinterpret_cast<void*>(1);
    SetLastError(0xdeadbeef);
    EXPECT_EQ(CreateDIBSection(nullptr, &c.bmi, DIB_RGB_COLORS, &pv, nullptr, 0), nullptr) << c.name;
    EXPECT_EQ(pv, nullptr) << c.name;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << c.name;
  }
  BITMAPINFO rle = Info(10, 10, 8);
  rle.bmiHeader.biCompression = BI_RLE8;
  EXPECT_EQ(CreateDIBSection(nullptr, &rle, DIB_RGB_COLORS, nullptr, nullptr, 0), nullptr) << "compressed";
  SetLastError(0xdeadbeef);
  EXPECT_EQ(CreateBitmap(100000, 100000, 1, 1, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(CreateBitmap(10, 10, 2, 1, nullptr), nullptr) << "two planes";
}

// Follows one bitmap through selection, a refused second selection and a delete while still
// selected, which takes effect only when its context goes.
TEST(GdiBitmap, ABitmapLivesInOneContextAtATime) {
  HDC a = CreateCompatibleDC(nullptr);
  HDC b = CreateCompatibleDC(nullptr);
  HBITMAP bm = CreateBitmap(8, 8, 1, 1, nullptr);
  HGDIOBJ stock = SelectObject(a, bm);
  ASSERT_NE(stock, nullptr);
  SetLastError(0xdeadbeef);
  EXPECT_EQ(SelectObject(b, bm), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  HDC display = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  EXPECT_EQ(SelectObject(display, bm), nullptr) << "only memory contexts hold bitmaps";
  EXPECT_TRUE(DeleteObject(bm)) << "deleted while selected: deferred";
  // The handle must still be valid here, because context a is still using the bitmap.
  EXPECT_EQ(GetObjectType(bm), OBJ_BITMAP);
  EXPECT_TRUE(DeleteDC(a));
  EXPECT_EQ(GetObjectType(bm), 0u) << "freed with the context that held it";
  EXPECT_EQ(GetObjectType(stock), OBJ_BITMAP) << "the stock bitmap stays";
  DeleteDC(b);
  DeleteDC(display);
}

}  // namespace
