// The file steps between the chains: the resize passes, the ordered dither, the PBM header removal and the T.6
// coder (checked bit by bit and against libtiff).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/com/Apartment.h"
#include "platform/file/PathMap.h"
#include "platform/gdi/GdiPlus.h"
#include "platform/testing/BmpFixture.h"
#include "platform/testing/TestRoot.h"
#include "printpath/faxmanager/ConversionErrors.h"
#include "printpath/faxmanager/FaxImagePipe.h"
#include "printpath/faxmanager/ImageFileHelpers.h"
#include "printpath/testing/LibtiffFax.h"

namespace ZuFax {
namespace {

using bmptest::Bytes;

// Ties the tests to one scratch directory: gtest builds a new fixture object for each test and
// runs SetUp first, so m_dir is set before a path is asked for. Linux() and Path() name the same
// file in two forms: the fixture's own reads and writes take the first, the functions under test
// take the second. The members are public because CodeT6, a free function, uses them through a
// reference.
class FileStepsTest : public ::testing::Test {
 public:
  void SetUp() override { m_dir = zu::testing::MakeTempDir("steps"); }
  std::string Linux(const std::string& name) const { return m_dir + "/" + name; }
  std::u16string Path(const std::string& name) const { return zu::ToWindowsPath(Linux(name)); }
  bool Exists(const std::string& name) const { return std::filesystem::exists(Linux(name)); }
  std::string m_dir;
};

// Bits of a byte stream as text, most significant first.
std::string BitText(const Bytes& bytes, size_t count) {
  // Stops at count or at the end of the bytes, whichever comes first, so a short stream gives a
  // short string and a failed comparison, not a read past the end. Example: the byte 0xA0 with
  // count 4 gives "1010".
  std::string s;
  for (size_t i = 0; i < count && i / 8 < bytes.size(); ++i) s += ((bytes[i / 8] >> (7 - i % 8)) & 1) ? '1' : '0';
  return s;
}

TEST_F(FileStepsTest, ResizeTakesOneSideAndKeepsTheOther) {
  // Left half black, right half white. Scaled from 2592 to 1728 the edge moves from column 1296 to
  // 864, so the columns read below, 10 and 1700, lie well clear of blended pixels.
  const auto rows = bmptest::Rows24(2592, 3300, [](int32_t x, int32_t) { return x < 1296 ? 0u : 0xFFFFFFu; });
  bmptest::WriteFile(Linux("page.bmp"), bmptest::MakeBmp(2592, 3300, 24, rows));
  ASSERT_TRUE(ResizeImageToBmp(Path("page.bmp"), Path("x.bmp"), 1728, kKeepSize));
  const Bytes x = bmptest::ReadFile(Linux("x.bmp"));
  EXPECT_EQ(bmptest::Get32(x, 18), 1728u);
  EXPECT_EQ(bmptest::Get32(x, 22), 3300u);
  EXPECT_EQ(x[28], 24);
  // 1728 pixels of 3 bytes are 5184 bytes, already a multiple of 4, so the rows carry no padding
  // after the 54 header bytes.
  EXPECT_EQ(x.size(), 54u + 5184ull * 3300);
  EXPECT_EQ(bmptest::Pixel24(x, 10, 5), 0u);
  EXPECT_EQ(bmptest::Pixel24(x, 1700, 3000), 0xFFFFFFu);

  // The second pass reads what the first one wrote, so this also shows that x.bmp is a valid
  // source. The width must come through unchanged while only the height shrinks.
  ASSERT_TRUE(ResizeImageToBmp(Path("x.bmp"), Path("y.bmp"), kKeepSize, 2200));
  const Bytes y = bmptest::ReadFile(Linux("y.bmp"));
  EXPECT_EQ(bmptest::Get32(y, 18), 1728u);
  EXPECT_EQ(bmptest::Get32(y, 22), 2200u);
}

// What drawing the page into one whole bitmap and saving it gives.
Bytes ResizedWhole(const std::u16string& source, const std::u16string& destination, INT width, INT height,
                   const std::string& linux) {
  // The reference has its own GDI+ session. The inner block matters: the bitmaps must be destroyed
  // before GdiplusShutdown, since GDI+ objects may not outlive the session they were made in.
  Gdiplus::GdiplusStartupInput input;
  ULONG_PTR token = 0;
  Gdiplus::GdiplusStartup(&token, &input, nullptr);
  {
    Gdiplus::Bitmap image(source.c_str());
    Gdiplus::Bitmap target(width, height, Gdiplus::PixelFormat24bppRGB);
    // The Graphics is a temporary that is destroyed at the end of this statement, so it no longer
    // holds the target when Save runs.
    Gdiplus::Graphics(&target).DrawImage(&image, 0, 0, width, height);
    CLSID bmp{};
    FindBmpEncoder(&bmp);
    target.Save(destination.c_str(), &bmp);
  }
  Gdiplus::GdiplusShutdown(token);
  return bmptest::ReadFile(linux);
}

TEST_F(FileStepsTest, ResizeWritesTheBytesOfAWholeBitmapDrawnAndSaved) {
  // Sizes around the band of 64 rows, odd widths (row padding), reductions and enlargements.
  struct Case {
    // 130 rows are two bands of 64 and two rows more, 129 leave a single row over, and 64 fill one
    // band exactly. A width of 57 takes 171 bytes and one of padding. The last two cases go to the
    // extremes: one row stretched to three, and 300 rows squeezed into one.
    int32_t sw, sh;
    DWORD dw, dh;
  } cases[] = {{101, 130, 57, kKeepSize}, {57, 130, kKeepSize, 200}, {300, 64, 300, kKeepSize},
               {33, 129, kKeepSize, 65}, {20, 1, kKeepSize, 3}, {7, 300, kKeepSize, 1}};
  for (const Case& c : cases) {
    // The unsigned factors make the products wrap around instead of overflowing a signed type.
    // Neighbouring pixels get unrelated colours, so a band drawn one row or column off changes the
    // bytes.
    const auto rows = bmptest::Rows24(c.sw, c.sh, [](int32_t x, int32_t y) {
      return static_cast<uint32_t>((x * 2654435761u) ^ (y * 40503u)) & 0xFFFFFFu;
    });
    bmptest::WriteFile(Linux("page.bmp"), bmptest::MakeBmp(c.sw, c.sh, 24, rows));
    // The reference needs both sides as real numbers, so kKeepSize is replaced by the source's own
    // side here; the function under test is handed the marker itself.
    const INT w = c.dw == kKeepSize ? c.sw : static_cast<INT>(c.dw);
    const INT h = c.dh == kKeepSize ? c.sh : static_cast<INT>(c.dh);
    const Bytes whole = ResizedWhole(Path("page.bmp"), Path("whole.bmp"), w, h, Linux("whole.bmp"));
    ASSERT_TRUE(ResizeImageToBmp(Path("page.bmp"), Path("banded.bmp"), c.dw, c.dh));
    EXPECT_EQ(bmptest::ReadFile(Linux("banded.bmp")), whole) << c.sw << "x" << c.sh << " to " << w << "x" << h;
  }
  // page.bmp is still there from the last case, so the missing target directory is what makes this
  // call fail.
  EXPECT_FALSE(ResizeImageToBmp(Path("page.bmp"), Path("no/dir/out.bmp"), 10, kKeepSize));
}

// The page in memory (ResizePageImage) gives the bytes that ResizeImageToBmp saves through GDI+: the stage ratios
// (1.5 down, 2550 to 2528 and 2592 to 1728 in small; shrinking passes are written over the source), enlargements,
// sizes kept (the headers rewritten), top-down pages, and row padding that is not zero.
TEST_F(FileStepsTest, ResizeInMemoryWritesTheBytesOfTheGdiplusResize) {
  // Cases that leave out rowsAlike get 1, where y / rowsAlike changes with each row. With 7, rows
  // 0 to 6 share one pattern and row 7 starts the next, which exercises runs of equal source rows.
  struct Case {
    int32_t sw, sh;
    DWORD dw, dh;
    bool topDown, dirtyPadding;
    int32_t rowsAlike = 1;  // runs of equal rows, as in margins and between lines of text
  } cases[] = {{2592 / 8, 60, 1728 / 8, kKeepSize, false, false, 7}, {255, 45, 252, kKeepSize, true, true, 4},
               {2592 / 8, 60, kKeepSize, 40, false, false, 5},   {2592 / 8, 33, 1728 / 8, kKeepSize, false, false},
               {255, 40, 252, kKeepSize, false, true},           {81, 330, kKeepSize, 220, false, false},          {81, 220, kKeepSize, 330, true, false},
               {57, 130, 57, kKeepSize, false, false},            {57, 130, kKeepSize, 130, false, true},
               {57, 130, 57, kKeepSize, true, false},             {20, 1, kKeepSize, 3, false, false},
               {7, 300, kKeepSize, 1, false, false},              {33, 9, 100, kKeepSize, false, true},
               {81, 330, kKeepSize, 220, true, false},           {2592 / 8, 420, kKeepSize, 280, false, true}};
  for (const Case& c : cases) {
    const std::string name = std::to_string(c.sw) + "x" + std::to_string(c.sh) + (c.topDown ? " top-down" : "") +
                             (c.dirtyPadding ? " padded" : "") + " rows alike " + std::to_string(c.rowsAlike);
    const auto rows = bmptest::Rows24(c.sw, c.sh, [&c](int32_t x, int32_t y) {
      return static_cast<uint32_t>((x * 2654435761u) ^ ((y / c.rowsAlike) * 40503u)) & 0xFFFFFFu;
    });
    Bytes page = bmptest::MakeBmp(c.sw, c.sh, 24, rows);
    // Row length rounded up to 4 bytes: 255 pixels take 765 bytes, 765 + 3 = 768, so three padding
    // bytes follow the pixels. For 57 pixels, 171 becomes 172.
    const uint32_t stride = (static_cast<uint32_t>(c.sw) * 3 + 3) & ~3u;
    if (c.dirtyPadding)
      for (int32_t y = 0; y < c.sh; ++y)
        for (uint32_t k = 3 * c.sw; k < stride; ++k) page[54 + size_t{stride} * y + k] = 0xA5;
    // Only the sign of the height at offset 22 changes and the rows stay where they are, so the
    // same bytes now describe a picture stored from the top down. The copy goes through memcpy
    // because the field is not aligned for an int32_t.
    if (c.topDown) {
      const int32_t negative = -c.sh;
      std::memcpy(page.data() + 22, &negative, 4);
    }
    bmptest::WriteFile(Linux("page.bmp"), page);
    // The expected bytes come from the file version run on the very same page, padding and sign
    // included, so the two versions are held to each other and not to fixed numbers.
    ASSERT_TRUE(ResizeImageToBmp(Path("page.bmp"), Path("gdiplus.bmp"), c.dw, c.dh)) << name;
    // Both images are new for each case, because a shrinking pass may overwrite the source and its
    // pixels could not serve again.
    CPageImage source, resized;
    ASSERT_TRUE(source.Allocate(page.size())) << name;
    std::memcpy(source.Data(), page.data(), page.size());
    ASSERT_TRUE(ResizePageImage(source, resized, c.dw, c.dh)) << name;
    // Compares whole files, headers included, so a wrong size field or padding byte fails here as
    // surely as a wrong pixel.
    EXPECT_EQ(Bytes(resized.Data(), resized.Data() + resized.Size()), bmptest::ReadFile(Linux("gdiplus.bmp"))) << name;
  }
}

TEST_F(FileStepsTest, ResizeInMemoryRefusesWhatIsNotAWhole24BitPageAndKeepsTheSource) {
  const Bytes page = bmptest::MakeBmp(8, 4, 24, bmptest::Rows24(8, 4, [](int32_t, int32_t) { return 0x102030u; }));
  // The good page has 54 + 4 * 24 = 150 bytes. Offset 200 therefore lies outside it and changes
  // nothing, which leaves the target width as the sole reason to refuse. Offset 0 is taken as the
  // mark for cutting, so the signature case spoils the second letter, at offset 1.
  struct Case {
    const char* name;
    size_t offset;  // a byte changed (or the size cut, for offset 0)
    BYTE value;
    DWORD dw, dh;
  } cases[] = {{"8 bits", 28, 8, 4, kKeepSize},     {"compressed", 30, 1, 4, kKeepSize},
               {"short", 0, 0, 4, kKeepSize},       {"not BM", 0 + 1, 'X', 4, kKeepSize},
               {"zero width", 18, 0, 4, kKeepSize}, {"target too wide", 200, 0, 70000, kKeepSize},
               {"zero target", 200, 0, 0, kKeepSize}};
  for (const Case& c : cases) {
    Bytes bytes = page;
    if (c.offset == 0) bytes.resize(bytes.size() - 5);
    else if (c.offset < bytes.size()) bytes[c.offset] = c.value;
    // The width is a 32-bit field with its low byte first; the other three bytes are cleared as
    // well, so the whole field is zero and not just its low byte.
    if (c.offset == 18) bytes[19] = bytes[20] = bytes[21] = 0;
    CPageImage source, resized;
    ASSERT_TRUE(source.Allocate(bytes.size()));
    std::memcpy(source.Data(), bytes.data(), bytes.size());
    EXPECT_FALSE(ResizePageImage(source, resized, c.dw, c.dh)) << c.name;
    // A refusal must come before the first write into the source. Since a successful shrink may
    // work in place, a check made too late would leave the caller with a half-changed page.
    EXPECT_EQ(Bytes(source.Data(), source.Data() + source.Size()), bytes) << c.name << ": source changed";
    EXPECT_TRUE(resized.Empty()) << c.name;
  }
}

TEST_F(FileStepsTest, ResizeOfAMissingSourceFailsWithoutStartingGdiplus) {
  // The count is compared with its value before the call, not with zero, so start-ups made by
  // other tests in the same process do not matter.
  const ULONG before = zu::gdi::GdiplusStartupCalls();
  EXPECT_FALSE(ResizeImageToBmp(Path("missing.bmp"), Path("out.bmp"), 1728, kKeepSize));
  EXPECT_EQ(zu::gdi::GdiplusStartupCalls(), before);
  EXPECT_FALSE(Exists("out.bmp"));
}

TEST_F(FileStepsTest, ResizeOfWhatNeitherReaderTakesFails) {
  bmptest::WriteFile(Linux("page.txt"), Bytes(4000, 'x'));
  // COM is up so that the refusal comes from the content: ResizeImageToBmpWic fails without COM
  // whatever the file holds, as the next test shows. The checks that follow are EXPECTs, so
  // CoUninitialize is reached even if one fails.
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  EXPECT_FALSE(ResizeImageToBmp(Path("page.txt"), Path("out.bmp"), 1728, kKeepSize));
  EXPECT_FALSE(Exists("out.bmp"));
  CoUninitialize();
}

TEST_F(FileStepsTest, TheImagingComponentScalesWithFant) {
  // Columns alternate between 0 and 0xFE. Halving the width averages each pair: (0 + 254) / 2 =
  // 127 = 0x7F. An even level keeps the average exact, so rounding cannot blur the result.
  const auto rows = bmptest::Rows24(4, 2, [](int32_t x, int32_t) { return x % 2 == 0 ? 0u : 0xFEFEFEu; });
  bmptest::WriteFile(Linux("page.bmp"), bmptest::MakeBmp(4, 2, 24, rows));
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  ASSERT_TRUE(ResizeImageToBmpWic(Path("page.bmp"), Path("out.bmp"), 2, kKeepSize));
  const Bytes out = bmptest::ReadFile(Linux("out.bmp"));
  EXPECT_EQ(bmptest::Get32(out, 18), 2u);
  EXPECT_EQ(bmptest::Get32(out, 22), 2u) << "a negative height takes the frame's";
  EXPECT_EQ(bmptest::Pixel24(out, 0, 0), 0x7F7F7Fu) << "each pair averaged";
  EXPECT_FALSE(ResizeImageToBmpWic(Path("page.bmp"), Path("no/dir/out.bmp"), 2, 2));
  CoUninitialize();
  // Must come after CoUninitialize: the source is the one that succeeded above, so the only thing
  // that has changed for the worse is the missing COM apartment.
  EXPECT_FALSE(ResizeImageToBmpWic(Path("page.bmp"), Path("nocom.bmp"), 2, 2)) << "COM not initialised";
  EXPECT_FALSE(Exists("nocom.bmp"));
}

TEST_F(FileStepsTest, FindsTheBmpEncoder) {
  CLSID clsid{};
  EXPECT_EQ(FindBmpEncoder(&clsid), 0);
  EXPECT_EQ(clsid.Data1, 0x557CF400u);
  // A null target is answered with -1 and not written through, which keeps it apart from the 0 of
  // a found encoder.
  EXPECT_EQ(FindBmpEncoder(nullptr), -1);
}

// An 8-bit gray page: level(x, y) per pixel, rows padded to 4 bytes.
Bytes GrayPage(int32_t width, int32_t height, uint8_t (*level)(int32_t, int32_t), size_t cut = 0) {
  const uint32_t stride = bmptest::Stride(width, 8);
  Bytes rows(static_cast<size_t>(stride) * height, 0);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) rows[y * stride + x] = level(x, y);
  std::vector<uint32_t> palette(256);
  // The factor puts the same value in blue, green and red: entry 128 becomes 0x808080, so a
  // pixel's index is also its gray level.
  for (uint32_t i = 0; i < 256; ++i) palette[i] = i * 0x010101;
  Bytes file = bmptest::MakeBmp(width, height, 8, rows, palette);
  if (cut != 0) file.resize(file.size() - cut);
  return file;
}

TEST_F(FileStepsTest, DitherWritesOneBitRowsWithTheirPalette) {
  // Three vertical areas: black up to column 999, white up to 1999, then mid gray. The outer two
  // have a known result whatever the threshold; only the gray one depends on the dither matrix.
  bmptest::WriteFile(Linux("page_stage2.pcx"), GrayPage(2592, 20, [](int32_t x, int32_t) -> uint8_t {
                       return x < 1000 ? 0 : (x < 2000 ? 255 : 128);
                     }));
  // out goes in holding the source path and comes back with the extension replaced by .bmp1; the
  // same string serves as input and result.
  std::u16string out = Path("page_stage2.pcx");
  ASSERT_EQ(DitherToBilevelBmp(Path("page_stage2.pcx"), out), S_OK);
  EXPECT_EQ(out, Path("page_stage2.bmp1"));
  const Bytes file = bmptest::ReadFile(Linux("page_stage2.bmp1"));
  // 62 is 14 + 40 bytes of headers and two palette entries of 4 bytes. A row of 2592 pixels packs
  // into 324 bytes, a multiple of 4, so no padding is added.
  ASSERT_EQ(file.size(), 62u + 324 * 20);
  EXPECT_EQ(bmptest::Get32(file, 10), 62u);
  EXPECT_EQ(bmptest::Get32(file, 2), 62u + 324 * 20);
  EXPECT_EQ(file[28], 1);
  EXPECT_EQ(bmptest::Get32(file, 34), 324u * 20);
  EXPECT_EQ(bmptest::Get32(file, 54), 0xFFFFFFu) << "entry 0 white";
  EXPECT_EQ(bmptest::Get32(file, 58), 0u) << "entry 1 black";
  for (int32_t y = 0; y < 20; ++y) {
    const BYTE* row = &file[62 + 324 * y];
    EXPECT_EQ(row[0], 0xFF) << "level 0 is always black, row " << y;
    // Byte 200 holds pixels 1600 to 1607, inside the white area. Entry 0 is white, so white pixels
    // are 0 bits and black ones 1 bits.
    EXPECT_EQ(row[200], 0x00) << "level 255 is always white, row " << y;
  }
  // Level 128 against the first row of thresholds: black where the threshold is above it.
  const BYTE expected = 0b11100001;  // 230 219 210 19 12 6 55 168
  // Pixel 2000 is the top bit of byte 250 of the first stored row. Of the eight thresholds, the
  // first three and the last exceed 128, hence 111 0000 1.
  EXPECT_EQ(file[62 + 2000 / 8], expected);
}

TEST_F(FileStepsTest, DitherRowsTheFileDoesNotHoldAreWhite) {
  // Cuts 4 * 64 + 10 = 266 of the 640 pixel bytes. Rows 0 to 4 remain whole, row 5 keeps 54 bytes
  // and rows 6 to 9 are gone, yet the call must still succeed.
  bmptest::WriteFile(Linux("short.pcx"), GrayPage(64, 10, [](int32_t, int32_t) -> uint8_t { return 0; }, 64 * 4 + 10));
  std::u16string out = Path("short.pcx");
  ASSERT_EQ(DitherToBilevelBmp(Path("short.pcx"), out), S_OK);
  const Bytes file = bmptest::ReadFile(Linux("short.bmp1"));
  ASSERT_EQ(file.size(), 62u + 8 * 10);
  EXPECT_EQ(file[62 + 8 * 5], 0xFF) << "row 5, held: black";
  // 54 black pixels fill six bytes and the top six bits of the seventh: 11111100 = 0xFC.
  EXPECT_EQ(file[62 + 8 * 5 + 6], 0xFC) << "row 5 ends in the file's 54th byte; the rest of the row is white";
  EXPECT_EQ(file[62 + 8 * 5 + 7], 0x00);
  for (int32_t y = 6; y < 10; ++y) EXPECT_EQ(file[62 + 8 * y], 0x00) << "row " << y << " not in the file: white";
}

TEST_F(FileStepsTest, DitherRefusesWhatIsNotAnEightBitPage) {
  // Merely lacking rows is no ground for refusal, as the test above shows, so the huge height must
  // fail on its size: 8 pixels need 4 output bytes a row, and 0x7FFFFFFF rows come to about 8.6
  // GB, more than a 32-bit size field can hold.
  struct Case {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"24 bits", bmptest::MakeBmp(8, 2, 24, Bytes(48, 0))},
      {"empty", {}},
      {"zero width", [] {
         Bytes b = GrayPage(8, 2, [](int32_t, int32_t) -> uint8_t { return 9; });
         bmptest::Put32(b, 18, 0);
         return b;
       }()},
      {"huge height", [] {
         Bytes b = GrayPage(8, 2, [](int32_t, int32_t) -> uint8_t { return 9; });
         bmptest::Put32(b, 22, 0x7FFFFFFF);
         return b;
       }()},
  };
  for (const Case& c : cases) {
    bmptest::WriteFile(Linux("in.pcx"), c.bytes);
    std::u16string out = Path("in.pcx");
    EXPECT_EQ(DitherToBilevelBmp(Path("in.pcx"), out), ZU_E_FAX_FAILURE) << c.name;
    // On failure the path must still name the input; a caller that went on with a changed name
    // would look for a file that was not made.
    EXPECT_EQ(out, Path("in.pcx")) << c.name;
    EXPECT_FALSE(Exists("in.bmp1")) << c.name << ": no partial file";
  }
  std::u16string out = Path("x.pcx");
  EXPECT_EQ(DitherToBilevelBmp(Path("missing.pcx"), out), ZU_E_FAX_FAILURE);
}

TEST_F(FileStepsTest, PbmHeaderRemoval) {
  // P4, 2528 and 3300 each with a line feed: 13 bytes of header.
  Bytes pbm = {'P', '4', '\n', '2', '5', '2', '8', '\n', '3', '3', '0', '0', '\n'};
  Bytes raw(316ull * 3300);
  // 31 is odd, so the low byte runs through all 256 values before it repeats. Data taken from 13
  // bytes too early or too late would therefore differ.
  for (size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<uint8_t>(i * 31);
  pbm.insert(pbm.end(), raw.begin(), raw.end());
  bmptest::WriteFile(Linux("page_stage3.pbm"), pbm);
  std::u16string target;
  // The height comes before the width here, the reverse of EncodeRawFileToT6. The two give the raw
  // size: 2528 / 8 = 316 bytes a row, times 3300 rows = 1042800.
  ASSERT_EQ(RemovePBMHeader(Path("page_stage3.pbm"), target, 3300, 2528), S_OK);
  EXPECT_EQ(target, Path("page_stage3_Modified.pbm"));
  const Bytes modified = bmptest::ReadFile(Linux("page_stage3_Modified.pbm"));
  EXPECT_EQ(modified.size(), 1042800u);
  EXPECT_EQ(modified, raw);

  // A file of exactly the raw size is its own target; nothing is written.
  std::filesystem::remove(Linux("page_stage3_Modified.pbm"));
  bmptest::WriteFile(Linux("raw.pbm"), raw);
  ASSERT_EQ(RemovePBMHeader(Path("raw.pbm"), target, 3300, 2528), S_OK);
  EXPECT_EQ(target, Path("raw.pbm"));
  EXPECT_FALSE(Exists("raw_Modified.pbm"));

  target = u"unchanged";
  // One row more asks for 1043116 bytes, 316 more than the file has. The target was set beforehand
  // to show that failures leave it alone.
  EXPECT_EQ(RemovePBMHeader(Path("raw.pbm"), target, 3301, 2528), ZU_E_FAX_FAILURE) << "too small";
  EXPECT_EQ(RemovePBMHeader(Path("missing.pbm"), target, 1, 8), ZU_E_FAX_FAILURE);
  EXPECT_EQ(target, u"unchanged");
}

// Codes raw rows through the file function; the coded bytes.
Bytes CodeT6(FileStepsTest& t, const Bytes& raw, DWORD width, DWORD height, const std::string& name = "page") {
  bmptest::WriteFile(t.Linux(name + ".raw"), raw);
  if (!EncodeRawFileToT6(t.Path(name + ".raw"), t.Path(name + ".g4f"), width, height)) return {};
  return bmptest::ReadFile(t.Linux(name + ".g4f"));
}

// The T.6 end-of-facsimile block: two end-of-line codes of 12 bits, eleven zeros and a one each.
const std::string kEofb = "000000000001000000000001";

TEST_F(FileStepsTest, T6CodesAsTheRecommendationSays) {
  // All white: one vertical-mode "1" per row against the white reference, then the end-of-facsimile block.
  EXPECT_EQ(BitText(CodeT6(*this, Bytes(3, 0), 8, 3), 32), "111" + kEofb + "00000");
  // 3000 white pixels then 8 black: horizontal mode, the white run as 2560 + 384 + 56, the black run of 8.
  Bytes row(376, 0);
  // 375 white bytes are the 3000 white pixels, and byte 375 holds the 8 black ones.
  row[375] = 0xFF;
  // One literal per code word: horizontal mode, the make-up codes for 2560 and 384, the
  // terminating code for 56, then black 8. 2560 is the longest run with a code of its own, so
  // longer runs have to be split.
  const std::string horizontal = "001" "000000011111" "00110111" "01011001" "000101";
  const Bytes coded = CodeT6(*this, row, 3008, 1);
  EXPECT_EQ(BitText(coded, horizontal.size()), horizontal);
  // Every page ends with the block and at most seven zero bits.
  const std::string all = BitText(coded, coded.size() * 8);
  // The block ends in a one and only zeros may follow, so the last match is the real end even if
  // similar bits occurred earlier.
  const size_t end = all.rfind(kEofb);
  ASSERT_NE(end, std::string::npos);
  EXPECT_LT(all.size() - (end + kEofb.size()), 8u);
  EXPECT_EQ(all.find('1', end + kEofb.size()), std::string::npos);
}

TEST_F(FileStepsTest, T6PagesDecodeWithLibtiffEvenAtTheirWorst) {
  // The checkerboard makes the code outgrow its input. After a white row there are no colour
  // changes to refer to, so single pixels go in horizontal mode: 3 bits of mode, 6 for one white
  // and 3 for one black, 12 bits for two pixels. A 316-byte row can thus take about 1900 bytes,
  // which an output buffer must allow for.
  struct Case {
    const char* name;
    uint8_t (*pattern)(size_t byte, size_t row);
  } cases[] = {
      {"alternate pixels", [](size_t, size_t y) -> uint8_t { return y % 2 ? 0xAA : 0x55; }},
      {"checkerboard rows", [](size_t, size_t y) -> uint8_t { return y % 3 ? 0xAA : 0x00; }},
      {"noise", [](size_t x, size_t y) -> uint8_t { return static_cast<uint8_t>((x * 2654435761u) ^ (y * 40503u) >> 3); }},
      {"black", [](size_t, size_t) -> uint8_t { return 0xFF; }},
  };
  const DWORD width = 2528, height = 64;
  for (const Case& c : cases) {
    Bytes raw(width / 8 * height);
    for (size_t y = 0; y < height; ++y)
      for (size_t x = 0; x < width / 8; ++x) raw[y * (width / 8) + x] = c.pattern(x, y);
    const Bytes coded = CodeT6(*this, raw, width, height);
    ASSERT_FALSE(coded.empty()) << c.name;
    // libtiff is an independent decoder, so a wrong code table cannot cancel itself out as it
    // might in a round trip through the same tables.
    const faxtest::DecodeResult decoded = faxtest::DecodeWithLibtiff(coded, faxtest::Coding::kMMR, width, height);
    EXPECT_TRUE(decoded.ok) << c.name << ": " << decoded.diagnostics;
    EXPECT_EQ(decoded.rows, raw) << c.name;
  }
}

TEST_F(FileStepsTest, T6CodingsOnTwoThreadsNeverMeet) {
  const DWORD width = 1728, height = 200;
  Bytes a(width / 8 * height), b(width / 8 * height, 0);
  // One page is dense and the other mostly white with four black pixels in every 17th byte, so the
  // two codings differ and mixed state would show in the bytes.
  for (size_t i = 0; i < a.size(); ++i) a[i] = static_cast<uint8_t>(i * 7 + (i >> 5));
  for (size_t i = 0; i < b.size(); i += 17) b[i] = 0xF0;
  const Bytes aAlone = CodeT6(*this, a, width, height, "a0");
  const Bytes bAlone = CodeT6(*this, b, width, height, "b0");
  // Empty is CodeT6's sign of failure; without this check two failed codings would compare equal
  // and pass.
  ASSERT_FALSE(aAlone.empty());
  for (int round = 0; round < 5; ++round) {
    Bytes aThere, bThere;
    // Each coding has its own file names, so the threads share nothing but the directory and
    // whatever state the coder keeps. The results are written through references and may be read
    // only after both joins.
    std::thread ta([&] { aThere = CodeT6(*this, a, width, height, "a" + std::to_string(round + 1)); });
    std::thread tb([&] { bThere = CodeT6(*this, b, width, height, "b" + std::to_string(round + 1)); });
    ta.join();
    tb.join();
    EXPECT_EQ(aThere, aAlone) << "round " << round;
    EXPECT_EQ(bThere, bAlone) << "round " << round;
  }
}

TEST_F(FileStepsTest, T6RefusesWhatItDoesNotHandle) {
  // Zero width over an empty file wants 0 bytes and has 0, so a length check alone would accept
  // it. 1728 by 2 needs 432 bytes and finds 100. The gigantic width is a multiple of 8, so only
  // the size can stop it: just under 2^61 bytes, far beyond 32-bit arithmetic.
  struct Case {
    const char* name;
    size_t bytes;
    DWORD width, height;
  } cases[] = {
      {"width not a multiple of 8", 100, 12, 4},
      {"zero width", 0, 0, 4},
      {"zero height", 8, 8, 0},
      {"input shorter than the rows", 100, 1728, 2},
      {"gigantic", 10, 0xFFFFFFF8, 0xFFFFFFFF},
  };
  for (const Case& c : cases) {
    bmptest::WriteFile(Linux("in.raw"), Bytes(c.bytes, 0));
    EXPECT_FALSE(EncodeRawFileToT6(Path("in.raw"), Path("out.g4f"), c.width, c.height)) << c.name;
    EXPECT_FALSE(Exists("out.g4f")) << c.name << ": nothing left behind";
  }
  EXPECT_FALSE(EncodeRawFileToT6(Path("missing.raw"), Path("out.g4f"), 8, 1));
}

}  // namespace
}  // namespace ZuFax
