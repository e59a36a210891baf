/*
 * Collects the raster bands of a fax job in memory, writes them out as one BMP file per page and
 * keeps the page records in m_ImagePipe. InitializeOutputCacheLocation must run before StartPage,
 * because page files are named inside m_wsRenderDir. StartPage first saves the page still in the
 * buffer, then adds the record of the new one; AppendBand fills the buffer. The last page has no
 * StartPage after it, so it needs its own call to SaveBufferedRasterPage.
 * ApplyUserSelectedSettings then stamps the stored records with the device settings. Job folders
 * are removed by the destructor and by the clean-up of later jobs.
 */
#include "printpath/faxmanager/CorvoFax.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include "devicemanager/devicemanagerlib/DeviceManagerLib.h"
#include "devicemanager/devicemanagerlib/PrintUtil.h"
#include "foundation/logging/Logging.h"
#include "foundation/utils/FileUtils.h"
#include "foundation/utils/OSVersion.h"
#include "foundation/utils/PathUtils.h"
#include "foundation/utils/SxSConfig.h"
#include "platform/base/Utf.h"
#include "platform/base/WideText.h"
#include "platform/com/Apartment.h"
#include "platform/file/FileIo.h"
#include "platform/file/FileSystem.h"
#include "platform/kernel/Kernel.h"
#include "platform/spooler/Spooler.h"
#include "printpath/faxmanager/PageFiles.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::FaxManagerLib);

namespace ZuFax {
namespace {

constexpr DWORD kPageFileIndex = 2;
// 14 bytes of file header plus the 40 of BITMAPINFOHEADER; the bits follow directly.
constexpr DWORD kBmpHeaderSize = 54;
constexpr int kOpenPrinterAttempts = 6;
constexpr DWORD kOpenPrinterRetryMs = 5;
// Names the queue whose job made the folder; the clean-up of another queue leaves the folder alone.
constexpr char16_t kQueueMarker[] = u"JobQueue.txt";

// A short write counts as a failure even when WriteFile reports success; writing zero bytes
// succeeds.
bool WriteAll(HANDLE hFile, const void* pData, DWORD cb) {
  DWORD cbWritten = 0;
  return WriteFile(hFile, pData, cb, &cbWritten, nullptr) && cbWritten == cb;
}

// The number a folder name stands for: a decimal job identifier, or 0 for any other name.
DWORD FolderJobNumber(const std::u16string& wsName) {
  // The largest DWORD, 4294967295, has ten digits, so longer names cannot fit and the sum stays
  // far inside 64 bits. 4294967296 also has ten digits and is caught by the range check at the
  // end. Leading zeros pass: 007 gives 7.
  if (wsName.empty() || wsName.size() > 10) return 0;
  unsigned long long value = 0;
  for (char16_t c : wsName) {
    if (c < u'0' || c > u'9') return 0;
    value = value * 10 + static_cast<unsigned>(c - u'0');
  }
  return value > 0xFFFFFFFFull ? 0 : static_cast<DWORD>(value);
}

// A failure here is silent and leaves the folder without a marker. CleanupRenderDir passes over
// such a folder, so the cost is a folder that stays, not one wrongly removed.
void WriteQueueMarker(const std::u16string& wsFolder, const std::u16string& wsPrinter) {
  const std::u16string wsPath = ZuUtils::CPathUtils::CombinePath(wsFolder, kQueueMarker);
  HANDLE hFile = CreateFileW(wsPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (hFile == INVALID_HANDLE_VALUE) return;
  const std::string sName = zu::ToUtf8(wsPrinter);
  WriteAll(hFile, sName.data(), static_cast<DWORD>(sName.size()));
  CloseHandle(hFile);
}

// The queue named in a job folder; empty when the folder has no readable marker.
std::u16string ReadQueueMarker(const std::u16string& wsFolder) {
  const std::u16string wsPath = ZuUtils::CPathUtils::CombinePath(wsFolder, kQueueMarker);
  HANDLE hFile = CreateFileW(wsPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  if (hFile == INVALID_HANDLE_VALUE) return {};
  // A name longer than 1024 bytes in UTF-8 comes back cut; it then differs from the queue's name
  // and the folder is kept.
  char buffer[1024];
  DWORD cbRead = 0;
  const BOOL bRead = ReadFile(hFile, buffer, sizeof buffer, &cbRead, nullptr);
  CloseHandle(hFile);
  if (!bRead) return {};
  return zu::ToUtf16(std::string_view(buffer, cbRead));
}

// The queue's job identifiers; false when the spooler could not be asked.
bool QueueJobIds(const std::u16string& wsPrinter, std::set<DWORD>& ids) {
  // OpenPrinterW takes a pointer to non-const text, hence the copy.
  std::u16string wsName = wsPrinter;
  HANDLE hPrinter = nullptr;
  if (wsName.empty() || !OpenPrinterW(wsName.data(), &hPrinter, nullptr)) return false;
  DWORD cbNeeded = 0;
  DWORD nReturned = 0;
  bool bResult = false;
  // Success without a buffer means that the queue has no jobs: ids stays empty and the answer
  // still counts as valid.
  if (EnumJobsW(hPrinter, 0, 0xFFFFFFFF, 1, nullptr, 0, &cbNeeded, &nReturned)) {
    bResult = true;
  } else if (GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
    // JOB_INFO_1W holds pointers, so the buffer is made of 8-byte units to align it. The size is
    // rounded up: 100 bytes needed gives 13 units, or 104 bytes.
    std::vector<ULONGLONG> buffer((cbNeeded + 7) / 8);
    // A job that arrives between the two calls can make the buffer too small. The result then
    // stays false, and the caller removes nothing.
    if (EnumJobsW(hPrinter, 0, 0xFFFFFFFF, 1, reinterpret_cast<LPBYTE>(buffer.data()), cbNeeded, &cbNeeded,
                  &nReturned)) {
      const auto* pJobs = reinterpret_cast<const JOB_INFO_1W*>(buffer.data());
      for (DWORD i = 0; i < nReturned; ++i) ids.insert(pJobs[i].JobId);
      bResult = true;
    }
  }
  ClosePrinter(hPrinter);
  return bResult;
}

}  // namespace

// m_bComInitialized records whether CoUninitialize is owed. A failed CoInitializeEx, as on a
// thread already in another apartment model, must not be balanced. COM counts per thread, so the
// object has to be destroyed on the thread that made it.
CCorvoFax::CCorvoFax() {
  ZU_LOG_FUNCTION(u"ZuFax::CCorvoFax::CCorvoFax");
  const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (FAILED(hr))
    ZU_LOG(ZuLogging::kLogError, u"CCorvoFax::CCorvoFax CoInitializeEx Failed.");
  else
    m_bComInitialized = true;
  ZU_LOG(ZuLogging::kLogInfo, u"CCorvoFax: Constructed");
}

// The page files go with the object unless KeepJobFiles says otherwise, so whoever reads them must
// be done by then. A folder that was never set is empty text, which CleanupJobFiles ignores.
CCorvoFax::~CCorvoFax() {
  ZU_LOG_FUNCTION(u"ZuFax::CCorvoFax::~CCorvoFax");
  ZU_LOG(ZuLogging::kLogInfo, u"CCorvoFax: Destructed");
  CleanupJobFiles(m_wsRenderDir);
  CleanupJobFiles(m_wsExtraDir);
  if (m_bComInitialized) CoUninitialize();
  if (m_pPageBuffer != nullptr) LocalFree(m_pPageBuffer);
}

// Runs at the start of the document and again in ApplyUserSelectedSettings, so a setting changed
// in between takes effect with its later value.
void CCorvoFax::TakeDeviceValues() {
  m_nResolution = static_cast<INT>(GetAiOFaxResolutionEnum());
  m_nPixelDataType = static_cast<INT>(GetAiOPixelDataTypeEnum());
  m_nContrast = static_cast<INT>(GetAiOContrastEnum());
}

HRESULT CCorvoFax::StartDocument() {
  ZU_LOG_FUNCTION(u"ZuFax::CCorvoFax::StartDocument");
  ZU_LOG(ZuLogging::kLogInfo, u"CCorvoFax::StartDocument() entry.");
  TakeDeviceValues();
  InitializeSourceBuffer();
  return S_OK;
}

void CCorvoFax::InitializeSourceBuffer() {
  ZU_LOG_FUNCTION(u"ZuFax::CCorvoFax::InitializeSourceBuffer");
  ZU_LOG(ZuLogging::kLogInfo, u"Initialize the Source Buffer");
  std::memset(&m_bmihPage, 0, sizeof m_bmihPage);
  // With the flag down, the next band's header becomes the header of the page instead of being
  // added to it.
  m_bHeaderCaptured = false;
  // SaveBufferedRasterPage released the block of the previous page.
  m_pPageBuffer = nullptr;
  m_dwPageBufferSize = 0;
}

// The new record starts with default page values. Resolution, media size, contrast, pipe type and
// stage extensions are filled in later by ApplyUserSelectedSettings.
HRESULT CCorvoFax::StartPage(BYTE bLandscape, DWORD nPageKind) {
  ZU_LOG_FUNCTION(u"ZuFax::CCorvoFax::StartPage");
  ZU_LOG(ZuLogging::kLogInfo, u"CCorvoFax::StartPage() entry, going to call InitPage");
  CCorvoAiOPageInfo page;
  page.m_bLandscape = bLandscape;
  page.m_bReserved1 = 0;
  page.m_bReserved2 = 0;
  page.m_dReserved1 = 1.0;
  page.m_dReserved2 = 1.0;
  page.m_anReserved1[2] = 4200;
  page.m_anReserved2[0] = 100000;
  page.m_bReserved4 = 0;
  page.m_nBitsPerPixel = 24;
  page.m_nWidth = 2592;
  // 300 dpi in 16.16 fixed point: 300 * 65536 = 19660800.
  page.m_nXResolution = 300u << 16;
  page.m_nYResolution = 300u << 16;
  page.m_nComponents = 3;
  page.m_nHeight = 0xFFFFFFFF;
  page.m_nReserved4 = 0xFFFFFFFF;
  page.m_nPageNumber = 0;
  page.m_nPageKind = nPageKind;
  page.m_nPageID = 0xFFFFFFFF;
  ZU_LOG(ZuLogging::kLogInfo, u"Proceeding to set other m_pPageInfo settings");

  // This has to come before AddFaxPage. The save writes to the file of the last page in
  // m_ImagePipe, so after the add the old bits would land in the new page's file. For the first
  // page the buffer is empty and a false result is normal.
  if (!SaveBufferedRasterPage())
    ZU_LOG(ZuLogging::kLogInfo, u"CCorvoFax::StartPage - No Raster Data for SaveBufferedRasterPage to save.");

  std::u16string wsFileName;
  // With two pages stored the number passed is 3. It only reaches the log; the file name takes its
  // number from the pages counted in the folder.
  CreateOutputFileName(static_cast<DWORD>(m_ImagePipe.GetListOfPageIDs().size() + 1), wsFileName);
  page.put_FileName(wsFileName);
  m_ImagePipe.AddFaxPage(page);
  InitializeSourceBuffer();
  return S_OK;
}

// Moves the captured bytes to a larger block: with 1000 bytes held and 500 more asked for, the new
// block has 1500, the first 1000 copied. The added tail is uninitialised until the caller fills
// it. On failure the old block is freed too, so the caller loses the earlier bands. The block is
// replaced on growth, so pointers into it do not survive a call.
bool CCorvoFax::GrowBuffer(DWORD dwAdditional) {
  ZU_LOG_FUNCTION(u"ZuFax::CCorvoFax::GrowBuffer");
  ZU_LOG(ZuLogging::kLogInfo, u"CCorvoFax::GrowBuffer entry.");
  // A size that would wrap is as unallocatable as one the heap refuses.
  BYTE* pNew = dwAdditional <= 0xFFFFFFFFu - m_dwPageBufferSize
                   ? static_cast<BYTE*>(LocalAlloc(LMEM_FIXED, static_cast<SIZE_T>(m_dwPageBufferSize) + dwAdditional))
                   : nullptr;
  if (pNew == nullptr) {
    ZU_LOG(ZuLogging::kLogError, u"CCorvoFax::GrowBuffer: LocalAlloc failed!\n");
    FreeBuffer();
    return false;
  }
  if (m_pPageBuffer != nullptr) {
    std::memcpy(pNew, m_pPageBuffer, m_dwPageBufferSize);
    LocalFree(m_pPageBuffer);
  }
  m_pPageBuffer = pNew;
  m_dwPageBufferSize += dwAdditional;
  return true;
}

// Pointer and size are reset together, so a second call does nothing. The captured header and its
// flag stay as they are; a new page needs InitializeSourceBuffer to clear them.
void CCorvoFax::FreeBuffer() {
  ZU_LOG_FUNCTION(u"ZuFax::CCorvoFax::FreeBuffer");
  if (m_pPageBuffer != nullptr) {
    ZU_LOG(ZuLogging::kLogInfo, u"CCorvoFax::FreeBuffer- Calling LocalFree");
    LocalFree(m_pPageBuffer);
    m_pPageBuffer = nullptr;
    m_dwPageBufferSize = 0;
  } else {
    ZU_LOG(ZuLogging::kLogInfo, u"CCorvoFax::FreeBuffer- Buffer is empty");
  }
  ZU_LOG(ZuLogging::kLogInfo, u"CCorvoFax::FreeBuffer- returning");
}

// Adds one band behind those already held. The first band supplies the whole page header, and
// later ones add only their height and byte count, so width and bit depth must be the same in all
// bands. Two bands of 128 rows give a biHeight of 256; top-down bands with negative heights add up
// the same way, to -256.
bool CCorvoFax::AppendBand(const BITMAPINFOHEADER& bmih, const BYTE* pBits, DWORD cbBits) {
  ZU_LOG_BOOL_FUNCTION(u"ZuFax::CCorvoFax::AppendBand");
  if (m_bHeaderCaptured) {
    // The sum is made in 64 bits because a 32-bit signed overflow would be undefined. A band
    // refused here leaves the buffer and header of the earlier bands untouched.
    const int64_t llHeight = int64_t(m_bmihPage.biHeight) + bmih.biHeight;
    if (llHeight > INT32_MAX || llHeight < INT32_MIN) {
      ZU_LOG(ZuLogging::kLogError, u"CCorvoFax::AppendBand: page height out of range");
      return zuLog.Return(false);
    }
  }
  // GrowBuffer raises m_dwPageBufferSize, so the old size, where the new band begins, has to be
  // kept first.
  const DWORD dwOffset = m_dwPageBufferSize;
  if (!GrowBuffer(cbBits)) {
    // The bands captured so far are gone with the buffer: the header must not go on counting their rows.
    m_bHeaderCaptured = false;
    return zuLog.Return(false);
  }
  // A band of zero bytes may come with a null pBits, which memcpy must not be given even for a
  // zero length.
  if (cbBits > 0) std::memcpy(m_pPageBuffer + dwOffset, pBits, cbBits);
  if (!m_bHeaderCaptured) {
    m_bmihPage = bmih;
    m_bmihPage.biSizeImage = cbBits;
    m_bHeaderCaptured = true;
  } else {
    m_bmihPage.biHeight += bmih.biHeight;
    m_bmihPage.biSizeImage += cbBits;
  }
  return zuLog.Return(true);
}

// Writes the buffer to the file named in the last page record, replacing the empty file that
// CreateOutputFileName made. Once the write has been tried the buffer is freed whatever the
// outcome, so a failed page cannot be saved again from memory.
bool CCorvoFax::SaveBufferedRasterPage() {
  ZU_LOG_BOOL_FUNCTION(u"ZuFax::CCorvoFax::SaveBufferedRasterPage");
  if (m_pPageBuffer == nullptr) {
    ZU_LOG(ZuLogging::kLogError, u"CCorvoFax::SaveBufferedRasterPage - Nothing to write");
    return zuLog.Return(false);
  }
  CCorvoAiOPageInfo page;
  const HRESULT hr = m_ImagePipe.GetLastFaxPage(page);
  if (FAILED(hr)) {
    ZU_LOG(ZuLogging::kLogError, u"CCorvoFax::SaveBufferedRasterPage - GetLastFaxPage failed: 0x%08X", hr);
    return zuLog.Return(false);
  }
  ZU_LOG(ZuLogging::kLogInfo, u"szFile name is %s", page.m_strFileName.c_str());
  bool bResult = true;
  HANDLE hFile = CreateFileW(page.m_strFileName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  if (hFile == INVALID_HANDLE_VALUE) {
    ZU_LOG(ZuLogging::kLogError, u"***Invalid file handle in CreateBMPFile\r\n");
    bResult = false;
  }
  // The header describes the bytes actually captured, never more than the buffer holds.
  const DWORD cbBits = std::min(m_bmihPage.biSizeImage, m_dwPageBufferSize);
  BYTE fileHeader[14] = {'B', 'M'};
  // For example, 100 rows of 2592 pixels at 3 bytes each are 777600 bytes of bits and give a file
  // size of 777654.
  const DWORD dwFileSize = cbBits + kBmpHeaderSize;
  // The size goes to offset 2 and the start of the bits to offset 10, as the BMP format lays them
  // out. Neither offset is aligned for a DWORD, hence memcpy. The reserved bytes between them stay
  // zero from the initialiser.
  std::memcpy(fileHeader + 2, &dwFileSize, 4);
  std::memcpy(fileHeader + 10, &kBmpHeaderSize, 4);
  BITMAPINFOHEADER bmih = m_bmihPage;
  bmih.biSizeImage = cbBits;
  // Without a file each of the three steps logs its error and the code still runs on to
  // FreeBuffer.
  if (hFile == INVALID_HANDLE_VALUE || !WriteAll(hFile, fileHeader, sizeof fileHeader)) {
    ZU_LOG(ZuLogging::kLogError, u"***Error in writing fileheader\r\n");
    bResult = false;
  }
  if (hFile == INVALID_HANDLE_VALUE || !WriteAll(hFile, &bmih, sizeof bmih)) {
    ZU_LOG(ZuLogging::kLogError, u"***Error in writing infoheader\r\n");
    bResult = false;
  }
  if (hFile == INVALID_HANDLE_VALUE || !WriteAll(hFile, m_pPageBuffer, cbBits)) {
    ZU_LOG(ZuLogging::kLogError, u"***Error in writing actual bits\r\n");
    bResult = false;
  }
  if (hFile != INVALID_HANDLE_VALUE) {
    FlushFileBuffers(hFile);
    CloseHandle(hFile);
  }
  FreeBuffer();
  ZU_LOG(ZuLogging::kLogInfo, u"returning from SaveBufferedRasterPage");
  return zuLog.Return(bResult);
}

// Builds the name from the folder of m_wsRenderDir and the page count there: a count of 2 gives
// CL2PG003.bmp. nPageID is only logged. A negative count leaves wsFileName empty.
void CCorvoFax::CreateOutputFileName(DWORD nPageID, std::u16string& wsFileName) {
  ZU_LOG_FUNCTION(u"ZuFax::CCorvoFax::CreateOutputFileName");
  WCHAR szId[16];
  swprintf_s(szId, u"%03d", static_cast<INT>(nPageID));
  ZU_LOG(ZuLogging::kLogInfo, u"Creating output page for page number = %s", szId);
  wsFileName.clear();
  const INT nCount = pfmGetNumPages(m_wsRenderDir, kPageFileIndex);
  if (nCount < 0) return;
  std::u16string wsFolder;
  DWORD nIgnored = 0;
  pfmSplitExtension(m_wsRenderDir, wsFolder, nIgnored);
  if (wsFolder.empty() || wsFolder.back() != u'\\') wsFolder += u'\\';
  WCHAR szPart[32];
  swprintf_s(szPart, u"CL%1dPG%03d.", kPageFileIndex, nCount + 1);
  wsFileName = wsFolder + szPart + u"bmp";
  // Creates the file empty to claim the name; SaveBufferedRasterPage opens it again with
  // CREATE_ALWAYS and fills it.
  HANDLE hFile = CreateFileW(wsFileName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                             nullptr);
  if (hFile == INVALID_HANDLE_VALUE)
    ZU_LOG(ZuLogging::kLogError, u"Cannot create the page file %s (%u)", wsFileName.c_str(), GetLastError());
  else
    CloseHandle(hFile);
}

// Chooses and creates the job's own folder, named by its job number, under the shared Dovecast
// folder. m_wsPrinterName and m_dwJobId must be set before, as both the folder name and the
// clean-up depend on them. Once m_wsRenderDir is set, further calls return at once.
HRESULT CCorvoFax::InitializeOutputCacheLocation() {
  ZU_LOG_FUNCTION(u"ZuFax::CCorvoFax::InitializeOutputCacheLocation");
  ZU_LOG(ZuLogging::kLogInfo, u"CCorvoFax::InitializeOutputCacheLocation() entry.");
  if (!m_wsRenderDir.empty()) return S_OK;
  ZuUtils::CSxSConfig::ClearCache();
  std::u16string wsProduct;
  if (ZuDeviceManager::CPrintUtil::FindDeviceParameter(m_wsPrinterName, u"ProductFolder", wsProduct) == S_OK)
    ZuUtils::CSxSConfig::SetSxSProductFolder(wsProduct);
  const std::u16string wsParent =
      ZuUtils::CPathUtils::CombinePath(ZuUtils::CPathUtils::GetZuwerkDataDirectory(false, false), u"Fax\\Dovecast\\");
  if (!ZuUtils::CPathUtils::DirectoryExists(wsParent) &&
      FAILED(ZuUtils::CPathUtils::CreatePathHierarchy(wsParent)))
    return zuLog.SetResult(ZU_E_FAX_FAILURE);
  // Old folders are cleared before this job's folder is made, so the clean-up cannot remove the
  // new one.
  CleanupRenderDir(wsParent);
  WCHAR szJob[16];
  swprintf_s(szJob, u"%d", static_cast<INT>(m_dwJobId));
  const std::u16string wsJobDir = ZuUtils::CPathUtils::CombinePath(wsParent, szJob);
  const HRESULT hr = CreateRenderDir(wsJobDir);
  ZU_LOG(ZuLogging::kLogInfo, u"ErrorCode for the above call = 0x%08X", hr);
  // The marker lets a later clean-up recognise the folder as this queue's; without it the folder
  // would be left alone.
  WriteQueueMarker(wsJobDir, m_wsPrinterName);
  m_wsRenderDir = wsJobDir;
  ZU_LOG(ZuLogging::kLogInfo, u"Destination directory is %s", m_wsRenderDir.c_str());
  return S_OK;
}

// Creates each level of the path in turn: C:\Fax\7 makes C:\Fax and then C:\Fax\7. Results of
// CreateDirectoryW are not checked, since levels that already exist fail as well, so S_OK does not
// prove that the folder is there.
HRESULT CCorvoFax::CreateRenderDir(const std::u16string& wsFolder) {
  ZU_LOG_FUNCTION(u"ZuFax::CCorvoFax::CreateRenderDir");
  ZU_LOG(ZuLogging::kLogInfo, u"CCorvoFax::CreateRenderDir() entry.");
  size_t nPos = wsFolder.find(u'\\');
  if (nPos == std::u16string::npos) {
    CreateDirectoryW(wsFolder.c_str(), nullptr);
    return S_OK;
  }
  for (;;) {
    const size_t nNext = wsFolder.find(u'\\', nPos + 1);
    const std::u16string wsSoFar = wsFolder.substr(0, nNext);
    if (wsSoFar.size() > nPos + 1) CreateDirectoryW(wsSoFar.c_str(), nullptr);
    if (nNext == std::u16string::npos) break;
    nPos = nNext;
  }
  return S_OK;
}

// The device parameter is asked first and the printer's driver data only if that finds nothing.
// Just the exact text 1 keeps the files; a missing value, or a device library that does not start,
// means they may be deleted.
bool CCorvoFax::KeepJobFiles() {
  ZU_LOG_BOOL_FUNCTION(u"ZuFax::CCorvoFax::KeepJobFiles");
  if (FAILED(ZuDeviceManager::InitDeviceManagerLib())) return zuLog.Return(false);
  std::u16string wsValue;
  if (ZuDeviceManager::CPrintUtil::FindDeviceParameter(m_wsPrinterName, u"KeepJobFiles", wsValue) != S_OK &&
      ZuDeviceManager::CPrintUtil::GetPrinterDataValue(m_wsPrinterName, u"PrinterDriverData", u"KeepJobFiles",
                                                       wsValue) != S_OK)
    wsValue.clear();
  ZuDeviceManager::TermDeviceManagerLib();
  return zuLog.Return(wsValue == u"1");
}

// Removes folders left by finished jobs of this queue. With job 15 running and job 12 still
// queued, folders 0 and 9 are candidates, while 12, 15 and abc stay. A candidate is removed only
// if its marker names this queue.
void CCorvoFax::CleanupRenderDir(const std::u16string& wsParent) {
  ZU_LOG_FUNCTION(u"ZuFax::CCorvoFax::CleanupRenderDir");
  if (!ZuUtils::CPathUtils::DirectoryExists(wsParent)) return;
  if (KeepJobFiles()) return;
  // Folders are shared by every queue of the data directory: without the spooler's word on this queue's jobs
  // nothing is proven finished.
  std::set<DWORD> live;
  if (!QueueJobIds(m_wsPrinterName, live)) {
    ZU_LOG(ZuLogging::kLogError, u"The spooler's jobs of %s cannot be listed; no job folder is removed",
           m_wsPrinterName.c_str());
    return;
  }
  // The running job is protected even if the spooler does not list it.
  live.insert(m_dwJobId);
  std::vector<std::u16string> folders;
  ZuUtils::CFileUtils::EnumerateDirectories(wsParent, folders);
  for (const std::u16string& wsFolder : folders) {
    const std::u16string wsName = ZuUtils::CPathUtils::GetFileName(wsFolder);
    const DWORD nJob = FolderJobNumber(wsName);
    // FolderJobNumber returns 0 both for the folder 0 and for names that are no number, so 0 is
    // recognised by its text. No queued job can claim it, as it stands for a run without a job
    // identifier.
    const bool bCandidate = wsName == u"0" || (nJob > 0 && live.count(nJob) == 0);
    if (!bCandidate) continue;
    const std::u16string wsQueue = ReadQueueMarker(wsFolder);
    // Queue names are compared without regard to case. A folder with no readable marker could
    // belong to another queue and is kept.
    if (wsQueue.empty() || _wcsicmp(wsQueue.c_str(), m_wsPrinterName.c_str()) != 0) continue;
    CleanupJobFiles(wsFolder);
  }
}

void CCorvoFax::CleanupJobFiles(const std::u16string& wsFolder) {
  ZU_LOG_FUNCTION(u"ZuFax::CCorvoFax::CleanupJobFiles");
  ZU_LOG(ZuLogging::kLogInfo, u"CCorvoFax::CleanupJobFiles() entry.");
  // KeepJobFiles is asked here too because the destructor comes straight to this method, without
  // passing through CleanupRenderDir.
  if (wsFolder.empty() || !ZuUtils::CPathUtils::DirectoryExists(wsFolder) || KeepJobFiles()) return;
  if (!ZuUtils::CFileUtils::DeleteDirectory(wsFolder, true))
    ZU_LOG(ZuLogging::kLogError, u"Cannot remove %s", wsFolder.c_str());
}

// Opens the printer twice: first with default access to read the job, then with administer access
// and the job's own device mode. On success the caller owns hPrinter and must close it with
// ClosePrinter, and jobInfo holds a JOB_INFO_2W with the data it points to. On failure hPrinter is
// null and jobInfo is unchanged.
bool CCorvoFax::GetPrinterHandle(HANDLE& hPrinter, std::unique_ptr<BYTE[]>& jobInfo) {
  ZU_LOG_BOOL_FUNCTION(u"ZuFax::CCorvoFax::GetPrinterHandle");
  ZU_LOG(ZuLogging::kLogInfo, u"CCorvoFax::GetPrinterHandle() entry.");
  hPrinter = nullptr;
  if (m_dwJobId == 0) return zuLog.Return(false);
  std::u16string wsName = m_wsPrinterName;
  HANDLE h = nullptr;
  // Six attempts with a 5 ms pause after each failure, so about 30 ms of sleeping at most before
  // giving up.
  for (int nAttempt = 0; nAttempt < kOpenPrinterAttempts; ++nAttempt) {
    if (OpenPrinterW(wsName.data(), &h, nullptr)) break;
    h = nullptr;
    ZU_LOG(ZuLogging::kLogError, u"OpenPrinter failed with code: %d", GetLastError());
    Sleep(kOpenPrinterRetryMs);
  }
  if (h == nullptr) return zuLog.Return(false);
  // The controller's own job, by its identifier: the first job of the queue may be another user's.
  DWORD cbNeeded = 0;
  // This call only asks for the size; failing with ERROR_INSUFFICIENT_BUFFER is the expected
  // outcome.
  if (!GetJobW(h, m_dwJobId, 2, nullptr, 0, &cbNeeded) && GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
    ZU_LOG(ZuLogging::kLogError, u"GetJob failed with code: %d", GetLastError());
    ClosePrinter(h);
    return zuLog.Return(false);
  }
  // At least one whole JOB_INFO_2W is allocated, so its fields can be addressed whatever size was
  // reported.
  std::unique_ptr<BYTE[]> info(new (std::nothrow) BYTE[std::max<DWORD>(cbNeeded, sizeof(JOB_INFO_2W))]);
  if (!info) {
    ZU_LOG(ZuLogging::kLogError, u"initiate pjob failed with error code: %d", ERROR_NOT_ENOUGH_MEMORY);
    ClosePrinter(h);
    return zuLog.Return(false);
  }
  if (!GetJobW(h, m_dwJobId, 2, info.get(), cbNeeded, &cbNeeded)) {
    ZU_LOG(ZuLogging::kLogError, u"second time GetJob failed with error code: %d", GetLastError());
    ClosePrinter(h);
    return zuLog.Return(false);
  }
  ClosePrinter(h);
  const auto* pJob = reinterpret_cast<const JOB_INFO_2W*>(info.get());
  // pDevMode points into the info buffer, which therefore has to live until OpenPrinterW has
  // returned.
  PRINTER_DEFAULTSW defaults = {nullptr, pJob->pDevMode, PRINTER_ACCESS_ADMINISTER};
  if (!OpenPrinterW(wsName.data(), &hPrinter, &defaults)) {
    ZU_LOG(ZuLogging::kLogError, u"second time OpenPrinter failed with error code: %d", GetLastError());
    hPrinter = nullptr;
    return zuLog.Return(false);
  }
  jobInfo = std::move(info);
  return zuLog.Return(true);
}

// Pauses the printer and the job, removes the job and resumes the printer. A failed step is only
// logged, so the resume is still tried and the queue is not left paused because a removal failed.
void CCorvoFax::CancelCurrentJob() {
  ZU_LOG_FUNCTION(u"ZuFax::CCorvoFax::CancelCurrentJob");
  ZU_LOG(ZuLogging::kLogInfo, u"CCorvoFax::CancelCurrentJob() entry.");
  HANDLE hPrinter = nullptr;
  std::unique_ptr<BYTE[]> info;
  if (GetPrinterHandle(hPrinter, info)) {
    auto* pJob = reinterpret_cast<JOB_INFO_2W*>(info.get());
    const DWORD dwJobId = pJob->JobId;
    if (!SetPrinterW(hPrinter, 0, nullptr, PRINTER_CONTROL_PAUSE))
      ZU_LOG(ZuLogging::kLogError, u"Pausing the printer failed: %d", GetLastError());
    if (!SetJobW(hPrinter, dwJobId, 2, info.get(), JOB_CONTROL_PAUSE))
      ZU_LOG(ZuLogging::kLogError, u"Pausing the job failed: %d", GetLastError());
    ZuUtils::GetOSVersion();
    // The NT family deletes the job; other platforms get the older cancel command.
    const DWORD dwCommand = ZuUtils::GetOSPlatformId() == VER_PLATFORM_WIN32_NT ? JOB_CONTROL_DELETE
                                                                                 : JOB_CONTROL_CANCEL;
    if (!SetJobW(hPrinter, dwJobId, 0, nullptr, dwCommand))
      ZU_LOG(ZuLogging::kLogError, u"Removing the job failed: %d", GetLastError());
    if (!SetPrinterW(hPrinter, 0, nullptr, PRINTER_CONTROL_RESUME))
      ZU_LOG(ZuLogging::kLogError, u"Resuming the printer failed: %d", GetLastError());
    ClosePrinter(hPrinter);
  }
  // Stands outside the condition: the captured bands are dropped even when the printer could not
  // be opened.
  FreeBuffer();
}

// Gives the job number as the spooler confirms it, or 0 if there is no job or GetPrinterHandle
// fails, including for lack of administer access.
DWORD CCorvoFax::GetCurrentJobNumber() {
  ZU_LOG_FUNCTION(u"ZuFax::CCorvoFax::GetCurrentJobNumber");
  ZU_LOG(ZuLogging::kLogInfo, u"CCorvoFax::GetCurrentJobNumber() entry.");
  HANDLE hPrinter = nullptr;
  std::unique_ptr<BYTE[]> info;
  if (!GetPrinterHandle(hPrinter, info)) return 0;
  ClosePrinter(hPrinter);
  // The job data lies in info, not in the printer handle, so it can still be read after
  // ClosePrinter.
  return reinterpret_cast<const JOB_INFO_2W*>(info.get())->JobId;
}

// Only pages already in m_ImagePipe are changed, so this belongs after the last StartPage. Each
// record is fetched as a copy and has to be saved back. The first failure ends the loop; pages
// before it keep the new settings and those after it the old ones.
void CCorvoFax::ApplyUserSelectedSettings() {
  ZU_LOG_FUNCTION(u"ZuFax::CCorvoFax::ApplyUserSelectedSettings");
  TakeDeviceValues();
  const bool bTonerra = m_wsDeviceType == u"Tonerra";
  // Translates the setting to the page record's codes: 1 becomes 4 (A4), 2 becomes 3 (legal),
  // anything else 2 (letter).
  DWORD nMediaSize = 2;
  if (m_nMediaSize == 1) nMediaSize = 4;
  else if (m_nMediaSize == 2) nMediaSize = 3;
  for (DWORD nPageID : m_ImagePipe.GetListOfPageIDs()) {
    CCorvoAiOPageInfo page;
    if (FAILED(m_ImagePipe.GetFaxPage(nPageID, page))) {
      ZU_LOG(ZuLogging::kLogError, u"CCorvoFax::ApplyUserSelectedSettings - GetFaxPage Failed.");
      break;
    }
    // The two bytes the JPEG encoder reads are 0x14 (20) high and 0x32 (50) low.
    page.m_nJpegQuality = 0x1432;
    page.m_nResolution = static_cast<DWORD>(m_nResolution);
    page.m_nMediaSize = nMediaSize;
    // Type 1 is black and white, type 2 gray, and any other value falls to colour. The device type
    // matters only for the first two, where Tonerra ends in .pbm and other devices in .mh; colour
    // uses .jpg in both stages.
    if (m_nPixelDataType == 1) {
      page.put_PipeType(bTonerra ? u".LaserBWFax" : u".QdBWFax");
      page.put_Stage2Ext(u".pcx");
      page.put_Stage3Ext(bTonerra ? u".pbm" : u".mh");
    } else if (m_nPixelDataType == 2) {
      page.put_PipeType(bTonerra ? u".LaserGrayFax" : u".QdGrayFax");
      page.put_Stage2Ext(u".pcx");
      page.put_Stage3Ext(bTonerra ? u".pbm" : u".mh");
    } else {
      page.put_PipeType(u".QdColorFax");
      page.put_Stage2Ext(u".jpg");
      page.put_Stage3Ext(u".jpg");
    }
    page.m_nContrast = static_cast<DWORD>(m_nContrast);
    if (FAILED(m_ImagePipe.SaveFaxPage(nPageID, page))) {
      ZU_LOG(ZuLogging::kLogError, u"CCorvoFax::ApplyUserSelectedSettings - SaveFaxPage Failed.");
      break;
    }
  }
}

}  // namespace ZuFax
