/*
 * Passes requests from the user-interface library on to the mediator and, for jobs, selection and
 * balloon matters, further to the state that the mediator holds. Nothing is stored here between
 * calls: the job list and the texts are references obtained from the mediator or the state, not
 * copies. Control runs the other way in NotifyStatusUI, which CancelFaxJobs uses to show a notice
 * after a cancel.
 */
#include "printpath/DovecastStatus/DovecastStatusUIColleague.h"

#include "foundation/logging/Logging.h"
#include "printpath/DovecastStatus/DovecastStatusMediator.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::CorvoAioUniFaxDLLLogObj);

namespace ZuDovecastStatus {

CDovecastStatusUIColleague::CDovecastStatusUIColleague(ZuBusinessLogic::CMediator* pMediator)
    : CUIColleague(pMediator) {}

// The cast is unchecked: the constructor accepts a CMediator, but the object has to be a
// CDovecastStatusMediator.
CDovecastStatusMediator* CDovecastStatusUIColleague::GetStatusMediator() {
  return static_cast<CDovecastStatusMediator*>(m_pMediator);
}

FaxJobList& CDovecastStatusUIColleague::GetFaxJobList() { return GetStatusMediator()->GetState().GetFaxJobList(); }

// The notice flag is read after the cancel, so a notice raised by it is shown within the same
// call. Clearing the flag afterwards keeps the next cancel from repeating it.
void CDovecastStatusUIColleague::CancelFaxJobs() {
  ZU_LOG_FUNCTION(u"ZuDovecastStatus::CDovecastStatusUIColleague::CancelFaxJobs");
  CDovecastStatusState& state = GetStatusMediator()->GetState();
  state.CancelFaxJobs();
  if (state.GetFrontPanelNotice()) {
    NotifyStatusUI(kStatusEventMessage, static_cast<INT>(IDS_FRONT_PANEL_NOTICE));
    state.ClearFrontPanelNotice();
  }
}

void CDovecastStatusUIColleague::RetryFaxJobs() { GetStatusMediator()->GetState().RetryFaxJobs(); }

void CDovecastStatusUIColleague::MarkFaxJobs(const FaxJobSelection& selection) {
  GetStatusMediator()->GetState().MarkFaxJobs(selection);
}

bool CDovecastStatusUIColleague::Shutdown(bool bForce) { return GetStatusMediator()->GetState().Shutdown(bForce); }

void CDovecastStatusUIColleague::SetBalloonMode(bool bOn) { GetStatusMediator()->GetState().SetBalloonMode(bOn); }

const std::u16string& CDovecastStatusUIColleague::GetDisplayName() { return GetStatusMediator()->GetDisplayName(); }

HRESULT CDovecastStatusUIColleague::GetDeviceInfo(ZuUtils::IProgress* pProgress) {
  return GetStatusMediator()->GetDeviceInfo(pProgress);
}

const std::u16string& CDovecastStatusUIColleague::GetSerialNumber() { return GetStatusMediator()->GetSerialNumber(); }

void CDovecastStatusUIColleague::SetMainDlgHandle(HWND hWnd) { GetStatusMediator()->StoreMainDlgHandle(hWnd); }

const std::u16string& CDovecastStatusUIColleague::GetBalloonText() {
  return GetStatusMediator()->GetState().GetBalloonText();
}

DWORD CDovecastStatusUIColleague::AcknowledgeBalloon() { return GetStatusMediator()->GetState().AcknowledgeBalloon(); }

void CDovecastStatusUIColleague::FormatStatus(const FaxJobListEntry& entry, const std::u16string& wsFormat,
                                              const std::u16string& wsReason, const std::u16string& wsSuffix) {
  GetStatusMediator()->GetState().FormatStatus(entry, wsFormat, wsReason, wsSuffix);
}

void CDovecastStatusUIColleague::FormatPageNumber(const FaxJobListEntry& entry, const std::u16string& wsFormat) {
  GetStatusMediator()->GetState().FormatPageNumber(entry, wsFormat);
}

// The arguments after nCode travel as a va_list that ends with this call, so the receiver has to
// read them before it returns, with the types that were passed, such as the INT of the front panel
// notice.
void CDovecastStatusUIColleague::NotifyStatusUI(INT nCode, ...) {
  auto* pStatusUI = dynamic_cast<IDovecastStatusUISide*>(GetUISide());
  if (pStatusUI == nullptr) return;
  va_list args;
  va_start(args, nCode);
  pStatusUI->OnStatusEvent(nCode, args);
  va_end(args);
}

}  // namespace ZuDovecastStatus
