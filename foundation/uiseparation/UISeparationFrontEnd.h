#pragma once
// The two ends of the action traffic between an EXE side and its user-interface library. Header-only: the library
// implements the front end and calls the back end without linking us.
#include <cstdarg>

#include "foundation/businesslogic/EXESide.h"
#include "foundation/uiseparation/Session.h"

namespace ZuUISeparation {

// The user-interface library's object that receives the actions the EXE side raises.
class IUISeparationFrontEnd {
 public:
  // The library's own identifier (page or item) that the next action is for.
  virtual void SetActionId(DWORD dwId) = 0;
  virtual DWORD Action(DWORD dwAction, va_list args) = 0;
  virtual DWORD ActionEx(DWORD dwAction, va_list args) = 0;

 protected:
  // Destroyed through the library's own object only.
  ~IUISeparationFrontEnd() = default;
};

// What the library calls for every user action: the action, the page it happened on and the library's session.
class IUISeparationBackEnd : public ZuBusinessLogic::IEXESide {
 public:
  ~IUISeparationBackEnd() override = default;
  virtual DWORD HandleAction(DWORD dwAction, DWORD dwPage, CSession* pSession) = 0;
};

}  // namespace ZuUISeparation
