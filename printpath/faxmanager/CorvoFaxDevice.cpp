// The recipient loop's side of a device that does not answer: the wait for it, the statuses shown meanwhile,
// and the turn the other recipients get.
#include "foundation/logging/Logging.h"
#include "printpath/faxmanager/CorvoFax.h"

// Each round of the wait opens a session, asks for the station and closes the session again. While
// that fails, the recipients' statuses are swapped for an unreachable one and published, and a map
// local to the wait holds what they replaced. Leaving the loop by an answer or a cancel puts those
// statuses back.
ZU_LOG_SOURCE_FILE(ZuLogging::Modules::FaxManagerLib);

namespace ZuFax {
namespace {

using namespace ZuDovecastBusinessLogicLib;
using namespace ZuDeviceModel;

constexpr DWORD kDeviceRetryMs = 20000;

}  // namespace

INT CCorvoFax::NextRecipientToSend(LONG& lWait) {
  const INT nIndex = GetNextRecipientToSend(lWait);
  if (nIndex < 0 || lWait > 0 || nIndex != m_nDeferredRecipient) return nIndex;
  const INT nCount = static_cast<INT>(m_vRecipients.size());
  for (INT k = 1; k < nCount; ++k) {
    // Wraps past the end: with 4 recipients and nIndex 2, j runs 3, 0, 1.
    const INT j = (nIndex + k) % nCount;
    const RecipientState& r = m_vRecipients[static_cast<size_t>(j)];
    if (r.m_nStatus == kStatusPending && r.m_bCancelCommand == 0) return j;
  }
  // No other recipient is pending, so the deferred one goes after all.
  return nIndex;
}

bool CCorvoFax::DeviceAnswers(IServiceModelBase* pBase, IFaxJob* pJob) {
  if (FAILED(pBase->OpenSession(nullptr, 0))) return false;
  // The station is what the start of the job asked; here only the answer counts.
  std::u16string wsName, wsNumber;
  const bool bAnswered = SUCCEEDED(pJob->get_StationInfo(wsName, wsNumber));
  pBase->CloseSession();
  return bAnswered;
}

void CCorvoFax::WaitForDevice(IServiceModelBase* pBase, IFaxJob* pJob) {
  ZU_LOG_FUNCTION(u"ZuFax::CCorvoFax::WaitForDevice");
  std::map<size_t, INT> shown;
  while (!DeviceAnswers(pBase, pJob)) {
    ShowUnreachable(shown);
    SendJobStatusUpdate();
    RecipientState& r = CurrentRecipient();
    // Checked after the status exchange, which is what applies the user's commands. The cancelled
    // status survives EndUnreachable, which overwrites only unreachable ones.
    if (r.m_bCancelCommand != 0) {
      r.m_nStatus = kStatusCancelled;
      break;
    }
    Wait(kDeviceRetryMs);
  }
  EndUnreachable(shown);
}

void CCorvoFax::ShowUnreachable(std::map<size_t, INT>& shown) {
  const INT nUnreachable = m_DeviceID.m_IOType == ZuUtils::ZU_IO_TYPE_USB ? kStatusUnreachableUsb : kStatusUnreachable;
  for (size_t i = 0; i < m_vRecipients.size(); ++i) {
    const INT nStatus = m_vRecipients[i].m_nStatus;
    // Later rounds find the unreachable status already set; storing it would lose the status to
    // give back.
    if (!IsFinalStatus(nStatus) && nStatus != nUnreachable) shown[i] = nStatus;
  }
  SetAllStatus(static_cast<DWORD>(nUnreachable));
}

void CCorvoFax::EndUnreachable(std::map<size_t, INT>& shown) {
  // The device answered at the first try, so there is nothing to restore or publish.
  if (shown.empty()) return;
  for (const auto& s : shown) {
    RecipientState& r = m_vRecipients[s.first];
    if (r.m_nStatus == kStatusUnreachable || r.m_nStatus == kStatusUnreachableUsb) r.m_nStatus = s.second;
  }
  shown.clear();
  SendJobStatusUpdate();
}

}  // namespace ZuFax
