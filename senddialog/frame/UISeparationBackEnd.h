#pragma once
// The EXE side's half of the split between the send dialog's logic and its user-interface library: a UI
// colleague that also keeps the items of the page of the last action. Every action arrives through
// HandleAction; the raise operations push the changed items to the screen before they send an action back.
#include <cstdarg>
#include <map>

#include "foundation/businesslogic/UIColleague.h"
#include "foundation/uiseparation/Sync.h"
#include "foundation/uiseparation/UISeparationFrontEnd.h"

namespace ZuUISeparation {

class CUISeparationBackEnd : public ZuBusinessLogic::CUIColleague, public CSync {
 public:
  explicit CUISeparationBackEnd(ZuBusinessLogic::CMediator* pMediator) : CUIColleague(pMediator) {}
  ~CUISeparationBackEnd() override = default;

  virtual DWORD ProcessAction(DWORD dwAction) = 0;
  // Takes over the page's items and front end, then ProcessAction's result.
  virtual DWORD HandleAction(DWORD dwAction, DWORD dwPage, CSession* pSession);
  // Each first brings the changed items to the screen; nothing is sent when the library's object is no front
  // end. The result is the front end's, 0 when nothing was sent.
  virtual DWORD RaiseAction(DWORD dwAction, ...);
  virtual DWORD RaiseActionWithId(DWORD dwAction, DWORD dwId, ...);
  virtual DWORD RaiseActionWithIdEx(DWORD dwAction, DWORD dwId, ...);

  void SyncFrontEnds() { SyncItems(); }
  // The item takes the holder and destroys the one it had.
  static void SetDataHolder(CControl* pItem, CDataHolder* pHolder) { pItem->SetDataHolder(pHolder); }

  // The front end recorded for a page at its last action, null when none.
  IUISeparationFrontEnd* GetPageFrontEnd(INT nPage) const;
  // The library's object as front end; null when it offers none (found at the first raise).
  IUISeparationFrontEnd* GetMainFrontEnd();

 protected:
  DWORD Raise(bool bEx, bool bWithId, DWORD dwAction, DWORD dwId, va_list args);

  std::map<INT, IUISeparationFrontEnd*> m_PageFrontEnds;
  IUISeparationFrontEnd* m_pMainFrontEnd = nullptr;
  bool m_bMainFrontEndLooked = false;
};

}  // namespace ZuUISeparation
