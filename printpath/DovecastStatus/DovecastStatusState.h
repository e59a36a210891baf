#pragma once
// The status monitor's model: its status channel, the flat sorted list of the listed jobs' recipients that the
// window shows, the user's selection and cancel requests carried to the shared list, and the balloon summary
// that decides when the monitor closes by itself.
#include <mutex>
#include <string>

#include "printpath/DovecastStatus/DovecastStatusEXESide.h"
#include "printpath/statuslib/DovecastStatusNotification.h"

namespace ZuDovecastStatus {

// Ids of the monitor's string table (English texts in StatusStrings.cpp).
enum StatusStringId : UINT {
  IDS_STATUS_SPOOLING = 3001,
  IDS_STATUS_PROCESSING = 3002,
  IDS_STATUS_SENDING = 3003,
  IDS_STATUS_DIALING = 3004,
  IDS_STATUS_CONNECTING = 3005,
  IDS_STATUS_SENT = 3006,
  IDS_STATUS_RETRY = 3007,
  IDS_STATUS_FAILED = 3008,
  IDS_STATUS_CANCELLED = 3009,
  IDS_REASON_LINE_BUSY = 3010,
  IDS_REASON_NO_ANSWER = 3011,
  IDS_REASON_NO_DIAL_TONE = 3012,
  IDS_REASON_PRINTER_BUSY = 3013,
  IDS_REASON_NOT_CONNECTED = 3014,
  IDS_REASON_NO_COLOR = 3015,
  IDS_STATUS_CANCELLING = 3016,
  IDS_REASON_CONNECTION_LOST = 3017,
  IDS_EXIT_QUESTION = 3101,
  IDS_BALLOON_SENT_FAILED = 3201,
  IDS_BALLOON_SENT = 3202,
  IDS_BALLOON_FAILED = 3203,
  IDS_PAGE_OF = 3301,
  IDS_PAGE_COUNT = 3302,
  IDS_FRONT_PANEL_NOTICE = 3305,
  IDS_STARTING_UP = 15002,
};

// The text of the monitor's string table under the language (its nearest table; empty when missing).
std::u16string LoadStatusString(UINT uId, LANGID wLanguage);
// printf-style formatting of a string-table text (MSVC rules).
std::u16string FormatStatusText(const std::u16string& wsFormat, ...);

class CDovecastStatusState {
 public:
  CDovecastStatusState();
  CDovecastStatusState(const CDovecastStatusState&) = delete;
  CDovecastStatusState& operator=(const CDovecastStatusState&) = delete;
  // The channel's destructor stops its worker.
  ~CDovecastStatusState();

  virtual FaxJobList& GetFaxJobList();
  virtual void CancelFaxJobs();
  virtual void RetryFaxJobs();
  virtual void MarkFaxJobs(const FaxJobSelection& selection);
  virtual bool IsExitRequested();
  virtual bool Shutdown(bool bForce);
  virtual void SetBalloonMode(bool bOn);
  virtual bool HasBalloonTip();
  virtual DWORD GetBalloonTick();
  virtual DWORD AcknowledgeBalloon();
  virtual const std::u16string& GetBalloonText();
  virtual void FormatStatus(const FaxJobListEntry& entry, const std::u16string& wsFormat,
                            const std::u16string& wsReason, const std::u16string& wsSuffix);
  virtual void FormatPageNumber(const FaxJobListEntry& entry, const std::u16string& wsFormat);
  virtual void CheckForBalloonNotification();

  // Opens the channel on the name; when this state creates the printer's shared list, lists the job and starts
  // the worker with the callback.
  void Init(const std::u16string& wsName, CDovecastSettingsInfo job, StatusUpdateCallback pCallback);
  void UpdateFaxJobsList();
  void AssignSortingKeys();
  void SortFaxJobsList();

  // Before the monitor closes by itself: under the channel's mutex, true when the shared list still holds a
  // recipient that is not final or not shown yet (the exit request is then withdrawn); otherwise the closing
  // mark is set while the mutex is held, so that every later publisher sees it and starts a monitor of its own.
  bool ConfirmExit();
  // The closing mark without the check: the user has closed the monitor.
  void MarkClosing();

  // The sort key of a status, creation tick and recipient index.
  static DWORD SortKey(DWORD dwStatus, DWORD dwCreationTick, DWORD dwRecipientIndex);
  // "name / company", reversed for right-to-left languages; the one that is not empty; or empty.
  static std::u16string DisplayName(const std::u16string& wsName, const std::u16string& wsCompany, LANGID wLanguage);

  void SetInstanceName(const std::u16string& ws) { m_wsInstanceName = ws; }
  void SetDisplayName(const std::u16string& ws) { m_wsDisplayName = ws; }
  const std::u16string& GetDisplayName() const { return m_wsDisplayName; }
  void SetUILanguage(LANGID wLanguage) { m_wUILanguage = wLanguage; }
  LANGID GetUILanguage() const { return m_wUILanguage; }
  bool GetFrontPanelNotice() const { return m_bFrontPanelNotice; }
  void ClearFrontPanelNotice() { m_bFrontPanelNotice = false; }
  bool HasSharedList() const { return m_bOwnsSharedList; }
  CFaxStatusNotification& GetChannel() { return m_Channel; }
  // Excludes the list's readers from its update.
  std::recursive_mutex& GetLock() { return m_Lock; }

 private:
  void MergeJobs();
  // Under the channel's mutex: with bCheck, true (and the exit withdrawn) when the list holds more to show;
  // otherwise the closing mark is set.
  bool CloseUnlessMore(bool bCheck);

  std::u16string m_wsInstanceName;
  std::u16string m_wsDisplayName;
  CFaxStatusNotification m_Channel;
  FaxJobList m_FaxJobList;
  bool m_bBalloonMode = false;
  bool m_bExitRequested = false;
  DWORD m_dwLastBalloonTick = 0;
  DWORD m_dwAcknowledgedBalloonTick = 0;
  DWORD m_dwSentCount = 0;
  DWORD m_dwFailedCount = 0;
  bool m_bAllFinished = false;
  std::u16string m_wsBalloonText;
  LANGID m_wUILanguage = 0x0409;
  bool m_bFrontPanelNotice = false;

  bool m_bOwnsSharedList = false;
  HANDLE m_hClosingMark = nullptr;
  std::recursive_mutex m_Lock;
};

// The name of the event that a closing monitor sets under the channel's mutex.
std::u16string ClosingMarkName(const std::u16string& wsPrinterName);
// The mutex that a starting monitor holds from its decision to become the monitor until it owns the shared list.
std::u16string StartGuardName(const std::u16string& wsPrinterName);

}  // namespace ZuDovecastStatus
