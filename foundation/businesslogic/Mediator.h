#pragma once
// The EXE side of an application: it owns the UI colleague, runs the application's logic on the caller's thread
// and, while the logic runs, the commands queued to it on a command thread of its own.
#include <exception>
#include <string>

#include "foundation/businesslogic/CommandReceiver.h"
#include "foundation/businesslogic/UIFeatures.h"
#include "foundation/utils/Progress.h"

namespace ZuBusinessLogic {

class CUIColleague;

class CMediator : public CCommandReceiver {
 public:
  // The colleague belongs to the derived mediator (CMediatorTemplate embeds it); null until that sets it.
  explicit CMediator(CUIColleague* pUIColleague = nullptr);
  ~CMediator() override;

  virtual DWORD LoadUI(const std::u16string& wsName, const std::u16string& wsDllPath, bool bThreaded) = 0;
  virtual DWORD Init() = 0;
  virtual DWORD Deinit() = 0;
  // The common start-up that each application's logic calls first: the user interface's BeginStartup (on
  // failure: EndStartup, Stop, and its result), then GetFeatures.
  virtual DWORD Main(ZuUtils::IProgress* pProgress);
  // The application's logic.
  virtual DWORD Main() = 0;
  // The whole life of the application; returns the logic's result (see Mediator.cpp for the failures).
  virtual DWORD Run(bool bThreaded);
  // Fills the features; the base adds none and returns 0.
  virtual DWORD GetFeatures(ZuUtils::IProgress* pProgress);
  virtual bool GetFlag();
  virtual void SetFlag(bool bFlag);
  // The text is not copied: it must outlive the mediator's use of it. Null: the process's command line.
  virtual LPCWSTR GetCommandLine();
  virtual void SetCommandLine(LPCWSTR pszCommandLine);

  CUIColleague* GetUIColleague() const { return m_pUIColleague; }
  const CUIFeatures& GetUIFeatures() const { return m_Features; }

 protected:
  static unsigned WINAPI CommandThreadStub(void* pThis);
  DWORD RunThreaded(std::exception_ptr& pThrown);
  DWORD RunInApartment(std::exception_ptr& pThrown);
  // The logic; an exception is kept for the caller, so that the run is wound down before it is reported.
  DWORD RunLogic(std::exception_ptr& pThrown);
  void WindDown();

  CUIColleague* m_pUIColleague;
  CUIFeatures m_Features;
  HANDLE m_hCommandThread = nullptr;
  bool m_bFlag = false;
  LPCWSTR m_pszCommandLine = nullptr;
};

}  // namespace ZuBusinessLogic
