#pragma once
// What the status user-interface library sees of the monitor: the job list entries and the EXE side's
// operations. Header-only: the library calls it through its table and links nothing of ours.
#include <cstdarg>
#include <list>
#include <string>
#include <utility>
#include <vector>

#include "foundation/businesslogic/EXESide.h"
#include "foundation/utils/Progress.h"

namespace ZuDovecastStatus {

// One recipient of a listed job, as the status window shows it.
struct FaxJobListEntry {
  DWORD m_dwJobId = 0;
  DWORD m_dwRecipientIndex = 0;
  DWORD m_dwPagesPerRecipient = 0;
  DWORD m_dwCurrentPage = 0;
  DWORD m_dwStatus = 0;
  DWORD m_dwReason = 0;
  DWORD m_dwAttemptsRemaining = 0;
  BYTE m_bCancelRequested = 0;
  DWORD m_dwCreationTick = 0;
  std::u16string m_wsSpareText;
  std::u16string m_wsFaxNumber;
  std::u16string m_wsDisplayName;
  std::u16string m_wsDocumentName;
  std::u16string m_wsStatusText;
  std::u16string m_wsPageText;
  DWORD m_dwSortKey = 0;
  DWORD m_dwPosition = 0;
  BYTE m_bSelected = 0;
  std::u16string m_wsDeviceId;
  DWORD m_dwCancellable = 0;
};

using FaxJobList = std::list<FaxJobListEntry>;
// A recipient chosen in the window: job identifier and recipient index.
using FaxJobSelection = std::vector<std::pair<DWORD, INT>>;

// The codes of IDovecastStatusUISide::OnStatusEvent.
enum StatusEvent : INT {
  kStatusEventListChanged = 0,
  kStatusEventMessage = 1,  // followed by a string-table identifier
  kStatusEventClose = 2,
  kStatusEventBalloon = 3,
};

// The call codes of the monitor's final call into the user interface.
enum StatusCall : DWORD {
  kStatusCallWithFlag = 0,  // UI language, 1
  kStatusCallNormal = 1,    // UI language
  kStatusCallFailed = 2,    // UI language, failure code
};

class IDovecastStatusEXESide : public ZuBusinessLogic::IEXESide {
 public:
  ~IDovecastStatusEXESide() override = default;
  // Read it only inside OnStatusEvent(kStatusEventListChanged): the list is updated between those calls only.
  virtual FaxJobList& GetFaxJobList() = 0;
  virtual void CancelFaxJobs() = 0;
  virtual void RetryFaxJobs() = 0;
  virtual void MarkFaxJobs(const FaxJobSelection& selection) = 0;
  // False (nothing done) without force while recipients are still to be sent.
  virtual bool Shutdown(bool bForce) = 0;
  virtual void SetBalloonMode(bool bOn) = 0;
  virtual const std::u16string& GetDisplayName() = 0;
  virtual void SetMainDlgHandle(HWND hWnd) = 0;
  virtual const std::u16string& GetBalloonText() = 0;
  virtual DWORD AcknowledgeBalloon() = 0;
  virtual void FormatStatus(const FaxJobListEntry& entry, const std::u16string& wsFormat,
                            const std::u16string& wsReason, const std::u16string& wsSuffix) = 0;
  virtual void FormatPageNumber(const FaxJobListEntry& entry, const std::u16string& wsFormat) = 0;
  // Reads the device's friendly name (the display name from then on) and serial number through its fax service:
  // 0, or the failure (0x83E8FFFB for a network device that cannot be reached, 0x83E8FFFA for another).
  virtual HRESULT GetDeviceInfo(ZuUtils::IProgress* pProgress) = 0;
  virtual const std::u16string& GetSerialNumber() = 0;
};

// The user interface's own interface, reached from its IUISide by a run-time type cast.
class IDovecastStatusUISide {
 public:
  virtual DWORD Invoke() = 0;
  virtual void OnStatusEvent(INT nCode, va_list args) = 0;

 protected:
  // Destroyed through the library's IUISide only.
  ~IDovecastStatusUISide() = default;
};

}  // namespace ZuDovecastStatus
