/*
 * Keeps one fax job's recipients moving through sending, retrying and cancelling, and turns the
 * option indexes into device values. InitializeRecipients builds the recipient list; the other
 * methods address it by position. A wish to cancel or retry is held as a flag beside the status,
 * so CopyRecipientJobCommands can bring it over from another copy of the record without losing the
 * progress kept here. GetNextRecipientToSend reads status, cancel flag and ticks to name the
 * recipient to serve and the wait before it. ExecuteCancel acts on selected recipients only, so
 * the selection has to be made before it runs.
 */
#include "printpath/settings/DovecastSettingsInfo.h"

#include <algorithm>
#include <map>
#include <memory>
#include <new>

#include "foundation/logging/Logging.h"
#include "foundation/winapi/KernelApi.h"
#include "foundation/winapi/SpoolerApi.h"
#include "platform/base/WinError.h"
#include "printpath/settings/FaxContact.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::FaxManagerLib);

namespace ZuDovecastBusinessLogicLib {
namespace {

// Milliseconds, so five minutes: a longer retry delay is cut to this, and the caller has to ask
// again after the wait.
constexpr LONG kMaxRetryWait = 300000;
// Milliseconds to wait before looking again at a recipient that is neither ready nor finished.
constexpr LONG kUnfinishedPollWait = 5000;

// The recipient loop also counts the two fax-log results as done.
bool IsFinishedForSending(INT status) {
  return IsFinalStatus(status) || status == kStatusNoAnswer || status == kStatusLineBusy;
}

// Any type other than business or primary, an unchosen one included, gives the home number.
const std::u16string& ChosenFaxNumber(const CFaxContact& contact) {
  switch (contact.m_nFaxNumType) {
    case CFaxContact::kBusinessFax:
      return contact.m_wsBusinessFax;
    case CFaxContact::kPrimaryFax:
      return contact.m_wsPrimaryFax;
    default:
      return contact.m_wsHomeFax;
  }
}

}  // namespace

const char* RecipientStatusName(RecipientStatus status) {
  switch (status) {
    case kStatusNew: return "new";
    case kStatusQueued: return "queued";
    case kStatusPending: return "pending";
    case kStatusSending: return "sending";
    case kStatusDialing: return "dialing";
    case kStatusConnecting: return "connecting";
    case kStatusSent: return "sent";
    case kStatusNotStarted: return "not started";
    case kStatusRetryWait: return "waiting to retry";
    case kStatusFailed: return "failed";
    case kStatusCancelled: return "cancelled";
    case kStatusUnreachableUsb: return "device not reachable (USB)";
    case kStatusUnreachable: return "device not reachable";
    case kStatusBusy: return "device busy or line unavailable";
    case kStatusNoAnswer: return "no answer";
    case kStatusLineBusy: return "line busy";
  }
  // Reached for a number without a case, which an INT status read from text can hold; test for
  // null before printing the result.
  return nullptr;
}

const char* RecipientReasonName(RecipientReason reason) {
  switch (reason) {
    case kReasonNone: return "none";
    case kReasonLineBusy: return "line busy";
    case kReasonNoAnswer: return "no answer";
    case kReasonNoDialTone: return "no dial tone";
    case kReasonNoColour: return "receiver cannot accept colour";
    case kReasonOtherResult: return "other fax-log result";
    case kReasonDeviceErrorUsb: return "device error (USB)";
    case kReasonDeviceError: return "device error";
    case kReasonCommunication: return "communication error";
    case kReasonLineUnavailable: return "phone line unavailable";
  }
  // The reason numbers have gaps: 6 and 10 to 12, for example, end here.
  return nullptr;
}

// No answer and line busy are not final here, so SetAllStatus may still overwrite them and a
// cancel still applies to them, although the recipient loop passes them over.
bool IsFinalStatus(INT status) {
  return status == kStatusSent || status == kStatusFailed || status == kStatusCancelled;
}

// Compares identity and not content: two copies of a job with different recipient states are still
// equal.
bool CDovecastSettingsInfo::operator==(const CDovecastSettingsInfo& other) const {
  ZU_LOG_BOOL_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastSettingsInfo::operator==");
  return zuLog.Return(m_dwJobId == other.m_dwJobId && m_dwCreationTick == other.m_dwCreationTick);
}

void CDovecastSettingsInfo::InitializeRecipients(const std::vector<CFaxContact>& contacts) {
  ZU_LOG_FUNCTION_ARGS(u"ZuDovecastBusinessLogicLib::CDovecastSettingsInfo::InitializeRecipients",
                       u"contacts = %u", static_cast<DWORD>(contacts.size()));
  m_vRecipients.clear();
  INT i = 0;
  for (const CFaxContact& contact : contacts) {
    // The contacts are const and FormatDisplayName writes into its object, so each one is
    // formatted in a working copy.
    CFaxContact working;
    working = contact;
    working.FormatDisplayName();
    RecipientState entry;
    // Index and vector position agree from the start. Status, attempts and commands keep their
    // defaults, so each recipient begins as new with no failed attempt.
    entry.m_nIndex = i++;
    entry.m_wsName = working.m_wsDisplayName;
    entry.m_wsCompany = working.m_wsCompanyName;
    entry.m_wsFaxNumber = ChosenFaxNumber(working);
    entry.m_bCancellable = 1;
    m_vRecipients.push_back(std::move(entry));
  }
}

void CDovecastSettingsInfo::CopyRecipientJobCommands(const CDovecastSettingsInfo& other) {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastSettingsInfo::CopyRecipientJobCommands");
  // Recipients are paired by position, and the shorter list sets the limit, so surplus entries on
  // either side are left alone.
  const size_t n = std::min(m_vRecipients.size(), other.m_vRecipients.size());
  for (size_t i = 0; i < n; ++i) {
    RecipientState& mine = m_vRecipients[i];
    const RecipientState& theirs = other.m_vRecipients[i];
    mine.m_bCancelCommand = theirs.m_bCancelCommand;
    mine.m_bRetryCommand = theirs.m_bRetryCommand;
    mine.m_bSelected = theirs.m_bSelected;
    // Cancelled is the one status taken over. Any other status in the other copy may be older than
    // the progress recorded here and would set it back.
    if (theirs.m_nStatus == kStatusCancelled) mine.m_nStatus = kStatusCancelled;
  }
  m_bJobCancel = other.m_bJobCancel;
}

// Leaves m_bJobCancel and the selection as they are; only the commands of the single recipients
// are reset.
void CDovecastSettingsInfo::ClearRecipientJobCommands() {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastSettingsInfo::ClearRecipientJobCommands");
  for (RecipientState& r : m_vRecipients) {
    r.m_bCancelCommand = 0;
    r.m_bRetryCommand = 0;
  }
}

INT CDovecastSettingsInfo::GetNextRecipientToSend(LONG& lWait) const {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastSettingsInfo::GetNextRecipientToSend");
  // Positions, not the stored indexes: the caller indexes the vector with the result, and a text may carry any
  // number in an index line.
  lWait = 0;
  const INT nCount = static_cast<INT>(m_vRecipients.size());
  // A pending recipient goes before any retry, even an overdue one, and is returned with a wait of
  // 0.
  for (INT i = 0; i < nCount; ++i)
    if (m_vRecipients[i].m_nStatus == kStatusPending) return i;

  // Waits to the next retry, smallest first; for equal waits the later recipient wins.
  const DWORD dwNow = ZuWinApi::g_pKernelApi->GetTickCount();
  std::map<LONG, INT> waits;
  for (INT i = 0; i < nCount; ++i) {
    const RecipientState& r = m_vRecipients[i];
    if (r.m_nStatus != kStatusRetryWait || r.m_bCancelCommand != 0) continue;
    // Unsigned arithmetic first, so that a tick count that wrapped since the attempt still gives the right wait.
    const DWORD dwDue = static_cast<DWORD>(r.m_nRetryDelay) * 1000u + r.m_dwLastAttemptTick - dwNow;
    // The cast to LONG turns an overdue time into a negative wait, which sorts before the others.
    // Only the upper end is capped, so several waits above the cap share one key and the last of
    // them stays.
    waits[std::min(static_cast<LONG>(dwDue), kMaxRetryWait)] = i;
  }
  // The map is ordered by wait, so its first entry is the retry that falls due soonest.
  if (!waits.empty()) {
    lWait = waits.begin()->first;
    ZU_LOG(ZuLogging::kLogInfo, u"retry of recipient %d in %d ms", waits.begin()->second, lWait);
    return waits.begin()->second;
  }

  // Nothing is pending or waiting to retry. A recipient in another unfinished state, such as
  // queued or dialing, still keeps the job alive, so it is returned with the poll wait instead of
  // -1.
  for (INT i = 0; i < nCount; ++i) {
    if (!IsFinishedForSending(m_vRecipients[i].m_nStatus) && m_vRecipients[i].m_bCancelCommand == 0) {
      lWait = kUnfinishedPollWait;
      return i;
    }
  }
  return -1;
}

// Writes the value to each recipient, finished ones included, and to the job flag, so 0 withdraws
// all cancel commands at once.
void CDovecastSettingsInfo::SetJobCancel(DWORD dwValue) {
  ZU_LOG_FUNCTION_ARGS(u"ZuDovecastBusinessLogicLib::CDovecastSettingsInfo::SetJobCancel", u"value = %u", dwValue);
  for (RecipientState& r : m_vRecipients) r.m_bCancelCommand = static_cast<INT>(dwValue);
  m_bJobCancel = static_cast<INT>(dwValue);
}

bool CDovecastSettingsInfo::SetRecipientCancel(INT nIndex) {
  ZU_LOG_BOOL_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastSettingsInfo::SetRecipientCancel");
  if (nIndex < 0 || static_cast<size_t>(nIndex) >= m_vRecipients.size()) return zuLog.Return(false);
  m_vRecipients[static_cast<size_t>(nIndex)].m_bCancelCommand = 1;
  // The job flag is set only when nobody is left to serve. With one recipient sent and one
  // dialing, cancelling the second sets it; with a third one still pending, the result is false.
  for (const RecipientState& r : m_vRecipients)
    if (r.m_bCancelCommand == 0 && !IsFinalStatus(r.m_nStatus)) return zuLog.Return(false);
  m_bJobCancel = 1;
  return zuLog.Return(true);
}

void CDovecastSettingsInfo::ExecuteCancel() {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastSettingsInfo::ExecuteCancel");
  bool bQueuedCancelled = false;
  for (size_t i = 0; i < m_vRecipients.size(); ++i) {
    RecipientState& r = m_vRecipients[i];
    if (r.m_bSelected == 0) continue;
    // A recipient that can't be cancelled is only reported through m_bCancelRefused, and one
    // already sent doesn't count as a refusal. The flag is not reset here.
    if (r.m_bCancellable == 0) {
      if (r.m_nStatus != kStatusSent) m_bCancelRefused = true;
      continue;
    }
    if (IsFinalStatus(r.m_nStatus)) continue;
    // The position, not the stored index: a text with a wrong index still cancels the recipient selected.
    SetRecipientCancel(static_cast<INT>(i));
    // A queued recipient is cancelled on the spot. In other states only the command is set and the
    // status stays.
    if (r.m_nStatus == kStatusQueued) {
      r.m_nStatus = kStatusCancelled;
      bQueuedCancelled = true;
    }
  }
  // When no queued recipient was cancelled, the commands stay set in the record and the spooler
  // job is not touched.
  if (!bQueuedCancelled) return;
  // Has to come before SetJobCancel(0), which clears the flag tested here. The reset then reaches
  // each recipient, not just the queued ones.
  if (m_bJobCancel != 0) CancelSpoolerJob();
  SetJobCancel(0);
}

bool CDovecastSettingsInfo::CancelSpoolerJob() {
  ZU_LOG_BOOL_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastSettingsInfo::CancelSpoolerJob");
  ZuWinApi::ISpoolerApi* pSpooler = ZuWinApi::g_pSpoolerApi;
  // OpenPrinterW takes a pointer to writable characters, so it gets a local copy of the name.
  std::u16string wsPrinter = m_wsPrinterName;
  PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE hPrinter = nullptr;
  if (!pSpooler->OpenPrinterW(wsPrinter.data(), &hPrinter, &defaults)) {
    ZU_LOG(ZuLogging::kLogError, u"OpenPrinter Failed..");
    return zuLog.Return(false);
  }
  bool bResult = false;
  DWORD cbNeeded = 0;
  // Clears an older error code, so that the test below sees only what GetJobW reports.
  SetLastError(0);
  // The first call passes no buffer and is expected to fail; it serves to learn the size. Any
  // other outcome skips the cancel and returns false.
  if (!pSpooler->GetJobW(hPrinter, m_dwJobId, 1, nullptr, 0, &cbNeeded) &&
      GetLastError() == ERROR_INSUFFICIENT_BUFFER && cbNeeded >= sizeof(JOB_INFO_1W)) {
    // Whole 64-bit words, so that the record's pointers are aligned.
    const size_t nWords = (static_cast<size_t>(cbNeeded) + 7) / 8;
    // The nothrow form gives null when memory is short, so control still reaches ClosePrinter
    // below.
    std::unique_ptr<ULONGLONG[]> buffer(new (std::nothrow) ULONGLONG[nWords]);
    if (buffer && pSpooler->GetJobW(hPrinter, m_dwJobId, 1, reinterpret_cast<LPBYTE>(buffer.get()), cbNeeded,
                                    &cbNeeded)) {
      const auto* pJob = reinterpret_cast<const JOB_INFO_1W*>(buffer.get());
      // A job that is already printing is left to run, and the result stays false.
      if ((pJob->Status & JOB_STATUS_PRINTING) == 0)
        bResult = pSpooler->SetJobW(hPrinter, m_dwJobId, 0, nullptr, JOB_CONTROL_CANCEL) != FALSE;
    }
  }
  // Each path after a successful open passes here, so keep early returns out of the block above or
  // the handle leaks.
  pSpooler->ClosePrinter(hPrinter);
  return zuLog.Return(bResult);
}

// Speaks for the first recipient only. An empty list gives 0, the same value as kStatusNew.
INT CDovecastSettingsInfo::GetStatus() const {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastSettingsInfo::GetStatus");
  return m_vRecipients.empty() ? 0 : m_vRecipients.front().m_nStatus;
}

void CDovecastSettingsInfo::SetAllStatus(DWORD dwStatus) {
  ZU_LOG_FUNCTION_ARGS(u"ZuDovecastBusinessLogicLib::CDovecastSettingsInfo::SetAllStatus", u"status = %u",
                       dwStatus);
  // Sent, failed and cancelled recipients keep their result; the rest take the new status.
  for (RecipientState& r : m_vRecipients)
    if (!IsFinalStatus(r.m_nStatus)) r.m_nStatus = static_cast<INT>(dwStatus);
}

// Writes 0, so no recipient is selected afterwards; SetRecipientSelected then marks them one by
// one.
void CDovecastSettingsInfo::SetAllSelected() {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastSettingsInfo::SetAllSelected");
  for (RecipientState& r : m_vRecipients) r.m_bSelected = 0;
}

void CDovecastSettingsInfo::SetRecipientSelected(INT nIndex) {
  ZU_LOG_FUNCTION_ARGS(u"ZuDovecastBusinessLogicLib::CDovecastSettingsInfo::SetRecipientSelected", u"index = %d",
                       nIndex);
  // An index outside the list is ignored without a report to the caller.
  if (nIndex >= 0 && static_cast<size_t>(nIndex) < m_vRecipients.size())
    m_vRecipients[static_cast<size_t>(nIndex)].m_bSelected = 1;
}

// This setter and the four after it take the string by value and move it in, so a caller may move
// its own string and save a copy. They have no failure path and return S_OK.
HRESULT CDovecastSettingsInfo::set_FaxUserName(std::u16string ws) {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastSettingsInfo::set_FaxUserName");
  m_wsFaxUserName = std::move(ws);
  return S_OK;
}

HRESULT CDovecastSettingsInfo::set_FaxUserDomain(std::u16string ws) {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastSettingsInfo::set_FaxUserDomain");
  m_wsFaxUserDomain = std::move(ws);
  return S_OK;
}

HRESULT CDovecastSettingsInfo::set_FaxMachineName(std::u16string ws) {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastSettingsInfo::set_FaxMachineName");
  m_wsFaxMachineName = std::move(ws);
  return S_OK;
}

HRESULT CDovecastSettingsInfo::set_FaxApplicationName(std::u16string ws) {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastSettingsInfo::set_FaxApplicationName");
  m_wsFaxApplicationName = std::move(ws);
  return S_OK;
}

HRESULT CDovecastSettingsInfo::set_FaxFileName(std::u16string ws) {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastSettingsInfo::set_FaxFileName");
  m_wsFaxFileName = std::move(ws);
  return S_OK;
}

DWORD CDovecastSettingsInfo::GetAiOFaxResolutionEnum() const {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastSettingsInfo::GetAiOFaxResolutionEnum");
  // Index 0 to 3 becomes 1 to 4; an index out of range gives the same value as index 0.
  return m_nResolutionIndex >= 0 && m_nResolutionIndex <= 3 ? static_cast<DWORD>(m_nResolutionIndex) + 1 : 1;
}

DWORD CDovecastSettingsInfo::GetAiOPixelDataTypeEnum() const {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastSettingsInfo::GetAiOPixelDataTypeEnum");
  if (m_bColor != 0) return 24;
  // Colour has been dealt with above, so the resolution matters for monochrome only: index 3 gives
  // resolution value 4 and so 2 here, the lower ones give 1.
  return GetAiOFaxResolutionEnum() == 4 ? 2 : 1;
}

DWORD CDovecastSettingsInfo::GetAiOContrastEnum() const {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastSettingsInfo::GetAiOContrastEnum");
  // Nine steps for index 0 to 8. The middle index 4 gives 50, which is also the answer for an
  // index out of range.
  static constexpr DWORD kContrast[] = {0, 12, 24, 36, 50, 62, 76, 88, 100};
  return m_nContrastIndex >= 0 && m_nContrastIndex <= 8 ? kContrast[m_nContrastIndex] : 50;
}

DWORD CDovecastSettingsInfo::GetAiO_MediaSizeEnum() const {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastSettingsInfo::GetAiO_MediaSizeEnum");
  switch (m_nMediaSize) {
    case 1:
      return 4;
    case 2:
      return 3;
    // Covers Letter and also the starting value 5, so a size asked for before the document starts
    // counts as Letter.
    default:
      return 2;
  }
}

}  // namespace ZuDovecastBusinessLogicLib
