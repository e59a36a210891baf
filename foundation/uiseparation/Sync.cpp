/*
 * Pushes changed values from the EXE side to the controls of the current page. TakeOverPage stores
 * an action's page and controls, and SyncItems later walks them through SyncControl. The controls
 * are borrowed pointers, so they must still be alive when SyncItems runs.
 */
#include "foundation/uiseparation/Sync.h"

#include <exception>

#include "foundation/logging/Logging.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::BusinessLogicLib);

namespace ZuUISeparation {

namespace {

void SyncControl(CControl* pControl) {
  if (pControl->GetProperty(kControlFlagChanged) <= 0) return;
  pControl->ApplyData();
  pControl->Repaint();
  // Cleared last: if ApplyData or Repaint throws, the flag stays set and the next SyncItems tries
  // the control again.
  pControl->SetProperty(kControlFlagChanged, 0);
}

}  // namespace

void CSync::SyncItems() {
  ZU_LOG_FUNCTION(u"ZuUISeparation::CSync::SyncItems");
  // A copy: a control's operations may start another action that replaces the current controls.
  const CSession::ControlMap controls =
      m_CurrentControls.empty() ? m_Session.GetPageItems(m_nCurrentPage) : m_CurrentControls;
  for (const auto& [nId, pControl] : controls) {
    if (!pControl) continue;
    try {
      SyncControl(pControl);
    } catch (const std::exception& e) {
      ZU_LOG(ZuLogging::kLogException, u"control %d threw std::exception(%S)", nId, e.what());
    } catch (...) {
      ZU_LOG(ZuLogging::kLogException, u"control %d threw an exception", nId);
    }
  }
}

void CSync::TakeOverPage(INT nPage, const CSession* pSession) {
  m_nCurrentPage = nPage;
  if (!pSession) {
    m_CurrentControls.clear();
    return;
  }
  m_CurrentControls = pSession->GetPageItems(nPage);
  // A page without a value is stored as 0, overwriting an earlier value in the own session.
  m_Session.SetPageValue(nPage, pSession->GetPageValue(nPage));
}

CControl* CSync::FindControl(INT nControlId) const {
  const auto it = m_CurrentControls.find(nControlId);
  return it == m_CurrentControls.end() ? nullptr : it->second;
}

}  // namespace ZuUISeparation
