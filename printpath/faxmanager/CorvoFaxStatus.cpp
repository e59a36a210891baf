// The job controller's status exchange with the status channel and its waits.
#include "foundation/logging/Logging.h"
#include "platform/kernel/Kernel.h"
#include "printpath/faxmanager/CorvoFax.h"
#include "printpath/faxmanager/FaxErrors.h"
#include "printpath/statuslib/DovecastStatusNotification.h"

// Reports the job's state to the status channel, takes back retry and cancel commands and applies
// them to the recipients. An update without an answer is tried again after a pause until a time
// limit ends the job with a thrown code. A cancelled job ends the same way, after one more report.
ZU_LOG_SOURCE_FILE(ZuLogging::Modules::FaxManagerLib);

namespace ZuFax {
namespace {

constexpr DWORD kNoAnswerMs = 10000;
constexpr DWORD kRetryMs = 500;

using namespace ZuDovecastBusinessLogicLib;

}  // namespace

// Waits on an event that nothing signals, so the wait runs its full time and returns WAIT_TIMEOUT;
// the Sleep fallback gives callers the same result.
DWORD CCorvoFax::Wait(DWORD dwMilliseconds) {
  HANDLE hNever = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (hNever == nullptr) {
    Sleep(dwMilliseconds);
    return WAIT_TIMEOUT;
  }
  const DWORD dwResult = WaitForSingleObject(hNever, dwMilliseconds);
  CloseHandle(hNever);
  return dwResult;
}

void CCorvoFax::SendJobStatusUpdate() {
  ZU_LOG_FUNCTION(u"ZuFax::CCorvoFax::SendJobStatusUpdate");
  try {
    ZuDovecastStatus::CFaxStatusNotification channel(m_wsPrinterName.c_str());
    CDovecastSettingsInfo reply;
    // Elapsed ticks, so that a tick count that wraps meanwhile still ends the wait.
    const DWORD dwStart = GetTickCount();
    while (!channel.UpdateFaxStatus(*this, reply, true)) {
      // Tested after a failed update, so at least one attempt is made. From tick 0xFFFFFF00 to
      // tick 0x2610 the unsigned difference is 10000, which ends the wait.
      if (GetTickCount() - dwStart >= kNoAnswerMs) throw ZuFaxErrors::ZU_E_FAX_STATUS_NO_RESPONSE;
      Wait(kRetryMs);
    }
    CopyRecipientJobCommands(reply);
    for (size_t i = 0; i < m_vRecipients.size(); ++i) {
      RecipientState& r = m_vRecipients[i];
      if (r.m_bRetryCommand != 0 && (r.m_nStatus == kStatusRetryWait || r.m_nStatus == kStatusFailed)) {
        r.m_nStatus = kStatusPending;
        r.m_dwLastAttemptTick = GetTickCount();
        r.m_nAttempts = 0;
        r.m_nRetryDelay = 0;
      }
      // A recipient that has its outcome keeps it.
      if (r.m_bCancelCommand != 0 && static_cast<INT>(i) != m_nCurrentRecipient && !IsFinalStatus(r.m_nStatus))
        r.m_nStatus = kStatusCancelled;
    }
    if (m_bJobCancel != 0) {
      // Set before the last report so that the report carries the cancellation. Its result is not
      // looked at, because the job ends either way.
      SetAllStatus(kStatusCancelled);
      channel.UpdateFaxStatus(*this, reply, true);
      throw ZuFaxErrors::ZU_E_FAX_ALL_CANCELLED;
    }
  } catch (ZuFaxErrors::ErrorCode code) {
    if (code == ZuFaxErrors::ZU_E_FAX_STATUS_NO_RESPONSE)
      ZU_LOG(ZuLogging::kLogWarning, u"FaxStatus no response, cancelling job");
    else if (code == ZuFaxErrors::ZU_E_FAX_ALL_CANCELLED)
      ZU_LOG(ZuLogging::kLogInfo, u"All recipients cancelled, cancelling job");
    throw;
  }
}

}  // namespace ZuFax
