#pragma once
// The mediator base of an application: it embeds the application's UI colleague C, built on the mediator.
#include <string>

#include "foundation/businesslogic/Mediator.h"

namespace ZuBusinessLogic {

// C derives from CUIColleague and is constructed with the mediator (as CMediator*); M is the application's
// mediator.
template <class C, class M>
class CMediatorTemplate : public CMediator {
 public:
  CMediatorTemplate() : m_UIColleague(this) { m_pUIColleague = &m_UIColleague; }

  DWORD LoadUI(const std::u16string& wsName, const std::u16string& wsDllPath, bool bThreaded) override {
    m_wsName = wsName;
    return m_UIColleague.LoadUI(wsName, wsDllPath, bThreaded);
  }

  C& GetColleague() { return m_UIColleague; }
  const std::u16string& GetName() const { return m_wsName; }

 protected:
  C m_UIColleague;
  std::u16string m_wsName;
};

}  // namespace ZuBusinessLogic
