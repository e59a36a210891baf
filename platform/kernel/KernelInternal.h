#pragma once
// Internal: what the files of the kernel library share.
#include <cstdint>
#include <memory>

#include "platform/kernel/Handle.h"

namespace zu::kernel::detail {

// The calling thread's own thread object (made on first use for threads the layer did not start).
std::shared_ptr<KernelObject> CurrentThreadObject();

// Deadlines are absolute nanoseconds on MonotonicNs(); kNoDeadline waits without limit.
constexpr std::int64_t kNoDeadline = INT64_MAX;
std::int64_t DeadlineAfter(DWORD milliseconds);

// Sleeps until the generation word leaves `seen`, the deadline passes or, with `poll`, a few milliseconds pass.
// Under the virtual clock the thread counts as blocked meanwhile (unless it polls).
void BlockUntil(std::uint32_t seen, std::int64_t deadline, bool poll);
// The current value of the generation word, read before a waiter tests its objects.
std::uint32_t Generation();
// Bumps the generation word, waking every waiter of the root; under the virtual clock every blocked thread
// then counts as running until it has re-tested its objects.
void SignalWaiters();

// Virtual-clock registration of a thread that CreateThread starts: made (and counted) by the creator so that
// time cannot jump before the new thread runs, adopted by the new thread, dropped at its exit.
std::shared_ptr<void> PrepareThreadRegistration();
void AdoptThreadRegistration(std::shared_ptr<void> registration);
// Drops a registration whose thread never started.
void ReleaseThreadRegistration(const std::shared_ptr<void>& registration);

// Abandons the mutexes the calling thread still owns (at its exit) and wakes their waiters.
void AbandonOwnedMutexes();

}  // namespace zu::kernel::detail
