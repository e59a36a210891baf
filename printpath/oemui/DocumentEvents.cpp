// The document events: the send dialog and the settings escape at the start of a document, the re-send after a
// reset of the device context, the cache file's removal at the end.
#include <map>
#include <memory>
#include <mutex>

#include "devicemanager/devicemanagerlib/DeviceManagerLib.h"
#include "devicemanager/devicemanagerlib/PrintUtil.h"
#include "foundation/logging/Logging.h"
#include "foundation/utils/NetUtil.h"
#include "foundation/utils/PrintUtil.h"
#include "foundation/utils/SxSConfig.h"
#include "foundation/winapi/KernelApi.h"
#include "platform/gdi/PrinterDC.h"
#include "platform/kernel/Memory.h"
#include "platform/spooler/Spooler.h"
#include "platform/user/Message.h"
#include "printpath/oemui/OemUI.h"
#include "printpath/settings/DovecastSettingsInfo.h"
#include "printpath/statuslib/DovecastStatusNotification.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::CorvoAioUniFaxDLLLogObj);

using ZuDovecastBusinessLogicLib::CDovecastSettingsInfo;

namespace {

constexpr INT kEventsWanted[] = {DOCUMENTEVENT_CREATEDCPRE, DOCUMENTEVENT_STARTDOCPOST, DOCUMENTEVENT_RESETDCPOST,
                                 DOCUMENTEVENT_ENDDOCPOST};

// The document each device context of this process prints: its spooler job, from the start of the document to
// its end. The cache file is per document, so that two applications (or two contexts) on one queue never send
// each other's settings.
std::mutex g_documentsLock;
std::map<HDC, DWORD> g_documents;

void RememberDocument(HDC hdc, DWORD dwJobId) {
  std::lock_guard<std::mutex> guard(g_documentsLock);
  g_documents[hdc] = dwJobId;
}

bool FindDocument(HDC hdc, DWORD& dwJobId, bool bForget) {
  std::lock_guard<std::mutex> guard(g_documentsLock);
  auto it = g_documents.find(hdc);
  if (it == g_documents.end()) return false;
  dwJobId = it->second;
  if (bForget) g_documents.erase(it);
  return true;
}

// The printer's level-2 name; false when the information cannot be read.
bool ReadPrinterName(HANDLE hPrinter, std::u16string& wsName) {
  DWORD cbNeeded = 0;
  if (GetPrinterW(hPrinter, 2, nullptr, 0, &cbNeeded) || GetLastError() != ERROR_INSUFFICIENT_BUFFER) return false;
  HGLOBAL hBlock = GlobalAlloc(GPTR, cbNeeded);
  if (hBlock == nullptr) return false;
  auto* pInfo = static_cast<PRINTER_INFO_2W*>(hBlock);
  const bool bRead = GetPrinterW(hPrinter, 2, reinterpret_cast<LPBYTE>(pInfo), cbNeeded, &cbNeeded) &&
                     pInfo->pPrinterName != nullptr;
  if (bRead) wsName = pInfo->pPrinterName;
  GlobalFree(hBlock);
  return bRead;
}

void SetProductFolder(const std::u16string& wsPrinter) {
  std::u16string wsProduct;
  if (ZuDeviceManager::CPrintUtil::FindDeviceParameter(wsPrinter, u"ProductFolder", wsProduct) == S_OK ||
      ZuUtils::CPrintUtils::GetPrinterDataValue(wsPrinter, u"PrinterDriverData", u"PrintModelName", wsProduct) == 0)
    ZuUtils::CSxSConfig::SetSxSProductFolder(wsProduct);
}

// The job's facts from the spooler; false leaves the record's defaults.
bool ReadJob(HANDLE hPrinter, DWORD dwJobId, CDovecastSettingsInfo& settings) {
  DWORD cbNeeded = 0;
  if (GetJobW(hPrinter, dwJobId, 2, nullptr, 0, &cbNeeded) || GetLastError() != ERROR_INSUFFICIENT_BUFFER)
    return false;
  std::vector<BYTE> block(cbNeeded);
  if (!GetJobW(hPrinter, dwJobId, 2, block.data(), cbNeeded, &cbNeeded)) return false;
  const auto* pJob = reinterpret_cast<const JOB_INFO_2W*>(block.data());
  const std::u16string wsDocument = pJob->pDocument != nullptr ? pJob->pDocument : u"";
  settings.m_wsDocumentName = wsDocument;
  settings.set_FaxUserName(pJob->pUserName != nullptr ? pJob->pUserName : u"");
  settings.set_FaxApplicationName(wsDocument);
  settings.set_FaxFileName(wsDocument);
  settings.m_nMediaSize = 0;
  if (pJob->pDevMode != nullptr) {
    switch (pJob->pDevMode->dmPaperSize) {
      case 9: settings.m_nMediaSize = 1; break;   // A4
      case 5: settings.m_nMediaSize = 2; break;   // Legal
      default: settings.m_nMediaSize = 0; break;  // Letter and any other size
    }
  }
  return true;
}

std::u16string DeviceType(const std::u16string& wsPrinter, CDovecastSettingsInfo& settings) {
  std::u16string wsValue;
  if (ZuUtils::CPrintUtils::GetPrinterDataValue(wsPrinter, u"PrinterDriverData", u"DeviceType", wsValue) != 0 ||
      wsValue != u"Tonerra")
    return u"InkJet";
  settings.m_nDeviceFlag = 0;
  return ZuUtils::CSxSConfig::GetDeviceGroup() == u"Beamstead" ? u"InkJet" : u"Tonerra";
}

std::u16string StatusMonitorDll(const std::u16string& wsPrinter) {
  std::u16string wsName = u"DovecastStatus.dll";
  std::u16string wsValue;
  if (ZuUtils::CPrintUtils::GetPrinterDataValue(wsPrinter, u"PrinterDriverData", u"DovecastStatus", wsValue) == 0)
    return wsValue;
  if (ZuDeviceManager::InitDeviceManagerLib() == S_OK) {
    if (ZuDeviceManager::CPrintUtil::FindDeviceParameter(wsPrinter, u"DovecastStatus", wsValue) == S_OK)
      wsName = wsValue;
    ZuDeviceManager::TermDeviceManagerLib();
  }
  return wsName;
}

// The record of one dialog run: the worker and the printing thread each hold it, so that it lives until the
// worker has ended even when the printing thread stops waiting for it.
struct DialogRun {
  explicit DialogRun(const CDovecastSettingsInfo& initial) : settings(initial) {}
  CDovecastSettingsInfo settings;
  std::atomic<LONG> refs{2};
  void Release() {
    if (--refs == 0) delete this;
  }
};

DWORD WINAPI DialogRunProc(LPVOID pParam) {
  auto* pRun = static_cast<DialogRun*>(pParam);
  const DWORD dwExit = ZuDovecastBusinessLogicLib::SendDialogThreadProc(&pRun->settings);
  pRun->Release();
  return dwExit;
}

// Runs the send dialog on a worker while this thread keeps the application's messages flowing.
void RunDialog(CDovecastSettingsInfo& settings, ZuLogging::CLogFunction& zuLog) {
  auto* pRun = new DialogRun(settings);
  HANDLE hThread = ZuWinApi::g_pKernelApi->CreateThread(nullptr, 0, DialogRunProc, pRun, 0, nullptr);
  if (hThread == nullptr) {
    ZU_LOG(ZuLogging::kLogError, u"The send dialog's thread cannot be created (%d)", GetLastError());
    delete pRun;
    return;
  }
  bool bEnded = false;
  for (;;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    const DWORD dwWait = ZuWinApi::g_pKernelApi->MsgWaitForMultipleObjectsEx(1, &hThread, INFINITE, QS_ALLINPUT,
                                                                             MWMO_INPUTAVAILABLE);
    if (dwWait == WAIT_OBJECT_0) {
      bEnded = true;
      break;
    }
    if (dwWait != WAIT_OBJECT_0 + 1) {
      ZU_LOG(ZuLogging::kLogError, u"The message wait failed (%d)", GetLastError());
      bEnded = ZuWinApi::g_pKernelApi->WaitForSingleObject(hThread, INFINITE) == WAIT_OBJECT_0;
      break;
    }
  }
  CloseHandle(hThread);
  if (bEnded) {
    settings = pRun->settings;
  } else {
    // The dialog's outcome cannot be read while it may still run: the job must not go out on a guess.
    settings.SetJobCancel(1);
  }
  pRun->Release();
}

}  // namespace

HRESULT IOemUI::DocumentEvent(HANDLE hPrinter, HDC hdc, INT iEsc, ULONG cbIn, PVOID pvIn, ULONG /*cbOut*/,
                              PVOID pvOut, INT* piResult) {
  ZU_LOG_FUNCTION(u"IOemUI::DocumentEvent");
  ZU_LOG(ZuLogging::kLogInfo, u"iEsc = %d", iEsc);
  if (piResult != nullptr) *piResult = DOCUMENTEVENT_SUCCESS;
  if (iEsc == DOCUMENTEVENT_QUERYFILTER) {
    auto* pFilter = static_cast<PDOCEVENT_FILTER>(pvOut);
    if (pFilter == nullptr) return S_OK;
    if (pFilter->cElementsAllocated < std::size(kEventsWanted)) {
      pFilter->cElementsNeeded = std::size(kEventsWanted);
      return S_OK;
    }
    for (size_t i = 0; i < std::size(kEventsWanted); ++i) pFilter->aDocEventCall[i] = kEventsWanted[i];
    pFilter->cElementsReturned = std::size(kEventsWanted);
    return S_OK;
  }
  if (iEsc != DOCUMENTEVENT_RESETDCPOST && iEsc != DOCUMENTEVENT_ENDDOCPOST && iEsc != DOCUMENTEVENT_STARTDOCPOST)
    return S_OK;
  std::u16string wsPrinter;
  if (!ReadPrinterName(hPrinter, wsPrinter)) {
    ZU_LOG(ZuLogging::kLogError, u"The printer's information cannot be read (%d)", GetLastError());
    return S_OK;
  }
  switch (iEsc) {
    case DOCUMENTEVENT_RESETDCPOST: OnResetDCPost(wsPrinter, hdc); break;
    case DOCUMENTEVENT_ENDDOCPOST: OnEndDocPost(wsPrinter, hdc); break;
    default: OnStartDocPost(wsPrinter, hPrinter, hdc, cbIn, pvIn); break;
  }
  return S_OK;
}

void IOemUI::OnResetDCPost(const std::u16string& wsPrinter, HDC hdc) {
  ZU_LOG_FUNCTION(u"IOemUI::OnResetDCPost");
  SetProductFolder(wsPrinter);
  DWORD dwJobId = 0;
  if (!FindDocument(hdc, dwJobId, false)) {
    ZU_LOG(ZuLogging::kLogInfo, u"No document of this context: nothing to send again");
    return;
  }
  std::string bytes;
  if (ProcessFaxJobSettingsCache(2, wsPrinter, dwJobId, bytes) != 1) return;
  // The file must hold this job's settings, or the pages would go to another job's recipients.
  CDovecastSettingsInfo cached;
  std::u16string wsText(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / sizeof(char16_t));
  if (!wsText.empty() && wsText.back() == 0) wsText.pop_back();
  if (!cached.Deserialize(wsText) || cached.m_dwJobId != dwJobId) {
    ZU_LOG(ZuLogging::kLogError, u"The settings cache does not hold job %u: nothing sent", dwJobId);
    return;
  }
  // The text, its terminating zero unit and the string's own zero byte after them.
  ExtEscape(hdc, kEscapeJobSettings, static_cast<int>(bytes.size() + 1), bytes.c_str(), 0, nullptr);
}

void IOemUI::OnEndDocPost(const std::u16string& wsPrinter, HDC hdc) {
  ZU_LOG_FUNCTION(u"IOemUI::OnEndDocPost");
  SetProductFolder(wsPrinter);
  DWORD dwJobId = 0;
  if (!FindDocument(hdc, dwJobId, true)) return;
  std::string none;
  ProcessFaxJobSettingsCache(3, wsPrinter, dwJobId, none);
}

void IOemUI::OnStartDocPost(const std::u16string& wsPrinter, HANDLE hPrinter, HDC hdc, ULONG cbIn, PVOID pvIn) {
  ZU_LOG_FUNCTION(u"IOemUI::OnStartDocPost");
  CDovecastSettingsInfo settings;
  const DWORD dwJobId = pvIn != nullptr && cbIn >= sizeof(DWORD) ? *static_cast<const DWORD*>(pvIn) : 0;
  std::u16string wsDocument;
  if (dwJobId != 0 && ReadJob(hPrinter, dwJobId, settings)) wsDocument = settings.m_wsDocumentName;
  SetProductFolder(wsPrinter);
  settings.m_wsDeviceType = DeviceType(wsPrinter, settings);
  settings.m_dwJobId = dwJobId;
  settings.m_wsPrinterName = wsPrinter;
  settings.m_wsDocumentName = wsDocument;
  std::u16string wsDomain, wsComputer;
  ZuUtils::CNetworkUtils::GetDomainName(wsDomain, wsComputer);
  settings.set_FaxUserDomain(wsDomain);
  settings.set_FaxMachineName(wsComputer);

  std::u16string wsCancel;
  if (ZuDeviceManager::CPrintUtil::FindDeviceParameter(wsPrinter, u"CancelJobForTesting", wsCancel) == S_OK &&
      wsCancel == u"1")
    settings.SetJobCancel(1);
  else
    RunDialog(settings, zuLog);

  std::u16string wsText;
  settings.Serialize(wsText);
  ExtEscape(hdc, kEscapeJobSettings, static_cast<int>((wsText.size() + 1) * sizeof(WCHAR)),
            reinterpret_cast<LPCSTR>(wsText.c_str()), 0, nullptr);

  const std::u16string wsDll = StatusMonitorDll(wsPrinter);
  if (!settings.m_bJobCancel) {
    ZU_LOG(ZuLogging::kLogInfo, u"IOemUI::DocumentEvent - Running Status Monitor.");
    CDovecastSettingsInfo copy(settings);
    ZuDovecastStatus::RunFaxStatusMonitor(copy, wsDll.c_str());
  }
  std::string bytes(reinterpret_cast<const char*>(wsText.c_str()), (wsText.size() + 1) * sizeof(WCHAR));
  ProcessFaxJobSettingsCache(1, wsPrinter, dwJobId, bytes);
  RememberDocument(hdc, dwJobId);
}
