#pragma once
// The back end's current page and the step that pushes changed control values to the user-interface side.
#include "foundation/uiseparation/Session.h"

namespace ZuUISeparation {

class CSync {
 public:
  CSync() = default;
  virtual ~CSync() = default;

  // For every control of the current page whose flag 9 is set, in ascending identifier order: ApplyData,
  // Repaint, clear the flag. The current controls are those of the last action; without any, those that the
  // own session holds for the current page. A control that throws is skipped, the others still go.
  void SyncItems();

  // Takes over the page of an action: the current page, a copy of the session's controls for it (none without
  // a session), and the session's value for it in the own session.
  void TakeOverPage(INT nPage, const CSession* pSession);

  INT GetCurrentPage() const { return m_nCurrentPage; }
  void SetCurrentPage(INT nPage) { m_nCurrentPage = nPage; }
  CSession& GetSession() { return m_Session; }
  const CSession::ControlMap& GetCurrentControls() const { return m_CurrentControls; }
  void SetCurrentControls(const CSession::ControlMap& controls) { m_CurrentControls = controls; }
  // A control of the current page by identifier, null when absent.
  CControl* FindControl(INT nControlId) const;

 protected:
  INT m_nCurrentPage = 0;
  CSession m_Session;
  CSession::ControlMap m_CurrentControls;
};

}  // namespace ZuUISeparation
