#pragma once
// What the device's answers make of a recipient, one table per road, and the retry schedule beside them. The
// attempts read these tables; nothing else decides a recipient's status from a device answer.
#include "faxservice/servicemodellib/FaxJob.h"
#include "faxservice/servicemodellib/FaxLogInfo.h"
#include "printpath/settings/DovecastSettingsInfo.h"

namespace ZuFax {

// Seconds before the retry that follows the first, second and third failed attempt; the failure after the last
// one is final (status 9).
inline constexpr INT kRetryDelays[] = {60, 300, 300};

// Statuses and reasons that are not one value.
inline constexpr INT kStatusUnchanged = -1;
inline constexpr INT kReasonUnchanged = -1;     // the recipient keeps its reason
inline constexpr INT kReasonOfConnection = -2;  // 7 for a device on USB, else 8

// XML road: a job error status other than OK, seen while the job is polled; the poll ends with E_FAIL.
struct XmlErrorOutcome {
  DWORD error;     // FaxTxErrorStatus
  bool cancel;     // the cancel command is set, so the attempt's end cancels the device job
  INT status;
  INT reason;
  bool publish;    // the status is exchanged before the poll ends
};

inline constexpr XmlErrorOutcome kXmlErrorOutcomes[] = {
    {ZuDeviceModel::kErrorCommunication, true, ZuDovecastBusinessLogicLib::kStatusFailed,
     ZuDovecastBusinessLogicLib::kReasonCommunication, false},
    {ZuDeviceModel::kErrorStop, true, ZuDovecastBusinessLogicLib::kStatusCancelled, kReasonUnchanged, false},
    {ZuDeviceModel::kErrorBusy, false, ZuDovecastBusinessLogicLib::kStatusRetryWait,
     ZuDovecastBusinessLogicLib::kReasonLineBusy, true},
    {ZuDeviceModel::kErrorNoAnswer, false, ZuDovecastBusinessLogicLib::kStatusRetryWait,
     ZuDovecastBusinessLogicLib::kReasonNoAnswer, true},
    {ZuDeviceModel::kErrorNoDialTone, false, ZuDovecastBusinessLogicLib::kStatusFailed,
     ZuDovecastBusinessLogicLib::kReasonNoDialTone, true},
    {ZuDeviceModel::kErrorRemoteNotColor, false, ZuDovecastBusinessLogicLib::kStatusFailed,
     ZuDovecastBusinessLogicLib::kReasonNoColour, true},
};
// Any other error status.
inline constexpr XmlErrorOutcome kXmlOtherError = {0, true, ZuDovecastBusinessLogicLib::kStatusFailed,
                                                   kReasonOfConnection, false};

inline const XmlErrorOutcome& XmlOutcomeOf(DWORD error) {
  for (const XmlErrorOutcome& o : kXmlErrorOutcomes)
    if (o.error == error) return o;
  return kXmlOtherError;
}

// SOAP road: the result of the fax's latest activity-log entry, read until it is final.
enum class LogFinal { kAlways, kUnlessRedial, kNever };

struct SoapResultOutcome {
  DWORD result;        // ResultCode
  INT status;          // without a pending redial
  INT statusOnRedial;  // with one
  INT reason;
  LogFinal final;
  bool stop;           // the device stopped the fax: the cancel command is set
};

inline constexpr SoapResultOutcome kSoapResultOutcomes[] = {
    {ZuDeviceModel::kResultBusy, ZuDovecastBusinessLogicLib::kStatusLineBusy,
     ZuDovecastBusinessLogicLib::kStatusLineBusy, ZuDovecastBusinessLogicLib::kReasonLineBusy,
     LogFinal::kUnlessRedial, false},
    {ZuDeviceModel::kResultCommError, ZuDovecastBusinessLogicLib::kStatusFailed,
     ZuDovecastBusinessLogicLib::kStatusPending, ZuDovecastBusinessLogicLib::kReasonCommunication,
     LogFinal::kUnlessRedial, false},
    {ZuDeviceModel::kResultNoAnswer, ZuDovecastBusinessLogicLib::kStatusNoAnswer,
     ZuDovecastBusinessLogicLib::kStatusNoAnswer, ZuDovecastBusinessLogicLib::kReasonNoAnswer,
     LogFinal::kUnlessRedial, false},
    {ZuDeviceModel::kResultOk, ZuDovecastBusinessLogicLib::kStatusSent, ZuDovecastBusinessLogicLib::kStatusSent,
     ZuDovecastBusinessLogicLib::kReasonNone, LogFinal::kAlways, false},
    {ZuDeviceModel::kResultPending, ZuDovecastBusinessLogicLib::kStatusPending,
     ZuDovecastBusinessLogicLib::kStatusPending, ZuDovecastBusinessLogicLib::kReasonNone, LogFinal::kNever, false},
    // The log entry is followed until it names the fax's download id (see the SOAP attempt).
    {ZuDeviceModel::kResultPhoneLineUnavailable, ZuDovecastBusinessLogicLib::kStatusBusy,
     ZuDovecastBusinessLogicLib::kStatusBusy, ZuDovecastBusinessLogicLib::kReasonLineUnavailable, LogFinal::kNever,
     false},
    {ZuDeviceModel::kResultStop, ZuDovecastBusinessLogicLib::kStatusCancelled,
     ZuDovecastBusinessLogicLib::kStatusCancelled, kReasonUnchanged, LogFinal::kAlways, true},
};
// Every other result, known or not.
inline constexpr SoapResultOutcome kSoapOtherResult = {0,
                                                       ZuDovecastBusinessLogicLib::kStatusFailed,
                                                       ZuDovecastBusinessLogicLib::kStatusFailed,
                                                       ZuDovecastBusinessLogicLib::kReasonOtherResult,
                                                       LogFinal::kAlways,
                                                       false};

inline const SoapResultOutcome& SoapOutcomeOf(DWORD result) {
  for (const SoapResultOutcome& o : kSoapResultOutcomes)
    if (o.result == result) return o;
  return kSoapOtherResult;
}

// How an attempt ends when a step cannot go on (both roads).
enum class Ending {
  kNotStarted,         // the job did not get going (StartFax, the job's address, SOAP: the log before the fax)
  kDeviceBusy,         // SOAP: StartFax refused with the device busy
  kRefused,            // the device answered and refused the job (an HTTP error status, a SOAP fault)
  kPageLost,           // a page's call failed, or its file could not be read
  kNotReady,           // a wait for the device failed (XML)
  kNotCompleted,       // the wait after EndFax failed (XML)
  kCancelledByDevice,  // the device's job was cancelled at its panel (XML)
  kJobGone,            // the job's document gone after EndFax: the fax was taken (XML)
};

struct EndingOutcome {
  Ending ending;
  INT shown;             // the status set first (kStatusUnchanged: none)
  INT reason;            // set with it
  bool publish;          // exchanged at once
  DWORD pauseMs;         // then a wait
  INT status;            // the status after the pause (kStatusUnchanged: the one shown)
  bool unlessCancelled;  // no status when the recipient's cancel command is set
  bool unlessFinal;      // no status over one the device already gave (no dial tone, not a colour fax)
};

inline constexpr EndingOutcome kEndingOutcomes[] = {
    {Ending::kNotStarted, ZuDovecastBusinessLogicLib::kStatusNotStarted, kReasonUnchanged, true, 5000,
     kStatusUnchanged, false, false},
    // A busy device is tried again on the retry schedule, never left waiting for good.
    {Ending::kDeviceBusy, ZuDovecastBusinessLogicLib::kStatusBusy,
     ZuDovecastBusinessLogicLib::kReasonLineUnavailable, true, 5000, ZuDovecastBusinessLogicLib::kStatusRetryWait,
     false, false},
    {Ending::kRefused, ZuDovecastBusinessLogicLib::kStatusRetryWait, kReasonOfConnection, true, 0, kStatusUnchanged,
     false, false},
    {Ending::kPageLost, ZuDovecastBusinessLogicLib::kStatusRetryWait, kReasonUnchanged, false, 0, kStatusUnchanged,
     false, false},
    {Ending::kNotReady, ZuDovecastBusinessLogicLib::kStatusRetryWait, kReasonUnchanged, false, 0, kStatusUnchanged,
     true, true},
    {Ending::kNotCompleted, ZuDovecastBusinessLogicLib::kStatusFailed, kReasonUnchanged, false, 0, kStatusUnchanged,
     true, false},
    {Ending::kCancelledByDevice, ZuDovecastBusinessLogicLib::kStatusCancelled, kReasonUnchanged, false, 0,
     kStatusUnchanged, false, false},
    {Ending::kJobGone, ZuDovecastBusinessLogicLib::kStatusSent, ZuDovecastBusinessLogicLib::kReasonNone, false, 0,
     kStatusUnchanged, false, false},
};

inline const EndingOutcome& OutcomeOf(Ending ending) {
  for (const EndingOutcome& o : kEndingOutcomes)
    if (o.ending == ending) return o;
  return kEndingOutcomes[0];
}

}  // namespace ZuFax
