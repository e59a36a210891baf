/*
 * Drives one scan from opening the device to a list of BMP files. CreateScanControl has to succeed
 * first; a LoadSelectedDevice overload then opens a scanner, and LoadSourceInfo turns what its
 * feeder and flatbed report into parameters for the control. GetScanImage runs the transfer, which
 * calls back into GetNextPageStream for each page file while m_vPageFiles collects the paths. Page
 * size and colour mode are copied into the parameters when the device is opened, so they have to
 * be set before that.
 */
#include "senddialog/scan/FaxScan.h"

#include "foundation/logging/Logging.h"
#include "foundation/utils/FileUtils.h"
#include "foundation/utils/PathUtils.h"
#include "platform/base/WideFormat.h"
#include "platform/file/FileIo.h"
#include "platform/kernel/Power.h"
#include "platform/shell/FileStream.h"
#include "platform/wia/Wia.h"
#include "senddialog/scan/WiaScanControl.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::DovecastBusinessLogicLib);

namespace ZuFax {
namespace {

// Below this size the last page is taken for the feeder's empty pass over a short sheet.
DWORD SmallPageThreshold(DWORD dwColourMode) {
  // At 300 dpi and 8.5 inches a colour row takes 7652 bytes, so 9000000 bytes are about 1176 rows,
  // or 3.9 inches of paper. An unlisted mode gives 0, which no file size is below, so its last
  // page is kept.
  switch (dwColourMode) {
    case CorvoXS::kColourColour:
      return 9000000;
    case CorvoXS::kColourBlackWhite:
      return 400000;
    case CorvoXS::kColourGrey:
      return 1000000;
    default:
      return 0;
  }
}

HRESULT MapOpenFailure(HRESULT hr) {
  switch (hr) {
    case WIA_ERROR_BUSY:
      return ZU_E_SCANNER_BUSY;
    case WIA_ERROR_OFFLINE:
      return ZU_E_SCANNER_OFFLINE;
    case WIA_ERROR_PAPER_JAM:
      return ZU_E_SCANNER_JAMMED;
    case WIA_ERROR_DEVICE_COMMUNICATION:
      return ZU_E_SCANNER_UNREACHABLE;
    default:
      return ZU_E_SCAN_FAILED;
  }
}

}  // namespace

CFaxScan::CFaxScan() {
  // These values reach the control unchanged if neither source can be read. RebuildScanParameters
  // replaces all but ContentType and CompressionType, which keep what is set here.
  m_ScanParameters.source = CorvoXS::kSourceFeeder;
  m_ScanParameters.EnableDuplex = false;
  m_ScanParameters.Left = 0;
  m_ScanParameters.Top = 0;
  m_ScanParameters.Width = 8.5f;
  m_ScanParameters.Height = 11.0f;
  m_ScanParameters.ColourMode = CorvoXS::kColourColour;
  m_ScanParameters.XResolution = 300;
  m_ScanParameters.YResolution = 300;
  m_ScanParameters.MultiPageFlow = true;
  m_ScanParameters.ContentType = 0;
  m_ScanParameters.CompressionType = 1;
}

CFaxScan::~CFaxScan() {
  if (m_pScanControl) m_pScanControl->Uninitialize();
  m_pScanControl.reset();
  // The transfer released the page stream it was handed.
  m_pPageStream = nullptr;
}

std::u16string CFaxScan::PageFileName(const std::u16string& wsFolder, DWORD dwNumber) {
  return ZuUtils::CPathUtils::CombinePath(wsFolder, zu::FormatW(u"Scan.Page%04u.bmp", dwNumber));
}

HRESULT CFaxScan::CreateScanControl() {
  ZU_LOG_FUNCTION(u"ZuFax::CFaxScan::CreateScanControl");
  // A repeated call reuses the control and initialises it again. Once m_bInitialized is set a
  // control exists, so other methods test only the flag.
  if (!m_pScanControl) m_pScanControl = std::make_unique<CorvoXS::CWiaScanControl>();
  const HRESULT hr = m_pScanControl->Initialize();
  if (hr != S_OK) return zuLog.SetResult(ZU_E_SCAN_FAILED);
  m_bInitialized = true;
  return S_OK;
}

HRESULT CFaxScan::GetDeviceNames(std::vector<std::u16string>& names) {
  ZU_LOG_FUNCTION(u"ZuFax::CFaxScan::GetDeviceNames");
  m_vDeviceNames.clear();
  if (!m_bInitialized) return zuLog.SetResult(ZU_E_SCAN_FAILED);
  const LONG n = m_pScanControl->GetDeviceCount();
  if (n < 1) return zuLog.SetResult(ZU_E_SCAN_FAILED);
  for (LONG i = 0; i < n; ++i) {
    CorvoXS::ScanDeviceInfo info;
    if (m_pScanControl->GetDeviceInfo(i, info) == S_OK) m_vDeviceNames.push_back(info.Name);
  }
  if (m_vDeviceNames.empty()) return zuLog.SetResult(ZU_E_SCAN_FAILED);
  names = m_vDeviceNames;
  return S_OK;
}

HRESULT CFaxScan::LoadSelectedDevice(DWORD dwIndex) {
  ZU_LOG_FUNCTION_ARGS(u"ZuFax::CFaxScan::LoadSelectedDevice", u"index = %u", dwIndex);
  // The first scanner opened stays: a later call returns S_OK whatever index it passes.
  // GetScanImage relies on this when it calls the overload without an index.
  if (m_bDeviceSelected) return S_OK;
  if (!m_bInitialized || m_pScanControl->GetDeviceCount() < 0) return zuLog.SetResult(ZU_E_SCAN_FAILED);
  const HRESULT hr = m_pScanControl->SetCurrentDevice(static_cast<LONG>(dwIndex));
  if (hr != S_OK) {
    m_bDeviceSelected = false;
    ZU_LOG(ZuLogging::kLogError, u"SetCurrentDevice failed, hr=0x%x", hr);
    return zuLog.SetResult(MapOpenFailure(hr));
  }
  m_bDeviceSelected = true;
  return zuLog.SetResult(LoadSourceInfo());
}

HRESULT CFaxScan::LoadSelectedDevice() {
  ZU_LOG_FUNCTION(u"ZuFax::CFaxScan::LoadSelectedDevice");
  if (m_bDeviceSelected) return S_OK;
  if (!m_bInitialized || m_pScanControl->GetDeviceCount() < 0) return zuLog.SetResult(ZU_E_SCAN_FAILED);
  if (m_pScanControl->SetCurrentDevice(0) != S_OK) return zuLog.SetResult(ZU_E_SCAN_FAILED);
  m_bDeviceSelected = true;
  return zuLog.SetResult(LoadSourceInfo());
}

void CFaxScan::RebuildScanParameters() {
  const CorvoXS::ScanSourceInfo& base =
      m_ScanParameters.source == CorvoXS::kSourceFlatbed ? m_FlatbedInfo.Source : m_FeederInfo.Source;
  m_ScanParameters.Left = m_fLeft;
  m_ScanParameters.Top = m_fTop;
  // Only a size above 0 overrides the source's maximum, so the initial 0 asks for the full width.
  m_ScanParameters.Width = m_fPageWidth > 0 ? m_fPageWidth : base.MaxWidth;
  m_ScanParameters.Height = m_fPageHeight > 0 ? m_fPageHeight : base.MaxHeight;
  m_ScanParameters.EnableDuplex = m_bDuplex;
  m_ScanParameters.MultiPageFlow = m_bMultiPage;
  m_ScanParameters.ColourMode = m_dwColourMode;
  m_ScanParameters.XResolution = m_ScanParameters.YResolution = 300;
  m_ScanParameters.source = CorvoXS::kSourceFlatbed;
  // Without a flatbed the feeder is taken even if it isn't ready; with both present, IsSourceReady
  // decides.
  if (m_FeederInfo.FeederAvailable &&
      (!m_FlatbedInfo.FlatbedAvailable || (m_bInitialized && m_pScanControl->IsSourceReady(CorvoXS::kSourceFeeder))))
    m_ScanParameters.source = CorvoXS::kSourceFeeder;
}

HRESULT CFaxScan::LoadSourceInfo() {
  if (!m_bInitialized) return ZU_E_SCAN_FAILED;
  // Either read may fail without failing the call. The parameters are rebuilt after each success
  // because the choice of source depends on both records.
  if (m_pScanControl->GetSourceInfo(m_FeederInfo) == S_OK) RebuildScanParameters();
  if (m_pScanControl->GetSourceInfo(m_FlatbedInfo) == S_OK) RebuildScanParameters();
  return LoadScanParam() == S_OK ? S_OK : ZU_E_SCAN_FAILED;
}

HRESULT CFaxScan::LoadScanParam() {
  ZU_LOG_FUNCTION(u"ZuFax::CFaxScan::LoadScanParam");
  if (!m_pScanControl) return zuLog.SetResult(ZU_E_SCAN_FAILED);
  return zuLog.SetResult(m_pScanControl->SetScanParameters(m_ScanParameters));
}

LONGLONG CFaxScan::FileSize(const std::u16string& wsPath) {
  // Sharing only reads makes the open fail while a handle with write access is left, so the
  // transfer must have released its stream by now.
  HANDLE hFile = CreateFileW(wsPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  if (hFile == INVALID_HANDLE_VALUE) return -1;
  LARGE_INTEGER size{};
  const BOOL bSized = GetFileSizeEx(hFile, &size);
  CloseHandle(hFile);
  return bSized ? size.QuadPart : -1;
}

HRESULT CFaxScan::GetScanImage(std::vector<std::u16string>& files) {
  ZU_LOG_FUNCTION(u"ZuFax::CFaxScan::GetScanImage");
  if (!m_bInitialized) {
    files = m_vPageFiles;
    return zuLog.SetResult(ZU_E_SCAN_FAILED);
  }
  HRESULT hr = LoadSelectedDevice();
  if (hr != S_OK) {
    ZU_LOG(ZuLogging::kLogError, u"unable to select scan device %d", hr);
  } else {
    // ES_CONTINUOUS keeps the system awake until the thread sets another state, so the earlier one
    // is put back even when the transfer fails.
    const EXECUTION_STATE previous = SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED);
    hr = m_pScanControl->GetImages(this, false);
    SetThreadExecutionState(previous);
    if (hr != S_OK) {
      ZU_LOG(ZuLogging::kLogError, u"GetImages failed, hr=0x%x", hr);
      hr = ZU_E_SCAN_FAILED;
    }
  }
  // CWiaDataCallback asks for the next stream as soon as a page ends, so a scan may leave one file
  // too many. After two colour pages sent as memory bitmaps, a third file can hold just 54 header
  // bytes, far below 9000000, and is deleted.
  if (!m_bCancelRequested.load() && hr == S_OK && !m_vPageFiles.empty()) {
    m_pPageStream = nullptr;
    std::u16string& wsLast = m_vPageFiles.back();
    const LONGLONG size = FileSize(wsLast);
    if (size >= 0 && size < static_cast<LONGLONG>(SmallPageThreshold(m_dwColourMode))) {
      ZU_LOG(ZuLogging::kLogInfo, u"the last page is only %I64d bytes: dropped", size);
      ZuUtils::CFileUtils::DeleteFileW(wsLast);
      // The entry is emptied, not removed: two pages and a leftover give two paths and an empty
      // string. A dropped page that was the only entry fails the scan.
      wsLast.clear();
      if (m_vPageFiles.size() == 1) hr = ZU_E_SCAN_FAILED;
    }
  }
  files = m_vPageFiles;
  return zuLog.SetResult(hr);
}

HRESULT CFaxScan::OnProgress(DWORD) {
  return m_bCancelRequested.load() ? S_FALSE : S_OK;
}

HRESULT CFaxScan::GetNextPageStream(IStream** ppStream) {
  if (!ppStream) return E_INVALIDARG;
  *ppStream = nullptr;
  if (m_bCancelRequested.load()) return S_FALSE;
  // GetNextPage clears m_pPageStream first, so the transfer gets null when the file can't be
  // opened.
  const HRESULT hr = GetNextPage();
  *ppStream = m_pPageStream;
  return hr;
}

HRESULT CFaxScan::OnPageDone() {
  return S_OK;
}

HRESULT CFaxScan::GetNextPage() {
  ZU_LOG_FUNCTION(u"ZuFax::CFaxScan::GetNextPage");
  m_pPageStream = nullptr;
  if (m_wsScanFolder.empty())
    m_wsScanFolder = ZuUtils::CPathUtils::CombinePath(ZuUtils::CPathUtils::GetZuwerkDataDirectory(false, false),
                                                      u"Fax\\Dovecast\\", true);
  // Without its folder no page can be written: the scan fails rather than going on without a stream.
  if (ZuUtils::CPathUtils::CreatePathHierarchy(m_wsScanFolder) != S_OK) return zuLog.SetResult(ZU_E_SCAN_FAILED);
  const std::u16string wsPath = PageFileName(m_wsScanFolder, m_dwNextPageNumber);
  IStream* pStream = nullptr;
  const HRESULT hr = CreateFileStream(&pStream, wsPath);
  // Path and number advance only after a successful open. Starting at 12 gives Scan.Page0012.bmp,
  // then Scan.Page0013.bmp.
  if (hr == S_OK) {
    m_pPageStream = pStream;
    m_vPageFiles.push_back(wsPath);
    ++m_dwNextPageNumber;
  }
  return zuLog.SetResult(hr);
}

HRESULT CFaxScan::CreateFileStream(IStream** ppStream, const std::u16string& wsPath) {
  ZU_LOG_FUNCTION(u"ZuFax::CFaxScan::CreateFileStream");
  // STGM_CREATE replaces a file of the same name left by an earlier scan. The temporary attribute
  // is only a caching hint and doesn't delete the file on close.
  const HRESULT hr = SHCreateStreamOnFileEx(wsPath.c_str(), STGM_CREATE | STGM_READWRITE, FILE_ATTRIBUTE_TEMPORARY,
                                            FALSE, nullptr, ppStream);
  ZU_LOG(ZuLogging::kLogInfo, u"%s hr=0x%x file=%s", u"CFaxScan::CreateFileStream", hr, wsPath.c_str());
  return zuLog.SetResult(hr);
}

}  // namespace ZuFax
