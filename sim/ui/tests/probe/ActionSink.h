#pragma once
// The action entry of the tests' EXE side, as the probe library reaches it by a cast of its IEXESide.
#include "foundation/uiseparation/Session.h"

namespace zu::sim::ui::testing {

class IActionSink {
 public:
  virtual ~IActionSink() = default;
  virtual DWORD HandleAction(DWORD dwAction, DWORD dwPage, ZuUISeparation::CSession* pSession) = 0;
};

}  // namespace zu::sim::ui::testing
