// The machine that runs one attempt for the current recipient on either road (RecipientAttempt.h), its endings
// and its end.
#include "foundation/logging/Logging.h"
#include "printpath/faxmanager/CorvoFax.h"
#include "printpath/faxmanager/FaxErrors.h"
#include "printpath/faxmanager/RecipientOutcomes.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::FaxManagerLib);

namespace ZuFax {

using namespace ZuDovecastBusinessLogicLib;

HRESULT CCorvoFax::RunAttempt(Attempt& a, AttemptStep step) {
  m_bDeviceJobEnded = false;
  try {
    while (a.state != AttemptState::kDone) a.state = (this->*step)(a);
  } catch (ZuFaxErrors::ErrorCode) {
    // The document ends; the device job goes first.
    a.page.clear();
    CancelDeviceJob(a);
    throw;
  }
  a.page.clear();
  CancelDeviceJob(a);
  SendJobStatusUpdate();
  return a.hr;
}

AttemptState CCorvoFax::EndAttempt(Ending ending, const char16_t* pszLine) {
  const EndingOutcome& o = OutcomeOf(ending);
  RecipientState& r = CurrentRecipient();
  const bool bKeep = (o.unlessCancelled && r.m_bCancelCommand != 0) || (o.unlessFinal && IsFinalStatus(r.m_nStatus));
  if (!bKeep) {
    TakeReason(r, o.reason);
    if (o.shown != kStatusUnchanged) r.m_nStatus = o.shown;
  }
  if (ending == Ending::kCancelledByDevice) m_bDeviceJobEnded = true;
  if (o.publish) SendJobStatusUpdate();
  if (pszLine != nullptr) ZU_LOG_MODULE(ZuLogging::kLogInfo, pszLine);
  if (o.pauseMs > 0) Wait(o.pauseMs);
  if (!bKeep && o.status != kStatusUnchanged) r.m_nStatus = o.status;
  return AttemptState::kDone;
}

void CCorvoFax::TakeReason(RecipientState& r, INT nReason) const {
  if (nReason == kReasonOfConnection)
    r.m_nReason = m_DeviceID.m_IOType == ZuUtils::ZU_IO_TYPE_USB ? kReasonDeviceErrorUsb : kReasonDeviceError;
  else if (nReason != kReasonUnchanged)
    r.m_nReason = nReason;
}

// The user's cancel (or the device's stop) cancels the device job, and that call's result is the attempt's;
// an attempt that leaves a job the device did not end cancels it too, best effort, so that its retry makes a job
// of its own.
void CCorvoFax::CancelDeviceJob(Attempt& a) {
  const RecipientState& r = CurrentRecipient();
  if (r.m_bCancelCommand != 0 || a.bStoppedByDevice)
    a.hr = a.pJob->CancelFax();
  else if (a.bOpenOnDevice && !m_bDeviceJobEnded && r.m_nStatus != kStatusSent)
    a.pJob->CancelFax();
}

std::vector<std::u16string> CCorvoFax::PrepareRecipientJob(ZuDeviceModel::IFaxJob* pJob,
                                                           const char16_t* pszNoFilesLine) {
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

}  // namespace ZuFax
