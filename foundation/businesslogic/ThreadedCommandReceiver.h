#pragma once
// A command receiver with a thread of its own (a single-threaded apartment) that runs its commands.
#include "foundation/businesslogic/CommandReceiver.h"

namespace ZuBusinessLogic {

class CThreadedCommandReceiver : public CCommandReceiver {
 public:
  CThreadedCommandReceiver() = default;
  // Stops and joins the thread when it still runs.
  ~CThreadedCommandReceiver() override;

  // The base's handles, then the receiver thread; 0 or the Windows error.
  DWORD Initialize() override;
  // True: the thread sleeps 50 ms and polls for a stop instead of waiting for a command.
  virtual bool OnIdle() = 0;
  // Stops the thread, waits for it, then closes the base's handles; returns the wait's result.
  DWORD UnInitialize() override;
  virtual DWORD TargetReceiverThread();

 protected:
  static unsigned WINAPI TargetReceiverThreadStub(void* pThis);

  HANDLE m_hThread = nullptr;
};

}  // namespace ZuBusinessLogic
