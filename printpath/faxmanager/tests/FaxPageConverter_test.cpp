/*
 * Runs whole fax conversions on bitmaps in a job folder and checks what comes out: the store's
 * records, the files left behind and the coded rows, decoded again with libtiff. Run puts
 * recording test steps into a converter and the converter into a store, adds the pages and
 * converts them; Record, FolderFiles and m_pSteps then show the result. The queue must be set up
 * before Run, and a test that converts several times takes a new folder and page counter or
 * removes the old page file. Expected heights are taken from the header transform through
 * HeaderRows.
 */
#include "printpath/faxmanager/FaxPageConverter.h"

#include <gtest/gtest.h>

#include "printpath/faxmanager/ConversionErrors.h"
#include "printpath/testing/ConversionFixtures.h"
#include "printpath/imagepipeline/BitmapDecodeTransform.h"
#include "printpath/imagepipeline/ChainPump.h"
#include "printpath/imagepipeline/ChangeBitsPerPixelTransform.h"
#include "printpath/imagepipeline/PCXEncodeTransform.h"
#include "printpath/testing/LibtiffFax.h"

namespace ZuFaxTest {
namespace {

using namespace ZuFax;
using ZuImagePipeline::kOneDpi;

// The rows the header transform puts above a page of that width at those resolutions.
DWORD HeaderRows(const ZuImagePipeline::HeaderInfo& info, LONG lWidth, LONG lXDpi, LONG lYDpi) {
  // Starts a header transform on a made-up page and asks it for its row count, without feeding it
  // any image data. The page height of 1000 is just a filler; callers choose the width and the
  // resolutions.
  ZuImagePipeline::CHeaderTransform header;
  ZuImagePipeline::ImageInfo in;
  in.m_lWidth = lWidth;
  in.m_lBitsPerPixel = 1;
  in.m_lComponents = 1;
  // Resolutions are passed in units of kOneDpi, so the plain dpi figure has to be multiplied.
  in.m_lXResolution = lXDpi * kOneDpi;
  in.m_lYResolution = lYDpi * kOneDpi;
  in.m_lHeight = 1000;
  // The first slot carries the address of the header record as a number and the rest are zero. The
  // record must therefore stay alive until the transform has finished with it.
  ULONGLONG slots[ZuImagePipeline::kParameterSlots] = {reinterpret_cast<UINT_PTR>(&info)};
  ZuImagePipeline::ImageInfo inInfo, outInfo;
  DWORD consumed = 0, next = 0;
  // The input format goes in first, then the parameters, then Start. Start returns a set of flags,
  // so it is tested for the done bit and not compared for equality. Any failure gives 0 rows.
  if (header.SetInputImageInfo(in) != ZuImagePipeline::kStatusDone ||
      header.SetParameters(slots) != ZuImagePipeline::kStatusDone ||
      !(header.Start(0, nullptr, &consumed, &next, &inInfo, &outInfo) & ZuImagePipeline::kStatusDone))
    return 0;
  return header.HeaderRows();
}

// Decodes a fax page with libtiff and checks that it holds exactly `rows` rows: they decode without a word from
// libtiff, one row more does not.
void ExpectFaxRows(const std::string& path, faxtest::Coding coding, uint32_t width, uint32_t rows,
                   const std::string& what) {
  const Bytes stream = ReadBytes(path);
  ASSERT_FALSE(stream.empty()) << what << ": no page file " << path;
  const faxtest::DecodeResult exact = faxtest::DecodeWithLibtiff(stream, coding, width, rows);
  EXPECT_TRUE(exact.ok) << what << ": " << width << " x " << rows << ": " << exact.diagnostics;
  // Asking for one row more must fail; without this a page with surplus rows would pass the exact
  // decode above.
  EXPECT_FALSE(faxtest::DecodeWithLibtiff(stream, coding, width, rows + 1).ok) << what << ": more than " << rows;
  if (exact.ok) {
    // The fixture's black bar lies across the top eighth of the page, white below it down to the middle; the
    // gray pages' dither leaves white dots in it (the black is lightened first).
    const size_t cbRow = (width + 7) / 8;
    // Gives the share of set bits, which are black, in the middle quarter of a row, clear of the
    // side margins. For 1728 pixels a row has 216 bytes, and bytes 81 to 134 are counted, 432
    // pixels in all.
    auto blackShare = [&](uint32_t row) {
      const uint8_t* p = exact.rows.data() + cbRow * row;
      size_t black = 0;
      for (size_t i = cbRow * 3 / 8; i < cbRow * 5 / 8; ++i) black += static_cast<size_t>(__builtin_popcount(p[i]));
      return double(black) / double((cbRow * 5 / 8 - cbRow * 3 / 8) * 8);
    };
    // The two sample rows lie inside the bar and well below it: of 3300 rows, 206 is within the
    // top eighth, which ends at about 412, and 825 is in the white. A page turned upside down or
    // left blank fails here.
    EXPECT_GT(blackShare(rows / 16), 0.5) << what << ": the top bar is missing";
    EXPECT_LT(blackShare(rows / 4), 0.05) << what << ": black below the top bar";
  }
}

// Holds the objects of the latest Run and the switches that make single steps fail. The store owns
// the converter and the converter owns the steps, so the two raw pointers are good until the next
// Run replaces the store.
class FaxPageConverterTest : public ConversionTest {
 protected:
  // Converts the pages with the converter over recording steps.
  HRESULT Run(std::vector<CCorvoAiOPageInfo> pages, bool bRealScaler = false) {
    auto pSteps = std::make_unique<CTestSteps>(bRealScaler);
    // Kept before the move, so that the tests can still read the recorded calls after the
    // converter has taken ownership.
    m_pSteps = pSteps.get();
    for (CTestSteps* p : {m_pSteps}) {
      // The switches are copied here, so a test must set them before it calls Run.
      p->bStreamStageOne = m_bStream;
      p->bCutSourceWhenStreamed = m_bCutSource;
      p->bFailWidthPass = m_bFailWidthPass;
      p->bFailRemoveHeader = m_bFailRemoveHeader;
      p->bFailT6 = m_bFailT6;
    }
    auto pConverter = std::make_unique<CFaxPageConverter>(std::move(pSteps));
    m_pConverter = pConverter.get();
    m_pStore = std::make_unique<CFaxImagePipe>(std::move(pConverter));
    // The store numbers pages from 1 in this order, which is why the first page is read back as
    // Record(1).
    for (CCorvoAiOPageInfo& page : pages) m_pStore->AddFaxPage(page);
    return m_pStore->ConvertSourceFaxPages(kQueue, u"Corvo Office", u"+1 555 0100");
  }

  CCorvoAiOPageInfo Record(DWORD nPageID) const {
    CCorvoAiOPageInfo page;
    EXPECT_EQ(S_OK, m_pStore->GetFaxPage(nPageID, page));
    return page;
  }

  std::unique_ptr<CFaxImagePipe> m_pStore;
  CFaxPageConverter* m_pConverter = nullptr;
  CTestSteps* m_pSteps = nullptr;
  bool m_bFailWidthPass = false, m_bFailRemoveHeader = false, m_bFailT6 = false;
  bool m_bStream = false, m_bCutSource = false;
};

TEST_F(FaxPageConverterTest, AStoreWithoutPagesFailsAndWritesNothing) {
  SetUpQueue();
  // The converter is called directly here, with a store that has no conversion of its own, so the
  // failure is the converter's answer to the missing pages.
  CFaxPageConverter converter;
  CFaxImagePipe store;
  EXPECT_EQ(ZU_E_FAX_FAILURE, converter.ConvertSourceFaxPages(store, kQueue, u"", u""));
  EXPECT_TRUE(FolderFiles().empty());
}

TEST_F(FaxPageConverterTest, MonochromePageIsHalvedAfterItsHeaderAtStandardResolutionOnly) {
  SetUpQueue();
  struct Case {
    DWORD nResolution;
    LONG lYDpi;
    bool bHalved;
  } cases[] = {{1, 100, true}, {2, 200, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE("resolution value " + std::to_string(c.nResolution));
    // The folder is shared by both cases and the page counter runs on, so the second page file is
    // named with 2.
    ASSERT_EQ(S_OK, Run({Page(kPipeQdBW, c.nResolution, kMediaLetter, 1700, 2200)}));
    const CCorvoAiOPageInfo page = Record(1);
    EXPECT_EQ(page.m_nWidth, 1728u);
    EXPECT_EQ(NameOf(page.m_strFileName), "CL2PG00" + std::to_string(m_nPages) + "_stage3.mh");
    EXPECT_EQ(FolderFiles(), std::set<std::string>{NameOf(page.m_strFileName)}) << "stage files are deleted";
    // The header is measured at the final width of 1728, because the page has been narrowed from
    // 1700-pixel source scale before the header goes on.
    const DWORD L = HeaderRows(m_pConverter->HeaderInfo(), 1728, 200, c.lYDpi);
    ASSERT_GT(L, 0u);
    // The coded page has one row fewer than header and page together. With a header of 30 rows
    // that makes 2229, and halving gives 1114 or 1115.
    const DWORD rows = L + 2200 - 1;
    // The halving scaler keeps every other row; which of an odd count's ends it keeps is its own affair.
    const std::vector<DWORD> expected = c.bHalved ? std::vector<DWORD>{rows / 2, (rows + 1) / 2} : std::vector{rows};
    EXPECT_NE(std::find(expected.begin(), expected.end(), page.m_nHeight), expected.end())
        << "the record declares " << page.m_nHeight << " rows, not " << (c.bHalved ? "half of " : "") << rows;
    // What the record declares is what the page holds.
    ExpectFaxRows(Linux(page.m_strFileName), faxtest::Coding::kMH, 1728, page.m_nHeight, "MH page");
    // Clears the folder for the next case, whose file check expects a single file.
    std::filesystem::remove(Linux(page.m_strFileName));
  }
}

TEST_F(FaxPageConverterTest, GrayPageIsDitheredAndKeepsEveryRow) {
  SetUpQueue();
  ASSERT_EQ(S_OK, Run({Page(kPipeQdGray, 1, kMediaA4, 1654, 2339)}));
  const CCorvoAiOPageInfo page = Record(1);
  EXPECT_EQ(NameOf(page.m_strFileName), "CL2PG001_stage3.mh");
  EXPECT_EQ(FolderFiles(), std::set<std::string>{"CL2PG001_stage3.mh"});
  // The vertical resolution is 100 dpi as in the halved monochrome case, but a gray page keeps all
  // its L + 2338 rows.
  const DWORD L = HeaderRows(m_pConverter->HeaderInfo(), 1728, 200, 100);
  ExpectFaxRows(Linux(page.m_strFileName), faxtest::Coding::kMH, 1728, L + 2339 - 1, "gray MH page");
  EXPECT_EQ(page.m_nHeight, L + 2339 - 1) << "the record declares the rows the page holds";
  EXPECT_NE(std::find(m_pSteps->m_calls.begin(), m_pSteps->m_calls.end(), "dither"), m_pSteps->m_calls.end());
}

TEST_F(FaxPageConverterTest, LandscapePageIsRotatedBeforeItsWidthAndTheFlagCleared) {
  SetUpQueue();
  CCorvoAiOPageInfo landscape = Page(kPipeQdBW, 2, kMediaLetter, 2200, 1700);
  landscape.m_bLandscape = 1;
  ASSERT_EQ(S_OK, Run({landscape}));
  // Checked first, as the next two lines index into the list.
  ASSERT_GE(m_pSteps->m_calls.size(), 2u);
  // Rotation has to come first, since the width adjustment must see the upright page: 2200 x 1700
  // becomes 1700 x 2200. The count below makes sure that it happens once.
  EXPECT_EQ(m_pSteps->m_calls[0], "rotate");
  EXPECT_EQ(m_pSteps->m_calls[1], "adjust");
  EXPECT_EQ(std::count(m_pSteps->m_calls.begin(), m_pSteps->m_calls.end(), "rotate"), 1);
  EXPECT_EQ(Record(1).m_bLandscape, 0) << "a second conversion would not rotate it again";
}

TEST_F(FaxPageConverterTest, KeptJobFilesLeaveEveryStageFileOfTheSoapLine) {
  // The third argument sets the device parameter that keeps job files, so the folder shows the
  // whole path of a page.
  SetUpQueue(true, u"", u"1");
  ASSERT_EQ(S_OK, Run({Page(kPipeLaserBW, 2, kMediaLetter, 1700, 2200, 1),
                       Page(kPipeLaserGray, 2, kMediaLetter, 1700, 2200, 2)}));
  // The two pages take slightly different paths. The monochrome page leaves a Modified file, the
  // rows without their PBM header, while the gray page leaves a pcxgrey file from before dithering
  // and no Modified file.
  const std::set<std::string> expected = {
      "CL2PG001.bmp", "CL2PG001_stage1.bmp", "CL2PG001_stage1ReducedX.bmp", "CL2PG001_stage1ReducedY.bmp",
      "CL2PG001_stage2.pcx", "CL2PG001_stage3.pbm", "CL2PG001_stage3_Modified.pbm", "CL2PG001_stage3.g4f",
      "CL2PG002.bmp", "CL2PG002_stage1.bmp", "CL2PG002_stage1ReducedX.bmp", "CL2PG002_stage1ReducedY.bmp",
      "CL2PG002_stage2.pcx", "CL2PG002_stage2.pcxgrey", "CL2PG002_stage3.pbm", "CL2PG002_stage3.g4f"};
  EXPECT_EQ(FolderFiles(), expected);
  for (DWORD id : {1u, 2u}) {
    const CCorvoAiOPageInfo page = Record(id);
    EXPECT_EQ(NameOf(page.m_strFileName), "CL2PG00" + std::to_string(id) + "_stage3.g4f");
    EXPECT_EQ(page.m_nWidth, kLaserPageWidth);
    EXPECT_EQ(page.m_nHeight, kLaserPageHeight);
    ExpectFaxRows(Linux(page.m_strFileName), faxtest::Coding::kMMR, 2528, 3300, "T.6 page " + std::to_string(id));
  }
  // Both stage-2 files of the gray page are read as bitmaps here, whatever their extensions say.
  EXPECT_EQ(SizeOfBmp(m_folder + "/CL2PG002_stage2.pcxgrey").bits, 8) << "the 8-bit gray page";
  EXPECT_EQ(SizeOfBmp(m_folder + "/CL2PG002_stage2.pcx").bits, 1) << "the dithered page took the stage-2 name";
}

TEST_F(FaxPageConverterTest, KeepJobFilesComesFromTheDeviceParameterBeforeThePrinterData) {
  // A null pointer means that the setting is absent, which differs from 0: an absent parameter
  // lets the printer data decide, while 0 settles the matter. Of the values tried, 1 keeps the
  // files and 2 does not. If the device manager cannot start, nothing is kept, even with both
  // settings at 1.
  struct Case {
    const char* name;
    const char16_t* pszParameter;
    const char16_t* pszPrinterData;
    bool bInitFails;
    bool bKept;
  } cases[] = {
      {"parameter 1", u"1", nullptr, false, true},
      {"parameter 0 wins over printer data 1", u"0", u"1", false, false},
      {"printer data 1 without parameter", nullptr, u"1", false, true},
      {"printer data 2", nullptr, u"2", false, false},
      {"neither", nullptr, nullptr, false, false},
      {"device manager does not start", u"1", u"1", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A folder of its own for each case, so that files kept by one case are not counted in the
    // next.
    m_folder = zu::testing::MakeTempDir("job");
    SetUpQueue(false, u"", c.pszParameter, c.pszPrinterData);
    // Passing S_OK takes back the failure set by an earlier case.
    ZuDeviceManager::testing::FailInitialization(c.bInitFails ? ZuDeviceManager::ZU_E_DM_OUTOFMEMORY : S_OK);
    m_nPages = 0;
    ASSERT_EQ(S_OK, Run({Page(kPipeQdBW, 2, kMediaLetter, 1700, 2200)}));
    // The finished page is there either way, so kept stage files show up as more than one file.
    EXPECT_EQ(FolderFiles().size() > 1, c.bKept) << FolderFiles().size() << " files";
    EXPECT_EQ(FolderFiles().count("CL2PG001_stage3.mh"), 1u);
    EXPECT_FALSE(ZuDeviceManager::IsDeviceManagerLibInitialized()) << "every start is paired with a stop";
  }
}

TEST_F(FaxPageConverterTest, DeviceLineDecidesPageSizeAndTheT6Stage) {
  // The source is the same A4 page of 2480 x 3508 in each case, so differences in the result come
  // from the device line alone. Beamline shares its first four letters with Beamstead, so a match
  // on those would fail the second case.
  struct Case {
    const char* name;
    bool bTonerra;
    const char16_t* pszGroup;
    bool bInitFails;
    DWORD nWidth, nHeight;
    const char* finalName;
  } cases[] = {
      {"Tonerra without group", true, u"", false, 2528, 3300, "CL2PG001_stage3.g4f"},
      {"Tonerra in another group", true, u"Beamline", false, 2528, 3300, "CL2PG001_stage3.g4f"},
      {"Tonerra in Beamstead", true, u"Beamstead", false, 2592, 3507, "CL2PG001_stage3.pbm"},
      {"another device type", false, u"", false, 2592, 3507, "CL2PG001_stage3.pbm"},
      // The sizes come from the job-wide reads, which need the device manager; the T.6 rule is read afresh.
      {"Tonerra, device manager does not start", true, u"", true, 2592, 3507, "CL2PG001_stage3.g4f"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_folder = zu::testing::MakeTempDir("job");
    m_nPages = 0;
    SetUpQueue(c.bTonerra, c.pszGroup);
    ZuDeviceManager::testing::FailInitialization(c.bInitFails ? ZuDeviceManager::ZU_E_DM_OUTOFMEMORY : S_OK);
    ASSERT_EQ(S_OK, Run({Page(kPipeLaserBW, 3, kMediaA4, 2480, 3508)}));
    const CCorvoAiOPageInfo page = Record(1);
    EXPECT_EQ(page.m_nWidth, c.nWidth);
    EXPECT_EQ(page.m_nHeight, c.nHeight);
    EXPECT_EQ(NameOf(page.m_strFileName), c.finalName);
    // A page that ends as PBM is not fax-coded, so there is nothing for libtiff to decode.
    if (std::string(c.finalName).ends_with(".g4f"))
      ExpectFaxRows(Linux(page.m_strFileName), faxtest::Coding::kMMR, c.nWidth, c.nHeight, "T.6 page");
  }
}

// The frame size of a baseline JPEG (its SOF0 segment), or 0 × 0.
std::pair<int, int> JpegSize(const Bytes& b) {
  // Walks the segments from just behind the two-byte start marker. The loop condition keeps the
  // highest byte read, i + 8, inside the data, so a file cut short ends in 0 x 0.
  for (size_t i = 2; i + 9 < b.size();) {
    if (b[i] != 0xFF) return {0, 0};
    const int marker = b[i + 1];
    // The length is big-endian and counts its own two bytes but not the two marker bytes, hence
    // the step of 2 + len. A 16-byte segment at offset 2 is followed by the next marker at 20.
    const size_t len = (b[i + 2] << 8) | b[i + 3];
    // Behind marker and length comes one byte of sample precision, then the height and then the
    // width; the pair is returned width first.
    if (marker == 0xC0) return {(b[i + 7] << 8) | b[i + 8], (b[i + 5] << 8) | b[i + 6]};
    i += 2 + len;
  }
  return {0, 0};
}

TEST_F(FaxPageConverterTest, ColourPageOnTheSoapLineTakesTheLaserSizeAndStaysJpeg) {
  SetUpQueue(true);
  ASSERT_EQ(S_OK, Run({Page(kPipeQdColor, 3, kMediaLetter, 2550, 3300)}));
  const CCorvoAiOPageInfo page = Record(1);
  EXPECT_EQ(NameOf(page.m_strFileName), "CL2PG001_stage3.jpg");
  EXPECT_EQ(FolderFiles(), std::set<std::string>{"CL2PG001_stage3.jpg"}) << "no T.6 stage";
  // A copy is used, so the values can be checked without touching the converter's own record.
  ZuImagePipeline::HeaderInfo colour = m_pConverter->HeaderInfo();
  // The 2550-pixel source is narrowed to the laser width of 2528 before the header goes on, and
  // resolution value 3 means 300 dpi both ways.
  const DWORD L = HeaderRows(colour, 2528, 300, 300);
  EXPECT_EQ(JpegSize(ReadBytes(Linux(page.m_strFileName))), std::make_pair(2528, static_cast<int>(L + 3300 - 1)));
  EXPECT_EQ(std::make_pair(page.m_nWidth, page.m_nHeight), std::make_pair(2528u, L + 3300 - 1))
      << "the record declares the frame's size";
  EXPECT_EQ(float{colour.m_fPointSize}, 9.0f);  // a copy: the packed record may misalign the field
}

TEST_F(FaxPageConverterTest, AFailingResizePassLetsThePageGoOnAtItsSize) {
  SetUpQueue();
  // Without the width pass the page keeps 2592 pixels instead of going down to 1728. The failure
  // is tolerated, so the header is laid out for the wider page and the result is coded at that
  // width.
  m_bFailWidthPass = true;
  ASSERT_EQ(S_OK, Run({Page(kPipeQdBW, 2, kMediaLetter, 1700, 2200)}));
  const CCorvoAiOPageInfo page = Record(1);
  EXPECT_EQ(page.m_nWidth, 2592u) << "the stage-1 width stays";
  const DWORD L = HeaderRows(m_pConverter->HeaderInfo(), 2592, 200, 200);
  EXPECT_EQ(page.m_nHeight, L + 2200 - 1) << "the coded page's height";
  ExpectFaxRows(Linux(page.m_strFileName), faxtest::Coding::kMH, 2592, L + 2200 - 1, "MH page");
}

// Bitmaps that no stage may take: each must end the conversion with ZU_E_FAX_INPUT before any step touches it.
Bytes PaletteBmp(int32_t width, int32_t height, uint32_t compression, const Bytes& pixels) {
  // Extends the 54-byte header by a palette of 256 four-byte entries, so the pixels start at 54 +
  // 1024 = 1078. The patched fields are the file size at 2, the pixel offset at 10, the
  // compression at 30 and the number of colours at 46.
  Bytes b = BmpHeader(width, height, 8, static_cast<uint32_t>(pixels.size()));
  Put32(b, 2, static_cast<uint32_t>(54 + 1024 + pixels.size()));
  Put32(b, 10, 54 + 1024);
  Put32(b, 30, compression);
  Put32(b, 46, 256);
  for (uint32_t i = 0; i < 256; ++i) {
    // Blue, green and red are equal, which makes the palette a plain gray ramp; the fourth byte is
    // reserved.
    const uint8_t entry[4] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i), 0};
    b.insert(b.end(), entry, entry + 4);
  }
  b.insert(b.end(), pixels.begin(), pixels.end());
  return b;
}

// Builds the bad bitmap that goes with a name from kHostileKinds. An unknown name yields no bytes
// at all, so a spelling that differs between the two would quietly test an empty file instead.
Bytes HostileBmp(const std::string& kind) {
  if (kind == "zero width") return BmpHeader(0, 2200, 24, 0);
  if (kind == "zero height") return BmpHeader(1700, 0, 24, 0);
  if (kind == "1 byte") return Bytes{'B'};
  // One byte short of a complete header.
  if (kind == "53 bytes") {
    Bytes b = PageBmp(40, 40);
    b.resize(53);
    return b;
  }
  // A width of 1700 is a multiple of 4, so rows of one byte per pixel need no padding.
  if (kind == "8 bits with a palette") return PaletteBmp(1700, 100, 0, Bytes(1700 * 100, 0x80));
  if (kind == "RLE8") {
    Bytes rle;
    for (int row = 0; row < 100; ++row) {
      // A run length has to fit in one byte, so the row is cut into pieces of 250: six full runs
      // and a last one of 200 make 1700.
      for (int run = 0; run < 1700; run += 250) rle.insert(rle.end(), {static_cast<uint8_t>(std::min(250, 1700 - run)), 0x40});
      rle.insert(rle.end(), {0, 0});  // end of line
    }
    rle.insert(rle.end(), {0, 1});  // end of bitmap
    return PaletteBmp(1700, 100, 1, rle);
  }
  if (kind == "24 bits marked RLE") {
    Bytes b = PageBmp(40, 40);
    Put32(b, 30, 1);
    return b;
  }
  if (kind == "width 2^31-1") {
    // At three bytes a pixel the row size is 6442450941, which does not fit in 32 bits, so a
    // reader that multiplies in 32 bits gets a wrong, smaller row.
    Bytes b = BmpHeader(0x7FFFFFFF, 10, 24, 0);
    b.resize(b.size() + 4096, 0xFF);
    return b;
  }
  if (kind == "height -2^31") {
    // This height has no positive counterpart in 32 bits, so it cannot simply be negated to get
    // the number of rows.
    Bytes b = BmpHeader(1700, INT32_MIN, 24, 0);
    b.resize(b.size() + 4096, 0xFF);
    return b;
  }
  if (kind == "rows cut short") {
    Bytes b = PageBmp(1700, 2200);
    // A row takes 5100 bytes, so after the 54-byte header not even the first one is complete.
    b.resize(5000);
    return b;
  }
  if (kind == "not a bitmap") return Bytes(3000, 'x');
  return {};
}

constexpr const char* kHostileKinds[] = {"zero width",          "zero height",        "1 byte",
                                         "53 bytes",            "8 bits with a palette", "RLE8",
                                         "24 bits marked RLE",  "width 2^31-1",       "height -2^31",
                                         "rows cut short",      "not a bitmap"};

// The device lines: the inkjet line, the SOAP laser line ("Tonerra" outside a group) and "Beamstead" ("Tonerra"
// in that group, which takes the inkjet route).
struct Line {
  const char* name;
  bool bTonerra;
  const char16_t* group;
};
constexpr Line kLines[] = {{"inkjet", false, u""}, {"SOAP laser", true, u""}, {"Beamstead", true, u"Beamstead"}};
constexpr const char16_t* kAllPipes[] = {kPipeQdBW, kPipeQdGray, kPipeQdColor, kPipeLaserBW, kPipeLaserGray};
constexpr DWORD kPageKinds[] = {kDocumentPage, kCoverPage, kScannedPage};

// Tries 3 lines, 11 bitmaps, 3 page kinds and 5 pipes, 495 conversions in all. The checks are the
// same for each: the input error, an unchanged record, an unchanged source and no other file.
TEST_F(FaxPageConverterTest, AHostilePageEndsTheConversionOnEveryLineForEveryKindAndPipe) {
  for (const Line& line : kLines) {
    SetUpQueue(line.bTonerra, line.group);
    for (const char* hostile : kHostileKinds) {
      const Bytes bytes = HostileBmp(hostile);
      for (DWORD nKind : kPageKinds) {
        for (const char16_t* pipe : kAllPipes) {
          SCOPED_TRACE(std::string(line.name) + " line, " + hostile + ", page kind " + std::to_string(nKind) +
                       ", pipe " + zu::ToUtf8(pipe));
          m_folder = zu::testing::MakeTempDir("job");
          m_nPages = 0;
          CCorvoAiOPageInfo bad = Page(pipe, 2, kMediaLetter, 10, 10, 1, nKind);
          // Page has set up a proper small bitmap under this name; the bad bytes now replace it.
          WriteBytes(Linux(bad.m_strFileName), bytes);
          EXPECT_EQ(ZU_E_FAX_INPUT, Run({bad}));
          EXPECT_EQ(Record(1).m_strFileName, bad.m_strFileName) << "the page stays at its source";
          EXPECT_EQ(FolderFiles(), std::set<std::string>{"CL2PG001.bmp"}) << "no stage file is left";
          EXPECT_EQ(ReadBytes(Linux(bad.m_strFileName)), bytes) << "the source is kept as it was";
        }
      }
    }
  }
}

TEST_F(FaxPageConverterTest, AHostilePageLeavesThePagesBeforeItConvertedAndThoseAfterItAtTheirSource) {
  for (const Line& line : kLines) {
    SetUpQueue(line.bTonerra, line.group);
    // Repeats the rule that the SOAP laser route is Tonerra with no group; it decides which pipe
    // and which final name to expect.
    const bool bSoap = line.bTonerra && line.group[0] == u'\0';
    const char16_t* pipe = bSoap ? kPipeLaserBW : kPipeQdBW;
    const std::string converted = bSoap ? "CL2PG001_stage3.g4f" : "CL2PG001_stage3.mh";
    for (DWORD nKind : kPageKinds) {
      SCOPED_TRACE(std::string(line.name) + " line, page kind " + std::to_string(nKind));
      m_folder = zu::testing::MakeTempDir("job");
      m_nPages = 0;
      CCorvoAiOPageInfo good = Page(pipe, 2, kMediaLetter, 1700, 2200, 1);
      CCorvoAiOPageInfo bad = Page(pipe, 2, kMediaLetter, 10, 10, 2, nKind);
      CCorvoAiOPageInfo after = Page(pipe, 2, kMediaLetter, 1700, 2200, 3);
      WriteBytes(Linux(bad.m_strFileName), HostileBmp("zero width"));
      // Pages are converted in the order they were added, so the error on the second comes after
      // the first is finished and before the third is begun.
      EXPECT_EQ(ZU_E_FAX_INPUT, Run({good, bad, after}));
      EXPECT_EQ(NameOf(Record(1).m_strFileName), converted) << "the page before is converted";
      EXPECT_EQ(Record(2).m_strFileName, bad.m_strFileName) << "the bad page stays at its source";
      EXPECT_EQ(Record(3).m_strFileName, after.m_strFileName) << "the page after is not converted";
      std::set<std::string> expected{converted, "CL2PG002.bmp", "CL2PG003.bmp"};
      if (bSoap) expected.insert("CL2PG001_stage3_Modified.pbm");  // the header-less rows stay with the T.6 page
      EXPECT_EQ(FolderFiles(), expected);
    }
  }
}

// A page bitmap stored top row first under a negative height (as scanners write them) is the same page as one
// under a positive height: on every line and for every page kind it becomes the same page file.
TEST_F(FaxPageConverterTest, ANegativeHeightGivesTheSamePageOnEveryLineForEveryKind) {
  for (const Line& line : kLines) {
    SetUpQueue(line.bTonerra, line.group);
    for (DWORD nKind : kPageKinds) {
      SCOPED_TRACE(std::string(line.name) + " line, page kind " + std::to_string(nKind));
      // Indexed by bNegative: 0 for the positive height and 1 for the negative one.
      Bytes pages[2];
      for (bool bNegative : {false, true}) {
        m_folder = zu::testing::MakeTempDir("job");
        m_nPages = 0;
        CCorvoAiOPageInfo page = Page(kPipeLaserBW, 2, kMediaLetter, 1700, 2200, 1, nKind);
        if (bNegative) {
          Bytes b = ReadBytes(Linux(page.m_strFileName));
          // Offset 22 is the height field. The pixel bytes stay as they are, so the two runs
          // differ in the sign alone.
          Put32(b, 22, static_cast<uint32_t>(-2200));
          WriteBytes(Linux(page.m_strFileName), b);
        }
        // The second argument asks for the real scaler, so that the compared pages carry actual
        // image content through the resize passes.
        ASSERT_EQ(S_OK, Run({page}, true));
        pages[bNegative] = ReadBytes(Linux(Record(1).m_strFileName));
        // The laser line leaves two files, the T.6 page and the rows without their PBM header; the
        // other lines leave the page alone.
        EXPECT_EQ(FolderFiles().size(), line.bTonerra && !line.group[0] ? 2u : 1u) << "stage files are deleted";
      }
      ASSERT_FALSE(pages[0].empty());
      EXPECT_TRUE(pages[0] == pages[1]) << "the page under a negative height differs";
    }
  }
}

TEST_F(FaxPageConverterTest, FailingStepsEndTheConversionWithTheirCode) {
  struct Case {
    const char* name;
    bool bRemoveHeaderFails, bT6Fails, bOutputBlocked;
    HRESULT hr;
    const char* recordName;  // the newest file of the page
    std::vector<const char*> absent;
  } cases[] = {
      {"PBM header removal", true, false, false, ZU_E_FAX_FAILURE, "CL2PG001_stage3.pbm", {"CL2PG001_stage3.g4f"}},
      {"T.6 coding", false, true, false, ZU_E_FAX_FAILURE, "CL2PG001_stage3.pbm", {"CL2PG001_stage3.g4f"}},
      {"stage-2 output cannot be created", false, false, true, ZU_E_FAX_OUTPUT, "CL2PG001_stage1ReducedY.bmp", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_folder = zu::testing::MakeTempDir("job");
    m_nPages = 0;
    SetUpQueue(true);
    // Both switches are set in every case, so a failure from the case before does not carry over.
    m_bFailRemoveHeader = c.bRemoveHeaderFails;
    m_bFailT6 = c.bT6Fails;
    // A directory under the name of the stage-2 file makes creating that file fail. The record
    // must then still name the stage-1 result, the last file that was completed.
    if (c.bOutputBlocked) std::filesystem::create_directory(m_folder + "/CL2PG001_stage2.pcx");
    EXPECT_EQ(c.hr, Run({Page(kPipeLaserBW, 2, kMediaLetter, 1700, 2200)}));
    const CCorvoAiOPageInfo page = Record(1);
    EXPECT_EQ(NameOf(page.m_strFileName), c.recordName);
    EXPECT_TRUE(std::filesystem::is_regular_file(Linux(page.m_strFileName))) << "the page's newest file is there";
    for (const char* name : c.absent) EXPECT_EQ(FolderFiles().count(name), 0u) << name;
  }
}

// Without kept files stage 1 is made as stage 2 reads it: the same page files as step by step, no stage-1 file on
// the way; with them, every step runs and leaves its file. A source cut short under the streamed page fails stage 2
// in words, and leaves neither a stage-2 file nor a stage-1 file cut short; the source stays.
TEST_F(FaxPageConverterTest, AStreamedStageOneGivesTheStepsPagesAndFailsCleanlyOnASourceCutShort) {
  struct Case {
    const char* name;
    const char16_t* pipe;
    DWORD resolution;
  } cases[] = {{"MH fine", kPipeQdBW, 2}, {"colour fine", kPipeQdColor, 2}, {"MH 300 dpi", kPipeQdBW, 3},
               {"gray standard", kPipeQdGray, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Indexed by bStream, so that the streamed page can be compared with the one made step by
    // step.
    Bytes files[2];
    for (bool bStream : {false, true}) {
      m_folder = zu::testing::MakeTempDir("job");
      m_nPages = 0;
      SetUpQueue();
      m_bStream = bStream;
      ASSERT_EQ(S_OK, Run({Page(c.pipe, c.resolution, kMediaLetter, 1700, 220)}, true));
      const std::vector<std::string> expected =
          bStream ? std::vector<std::string>{"stream"} : std::vector<std::string>{"adjust", "width pass", "height pass"};
      // Only the first calls are compared: stage 1 shows up as one stream call or as three
      // separate steps, and what follows is left open.
      EXPECT_EQ(std::vector<std::string>(m_pSteps->m_calls.begin(), m_pSteps->m_calls.begin() + expected.size()),
                expected);
      files[bStream] = ReadBytes(Linux(Record(1).m_strFileName));
      EXPECT_EQ(FolderFiles().size(), 1u) << "only the page file is left";
    }
    EXPECT_FALSE(files[0].empty());
    EXPECT_EQ(files[1], files[0]);
  }
  m_folder = zu::testing::MakeTempDir("job");
  m_nPages = 0;
  SetUpQueue();
  // The cut applies to the source while it is being streamed, so both switches are needed.
  m_bStream = m_bCutSource = true;
  EXPECT_EQ(ZU_E_FAX_INPUT, Run({Page(kPipeQdBW, 2, kMediaLetter, 1700, 2200)}, true));
  EXPECT_EQ(FolderFiles(), std::set<std::string>{"CL2PG001.bmp"});
  // A stage 2 that cannot write leaves the page at stage 1: the streamed page is written out whole.
  m_bCutSource = false;
  Bytes stageOne[2];
  for (bool bStream : {false, true}) {
    m_folder = zu::testing::MakeTempDir("job");
    m_nPages = 0;
    SetUpQueue();
    m_bStream = bStream;
    // Blocks the stage-2 output, so a streamed page has to be saved as the stage-1 file that would
    // otherwise never be written.
    std::filesystem::create_directory(m_folder + "/CL2PG001_stage2.pcx");
    EXPECT_EQ(ZU_E_FAX_OUTPUT, Run({Page(kPipeQdBW, 2, kMediaLetter, 1700, 330)}, true));
    EXPECT_EQ(NameOf(Record(1).m_strFileName), "CL2PG001_stage1ReducedY.bmp");
    stageOne[bStream] = ReadBytes(Linux(Record(1).m_strFileName));
    EXPECT_EQ(FolderFiles().count("CL2PG001.bmp"), 0u) << "the source went once its stage-1 file was there";
  }
  // The saved page is complete: a 54-byte header and 2200 rows of 1728 x 3 = 5184 bytes, 11404854
  // bytes in all, although the source had just 330 rows.
  EXPECT_EQ(stageOne[0].size(), 54u + 5184u * 2200u);
  EXPECT_EQ(stageOne[1], stageOne[0]);
  m_bStream = false;
}

TEST_F(FaxPageConverterTest, ChainBuildingRefusesOtherStagesAndUnknownPages) {
  SetUpQueue();
  // A successful run first, so that page 1 exists and the stage cases below can fail for their
  // stage number alone.
  ASSERT_EQ(S_OK, Run({Page(kPipeQdBW, 2, kMediaLetter, 1700, 2200)}));
  struct Case {
    const char* name;
    DWORD nStage, nPageID;
  } cases[] = {{"stage 1", 1, 1}, {"stage 4", 4, 1}, {"unknown page", 2, 99}};
  for (const Case& c : cases)
    EXPECT_EQ(ZU_E_FAX_FAILURE, m_pConverter->LoadDefaultTransforms(*m_pStore, kPipeQdBW, c.nStage, c.nPageID, u"",
                                                                      u""))
        << c.name;
  EXPECT_EQ(ZU_E_FAX_FAILURE, m_pConverter->Convert(*m_pStore, 99)) << "unknown page";
  EXPECT_EQ(S_OK, m_pConverter->Configure(CCorvoAiOIPOutput()));
}

// The output area is a whole chunk even for a small input: a PCX page of a few kilobytes becomes a PBM page of
// over a hundred.
TEST_F(FaxPageConverterTest, ASmallInputMayGiveMoreOutputThanItsOwnSize) {
  using namespace ZuImagePipeline;
  // Makes a real PCX page in memory: decode the bitmap, reduce it to one bit a pixel, encode it.
  TransformChain make;
  make.Append(std::make_unique<CBitmapDecodeTransform>());
  // The chain owns the transform; the returned pointer serves to set its first parameter, the
  // target number of bits.
  CTransform* toOneBit = make.Append(std::make_unique<CChangeBitsPerPixelTransform>());
  toOneBit->m_aqwParameters[0] = 1;
  make.Append(std::make_unique<CPCXEncodeTransform>());
  Bytes white = PageBmp(2528, 400);
  // Painting everything behind the header white makes the rows compress very well, which gives the
  // small input this test depends on.
  std::fill(white.begin() + 54, white.end(), 0xFF);
  std::vector<BYTE> pcx;
  ASSERT_EQ(kStatusDone, PumpChain(make, white.data(), white.size(), &pcx));
  // Guards the premise: with an input of a whole chunk or more, the test would no longer show that
  // the output area is larger than the input.
  ASSERT_LT(pcx.size(), kChunkSize);

  SetUpQueue();
  CFaxImagePipe store;
  CCorvoAiOPageInfo page;
  page.m_strPipeType = kPipeLaserBW;
  page.m_strFileName = zu::ToWindowsPath(m_folder + "/CL2PG001_stage2.pcx");
  WriteBytes(Linux(page.m_strFileName), Bytes(pcx.begin(), pcx.end()));
  // The record names a stage-2 file directly, so stage 3 can run on its own as page 1 of the
  // store.
  store.AddFaxPage(page);
  CFaxPageConverter converter;
  // The chain is loaded first, then the output is configured, then the page is converted.
  ASSERT_EQ(S_OK, converter.LoadDefaultTransforms(store, kPipeLaserBW, 3, 1, u"", u""));
  CCorvoAiOIPOutput output;
  output.m_strFileName = zu::ToWindowsPath(m_folder + "/CL2PG001_stage3.pbm");
  converter.Configure(output);
  ASSERT_EQ(S_OK, converter.Convert(store, 1));
  const Bytes pbm = ReadBytes(m_folder + "/CL2PG001_stage3.pbm");
  const std::string header = "P4\n2528\n400\n";
  // A row of 2528 pixels packs into 316 bytes, so 400 rows make 126400 bytes behind the 12-byte
  // header.
  ASSERT_EQ(pbm.size(), header.size() + 316 * 400);
  EXPECT_EQ(std::string(pbm.begin(), pbm.begin() + static_cast<long>(header.size())), header);
  // A zero bit is white in PBM, so an all-white page has nothing but zero bytes.
  EXPECT_EQ(std::count(pbm.begin() + static_cast<long>(header.size()), pbm.end(), 0), 316 * 400) << "all white";
}

}  // namespace
}  // namespace ZuFaxTest
