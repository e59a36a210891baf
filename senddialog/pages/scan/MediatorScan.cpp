// The mediator's scan operations: the scan page's command scans with one page source into the render folder, and
// the scan page lists the local scanners.
#include "foundation/logging/Logging.h"
#include "platform/kernel/Time.h"
#include "senddialog/mediator/DovecastDialogMediator.h"
#include "senddialog/scan/FaxScan.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::DovecastBusinessLogicLib);

namespace ZuDovecastBusinessLogicLib {
namespace {

// Letter, A4 or legal, as the print path sizes its pages (its default 5 is letter).
void PageSizeOf(INT nMediaSize, FLOAT& fWidth, FLOAT& fHeight) {
  switch (nMediaSize) {
    case 1:
      fWidth = 8.27f;
      fHeight = 11.69f;
      break;
    case 2:
      fWidth = 8.5f;
      fHeight = 14.0f;
      break;
    default:
      fWidth = 8.5f;
      fHeight = 11.0f;
      break;
  }
}

}  // namespace

void CDovecastDialogMediator::SetScanOptions(BYTE bFlag, DWORD dwFirstPage, INT nScannerIndex, DWORD dwResolution) {
  m_bScanFlag = bFlag;
  m_dwFirstPageNumber = dwFirstPage;
  m_nScannerIndex = nScannerIndex;
  m_dwScanResolution = dwResolution;
}

bool CDovecastDialogMediator::CancelRunningScan() {
  std::lock_guard lock(m_ScanMutex);
  if (m_pRunningPageSource == nullptr) return false;
  m_pRunningPageSource->RequestCancel();
  m_bScanCancelled.store(1);
  return true;
}

HRESULT CDovecastDialogMediator::ScanPages(std::vector<std::u16string>& files) {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastDialogMediator::ScanPages");
  ZuFax::CFaxScan scan;
  m_DialogState.InitializeRenderDir();
  {
    std::lock_guard lock(m_ScanMutex);
    m_pRunningPageSource = &scan;
  }
  struct Unpublish {
    CDovecastDialogMediator& self;
    ~Unpublish() {
      std::lock_guard lock(self.m_ScanMutex);
      self.m_pRunningPageSource = nullptr;
    }
  } unpublish{*this};

  if (!scan.IsInitialized() && scan.CreateScanControl() != S_OK) return zuLog.SetResult(ZuFax::ZU_E_SCAN_FAILED);
  FLOAT fWidth = 0, fHeight = 0;
  PageSizeOf(m_DialogState.m_Settings.m_nMediaSize, fWidth, fHeight);
  scan.SetPageSize(fWidth, fHeight);
  scan.SetScanFolder(m_DialogState.m_wsRenderDir);
  // The scan flag and whether the resolution is fine (3 or 4) are handed over; neither changes the scan.
  ZU_LOG(ZuLogging::kLogInfo, u"scan flag %u, fine %d", m_bScanFlag,
         m_dwScanResolution == 3 || m_dwScanResolution == 4);
  scan.SetNextPageNumber(m_dwFirstPageNumber);
  scan.SetColourMode(CorvoXS::kColourColour);
  HRESULT hr = scan.LoadSelectedDevice(static_cast<DWORD>(m_nScannerIndex));
  if (hr == S_OK) hr = scan.GetScanImage(files);
  return zuLog.SetResult(hr);
}

std::list<std::u16string>& CDovecastDialogMediator::GetScanDeviceNames(std::list<std::u16string>& names) {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastDialogMediator::GetScanDeviceNames");
  // The scanner needs a moment after a cancelled transfer before it is listed again.
  if (m_bScanCancelled.exchange(0)) Sleep(3500);
  m_ScanDeviceNames.clear();
  ZuFax::CFaxScan scan;
  std::vector<std::u16string> found;
  if (scan.IsInitialized() || scan.CreateScanControl() == S_OK) scan.GetDeviceNames(found);
  m_ScanDeviceNames.assign(found.begin(), found.end());
  names = m_ScanDeviceNames;
  return names;
}

}  // namespace ZuDovecastBusinessLogicLib
