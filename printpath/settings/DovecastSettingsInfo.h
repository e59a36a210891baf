#pragma once
// The job settings record: everything one fax job carries from the print to the last recipient, with the send
// state of every recipient. Each process keeps its own copy; copies travel as UTF-16 text (operator << / >>).
// Plain data without a lock.
#include <string>
#include <vector>

#include "platform/base/WinTypes.h"

namespace ZuDovecastBusinessLogicLib {

class CFaxContact;
class CWideInStream;
class CWideOutStream;

enum RecipientStatus : INT {
  kStatusNew = 0,
  kStatusQueued = 1,        // settings complete, pages not yet converted
  kStatusPending = 2,       // ready to be sent now
  kStatusSending = 3,
  kStatusDialing = 4,
  kStatusConnecting = 5,
  kStatusSent = 6,          // final
  kStatusNotStarted = 7,    // the attempt did not get going
  kStatusRetryWait = 8,
  kStatusFailed = 9,        // final
  kStatusCancelled = 10,    // final
  kStatusUnreachableUsb = 11,
  kStatusUnreachable = 12,
  kStatusBusy = 13,         // device busy or phone line unavailable
  kStatusNoAnswer = 14,     // finished for the recipient loop
  kStatusLineBusy = 15,     // finished for the recipient loop
};

enum RecipientReason : INT {
  kReasonNone = 0,
  kReasonLineBusy = 1,
  kReasonNoAnswer = 2,
  kReasonNoDialTone = 3,
  kReasonNoColour = 4,
  kReasonOtherResult = 5,
  kReasonDeviceErrorUsb = 7,
  kReasonDeviceError = 8,
  kReasonCommunication = 9,
  kReasonLineUnavailable = 13,
};

// Short English names for tools and traces (the status window has its own texts); null for a value not listed.
const char* RecipientStatusName(RecipientStatus status);
const char* RecipientReasonName(RecipientReason reason);

// Statuses that end a recipient everywhere.
bool IsFinalStatus(INT status);

// The send state of one recipient.
struct RecipientState {
  INT m_nIndex = 0;            // position in the recipients vector
  INT m_nAttempts = 0;         // failed attempts so far, 0 to 4
  DWORD m_dwLastAttemptTick = 0;
  INT m_nRetryDelay = 0;       // seconds after the last attempt
  INT m_nStatus = kStatusNew;
  INT m_nReason = kReasonNone;
  std::u16string m_wsName;
  std::u16string m_wsCompany;
  std::u16string m_wsFaxNumber;
  INT m_bCancelCommand = 0;
  INT m_bRetryCommand = 0;
  INT m_bSelected = 0;
  INT m_bCancellable = 0;
};

class CDovecastSettingsInfo {
 public:
  CDovecastSettingsInfo() = default;
  CDovecastSettingsInfo(const CDovecastSettingsInfo& other) = default;
  virtual ~CDovecastSettingsInfo() = default;

  // Through the text form: the cancel refused flag keeps its value, and recipients beyond the other record's
  // are dropped.
  CDovecastSettingsInfo& operator=(const CDovecastSettingsInfo& other);
  // The same job: equal job id and creation tick.
  bool operator==(const CDovecastSettingsInfo& other) const;

  std::u16string& Serialize(std::u16string& wsText) const;
  // False when the text ends early or holds a non-number where a number belongs; the fields read before the
  // failure keep their new values, and recipients beyond the text's stay.
  bool Deserialize(const std::u16string& wsText);

  void InitializeRecipients(const std::vector<CFaxContact>& contacts);
  void CopyRecipientJobCommands(const CDovecastSettingsInfo& other);
  void ClearRecipientJobCommands();
  // The index of the recipient to work on next, or -1 when every one is finished. lWait is the time in
  // milliseconds to wait first; an overdue retry gives zero or less, and the caller sends at once.
  INT GetNextRecipientToSend(LONG& lWait) const;
  void SetJobCancel(DWORD dwValue);
  // True when this made every recipient cancelled or finished (job cancel is then set).
  bool SetRecipientCancel(INT nIndex);
  void ExecuteCancel();
  bool CancelSpoolerJob();
  INT GetStatus() const;
  void SetAllStatus(DWORD dwStatus);
  void SetAllSelected();
  void SetRecipientSelected(INT nIndex);

  HRESULT set_FaxUserName(std::u16string ws);
  HRESULT set_FaxUserDomain(std::u16string ws);
  HRESULT set_FaxMachineName(std::u16string ws);
  HRESULT set_FaxApplicationName(std::u16string ws);
  HRESULT set_FaxFileName(std::u16string ws);

  // Device values of the options.
  DWORD GetAiOFaxResolutionEnum() const;
  DWORD GetAiOPixelDataTypeEnum() const;
  DWORD GetAiOContrastEnum() const;
  DWORD GetAiO_MediaSizeEnum() const;

  std::vector<RecipientState> m_vRecipients;
  DWORD m_dwJobId = 0;
  std::u16string m_wsDeviceType = u"InkJet";
  INT m_bJobCancel = 0;
  DWORD m_dwCreationTick = 0;
  std::u16string m_wsDocumentName;
  std::u16string m_wsPrinterName;
  std::u16string m_wsDeviceId;
  std::u16string m_wsDialingPrefix;  // the field after the device type; the send dialog fills it from the device
  INT m_nDeviceFlag = 1;
  INT m_bColor = 0;
  INT m_nPagesPerRecipient = 0;
  INT m_nCurrentPage = -1;
  std::vector<std::u16string> m_vScannedFiles;
  std::vector<std::u16string> m_vCoverPageFiles;
  INT m_nContrastIndex = 4;     // 0 to 8
  INT m_nResolutionIndex = 0;   // 0 to 3
  INT m_nMediaSize = 5;         // 0 Letter, 1 A4, 2 Legal; 5 until the document starts
  bool m_bCancelRefused = false;  // not in the text form
  std::u16string m_wsFaxUserName;
  std::u16string m_wsFaxUserDomain;
  std::u16string m_wsFaxMachineName;
  std::u16string m_wsFaxApplicationName;
  std::u16string m_wsFaxFileName;
};

// The text form: one field a line, each line ended by a line feed. A line feed inside a string is written as a
// space, so that every later line stays in its place.
CWideOutStream& operator<<(CWideOutStream& os, const CDovecastSettingsInfo& settings);
CWideInStream& operator>>(CWideInStream& is, CDovecastSettingsInfo& settings);

}  // namespace ZuDovecastBusinessLogicLib
