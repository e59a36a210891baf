#pragma once
// The send dialog's shell and mediator, held together for one run on the launcher's stack.
#include "foundation/businesslogic/BusinessLogicFactory.h"
#include "senddialog/mediator/DovecastDialogMediator.h"

namespace ZuDovecastBusinessLogicLib {

class CDovecastDialogBusinessLogicFactory : public ZuBusinessLogic::CBusinessLogicFactory<CDovecastDialogMediator> {
 public:
  ~CDovecastDialogBusinessLogicFactory() override = default;
};

}  // namespace ZuDovecastBusinessLogicLib
