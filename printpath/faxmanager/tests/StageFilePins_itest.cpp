// Every stage file of the conversion matrix (pipe types x resolution values x media x device lines), kept in the
// job folder, pinned by its MD5: a change in how a stage computes must not change a byte it writes. Each case
// lists its files and sums; the pins were taken from the first implementation of every stage.
//
// To take new pins after a deliberate change of the output, run the executable with ZU_STAGE_PINS_OUT=<file>: it
// appends one table line per stage file, ready for StageFilePins.inc.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>

#include "foundation/utils/MD5.h"
#include "printpath/testing/ConversionFixtures.h"
#include "printpath/faxmanager/tests/ConversionMatrix.h"

namespace ZuFaxTest {
namespace {

using namespace ZuFax;

struct Pin {
  const char* caseName;
  const char* file;
  const char* md5;
};

const Pin kPins[] = {
#include "printpath/faxmanager/tests/StageFilePins.inc"
};

// The captured page: lines of dark text-like bars across the top half, and below them colour ramps, a noise
// patch and a gray ramp, so that many tones, dither levels and colour-transform entries are reached and a changed
// weight shows.
Bytes PhotoAndTextPage(int32_t width, int32_t height) {
  const uint32_t stride = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
  Bytes b = BmpHeader(width, height, 24, stride * static_cast<uint32_t>(height));
  b.resize(54 + size_t{stride} * height, 0xFF);
  uint32_t noise = 12345;
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = b.data() + 54 + size_t{stride} * y;
    for (int32_t x = 0; x < width; ++x) {
      uint8_t* px = row + 3 * x;  // blue, green, red
      if (y < height / 2) {
        const bool line = (y / 17) % 3 == 0 && (x / 11) % 5 != 4 && x > width / 16 && x < width - width / 16;
        if (line) px[0] = px[1] = px[2] = static_cast<uint8_t>((x * 7 + y) % 40);
      } else if (x < width / 2) {
        px[0] = static_cast<uint8_t>(255 * x / (width / 2));
        px[1] = static_cast<uint8_t>(255 * (y - height / 2) / (height - height / 2));
        px[2] = static_cast<uint8_t>(255 - px[0] / 2 - px[1] / 3);
      } else if (y < 3 * height / 4) {
        noise = noise * 1103515245u + 12345u;
        px[0] = static_cast<uint8_t>(noise >> 24);
        px[1] = static_cast<uint8_t>(noise >> 16);
        px[2] = static_cast<uint8_t>((x + y) & 0xFF);
      } else {
        px[0] = px[1] = px[2] = static_cast<uint8_t>(256 * (x - width / 2) / (width - width / 2));
      }
    }
  }
  return b;
}

std::string Md5Of(const std::string& path) {
  const Bytes bytes = ReadBytes(path);
  ZuUtils::MD5 md5;
  md5.Update(bytes.data(), static_cast<UINT>(bytes.size()));
  md5.Finalize();
  return md5.HexDigestA();
}

class StageFilePins : public ConversionTest, public ::testing::WithParamInterface<MatrixCase> {};

TEST_P(StageFilePins, EveryStageFileKeepsItsBytes) {
  const MatrixCase& c = GetParam();
  const std::string name = CaseName(c);
  // Job files kept on every line, so that every stage file stays in the folder.
  SetUpQueue(c.line != Line::kInkjet, c.line == Line::kBeamstead ? u"Beamstead" : u"", u"1");
  const auto [width, height] = CapturedSize(c.resolution, c.media);
  // Page number 2: the first page's header line carries the clock's date.
  CCorvoAiOPageInfo page = Page(c.pipe, c.resolution, c.media, 8, 8, 2);
  WriteBytes(Linux(page.m_strFileName), PhotoAndTextPage(width, height));
  CFaxImagePipe store(std::make_unique<CFaxPageConverter>());
  store.AddFaxPage(page);
  ASSERT_EQ(S_OK, store.ConvertSourceFaxPages(kQueue, u"Corvo Office", u"+1 555 0100"));

  std::map<std::string, std::string> got;
  for (const std::string& file : FolderFiles()) got[file] = Md5Of(m_folder + "/" + file);
  std::map<std::string, std::string> pinned;
  for (const Pin& pin : kPins)
    if (name == pin.caseName) pinned[pin.file] = pin.md5;

  if (const char* out = std::getenv("ZU_STAGE_PINS_OUT")) {
    if (std::FILE* f = std::fopen(out, "a")) {
      for (const auto& [file, md5] : got) std::fprintf(f, "{\"%s\", \"%s\", \"%s\"},\n", name.c_str(), file.c_str(), md5.c_str());
      std::fclose(f);
    }
  }
  std::string listing;
  for (const auto& [file, md5] : got) listing += "  " + md5 + "  " + file + "\n";
  std::printf("%s\n%s", name.c_str(), listing.c_str());
  EXPECT_FALSE(pinned.empty()) << name << ": no pins";
  EXPECT_EQ(got, pinned) << name << ":\n" << listing;
}

// Without kept job files the stages hand the page on in memory: what stays in the folder (the page file, and on
// the SOAP laser line the header-less page) has the bytes of the kept conversion, and no stage-1 file was left.
TEST_P(StageFilePins, WithoutKeptFilesThePagesFilesKeepTheirBytes) {
  const MatrixCase& c = GetParam();
  const std::string name = CaseName(c);
  SetUpQueue(c.line != Line::kInkjet, c.line == Line::kBeamstead ? u"Beamstead" : u"", u"0");
  const auto [width, height] = CapturedSize(c.resolution, c.media);
  CCorvoAiOPageInfo page = Page(c.pipe, c.resolution, c.media, 8, 8, 2);
  WriteBytes(Linux(page.m_strFileName), PhotoAndTextPage(width, height));
  CFaxImagePipe store(std::make_unique<CFaxPageConverter>());
  store.AddFaxPage(page);
  ASSERT_EQ(S_OK, store.ConvertSourceFaxPages(kQueue, u"Corvo Office", u"+1 555 0100"));
  ASSERT_TRUE(SUCCEEDED(store.GetFaxPage(1, page)));

  std::map<std::string, std::string> pinned;
  for (const Pin& pin : kPins)
    if (name == pin.caseName) pinned[pin.file] = pin.md5;
  const std::set<std::string> files = FolderFiles();
  EXPECT_EQ(files.count(NameOf(page.m_strFileName)), 1u) << name << ": the record's file";
  EXPECT_EQ(files.count("CL2PG001.bmp"), 0u) << name << ": the source is deleted";
  for (const std::string& file : files) {
    EXPECT_EQ(file.find("_stage1"), std::string::npos) << name << ": " << file << " left";
    ASSERT_EQ(pinned.count(file), 1u) << name << ": " << file << " is not a stage file";
    EXPECT_EQ(Md5Of(m_folder + "/" + file), pinned[file]) << name << ": " << file;
  }
}

INSTANTIATE_TEST_SUITE_P(AllPipes, StageFilePins, ::testing::ValuesIn(Matrix()), ParamName);

}  // namespace
}  // namespace ZuFaxTest
