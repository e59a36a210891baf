#pragma once
// A control of a page as the EXE side sees it. The user-interface library creates one per control and keeps
// it alive while the EXE side handles an action for its page. Header-only, for the same reason as CDataHolder.
#include "foundation/uiseparation/DataHolder.h"

namespace ZuUISeparation {

// Flag 9: the EXE side changed the value and the user-interface side has not taken it over yet.
constexpr INT kControlFlagChanged = 9;
// Flag 5: the control is enabled (1) or disabled (0).
constexpr INT kControlFlagEnabled = 5;

class CControl {
 public:
  CControl() = default;
  virtual ~CControl() { delete m_pDataHolder; }
  CControl(const CControl&) = delete;
  CControl& operator=(const CControl&) = delete;

  virtual INT GetControlId() const = 0;
  // Called by the synchronisation on a changed control, before Repaint: take over the new holder.
  virtual void ApplyData() = 0;
  // Greater than 0 when the flag is set.
  virtual INT GetProperty(INT nFlag) = 0;
  virtual void SetProperty(INT nFlag, INT nValue) = 0;
  // Called by the synchronisation after ApplyData: bring the new state to the screen.
  virtual void Repaint() = 0;

  // The holder the EXE side gave the control; it belongs to the control.
  CDataHolder* GetDataHolder() const { return m_pDataHolder; }
  // Takes the holder over and deletes the previous one.
  void SetDataHolder(CDataHolder* pDataHolder) {
    if (pDataHolder == m_pDataHolder) return;
    delete m_pDataHolder;
    m_pDataHolder = pDataHolder;
  }
  // What the user entered or chose (data 0: the text or the chosen title; data 1: the keys of checked rows).
  CDataHolder& GetInput() { return m_Input; }
  const CDataHolder& GetInput() const { return m_Input; }

 protected:
  CDataHolder* m_pDataHolder = nullptr;
  CDataHolder m_Input;
};

}  // namespace ZuUISeparation
