/*
 * Keeps one entry per job and recipient in step with the queue's shared job list, and derives from
 * these the display order, the balloon text and the wish to exit. Init creates the shared list,
 * adds the first job and starts the channel's worker; its updates then go through
 * UpdateFaxJobsList, which merges, sorts and checks for a balloon. MarkFaxJobs and CancelFaxJobs
 * work on the shared list through channels of their own and signal the update event. m_Lock is
 * recursive because methods that hold it call others that take it. CloseUnlessMore sets the
 * closing mark under the list's hold, which settles the race with publishers.
 */
#include "printpath/DovecastStatus/DovecastStatusState.h"

#include <algorithm>
#include <vector>

#include "foundation/logging/Logging.h"
#include "foundation/utils/OSVersion.h"
#include "platform/kernel/Kernel.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::CorvoAioUniFaxDLLLogObj);

namespace ZuDovecastStatus {
namespace {

using ZuDovecastBusinessLogicLib::IsFinalStatus;
using ZuDovecastBusinessLogicLib::RecipientState;

constexpr DWORD kExitAfterMs = 60000;
constexpr DWORD kMaxAttempts = 4;
constexpr LANGID kLangArabic = 0x0401;
constexpr LANGID kLangHebrew = 0x040D;

// Gives the top part of the sort key, and lower groups are listed first. Statuses not named here,
// such as 3, lead the list; 10, 9 and 6, the ones counted as finished, end it in that order.
DWORD StatusGroup(DWORD dwStatus) {
  switch (dwStatus) {
    case 2: case 7: case 8: case 14: case 15: return 1;
    case 1: return 2;
    case 10: return 3;
    case 9: return 4;
    case 6: return 5;
    default: return 0;
  }
}

// Copies just the fields that change during a job, so it serves new and known entries alike. The
// texts are set once, when MergeJobs adds the entry.
void FillEntry(FaxJobListEntry& e, const CDovecastSettingsInfo& job, const RecipientState& r) {
  e.m_dwPagesPerRecipient = static_cast<DWORD>(job.m_nPagesPerRecipient);
  e.m_dwCurrentPage = static_cast<DWORD>(job.m_nCurrentPage);
  e.m_dwStatus = static_cast<DWORD>(r.m_nStatus);
  e.m_dwReason = static_cast<DWORD>(r.m_nReason);
  // The count comes from a list any process of the queue writes: out of range it must not wrap.
  const int nAttempts = r.m_nAttempts < 0 ? 0 : r.m_nAttempts;
  // One attempt leaves 4 - 1 = 3; four or more leave 0, and a negative count is treated as none
  // made, leaving 4.
  e.m_dwAttemptsRemaining = nAttempts >= static_cast<int>(kMaxAttempts) ? 0 : kMaxAttempts - nAttempts;
  e.m_bCancelRequested = r.m_bCancelCommand != 0 ? 1 : 0;
  e.m_bSelected = r.m_bSelected != 0 ? 1 : 0;
  e.m_dwCancellable = static_cast<DWORD>(r.m_bCancellable);
}

// Job ID and recipient index together identify an entry. The pointer stays good while others are
// added, because a std::list does not move its elements.
FaxJobListEntry* FindEntry(FaxJobList& list, DWORD dwJobId, DWORD dwIndex) {
  for (FaxJobListEntry& e : list)
    if (e.m_dwJobId == dwJobId && e.m_dwRecipientIndex == dwIndex) return &e;
  return nullptr;
}

std::u16string ObjectPrefix() { return ZuUtils::IsVistaOrLater() ? u"Local\\" : u"Global\\"; }

}  // namespace

std::u16string ClosingMarkName(const std::u16string& wsPrinterName) {
  return ObjectPrefix() + wsPrinterName + u" Status Closing";
}

std::u16string StartGuardName(const std::u16string& wsPrinterName) {
  return ObjectPrefix() + wsPrinterName + u" Status Start";
}

CDovecastStatusState::CDovecastStatusState() = default;

CDovecastStatusState::~CDovecastStatusState() {
  // The destructor's body runs before m_Channel is destroyed, so the mark goes first; a publisher
  // that finds a list without a mark takes it as closing.
  if (m_hClosingMark != nullptr) CloseHandle(m_hClosingMark);
}

// Packs group, time and recipient into 32 bits. Status 6, tick 0x12345678 and index 3 give
// 0x50000000 + 0x01234500 + 0x03 = 0x51234503. The shifted tick takes 20 bits and stays below the
// group. Jobs created within the same 4096 ms step tie on time, and indexes 256 apart tie as well.
DWORD CDovecastStatusState::SortKey(DWORD dwStatus, DWORD dwCreationTick, DWORD dwRecipientIndex) {
  return (StatusGroup(dwStatus) << 28) + ((dwCreationTick >> 12) << 8) + (dwRecipientIndex % 256);
}

// Name A and company B give "A / B", or "B / A" for Arabic and Hebrew. If one is empty the other
// stands alone, and two empty ones give an empty text.
std::u16string CDovecastStatusState::DisplayName(const std::u16string& wsName, const std::u16string& wsCompany,
                                                 LANGID wLanguage) {
  if (!wsName.empty() && !wsCompany.empty()) {
    const bool bRightToLeft = wLanguage == kLangArabic || wLanguage == kLangHebrew;
    return bRightToLeft ? wsCompany + u" / " + wsName : wsName + u" / " + wsCompany;
  }
  return wsName.empty() ? wsCompany : wsName;
}

void CDovecastStatusState::Init(const std::u16string& wsName, CDovecastSettingsInfo job,
                                StatusUpdateCallback pCallback) {
  ZU_LOG_FUNCTION_ARGS(u"ZuDovecastStatus::CDovecastStatusState::Init", u"%s", wsName.c_str());
  // A second run of the same monitor finds its list and worker as the first left them.
  if (m_bOwnsSharedList) return;
  m_wsInstanceName = wsName;
  m_Channel.Initialize(wsName.c_str());
  // Failure leaves this state without ownership, worker or mark, so that a later StopStatusEvents
  // does not mark another monitor's list as closing.
  if (!m_Channel.CreateSharedMemory()) {
    ZU_LOG(ZuLogging::kLogWarning, u"CreateSharedMemory failed: another monitor holds the list");
    return;
  }
  m_bOwnsSharedList = true;
  // Manual-reset and unset at first: once set, it stays set for each publisher that looks. The
  // list exists a moment before its mark, a gap covered by the start guard, which is released only
  // after this method has run.
  if (m_hClosingMark == nullptr) m_hClosingMark = CreateEventW(nullptr, TRUE, FALSE, ClosingMarkName(wsName).c_str());
  if (m_hClosingMark == nullptr) ZU_LOG(ZuLogging::kLogError, u"Cannot create the closing mark (%d)", GetLastError());
  if (!m_Channel.LockSharedMemory()) ZU_LOG(ZuLogging::kLogError, u"LockSharedMemory failed");
  if (!m_Channel.SetFaxJob(job)) ZU_LOG(ZuLogging::kLogInfo, u"SetFaxJob listed a new job");
  if (!m_Channel.WriteToSharedMemory()) ZU_LOG(ZuLogging::kLogError, u"WriteToSharedMemory failed");
  // Started after the first job is in the list; the update event follows, so that the worker has
  // something to report at once.
  if (FAILED(m_Channel.StartWorkerThread(pCallback))) ZU_LOG(ZuLogging::kLogError, u"StartWorkerThread failed");
  if (!m_Channel.SetUpdateEvent()) ZU_LOG(ZuLogging::kLogError, u"SetUpdateEvent failed");
}

// Adds and updates entries but removes none: a job gone from the shared list stays shown with its
// last status. The caller holds both m_Lock and the shared list.
void CDovecastStatusState::MergeJobs() {
  for (const CDovecastSettingsInfo& job : m_Channel.GetJobList()) {
    for (const RecipientState& r : job.m_vRecipients) {
      const DWORD dwIndex = static_cast<DWORD>(r.m_nIndex);
      if (FaxJobListEntry* pEntry = FindEntry(m_FaxJobList, job.m_dwJobId, dwIndex)) {
        FillEntry(*pEntry, job, r);
        continue;
      }
      FaxJobListEntry e;
      e.m_dwJobId = job.m_dwJobId;
      e.m_dwRecipientIndex = dwIndex;
      FillEntry(e, job, r);
      e.m_dwCreationTick = job.m_dwCreationTick;
      e.m_wsSpareText = job.m_wsDialingPrefix;
      e.m_wsFaxNumber = r.m_wsFaxNumber;
      // Put together once, in the language set at that time; a later change of language does not
      // reach existing entries.
      e.m_wsDisplayName = DisplayName(r.m_wsName, r.m_wsCompany, m_wUILanguage);
      e.m_wsDocumentName = job.m_wsDocumentName;
      e.m_wsDeviceId = job.m_wsDeviceId;
      m_FaxJobList.push_back(std::move(e));
    }
  }
}

void CDovecastStatusState::UpdateFaxJobsList() {
  ZU_LOG_FUNCTION(u"ZuDovecastStatus::CDovecastStatusState::UpdateFaxJobsList");
  std::lock_guard<std::recursive_mutex> guard(m_Lock);
  // If the list cannot be read, the old entries are kept and the steps below still run, because
  // the exit depends on time passing as well as on new data.
  if (m_Channel.OpenSharedMemory() && m_Channel.ReadFromSharedMemory()) {
    MergeJobs();
    m_Channel.UnlockSharedMemory();
  }
  AssignSortingKeys();
  SortFaxJobsList();
  // Without balloon mode the monitor does not ask to exit by itself.
  if (!m_bBalloonMode) return;
  CheckForBalloonNotification();
  // A failed entry keeps the monitor open. The unsigned subtraction holds when the tick counter
  // wraps: from 0xFFFFF000 to 0x0000F000 it gives 0x10000 = 65536 ms, which is over the limit.
  if (m_bAllFinished && m_dwFailedCount == 0 && GetTickCount() - m_dwLastBalloonTick > kExitAfterMs)
    m_bExitRequested = true;
}

void CDovecastStatusState::AssignSortingKeys() {
  for (FaxJobListEntry& e : m_FaxJobList) e.m_dwSortKey = SortKey(e.m_dwStatus, e.m_dwCreationTick, e.m_dwRecipientIndex);
}

void CDovecastStatusState::SortFaxJobsList() {
  // std::list::sort is stable.
  m_FaxJobList.sort([](const FaxJobListEntry& a, const FaxJobListEntry& b) { return a.m_dwSortKey < b.m_dwSortKey; });
  DWORD dwPosition = 0;
  for (FaxJobListEntry& e : m_FaxJobList) e.m_dwPosition = dwPosition++;
}

void CDovecastStatusState::CheckForBalloonNotification() {
  std::lock_guard<std::recursive_mutex> guard(m_Lock);
  // An empty list counts as finished, and no new balloon is raised for it.
  if (m_FaxJobList.empty()) {
    m_dwSentCount = 0;
    m_dwFailedCount = 0;
    m_bAllFinished = true;
    return;
  }
  DWORD dwSent = 0, dwFailed = 0, dwCancelled = 0;
  for (const FaxJobListEntry& e : m_FaxJobList) {
    if (e.m_dwStatus == 6) ++dwSent;
    if (e.m_dwStatus == 9) ++dwFailed;
    if (e.m_dwStatus == 10) ++dwCancelled;
  }
  // The first of two events that raise a balloon: the number of failures differs from the last one
  // noted.
  if (dwFailed != m_dwFailedCount) {
    m_dwFailedCount = dwFailed;
    m_dwLastBalloonTick = GetTickCount();
  }
  const DWORD dwEntries = static_cast<DWORD>(m_FaxJobList.size());
  // The second event is the change from unfinished to finished. With 2 sent, 1 failed and 3
  // entries, 2 + 1 + 0 equals 3 and the tick is set once; later passes find m_bAllFinished already
  // true and leave it alone.
  if (dwSent + dwFailed + dwCancelled == dwEntries) {
    if (!m_bAllFinished) m_dwLastBalloonTick = GetTickCount();
    m_bAllFinished = true;
  } else {
    m_bAllFinished = false;
  }
  if (!HasBalloonTip()) return;
  std::u16string wsText;
  // For that example the text receives 2, 3 and 1. The last case also serves a list of cancelled
  // entries alone, with a sent count of 0.
  if (dwSent >= 1 && dwFailed >= 1)
    wsText = FormatStatusText(LoadStatusString(IDS_BALLOON_SENT_FAILED, m_wUILanguage), dwSent, dwEntries, dwFailed);
  else if (dwFailed >= 1)
    wsText = FormatStatusText(LoadStatusString(IDS_BALLOON_FAILED, m_wUILanguage), dwFailed, dwEntries);
  else
    wsText = FormatStatusText(LoadStatusString(IDS_BALLOON_SENT, m_wUILanguage), dwSent, dwEntries);
  m_dwSentCount = dwSent;
  m_dwFailedCount = dwFailed;
  m_wsBalloonText = wsText;
}

FaxJobList& CDovecastStatusState::GetFaxJobList() { return m_FaxJobList; }

// Takes pairs of job ID and recipient index and changes the shared list only; this object's own
// entries follow when the worker's next pass merges them.
void CDovecastStatusState::MarkFaxJobs(const FaxJobSelection& selection) {
  ZU_LOG_FUNCTION(u"ZuDovecastStatus::CDovecastStatusState::MarkFaxJobs");
  std::lock_guard<std::recursive_mutex> guard(m_Lock);
  // A channel object of this call's own: the worker's list and holds stay the worker's.
  CFaxStatusNotification channel;
  channel.InitializeLike(m_Channel);
  if (!channel.OpenSharedMemory()) return;
  ZU_LOG(ZuLogging::kLogInfo, u"MarkFaxJobs: after OpenSharedMemory");
  if (!channel.ReadFromSharedMemory()) {
    ZU_LOG(ZuLogging::kLogError, u"ReadFromSharedMemory failed");
    return;
  }
  for (CDovecastSettingsInfo& job : channel.GetJobList()) {
    job.SetAllSelected();
    for (const auto& [dwJobId, nIndex] : selection)
      if (dwJobId == job.m_dwJobId) job.SetRecipientSelected(nIndex);
  }
  if (!channel.WriteToSharedMemory()) ZU_LOG(ZuLogging::kLogError, u"WriteToSharedMemory failed");
  if (!channel.SetUpdateEvent()) ZU_LOG(ZuLogging::kLogError, u"SetUpdateEvent failed");
}

void CDovecastStatusState::CancelFaxJobs() {
  ZU_LOG_FUNCTION(u"ZuDovecastStatus::CDovecastStatusState::CancelFaxJobs");
  std::lock_guard<std::recursive_mutex> guard(m_Lock);
  CFaxStatusNotification channel;
  channel.InitializeLike(m_Channel);
  if (!channel.OpenSharedMemory()) return;
  if (!channel.ReadFromSharedMemory()) ZU_LOG(ZuLogging::kLogError, u"ReadFromSharedMemory failed");
  for (CDovecastSettingsInfo& job : channel.GetJobList()) {
    job.ExecuteCancel();
    // The refusal is cleared before the list is written back, so that it raises the notice once;
    // m_bFrontPanelNotice keeps it for the user interface.
    if (job.m_bCancelRefused) {
      job.m_bCancelRefused = false;
      m_bFrontPanelNotice = true;
    }
  }
  if (!channel.WriteToSharedMemory()) ZU_LOG(ZuLogging::kLogError, u"WriteToSharedMemory failed");
  if (!channel.SetUpdateEvent()) ZU_LOG(ZuLogging::kLogError, u"SetUpdateEvent failed");
}

void CDovecastStatusState::RetryFaxJobs() {
  ZU_LOG_FUNCTION(u"ZuDovecastStatus::CDovecastStatusState::RetryFaxJobs");
  ZU_LOG(ZuLogging::kLogInfo, u"RetryFaxJobs: nothing to do");
}

bool CDovecastStatusState::IsExitRequested() { return m_bExitRequested; }

// Returns false and changes nothing while jobs are pending, unless forced. Otherwise it cancels
// the jobs and stops the worker.
bool CDovecastStatusState::Shutdown(bool bForce) {
  ZU_LOG_BOOL_FUNCTION(u"ZuDovecastStatus::CDovecastStatusState::Shutdown");
  std::lock_guard<std::recursive_mutex> guard(m_Lock);
  // A fresh read: the worker's own list may be a pass behind.
  CFaxStatusNotification channel;
  channel.InitializeLike(m_Channel);
  // If the fresh read fails, the worker's list is used instead, and then there is no hold of this
  // call's to give back.
  CFaxStatusNotification& listed = channel.ReadFromSharedMemory() ? channel : m_Channel;
  if (&listed == &channel) channel.UnlockSharedMemory();
  if (!bForce && listed.AreJobsPending()) return zuLog.Return(false);
  listed.CancelAllJobs();
  m_Channel.StopWorkerThread();
  return zuLog.Return(true);
}

void CDovecastStatusState::SetBalloonMode(bool bOn) {
  std::lock_guard<std::recursive_mutex> guard(m_Lock);
  m_bBalloonMode = bOn;
}

// A balloon waits while its tick is later than the acknowledged one: after an event at 5000 and
// its acknowledgement the two are equal, and an event at 9000 makes it true again.
bool CDovecastStatusState::HasBalloonTip() {
  std::lock_guard<std::recursive_mutex> guard(m_Lock);
  return m_dwLastBalloonTick > m_dwAcknowledgedBalloonTick;
}

DWORD CDovecastStatusState::GetBalloonTick() {
  std::lock_guard<std::recursive_mutex> guard(m_Lock);
  return m_dwLastBalloonTick;
}

DWORD CDovecastStatusState::AcknowledgeBalloon() {
  std::lock_guard<std::recursive_mutex> guard(m_Lock);
  // Stores the tick instead of clearing a flag, so a later event raises the balloon again without
  // further bookkeeping.
  m_dwAcknowledgedBalloonTick = m_dwLastBalloonTick;
  return m_dwAcknowledgedBalloonTick;
}

const std::u16string& CDovecastStatusState::GetBalloonText() {
  std::lock_guard<std::recursive_mutex> guard(m_Lock);
  return m_wsBalloonText;
}

void CDovecastStatusState::FormatStatus(const FaxJobListEntry& entry, const std::u16string& wsFormat,
                                        const std::u16string& wsReason, const std::u16string& wsSuffix) {
  std::lock_guard<std::recursive_mutex> guard(m_Lock);
  // The entry may be one of the list's own: take what it says before any entry changes.
  const FaxJobListEntry given = entry;
  // Only for statuses 8 and 9 is the format filled in, with the reason and the attempts remaining;
  // for others it is used as it stands.
  std::u16string wsText = given.m_dwStatus == 8 || given.m_dwStatus == 9
                              ? FormatStatusText(wsFormat, wsReason.c_str(), given.m_dwAttemptsRemaining)
                              : wsFormat;
  if (given.m_bCancelRequested) wsText += wsSuffix;
  ZU_LOG_MODULE(ZuLogging::kLogInfo, u"Status string is %s", wsText.c_str());
  for (FaxJobListEntry& e : m_FaxJobList)
    if (e.m_dwJobId == given.m_dwJobId && e.m_dwRecipientIndex == given.m_dwRecipientIndex) e.m_wsStatusText = wsText;
}

void CDovecastStatusState::FormatPageNumber(const FaxJobListEntry& entry, const std::u16string& wsFormat) {
  std::lock_guard<std::recursive_mutex> guard(m_Lock);
  const FaxJobListEntry given = entry;
  // Status 3 needs a format with two numbers, such as page 2 of 5; other statuses fill in the page
  // total alone, so the caller must pick the format by status.
  const std::u16string wsText = given.m_dwStatus == 3
                                    ? FormatStatusText(wsFormat, given.m_dwCurrentPage, given.m_dwPagesPerRecipient)
                                    : FormatStatusText(wsFormat, given.m_dwPagesPerRecipient);
  ZU_LOG_MODULE(ZuLogging::kLogInfo, u"Page string is %s", wsText.c_str());
  for (FaxJobListEntry& e : m_FaxJobList)
    if (e.m_dwJobId == given.m_dwJobId && e.m_dwRecipientIndex == given.m_dwRecipientIndex) e.m_wsPageText = wsText;
}

// Returns true when the monitor has to stay, and false when it may close.
bool CDovecastStatusState::ConfirmExit() {
  ZU_LOG_BOOL_FUNCTION(u"ZuDovecastStatus::CDovecastStatusState::ConfirmExit");
  return zuLog.Return(CloseUnlessMore(true));
}

void CDovecastStatusState::MarkClosing() {
  ZU_LOG_FUNCTION(u"ZuDovecastStatus::CDovecastStatusState::MarkClosing");
  // The monitor is ending in any case, so pending jobs are not looked for and the result is not
  // needed.
  CloseUnlessMore(false);
}

bool CDovecastStatusState::CloseUnlessMore(bool bCheck) {
  std::lock_guard<std::recursive_mutex> guard(m_Lock);
  CFaxStatusNotification channel;
  channel.InitializeLike(m_Channel);
  // The hold lasts from this look until the mark is set. PublishJob tests the mark under the same
  // hold, so a new job is either found here or sent on to a new monitor. If the read fails,
  // nothing can be checked and the mark is set regardless.
  const bool bHeld = channel.ReadFromSharedMemory();
  bool bMore = false;
  if (bHeld && bCheck) {
    for (const CDovecastSettingsInfo& job : channel.GetJobList())
      for (const RecipientState& r : job.m_vRecipients)
        if (!IsFinalStatus(r.m_nStatus) || !FindEntry(m_FaxJobList, job.m_dwJobId, static_cast<DWORD>(r.m_nIndex)))
          bMore = true;
  }
  if (bMore) {
    ZU_LOG_MODULE(ZuLogging::kLogInfo, u"A job arrived while closing: the monitor stays");
    // Withdrawn, so that a later update has to find everything finished again before the monitor
    // asks to exit.
    m_bExitRequested = false;
  } else if (m_hClosingMark != nullptr) {
    SetEvent(m_hClosingMark);
  }
  if (bHeld) channel.UnlockSharedMemory();
  return bMore;
}

}  // namespace ZuDovecastStatus
