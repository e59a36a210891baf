#pragma once
// The shell through which a launcher drives an application's mediator.
#include <string>

#include "platform/base/WinError.h"

namespace ZuBusinessLogic {

class CMediator;

class CBusinessLogic {
 public:
  // The mediator is not owned.
  explicit CBusinessLogic(CMediator* pMediator) : m_pMediator(pMediator) {}
  virtual ~CBusinessLogic() = default;
  CBusinessLogic(const CBusinessLogic&) = delete;
  CBusinessLogic& operator=(const CBusinessLogic&) = delete;

  // Each forwards to the mediator and returns its result; 87 without a mediator.
  virtual DWORD LoadUI(const std::u16string& wsName, const std::u16string& wsDllPath, bool bThreaded);
  virtual DWORD Init();
  virtual DWORD Run(bool bThreaded);
  // The mediator's Deinit; always 0.
  virtual DWORD DeInit();
  virtual void SetFlag(bool bFlag);
  // Not copied: the text must live as long as the mediator uses it.
  virtual void SetCommandLine(LPCWSTR pszCommandLine);

 private:
  CMediator* m_pMediator;
};

}  // namespace ZuBusinessLogic
