#pragma once
// The device's fax activity log.
#include <vector>

#include "faxmapping/helpers/FaxLogRecords.h"
#include "foundation/utils/Disposable.h"
#include "platform/base/WinError.h"

namespace ZuDeviceModel {

// ResultCode values of the activity log, from 1.
enum FaxResultCode : DWORD {
  kResultArchiveError = 1, kResultBlacklist, kResultBusy, kResultColorUnsupported, kResultCommError,
  kResultDiscarded, kResultDocumentJam, kResultDoorOpen, kResultError, kResultNoAnswer, kResultNoDialTone,
  kResultNoDocument, kResultNoFaxDetected, kResultOk, kResultOutOfMemory, kResultOvercurrentOCP,
  kResultOvercurrentFOH, kResultPcDisconnected, kResultPending, kResultPhoneLineUnavailable, kResultPowerFail,
  kResultRemoteNotColor, kResultStop, kResultStorageFull
};

constexpr DWORD kSessionSend = 1;
constexpr DWORD kSessionReceive = 2;

class IFaxLogInfo : public virtual IDisposable {
 public:
  // Reads the log afresh: receive entries into the first vector, send entries into the second, in log order.
  virtual HRESULT GetFaxLogEntries(std::vector<FaxLogEntry>& received, std::vector<FaxLogEntry>& sent,
                                   DWORD dwReserved) = 0;
};

}  // namespace ZuDeviceModel
