// One attempt for a recipient over the device's SOAP fax job: the pages are streamed, and the outcome is read
// from the device's fax activity log.
#include <map>

#include "foundation/logging/Logging.h"
#include "platform/kernel/Kernel.h"
#include "printpath/faxmanager/CorvoFax.h"
#include "printpath/faxmanager/FaxErrors.h"
#include "printpath/faxmanager/RecipientOutcomes.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::FaxManagerLib);

namespace ZuFax {
namespace {

using namespace ZuDovecastBusinessLogicLib;
using namespace ZuDeviceModel;

constexpr DWORD kStepWaitMs = 5000;
constexpr DWORD kLogPollMs = 10000;
constexpr int kEmptyReadsBeforeUnreachable = 20;

}  // namespace

HRESULT CCorvoFax::SendSoapFaxRecipient(IFaxJob* pJob, IFaxLogInfo* pLog) {
  ZU_LOG_FUNCTION(u"ZuFax::CCorvoFax::SendSoapFaxRecipient");
  if (m_nCurrentRecipient < 0 || static_cast<size_t>(m_nCurrentRecipient) >= m_vRecipients.size())
    return zuLog.SetResult(E_UNEXPECTED);
  HRESULT hr = S_OK;
  // The device's stop sets the cancel command, which the status exchange that follows may take back from the
  // monitor's copy; the device job is cancelled all the same.
  bool bStoppedByDevice = false;
  // From BeginJob to EndFax the device holds a job that an attempt ending without its pages cancels.
  bool bOpenOnDevice = false;
  try {
    const std::vector<std::u16string> files =
        PrepareRecipientJob(pJob, u"CCorvoFax::SendSoapFaxRecipient: GetListOfOutputFiles FAILED");
    pJob->set_FaxResolution(static_cast<DWORD>(m_nResolution));

    std::vector<FaxLogEntry> received, before;
    hr = pLog->GetFaxLogEntries(received, before, 0);
    if (FAILED(hr)) EndNotStarted(kStatusNotStarted, u"CCorvoFax::SendSoapFaxRecipient:GetFaxLogEntries FAILED");
    ZU_LOG(ZuLogging::kLogInfo, u"CCorvoFax::SendSoapFaxRecipient: Starting Fax");
    hr = pJob->StartFax();
    if (hr == E_ACCESSDENIED) {
      // A busy device is tried again on the retry schedule, never left waiting for good.
      CurrentRecipient().m_nReason = kReasonLineUnavailable;
      try {
        EndNotStarted(kStatusBusy, u"CCorvoFax::SendSoapFaxRecipient:StartFax FAILED");
      } catch (ZuFaxErrors::ErrorCode code) {
        if (code == S_OK) CurrentRecipient().m_nStatus = kStatusRetryWait;
        throw;
      }
    }
    if (IsRefusedByDevice(hr)) EndRefused(u"CCorvoFax::SendSoapFaxRecipient:StartFax FAILED");
    if (FAILED(hr)) EndNotStarted(kStatusNotStarted, u"CCorvoFax::SendSoapFaxRecipient:StartFax FAILED");
    bOpenOnDevice = true;
    CurrentRecipient().m_bCancellable = 0;
    SendJobStatusUpdate();

    m_nCurrentPage = 0;
    for (const std::u16string& wsFile : files) {
      ++m_nCurrentPage;
      const FaxPageConfig config = MakePageConfig(wsFile, u"mmr");
      DovecastJobStatus status;
      if (FAILED(hr = pJob->get_DovecastJobStatus(status)))
        EndForRetry(u"CCorvoFax::SendSoapFaxRecipient:get_DovecastJobStatus FAILED");
      if (FAILED(hr = pJob->SendFaxPageConfig(status.m_wsResourceURI, &config)))
        EndForRetry(u"CCorvoFax::SendSoapFaxRecipient:SendFaxPageConfig FAILED");
      if (FAILED(hr = pJob->get_DovecastJobStatus(status)))
        EndForRetry(u"CCorvoFax::SendSoapFaxRecipient:get_DovecastJobStatus FAILED");
      if (FAILED(hr = pJob->SendFaxPageImage(wsFile, nullptr, 0)))
        EndForRetry(u"CCorvoFax::SendSoapFaxRecipient:SendFaxPageImage FAILED");
    }
    pJob->EndFax();
    bOpenOnDevice = false;
    std::u16string wsNumber;
    pJob->get_FaxTxPhoneNumber(wsNumber);

    LONGLONG llDownloadID = FindFaxDownloadID(pLog, before, wsNumber, kLogPollMs);
    bool bFinal = CurrentRecipient().m_bCancelCommand != 0;
    while (!bFinal) {
      FaxLogEntry entry;
      if (FAILED(FindLatestFaxLogEntry(pLog, llDownloadID, entry, kLogPollMs))) {
        CurrentRecipient().m_nStatus = kStatusCancelled;
        break;
      }
      RecipientState& r = CurrentRecipient();
      const SoapResultOutcome& outcome = SoapOutcomeOf(entry.ResultCode);
      r.m_nStatus = entry.RedialPending ? outcome.statusOnRedial : outcome.status;
      if (outcome.reason != kReasonUnchanged) r.m_nReason = outcome.reason;
      bFinal = outcome.final == LogFinal::kAlways || (outcome.final == LogFinal::kUnlessRedial && !entry.RedialPending);
      if (outcome.stop) {
        r.m_bCancelCommand = 1;
        bStoppedByDevice = true;
      }
      if (entry.ResultCode == kResultPhoneLineUnavailable) llDownloadID = FollowUnavailableLine(pLog, entry, llDownloadID);
      SendJobStatusUpdate();
      Wait(kStepWaitMs);
    }
    throw ZuFaxErrors::ErrorCode(S_OK);
  } catch (ZuFaxErrors::ErrorCode code) {
    if (CurrentRecipient().m_bCancelCommand != 0 || bStoppedByDevice)
      hr = pJob->CancelFax();
    else if (bOpenOnDevice)
      pJob->CancelFax();  // best effort: the retry begins a job of its own
    if (code != S_OK) throw;
    SendJobStatusUpdate();
  }
  return zuLog.SetResult(hr);
}

LONGLONG CCorvoFax::FollowUnavailableLine(IFaxLogInfo* pLog, const FaxLogEntry& entry, LONGLONG llDownloadID) {
  SendJobStatusUpdate();
  DWORD nLastResult = entry.ResultCode;
  while (llDownloadID == 0 && nLastResult == kResultPhoneLineUnavailable) {
    ZU_LOG_FUNCTION(u"CCorvoFax::FindUpdatedDownloadID");
    Wait(kStepWaitMs);
    std::vector<FaxLogEntry> rec, sent;
    pLog->GetFaxLogEntries(rec, sent, 0);
    llDownloadID = 0;
    for (const FaxLogEntry& e : sent) {
      if (e.FaxEntryID == entry.FaxEntryID) {
        llDownloadID = e.DownloadID;
        nLastResult = e.ResultCode;
        break;
      }
    }
  }
  SendJobStatusUpdate();
  return llDownloadID;
}

LONGLONG CCorvoFax::FindFaxDownloadID(IFaxLogInfo* pLog, const std::vector<FaxLogEntry>& before,
                                      const std::u16string& /*wsNumber*/, DWORD dwIntervalMs) {
  ZU_LOG_FUNCTION(u"ZuFax::CCorvoFax::FindFaxDownloadID");
  int nEmptyReads = 0;
  // The statuses the unreachable display replaced, given back once the fax shows up in the log.
  std::map<size_t, INT> shown;
  for (;;) {
    std::vector<FaxLogEntry> received, sent;
    if (FAILED(pLog->GetFaxLogEntries(received, sent, 0)))
      ZU_LOG(ZuLogging::kLogInfo, u"CCorvoFax::SendSoapFaxRecipient:GetFaxLogEntries FAILED");
    std::vector<FaxLogEntry> fresh;
    for (const FaxLogEntry& e : sent) {
      if (e.SessionType != kSessionSend) continue;
      bool bKnown = false;
      for (const FaxLogEntry& b : before)
        if (b.DownloadID == e.DownloadID && b.FaxEntryID == e.FaxEntryID) bKnown = true;
      if (!bKnown) fresh.push_back(e);
    }
    if (!fresh.empty()) {
      ZU_LOG(ZuLogging::kLogInfo, u"CCorvoFax::FindFaxDownloadID - New fax send job Found in the list: #Jobs=%d",
             static_cast<INT>(fresh.size()));
      if (fresh.size() > 1)
        ZU_LOG(ZuLogging::kLogError,
               u"CCorvoFax::FindFaxDownloadID - There are more found entries that expected. We expected only one "
               u"and found %d.",
               static_cast<INT>(fresh.size()));
      if (!shown.empty()) CurrentRecipient().m_bCancellable = 0;
      EndUnreachable(shown);
      return fresh.front().DownloadID;
    }
    ZU_LOG(ZuLogging::kLogInfo,
           u"CCorvoFax::FindFaxDownloadID - No new Entry Found So try again after a decent wait time.");
    Wait(dwIntervalMs);
    if (++nEmptyReads > kEmptyReadsBeforeUnreachable) {
      CurrentRecipient().m_bCancellable = 1;
      ShowUnreachable(shown);
      SendJobStatusUpdate();
    }
    // The user may end the search once the recipient is cancellable again.
    if (CurrentRecipient().m_bCancelCommand != 0) return 0;
  }
}

HRESULT CCorvoFax::FindLatestFaxLogEntry(IFaxLogInfo* pLog, LONGLONG llDownloadID, FaxLogEntry& entry,
                                         DWORD dwIntervalMs) {
  ZU_LOG_FUNCTION(u"ZuFax::CCorvoFax::FindLatestFaxLogEntry");
  // No bound: giving up would resend a fax the device already holds. Each pass pauses and exchanges the
  // status, so the user can end it.
  for (;;) {
    std::vector<FaxLogEntry> received, sent;
    if (FAILED(pLog->GetFaxLogEntries(received, sent, 0))) {
      ZU_LOG(ZuLogging::kLogInfo, u"CCorvoFax::FindLatestFaxLogEntry:GetFaxLogEntries FAILED");
    } else {
      for (auto it = sent.rbegin(); it != sent.rend(); ++it) {
        if (it->SessionType == kSessionSend && it->DownloadID == llDownloadID) {
          entry = *it;
          return S_OK;
        }
      }
    }
    Wait(dwIntervalMs);
    SendJobStatusUpdate();
    if (CurrentRecipient().m_bCancelCommand != 0) return zuLog.SetResult(E_ABORT);
  }
}

}  // namespace ZuFax
