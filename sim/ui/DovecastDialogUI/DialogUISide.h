#pragma once
// The send dialog's scripted user interface: the scripted side of sim/ui that is also the dialog's main front end
// and its top-window interface. Raised actions are logged with their id and arguments and matched in the script
// ("on Action action=29 do ..."); dialog 1 is the script's steps for "Call id=1", which a raised 112 or an id-less
// 111 ends (the steps left are logged as skipped). An action that a reaction hands back while the EXE side is
// still in HandleAction runs after that call returns, one at a time.
#include <deque>
#include <mutex>
#include <utility>

#include "senddialog/frame/DovecastDialogEXESide.h"
#include "sim/ui/ScriptedUISide.h"

namespace zu::sim::ui {

class DialogUISide : public ScriptedUISide,
                     public ZuUISeparation::IUISeparationFrontEnd,
                     public ZuDovecastBusinessLogicLib::IDovecastDialogUISide {
 public:
  // What GetDovecastTopWindow answers.
  static constexpr ULONG_PTR kTopWindowToken = 0x2D1A;

  DialogUISide(ZuBusinessLogic::IEXESide* pEXESide, Script script, const std::string& logPath);

  DWORD Call(const ZuBusinessLogic::IUIFeatures* pFeatures, DWORD dwId, va_list args) override;
  void SetActionId(DWORD dwId) override;
  DWORD Action(DWORD dwAction, va_list args) override;
  DWORD ActionEx(DWORD dwAction, va_list args) override;
  HWND GetDovecastTopWindow() override { return reinterpret_cast<HWND>(kTopWindowToken); }

  ZuDovecastBusinessLogicLib::IDovecastDialogEXESide* DialogEXESide() const { return m_pDialog; }
  // Hands an action to the EXE side now, or after the HandleAction that is running.
  void HandleAction(DWORD dwAction, DWORD dwPage);
  // The page whose controls the EXE side works on (that of the last action or initialisation).
  void SetCurrentPage(int page) { m_nPage = page; }
  // The credentials prompt (dialog 5) answers 0 when the credentials its steps tested were accepted.
  void SetCredentialsAccepted(bool bAccepted) {
    std::lock_guard<std::mutex> guard(m_stateLock);
    m_nCredentialsAccepted = bAccepted ? 1 : 0;
  }

 protected:
  bool SkipSteps(const Event& event) override;

 private:
  DWORD Raised(const char* pszName, DWORD dwAction, va_list args);
  void RunAction(DWORD dwAction, DWORD dwPage);
  // Action 76: draws the cover page the render items describe with the field values the argument points to,
  // and logs it; a script's answer other than 0 makes it write nothing.
  void RenderCoverPage(va_list args, bool bSkip);
  std::u16string RenderItem(int id);

  ZuDovecastBusinessLogicLib::IDovecastDialogEXESide* m_pDialog;
  std::mutex m_stateLock;
  bool m_bHasId = false;
  DWORD m_dwId = 0;
  bool m_bDialogOpen = false;
  bool m_bDialogClosed = false;
  int m_nDepth = 0;
  int m_nPage = -1;
  int m_nCredentialsAccepted = -1;  // -1: not tested in the running prompt
  std::deque<std::pair<DWORD, DWORD>> m_Deferred;
};

}  // namespace zu::sim::ui
