#pragma once
// Holds an application's shell and mediator together: the shell is built first, on the mediator, and
// destroyed last.
#include "foundation/businesslogic/BusinessLogic.h"

namespace ZuBusinessLogic {

template <class M>
class CBusinessLogicFactory {
 public:
  CBusinessLogicFactory() : m_BusinessLogic(&m_Mediator) {}
  virtual ~CBusinessLogicFactory() = default;
  CBusinessLogicFactory(const CBusinessLogicFactory&) = delete;
  CBusinessLogicFactory& operator=(const CBusinessLogicFactory&) = delete;

  virtual CBusinessLogic* GetBusinessLogic() { return &m_BusinessLogic; }
  M& GetMediator() { return m_Mediator; }

 protected:
  CBusinessLogic m_BusinessLogic;
  M m_Mediator;
};

}  // namespace ZuBusinessLogic
