// Every pipe type at every resolution value on letter, A4 and legal pages, through the real steps (the GDI+
// scaler included), checked by peers nobody here wrote: libtiff decodes the MH and T.6 pages, djpeg the colour
// pages.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "printpath/faxmanager/ConversionErrors.h"
#include "printpath/testing/ConversionFixtures.h"
#include "printpath/faxmanager/tests/ConversionMatrix.h"
#include "printpath/testing/LibtiffFax.h"

namespace ZuFaxTest {
namespace {

using namespace ZuFax;

// Lets the real header transform tell how many rows its header takes, so that the tests hold no
// figure of their own. The record is copied and made 1 bit, one component and 1000 rows high,
// since DefaultInputInfo leaves the height at -1. Slot 0 carries the address of info as an integer
// and the remaining slots are zero, so info has to outlive the call.
DWORD HeaderRows(const ZuImagePipeline::HeaderInfo& info, const ZuImagePipeline::ImageInfo& at) {
  ZuImagePipeline::CHeaderTransform header;
  ZuImagePipeline::ImageInfo in = at;
  in.m_lBitsPerPixel = 1;
  in.m_lComponents = 1;
  in.m_lHeight = 1000;
  ULONGLONG slots[ZuImagePipeline::kParameterSlots] = {reinterpret_cast<UINT_PTR>(&info)};
  ZuImagePipeline::ImageInfo inInfo, outInfo;
  DWORD consumed = 0, next = 0;
  header.SetInputImageInfo(in);
  header.SetParameters(slots);
  header.Start(0, nullptr, &consumed, &next, &inInfo, &outInfo);
  return header.HeaderRows();
}

// Decodes the stream twice to pin the row count from both sides: it must decode at exactly this
// many rows and must fail at one more. The first decode alone would not show that the stream holds
// further rows.
void ExpectFaxPage(const std::string& path, faxtest::Coding coding, uint32_t width, uint32_t rows) {
  const Bytes stream = ReadBytes(path);
  ASSERT_FALSE(stream.empty()) << path;
  const faxtest::DecodeResult exact = faxtest::DecodeWithLibtiff(stream, coding, width, rows);
  EXPECT_TRUE(exact.ok) << faxtest::CodingName(coding) << " " << width << " x " << rows << ": " << exact.diagnostics;
  EXPECT_FALSE(faxtest::DecodeWithLibtiff(stream, coding, width, rows + 1).ok) << "more rows than " << rows;
}

// djpeg decodes the page without a warning into a PPM of that size.
void ExpectJpegPage(const std::string& path, int width, int height) {
  // Both outputs land beside the page in the job folder, so a folder listing taken after this call
  // would include them.
  const std::string ppm = path + ".ppm", err = path + ".err";
  const int rc = std::system(("djpeg -pnm '" + path + "' > '" + ppm + "' 2> '" + err + "'").c_str());
  const Bytes messages = ReadBytes(err);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(std::string(messages.begin(), messages.end()), "") << "djpeg warns";
  const Bytes image = ReadBytes(ppm);
  char magic[3] = {};
  int w = 0, h = 0;
  ASSERT_GT(image.size(), 16u);
  std::sscanf(reinterpret_cast<const char*>(image.data()), "%2s %d %d", magic, &w, &h);
  EXPECT_EQ(std::string(magic), "P6");
  EXPECT_EQ(w, width);
  EXPECT_EQ(h, height);
}

class PageConversionMatrix : public ConversionTest, public ::testing::WithParamInterface<MatrixCase> {};

TEST_P(PageConversionMatrix, PageFilesHaveTheDevicesSize) {
  const MatrixCase& c = GetParam();
  const bool bSoap = c.line == Line::kSoapLaser;
  SetUpQueue(c.line != Line::kInkjet, c.line == Line::kBeamstead ? u"Beamstead" : u"", bSoap ? u"1" : nullptr);
  const auto [capturedWidth, capturedHeight] = CapturedSize(c.resolution, c.media);
  auto pConverter = std::make_unique<CFaxPageConverter>();
  // The store takes ownership of the converter. This plain pointer stays usable for reading the
  // header info only while the store lives.
  CFaxPageConverter* converter = pConverter.get();
  CFaxImagePipe store(std::move(pConverter));
  CCorvoAiOPageInfo page = Page(c.pipe, c.resolution, c.media, capturedWidth, capturedHeight);
  store.AddFaxPage(page);
  ASSERT_EQ(S_OK, store.ConvertSourceFaxPages(kQueue, u"Corvo Office", u"+1 555 0100"));
  // Overwrites the captured record with the converted one, so the file name and sizes checked
  // below are the conversion's results and not the values put in.
  ASSERT_EQ(S_OK, store.GetFaxPage(1, page));

  const PageSize size = TargetPageSize(c.resolution, c.media, bSoap);
  // The record, whose size the page configuration declares, gives the size of the page the file codes.
  DWORD codedRows = size.nHeight;
  const std::string file = Linux(page.m_strFileName);
  const ZuImagePipeline::ImageInfo at = DefaultInputInfo(c.pipe, c.resolution, 1);
  const std::u16string pipe = c.pipe;
  if (pipe == kPipeQdBW || pipe == kPipeQdGray) {
    EXPECT_EQ(NameOf(page.m_strFileName), "CL2PG001_stage3.mh");
    // The expected total is one less than the sum: a 50-row header on a 3300-row page would give
    // 3349 rows.
    DWORD rows = HeaderRows(converter->HeaderInfo(), at) + size.nHeight - 1;
    // Resolution 1 is 200 dpi across but 100 down, while the target size still counts 200-dpi
    // rows, so the black and white page is coded with half of them.
    if (pipe == kPipeQdBW && c.resolution == 1) {
      // Halved: which end of an odd count the scaler keeps is its own affair.
      const Bytes stream = ReadBytes(file);
      // For 2249 rows this tries 1125 first and falls back to 1124. An even count gives the same
      // number both ways. ExpectFaxPage then checks the chosen count in full.
      rows = faxtest::DecodeWithLibtiff(stream, faxtest::Coding::kMH, size.nWidth, (rows + 1) / 2).ok ? (rows + 1) / 2
                                                                                                       : rows / 2;
    }
    ExpectFaxPage(file, faxtest::Coding::kMH, size.nWidth, rows);
    codedRows = rows;
  } else if (pipe == kPipeQdColor) {
    EXPECT_EQ(NameOf(page.m_strFileName), "CL2PG001_stage3.jpg");
    codedRows = HeaderRows(converter->HeaderInfo(), at) + size.nHeight - 1;
    ExpectJpegPage(file, static_cast<int>(size.nWidth), static_cast<int>(codedRows));
  } else if (bSoap) {
    EXPECT_EQ(NameOf(page.m_strFileName), "CL2PG001_stage3.g4f");
    ExpectFaxPage(file, faxtest::Coding::kMMR, size.nWidth, size.nHeight);
    if (pipe == kPipeLaserBW) {
      // One bit a pixel and no padding, as the target widths are multiples of 8: 2528 x 3300 gives
      // 316 * 3300 = 1042800 bytes.
      EXPECT_EQ(ReadBytes(m_folder + "/CL2PG001_stage3_Modified.pbm").size(), size_t{size.nWidth} / 8 * size.nHeight)
          << "the header-less rows";
    }
  } else {
    EXPECT_EQ(NameOf(page.m_strFileName), "CL2PG001_stage3.pbm");
    // Only the black and white pipe's file starts with a PBM header. For 2592 x 3300 that is 13
    // bytes before 324 * 3300 = 1069200 bytes of rows.
    const std::string header =
        pipe == kPipeLaserBW ? "P4\n" + std::to_string(size.nWidth) + "\n" + std::to_string(size.nHeight) + "\n" : "";
    EXPECT_EQ(ReadBytes(file).size(), header.size() + size_t{size.nWidth} / 8 * size.nHeight);
    EXPECT_EQ(FolderFiles(), std::set<std::string>{"CL2PG001_stage3.pbm"}) << "no T.6 stage, no job files kept";
  }
  EXPECT_EQ(page.m_nWidth, size.nWidth);
  // The record's height has to include the header rows on the pipes that add them, so it is
  // compared with the coded rows and not with the target height.
  EXPECT_EQ(page.m_nHeight, codedRows);
}

INSTANTIATE_TEST_SUITE_P(AllPipes, PageConversionMatrix, ::testing::ValuesIn(Matrix()), ParamName);

}  // namespace
}  // namespace ZuFaxTest
