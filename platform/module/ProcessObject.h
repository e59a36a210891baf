#pragma once
// Internal: the kernel object behind a process handle (and the main-thread handle CreateProcessW gives).
#include <sys/types.h>

#include <atomic>
#include <memory>
#include <mutex>

#include "platform/kernel/Handle.h"

namespace zu::module::detail {

struct ProcessState {
  pid_t pid = 0;
  bool child = false;  // started here: a watcher thread reaps it and records its exit code
  bool self = false;   // this process
  int pidfd = -1;      // another process: follows it without being fooled by a reused pid
  std::mutex lock;     // guards the fields below and every signal sent, so no signal reaches a reused pid
  std::atomic<bool> exited{false};
  DWORD exitCode = 259;
  bool terminating = false;
  DWORD terminateCode = 0;

  ~ProcessState();
  // True once the process is gone (polls a process that is not a child).
  bool HasExited();
};

class ProcessObject : public kernel::KernelObject, public kernel::Waitable {
 public:
  ProcessObject(std::shared_ptr<ProcessState> state, kernel::ObjectKind kind)
      : KernelObject(kind), m_state(std::move(state)) {}
  kernel::Waitable* AsWaitable() override { return this; }
  kernel::WaitState Test() override;
  // The exit happens outside the layer; the watcher notifies, and polling covers the rest.
  bool NeedsPolling() override { return !m_state->exited; }
  const std::shared_ptr<ProcessState>& State() const { return m_state; }

 private:
  std::shared_ptr<ProcessState> m_state;
};

// The process behind a handle (GetCurrentProcess() included), or null with ERROR_INVALID_HANDLE.
std::shared_ptr<ProcessState> ProcessFromHandle(HANDLE process);

}  // namespace zu::module::detail
