#pragma once
// A command receiver: commands queued from any thread run on the receiver's thread, in order, one per call of
// WaitAndProcess. The wait pumps the thread's window messages, so the thread may own windows and objects of a
// single-threaded apartment.
#include <deque>

#include "foundation/businesslogic/Command.h"
#include "platform/kernel/CriticalSection.h"

namespace ZuBusinessLogic {

class CCommandReceiver {
 public:
  CCommandReceiver();
  // Uninitialises and deletes every command still queued.
  virtual ~CCommandReceiver();
  CCommandReceiver(const CCommandReceiver&) = delete;
  CCommandReceiver& operator=(const CCommandReceiver&) = delete;

  // Takes the command over; returns 0. Once a stop has been handled the command is deleted at once, unexecuted.
  // A null command is skipped by the receiver.
  virtual DWORD Queue(CCommand* pCommand);
  // Runs one command (0), or deletes every queued command unexecuted after a stop (1223, and 1223 on every later
  // call). 1 when woken with an empty queue, 574 when the command threw (it is deleted all the same), the wait's
  // 0xFFFFFFFF when the wait fails.
  virtual DWORD WaitAndProcess();
  virtual void Stop();
  // Creates the semaphore and the stop event; 0 or the Windows error.
  virtual DWORD Initialize();
  // Closes the stop event and the semaphore; 0.
  virtual DWORD UnInitialize();

 protected:
  // Stop event and semaphore in the order of the wait.
  HANDLE StopEvent() const { return m_hStopEvent; }
  // Deletes every queued command, unexecuted, and closes the stop event (under the queue lock, so that a
  // command queued meanwhile is either drained or deleted by Queue).
  void Drain();
  // Runs the first queued command; 1 for an empty queue.
  DWORD ProcessFirst();
  void DispatchMessages();

  CRITICAL_SECTION m_csQueue;
  CRITICAL_SECTION m_csProcessing;
  std::deque<CCommand*> m_Queue;
  HANDLE m_hSemaphore = nullptr;
  HANDLE m_hStopEvent = nullptr;
};

}  // namespace ZuBusinessLogic
