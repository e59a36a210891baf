// The end of the document: the page checks, the device's fax service and the recipient loop, and one attempt
// for a recipient over the device's XML fax job.
#include <algorithm>
#include <iterator>
#include <memory>
#include <new>

#include "devicemanager/devicemanagerlib/DeviceManagerLib.h"
#include "faxservice/servicemodellib/PortMonitorMode.h"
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
#include "printpath/faxmanager/RecipientOutcomes.h"

// Takes a finished fax document from its page files to an outcome for the recipients. EndDocument
// checks the files, selects the device, opens its fax service, creates one job, converts the pages
// and then loops over the recipients, opening a device session for an attempt. Steps that fail
// either return a code or throw an ErrorCode, which EndDocument turns into its result. An attempt
// is a state machine: RunAttempt is given a step function whose handlers return the next state and
// keep their data in Attempt. The loop, the handlers and the status polling share
// m_nCurrentRecipient, which must be a valid index while an attempt runs.
ZU_LOG_SOURCE_FILE(ZuLogging::Modules::FaxManagerLib);

namespace ZuFax {
namespace {

using namespace ZuDovecastBusinessLogicLib;
using namespace ZuDeviceModel;

// The result when the device manager does not initialise or the device ID is not accepted.
constexpr HRESULT ZU_E_FAX_DEVICE_ID = ZU_HRESULT(0xC6FD);
constexpr DWORD kStationRetryMs = 20000;
constexpr DWORD kPollMs = 1000;
constexpr DWORD kDialingGraceMs = 30000;
// Caps one sleep of the recipient loop, so that statuses are still exchanged during a long retry
// delay.
constexpr LONG kMaxLoopWaitMs = 5000;

// Gives two spellings of one folder the same key: "C:/Temp/Job/" and "c:\temp\job" both become
// "c:\temp\job". Only the letters A to Z are folded, and relative parts such as ".." are not
// resolved.
std::u16string FolderKey(std::u16string ws) {
  while (!ws.empty() && (ws.back() == u'\\' || ws.back() == u'/')) ws.pop_back();
  for (char16_t& c : ws) {
    if (c == u'/') c = u'\\';
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  }
  return ws;
}

}  // namespace

// Releases one reference of each object obtained, in the order the end of the document gives them back.
struct JobObjects {
  // The pointers are filled one by one by OpenFaxService and CreateJob. Null means not obtained
  // yet, so the destructor can run after a failure at any step.
  IFaxJob* pJob = nullptr;
  IFaxJobFactory* pFactory = nullptr;
  IFaxLogInfo* pLog = nullptr;
  IFaxService* pService = nullptr;
  // Another interface of the object behind pService, without a reference of its own. It is used
  // for session calls and must not be disposed here.
  IServiceModelBase* pBase = nullptr;

  // The job, factory and log go before the service they were obtained through.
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
      // The session is closed before the service is disposed, because pBase depends on the
      // service's reference and may dangle once that is given back.
      if (pBase != nullptr) pBase->CloseSession();
      ZU_LOG_MODULE(ZuLogging::kLogInfo, u"Disposing IFaxService");
      pService->Dispose();
    }
  }
};

// There is no range check. SendRecipients leaves the index at -1 when no recipient is left, and
// the cast would turn that into a huge subscript.
RecipientState& CCorvoFax::CurrentRecipient() { return m_vRecipients[static_cast<size_t>(m_nCurrentRecipient)]; }

// An unset render folder matches nothing. Without that test a path with no folder part would
// compare equal to it, since both keys would be empty.
bool CCorvoFax::IsOwnJobFolder(const std::u16string& wsFolder) const {
  return !m_wsRenderDir.empty() && FolderKey(wsFolder) == FolderKey(m_wsRenderDir);
}

// Recipients whose status is already final keep their status and reason, so a late failure does
// not overwrite a result already reached.
void CCorvoFax::FailUnsentRecipients() {
  for (RecipientState& r : m_vRecipients) {
    if (IsFinalStatus(r.m_nStatus)) continue;
    r.m_nStatus = kStatusFailed;
    r.m_nReason = kReasonOtherResult;
  }
  // CheckPageFiles reaches this from outside EndDocument's try block, so an ErrorCode let through
  // here would leave EndDocument as an exception.
  try {
    SendJobStatusUpdate();
  } catch (ZuFaxErrors::ErrorCode) {
    // The document ends with its own code; the channel's is only logged.
  }
}

// Appends the cover pages and then the scanned pages. StartPage adds an entry to the pipe, which
// is then fetched, given its file name and saved back under its page ID. The fetched page is a
// local object, so the name would be lost without SaveFaxPage.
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

// The order of the steps is fixed by what they need: SetDevice fills the ID that OpenFaxService
// uses, and WaitForStation obtains the station name and number that ConvertPages passes on for an
// XML job.
HRESULT CCorvoFax::EndDocument() {
  ZU_LOG_FUNCTION(u"ZuFax::CCorvoFax::EndDocument");
  ZU_LOG(ZuLogging::kLogInfo, u"CCorvoFax::EndDocument() entry.");
  // Declared before the job objects and therefore destroyed after them.
  CServiceModelFactory factory;
  const HRESULT hrPages = CheckPageFiles();
  if (hrPages != S_OK) return zuLog.SetResult(hrPages);

  // Lives outside the try block, so the references are given back on each way out, after a caught
  // error as well as after a normal end.
  JobObjects objects;
  HRESULT hrEnd = S_OK;
  try {
    SendJobStatusUpdate();
    PreparePages();
    const HRESULT hrDevice = SetDevice();
    if (hrDevice != S_OK) return zuLog.SetResult(hrDevice);
    ZuUtils::CProgressAggregator progress(nullptr, 1);
    ZuDeviceModel::SwitchToPortMonitorMode();
    OpenFaxService(factory, progress, objects);
    const bool bSoap = IsSoapJob();
    CreateJob(objects, bSoap);
    if (!bSoap) WaitForStation(objects.pJob);
    ConvertPages(bSoap);
    // Has to follow ConvertPages, which ends by setting all recipients to pending and would
    // overwrite any status put back earlier.
    RestoreOutcomes();
    SendRecipients(objects, bSoap);
  } catch (ZuFaxErrors::ErrorCode code) {
    hrEnd = code;
  }
  return zuLog.SetResult(hrEnd);
}

// The buffered raster page is written first, so that its file is there when the list is checked.
// One missing or empty file fails the whole document before the device is contacted.
HRESULT CCorvoFax::CheckPageFiles() {
  if (!SaveBufferedRasterPage()) {
    ZU_LOG_MODULE(ZuLogging::kLogError, u"CCorvoFax::EndDocument - SaveBufferedRasterPage Failed.");
    FailUnsentRecipients();
    return ZU_E_FAX_FAILURE;
  }
  ZU_LOG_MODULE(ZuLogging::kLogInfo, u"CCorvoFax::EndDocument - SaveBufferedRasterPage Success.");
  AddPagesToImagePipe();

  std::vector<std::u16string> files;
  m_ImagePipe.GetListOfOutputFiles(files, kAllPages);
  for (const std::u16string& wsPath : files) {
    // Only the job's own folder is ever removed with the job's files: the paths come from a text any
    // application can write.
    const std::u16string wsFolder = ZuUtils::CPathUtils::StripFilename(wsPath);
    // The first path that qualifies sets the folder, and later paths do not replace it. The
    // "Windows" test is case-sensitive and looks at the whole path.
    if (wsPath.find(u"Windows") == std::u16string::npos && m_wsExtraDir.empty() && IsOwnJobFolder(wsFolder))
      m_wsExtraDir = wsFolder;
    // Sharing is limited to reading, so a page file that some process still holds open for writing
    // cannot be opened and is treated as missing.
    HANDLE hFile = CreateFileW(wsPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD dwSize = 0;
    if (hFile != INVALID_HANDLE_VALUE) {
      dwSize = GetFileSize(hFile, nullptr);
      CloseHandle(hFile);
    }
    if (hFile == INVALID_HANDLE_VALUE || dwSize == 0 || dwSize == INVALID_FILE_SIZE) {
      ZU_LOG_MODULE(ZuLogging::kLogError, u"CCorvoFax::EndDocument - missing or empty page file %s", wsPath.c_str());
      FailUnsentRecipients();
      return ZU_E_FAX_FAILURE;
    }
  }
  return S_OK;
}

// Page removal comes before numbering and counting, so that both work on the pages that remain.
void CCorvoFax::PreparePages() {
  if (m_wsDocumentName == u"sendafax.doc") m_ImagePipe.RemoveFaxPages();
  m_ImagePipe.SetProperPageNumbers();
  m_nPagesPerRecipient = static_cast<INT>(m_ImagePipe.GetNumberOfPagesToSendToEachRecipient());
  ApplyUserSelectedSettings();
}

// Reports failure by return code, not by exception, once the recipients have been marked failed.
// The I/O type it leaves in m_DeviceID also decides which unreachable status WaitForStation shows.
HRESULT CCorvoFax::SetDevice() {
  if (ZuDeviceManager::InitDeviceManagerLib() != S_OK) {
    ZU_LOG_MODULE(ZuLogging::kLogError, u"CCorvoFax::EndDocument - Error InitDeviceManagerLib");
    FailUnsentRecipients();
    return ZU_E_FAX_DEVICE_ID;
  }
  if (!m_DeviceID.Set(m_wsDeviceId)) {
    FailUnsentRecipients();
    return ZU_E_FAX_DEVICE_ID;
  }
  return S_OK;
}

// Never returns. Callers go straight on to use the pointer they have just tested, so this must
// keep throwing. FailUnsentRecipients swallows the status channel's ErrorCode, which lets this
// function's own code reach EndDocument.
void CCorvoFax::FailService(const char16_t* pszLine) {
  ZU_LOG_MODULE(ZuLogging::kLogError, pszLine);
  FailUnsentRecipients();
  throw ZU_E_FAX_FAILURE;
}

void CCorvoFax::OpenFaxService(CServiceModelFactory& factory, ZuUtils::CProgressAggregator& progress,
                               JobObjects& objects) {
  IServiceModelBase* pBase = nullptr;
  const HRESULT hrAccess = factory.CreateServiceAccess(kServiceTypeFax, m_DeviceID.m_wsValue.c_str(),
                                                       m_DeviceID.m_IOType, &progress, &pBase, false, true);
  if (FAILED(hrAccess) || pBase == nullptr) {
    // A failed call may still have handed out an object. JobObjects does not hold it yet, so it is
    // released here.
    if (pBase != nullptr) pBase->Dispose();
    FailService(u"CCorvoFax::EndDocument - Error creating Fax Service Access");
  }
  // Casts across to another interface of the same object. The result is null when the object
  // offers no fax service, and then the factory's reference has to be released by hand.
  objects.pService = dynamic_cast<IFaxService*>(static_cast<IDisposable*>(pBase));
  if (objects.pService == nullptr) {
    pBase->Dispose();
    FailService(u"CCorvoFax::EndDocument - Error getting interface to Fax Service");
  }
  // The service's own reference replaces the one the factory handed out.
  objects.pService->AddRef();
  // Must come after AddRef: the count goes from one to two and back to one. In the opposite order
  // it would reach zero and the object would be gone.
  pBase->Dispose();
  objects.pBase = pBase;
  // Success with a null pointer counts as failure too. What is already in objects is released when
  // EndDocument ends.
  if (FAILED(objects.pService->GetJobFactory(&objects.pFactory, 0)) || objects.pFactory == nullptr)
    FailService(u"CCorvoFax::EndDocument - Error getting interface to Fax Job Factory");
  if (FAILED(objects.pService->GetFaxLogInfo(&objects.pLog, 0)) || objects.pLog == nullptr)
    FailService(u"CCorvoFax::EndDocument - Error getting interface to Fax Log Info");
}

// A printer data value that cannot be read gives false, so the XML job is the fallback. Both
// comparisons are exact and case-sensitive.
bool CCorvoFax::IsSoapJob() const {
  std::u16string wsDeviceType;
  return ZuUtils::CPrintUtils::GetPrinterDataValue(m_wsPrinterName, u"PrinterDriverData", u"DeviceType",
                                                    wsDeviceType) == 0 &&
         wsDeviceType == u"Tonerra" && ZuUtils::CSxSConfig::GetDeviceGroup() != u"Beamstead";
}

// The kind of job must match the bSoap flag given to SendRecipients, which picks the sending
// method by that same flag.
void CCorvoFax::CreateJob(JobObjects& objects, bool bSoap) {
  if (FAILED(objects.pFactory->CreateFaxJob(&objects.pJob, bSoap ? kFaxJobSoap : kFaxJobXml)) ||
      objects.pJob == nullptr)
    FailService(u"CCorvoFax::EndDocument - Error creating Fax Job object");
}

// There is no limit on the number of tries. The loop ends when the station information is read, or
// when an exception such as the status channel's ErrorCode leaves it. Meanwhile all recipients
// show as unreachable, and a try is made about every 20 seconds.
void CCorvoFax::WaitForStation(IFaxJob* pJob) {
  const INT nUnreachable = m_DeviceID.m_IOType == ZuUtils::ZU_IO_TYPE_USB ? kStatusUnreachableUsb
                                                                           : kStatusUnreachable;
  for (;;) {
    if (SUCCEEDED(pJob->get_StationInfo(m_wsStationName, m_wsStationNumber))) {
      SetAllStatus(kStatusQueued);
      SendJobStatusUpdate();
      return;
    }
    SetAllStatus(static_cast<DWORD>(nUnreachable));
    SendJobStatusUpdate();
    Wait(kStationRetryMs);
  }
}

// A SOAP job has not gone through WaitForStation, so it passes an empty station name and number.
void CCorvoFax::ConvertPages(bool bSoap) {
  const std::u16string wsNoStation;
  const HRESULT hrConvert = m_ImagePipe.ConvertSourceFaxPages(
      m_wsPrinterName, bSoap ? wsNoStation : m_wsStationName, bSoap ? wsNoStation : m_wsStationNumber);
  // Anything other than S_OK is a failure here, even another success code.
  if (hrConvert != S_OK) {
    ZU_LOG_MODULE(ZuLogging::kLogError, u"CCorvoFax::EndDocument - Error Converting Source Fax Pages");
    FailUnsentRecipients();
    // The cast gives the value the type that EndDocument catches.
    throw static_cast<ZuFaxErrors::ErrorCode>(hrConvert);
  }
  SetAllStatus(kStatusPending);
}

// Each pass asks again which recipient is next, so a change made during a wait or an attempt is
// taken into account. A negative index ends the loop after one last status update.
void CCorvoFax::SendRecipients(JobObjects& objects, bool bSoap) {
  for (;;) {
    LONG lWait = 0;
    const INT nIndex = NextRecipientToSend(lWait);
    m_nCurrentRecipient = nIndex;
    if (nIndex < 0) {
      SendJobStatusUpdate();
      return;
    }
    // A SOAP recipient can be cancelled until StartFax succeeds, when SoapStartJob takes this
    // back.
    if (bSoap) CurrentRecipient().m_bCancellable = 1;
    SendJobStatusUpdate();
    if (lWait > 0) {
      // A wait of 12000 ms is cut to 5000 ms here. The next pass then asks for the recipient and
      // the remaining wait again.
      Wait(static_cast<DWORD>(std::min(lWait, kMaxLoopWaitMs)));
      continue;
    }
    // A session that does not open is treated like a fax that did not start, so it does not use up
    // one of the recipient's attempts.
    if (FAILED(objects.pBase->OpenSession(nullptr, 0))) {
      ZU_LOG_MODULE(ZuLogging::kLogDebug, u"CCorvoFax::EndDocument - OpenSession failed");
      CurrentRecipient().m_nStatus = kStatusNotStarted;
    } else {
      if (bSoap)
        SendSoapFaxRecipient(objects.pJob, objects.pLog);
      else
        SendFaxRecipient(objects.pJob);
      objects.pBase->CloseSession();
    }
    // Read before ScheduleRetry, which replaces kStatusNotStarted with another status.
    const bool bNotStarted = CurrentRecipient().m_nStatus == kStatusNotStarted;
    ScheduleRetry(CurrentRecipient());
    // Comes after ScheduleRetry so that the recorded status is the settled one, for instance
    // failed when no retries are left.
    RecordOutcomes();
    // Holds the recipient only if its latest attempt did not start. Any other ending resets it to
    // -1.
    m_nDeferredRecipient = bNotStarted ? nIndex : -1;
    if (bNotStarted) WaitForDevice(objects.pBase, objects.pJob);
  }
}

// Turns the status an attempt left behind into the next step for the recipient. Statuses other
// than not started and retry wait are left as they are.
void CCorvoFax::ScheduleRetry(RecipientState& r) {
  if (r.m_nStatus == kStatusNotStarted) {
    // Not an attempt: the recipient goes again once the device answers.
    r.m_nStatus = r.m_nAttempts > 0 ? kStatusRetryWait : kStatusPending;
  } else if (r.m_nStatus == kStatusRetryWait) {
    r.m_dwLastAttemptTick = GetTickCount();
    ++r.m_nAttempts;
    // The first failure makes the count 1 and takes entry 0 of the table. If the table held three
    // delays, the third failure would take entry 2 and the fourth would mark the recipient failed.
    if (r.m_nAttempts <= static_cast<INT>(std::size(kRetryDelays)))
      r.m_nRetryDelay = kRetryDelays[r.m_nAttempts - 1];
    else
      r.m_nStatus = kStatusFailed;
  }
}

// The range is checked here because CurrentRecipient indexes without a check. No log is passed,
// since the XML job reports its outcome through its job status.
HRESULT CCorvoFax::SendFaxRecipient(IFaxJob* pJob) {
  ZU_LOG_FUNCTION(u"ZuFax::CCorvoFax::SendFaxRecipient");
  if (m_nCurrentRecipient < 0 || static_cast<size_t>(m_nCurrentRecipient) >= m_vRecipients.size())
    return zuLog.SetResult(E_UNEXPECTED);
  Attempt attempt(pJob, nullptr);
  return zuLog.SetResult(RunAttempt(attempt, &CCorvoFax::XmlStep));
}

// For two pages the states run prepare, start, config, image, config, image, end. Following the
// log belongs to the SOAP job and simply ends an XML attempt.
AttemptState CCorvoFax::XmlStep(Attempt& a) {
  switch (a.state) {
    case AttemptState::kPrepare: return XmlPrepare(a);
    case AttemptState::kStartJob: return XmlStartJob(a);
    case AttemptState::kPageConfig: return XmlPageConfig(a);
    case AttemptState::kPageImage: return XmlPageImage(a);
    case AttemptState::kEndJob: return XmlEndJob(a);
    case AttemptState::kFollowLog:
    case AttemptState::kDone: return AttemptState::kDone;
  }
  return AttemptState::kDone;
}

// Sets the properties again for each attempt, before StartFax, because one job object serves all
// recipients.
AttemptState CCorvoFax::XmlPrepare(Attempt& a) {
  a.files = PrepareRecipientJob(a.pJob, u"CCorvoFax::SendFaxRecipient: GetListOfOutputFiles FAILED");
  a.pJob->set_FaxUserName(m_wsFaxUserName);
  a.pJob->set_FaxUserDomain(m_wsFaxUserDomain);
  a.pJob->set_FaxMachineName(m_wsFaxMachineName);
  a.pJob->set_FaxApplicationName(m_wsFaxApplicationName);
  a.pJob->set_FaxFileName(m_wsFaxFileName);
  a.pJob->set_FaxDriverType(u"discrete");
  return AttemptState::kStartJob;
}

AttemptState CCorvoFax::XmlStartJob(Attempt& a) {
  constexpr const char16_t* kLine = u"CCorvoFax::SendFaxRecipient:StartFax FAILED";
  ZU_LOG_MODULE(ZuLogging::kLogInfo, u"CreateCorvoAiODevice: Starting Fax");
  a.hr = a.pJob->StartFax();
  // Cancellation and refusal are tested before the general FAILED, which would otherwise report
  // them as a fax that did not start.
  if (a.hr == ZU_E_FAXJOB_CANCELED) return EndAttempt(Ending::kCancelledByDevice, kLine);
  if (IsRefusedByDevice(a.hr)) return EndAttempt(Ending::kRefused, kLine);
  if (FAILED(a.hr)) return EndAttempt(Ending::kNotStarted, kLine);
  // Set before the job URI is fetched, so that a failure there still ends the attempt with the
  // device's job marked as open.
  a.bOpenOnDevice = true;
  a.hr = a.pJob->get_JobUri(a.wsJobUri);
  if (FAILED(a.hr)) return EndAttempt(Ending::kNotStarted, u"CCorvoFax::SendFaxRecipient:get_JobUri FAILED");
  // The two counters differ: m_nCurrentPage is raised before use and numbers pages from 1, while
  // a.nPage is the index into a.files from 0. The first page is taken without comparing the count,
  // so a.files must not be empty.
  m_nCurrentPage = 0;
  a.nPage = 0;
  return AttemptState::kPageConfig;
}

// A page call that saw the device's job cancelled at its panel ends the recipient as the user's cancel does.
AttemptState CCorvoFax::XmlPageCallFailed(const Attempt& a, const char16_t* pszLine) {
  return EndAttempt(a.hr == ZU_E_FAXJOB_CANCELED ? Ending::kCancelledByDevice : Ending::kPageLost, pszLine);
}

// Reads the whole page into a.page before anything about it is sent, and XmlPageImage then sends
// those bytes.
AttemptState CCorvoFax::XmlPageConfig(Attempt& a) {
  constexpr const char16_t* kNotReady = u"CCorvoFax::SendFaxRecipient:WaitForDeviceReadyState FAILED";
  constexpr const char16_t* kNoStatus = u"CCorvoFax::SendFaxRecipient:get_DovecastJobStatus FAILED";
  ++m_nCurrentPage;
  const std::u16string& wsFile = a.files[a.nPage];
  // A page is sent whole or not at all: a file that is gone or reads short ends the attempt for a retry.
  if (!ReadPageFile(wsFile, a.page)) {
    ZU_LOG_MODULE(ZuLogging::kLogError, u"CCorvoFax::SendFaxRecipient:ReadFile FAILED");
    // No log line is passed because the failure has just been logged.
    return EndAttempt(Ending::kPageLost, nullptr);
  }
  const FaxPageConfig config = MakePageConfig(wsFile, u"mh");
  if (FAILED(a.hr = WaitForDeviceReadyState(a.pJob, a.wsJobUri, 0))) return EndAttempt(Ending::kNotReady, kNotReady);
  if (FAILED(a.hr = a.pJob->get_DovecastJobStatus(a.status))) return XmlPageCallFailed(a, kNoStatus);
  if (FAILED(a.hr = a.pJob->SendFaxPageConfig(a.status.m_wsResourceURI, &config)))
    return XmlPageCallFailed(a, u"CCorvoFax::SendFaxRecipient:SendFaxPageConfig FAILED");
  // The status is read again after the configuration is sent, because XmlPageImage sends to the
  // resource URI found in this newer status.
  if (FAILED(a.hr = a.pJob->get_DovecastJobStatus(a.status))) return XmlPageCallFailed(a, kNoStatus);
  return AttemptState::kPageImage;
}

// Waits before the image until the device can take it, and afterwards until the page is reported
// sent. Only then are the bytes dropped.
AttemptState CCorvoFax::XmlPageImage(Attempt& a) {
  constexpr const char16_t* kNotReady = u"CCorvoFax::SendFaxRecipient:WaitForDeviceReadyState FAILED";
  if (FAILED(a.hr = WaitForDeviceReadyState(a.pJob, a.wsJobUri, 1))) return EndAttempt(Ending::kNotReady, kNotReady);
  if (FAILED(a.hr = a.pJob->SendFaxPageImage(a.status.m_wsResourceURI, a.page.data(),
                                             static_cast<DWORD>(a.page.size()))))
    return XmlPageCallFailed(a, u"CCorvoFax::SendFaxRecipient:SendFaxPageImage FAILED");
  if (FAILED(a.hr = WaitForDeviceReadyState(a.pJob, a.wsJobUri, 2))) return EndAttempt(Ending::kNotReady, kNotReady);
  a.page.clear();
  // With three files the index becomes 1 and 2, each leading to another page, and then 3, which
  // leads to the end of the job.
  return ++a.nPage < a.files.size() ? AttemptState::kPageConfig : AttemptState::kEndJob;
}

// On success the wait has already set the recipient to sent, so nothing more is stored here.
AttemptState CCorvoFax::XmlEndJob(Attempt& a) {
  a.pJob->EndFax();
  a.hr = WaitForDeviceReadyState(a.pJob, a.wsJobUri, 3);
  // Tested before FAILED so that a job the device no longer reports on gets its own ending and not
  // kNotCompleted.
  if (a.hr == ZU_E_FAXJOB_NO_STATE) {
    a.hr = S_OK;
    return EndAttempt(Ending::kJobGone, nullptr);
  }
  if (FAILED(a.hr))
    return EndAttempt(Ending::kNotCompleted, u"CCorvoFax::SendFaxRecipient:WaitForDeviceReadyState FAILED");
  return AttemptState::kDone;
}

// Returns true only if as many bytes were read as the file size says. After false the buffer's
// contents must not be used.
bool CCorvoFax::ReadPageFile(const std::u16string& wsFile, std::vector<BYTE>& bytes) {
  bytes.clear();
  // Share mode 0 makes the open fail while another handle has the file open for reading or
  // writing.
  HANDLE hFile = CreateFileW(wsFile.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (hFile == INVALID_HANDLE_VALUE) return false;
  const DWORD cbFile = GetFileSize(hFile, nullptr);
  bool bRead = false;
  if (cbFile != INVALID_FILE_SIZE) {
    // An allocation failure is caught here so that the handle is still closed and the caller sees
    // an ordinary read failure.
    try {
      // One spare byte keeps the buffer's address valid for an empty page.
      bytes.reserve(static_cast<size_t>(cbFile) + 1);
      bytes.resize(cbFile);
      DWORD cbRead = 0;
      bRead = ReadFile(hFile, bytes.data(), cbFile, &cbRead, nullptr) && cbRead == cbFile;
    } catch (const std::bad_alloc&) {
      bRead = false;
    }
  }
  if (!CloseHandle(hFile)) ZU_LOG_MODULE(ZuLogging::kLogError, u"CCorvoFax::SendFaxRecipient:CloseHandle FAILED");
  return bRead;
}

// The compression argument applies to black-and-white pages: the XML job passes "mh" and the SOAP
// job "mmr". A page not found in the pipe keeps the default height and width.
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
  // Resolution 2 gives 200 by 200 dpi, 3 and 4 give 300 by 300, and any other value gives 200
  // across by 100 down.
  config.m_nVerticalDPI = bHigh ? 300 : m_nResolution == 2 ? 200 : 100;
  return config;
}

// Polls about once a second until the device is ready for the step named by nKind: 0 before a
// page's configuration, 1 before its image, 2 after its image and 3 after EndFax. A pass looks at
// the user's cancel first, then at the job check, the device error and the final job states, and
// only after these at readiness.
HRESULT CCorvoFax::WaitForDeviceReadyState(IFaxJob* pJob, const std::u16string& wsJobUri, DWORD nKind) {
  ZU_LOG_FUNCTION_ARGS(u"ZuFax::CCorvoFax::WaitForDeviceReadyState", u"kind = %u", nKind);
  // New for each call, so the time spent dialing is measured separately for each wait.
  DeviceWait wait;
  for (;;) {
    // Exchanges the status before the cancel flag is read, so a cancel that arrives with it takes
    // effect in the same pass.
    SendJobStatusUpdate();
    RecipientState& r = CurrentRecipient();
    if (r.m_bCancelCommand != 0) {
      r.m_nStatus = kStatusCancelled;
      return zuLog.SetResult(E_FAIL);
    }
    const HRESULT hrCheck = pJob->CheckJobStatus(wsJobUri);
    if (FAILED(hrCheck)) {
      ZU_LOG(ZuLogging::kLogInfo, u"CCorvoFax::WaitForDeviceReadyState:CheckJobStatus FAILED");
      // The code is passed on unchanged because XmlEndJob picks out ZU_E_FAXJOB_NO_STATE.
      return zuLog.SetResult(hrCheck);
    }
    DovecastJobStatus status;
    DWORD nJobState = 0;
    pJob->get_DovecastJobStatus(status);
    pJob->get_FaxJobState(nJobState);
    if (status.m_nErrorStatus != kErrorOK) return zuLog.SetResult(TakeDeviceError(pJob, status.m_nErrorStatus));
    const HRESULT hrEnded = TakeFinalJobState(nJobState, nKind);
    if (hrEnded != S_OK) return zuLog.SetResult(hrEnded);
    if (status.m_nMachineStatus == kMachineDialing)
      r.m_nStatus = kStatusDialing;
    else if (status.m_nMachineStatus == kMachineConnecting)
      r.m_nStatus = kStatusConnecting;
    else
      r.m_nStatus = kStatusSending;
    // The only successful way out for kind 3, as IsReady has no case for it.
    if (nKind == 3 && nJobState == kJobCompleted) {
      r.m_nStatus = kStatusSent;
      r.m_nReason = kReasonNone;
      return zuLog.SetResult(hrCheck);
    }
    if (nKind > 3) ZU_LOG(ZuLogging::kLogError, u"CCorvoFax::WaitForDeviceReadyState: Unrecognized Wait Enum value");
    if (wait.IsReady(nKind, nJobState, status)) return S_OK;
    Wait(kPollMs);
  }
}

// Translates a device error into the recipient's status and reason. An outcome that cancels also
// sets the cancel flag. The result is E_FAIL for any error, so callers learn the details from the
// recipient.
HRESULT CCorvoFax::TakeDeviceError(IFaxJob* pJob, DWORD nError) {
  std::u16string wsError;
  pJob->get_FaxTxErrorStatus(wsError);
  ZU_LOG_MODULE(ZuLogging::kLogInfo, u"FaxTxError: %s", wsError.c_str());
  const XmlErrorOutcome& outcome = XmlOutcomeOf(nError);
  RecipientState& r = CurrentRecipient();
  if (outcome.cancel) r.m_bCancelCommand = 1;
  r.m_nStatus = outcome.status;
  TakeReason(r, outcome.reason);
  m_bDeviceJobEnded = true;
  if (outcome.publish) SendJobStatusUpdate();
  return E_FAIL;
}

// A job in a final state never gets ready: cancelled at the panel, the recipient ends as a cancel by the user
// ends it; any other end the wait did not expect fails the wait. S_OK while the job is not final.
HRESULT CCorvoFax::TakeFinalJobState(DWORD nJobState, DWORD nKind) {
  if (nJobState == kJobCanceled) {
    ZU_LOG_MODULE(ZuLogging::kLogInfo, u"CCorvoFax::WaitForDeviceReadyState: the device's job was cancelled");
    m_bDeviceJobEnded = true;
    CurrentRecipient().m_nStatus = kStatusCancelled;
    return ZU_E_FAXJOB_CANCELED;
  }
  // Completion is expected only after EndFax. Earlier it means pages are still unsent, so it fails
  // the wait, and unlike the cancel above it leaves the recipient's status alone.
  if ((nJobState == kJobCompleted && nKind != 3) || nJobState == kJobFailed) {
    ZU_LOG_MODULE(ZuLogging::kLogInfo, u"CCorvoFax::WaitForDeviceReadyState: the device's job ended in state %u",
                  nJobState);
    m_bDeviceJobEnded = true;
    return E_FAIL;
  }
  return S_OK;
}

bool CCorvoFax::DeviceWait::IsReady(DWORD nKind, DWORD nJobState, const DovecastJobStatus& status) {
  const bool bProcessing = nJobState == kJobProcessing;
  const bool bTransmitting = status.m_nMachineStatus == kMachineTransmitting;
  switch (nKind) {
    case 0:
      // Idle covers a device that is not transmitting yet. While it transmits, the previous page
      // has to be sent before the next configuration goes out.
      return bProcessing && ((bTransmitting && status.m_nPageState == kPageSent) ||
                             status.m_nMachineStatus == kMachineIdle);
    case 1:
      // A device that stays in Dialing gets the image 30 s after Dialing was first seen.
      if (status.m_nMachineStatus == kMachineDialing) {
        // The clock starts at the first sight of Dialing and is not reset if the device leaves
        // that state. The unsigned difference also holds when the tick count wraps: first seen
        // 4096 ms before the wrap and read at 26000, it gives 30096, which is over the limit.
        if (!bDialingSeen) {
          bDialingSeen = true;
          dwDialingTick = GetTickCount();
        } else if (GetTickCount() - dwDialingTick > kDialingGraceMs) {
          return true;
        }
      }
      return bProcessing && bTransmitting;
    case 2:
      return bProcessing && bTransmitting && status.m_nPageState == kPageSent;
    default:
      return false;
  }
}

}  // namespace ZuFax
