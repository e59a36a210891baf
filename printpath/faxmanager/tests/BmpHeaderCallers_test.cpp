// One table of BMP headers against the three readers that share the header check: the GDI+ loader, the print
// path's page bitmap check and the pipeline's bitmap decoder. Each keeps its own answers and refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/BmpHeader.h"
#include "platform/file/PathMap.h"
#include "platform/gdi/GdiPlus.h"
#include "platform/testing/BmpFixture.h"
#include "platform/testing/TestRoot.h"
#include "printpath/faxmanager/ConversionErrors.h"
#include "printpath/faxmanager/PageBitmap.h"
#include "printpath/imagepipeline/BitmapDecodeTransform.h"

namespace {

using bmptest::Bytes;

// The decoder's answer over the whole file, fed as the pipeline feeds it: the rows it asks for, then the end.
std::string Decode(const Bytes& file) {
  using namespace ZuImagePipeline;
  CBitmapDecodeTransform t;
  DWORD consumed = 0, next = 0;
  ImageInfo in, out;
  const TransformStatus start =
      t.Start(static_cast<DWORD>(file.size()), file.empty() ? nullptr : file.data(), &consumed, &next, &in, &out);
  // The start status is tested bit by bit, the fatal bit first, so an answer carrying both bits
  // counts as "fatal". Both are refusals before any row is asked for; "cut short" below is a
  // refusal during the rows.
  if (start & kStatusFatal) return "fatal";
  if (start & kStatusInputError) return "wrong form";
  DWORD cbIn = 0, cbOut = 0;
  if (t.GetBufferSizes(&cbIn, &cbOut) != kStatusDone) return "no sizes";
  // One row buffer serves the whole run. Its content is never looked at, since only the course of
  // the decoding is compared.
  std::vector<BYTE> row(cbOut);
  for (;;) {
    DWORD produced = 0, outPos = 0;
    // The position is compared with the size before the subtraction, because an unsigned
    // difference would wrap for an offset such as 0xFFFFFF00 and claim that a row is there. When
    // less than a full row remains, the decoder gets no bytes and a null pointer, which is how it
    // learns of the end.
    const bool have = next <= file.size() && file.size() - next >= cbIn;
    const TransformStatus s = t.ProcessStrip(have ? cbIn : 0, have ? file.data() + next : nullptr, &consumed, &next,
                                             cbOut, row.data(), &produced, &outPos);
    // This says that the decoder reached its end, not that it produced a row: the case with a zero
    // height also answers "rows".
    if (s == kStatusDone) return "rows";
    // Any status other than a row ends the loop, so a file that runs out cannot keep it going.
    if (s != kStatusRow) return "cut short";
  }
}

class BmpHeaderCallersTest : public ::testing::Test {
 protected:
  // GDI+ has to be started before the first Bitmap is made and shut down after the last is gone.
  // The bitmaps are locals of the test body, so they are destroyed before TearDown runs.
  void SetUp() override {
    Gdiplus::GdiplusStartupInput input;
    ASSERT_EQ(Gdiplus::GdiplusStartup(&m_token, &input, nullptr), Gdiplus::Ok);
    m_dir = zu::testing::MakeTempDir("bmpheaders");
  }
  void TearDown() override { Gdiplus::GdiplusShutdown(m_token); }
  ULONG_PTR m_token = 0;
  std::string m_dir;
};

TEST_F(BmpHeaderCallersTest, EachReaderAnswersEveryHeaderAsBefore) {
  // Four pixels of 3 bytes make a 12-byte row without padding, so the pixels take 48 bytes and the
  // file 54 + 48 = 102. Each damaged case below starts from this file.
  const Bytes good = bmptest::MakeBmp(4, 4, 24, Bytes(48, 0x55));
  // Changes four bytes in a copy, so a case can cover two neighbouring fields. At 26 lie the
  // planes and the bit count: 0x00070001 keeps one plane and asks for 7 bits. The other offsets
  // used are 10 for the pixel offset, 14 for the header size, 18 for the width, 22 for the height
  // and 30 for the compression.
  const auto with = [&](size_t at, uint32_t v) {
    Bytes b = good;
    bmptest::Put32(b, at, v);
    return b;
  };
  const auto depth8 = [&] {
    Bytes b = bmptest::MakeBmp(4, 4, 8, Bytes(16, 1), std::vector<uint32_t>(256, 0xFFFFFF));
    return b;
  };
  constexpr auto kGdiOk = Gdiplus::Ok;
  const auto kGdiFormat = Gdiplus::UnknownImageFormat;
  const auto kGdiCorrupt = Gdiplus::InvalidParameter;
  // The three answers of a row are independent. An offset of 20 points into the headers, which
  // GDI+ and the decoder accept and the page check refuses.
  const struct Case {
    const char* name;
    Bytes bytes;
    Gdiplus::Status gdi;  // GDI+ Bitmap from the file
    HRESULT page;         // the print path's page bitmap check
    const char* decoder;
  } cases[] = {
      {"valid", good, kGdiOk, S_OK, "rows"},
      {"valid, top row first", with(22, static_cast<uint32_t>(-4)), kGdiOk, S_OK, "rows"},
      {"empty", {}, kGdiFormat, ZuFax::ZU_E_FAX_INPUT, "fatal"},
      {"file header only", Bytes(good.begin(), good.begin() + 14), kGdiFormat, ZuFax::ZU_E_FAX_INPUT, "fatal"},
      {"rows cut short", Bytes(good.begin(), good.end() - 5), kGdiCorrupt, ZuFax::ZU_E_FAX_INPUT, "cut short"},
      {"bad magic", with(0, 0x4D41), kGdiFormat, ZuFax::ZU_E_FAX_INPUT, "wrong form"},
      {"zero width", with(18, 0), kGdiCorrupt, ZuFax::ZU_E_FAX_INPUT, "wrong form"},
      {"negative width", with(18, 0xFFFFFFFF), kGdiCorrupt, ZuFax::ZU_E_FAX_INPUT, "wrong form"},
      {"zero height", with(22, 0), kGdiCorrupt, ZuFax::ZU_E_FAX_INPUT, "rows"},
      {"most negative height", with(22, 0x80000000), kGdiCorrupt, ZuFax::ZU_E_FAX_INPUT, "wrong form"},
      {"height past a page, under an image", with(22, 40000), kGdiCorrupt, ZuFax::ZU_E_FAX_INPUT, "cut short"},
      {"height past an image", with(22, 70000), kGdiCorrupt, ZuFax::ZU_E_FAX_INPUT, "cut short"},
      {"row size overflowing 32 bits", with(18, 0x7FFFFFFF), kGdiCorrupt, ZuFax::ZU_E_FAX_INPUT, "wrong form"},
      {"pixels past the end", with(10, 0xFFFFFF00), kGdiCorrupt, ZuFax::ZU_E_FAX_INPUT, "cut short"},
      {"pixels inside the headers", with(10, 20), kGdiOk, ZuFax::ZU_E_FAX_INPUT, "rows"},
      {"core header", with(14, 12), kGdiFormat, S_OK, "wrong form"},  // the page check reads no header size,
      {"oversized header", with(14, 4096), kGdiFormat, S_OK, "rows"},
      {"seven bits", with(26, 0x00070001), kGdiFormat, ZuFax::ZU_E_FAX_INPUT, "wrong form"},
      {"run-length coded", with(30, 1), kGdiFormat, ZuFax::ZU_E_FAX_INPUT, "wrong form"},
      {"8 bits with a palette", depth8(), kGdiOk, ZuFax::ZU_E_FAX_INPUT, "rows"},
  };
  for (const Case& c : cases) {
    const std::string path = m_dir + "/case.bmp";
    bmptest::WriteFile(path, c.bytes);
    const std::u16string wsPath = zu::ToWindowsPath(path);
    // Made inside the loop body, so it is destroyed before the next case writes the same path
    // again.
    Gdiplus::Bitmap bitmap(wsPath.c_str());
    EXPECT_EQ(bitmap.GetLastStatus(), c.gdi) << c.name;
    EXPECT_EQ(ZuFax::CheckPageBitmap(wsPath), c.page) << c.name;
    EXPECT_EQ(Decode(c.bytes), c.decoder) << c.name;
  }
}

// The shared check itself at its edges: the side limit, the rows against the file, the offset.
TEST(BmpHeaderTest, GeometryIsCheckedAgainstTheFile) {
  // The side limit is the 100 passed in the call below. Rows are padded to 4 bytes: 33 pixels of 1
  // bit need 5 bytes, padded to 8, and two rows give the 16 expected.
  const struct {
    const char* name;
    LONG width, height;
    WORD bpp;
    ULONGLONG offset, size;
    bool ok;
    ULONGLONG pixels;
  } cases[] = {
      {"rows exactly fill the file", 4, 4, 24, 54, 54 + 48, true, 48},
      {"one byte short", 4, 4, 24, 54, 54 + 47, false, 0},
      {"top row first", 4, -4, 24, 54, 54 + 48, true, 48},
      {"1 bit rows pad to 4 bytes", 33, 2, 1, 62, 62 + 16, true, 16},
      {"side at the limit", 100, 1, 8, 0, 100, true, 100},
      {"side past the limit", 101, 1, 8, 0, 1000, false, 0},
      {"height past the limit", 1, -101, 8, 0, 1000, false, 0},
      {"offset past the end", 1, 1, 8, 5, 4, false, 0},
      {"zero height", 1, 0, 8, 0, 100, false, 0},
      {"most negative height", 1, INT32_MIN, 8, 0, ~0ull, false, 0},
  };
  for (const auto& c : cases) {
    ULONGLONG pixels = 0;
    EXPECT_EQ(zu::CheckBmpGeometry(c.width, c.height, c.bpp, 100, c.offset, c.size, nullptr, &pixels), c.ok) << c.name;
    if (c.ok) {
      EXPECT_EQ(pixels, c.pixels) << c.name;
    }
  }
  // A row of 0x7FFFFFFF 32-bit pixels needs more than 32 bits of size: refused, not wrapped.
  EXPECT_FALSE(zu::CheckBmpGeometry(0x7FFFFFFF, 1, 32, INT32_MAX, 0, 0xFFFFFFFFull));
  // 53 bytes is one less than the two headers together (14 + 40), so the read is refused although
  // the buffer itself holds a whole file.
  zu::BmpHeader h;
  EXPECT_FALSE(zu::ReadBmpHeader(bmptest::MakeBmp(1, 1, 24, Bytes(4)).data(), 53, &h));
  // Three 24-bit pixels take 9 bytes, padded to 12, so two rows fill the 24 bytes. The height is
  // expected back with its sign, which tells that the top row comes first.
  const Bytes file = bmptest::MakeBmp(3, -2, 24, Bytes(24), {}, 2835);
  ASSERT_TRUE(zu::ReadBmpHeader(file.data(), file.size(), &h));
  EXPECT_TRUE(h.signature);
  EXPECT_EQ(h.dataOffset, 54u);
  EXPECT_EQ(h.infoSize, 40u);
  EXPECT_EQ(h.width, 3);
  EXPECT_EQ(h.height, -2);
  EXPECT_EQ(h.bitsPerPixel, 24);
  EXPECT_EQ(h.compression, 0u);
  EXPECT_EQ(h.xPixelsPerMetre, 2835);
  EXPECT_EQ(h.yPixelsPerMetre, 2835);
}

}  // namespace
