/*
 * Converts each page of a store in stages, rewriting its record as the file name and size change.
 * Stage 1 checks, rotates and resizes the bitmap; stages 2 and 3 each build a transform chain for
 * the page's pipe type and pump the page through it; a laser page on the SOAP line is then coded
 * as T.6. The stage-1 page usually stays in memory as m_image, and its source file is deleted only
 * once stage 2 has succeeded or the image has been written out. The chain points into members of
 * the converter, so it must not outlive them.
 */
#include "printpath/faxmanager/FaxPageConverter.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "devicemanager/devicemanagerlib/DeviceManagerLib.h"
#include "devicemanager/devicemanagerlib/PrintUtil.h"
#include "foundation/logging/Logging.h"
#include "foundation/utils/FileUtils.h"
#include "foundation/utils/PrintUtil.h"
#include "foundation/utils/SxSConfig.h"
#include "platform/file/FileIo.h"
#include "platform/file/FileSystem.h"
#include "platform/kernel/Handle.h"
#include "printpath/faxmanager/ConversionErrors.h"
#include "printpath/faxmanager/CorvoAiOPageInfo.h"
#include "printpath/faxmanager/DecoderTrace.h"
#include "printpath/faxmanager/FaxImagePipe.h"
#include "printpath/faxmanager/PageBitmap.h"
#include "printpath/faxmanager/PageStages.h"
#include "printpath/faxmanager/TTIHeader.h"
#include "printpath/faxmanager/ToneMaps.h"
#include "printpath/imagepipeline/BitmapDecodeTransform.h"
#include "printpath/imagepipeline/BitmapEncodeTransform.h"
#include "printpath/imagepipeline/ChangeBitsPerPixelTransform.h"
#include "printpath/imagepipeline/ConvertColorSpaceTransform.h"
#include "printpath/imagepipeline/FaxEncodeTransform.h"
#include "printpath/imagepipeline/Gray2BilevelTransform.h"
#include "printpath/imagepipeline/JPEGDecodeTransform.h"
#include "printpath/imagepipeline/JPEGEncodeTransform.h"
#include "printpath/imagepipeline/PCXDecodeTransform.h"
#include "printpath/imagepipeline/PCXEncodeTransform.h"
#include "printpath/imagepipeline/PortableBitmapEncodeTransform.h"
#include "printpath/imagepipeline/ScaleTransform.h"
#include "printpath/imagepipeline/TonemapTransform.h"
#include "printpath/imagepipeline/YExtractTransform.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::FaxManagerLib);

namespace ZuFax {
namespace {

using namespace ZuImagePipeline;

constexpr ULONGLONG kFactorOne = 0x1000000;   // 1.0 in 8.24
constexpr ULONGLONG kFactorHalf = 0x800000;   // 0.5
constexpr DWORD kKeepOwnSize = 0xFFFFFFFF;
constexpr DWORD kIdlePassLimit = 64;          // passes without progress before a chain counts as stuck

constexpr DWORD kBilevelBackground = 0;
constexpr DWORD kBilevelText = 0xFFFFFF;
constexpr DWORD kColourBackground = 0x7F7FFF;  // luminance 255, chrominance 127: white
constexpr DWORD kColourText = 0x7F7F00;        // luminance 0: black
constexpr float kColourPointSizeStandard = 18.0f;
constexpr float kColourPointSize = 9.0f;

// One transform with its parameter slots (the others 0).
template <class T>
std::unique_ptr<CTransform> Make(std::initializer_list<std::pair<int, ULONGLONG>> slots = {}) {
  // When memory runs out the pointer stays null instead of throwing; AppendChain looks for null
  // entries once it has listed the whole chain.
  std::unique_ptr<CTransform> p(new (std::nothrow) T());
  if (p)
    for (const auto& [slot, value] : slots) p->m_aqwParameters[slot] = value;
  return p;
}

// Parameter slots are 64-bit integers, so pointers travel as numbers. Nothing keeps the target
// alive: it must exist for as long as the chain runs.
ULONGLONG AddressOf(const void* pv) { return static_cast<ULONGLONG>(reinterpret_cast<UINT_PTR>(pv)); }

// Closes a file handle on every way out.
class FileHandle {
 public:
  explicit FileHandle(HANDLE h) : m_h(h) {}
  ~FileHandle() {
    if (Valid()) CloseHandle(m_h);
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  // CreateFileW reports failure as INVALID_HANDLE_VALUE, not null, so both are tested. Convert
  // also passes that value on purpose when the input is in memory and there is no file to close.
  bool Valid() const { return m_h != nullptr && m_h != INVALID_HANDLE_VALUE; }
  HANDLE Get() const { return m_h; }

 private:
  HANDLE m_h;
};

// Reads the whole file into image; ZU_E_FAX_INPUT when it cannot.
HRESULT ReadWholeFile(const std::u16string& wsPath, CPageImage& image) {
  FileHandle file(CreateFileW(wsPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  LARGE_INTEGER li;
  // ReadFile takes a 32-bit count, so a file of 4 GB or more is refused rather than read in part.
  if (!file.Valid() || !GetFileSizeEx(file.Get(), &li) || li.QuadPart < 0 || li.QuadPart > 0xFFFFFFFFll)
    return ZU_E_FAX_INPUT;
  CPageImage bytes;
  DWORD cbRead = 0;
  const DWORD cb = static_cast<DWORD>(li.QuadPart);
  if (!bytes.Allocate(cb) || !ReadFile(file.Get(), bytes.Data(), cb, &cbRead, nullptr) || cbRead != cb)
    return ZU_E_FAX_INPUT;
  // Moved over only after a complete read, so a failure leaves the caller's image as it was.
  image = std::move(bytes);
  return S_OK;
}

bool SeekTo(HANDLE h, LONGLONG llPosition, DWORD dwMethod = FILE_BEGIN) {
  LARGE_INTEGER li;
  li.QuadPart = llPosition;
  return SetFilePointerEx(h, li, nullptr, dwMethod) != FALSE;
}

// The input's size from the file system, else by seeking to its end and back; false when neither works.
bool InputSize(HANDLE h, ULONGLONG& cb) {
  LARGE_INTEGER li;
  if (GetFileSizeEx(h, &li)) {
    cb = static_cast<ULONGLONG>(li.QuadPart);
    return true;
  }
  LARGE_INTEGER zero, end;
  zero.QuadPart = 0;
  if (!SetFilePointerEx(h, zero, &end, FILE_END) || !SeekTo(h, 0)) return false;
  cb = static_cast<ULONGLONG>(end.QuadPart);
  return true;
}

// The size of the image the chain coded: what its last stage took in, or, for a chain of a decoder alone, the rows
// it gave. The header line adds rows and the standard resolution halves them, so the size of the page that went in
// is not what the receiver decodes, and the page configuration must declare this one. A size the chain does not
// know leaves the record as it is.
void TakeCodedSize(const TransformChain& chain, CCorvoAiOPageInfo& page) {
  if (chain.m_stages.empty()) return;
  const CTransform& last = *chain.m_stages.back();
  // An encoder's output is coded data, so its input holds the row count. A lone decoder, as in
  // stage 3 of the gray laser pipe, has coded bytes on its input side and its rows on the output
  // side.
  const ImageInfo& coded = chain.m_stages.size() == 1 ? last.m_outputInfo : last.m_inputInfo;
  if (coded.m_lWidth > 0) page.m_nWidth = static_cast<DWORD>(coded.m_lWidth);
  if (coded.m_lHeight > 0) page.m_nHeight = static_cast<DWORD>(coded.m_lHeight);
}

}  // namespace

CFaxPageConverter::CFaxPageConverter(std::unique_ptr<IPageFileSteps> pSteps)
    : m_pSteps(pSteps ? std::move(pSteps) : MakePageFileSteps()) {
  std::memcpy(m_abToneMap, ToneMap(kIdentityToneMap), sizeof m_abToneMap);
}

CFaxPageConverter::~CFaxPageConverter() { Cleanup(); }

// The image is spilled first, while its name and pending source are still known, so a conversion
// that stopped midway does not lose a page that exists only in memory.
void CFaxPageConverter::Cleanup() {
  SpillImage();
  DestroyChain();
  m_pOutputBuffer.reset();
}

void CFaxPageConverter::DestroyChain() { m_pTransformChain.reset(); }

// Reads the queue's settings once for the whole run. If the device manager library cannot be
// started, the settings are returned as constructed and TermDeviceManagerLib is not called, since
// it pairs with a successful start.
ConversionSettings CFaxPageConverter::ReadQueueSettings(const std::u16string& wsPrinterName) {
  ZU_LOG_FUNCTION_ARGS(u"ZuFax::CFaxPageConverter::ReadQueueSettings", u"printer = %s", wsPrinterName.c_str());
  ConversionSettings settings;
  const HRESULT hr = ZuDeviceManager::InitDeviceManagerLib();
  if (FAILED(hr)) {
    ZU_LOG(ZuLogging::kLogError, u"InitDeviceManagerLib failed, hr = 0x%08X", hr);
    return settings;
  }
  std::u16string wsKeep;
  // The device parameter wins: the printer's own data is read only when the parameter cannot be
  // found. In both places just the text 1 turns keeping on.
  if (SUCCEEDED(ZuDeviceManager::CPrintUtil::FindDeviceParameter(wsPrinterName, u"KeepJobFiles", wsKeep))) {
    settings.bKeepJobFiles = wsKeep == u"1";
  } else if (SUCCEEDED(ZuDeviceManager::CPrintUtil::GetPrinterDataValue(wsPrinterName, u"PrinterDriverData",
                                                                        u"KeepJobFiles", wsKeep))) {
    settings.bKeepJobFiles = wsKeep == u"1";
  }
  settings.bSoapLaserLine = IsSoapLaserLine(wsPrinterName);
  ZuDeviceManager::TermDeviceManagerLib();
  ZU_LOG(ZuLogging::kLogInfo, u"keep job files = %d, SOAP laser line = %d", settings.bKeepJobFiles,
         settings.bSoapLaserLine);
  return settings;
}

// Both the queue's DeviceType and the device group decide. A queue whose DeviceType cannot be read
// counts as not being on this line.
bool CFaxPageConverter::IsSoapLaserLine(const std::u16string& wsPrinterName) {
  std::u16string wsDeviceType;
  if (ZuUtils::CPrintUtils::GetPrinterDataValue(wsPrinterName, u"PrinterDriverData", u"DeviceType", wsDeviceType) !=
      ERROR_SUCCESS)
    return false;
  return wsDeviceType == u"Tonerra" && ZuUtils::CSxSConfig::GetDeviceGroup() != u"Beamstead";
}

// Pages are converted one after another and the first failure ends the run. If page 3 of 5 fails,
// m_nPagesConverted is 2, the first two records name their finished files and the last two are
// untouched.
HRESULT CFaxPageConverter::ConvertSourceFaxPages(CFaxImagePipe& store, const std::u16string& wsPrinterName,
                                                 const std::u16string& wsHeaderName,
                                                 const std::u16string& wsFaxNumber) {
  ZU_LOG_FUNCTION_ARGS(u"ZuFax::CFaxPageConverter::ConvertSourceFaxPages", u"printer = %s", wsPrinterName.c_str());
  // The identifiers are copied up front, as the records are replaced in the store while the loop
  // runs.
  const std::vector<DWORD> pageIDs = store.GetListOfPageIDs();
  m_nPagesConverted = 0;
  if (pageIDs.empty()) return zuLog.SetResult(ZU_E_FAX_FAILURE);
  ConversionSettings settings = ReadQueueSettings(wsPrinterName);
  // This flag can only switch keeping on; it does not override a queue that already keeps its
  // files.
  if (m_bKeepStageFiles) settings.bKeepJobFiles = true;
  HRESULT hrLast = ZU_E_FAX_FAILURE;
  for (DWORD nPageID : pageIDs) {
    const HRESULT hr = ConvertPage(store, nPageID, settings, wsPrinterName, wsHeaderName, wsFaxNumber, hrLast);
    if (FAILED(hr)) return zuLog.SetResult(hr);
    ++m_nPagesConverted;
  }
  return zuLog.SetResult(hrLast);
}

// Works on a local copy of the record, while RunStage fetches its own from the store. Each new
// file name must therefore be saved before the next stage starts, or that stage would read the
// wrong input.
HRESULT CFaxPageConverter::ConvertPage(CFaxImagePipe& store, DWORD nPageID, const ConversionSettings& settings,
                                       const std::u16string& wsPrinterName, const std::u16string& wsHeaderName,
                                       const std::u16string& wsFaxNumber, HRESULT& hrStage3) {
  CCorvoAiOPageInfo page;
  if (FAILED(store.GetFaxPage(nPageID, page))) return ZU_E_FAX_FAILURE;

  HRESULT hr = StageOne(page, settings);
  // Saved before the result is tested: StageOne clears m_bLandscape after the rotation, and losing
  // that on a failure would have a second run rotate the page again.
  store.SaveFaxPage(nPageID, page);
  if (FAILED(hr)) return hr;

  const std::u16string wsStageTwo = StageName(page.m_strFileName, u"_stage2" + page.m_strStage2Ext);
  hr = RunStage(store, nPageID, 2, wsStageTwo, settings, wsHeaderName, wsFaxNumber);
  if (FAILED(hr)) {
    // Stage 1 may have left the page in memory only, while the stored record already names a file
    // for it. Writing the image out gives that record its file.
    SpillImage();
    return hr;
  }
  // The bilevel page takes over the stage-2 name, so the record and the stage-3 chain need not
  // know that a dither came between.
  if (IsGrayPipe(page.m_strPipeType)) DitherGrayPage(wsStageTwo, settings);
  page.m_strFileName = wsStageTwo;
  store.SaveFaxPage(nPageID, page);

  const std::u16string wsStageThree = StageName(wsStageTwo, u"_stage3" + page.m_strStage3Ext);
  // Passing the record lets RunStage put the coded size into it. The save below then stores the
  // new size and the new file name together.
  hr = RunStage(store, nPageID, 3, wsStageThree, settings, wsHeaderName, wsFaxNumber, &page);
  if (FAILED(hr)) return hr;
  hrStage3 = hr;
  page.m_strFileName = wsStageThree;
  store.SaveFaxPage(nPageID, page);

  // T.6 follows only for a laser pipe type on the SOAP laser line; for other pages the stage-3
  // file is the final one.
  if (IsLaserPipe(page.m_strPipeType) && IsSoapLaserLine(wsPrinterName)) {
    hr = T6Stage(page, settings);
    store.SaveFaxPage(nPageID, page);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

// Brings the page to its target size and leaves it in m_image through SetStageOnePage. There are
// two ways: a page opened at the target size and made as stage 2 reads it, or a loaded page put
// through a width pass and a height pass. On failure the record keeps the source file name.
HRESULT CFaxPageConverter::StageOne(CCorvoAiOPageInfo& page, const ConversionSettings& settings) {
  const std::u16string wsSource = page.m_strFileName;
  const std::u16string wsStageOne = StageOneName(wsSource);
  // Every page is checked before any step touches it, whatever the line and the page kind: the SOAP laser line
  // copies pages other than scans unread, and a bad file must not reach the resize or the chains.
  if (FAILED(CheckPageBitmap(wsSource))) {
    ZU_LOG_MODULE(ZuLogging::kLogError, u"CFaxImagePipe::ConvertSourceFaxPages - not a page bitmap: %s",
                  wsSource.c_str());
    return ZU_E_FAX_INPUT;
  }
  if (page.m_bLandscape) {
    m_pSteps->PerformRotation(page.m_nPageKind, wsSource);
    page.m_bLandscape = 0;
  }

  // The page stays in memory through the passes; each pass's file is written only where job files are kept.
  const bool bKeep = settings.bKeepJobFiles;
  DWORD nWidth = page.m_nWidth, nHeight = page.m_nHeight;
  CPageImage image;
  const PageSize target = TargetPageSize(page.m_nResolution, page.m_nMediaSize, settings.bSoapLaserLine);
  // Pages are adjusted except on the SOAP laser line, where only scans are; the others are loaded
  // as they are.
  const bool bAdjusted = !settings.bSoapLaserLine || page.m_nPageKind == kScannedPage;
  // The names of both passes are built in advance so that a streamed page gets the same name as
  // one that went through the two passes. Such a page has no file under that name unless
  // SpillImage writes it.
  const std::u16string wsWidthPass = StageName(wsStageOne, u"_stage1ReducedX.bmp");
  const std::u16string wsHeightPass = StageName(wsWidthPass, u"_stage1ReducedY.bmp");
  if (bAdjusted && !bKeep && m_pSteps->OpenStageOnePage(wsSource, target.nWidth, target.nHeight, image)) {
    // Without stage files nothing needs the page whole: stage 2 reads it as it is made.
    SetStageOnePage(page, std::move(image), wsSource, wsHeightPass, target.nWidth, target.nHeight, settings);
    return S_OK;
  }
  if (bAdjusted) {
    const HRESULT hr = m_pSteps->AdjustTheBmpRasterPage(page.m_nPageKind, wsSource, image, nHeight, nWidth);
    if (FAILED(hr) || (bKeep && !image.WriteToFile(wsStageOne))) {
      // The page stays at its source, which is kept: the next stage could not open a stage-1 file anyway.
      ZU_LOG_MODULE(ZuLogging::kLogError, u"CFaxImagePipe::ConvertSourceFaxPages - stage 1 failed, hr = 0x%08X",
                    FAILED(hr) ? hr : ZU_E_FAX_OUTPUT);
      return ZU_E_FAX_INPUT;
    }
  } else {
    HRESULT hr = LoadPageBitmap(wsSource, image);
    if (SUCCEEDED(hr) && bKeep && !image.WriteToFile(wsStageOne)) hr = ZU_E_FAX_OUTPUT;
    if (FAILED(hr)) {
      ZU_LOG_MODULE(ZuLogging::kLogError, u"CFaxImagePipe::ConvertSourceFaxPages - stage 1 copy failed, hr = 0x%08X",
                    hr);
      return ZU_E_FAX_INPUT;
    }
  }
  // The laser line's fixed page size replaces the recorded one first; a resize pass that succeeds
  // below then sets its own dimension to the target.
  if (settings.bSoapLaserLine) {
    nWidth = kLaserPageWidth;
    nHeight = kLaserPageHeight;
  }

  std::u16string wsCurrent = wsStageOne;
  // One dimension changes per pass and kKeepOwnSize leaves the other alone. A pass that returns
  // false does not fail the stage: the page goes on with the name and size it had.
  if (ResizePass(image, wsCurrent, wsWidthPass, target.nWidth, kKeepOwnSize, settings)) {
    wsCurrent = wsWidthPass;
    nWidth = target.nWidth;
  }
  const std::u16string wsHeightName = StageName(wsCurrent, u"_stage1ReducedY.bmp");
  if (ResizePass(image, wsCurrent, wsHeightName, kKeepOwnSize, target.nHeight, settings)) {
    wsCurrent = wsHeightName;
    nHeight = target.nHeight;
  }
  SetStageOnePage(page, std::move(image), wsSource, wsCurrent, nWidth, nHeight, settings);
  return S_OK;
}

// Takes over the image and notes the name it goes by, which Convert and DropInput compare with the
// record's file name to recognise the page in memory. The caller must still save the record to the
// store.
void CFaxPageConverter::SetStageOnePage(CCorvoAiOPageInfo& page, CPageImage image, const std::u16string& wsSource,
                                        const std::u16string& wsCurrent, DWORD nWidth, DWORD nHeight,
                                        const ConversionSettings& settings) {
  const bool bKeep = settings.bKeepJobFiles;
  m_image = std::move(image);
  m_wsImageName = wsCurrent;
  m_bImageOnDisk = bKeep;
  // Not kept, the page now lives in memory only: its source goes once stage 2 has made the next file.
  if (bKeep) m_wsPendingSource.clear();
  else m_wsPendingSource = wsSource;
  page.m_strFileName = wsCurrent;
  page.m_nWidth = nWidth;
  page.m_nHeight = nHeight;
}

// On success the resized page replaces the image, so the next pass starts from it. With job files
// kept, the result must also reach the disk before the pass counts.
bool CFaxPageConverter::ResizePass(CPageImage& image, const std::u16string& wsCurrent, const std::u16string& wsPass,
                                   DWORD nWidth, DWORD nHeight, const ConversionSettings& settings) {
  CPageImage resized;
  if (!m_pSteps->ResizeImageToBmp(image, resized, nWidth, nHeight)) return false;
  if (settings.bKeepJobFiles && !resized.WriteToFile(wsPass)) {
    // The pass counts as failed: the page goes on from the kept file it came from (read back when the pass took
    // its bytes; without them the next stage reads that file).
    if (image.Empty()) ReadWholeFile(wsCurrent, image);
    return false;
  }
  image = std::move(resized);
  return true;
}

// Called once a stage has succeeded. An input that was a plain file is just deleted; for the page
// in memory, the image goes and the source file waiting behind it is deleted too.
void CFaxPageConverter::DropInput(const std::u16string& wsInput, const ConversionSettings& settings) {
  if (m_image.Empty() || wsInput != m_wsImageName) {
    DeleteUnlessKept(wsInput, settings);
    return;
  }
  const bool bOnDisk = m_bImageOnDisk;
  // Released before the source is deleted, because a streamed page still holds that file open.
  m_image.Release();
  m_wsImageName.clear();
  if (bOnDisk) DeleteUnlessKept(wsInput, settings);
  if (!m_wsPendingSource.empty()) DeleteUnlessKept(m_wsPendingSource, settings);
  m_wsPendingSource.clear();
}

// Writes a page held in memory to the file its record names, then deletes the source it came from.
// When the write fails the source stays, as it is then the last copy. With no image held, nothing
// happens.
void CFaxPageConverter::SpillImage() {
  if (m_image.Empty()) return;
  // The record names this file: a conversion that stops leaves the page at the stage it reached.
  const bool bWritten = m_bImageOnDisk || m_image.WriteToFile(m_wsImageName);
  m_image.Release();  // a streamed page holds its source open
  if (!bWritten) {
    ZU_LOG_MODULE(ZuLogging::kLogError, u"CFaxImagePipe::ConvertSourceFaxPages - cannot write %s; the source stays",
                  m_wsImageName.c_str());
  } else if (!m_wsPendingSource.empty() && !ZuUtils::CFileUtils::DeleteFileW(m_wsPendingSource)) {
    ZU_LOG_MODULE(ZuLogging::kLogError, u"CFaxImagePipe::ConvertSourceFaxPages - Error Deleting the source file.");
  }
  m_image.Release();
  m_wsImageName.clear();
  m_wsPendingSource.clear();
}

// Runs one stage from start to end: build the chain, set the output, convert, then drop the input.
// The input is dropped only after success, so a failed stage leaves it for SpillImage or for a
// look at the file.
HRESULT CFaxPageConverter::RunStage(CFaxImagePipe& store, DWORD nPageID, DWORD nStage,
                                    const std::u16string& wsOutput, const ConversionSettings& settings,
                                    const std::u16string& wsHeaderName, const std::u16string& wsFaxNumber,
                                    CCorvoAiOPageInfo* pCoded) {
  CCorvoAiOPageInfo page;
  if (FAILED(store.GetFaxPage(nPageID, page))) return ZU_E_FAX_FAILURE;
  HRESULT hr = LoadDefaultTransforms(store, page.m_strPipeType, nStage, nPageID, wsHeaderName, wsFaxNumber);
  if (FAILED(hr)) return hr;
  m_output.put_FileName(wsOutput);
  Configure(m_output);
  hr = Convert(store, nPageID);
  if (FAILED(hr)) {
    ZU_LOG_MODULE(ZuLogging::kLogInfo, u"****Convert failed");
    return hr;
  }
  ZU_LOG_MODULE(ZuLogging::kLogInfo, u"Convert Success");
  // Must come before DestroyChain, since the size is read from the chain's last stage.
  if (pCoded != nullptr) TakeCodedSize(*m_pTransformChain, *pCoded);
  DropInput(page.m_strFileName, settings);
  DestroyChain();
  return hr;
}

// Swaps the gray page for its bilevel version under the same name. If the step turns a.bmp into
// a.bmp1, a.bmp moves to a.bmpgrey, which is deleted unless kept, and a.bmp1 moves to a.bmp. If
// the step leaves the name unchanged, no file is moved back.
void CFaxPageConverter::DitherGrayPage(const std::u16string& wsStageTwo, const ConversionSettings& settings) {
  std::u16string wsBilevel = wsStageTwo;
  // Its result is not looked at: the moves below act on what exists, and a missing page fails in stage 3.
  m_pSteps->DitherToBilevelBmp(wsStageTwo, wsBilevel);
  const std::u16string wsGrey = wsStageTwo + u"grey";
  ZuUtils::CFileUtils::MoveFileW(wsStageTwo, wsGrey);
  DeleteUnlessKept(wsGrey, settings);
  if (wsBilevel != wsStageTwo) ZuUtils::CFileUtils::MoveFileW(wsBilevel, wsStageTwo);
}

// Strips the stage-3 page to raw rows and codes these as T.6. The record takes the T.6 name only
// after success, and a partly written T.6 file is removed on failure.
HRESULT CFaxPageConverter::T6Stage(CCorvoAiOPageInfo& page, const ConversionSettings& settings) {
  const std::u16string wsStageThree = page.m_strFileName;
  std::u16string wsRaw;
  if (FAILED(m_pSteps->RemovePBMHeader(wsStageThree, wsRaw, page.m_nHeight, page.m_nWidth))) {
    ZU_LOG_MODULE(ZuLogging::kLogError, u"CFaxImagePipe::ConvertSourceFaxPages - Error Removing PBM Header.");
    return ZU_E_FAX_FAILURE;
  }
  const std::u16string wsT6 = T6Name(wsStageThree);
  // A page without its T.6 file would go out as success with nothing to send: the job fails instead, and the
  // stage-3 page stays.
  if (!m_pSteps->EncodeRawFileToT6(wsRaw, wsT6, page.m_nWidth, page.m_nHeight)) {
    ZU_LOG_MODULE(ZuLogging::kLogError, u"CFaxImagePipe::ConvertSourceFaxPages - Error coding the page as T.6.");
    ZuUtils::CFileUtils::DeleteFileW(wsT6);
    return ZU_E_FAX_FAILURE;
  }
  DeleteUnlessKept(wsStageThree, settings);
  page.m_strFileName = wsT6;
  return S_OK;
}

// A file that cannot be deleted is logged and does not fail the page, whose converted output
// already exists.
void CFaxPageConverter::DeleteUnlessKept(const std::u16string& wsPath, const ConversionSettings& settings) {
  if (settings.bKeepJobFiles) return;
  if (!ZuUtils::CFileUtils::DeleteFileW(wsPath))
    ZU_LOG_MODULE(ZuLogging::kLogError, u"CFaxImagePipe::ConvertSourceFaxPages - Error Deleting the source file.");
}

// Replaces the current chain with the one for this pipe type and stage, ready for Convert. Only
// stages 2 and 3 have chains; another number is refused before the old chain is touched.
HRESULT CFaxPageConverter::LoadDefaultTransforms(const CFaxImagePipe& store, const std::u16string& wsPipeType,
                                                 DWORD nStage, DWORD nPageID, const std::u16string& wsHeaderName,
                                                 const std::u16string& wsFaxNumber) {
  ZU_LOG_FUNCTION_ARGS(u"ZuFax::CFaxPageConverter::LoadDefaultTransforms", u"pipe = %s, stage = %u",
                       wsPipeType.c_str(), nStage);
  ZU_LOG(ZuLogging::kLogInfo, u"CFaxImagePipe::LoadDefaultTransforms Entry");
  if (nStage != 2 && nStage != 3) return zuLog.SetResult(ZU_E_FAX_FAILURE);
  DestroyChain();
  CCorvoAiOPageInfo page;
  if (FAILED(store.GetFaxPage(nPageID, page))) {
    ZU_LOG(ZuLogging::kLogError, u"CFaxImagePipe::LoadDefaultTransforms - GetFaxPage Failed.");
    return zuLog.SetResult(ZU_E_FAX_FAILURE);
  }
  m_pTransformChain.reset(new (std::nothrow) TransformChain());
  if (!m_pTransformChain) return zuLog.SetResult(ZU_E_FAX_MEMORY);
  // Composed before the chain is built, because AppendChain adds the colours to this same record
  // and gives the header transform its address.
  ComposeTTIHeader(store, wsHeaderName, wsFaxNumber, nPageID, m_headerInfo);
  ZU_LOG(ZuLogging::kLogInfo, u"CFaxImagePipe::Load the Pipe Information");
  page.m_strPipeType = wsPipeType;
  // AppendChain returns false only for a transform that could not be allocated, hence the memory
  // error. The partly filled chain is thrown away so that Convert cannot run it.
  if (!AppendChain(page, nStage)) {
    DestroyChain();
    return zuLog.SetResult(ZU_E_FAX_MEMORY);
  }
  const ImageInfo info = DefaultInputInfo(wsPipeType, page.m_nResolution, page.m_nPageNumber);
  m_pTransformChain->m_lXResolution = info.m_lXResolution;
  m_pTransformChain->m_lYResolution = info.m_lYResolution;
  if (!m_pTransformChain->SetDefaultInputInfo(info))
    ZU_LOG(ZuLogging::kLogError, u"CFaxImagePipe::LoadDefaultTransforms ipSetDefaultInputTraits error");
  ZU_LOG(ZuLogging::kLogInfo, u"CFaxImagePipe::LoadDefaultTransforms Exit");
  return S_OK;
}

// Lists the transforms in the order the data passes through them. Stage 2 makes an intermediate
// page file from the bitmap, and stage 3 reads that file and makes the output for the line. Each
// stage-3 decoder must therefore match the stage-2 encoder of the same pipe type: PCX, BMP or
// JPEG.
bool CFaxPageConverter::AppendChain(const CCorvoAiOPageInfo& page, DWORD nStage) {
  const std::u16string& pipe = page.m_strPipeType;
  const bool bStandard = page.m_nResolution == 1;
  std::vector<std::unique_ptr<CTransform>> stages;
  // Copies the table chosen by the page's contrast into a member, as the transform is given only
  // an address. There is one such buffer, which suffices because no chain has more than one tone
  // map.
  auto toneMap = [&] {
    DWORD nIndex = kIdentityToneMap;
    MapDeviceContrastToMap(static_cast<LONG>(page.m_nContrast), &nIndex);
    std::memcpy(m_abToneMap, ToneMap(nIndex), sizeof m_abToneMap);
    return AddressOf(m_abToneMap);
  };
  // The colours depend on the pixel format at the point where the header enters the chain, so each
  // caller passes a pair that suits it.
  auto header = [&](DWORD dwBackground, DWORD dwText) {
    m_headerInfo.m_dwBackground = dwBackground;
    m_headerInfo.m_dwText = dwText;
    return Make<CHeaderTransform>({{0, AddressOf(&m_headerInfo)}});
  };
  if (nStage == 2) {
    if (pipe == kPipeQdBW) {
      stages.push_back(Make<CBitmapDecodeTransform>());
      stages.push_back(Make<CYExtractTransform>({{0, CYExtractTransform::kLightenedRgb}}));
      // Contrast has to be applied while there are still gray levels; after the next transform
      // each pixel is only black or white.
      stages.push_back(Make<CTonemapTransform>({{0, toneMap()}, {1, 1}}));
      stages.push_back(Make<CGray2BilevelTransform>({{0, 128}}));
      stages.push_back(Make<CPCXEncodeTransform>());
    } else if (pipe == kPipeQdGray || pipe == kPipeLaserGray) {
      stages.push_back(Make<CBitmapDecodeTransform>());
      stages.push_back(Make<CYExtractTransform>({{0, CYExtractTransform::kLightenedRgb}}));
      stages.push_back(Make<CScaleTransform>({{0, kFactorOne}, {1, kFactorOne}, {2, 1}}));
      stages.push_back(Make<CBitmapEncodeTransform>());
    } else if (pipe == kPipeQdColor) {
      stages.push_back(Make<CBitmapDecodeTransform>());
      stages.push_back(Make<CChangeBitsPerPixelTransform>({{0, 24}}));
      stages.push_back(Make<CConvertColorSpaceTransform>({{0, CConvertColorSpaceTransform::kRgbToYCbCr}}));
      stages.push_back(Make<CJPEGEncodeTransform>({{CJPEGEncodeTransform::kSlotQuality, 24}}));
    } else if (pipe == kPipeLaserBW) {
      stages.push_back(Make<CBitmapDecodeTransform>());
      stages.push_back(Make<CChangeBitsPerPixelTransform>({{0, 1}}));
      stages.push_back(Make<CPCXEncodeTransform>());
    }
  } else {
    if (pipe == kPipeQdBW) {
      stages.push_back(Make<CPCXDecodeTransform>());
      stages.push_back(header(kBilevelBackground, kBilevelText));
      // The header line is already part of the page here, so it is halved as well: 2200 page rows
      // plus 40 header rows give 1120 at standard resolution.
      stages.push_back(Make<CScaleTransform>({{0, kFactorOne}, {1, bStandard ? kFactorHalf : kFactorOne}, {2, 1}}));
      stages.push_back(Make<CFaxEncodeTransform>({{0, kFaxCodingMH}, {2, 16}}));
    } else if (pipe == kPipeQdGray) {
      stages.push_back(Make<CBitmapDecodeTransform>());
      stages.push_back(header(kBilevelBackground, kBilevelText));
      stages.push_back(Make<CFaxEncodeTransform>({{0, kFaxCodingMH}, {2, 16}}));
    } else if (pipe == kPipeQdColor) {
      auto decoder = Make<CJPEGDecodeTransform>();
      // The cast holds because Make built exactly this class. A null decoder skips it and is
      // caught in the loop at the end.
      if (decoder) InstallDecoderTrace(static_cast<CJPEGDecodeTransform&>(*decoder));
      stages.push_back(std::move(decoder));
      stages.push_back(Make<CTonemapTransform>({{0, toneMap()}, {1, 1}}));
      // The larger size belongs to standard resolution; it must be in the header record before the
      // chain runs.
      m_headerInfo.m_fPointSize = bStandard ? kColourPointSizeStandard : kColourPointSize;
      // Placed after the tone map, so contrast does not change the header, and before the Lab
      // conversion, because its colours are given as luminance and chrominance.
      stages.push_back(header(kColourBackground, kColourText));
      stages.push_back(Make<CConvertColorSpaceTransform>({{0, CConvertColorSpaceTransform::kYCbCrToLab}}));
      stages.push_back(Make<CJPEGEncodeTransform>(
          {{CJPEGEncodeTransform::kSlotQuality, page.m_nJpegQuality}, {CJPEGEncodeTransform::kSlotG3Fax, 1}}));
    } else if (pipe == kPipeLaserBW) {
      stages.push_back(Make<CPCXDecodeTransform>());
      stages.push_back(Make<CPortableBitmapEncodeTransform>());
    } else if (pipe == kPipeLaserGray) {
      stages.push_back(Make<CBitmapDecodeTransform>());
    }
  }
  // The chain takes ownership of each transform. At a null entry the earlier ones are already in
  // the chain, and the caller destroys it.
  for (auto& stage : stages) {
    if (!stage) return false;
    m_pTransformChain->Append(std::move(stage));
  }
  return true;
}

// The output is taken by value, so RunStage can pass m_output itself. At least one byte is
// allocated even for a buffer size of 0, and an earlier buffer stays in place when the allocation
// fails.
HRESULT CFaxPageConverter::Configure(CCorvoAiOIPOutput output) {
  m_output = output;
  std::unique_ptr<BYTE[]> pBuffer(new (std::nothrow) BYTE[std::max<DWORD>(m_output.m_nBufferSize, 1)]);
  HRESULT hr = ZU_E_FAX_MEMORY;
  if (pBuffer) {
    m_pOutputBuffer = std::move(pBuffer);
    hr = S_OK;
  }
  ZU_LOG_MODULE(ZuLogging::kLogInfo, u"CFaxImagePipe::Configure Exit hr = 0x%08X", hr);
  return hr;
}

// Opens the page's input and the output file and lets Pump move the data through the current
// chain. LoadDefaultTransforms must have built the chain and m_output must name the file. The
// input is opened first, so a missing input does not leave an empty output behind.
HRESULT CFaxPageConverter::Convert(const CFaxImagePipe& store, DWORD nPageID) {
  ZU_LOG_FUNCTION_ARGS(u"ZuFax::CFaxPageConverter::Convert", u"page = %u", nPageID);
  CCorvoAiOPageInfo page;
  if (FAILED(store.GetFaxPage(nPageID, page))) {
    ZU_LOG(ZuLogging::kLogError, u"CFaxImagePipe::Convert - GetFaxPage Failed.");
    return zuLog.SetResult(ZU_E_FAX_FAILURE);
  }
  if (!m_pTransformChain) return zuLog.SetResult(ZU_E_FAX_FAILURE);
  const std::u16string& wsInput = page.m_strFileName;
  const std::u16string& wsOutput = m_output.m_strFileName;

  // The page held in memory is the file's bytes: it is read from there, whether or not the file was kept.
  const bool bInMemory = !m_image.Empty() && wsInput == m_wsImageName;
  FileHandle input(bInMemory ? INVALID_HANDLE_VALUE
                             : CreateFileW(wsInput.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                           nullptr));
  if (!bInMemory && !input.Valid()) {
    ZU_LOG(ZuLogging::kLogError, u"Unable to open input file.");
    return zuLog.SetResult(ZU_E_FAX_INPUT);
  }
  HRESULT hr = S_OK;
  {
    // Opened without sharing, inside a scope of its own, so that the handle is closed before the
    // failure path below deletes the file.
    FileHandle output(CreateFileW(wsOutput.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    if (!output.Valid()) {
      ZU_LOG(ZuLogging::kLogError, u"Unable to create output file.");
      return zuLog.SetResult(ZU_E_FAX_OUTPUT);
    }
    if (bInMemory) {
      const CPageImage& image = m_image;
      // The chain reads its input in place: the chunk is the page's own bytes, or those of its band being made.
      hr = Pump(image.Size(), [&image](DWORD dwPosition, BYTE* pb, DWORD cb, const BYTE** ppb, DWORD* pcbRead) {
        size_t cbRead = 0;
        const bool ok = image.Read(dwPosition, pb, cb, ppb, &cbRead);
        *pcbRead = static_cast<DWORD>(cbRead);
        return ok ? kReadOk : kReadFailed;
      }, output.Get());
    } else {
      ULONGLONG cbFile = 0;
      if (!InputSize(input.Get(), cbFile)) {
        hr = ZU_E_FAX_FAILURE;
      } else {
        hr = Pump(cbFile, [&input](DWORD dwPosition, BYTE* pb, DWORD cb, const BYTE** ppb, DWORD* pcbRead) {
          if (!SeekTo(input.Get(), dwPosition)) return kSeekFailed;
          *ppb = pb;
          return ReadFile(input.Get(), pb, cb, pcbRead, nullptr) ? kReadOk : kReadFailed;
        }, output.Get());
      }
    }
  }
  if (FAILED(hr)) ZuUtils::CFileUtils::DeleteFileW(wsOutput);
  ZU_LOG(ZuLogging::kLogDebug, u"CFaxImagePipe::Convert Exit -, hr = 0x%08X", hr);
  return zuLog.SetResult(hr);
}

// Feeds the chain until it reports that it is done. The chain steers: after each call it names the
// input position it wants next and the place where its output belongs, so neither file need be
// handled in straight order. Positions are 32-bit, which is why larger inputs are refused.
HRESULT CFaxPageConverter::Pump(ULONGLONG cbFile, const InputReader& read, HANDLE hOutput) {
  if (cbFile > 0xFFFFFFFFull) return ZU_E_FAX_FAILURE;
  // The output area is a full chunk whatever the input's size: the chain may give kChunkSize bytes a call.
  const DWORD cbInputArea = static_cast<DWORD>(std::clamp<ULONGLONG>(cbFile, 1, kChunkSize));
  std::unique_ptr<BYTE[]> pBuffer(new (std::nothrow) BYTE[size_t{cbInputArea} + kChunkSize]);
  if (!pBuffer) return ZU_E_FAX_MEMORY;
  BYTE* const pbInput = pBuffer.get();
  BYTE* const pbOutput = pBuffer.get() + cbInputArea;

  DWORD dwPosition = 0;
  DWORD nIdle = 0;
  for (;;) {
    DWORD cbRead = 0;
    const BYTE* pbChunk = pbInput;
    const ReadResult result = read(dwPosition, pbInput, cbInputArea, &pbChunk, &cbRead);
    if (result == kSeekFailed) {
      ZU_LOG_MODULE(ZuLogging::kLogError, u"Error performing seek on the input file.");
      return ZU_E_FAX_INPUT;
    }
    if (result == kReadFailed) {
      ZU_LOG_MODULE(ZuLogging::kLogError, u"Error reading input file.");
      return ZU_E_FAX_INPUT;
    }
    DWORD cbConsumed = 0, dwNext = 0, cbProduced = 0, dwOutputPos = 0;
    // At the end of the input nothing is read and the chain gets a null pointer with a count of 0;
    // it may still have output to give, so the loop goes on until it reports done.
    const TransformStatus status =
        RunTransformChain(m_pTransformChain.get(), cbRead, cbRead != 0 ? pbChunk : nullptr, &cbConsumed, &dwNext, 0,
                          pbOutput, &cbProduced, &dwOutputPos);
    if (status & (kStatusInputError | kStatusFatal)) {
      ZU_LOG_MODULE(ZuLogging::kLogError, u"Error processing input file.");
      return ZU_E_FAX_FAILURE;
    }
    if (cbProduced != 0) {
      // Needed on each write, as the output position comes from the chain and may lie anywhere,
      // not just behind the last chunk.
      if (!SeekTo(hOutput, dwOutputPos)) {
        ZU_LOG_MODULE(ZuLogging::kLogError, u"Error unable to perform fseek on the output file.");
        return ZU_E_FAX_OUTPUT;
      }
      DWORD cbWritten = 0;
      if (!WriteFile(hOutput, pbOutput, cbProduced, &cbWritten, nullptr) || cbWritten != cbProduced) {
        ZU_LOG_MODULE(ZuLogging::kLogError, u"Error writing to output file.");
        return ZU_E_FAX_OUTPUT;
      }
    }
    // Tested after the write, because the call that finishes the page may also deliver its last
    // bytes.
    if (status & kStatusDone) return S_OK;
    // A pass counts as idle when it takes nothing, gives nothing and asks for the same position
    // again. Any progress sets the count back to 0; the 65th idle pass in a row fails, so a stuck
    // chain cannot loop forever.
    nIdle = (cbConsumed != 0 || cbProduced != 0 || dwNext != dwPosition) ? 0 : nIdle + 1;
    if (nIdle > kIdlePassLimit) {
      ZU_LOG_MODULE(ZuLogging::kLogError, u"Error processing input file.");
      return ZU_E_FAX_FAILURE;
    }
    dwPosition = dwNext;
  }
}

}  // namespace ZuFax
