/*
 * Carries actions both ways between the pages and the dialog's logic. Incoming ones pass through
 * HandleAction, which refreshes the page's items and front end before ProcessAction runs; outgoing
 * ones all end in Raise, which syncs the items first.
 */
#include "senddialog/frame/UISeparationBackEnd.h"

#include "foundation/logging/Logging.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::DovecastBusinessLogicLib);

namespace ZuUISeparation {

DWORD CUISeparationBackEnd::HandleAction(DWORD dwAction, DWORD dwPage, CSession* pSession) {
  ZU_LOG_FUNCTION_ARGS(u"ZuUISeparation::CUISeparationBackEnd::HandleAction", u"action = %u, page = %u", dwAction,
                       dwPage);
  const INT nPage = static_cast<INT>(dwPage);
  TakeOverPage(nPage, pSession);
  // Without a session the page's entry becomes null, which replaces the pointer from an earlier
  // action.
  m_PageFrontEnds[nPage] = pSession ? pSession->GetPageFrontEnd(nPage) : nullptr;
  return ProcessAction(dwAction);
}

IUISeparationFrontEnd* CUISeparationBackEnd::GetPageFrontEnd(INT nPage) const {
  const auto it = m_PageFrontEnds.find(nPage);
  return it == m_PageFrontEnds.end() ? nullptr : it->second;
}

IUISeparationFrontEnd* CUISeparationBackEnd::GetMainFrontEnd() {
  // Only a successful cast is kept; while the result is null, the next call looks again.
  if (!m_pMainFrontEnd && GetUISide()) m_pMainFrontEnd = dynamic_cast<IUISeparationFrontEnd*>(GetUISide());
  return m_pMainFrontEnd;
}

DWORD CUISeparationBackEnd::Raise(bool bEx, bool bWithId, DWORD dwAction, DWORD dwId, va_list args) {
  IUISeparationFrontEnd* pFrontEnd = GetMainFrontEnd();
  SyncFrontEnds();
  if (!pFrontEnd) {
    ZU_LOG_MODULE(ZuLogging::kLogDebug, u"action %u not raised: the user interface has no front end", dwAction);
    return 0;
  }
  // The id travels separately because Action and ActionEx take none, so it must be set before the
  // call.
  if (bWithId) pFrontEnd->SetActionId(dwId);
  return bEx ? pFrontEnd->ActionEx(dwAction, args) : pFrontEnd->Action(dwAction, args);
}

DWORD CUISeparationBackEnd::RaiseAction(DWORD dwAction, ...) {
  va_list args;
  va_start(args, dwAction);
  // The result is held in a local because va_end has to run before returning, and args may not be
  // used after it.
  const DWORD dwResult = Raise(false, false, dwAction, 0, args);
  va_end(args);
  return dwResult;
}

DWORD CUISeparationBackEnd::RaiseActionWithId(DWORD dwAction, DWORD dwId, ...) {
  va_list args;
  va_start(args, dwId);
  const DWORD dwResult = Raise(false, true, dwAction, dwId, args);
  va_end(args);
  return dwResult;
}

DWORD CUISeparationBackEnd::RaiseActionWithIdEx(DWORD dwAction, DWORD dwId, ...) {
  va_list args;
  va_start(args, dwId);
  const DWORD dwResult = Raise(true, true, dwAction, dwId, args);
  va_end(args);
  return dwResult;
}

}  // namespace ZuUISeparation
