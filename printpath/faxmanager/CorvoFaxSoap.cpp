// One attempt for a recipient over the device's SOAP fax job: the pages are streamed, and the outcome is read
// from the device's fax activity log.
#include <map>

#include "foundation/logging/Logging.h"
#include "platform/kernel/Kernel.h"
#include "printpath/faxmanager/CorvoFax.h"
#include "printpath/faxmanager/FaxErrors.h"
#include "printpath/faxmanager/RecipientOutcomes.h"

// Sends the fax to one recipient as a SOAP job and then learns from the device's log what became
// of it. SoapStartJob keeps a copy of the sent entries before the job starts, SoapEndJob compares
// later reads with that copy to find the new fax, and SoapFollowLog reads its entry until the
// result is final. Once the job has ended, the download ID in Attempt is the link to the fax.
// Waiting for the log has no time limit, but the recipient's cancel flag ends both searches.
ZU_LOG_SOURCE_FILE(ZuLogging::Modules::FaxManagerLib);

namespace ZuFax {
namespace {

using namespace ZuDovecastBusinessLogicLib;
using namespace ZuDeviceModel;

constexpr DWORD kStepWaitMs = 5000;
constexpr DWORD kLogPollMs = 10000;
// The display changes on the 21st read without a new entry, which at 10 seconds a read is after
// about 210 seconds.
constexpr int kEmptyReadsBeforeUnreachable = 20;

}  // namespace

// The log is needed as well as the job, since both the starting snapshot and the outcome come from
// it.
HRESULT CCorvoFax::SendSoapFaxRecipient(IFaxJob* pJob, IFaxLogInfo* pLog) {
  ZU_LOG_FUNCTION(u"ZuFax::CCorvoFax::SendSoapFaxRecipient");
  if (m_nCurrentRecipient < 0 || static_cast<size_t>(m_nCurrentRecipient) >= m_vRecipients.size())
    return zuLog.SetResult(E_UNEXPECTED);
  Attempt attempt(pJob, pLog);
  return zuLog.SetResult(RunAttempt(attempt, &CCorvoFax::SoapStep));
}

// Runs the same page cycle as the XML job, but kFollowLog may return itself many times before the
// attempt is done.
AttemptState CCorvoFax::SoapStep(Attempt& a) {
  switch (a.state) {
    case AttemptState::kPrepare: return SoapPrepare(a);
    case AttemptState::kStartJob: return SoapStartJob(a);
    case AttemptState::kPageConfig: return SoapPageConfig(a);
    case AttemptState::kPageImage: return SoapPageImage(a);
    case AttemptState::kEndJob: return SoapEndJob(a);
    case AttemptState::kFollowLog: return SoapFollowLog(a);
    case AttemptState::kDone: return AttemptState::kDone;
  }
  return AttemptState::kDone;
}

AttemptState CCorvoFax::SoapPrepare(Attempt& a) {
  a.files = PrepareRecipientJob(a.pJob, u"CCorvoFax::SendSoapFaxRecipient: GetListOfOutputFiles FAILED");
  a.pJob->set_FaxResolution(static_cast<DWORD>(m_nResolution));
  return AttemptState::kStartJob;
}

AttemptState CCorvoFax::SoapStartJob(Attempt& a) {
  constexpr const char16_t* kLine = u"CCorvoFax::SendSoapFaxRecipient:StartFax FAILED";
  std::vector<FaxLogEntry> received;
  // Must be read before StartFax. Taken later, the copy could already contain this fax, and
  // FindFaxDownloadID would then never regard it as new.
  a.hr = a.pLog->GetFaxLogEntries(received, a.before, 0);
  if (FAILED(a.hr)) return EndAttempt(Ending::kNotStarted, u"CCorvoFax::SendSoapFaxRecipient:GetFaxLogEntries FAILED");
  ZU_LOG_MODULE(ZuLogging::kLogInfo, u"CCorvoFax::SendSoapFaxRecipient: Starting Fax");
  a.hr = a.pJob->StartFax();
  // Access denied has its own ending, so it is tested before the general failure check.
  if (a.hr == E_ACCESSDENIED) return EndAttempt(Ending::kDeviceBusy, kLine);
  if (IsRefusedByDevice(a.hr)) return EndAttempt(Ending::kRefused, kLine);
  if (FAILED(a.hr)) return EndAttempt(Ending::kNotStarted, kLine);
  a.bOpenOnDevice = true;
  // The device has accepted the job, so cancelling is withdrawn and the change is published at
  // once.
  CurrentRecipient().m_bCancellable = 0;
  SendJobStatusUpdate();
  m_nCurrentPage = 0;
  a.nPage = 0;
  return AttemptState::kPageConfig;
}

// Unlike the XML job, this neither loads the page nor waits for the device.
AttemptState CCorvoFax::SoapPageConfig(Attempt& a) {
  constexpr const char16_t* kNoStatus = u"CCorvoFax::SendSoapFaxRecipient:get_DovecastJobStatus FAILED";
  ++m_nCurrentPage;
  const FaxPageConfig config = MakePageConfig(a.files[a.nPage], u"mmr");
  if (FAILED(a.hr = a.pJob->get_DovecastJobStatus(a.status))) return EndAttempt(Ending::kPageLost, kNoStatus);
  if (FAILED(a.hr = a.pJob->SendFaxPageConfig(a.status.m_wsResourceURI, &config)))
    return EndAttempt(Ending::kPageLost, u"CCorvoFax::SendSoapFaxRecipient:SendFaxPageConfig FAILED");
  if (FAILED(a.hr = a.pJob->get_DovecastJobStatus(a.status))) return EndAttempt(Ending::kPageLost, kNoStatus);
  return AttemptState::kPageImage;
}

AttemptState CCorvoFax::SoapPageImage(Attempt& a) {
  // The first argument is the page file's path, where the XML job passes a resource URI. No buffer
  // goes with it.
  if (FAILED(a.hr = a.pJob->SendFaxPageImage(a.files[a.nPage], nullptr, 0))) {
    // The job cancels its device job itself when a page does not go.
    a.bOpenOnDevice = false;
    return EndAttempt(Ending::kPageLost, u"CCorvoFax::SendSoapFaxRecipient:SendFaxPageImage FAILED");
  }
  return ++a.nPage < a.files.size() ? AttemptState::kPageConfig : AttemptState::kEndJob;
}

AttemptState CCorvoFax::SoapEndJob(Attempt& a) {
  a.pJob->EndFax();
  // From here the device owns the fax, and redials it as it sees fit.
  a.bOpenOnDevice = false;
  std::u16string wsNumber;
  a.pJob->get_FaxTxPhoneNumber(wsNumber);
  a.llDownloadID = FindFaxDownloadID(a.pLog, a.before, wsNumber, kLogPollMs);
  // A search the user ended yields ID 0, which must not be followed in the log, so the attempt
  // stops here.
  return CurrentRecipient().m_bCancelCommand != 0 ? AttemptState::kDone : AttemptState::kFollowLog;
}

// Handles one reading of the log entry and asks for another pass until the result is final.
AttemptState CCorvoFax::SoapFollowLog(Attempt& a) {
  FaxLogEntry entry;
  RecipientState& r = CurrentRecipient();
  // The search fails only when the cancel flag is set, hence the cancelled status.
  if (FAILED(FindLatestFaxLogEntry(a.pLog, a.llDownloadID, entry, kLogPollMs))) {
    r.m_nStatus = kStatusCancelled;
    return AttemptState::kDone;
  }
  const SoapResultOutcome& outcome = SoapOutcomeOf(entry.ResultCode);
  r.m_nStatus = entry.RedialPending ? outcome.statusOnRedial : outcome.status;
  TakeReason(r, outcome.reason);
  // A result marked kUnlessRedial is final only when no redial is pending. Otherwise the next pass
  // reads the entry again.
  const bool bFinal =
      outcome.final == LogFinal::kAlways || (outcome.final == LogFinal::kUnlessRedial && !entry.RedialPending);
  // The cancel flag is set here without a cancel from the user, and bStoppedByDevice keeps the two
  // cases apart.
  if (outcome.stop) {
    r.m_bCancelCommand = 1;
    a.bStoppedByDevice = true;
  }
  if (entry.ResultCode == kResultPhoneLineUnavailable)
    a.llDownloadID = FollowUnavailableLine(a.pLog, entry, a.llDownloadID);
  SendJobStatusUpdate();
  Wait(kStepWaitMs);
  return bFinal ? AttemptState::kDone : AttemptState::kFollowLog;
}

// Waits for a download ID while the entry has none. An ID other than 0 is returned at once.
// Otherwise the log is read every 5 seconds until the entry has an ID or its result changes.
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
      // Matched by FaxEntryID, because the download ID is the value still being waited for.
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

// Returns the download ID of the first sent entry that was not in the log before the job started,
// or 0 if the user cancels.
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
      // Both IDs must match for an entry to be known. With (5, 1) in the earlier copy and (5, 1)
      // and (6, 2) in the log now, only (6, 2) is new.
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
      // Cancelling was allowed again only for the unreachable display, so it is withdrawn once the
      // fax is found.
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

// Returns S_OK with the entry filled in, or E_ABORT after a cancel. A failed read is handled like
// an entry not found and tried again.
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
      // Searches from the end, so that of several entries with the same download ID the last one
      // in the log is used.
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
