// The streamed stage-1 page against the steps it stands for (the width adjustment and the two resize passes on
// the page in memory), read in pieces of every kind, and its failures.
#include "printpath/faxmanager/StageOnePage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "platform/base/WinError.h"
#include "platform/file/PathMap.h"
#include "platform/testing/BmpFixture.h"
#include "platform/testing/TestRoot.h"
#include "printpath/faxmanager/ImageFileHelpers.h"
#include "printpath/faxmanager/PageBitmap.h"

namespace ZuFax {
namespace {

using bmptest::Bytes;

class StageOnePageTest : public ::testing::Test {
 public:
  void SetUp() override { m_dir = zu::testing::MakeTempDir("stage1"); }
  std::string Linux(const std::string& name) const { return m_dir + "/" + name; }
  std::u16string Path(const std::string& name) const { return zu::ToWindowsPath(Linux(name)); }
  std::string m_dir;
};

Bytes AsBytes(const CPageImage& image) { return Bytes(image.Data(), image.Data() + image.Size()); }

// What the steps give one by one.
Bytes StepByStep(const std::u16string& wsSource, DWORD nWidth, DWORD nHeight) {
  CPageImage image, x, y;
  DWORD h = 0, w = 0;
  if (AdjustTheBmpRasterPage(0, wsSource, image, h, w) != S_OK) return {};
  if (!ResizePageImage(image, x, nWidth, kKeepSize) || !ResizePageImage(x, y, kKeepSize, nHeight)) return {};
  return AsBytes(y);
}

// The whole streamed page, read in pieces of the given sizes in turn.
Bytes ReadInPieces(const CPageImage& image, std::initializer_list<size_t> sizes) {
  Bytes out;
  std::vector<BYTE> scratch(70000);
  for (size_t turn = 0; out.size() < image.Size(); ++turn) {
    const size_t cb = *(sizes.begin() + turn % sizes.size());
    const BYTE* pb = nullptr;
    size_t got = 0;
    if (!image.Read(out.size(), scratch.data(), cb, &pb, &got) || got == 0 || got > cb) return {};
    out.insert(out.end(), pb, pb + got);
  }
  return out;
}

// Page widths below, at and above the stage-1 width; the fine, 300-dpi, A4 and laser sizes, scaled down in height;
// a top-down page.
TEST_F(StageOnePageTest, GivesTheBytesOfTheStepsWhateverPiecesAreRead) {
  struct Case {
    int32_t sw, sh;
    DWORD dw, dh;
    bool topDown = false;
  } cases[] = {{2550, 42, 1728, 28},  {2592, 42, 1728, 28}, {2700, 33, 1728, 22}, {2550, 42, 2592, 42},
               {2550, 40, 1728, 27},  {2550, 30, 2528, 30}, {2550, 20, 1728, 31}, {2551, 42, 1728, 28, true},
               {2592, 3, 2592, 3}};
  for (const Case& c : cases) {
    const std::string name = std::to_string(c.sw) + "x" + std::to_string(c.sh) + " to " + std::to_string(c.dw) +
                             "x" + std::to_string(c.dh) + (c.topDown ? " top-down" : "");
    const auto rows = bmptest::Rows24(c.sw, c.sh, [](int32_t x, int32_t y) {
      return (y / 5) % 3 == 0 ? 0xFFFFFFu : static_cast<uint32_t>((x * 2654435761u) ^ (y * 40503u)) & 0xFFFFFFu;
    });
    Bytes page = bmptest::MakeBmp(c.sw, c.sh, 24, rows);
    if (c.topDown) {
      const int32_t negative = -c.sh;
      std::memcpy(page.data() + 22, &negative, 4);
    }
    bmptest::WriteFile(Linux("page.bmp"), page);
    const Bytes expected = StepByStep(Path("page.bmp"), c.dw, c.dh);
    ASSERT_FALSE(expected.empty()) << name;
    CPageImage streamed;
    ASSERT_TRUE(OpenStageOnePage(Path("page.bmp"), c.dw, c.dh, streamed)) << name;
    EXPECT_TRUE(streamed.Streamed());
    EXPECT_EQ(streamed.Size(), expected.size()) << name;
    // Chunks as the chain pump asks for them, pieces that end inside the headers and rows, and more than a band.
    EXPECT_EQ(ReadInPieces(streamed, {16384}), expected) << name;
    EXPECT_EQ(ReadInPieces(streamed, {7, 50, 1, 3, 5185, 999}), expected) << name;
    EXPECT_EQ(ReadInPieces(streamed, {65536}), expected) << name;
    // Back to the start after the end, then past the end.
    std::vector<BYTE> scratch(100);
    const BYTE* pb = nullptr;
    size_t got = 0;
    ASSERT_TRUE(streamed.Read(0, scratch.data(), 100, &pb, &got));
    EXPECT_EQ(Bytes(pb, pb + got), Bytes(expected.begin(), expected.begin() + 100)) << name;
    ASSERT_TRUE(streamed.Read(expected.size(), scratch.data(), 100, &pb, &got));
    EXPECT_EQ(got, 0u);
    // Written out, the streamed page is the file the steps would have left.
    ASSERT_TRUE(streamed.WriteToFile(Path("written.bmp"))) << name;
    EXPECT_EQ(bmptest::ReadFile(Linux("written.bmp")), expected) << name;
  }
}

TEST_F(StageOnePageTest, RefusesWhatIsNotAPageAndFailsReadsOfASourceCutShort) {
  const auto rows = bmptest::Rows24(2550, 60, [](int32_t x, int32_t y) { return static_cast<uint32_t>(x * y); });
  const Bytes page = bmptest::MakeBmp(2550, 60, 24, rows);
  bmptest::WriteFile(Linux("page.bmp"), page);
  Bytes eightBits = page;
  eightBits[28] = 8;
  bmptest::WriteFile(Linux("eight.bmp"), eightBits);
  bmptest::WriteFile(Linux("short.bmp"), Bytes(page.begin(), page.begin() + 40000));
  struct Case {
    const char* name;
    const char* file;
    DWORD dw, dh;
  } refused[] = {{"missing", "missing.bmp", 1728, 40}, {"8 bits", "eight.bmp", 1728, 40},
                 {"rows beyond the file", "short.bmp", 1728, 40}, {"zero width", "page.bmp", 0, 40},
                 {"too high", "page.bmp", 1728, 70000}};
  for (const Case& c : refused) {
    CPageImage image;
    EXPECT_FALSE(OpenStageOnePage(Path(c.file), c.dw, c.dh, image)) << c.name;
    EXPECT_TRUE(image.Empty()) << c.name;
  }

  CPageImage streamed;
  ASSERT_TRUE(OpenStageOnePage(Path("page.bmp"), 1728, 40, streamed));
  std::filesystem::resize_file(Linux("page.bmp"), 54 + 7652 * 20);
  std::vector<BYTE> scratch(16384);
  const BYTE* pb = nullptr;
  size_t got = 0;
  bool failed = false;
  for (size_t at = 0; at < streamed.Size() && !failed; at += got) failed = !streamed.Read(at, scratch.data(), 16384, &pb, &got);
  EXPECT_TRUE(failed) << "rows past the cut cannot be made";
  EXPECT_FALSE(streamed.WriteToFile(Path("out.bmp")));
  EXPECT_FALSE(std::filesystem::exists(Linux("out.bmp"))) << "no page cut short is left";
}

}  // namespace
}  // namespace ZuFax
