#pragma once
// One attempt to send the current recipient, as a machine: the road's map.
//
// The recipient loop (CCorvoFax::SendRecipients) picks a recipient and runs one attempt on the road of the job:
// SendFaxRecipient over the XML job, SendSoapFaxRecipient over the SOAP job. An attempt runs its steps from
// kPrepare until it reaches kDone; each step makes its calls on the device's job, publishes what the user must
// see, and returns the next state:
//
//   kPrepare -> kStartJob -> kPageConfig -> kPageImage -> (next page: kPageConfig) -> kEndJob -> kDone
//                                                                                      SOAP: -> kFollowLog -> kDone
//
// A step that cannot go on ends the attempt through one of the endings of RecipientOutcomes.h, which set the
// recipient's status and reason, and goes to kDone. At kDone the device job is cancelled where the attempt leaves
// one behind, and the status is exchanged. The attempt's result is the last job call's; its outcome is the
// recipient's status, which the recipient loop turns into a retry or not (ScheduleRetry).
//
// Only the end of the whole document travels as a thrown ZuFaxErrors::ErrorCode: the user cancelled the job, the
// status channel stopped answering, or the recipient has no page files. The attempt then cancels its device job
// as at kDone, and the code goes on to EndDocument.
#include <string>
#include <vector>

#include "faxservice/servicemodellib/FaxJob.h"
#include "faxservice/servicemodellib/FaxLogInfo.h"
#include "platform/base/WinTypes.h"

namespace ZuFax {

enum class AttemptState {
  // The recipient's page files (none ends the document), its number and the page count on the job; XML: the
  // sender's fields and the driver type; SOAP: the resolution.
  kPrepare,
  // SOAP: the log's send entries before the fax. StartFax, which makes the device's job; XML: the job's address.
  //   XML:  the job cancelled at the panel -> kCancelledByDevice; refused -> kRefused; any other failure, or no
  //         address -> kNotStarted.
  //   SOAP: the log unread -> kNotStarted; the device busy (E_ACCESSDENIED) -> kDeviceBusy; refused -> kRefused;
  //         any other failure -> kNotStarted.
  kStartJob,
  // Per page: XML: the page file read whole and the device ready for a configuration (wait kind 0). The job's
  // status for the page's resource, the page configuration, the status again.
  //   XML:  the file unread -> kPageLost; the wait failed -> kNotReady; a call failed -> kPageLost, or
  //         kCancelledByDevice when it saw the job cancelled.
  //   SOAP: a call failed -> kPageLost.
  kPageConfig,
  // Per page: XML: the device ready for the image (wait kind 1), the image from memory, the page sent (wait
  // kind 2). SOAP: the image, which the job reads from its file.
  //   XML:  a wait failed -> kNotReady; the image failed -> kPageLost, or kCancelledByDevice.
  //   SOAP: the image failed -> kPageLost; the job has cancelled its device job itself.
  kPageImage,
  // EndFax. XML: the job completed (wait kind 3). SOAP: the number, then the fax's download id in the log.
  //   XML:  the job's document gone -> kJobGone (sent); the wait failed -> kNotCompleted.
  //   SOAP: the user's cancel while the fax is looked for in the log -> kDone; the device owns the fax.
  kEndJob,
  // SOAP: the fax's latest log entry, every 5 s, until its result is final (kSoapResultOutcomes); the user's
  // cancel while it is looked for -> cancelled.
  kFollowLog,
  // The attempt's end.
  kDone,
};
// XML: every wait of kPageConfig, kPageImage and kEndJob polls the device's job. An error status the poll sees
// sets the recipient by kXmlErrorOutcomes, and a job in a final state ends the wait (cancelled at the panel: the
// recipient is cancelled); the failed wait then takes the step to its ending, which keeps a final status.

// What one attempt holds between its steps.
struct Attempt {
  Attempt(ZuDeviceModel::IFaxJob* pJobIn, ZuDeviceModel::IFaxLogInfo* pLogIn) : pJob(pJobIn), pLog(pLogIn) {}

  ZuDeviceModel::IFaxJob* pJob;
  ZuDeviceModel::IFaxLogInfo* pLog;  // SOAP only
  AttemptState state = AttemptState::kPrepare;
  HRESULT hr = S_OK;                 // the last job call's result: the attempt's result
  std::vector<std::u16string> files;  // the recipient's page files
  size_t nPage = 0;                  // the page in hand
  std::vector<BYTE> page;            // XML: its bytes
  std::u16string wsJobUri;           // XML: the device job's address
  ZuDeviceModel::DovecastJobStatus status;
  // From StartFax on, the device holds a job that an attempt ending without a fax cancels (SOAP: until EndFax,
  // after which the device owns the fax).
  bool bOpenOnDevice = false;
  // SOAP: the log's send entries before the fax, and the fax's download id.
  std::vector<ZuDeviceModel::FaxLogEntry> before;
  LONGLONG llDownloadID = 0;
  // SOAP: the device stopped the fax; the cancel command it sets may be taken back by the monitor's copy, and the
  // device job is cancelled all the same.
  bool bStoppedByDevice = false;
};

}  // namespace ZuFax
