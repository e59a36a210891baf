#pragma once
// The one clock that GetTickCount, Sleep, every timed wait and the wall time (GetSystemTime …) run on. Real by
// default; a test installs a VirtualClock so that waits of minutes pass in microseconds, deterministically.
#include <cstdint>
#include <memory>

#include "platform/base/Export.h"

namespace zu {

// Nanoseconds on the layer's monotonic clock (since boot on the real clock).
ZU_API std::int64_t MonotonicNs();
// Nanoseconds since 1970-01-01 UTC on the layer's wall clock; moves with the virtual clock when one is installed.
ZU_API std::int64_t WallNs();

// While an object of this class lives, time stands still and advances only when every registered thread is
// blocked in a layer wait or sleep (a wait with a time-out or a Sleep); it then jumps to the earliest deadline
// among them. A signal that a waiting thread may see (SetEvent, ReleaseMutex, a thread's exit … while a wait is
// counted on the object or, for other kinds, anywhere in the root) counts every blocked thread as running again
// until it has re-tested its objects, so a thread that is about to be released is never timed out by a jump.
// Threads that CreateThread/_beginthreadex start while it is installed register themselves and unregister at
// their exit; the constructing thread is registered. Other threads (std::thread) do not hold time back.
// A socket transfer in flight (HoldClockForSocketIo) counts as a running thread, and while one is in flight time
// follows the real clock: a peer answers, and a silent one times out, in real time, never skipped by a jump.
// One at a time per process; construct before starting the threads of the test, destroy after joining them.
class ZU_API VirtualClock {
 public:
  VirtualClock();
  ~VirtualClock();
  VirtualClock(const VirtualClock&) = delete;
  VirtualClock& operator=(const VirtualClock&) = delete;

  // Registers or unregisters the calling thread (idempotent).
  static void RegisterThread();
  static void UnregisterThread();
  static bool Installed();

  // Moves time forward at once (waits whose deadline passes time out).
  void Advance(std::uint64_t milliseconds);
  // The wall clock reads this time now (nanoseconds since 1970-01-01 UTC) and moves on with the virtual time;
  // waits and tick counts are not touched.
  void SetWallTime(std::int64_t unixNs);
};

// Held by the socket layer for each transfer (and connect) in flight, and by a test's thread outside the clock
// while it holds what a counted thread may wait for; null without a virtual clock. Dropping the last reference
// ends the hold, on any thread.
ZU_API std::shared_ptr<void> HoldClockForSocketIo();

}  // namespace zu
