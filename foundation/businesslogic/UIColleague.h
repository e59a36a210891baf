#pragma once
// The EXE side's end of the split between an application's logic and its user-interface library: loads the
// library, exchanges IEXESide and IUISide with it, forwards calls and progress to it, and runs the commands
// queued to it on a receiver thread (a single-threaded apartment).
#include <atomic>
#include <cstdarg>
#include <string>

#include "foundation/businesslogic/EXESide.h"
#include "foundation/businesslogic/ProgressLifeTime.h"
#include "foundation/businesslogic/ThreadedCommandReceiver.h"
#include "foundation/businesslogic/UISide.h"
#include "foundation/utils/Progress.h"

namespace ZuBusinessLogic {

class CMediator;

class CUIColleague : public CThreadedCommandReceiver,
                     public IEXESide,
                     public ZuUtils::CProgress,
                     public IProgressLifeTime {
 public:
  explicit CUIColleague(CMediator* pMediator);
  ~CUIColleague() override;

  using CThreadedCommandReceiver::Initialize;

  // Ends a start-up that is still pending; false, so that the receiver goes on to wait for commands.
  bool OnIdle() override;
  // 0, or the Windows error of the load, of the lookup of an export, or of Initialize. A library loaded before
  // is unloaded first.
  virtual DWORD LoadUI(const std::u16string& wsName, const std::u16string& wsDllPath, bool bThreaded);
  // Stops the receiver thread, destroys the UI side, frees the library. Safe to call again.
  virtual void UnloadUI();
  virtual IUISide* GetUISide();
  virtual CMediator* GetMediator();
  // Every forwarding call gives 487 (ERROR_INVALID_ADDRESS) while no UI side is loaded.
  virtual DWORD BeginStartup();
  virtual DWORD EndStartup();
  virtual DWORD CallUI(const IUIFeatures* pFeatures, DWORD dwId, ...);
  virtual DWORD CallUIV(const IUIFeatures* pFeatures, DWORD dwId, va_list args);
  virtual DWORD NotifyUI(DWORD dwAction, ...);
  // Threaded: starts the receiver thread. Not threaded: commands queued to the colleague never run.
  virtual DWORD Initialize(bool bThreaded);

  // IEXESide.
  const std::u16string& GetName() override;
  const std::u16string& GetAppName() override;

  // IProgress: the UI side's answer; true (continue) without a UI side.
  bool OnProgress(double dPercent, DWORD dwMessageId, va_list args) override;

  // IProgressLifeTime.
  void BeginProgress(ULONG_PTR owner, DWORD dwValue) override;
  void EndProgress(ULONG_PTR owner) override;

  bool IsInitialized() const { return m_bInitialized; }
  bool IsStartupPending() const { return m_bStartupPending; }
  HMODULE GetModule() const { return m_hModule; }

 protected:
  CMediator* m_pMediator;
  HMODULE m_hModule = nullptr;
  std::u16string m_wsName;
  std::u16string m_wsAppName;
  IUISide* m_pUISide = nullptr;
  PFN_CreateUIInstance m_pfnCreate = nullptr;
  PFN_DestroyUIInstance m_pfnDestroy = nullptr;
  bool m_bInitialized = false;
  // Read by the receiver thread while the logic's thread begins and ends start-ups.
  std::atomic<bool> m_bStartupPending{true};
  std::atomic<ULONG_PTR> m_ProgressOwner{0};
  bool m_bThreaded = true;

 private:
  void ReadAppName();
};

}  // namespace ZuBusinessLogic
