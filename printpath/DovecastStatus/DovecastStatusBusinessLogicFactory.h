#pragma once
// The status monitor's shell and mediator, held together.
#include "foundation/businesslogic/BusinessLogicFactory.h"
#include "printpath/DovecastStatus/DovecastStatusMediator.h"

namespace ZuDovecastStatus {

class CDovecastStatusBusinessLogicFactory : public ZuBusinessLogic::CBusinessLogicFactory<CDovecastStatusMediator> {
 public:
  ~CDovecastStatusBusinessLogicFactory() override = default;
};

}  // namespace ZuDovecastStatus
