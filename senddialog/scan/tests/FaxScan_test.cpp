// The scan-to-fax page source over the WIA stand-in's fixture scanners: numbered page files, the source choice,
// the short last page, and every failure on each kind of scanner (flatbed only, feeder only, both).
#include "senddialog/scan/FaxScan.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/base/Utf.h"
#include "platform/file/PathMap.h"
#include "platform/gdi/GdiTypes.h"
#include "platform/testing/TestRoot.h"
#include "platform/wia/StandIn.h"
#include "senddialog/testing/ScanTestSupport.h"

using namespace scantest;
using ZuFax::CFaxScan;

namespace {

namespace fs = std::filesystem;

// A colour sheet of w x h pixels whose pattern depends on its seed.
std::string Sheet(const std::string& name, int w, int h, int seed) {
  // The seed shifts red by 40 and green by 80 for each step, so the top-left pixel is (0, 0, 0)
  // for seed 0, (40, 80, 0) for seed 1 and (80, 160, 0) for seed 2. Sheets of different seeds
  // therefore can't be mistaken for each other when a page is compared with its source.
  std::string ppm = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
  const size_t head = ppm.size();
  ppm.resize(head + static_cast<size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Rows are packed without padding, unlike the BMP pages the scan writes. The cast comes
      // before the multiplication so that the offset is worked out in size_t.
      char* p = &ppm[head + (static_cast<size_t>(y) * w + x) * 3];
      p[0] = static_cast<char>((x / 50 + seed * 40) & 0xFF);
      p[1] = static_cast<char>((y / 50 + seed * 80) & 0xFF);
      p[2] = static_cast<char>(((x + y) / 100 * (seed + 1)) & 0xFF);
    }
  return WriteTemp(name, ppm);
}

// The kinds of scanner: their root properties (sizes in thousandths of an inch).
struct Variant {
  const char* name;
  const char* root;
};
// The tests pick entries by position (0 the flatbed, 1 the feeder, 2 both), so the order matters.
// The first value is 2, 1 and 3 = 2 + 1 in turn.
const Variant kVariants[] = {
    {"flatbed", R"("3086": 2, "3074": 8500, "3075": 11690)"},
    {"feeder", R"("3086": 1, "3076": 8500, "3077": 14000, "3087": 1)"},
    {"both", R"("3086": 3, "3074": 8500, "3075": 11690, "3076": 8500, "3077": 14000, "3087": 1)"},
};

// The root text is placed last in the root object and carries no comma of its own. The extra text
// goes between two top-level members, so it must begin with a comma.
std::string Device(const std::string& root, const std::string& extra = "") {
  return R"({"name": "Corvo Dovecast 4200 MFP", "type": 1)" + extra + R"(, "root": {"3090": 600, "3091": 600, )" +
         root + R"(}, "item": {"6147": {"value": 300, "list": [75, 150, 300]},
         "6148": {"value": 300, "list": [75, 150, 300]}, "4103": {"value": 3, "list": [0, 2, 3]}}})";
}

// This is the Linux side of kFolder: the tests hand kFolder to the scan and look for the results
// here, so the two must change together.
std::string Folder() {
  return zu::testing::Root() + "/c/render";
}
const std::u16string kFolder = u"C:\\render";

// Skips the 14-byte file header and copies the 40-byte info header after it, 54 bytes in all. If
// the file can't be read the buffer stays zero, so biHeight is 0 and a check for a negative height
// fails.
BITMAPINFOHEADER InfoOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char b[54] = {};
  in.read(b, sizeof b);
  BITMAPINFOHEADER bi{};
  std::memcpy(&bi, b + 14, sizeof bi);
  return bi;
}

// Whether the stand-in logged a write of the value to the property.
bool Written(const std::string& prop, const std::string& value) {
  // The comma after the number ends the match, so a search for value 3 doesn't accept 300.
  for (const auto& line : LogLines("\"prop\":" + prop + ","))
    if (line.find("\"value\":" + value + ",") != std::string::npos) return true;
  return false;
}

std::string Linux(const std::u16string& path) {
  return zu::ToLinuxPath(path);
}

class FaxScanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearWia();
    // Several tests check that a failed scan doesn't create this folder, so one left by an earlier
    // test has to go first.
    fs::remove_all(Folder());
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
  }
  void TearDown() override {
    zu::wia::SetBandHook({});
    CoUninitialize();
  }

  // A page source ready to scan into the render folder from the given page number.
  static void Prepare(CFaxScan& scan, DWORD first, float w = 8.5f, float h = 11.0f) {
    // No device is selected here. Tests that go straight to GetScanImage rely on it to open the
    // scanner itself. The function returns void because ASSERT_EQ needs that, and a failed
    // assertion leaves just this function.
    scan.SetScanFolder(kFolder);
    scan.SetPageSize(w, h);
    scan.SetNextPageNumber(first);
    ASSERT_EQ(scan.CreateScanControl(), S_OK);
  }
};

// Starting at page 2, three sheets must become pages 2, 3 and 4 and leave 5 as the next number.
// Each file is compared with its own sheet, so swapped pages fail as well.
TEST_F(FaxScanTest, ThreeFeederSheetsBecomeNumberedColourPages) {
  std::vector<std::pair<std::string, std::string>> sheets;
  for (int i = 0; i < 3; ++i)
    sheets.push_back(
        {"sheet" + std::to_string(i) + ".ppm", Sheet("sheet" + std::to_string(i) + ".ppm", 2550, 3300, i)});
  WriteDevice("mfp", Device(kVariants[2].root), sheets);
  CFaxScan scan;
  Prepare(scan, 2);
  ASSERT_EQ(scan.LoadSelectedDevice(0), S_OK);
  std::vector<std::u16string> files;
  ASSERT_EQ(scan.GetScanImage(files), S_OK);
  ASSERT_EQ(files.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(files[i], CFaxScan::PageFileName(kFolder, 2 + i));
    EXPECT_EQ(zu::ToUtf8(files[i]), "C:\\render\\Scan.Page000" + std::to_string(2 + i) + ".bmp");
    const std::string path = Linux(files[i]);
    // A row is 2550 * 3 = 7650 bytes, padded to 7652 because BMP rows end on a multiple of four.
    // The 54 bytes are the two headers.
    EXPECT_EQ(fs::file_size(path), 54u + 7652u * 3300u);
    EXPECT_LT(InfoOf(path).biHeight, 0) << "top-down as the driver delivered it";
    // The result is the number of differing pixels as text, so "0" means an exact match and a
    // tool's error message fails the test too.
    EXPECT_EQ(CompareAe(sheets[i].second, path, 2550, 3300), "0") << path;
  }
  EXPECT_EQ(scan.GetNextPageNumber(), 5u);
  EXPECT_TRUE(Written("6147", "300")) << "XRES";
  EXPECT_TRUE(Written("6148", "300")) << "YRES";
  EXPECT_TRUE(Written("4103", "3")) << "colour";
  EXPECT_TRUE(Written("3088", "1")) << "the feeder";
  EXPECT_TRUE(Written("3096", "0")) << "all pages";
}

// Selecting the device is enough to write the source and the scan area, so the fixtures have no
// pages and nothing is scanned. The extents are inches times 300 dpi: 8.27 in gives 2481, 11.69 in
// gives 3507 and 14 in gives 4200.
TEST_F(FaxScanTest, ScanAreaFollowsThePageSizeAndTheSource) {
  struct Case {
    const char* name;
    const char* root;
    float w, h;
    // The value expected in property 3088, 1 for the feeder and 2 for the flatbed. It is text,
    // like the extents, because it is matched against the log.
    const char* select;
    const char* xextent;
    const char* yextent;
  } cases[] = {
      {"empty feeder: the flatbed",
       R"("3086": 3, "3074": 8500, "3075": 11690, "3076": 8500, "3077": 14000, "3087": 0)", 8.5f, 11.0f, "2", "2550",
       "3300"},
      {"letter from the feeder", kVariants[2].root, 8.5f, 11.0f, "1", "2550", "3300"},
      {"A4", kVariants[2].root, 8.27f, 11.69f, "1", "2481", "3507"},
      {"legal on a 14 in feeder", kVariants[2].root, 8.5f, 14.0f, "1", "2550", "4200"},
      {"legal cut to an 11.69 in glass", kVariants[0].root, 8.5f, 14.0f, "2", "2550", "3507"},
      {"no page size: the source's maximum", kVariants[1].root, 0, 0, "1", "2550", "4200"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ClearWia();
    WriteDevice("mfp", Device(c.root));
    CFaxScan scan;
    Prepare(scan, 0, c.w, c.h);
    ASSERT_EQ(scan.LoadSelectedDevice(0), S_OK);
    // A property may be written more than once, and the last write is the one in force. With no
    // write at all the result is empty and the searches below fail.
    auto last = [](const std::string& prop) {
      std::string found;
      for (const auto& line : LogLines("\"prop\":" + prop + ","))
        if (line.find("\"op\":\"write\"") != std::string::npos) found = line;
      return found;
    };
    EXPECT_NE(last("3088").find(std::string("\"value\":") + c.select + ","), std::string::npos) << last("3088");
    EXPECT_NE(last("6151").find(std::string("\"value\":") + c.xextent + ","), std::string::npos) << last("6151");
    EXPECT_NE(last("6152").find(std::string("\"value\":") + c.yextent + ","), std::string::npos) << last("6152");
  }
}

// The short sheet has 1100 of the 3300 rows the page size asks for. Behind good pages it costs
// just its own page and the scan succeeds; alone it leaves nothing to send, so the scan fails.
TEST_F(FaxScanTest, AShortLastSheetIsDroppedAndAShortOnlySheetFails) {
  const std::string full = Sheet("full.ppm", 2550, 3300, 1), half = Sheet("half.ppm", 2550, 1100, 2);
  {
    WriteDevice("mfp", Device(kVariants[2].root, R"(, "sheetLength": true)"),
                {{"a.ppm", full}, {"b.ppm", full}, {"c.ppm", half}});
    CFaxScan scan;
    Prepare(scan, 3);
    std::vector<std::u16string> files;
    ASSERT_EQ(scan.GetScanImage(files), S_OK);
    ASSERT_EQ(files.size(), 3u);
    EXPECT_FALSE(files[0].empty());
    EXPECT_FALSE(files[1].empty());
    EXPECT_TRUE(files[2].empty()) << "the short page's entry stays, empty";
    // Numbering starts at 3, so the third sheet was page 5. Its file must be gone while page 4
    // stays.
    EXPECT_FALSE(fs::exists(Folder() + "/Scan.Page0005.bmp"));
    EXPECT_TRUE(fs::exists(Folder() + "/Scan.Page0004.bmp"));
    // The transfer still counts three pages, which shows that the short one is dropped after
    // delivery and not refused by the scanner.
    EXPECT_NE(LogLines("\"op\":\"transfer\"").back().find("\"pages\":3"), std::string::npos);
  }
  ClearWia();
  fs::remove_all(Folder());
  WriteDevice("mfp", Device(kVariants[2].root, R"(, "sheetLength": true)"), {{"c.ppm", half}});
  CFaxScan scan;
  Prepare(scan, 0);
  std::vector<std::u16string> files;
  EXPECT_EQ(scan.GetScanImage(files), ZuFax::ZU_E_SCAN_FAILED);
  EXPECT_EQ(files, std::vector<std::u16string>{u""});
  // is_empty throws for a missing folder, so this also requires that the folder was made and just
  // the page file removed.
  EXPECT_TRUE(fs::is_empty(Folder()));
}

// Selecting the device gives the specific error, while a later GetScanImage, which meets the same
// failure, gives the general one.
TEST_F(FaxScanTest, OpeningFailuresAreMappedOnEveryKindOfScanner) {
  const struct {
    const char* create;
    HRESULT expected;
  } cases[] = {
      {"busy", ZuFax::ZU_E_SCANNER_BUSY},
      {"offline", ZuFax::ZU_E_SCANNER_OFFLINE},
      {"jammed", ZuFax::ZU_E_SCANNER_JAMMED},
      {"unreachable", ZuFax::ZU_E_SCANNER_UNREACHABLE},
  };
  const std::string page = Sheet("small.ppm", 300, 300, 0);
  for (const auto& v : kVariants)
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(v.name) + " " + c.create);
      ClearWia();
      WriteDevice("mfp", Device(v.root, std::string(R"(, "create": ")") + c.create + "\""), {{"p.ppm", page}});
      CFaxScan scan;
      Prepare(scan, 0);
      EXPECT_EQ(scan.LoadSelectedDevice(0), c.expected);
      EXPECT_FALSE(scan.IsDeviceSelected());
      // The entry put in beforehand shows that a failed scan empties the caller's list and doesn't
      // leave old names in it.
      std::vector<std::u16string> files{u"untouched"};
      EXPECT_EQ(scan.GetScanImage(files), ZuFax::ZU_E_SCAN_FAILED) << "an open failure later is a general one";
      EXPECT_TRUE(files.empty());
      EXPECT_TRUE(LogLines("\"op\":\"transfer\"").empty());
      EXPECT_FALSE(fs::exists(Folder()));
    }
}

// The two calls treat their output differently on failure: GetScanImage empties the list, while
// GetDeviceNames leaves it as it was, hence the "kept" entry checked after both failures.
TEST_F(FaxScanTest, NoScannerOrNoControlFailsWithoutFiles) {
  CFaxScan scan;
  std::vector<std::u16string> names{u"kept"};
  EXPECT_EQ(scan.GetDeviceNames(names), ZuFax::ZU_E_SCAN_FAILED) << "not initialised";
  std::vector<std::u16string> files{u"x"};
  EXPECT_EQ(scan.GetScanImage(files), ZuFax::ZU_E_SCAN_FAILED);
  EXPECT_TRUE(files.empty());
  ASSERT_EQ(scan.CreateScanControl(), S_OK);
  EXPECT_EQ(scan.GetDeviceNames(names), ZuFax::ZU_E_SCAN_FAILED) << "no scanner";
  EXPECT_EQ(names, std::vector<std::u16string>{u"kept"});
  EXPECT_EQ(scan.LoadSelectedDevice(0), ZuFax::ZU_E_SCAN_FAILED);

  WriteDevice("a", Device(kVariants[0].root));
  WriteDevice("b", R"({"name": "Camera", "type": 2})");
  WriteDevice("c", R"({"name": "Second", "type": 1})");
  // The second source is created after the device files are written. The type 2 device must be
  // missing from its list, and the other two come in the order of their folder names.
  CFaxScan listing;
  ASSERT_EQ(listing.CreateScanControl(), S_OK);
  ASSERT_EQ(listing.GetDeviceNames(names), S_OK);
  EXPECT_EQ(names, (std::vector<std::u16string>{u"Corvo Dovecast 4200 MFP", u"Second"}));
}

TEST_F(FaxScanTest, TransferFailuresKeepTheirPagesOnEveryKindOfScanner) {
  // 600 pixels are 2 in at 300 dpi, which matches the 2.0 by 2.0 page size given to Prepare.
  const std::string page = Sheet("small.ppm", 600, 600, 0);
  for (const auto& v : kVariants) {
    SCOPED_TRACE(v.name);
    // True for the feeder and for the scanner with both sources, since a loaded feeder is
    // preferred to the glass.
    const bool feeder = std::strcmp(v.name, "flatbed") != 0;
    // The feeder reports a jam once the transfer ends; a flatbed has no feeder to jam.
    ClearWia();
    fs::remove_all(Folder());
    WriteDevice("mfp", Device(v.root, R"(, "jam": true)"), {{"a.ppm", page}, {"b.ppm", page}});
    {
      CFaxScan scan;
      Prepare(scan, 0, 2.0f, 2.0f);
      std::vector<std::u16string> files;
      const HRESULT hr = scan.GetScanImage(files);
      if (feeder) {
        EXPECT_EQ(hr, ZuFax::ZU_E_SCAN_FAILED);
        // Both sheets were complete before the jam was reported, so both names are returned
        // together with the error.
        ASSERT_EQ(files.size(), 2u);
        for (const auto& f : files) EXPECT_TRUE(fs::exists(Linux(f))) << "the pages stay on disk";
      } else {
        // The flatbed's one small page is below the colour threshold.
        EXPECT_EQ(hr, ZuFax::ZU_E_SCAN_FAILED);
        // The glass delivers one page although the fixture holds two. That page is dropped and its
        // empty entry stays.
        EXPECT_EQ(files, std::vector<std::u16string>{u""});
      }
    }
    // A page the scanner can't read fails the transfer after the pages before it.
    ClearWia();
    fs::remove_all(Folder());
    // The header promises 10 by 10 pixels but no raster follows it.
    const std::string broken = WriteTemp("broken.ppm", "P6\n10 10\n255\n");
    WriteDevice("mfp", Device(v.root), {{"a.ppm", page}, {"b.ppm", broken}});
    CFaxScan scan;
    Prepare(scan, 0, 2.0f, 2.0f);
    std::vector<std::u16string> files;
    EXPECT_EQ(scan.GetScanImage(files), ZuFax::ZU_E_SCAN_FAILED);
    // The feeder keeps a.ppm and fails on b.ppm. The flatbed takes a single page, so it ends with
    // one entry too.
    EXPECT_EQ(files.size(), 1u);
  }
}

TEST_F(FaxScanTest, AFolderThatCannotBeMadeFailsTheScanOnEveryKindOfScanner) {
  const std::string page = Sheet("small.ppm", 300, 300, 0);
  // A plain file stands where the parent folder would have to be, so C:\blocked\render can't be
  // created. ofstream doesn't create directories, so "c" has to exist first.
  fs::create_directories(zu::testing::Root() + "/c");
  std::ofstream(zu::testing::Root() + "/c/blocked") << "a file holds the folder's name";
  for (const auto& v : kVariants) {
    SCOPED_TRACE(v.name);
    ClearWia();
    WriteDevice("mfp", Device(v.root), {{"a.ppm", page}});
    CFaxScan scan;
    scan.SetScanFolder(u"C:\\blocked\\render");
    ASSERT_EQ(scan.CreateScanControl(), S_OK);
    // The three ways to ask for a page are tried in turn, and each must report the folder's
    // failure.
    EXPECT_EQ(scan.GetNextPage(), ZuFax::ZU_E_SCAN_FAILED);
    // A non-null start value shows that the call itself sets the pointer to null when it fails.
    IStream* stream = reinterpret_cast<IStream*>(1);
    EXPECT_EQ(scan.GetNextPageStream(&stream), ZuFax::ZU_E_SCAN_FAILED);
    EXPECT_EQ(stream, nullptr);
    std::vector<std::u16string> files;
    EXPECT_EQ(scan.GetScanImage(files), ZuFax::ZU_E_SCAN_FAILED);
    EXPECT_TRUE(files.empty());
  }
}

TEST_F(FaxScanTest, CancelStopsAtTheNextBandOnEveryKindOfScanner) {
  const std::string page = Sheet("p.ppm", 600, 600, 3);
  for (const auto& v : kVariants) {
    SCOPED_TRACE(v.name);
    const bool feeder = std::strcmp(v.name, "flatbed") != 0;
    ClearWia();
    fs::remove_all(Folder());
    // The band size has to be smaller than a page, or the hook would not see an offset above 0 and
    // the cancel would not come.
    WriteDevice("mfp", Device(v.root, R"(, "band": 65536)"), {{"a.ppm", page}, {"b.ppm", page}});
    CFaxScan scan;
    Prepare(scan, 7, 2.0f, 2.0f);
    int bandsAfterCancel = 0;
    // The cancel comes with the second band of the last page the source delivers.
    const int cancelPage = feeder ? 1 : 0;
    zu::wia::SetBandHook([&](int pageIndex, long offset) {
      // The count comes before the request, so the band that brings the cancel isn't counted. Just
      // a band delivered after it raises the number.
      if (scan.IsCancelRequested()) ++bandsAfterCancel;
      if (pageIndex == cancelPage && offset > 0) scan.RequestCancel();
    });
    std::vector<std::u16string> files;
    EXPECT_EQ(scan.GetScanImage(files), ZuFax::ZU_E_SCAN_FAILED) << "WIA ends the transfer with the cancel";
    EXPECT_EQ(bandsAfterCancel, 0) << "the band in flight when the cancel came is the last";
    ASSERT_EQ(files.size(), feeder ? 2u : 1u) << "the small-page check is skipped";
    // Unlike a small page in a finished scan, the pages of a cancelled one keep their names and
    // files, the partly delivered last one included.
    for (const auto& f : files) EXPECT_TRUE(fs::exists(Linux(f)));
    IStream* stream = reinterpret_cast<IStream*>(1);
    EXPECT_EQ(scan.GetNextPageStream(&stream), S_FALSE);
    EXPECT_EQ(stream, nullptr);
    // A null argument is reported even though the scan is cancelled, so that check has to come
    // before the one for the cancel.
    EXPECT_EQ(scan.GetNextPageStream(nullptr), E_INVALIDARG);
  }
  // Cancelled before the first page: no file at all.
  ClearWia();
  fs::remove_all(Folder());
  WriteDevice("mfp", Device(kVariants[2].root), {{"a.ppm", page}});
  CFaxScan scan;
  Prepare(scan, 0, 2.0f, 2.0f);
  // GetScanImage must honour a request made before it starts and not reset it. The scan then ends
  // before the folder is made.
  scan.RequestCancel();
  std::vector<std::u16string> files;
  EXPECT_NE(scan.GetScanImage(files), S_OK);
  EXPECT_TRUE(files.empty());
  EXPECT_FALSE(fs::exists(Folder()));
}

}  // namespace
