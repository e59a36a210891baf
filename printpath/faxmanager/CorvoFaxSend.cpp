// The end of the document: the page checks, the device's fax service and the recipient loop, and one attempt
// for a recipient over the device's XML fax job.
#include <algorithm>
#include <memory>

#include "devicemanager/devicemanagerlib/DeviceManagerLib.h"
#include "faxservice/servicemodellib/ServiceModelFactory.h"
#include "foundation/logging/Logging.h"
#include "foundation/utils/PathUtils.h"
#include "foundation/utils/PrintUtil.h"
#include "foundation/utils/ProgressAggregator.h"
#include "foundation/utils/SxSConfig.h"
#include "platform/base/WideText.h"
#include "platform/file/FileIo.h"
#include "platform/kernel/Kernel.h"
#include "printpath/faxmanager/CorvoFax.h"
#include "printpath/faxmanager/FaxErrors.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::FaxManagerLib);

namespace ZuFax {
namespace {

using namespace ZuDovecastBusinessLogicLib;
using namespace ZuDeviceModel;

constexpr HRESULT ZU_E_FAX_DEVICE_ID = ZU_HRESULT(0xC6FD);
constexpr DWORD kStepWaitMs = 5000;
constexpr DWORD kStationRetryMs = 20000;
constexpr DWORD kPollMs = 1000;
constexpr DWORD kDialingGraceMs = 30000;
constexpr LONG kMaxLoopWaitMs = 5000;

// Releases one reference of each object obtained, in the order the end of the document gives them back.
struct JobObjects {
  IFaxJob* pJob = nullptr;
  IFaxJobFactory* pFactory = nullptr;
  IFaxLogInfo* pLog = nullptr;
  IFaxService* pService = nullptr;
  IServiceModelBase* pBase = nullptr;

  ~JobObjects() {
    if (pJob != nullptr) {
      ZU_LOG_MODULE(ZuLogging::kLogInfo, u"Disposing IFaxJob");
      pJob->Dispose();
    }
    if (pFactory != nullptr) {
      ZU_LOG_MODULE(ZuLogging::kLogInfo, u"Disposing IFaxJobFactory");
      pFactory->Dispose();
    }
    if (pLog != nullptr) {
      ZU_LOG_MODULE(ZuLogging::kLogInfo, u"Disposing IFaxLogInfo");
      pLog->Dispose();
    }
    if (pService != nullptr) {
      if (pBase != nullptr) pBase->CloseSession();
      ZU_LOG_MODULE(ZuLogging::kLogInfo, u"Disposing IFaxService");
      pService->Dispose();
    }
  }
};

std::u16string FolderKey(std::u16string ws) {
  while (!ws.empty() && (ws.back() == u'\\' || ws.back() == u'/')) ws.pop_back();
  for (char16_t& c : ws) {
    if (c == u'/') c = u'\\';
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  }
  return ws;
}

}  // namespace

RecipientState& CCorvoFax::CurrentRecipient() { return m_vRecipients[static_cast<size_t>(m_nCurrentRecipient)]; }

bool CCorvoFax::IsOwnJobFolder(const std::u16string& wsFolder) const {
  return !m_wsRenderDir.empty() && FolderKey(wsFolder) == FolderKey(m_wsRenderDir);
}

void CCorvoFax::FailUnsentRecipients() {
  for (RecipientState& r : m_vRecipients) {
    if (IsFinalStatus(r.m_nStatus)) continue;
    r.m_nStatus = kStatusFailed;
    r.m_nReason = kReasonOtherResult;
  }
  try {
    SendJobStatusUpdate();
  } catch (ZuFaxErrors::ErrorCode) {
    // The document ends with its own code; the channel's is only logged.
  }
}

HRESULT CCorvoFax::AddPagesToImagePipe() {
  ZU_LOG_FUNCTION(u"ZuFax::CCorvoFax::AddPagesToImagePipe");
  const std::pair<const std::vector<std::u16string>*, DWORD> lists[] = {{&m_vCoverPageFiles, kCoverPage},
                                                                         {&m_vScannedFiles, kScannedPage}};
  for (const auto& list : lists) {
    for (const std::u16string& wsPath : *list.first) {
      if (wsPath.empty() || StartPage(0, list.second) != S_OK) continue;
      CCorvoAiOPageInfo page;
      if (FAILED(m_ImagePipe.GetLastFaxPage(page))) {
        ZU_LOG(ZuLogging::kLogError, u"CCorvoFax::AddPagesToImagePipe - Error Appending Scan Docs.");
        return zuLog.SetResult(ZU_E_FAX_FAILURE);
      }
      page.put_FileName(wsPath);
      if (FAILED(m_ImagePipe.SaveFaxPage(page.m_nPageID, page))) {
        ZU_LOG(ZuLogging::kLogError, u"CCorvoFax::AddPagesToImagePipe - SaveFaxPage Failed.");
        return zuLog.SetResult(ZU_E_FAX_FAILURE);
      }
    }
  }
  return S_OK;
}

HRESULT CCorvoFax::EndDocument() {
  ZU_LOG_FUNCTION(u"ZuFax::CCorvoFax::EndDocument");
  ZU_LOG(ZuLogging::kLogInfo, u"CCorvoFax::EndDocument() entry.");
  CServiceModelFactory factory;

  if (!SaveBufferedRasterPage()) {
    ZU_LOG(ZuLogging::kLogError, u"CCorvoFax::EndDocument - SaveBufferedRasterPage Failed.");
    FailUnsentRecipients();
    return zuLog.SetResult(ZU_E_FAX_FAILURE);
  }
  ZU_LOG(ZuLogging::kLogInfo, u"CCorvoFax::EndDocument - SaveBufferedRasterPage Success.");
  AddPagesToImagePipe();

  std::vector<std::u16string> files;
  m_ImagePipe.GetListOfOutputFiles(files, kAllPages);
  for (const std::u16string& wsPath : files) {
    // Only the job's own folder is ever removed with the job's files: the paths come from a text any
    // application can write.
    const std::u16string wsFolder = ZuUtils::CPathUtils::StripFilename(wsPath);
    if (wsPath.find(u"Windows") == std::u16string::npos && m_wsExtraDir.empty() && IsOwnJobFolder(wsFolder))
      m_wsExtraDir = wsFolder;
    HANDLE hFile = CreateFileW(wsPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD dwSize = 0;
    if (hFile != INVALID_HANDLE_VALUE) {
      dwSize = GetFileSize(hFile, nullptr);
      CloseHandle(hFile);
    }
    if (hFile == INVALID_HANDLE_VALUE || dwSize == 0 || dwSize == INVALID_FILE_SIZE) {
      ZU_LOG(ZuLogging::kLogError, u"CCorvoFax::EndDocument - missing or empty page file %s", wsPath.c_str());
      FailUnsentRecipients();
      return zuLog.SetResult(ZU_E_FAX_FAILURE);
    }
  }

  JobObjects objects;
  HRESULT hrEnd = S_OK;
  try {
    SendJobStatusUpdate();
    if (m_wsDocumentName == u"sendafax.doc") m_ImagePipe.RemoveFaxPages();
    m_ImagePipe.SetProperPageNumbers();
    m_nPagesPerRecipient = static_cast<INT>(m_ImagePipe.GetNumberOfPagesToSendToEachRecipient());
    ApplyUserSelectedSettings();

    if (ZuDeviceManager::InitDeviceManagerLib() != S_OK) {
      ZU_LOG(ZuLogging::kLogError, u"CCorvoFax::EndDocument - Error InitDeviceManagerLib");
      FailUnsentRecipients();
      return zuLog.SetResult(ZU_E_FAX_DEVICE_ID);
    }
    if (!m_DeviceID.Set(m_wsDeviceId)) {
      FailUnsentRecipients();
      return zuLog.SetResult(ZU_E_FAX_DEVICE_ID);
    }

    ZuUtils::CProgressAggregator progress(nullptr, 1);
    const auto fail = [this](const char16_t* pszLine) {
      ZU_LOG_MODULE(ZuLogging::kLogError, pszLine);
      FailUnsentRecipients();
      throw ZU_E_FAX_FAILURE;
    };
    IServiceModelBase* pBase = nullptr;
    const HRESULT hrAccess = factory.CreateServiceAccess(kServiceTypeFax, m_DeviceID.m_wsValue.c_str(),
                                                         m_DeviceID.m_IOType, &progress, &pBase, false, true);
    if (FAILED(hrAccess) || pBase == nullptr) {
      if (pBase != nullptr) pBase->Dispose();
      fail(u"CCorvoFax::EndDocument - Error creating Fax Service Access");
    }
    objects.pService = dynamic_cast<IFaxService*>(static_cast<IDisposable*>(pBase));
    if (objects.pService == nullptr) {
      pBase->Dispose();
      fail(u"CCorvoFax::EndDocument - Error getting interface to Fax Service");
    }
    // The service's own reference replaces the one the factory handed out.
    objects.pService->AddRef();
    pBase->Dispose();
    objects.pBase = pBase;
    if (FAILED(objects.pService->GetJobFactory(&objects.pFactory, 0)) || objects.pFactory == nullptr)
      fail(u"CCorvoFax::EndDocument - Error getting interface to Fax Job Factory");
    if (FAILED(objects.pService->GetFaxLogInfo(&objects.pLog, 0)) || objects.pLog == nullptr)
      fail(u"CCorvoFax::EndDocument - Error getting interface to Fax Log Info");

    std::u16string wsDeviceType;
    const bool bSoap =
        ZuUtils::CPrintUtils::GetPrinterDataValue(m_wsPrinterName, u"PrinterDriverData", u"DeviceType",
                                                   wsDeviceType) == 0 &&
        wsDeviceType == u"Tonerra" && ZuUtils::CSxSConfig::GetDeviceGroup() != u"Beamstead";
    if (FAILED(objects.pFactory->CreateFaxJob(&objects.pJob, bSoap ? kFaxJobSoap : kFaxJobXml)) ||
        objects.pJob == nullptr)
      fail(u"CCorvoFax::EndDocument - Error creating Fax Job object");

    const INT nUnreachable = m_DeviceID.m_IOType == ZuUtils::ZU_IO_TYPE_USB ? kStatusUnreachableUsb
                                                                             : kStatusUnreachable;
    while (!bSoap) {
      if (SUCCEEDED(objects.pJob->get_StationInfo(m_wsStationName, m_wsStationNumber))) {
        SetAllStatus(kStatusQueued);
        SendJobStatusUpdate();
        break;
      }
      SetAllStatus(static_cast<DWORD>(nUnreachable));
      SendJobStatusUpdate();
      Wait(kStationRetryMs);
    }

    const std::u16string wsNoStation;
    const HRESULT hrConvert = m_ImagePipe.ConvertSourceFaxPages(
        m_wsPrinterName, bSoap ? wsNoStation : m_wsStationName, bSoap ? wsNoStation : m_wsStationNumber);
    if (hrConvert != S_OK) {
      ZU_LOG(ZuLogging::kLogError, u"CCorvoFax::EndDocument - Error Converting Source Fax Pages");
      FailUnsentRecipients();
      throw static_cast<ZuFaxErrors::ErrorCode>(hrConvert);
    }
    SetAllStatus(kStatusPending);

    for (;;) {
      LONG lWait = 0;
      const INT nIndex = GetNextRecipientToSend(lWait);
      m_nCurrentRecipient = nIndex;
      if (nIndex < 0) {
        SendJobStatusUpdate();
        break;
      }
      if (bSoap) CurrentRecipient().m_bCancellable = 1;
      SendJobStatusUpdate();
      if (lWait > 0) {
        Wait(static_cast<DWORD>(std::min(lWait, kMaxLoopWaitMs)));
        continue;
      }
      if (FAILED(pBase->OpenSession(nullptr, 0))) {
        ZU_LOG(ZuLogging::kLogDebug, u"CCorvoFax::EndDocument - OpenSession failed");
        CurrentRecipient().m_nStatus = kStatusNotStarted;
      } else {
        if (bSoap)
          SendSoapFaxRecipient(objects.pJob, objects.pLog);
        else
          SendFaxRecipient(objects.pJob);
        pBase->CloseSession();
      }
      RecipientState& r = CurrentRecipient();
      if (r.m_nStatus == kStatusNotStarted) {
        r.m_nStatus = r.m_nAttempts > 0 ? kStatusRetryWait : kStatusPending;
      } else if (r.m_nStatus == kStatusRetryWait) {
        r.m_dwLastAttemptTick = GetTickCount();
        ++r.m_nAttempts;
        if (r.m_nAttempts == 1)
          r.m_nRetryDelay = 60;
        else if (r.m_nAttempts <= 3)
          r.m_nRetryDelay = 300;
        else
          r.m_nStatus = kStatusFailed;
      }
    }
  } catch (ZuFaxErrors::ErrorCode code) {
    hrEnd = code;
  }
  return zuLog.SetResult(hrEnd);
}

HRESULT CCorvoFax::SendFaxRecipient(IFaxJob* pJob) {
  ZU_LOG_FUNCTION(u"ZuFax::CCorvoFax::SendFaxRecipient");
  if (m_nCurrentRecipient < 0 || static_cast<size_t>(m_nCurrentRecipient) >= m_vRecipients.size())
    return zuLog.SetResult(E_UNEXPECTED);
  HRESULT hr = S_OK;
  std::unique_ptr<BYTE[]> pBuffer;
  try {
    const std::vector<std::u16string> files =
        PrepareRecipientJob(pJob, u"CCorvoFax::SendFaxRecipient: GetListOfOutputFiles FAILED");
    pJob->set_FaxUserName(m_wsFaxUserName);
    pJob->set_FaxUserDomain(m_wsFaxUserDomain);
    pJob->set_FaxMachineName(m_wsFaxMachineName);
    pJob->set_FaxApplicationName(m_wsFaxApplicationName);
    pJob->set_FaxFileName(m_wsFaxFileName);
    pJob->set_FaxDriverType(u"discrete");

    ZU_LOG(ZuLogging::kLogInfo, u"CreateCorvoAiODevice: Starting Fax");
    hr = pJob->StartFax();
    if (FAILED(hr)) EndNotStarted(kStatusNotStarted, u"CCorvoFax::SendFaxRecipient:StartFax FAILED");
    std::u16string wsJobUri;
    hr = pJob->get_JobUri(wsJobUri);
    if (FAILED(hr)) EndNotStarted(kStatusNotStarted, u"CCorvoFax::SendFaxRecipient:get_JobUri FAILED");

    const auto retryUnlessCancelled = [this](const char16_t* pszLine) {
      ZU_LOG_MODULE(ZuLogging::kLogInfo, pszLine);
      // An outcome the device already gave (no dial tone, not a colour fax) is not turned into a retry.
      RecipientState& r = CurrentRecipient();
      if (r.m_bCancelCommand == 0 && !IsFinalStatus(r.m_nStatus)) r.m_nStatus = kStatusRetryWait;
      throw ZuFaxErrors::ErrorCode(S_OK);
    };
    m_nCurrentPage = 0;
    for (const std::u16string& wsFile : files) {
      ++m_nCurrentPage;
      // A page is sent whole or not at all: a file that is gone or reads short ends the attempt for a retry.
      pBuffer.reset();
      DWORD cbFile = 0;
      HANDLE hFile = CreateFileW(wsFile.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                 nullptr);
      bool bRead = false;
      if (hFile != INVALID_HANDLE_VALUE) {
        cbFile = GetFileSize(hFile, nullptr);
        if (cbFile != INVALID_FILE_SIZE) {
          pBuffer.reset(new (std::nothrow) BYTE[static_cast<size_t>(cbFile) + 1]());
          DWORD cbRead = 0;
          bRead = pBuffer != nullptr && ReadFile(hFile, pBuffer.get(), cbFile, &cbRead, nullptr) && cbRead == cbFile;
        }
        if (!CloseHandle(hFile)) ZU_LOG(ZuLogging::kLogError, u"CCorvoFax::SendFaxRecipient:CloseHandle FAILED");
      }
      if (!bRead) {
        ZU_LOG(ZuLogging::kLogError, u"CCorvoFax::SendFaxRecipient:ReadFile FAILED");
        CurrentRecipient().m_nStatus = kStatusRetryWait;
        throw ZuFaxErrors::ErrorCode(S_OK);
      }

      const FaxPageConfig config = MakePageConfig(wsFile, u"mh");

      if (FAILED(hr = WaitForDeviceReadyState(pJob, wsJobUri, 0)))
        retryUnlessCancelled(u"CCorvoFax::SendFaxRecipient:WaitForDeviceReadyState FAILED");
      DovecastJobStatus status;
      if (FAILED(hr = pJob->get_DovecastJobStatus(status)))
        EndForRetry(u"CCorvoFax::SendFaxRecipient:get_DovecastJobStatus FAILED");
      if (FAILED(hr = pJob->SendFaxPageConfig(status.m_wsResourceURI, &config)))
        EndForRetry(u"CCorvoFax::SendFaxRecipient:SendFaxPageConfig FAILED");
      if (FAILED(hr = pJob->get_DovecastJobStatus(status)))
        EndForRetry(u"CCorvoFax::SendFaxRecipient:get_DovecastJobStatus FAILED");
      if (FAILED(hr = WaitForDeviceReadyState(pJob, wsJobUri, 1)))
        retryUnlessCancelled(u"CCorvoFax::SendFaxRecipient:WaitForDeviceReadyState FAILED");
      if (FAILED(hr = pJob->SendFaxPageImage(status.m_wsResourceURI, pBuffer.get(), cbFile)))
        EndForRetry(u"CCorvoFax::SendFaxRecipient:SendFaxPageImage FAILED");
      if (FAILED(hr = WaitForDeviceReadyState(pJob, wsJobUri, 2)))
        retryUnlessCancelled(u"CCorvoFax::SendFaxRecipient:WaitForDeviceReadyState FAILED");
      pBuffer.reset();
    }
    pJob->EndFax();
    hr = WaitForDeviceReadyState(pJob, wsJobUri, 3);
    if (hr == ZU_E_FAXJOB_NO_STATE) {
      CurrentRecipient().m_nStatus = kStatusSent;
      CurrentRecipient().m_nReason = kReasonNone;
      hr = S_OK;
    } else if (FAILED(hr)) {
      ZU_LOG(ZuLogging::kLogInfo, u"CCorvoFax::SendFaxRecipient:WaitForDeviceReadyState FAILED");
      if (CurrentRecipient().m_bCancelCommand == 0) CurrentRecipient().m_nStatus = kStatusFailed;
    }
    throw ZuFaxErrors::ErrorCode(S_OK);
  } catch (ZuFaxErrors::ErrorCode code) {
    pBuffer.reset();
    if (CurrentRecipient().m_bCancelCommand != 0) hr = pJob->CancelFax();
    if (code != S_OK) throw;
    SendJobStatusUpdate();
  }
  return zuLog.SetResult(hr);
}

std::vector<std::u16string> CCorvoFax::PrepareRecipientJob(IFaxJob* pJob, const char16_t* pszNoFilesLine) {
  std::vector<std::u16string> files;
  m_ImagePipe.GetRecipientsListOfOutputFiles(m_nCurrentRecipient + 1, files);
  if (files.empty()) {
    ZU_LOG_MODULE(ZuLogging::kLogError, pszNoFilesLine);
    throw ZuFaxErrors::ZU_E_FAX_ALL_CANCELLED;
  }
  pJob->set_FaxTxPhoneNumber(CurrentRecipient().m_wsFaxNumber);
  pJob->set_NumPages(static_cast<DWORD>(files.size()));
  return files;
}

void CCorvoFax::EndForRetry(const char16_t* pszLine) {
  ZU_LOG_MODULE(ZuLogging::kLogInfo, pszLine);
  CurrentRecipient().m_nStatus = kStatusRetryWait;
  throw ZuFaxErrors::ErrorCode(S_OK);
}

void CCorvoFax::EndNotStarted(INT nStatus, const char16_t* pszLine) {
  CurrentRecipient().m_nStatus = nStatus;
  SendJobStatusUpdate();
  ZU_LOG_MODULE(ZuLogging::kLogInfo, pszLine);
  Wait(kStepWaitMs);
  throw ZuFaxErrors::ErrorCode(S_OK);
}

FaxPageConfig CCorvoFax::MakePageConfig(const std::u16string& wsFile, const char16_t* pszMonoCompression) const {
  FaxPageConfig config;
  config.m_nPageNumber = static_cast<DWORD>(m_nCurrentPage);
  CCorvoAiOPageInfo page;
  if (SUCCEEDED(m_ImagePipe.GetFaxPage(wsFile, page))) {
    config.m_nHeight = page.m_nHeight;
    config.m_nWidth = page.m_nWidth;
  }
  const bool bHigh = m_nResolution == 3 || m_nResolution == 4;
  if (m_nPixelDataType == 24) {
    config.m_wsColorMode = u"Color";
    config.m_wsCompression = u"jpeg";
    // The colour page is coded at 300 dpi when the job asks for it (2592 dots across): declared at 200 it
    // would arrive half as large again.
    config.m_nHorizontalDPI = config.m_nVerticalDPI = bHigh ? 300 : 200;
    return config;
  }
  config.m_wsColorMode = u"BW";
  config.m_wsCompression = pszMonoCompression;
  config.m_nHorizontalDPI = bHigh ? 300 : 200;
  config.m_nVerticalDPI = bHigh ? 300 : m_nResolution == 2 ? 200 : 100;
  return config;
}

HRESULT CCorvoFax::WaitForDeviceReadyState(IFaxJob* pJob, const std::u16string& wsJobUri, DWORD nKind) {
  ZU_LOG_FUNCTION_ARGS(u"ZuFax::CCorvoFax::WaitForDeviceReadyState", u"kind = %u", nKind);
  bool bDialingSeen = false;
  DWORD dwDialingTick = 0;
  for (;;) {
    SendJobStatusUpdate();
    RecipientState& r = CurrentRecipient();
    if (r.m_bCancelCommand != 0) {
      r.m_nStatus = kStatusCancelled;
      return zuLog.SetResult(E_FAIL);
    }
    const HRESULT hrCheck = pJob->CheckJobStatus(wsJobUri);
    if (FAILED(hrCheck)) {
      ZU_LOG(ZuLogging::kLogInfo, u"CCorvoFax::WaitForDeviceReadyState:CheckJobStatus FAILED");
      return zuLog.SetResult(hrCheck);
    }
    DovecastJobStatus status;
    DWORD nJobState = 0;
    pJob->get_DovecastJobStatus(status);
    pJob->get_FaxJobState(nJobState);
    if (status.m_nErrorStatus != kErrorOK) {
      std::u16string wsError;
      pJob->get_FaxTxErrorStatus(wsError);
      ZU_LOG(ZuLogging::kLogInfo, u"FaxTxError: %s", wsError.c_str());
      bool bPublish = false;
      switch (status.m_nErrorStatus) {
        case kErrorCommunication:
          r.m_bCancelCommand = 1;
          r.m_nStatus = kStatusFailed;
          r.m_nReason = kReasonCommunication;
          break;
        case kErrorStop:
          r.m_bCancelCommand = 1;
          r.m_nStatus = kStatusCancelled;
          break;
        case kErrorBusy:
          r.m_nStatus = kStatusRetryWait;
          r.m_nReason = kReasonLineBusy;
          bPublish = true;
          break;
        case kErrorNoAnswer:
          r.m_nStatus = kStatusRetryWait;
          r.m_nReason = kReasonNoAnswer;
          bPublish = true;
          break;
        case kErrorNoDialTone:
          r.m_nStatus = kStatusFailed;
          r.m_nReason = kReasonNoDialTone;
          bPublish = true;
          break;
        case kErrorRemoteNotColor:
          r.m_nStatus = kStatusFailed;
          r.m_nReason = kReasonNoColour;
          bPublish = true;
          break;
        default:
          r.m_bCancelCommand = 1;
          r.m_nStatus = kStatusFailed;
          r.m_nReason = m_DeviceID.m_IOType == ZuUtils::ZU_IO_TYPE_USB ? kReasonDeviceErrorUsb : kReasonDeviceError;
          break;
      }
      if (bPublish) SendJobStatusUpdate();
      return zuLog.SetResult(E_FAIL);
    }
    if (status.m_nMachineStatus == kMachineDialing)
      r.m_nStatus = kStatusDialing;
    else if (status.m_nMachineStatus == kMachineConnecting)
      r.m_nStatus = kStatusConnecting;
    else
      r.m_nStatus = kStatusSending;

    const bool bProcessing = nJobState == kJobProcessing;
    bool bReady = false;
    switch (nKind) {
      case 0:
        bReady = bProcessing && ((status.m_nMachineStatus == kMachineTransmitting && status.m_nPageState == kPageSent) ||
                                 status.m_nMachineStatus == kMachineIdle);
        break;
      case 1:
        if (status.m_nMachineStatus == kMachineDialing) {
          if (!bDialingSeen) {
            bDialingSeen = true;
            dwDialingTick = GetTickCount();
          } else if (GetTickCount() - dwDialingTick > kDialingGraceMs) {
            bReady = true;
          }
        }
        bReady = bReady || (bProcessing && status.m_nMachineStatus == kMachineTransmitting);
        break;
      case 2:
        bReady = bProcessing && status.m_nMachineStatus == kMachineTransmitting && status.m_nPageState == kPageSent;
        break;
      case 3:
        if (nJobState == kJobCompleted) {
          r.m_nStatus = kStatusSent;
          r.m_nReason = kReasonNone;
          return zuLog.SetResult(hrCheck);
        }
        break;
      default:
        ZU_LOG(ZuLogging::kLogError, u"CCorvoFax::WaitForDeviceReadyState: Unrecognized Wait Enum value");
        break;
    }
    if (bReady) return S_OK;
    Wait(kPollMs);
  }
}

}  // namespace ZuFax
