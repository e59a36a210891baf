/*
 * Drives the job controller against a spooler queue and real folders, and judges it mostly by the
 * files and jobs it leaves behind. A test starts a job in the spooler, gives its id and queue name
 * to a controller, and has the controller prepare the job folder before pages are captured. Bands
 * gather in a page buffer and reach the disk when the next page starts. Destroying the controller
 * removes its folder unless the queue's KeepJobFiles setting is on, and preparing a new one clears
 * out folders of the queue's finished jobs.
 */
#include "printpath/faxmanager/CorvoFax.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/base/Utf.h"
#include "platform/file/PathMap.h"
#include "platform/testing/SpoolTestUtil.h"
#include "platform/testing/FreshSpooler.h"

namespace {

// Initialising this constant makes the call during static initialisation, before main starts the
// tests.
const bool kFreshSpooler = zu::testing::InstallFreshSpoolerPerTest();

namespace fs = std::filesystem;
using ZuFax::CCorvoFax;

std::string Linux(const std::u16string& wsWindowsPath) { return zu::ToLinuxPath(wsWindowsPath); }

// The document is ended at once with no data, but the job stays in the queue and counts as live
// until a test deletes or cancels it. The name is copied because DOC_INFO_1W takes a pointer to
// writable text.
DWORD StartJob(const std::u16string& printer, const std::u16string& document) {
  zu::spool::testing::Printer p(printer);
  std::u16string doc = document;
  DOC_INFO_1W info{doc.data(), nullptr, nullptr};
  const DWORD id = StartDocPrinterW(p.get(), 1, reinterpret_cast<LPBYTE>(&info));
  EndDocPrinter(p.get());
  return id;
}

// The query passes no buffer, so it fails either way and the error tells the cases apart: an
// existing job gives ERROR_INSUFFICIENT_BUFFER, a missing one some other error.
bool JobExists(const std::u16string& printer, DWORD id) {
  zu::spool::testing::Printer p(printer);
  DWORD needed = 0;
  return !GetJobW(p.get(), id, 1, nullptr, 0, &needed) && GetLastError() == ERROR_INSUFFICIENT_BUFFER;
}

// The size is in bytes and includes the terminator: u"1" gives (1 + 1) * 2 = 4.
void SetKeepJobFiles(const std::u16string& printer, const std::u16string& value) {
  zu::spool::testing::Printer p(printer, PRINTER_ACCESS_ADMINISTER);
  ASSERT_EQ(SetPrinterDataExW(p.get(), u"PrinterDriverData", u"KeepJobFiles", REG_SZ,
                              reinterpret_cast<LPBYTE>(const_cast<char16_t*>(value.c_str())),
                              static_cast<DWORD>((value.size() + 1) * 2)),
            ERROR_SUCCESS);
}

// A controller for a job of the queue, its folder prepared.
std::unique_ptr<CCorvoFax> MakeController(const std::u16string& printer, DWORD jobId) {
  auto fax = std::make_unique<CCorvoFax>();
  // Queue name and job id must be set before the preparation, because the folder is named after
  // the id and the cleanup goes by the queue.
  fax->m_wsPrinterName = printer;
  fax->m_dwJobId = jobId;
  EXPECT_EQ(fax->InitializeOutputCacheLocation(), S_OK);
  return fax;
}

// The fill byte marks the band, so a test can tell from the file which band a row came from. A
// failed ASSERT leaves only this helper, and the calling test runs on.
void AddBand(CCorvoFax& fax, LONG height, BYTE fill) {
  BITMAPINFOHEADER bmih = {};
  bmih.biSize = 40;
  bmih.biWidth = 10;
  bmih.biHeight = height;
  bmih.biPlanes = 1;
  bmih.biBitCount = 24;
  const DWORD cb = 32u * static_cast<DWORD>(height);  // 10 pixels of 3 bytes, padded to 32
  std::vector<BYTE> bits(cb, fill);
  bmih.biSizeImage = cb;
  ASSERT_TRUE(fax.AppendBand(bmih, bits.data(), cb));
}

// A file that cannot be opened gives an empty vector, so callers check the size before they index
// into it.
std::vector<BYTE> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<BYTE>(std::istreambuf_iterator<char>(in), {});
}

// Copies the bytes because header fields sit at offsets such as 2, which are not aligned for a
// DWORD. There is no range check: offset plus the size of T must lie within the vector.
template <class T>
T At(const std::vector<BYTE>& bytes, size_t offset) {
  T value{};
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

class CorvoFaxTest : public ::testing::Test {
 protected:
  void SetUp() override { zu::spool::testing::AddPrinterNamed(u"Fax"); }
};

TEST_F(CorvoFaxTest, PagesAreCapturedIntoNumberedBitmaps) {
  const DWORD job = StartJob(u"Fax", u"doc");
  auto fax = MakeController(u"Fax", job);
  const std::string dir = Linux(fax->GetRenderDir());
  ASSERT_TRUE(fs::is_directory(dir)) << dir;
  EXPECT_EQ(fs::path(dir).filename().string(), std::to_string(job));
  EXPECT_EQ(fs::path(dir).parent_path().filename().string(), "Dovecast");

  ASSERT_EQ(fax->StartDocument(), S_OK);
  ASSERT_EQ(fax->StartPage(0, ZuFax::kDocumentPage), S_OK);
  ZuFax::CCorvoAiOPageInfo page;
  ASSERT_EQ(fax->GetImagePipe().GetLastFaxPage(page), S_OK);
  EXPECT_EQ(fs::path(Linux(page.m_strFileName)).filename().string(), "CL2PG001.bmp");
  EXPECT_TRUE(fs::exists(dir + "/CL2PG001.bmp"));
  // Starting a page only creates its file; the bitmap is written later, from the buffered bands.
  EXPECT_EQ(fs::file_size(dir + "/CL2PG001.bmp"), 0u);
  EXPECT_EQ(page.m_nWidth, 2592u);
  EXPECT_EQ(page.m_nXResolution, 19660800u);
  EXPECT_EQ(page.m_nHeight, 0xFFFFFFFFu);

  AddBand(*fax, 100, 1);
  AddBand(*fax, 100, 2);
  AddBand(*fax, 50, 3);
  // Starting page 2 is what writes page 1 out, so the file can be read only after this call.
  ASSERT_EQ(fax->StartPage(1, ZuFax::kDocumentPage), S_OK);
  const std::vector<BYTE> bmp = ReadBytes(dir + "/CL2PG001.bmp");
  // The bands add up to 100 + 100 + 50 = 250 rows of 32 bytes, 8000 bytes in all. With the file
  // header of 14 bytes and the info header of 40, the file has 8054.
  const DWORD image = 32u * 250u;
  ASSERT_EQ(bmp.size(), image + 54u);
  EXPECT_EQ(bmp[0], 'B');
  EXPECT_EQ(bmp[1], 'M');
  EXPECT_EQ(At<DWORD>(bmp, 2), image + 54u);
  EXPECT_EQ(At<DWORD>(bmp, 10), 54u);
  // The info header begins at byte 14, right after the file header; biHeight lies 8 bytes into it
  // and biSizeImage 20.
  EXPECT_EQ(At<LONG>(bmp, 14 + 8), 250);   // biHeight
  EXPECT_EQ(At<DWORD>(bmp, 14 + 20), image);  // biSizeImage
  EXPECT_EQ(bmp[54], 1);
  // The first band takes 100 * 32 = 3200 bytes, so this is the first byte of the second one: bands
  // are stored in the order they came.
  EXPECT_EQ(bmp[54 + 3200], 2);
  EXPECT_EQ(bmp.back(), 3);
  EXPECT_TRUE(fs::exists(dir + "/CL2PG002.bmp"));
  EXPECT_EQ(fax->m_pPageBuffer, nullptr);

  // A second preparation of the same controller changes nothing.
  const std::u16string before = fax->GetRenderDir();
  EXPECT_EQ(fax->InitializeOutputCacheLocation(), S_OK);
  EXPECT_EQ(fax->GetRenderDir(), before);

  fax.reset();
  EXPECT_FALSE(fs::exists(dir)) << "the job folder goes with the controller";
}

TEST_F(CorvoFaxTest, AFailedBandNeverLeavesAHeaderTallerThanItsRows) {
  const DWORD job = StartJob(u"Fax", u"doc");
  auto fax = MakeController(u"Fax", job);
  const std::string dir = Linux(fax->GetRenderDir());
  ASSERT_EQ(fax->StartDocument(), S_OK);
  ASSERT_EQ(fax->StartPage(0, ZuFax::kDocumentPage), S_OK);
  AddBand(*fax, 100, 1);
  BITMAPINFOHEADER bmih = {};
  bmih.biSize = 40;
  bmih.biWidth = 10;
  bmih.biBitCount = 24;
  // The page already has 100 rows, so adding this height would pass the largest LONG.
  bmih.biHeight = INT32_MAX;
  BYTE row[32] = {};
  EXPECT_FALSE(fax->AppendBand(bmih, row, sizeof row)) << "the page height would wrap";
  bmih.biHeight = 1;
  // The row holds only 32 bytes, so the refusal has to come before anything is copied from it.
  // Unlike the refusal above, this one also drops the 100 rows buffered so far.
  EXPECT_FALSE(fax->AppendBand(bmih, row, 0xFFFFFFFFu)) << "a buffer that cannot grow";
  AddBand(*fax, 50, 3);
  ASSERT_EQ(fax->StartPage(1, ZuFax::kDocumentPage), S_OK);
  const std::vector<BYTE> bmp = ReadBytes(dir + "/CL2PG001.bmp");
  // Only the band added after the failure is left: 50 * 32 + 54 = 1654 bytes, with a header that
  // claims 50 rows and not 150.
  ASSERT_EQ(bmp.size(), 32u * 50u + 54u) << "the rows lost with the buffer are not claimed";
  EXPECT_EQ(At<LONG>(bmp, 14 + 8), 50);
  EXPECT_EQ(At<DWORD>(bmp, 14 + 20), 32u * 50u);
}

TEST_F(CorvoFaxTest, NumberingCountsThePagesAlreadyThere) {
  const DWORD job = StartJob(u"Fax", u"doc");
  auto fax = MakeController(u"Fax", job);
  const std::string dir = Linux(fax->GetRenderDir());
  // Two files already in the folder push the next number to 3, although the page index passed is
  // 1.
  std::ofstream(dir + "/CL2PG001.bmp").put('x');
  std::ofstream(dir + "/CL2PG002.bmp").put('x');
  std::u16string name;
  fax->CreateOutputFileName(1, name);
  EXPECT_EQ(fs::path(Linux(name)).filename().string(), "CL2PG003.bmp");
  EXPECT_TRUE(fs::exists(dir + "/CL2PG003.bmp"));

  CCorvoFax unprepared;
  // The name still holds the path from the call above, so an empty result shows that it is cleared
  // and not merely left alone.
  unprepared.CreateOutputFileName(1, name);
  EXPECT_TRUE(name.empty()) << "no folder, no name";
}

TEST_F(CorvoFaxTest, KeepJobFilesKeepsEveryFolder) {
  SetKeepJobFiles(u"Fax", u"1");
  // A folder for job 0 is one that the next controller of this queue would clean up, so it tests
  // the setting against the cleanup as well as against the destructor.
  auto old = MakeController(u"Fax", 0);
  const std::string oldDir = Linux(old->GetRenderDir());
  old.reset();
  ASSERT_TRUE(fs::exists(oldDir));
  auto fax = MakeController(u"Fax", StartJob(u"Fax", u"doc"));
  const std::string dir = Linux(fax->GetRenderDir());
  fax.reset();
  EXPECT_TRUE(fs::exists(dir));
  EXPECT_TRUE(fs::exists(oldDir));
}

TEST_F(CorvoFaxTest, CleanupRemovesOnlyThisQueuesFinishedJobs) {
  zu::spool::testing::AddPrinterNamed(u"Other Fax", u"USB002");
  // While the setting is on, the folders outlive the temporary controllers that make them in the
  // loop below.
  SetKeepJobFiles(u"Fax", u"1");
  SetKeepJobFiles(u"Other Fax", u"1");
  // Folders left by earlier jobs: of this queue (finished, live, job 0) and of another queue (finished).
  const DWORD finished = StartJob(u"Fax", u"finished");
  const DWORD live = StartJob(u"Fax", u"live");
  const DWORD otherFinished = StartJob(u"Other Fax", u"other");
  std::vector<std::string> dirs;
  for (auto [printer, id] : std::vector<std::pair<std::u16string, DWORD>>{
           {u"Fax", finished}, {u"Fax", live}, {u"Fax", 0}, {u"Other Fax", otherFinished}})
    dirs.push_back(Linux(MakeController(printer, id)->GetRenderDir()));
  const std::string parent = fs::path(dirs[0]).parent_path().string();
  fs::create_directory(parent + "/notes");
  // Deleting the jobs from the spooler leaves their folders on disk, which is the state the
  // cleanup has to deal with.
  for (DWORD id : {finished, otherFinished}) {
    zu::spool::testing::Printer p(id == finished ? u"Fax" : u"Other Fax");
    ASSERT_TRUE(SetJobW(p.get(), id, 0, nullptr, JOB_CONTROL_DELETE)) << GetLastError();
  }
  // Must come after the folders are made and before the next controller is prepared, or there
  // would be nothing to clean or nothing would be cleaned.
  SetKeepJobFiles(u"Fax", u"0");

  // A queue the spooler cannot be asked about removes nothing.
  {
    // Runs while all four folders still exist, so a removal by this controller would show.
    CCorvoFax stranger;
    stranger.m_wsPrinterName = u"No Such Fax";
    stranger.m_dwJobId = 77;
    ASSERT_EQ(stranger.InitializeOutputCacheLocation(), S_OK);
    for (const std::string& d : dirs) EXPECT_TRUE(fs::exists(d)) << d;
  }

  auto fax = MakeController(u"Fax", StartJob(u"Fax", u"new"));
  EXPECT_FALSE(fs::exists(dirs[0])) << "finished job of this queue";
  EXPECT_TRUE(fs::exists(dirs[1])) << "live job";
  EXPECT_FALSE(fs::exists(dirs[2])) << "job 0 of this queue";
  EXPECT_TRUE(fs::exists(dirs[3])) << "another queue's job";
  EXPECT_TRUE(fs::exists(parent + "/notes")) << "not a job folder";
  EXPECT_TRUE(fs::exists(Linux(fax->GetRenderDir())));
}

TEST_F(CorvoFaxTest, CancelCurrentJobCancelsTheControllersOwnJob) {
  const DWORD first = StartJob(u"Fax", u"another user's");
  const DWORD own = StartJob(u"Fax", u"ours");
  // Without a job id the cancel must do nothing; it must not fall back on some other job of the
  // queue.
  CCorvoFax none;
  none.m_wsPrinterName = u"Fax";
  none.CancelCurrentJob();
  EXPECT_EQ(none.GetCurrentJobNumber(), 0u);
  EXPECT_TRUE(JobExists(u"Fax", first));
  EXPECT_TRUE(JobExists(u"Fax", own));

  CCorvoFax fax;
  fax.m_wsPrinterName = u"Fax";
  fax.m_dwJobId = own;
  EXPECT_EQ(fax.GetCurrentJobNumber(), own);
  // Gives the controller a page buffer, so that its release by the cancel can be checked.
  ASSERT_TRUE(fax.GrowBuffer(64));
  fax.CancelCurrentJob();
  EXPECT_FALSE(JobExists(u"Fax", own));
  EXPECT_TRUE(JobExists(u"Fax", first));
  EXPECT_EQ(fax.m_pPageBuffer, nullptr);
  EXPECT_EQ(fax.GetCurrentJobNumber(), 0u);
  // The printer is running again.
  zu::spool::testing::Printer p(u"Fax");
  DWORD needed = 0;
  GetPrinterW(p.get(), 2, nullptr, 0, &needed);
  // Elements of eight bytes keep the structure and its pointers aligned, and the size is rounded
  // up: 100 bytes needed would give 13 elements, or 104 bytes.
  std::vector<ULONGLONG> buffer((needed + 7) / 8);
  ASSERT_TRUE(GetPrinterW(p.get(), 2, reinterpret_cast<LPBYTE>(buffer.data()), needed, &needed));
  EXPECT_EQ(reinterpret_cast<PRINTER_INFO_2W*>(buffer.data())->Status & PRINTER_STATUS_PAUSED, 0u);
}

TEST_F(CorvoFaxTest, UserSettingsReachEveryPage) {
  struct Case {
    const char* name;
    INT resolutionIndex;
    std::u16string deviceType;
    // The index is mapped, not copied: 0 gives 2, 1 gives 4, 2 gives 3, and 5, which has no entry
    // of its own, ends up with 2 like index 0.
    INT mediaSize;
    std::u16string pipe, stage2, stage3;
    DWORD media;
  } cases[] = {
      {"inkjet, letter", 0, u"InkJet", 0, u".QdBWFax", u".pcx", u".mh", 2},
      {"laser, A4", 0, u"Tonerra", 1, u".LaserBWFax", u".pcx", u".pbm", 4},
      {"inkjet, legal", 0, u"InkJet", 2, u".QdBWFax", u".pcx", u".mh", 3},
      {"default media", 0, u"InkJet", 5, u".QdBWFax", u".pcx", u".mh", 2},
  };
  for (const Case& c : cases) {
    CCorvoFax fax;
    fax.m_wsPrinterName = u"Fax";
    fax.m_nResolutionIndex = c.resolutionIndex;
    fax.m_wsDeviceType = c.deviceType;
    fax.m_nMediaSize = c.mediaSize;
    ZuFax::CCorvoAiOPageInfo page;
    // Two pages are added because the settings have to reach all pages and not just the first or
    // the last.
    fax.GetImagePipe().AddFaxPage(page);
    fax.GetImagePipe().AddFaxPage(page);
    fax.ApplyUserSelectedSettings();
    for (DWORD id : fax.GetImagePipe().GetListOfPageIDs()) {
      ASSERT_EQ(fax.GetImagePipe().GetFaxPage(id, page), S_OK);
      EXPECT_EQ(page.m_strPipeType, c.pipe) << c.name;
      EXPECT_EQ(page.m_strStage2Ext, c.stage2) << c.name;
      EXPECT_EQ(page.m_strStage3Ext, c.stage3) << c.name;
      EXPECT_EQ(page.m_nMediaSize, c.media) << c.name;
      EXPECT_EQ(page.m_nJpegQuality, 0x1432u) << c.name;
      // Resolution and contrast are compared with the controller's own conversion, so this checks
      // that the values are passed on, not what they are.
      EXPECT_EQ(page.m_nResolution, fax.GetAiOFaxResolutionEnum()) << c.name;
      EXPECT_EQ(page.m_nContrast, fax.GetAiOContrastEnum()) << c.name;
    }
  }
}

}  // namespace
