#include "platform/kernel/Clock.h"

#include <algorithm>
#include <atomic>
#include <ctime>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "platform/kernel/KernelInternal.h"
#include "platform/kernel/RootSegment.h"

namespace zu {
namespace {

using kernel::detail::kNoDeadline;

constexpr std::int64_t kPollNs = 5'000'000;

struct VirtualState;

struct ThreadRecord {
  VirtualState* clock = nullptr;
  bool blocked = false;
  std::int64_t deadline = kNoDeadline;
};

struct VirtualState {
  std::mutex lock;
  std::atomic<std::int64_t> now{0};
  std::int64_t monoAtInstall = 0;
  std::atomic<std::int64_t> wallAtInstall{0};  // moved by SetWallTime while others read it
  std::vector<std::shared_ptr<ThreadRecord>> threads;
  size_t blocked = 0;
  // Socket transfers in flight, and the real time up to which virtual time has followed the real clock for them.
  std::atomic<int> socketIo{0};
  std::int64_t realMark = 0;
};

// A removed clock is never freed (a thread that was not registered may still look at it while it wakes); the
// removed ones stay reachable here.
std::atomic<VirtualState*> g_virtual{nullptr};
std::mutex g_installLock;
std::vector<std::unique_ptr<VirtualState>>* g_retired = new std::vector<std::unique_ptr<VirtualState>>;
thread_local std::shared_ptr<ThreadRecord> t_record;

std::int64_t RealNs(clockid_t id) {
  timespec ts{};
  clock_gettime(id, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

void Unblock(VirtualState& v, ThreadRecord& r) {
  if (!r.blocked) return;
  r.blocked = false;
  --v.blocked;
}

// Releases the threads whose deadline has come; wakes everyone to re-test. Under v.lock.
void ReleaseDue(VirtualState& v) {
  std::int64_t now = v.now.load();
  for (auto& r : v.threads)
    if (r->blocked && r->deadline <= now) Unblock(v, *r);
  kernel::detail::BumpGeneration();
}

// While socket transfers are in flight, virtual time moves on by the real time that passed. Under v.lock.
void FollowRealTime(VirtualState& v) {
  if (v.socketIo.load() == 0) return;
  const std::int64_t real = RealNs(CLOCK_MONOTONIC);
  const std::int64_t passed = real - v.realMark;
  v.realMark = real;
  if (passed <= 0) return;
  v.now.fetch_add(passed);
  ReleaseDue(v);
}

// When every registered thread waits and no socket transfer is in flight, time jumps to the earliest deadline.
// Under v.lock.
void MaybeAdvance(VirtualState& v) {
  if (v.threads.empty() || v.blocked != v.threads.size()) return;
  if (v.socketIo.load() > 0) return;
  std::int64_t earliest = kNoDeadline;
  for (auto& r : v.threads) earliest = std::min(earliest, r->deadline);
  if (earliest == kNoDeadline) return;  // all wait for ever: a deadlock, as it would be on Windows
  if (earliest > v.now.load()) v.now.store(earliest);
  ReleaseDue(v);
}

void Register(VirtualState& v, const std::shared_ptr<ThreadRecord>& r) {
  r->clock = &v;
  if (std::find(v.threads.begin(), v.threads.end(), r) == v.threads.end()) v.threads.push_back(r);
}

void Unregister(VirtualState& v, const std::shared_ptr<ThreadRecord>& r) {
  Unblock(v, *r);
  v.threads.erase(std::remove(v.threads.begin(), v.threads.end(), r), v.threads.end());
  r->clock = nullptr;
  MaybeAdvance(v);
}

}  // namespace

namespace {

std::int64_t VirtualNow(VirtualState& v) {
  if (v.socketIo.load() > 0) {
    std::lock_guard<std::mutex> g(v.lock);
    FollowRealTime(v);
  }
  return v.now.load();
}

}  // namespace

std::int64_t MonotonicNs() {
  if (VirtualState* v = g_virtual.load()) return VirtualNow(*v);
  return RealNs(CLOCK_MONOTONIC);
}

std::int64_t WallNs() {
  if (VirtualState* v = g_virtual.load()) return v->wallAtInstall + (VirtualNow(*v) - v->monoAtInstall);
  return RealNs(CLOCK_REALTIME);
}

VirtualClock::VirtualClock() {
  std::lock_guard<std::mutex> g(g_installLock);
  if (g_virtual.load()) throw std::logic_error("a virtual clock is already installed");
  auto* v = new VirtualState;
  v->monoAtInstall = RealNs(CLOCK_MONOTONIC);
  v->wallAtInstall = RealNs(CLOCK_REALTIME);
  v->now.store(v->monoAtInstall);
  g_virtual.store(v);
  RegisterThread();
}

VirtualClock::~VirtualClock() {
  std::lock_guard<std::mutex> g(g_installLock);
  VirtualState* v = g_virtual.exchange(nullptr);
  if (!v) return;
  g_retired->emplace_back(v);
  std::lock_guard<std::mutex> lg(v->lock);
  for (auto& r : v->threads) {
    r->blocked = false;
    r->clock = nullptr;
  }
  v->threads.clear();
  v->blocked = 0;
  kernel::detail::BumpGeneration();
}

void VirtualClock::RegisterThread() {
  VirtualState* v = g_virtual.load();
  if (!v) return;
  if (!t_record) t_record = std::make_shared<ThreadRecord>();
  std::lock_guard<std::mutex> g(v->lock);
  Register(*v, t_record);
}

void VirtualClock::UnregisterThread() {
  VirtualState* v = g_virtual.load();
  if (!v || !t_record || t_record->clock != v) return;
  std::lock_guard<std::mutex> g(v->lock);
  Unregister(*v, t_record);
}

bool VirtualClock::Installed() { return g_virtual.load() != nullptr; }

void VirtualClock::SetWallTime(std::int64_t unixNs) {
  VirtualState* v = g_virtual.load();
  if (!v) return;
  std::lock_guard<std::mutex> g(v->lock);
  v->wallAtInstall = unixNs - (v->now.load() - v->monoAtInstall);
}

void VirtualClock::Advance(std::uint64_t milliseconds) {
  VirtualState* v = g_virtual.load();
  if (!v) return;
  std::lock_guard<std::mutex> g(v->lock);
  v->now.fetch_add(static_cast<std::int64_t>(milliseconds) * 1000000);
  ReleaseDue(*v);
}

namespace kernel::detail {

std::int64_t DeadlineAfter(DWORD milliseconds) {
  if (milliseconds == INFINITE) return kNoDeadline;
  return MonotonicNs() + static_cast<std::int64_t>(milliseconds) * 1000000;
}

std::uint32_t Generation() { return Segment().generation.load(std::memory_order_seq_cst); }

void BlockUntil(std::uint32_t seen, std::int64_t deadline, bool poll) {
  VirtualState* v = g_virtual.load();
  if (!v) {
    std::int64_t until = deadline == kNoDeadline ? -1 : deadline;
    if (poll) {
      const std::int64_t pollEnd = MonotonicNs() + kPollNs;
      if (until < 0 || until > pollEnd) until = pollEnd;
    }
    FutexWaitUntil(seen, until);
    return;
  }
  std::shared_ptr<ThreadRecord> r = t_record;
  if (poll || !r || r->clock != v) {
    // Not counted: sleeps until a signal or a jump of time bumps the generation (or the poll interval ends).
    FutexWait(seen, poll ? kPollNs : -1);
    return;
  }
  std::int64_t timeout = -1;
  {
    std::lock_guard<std::mutex> g(v->lock);
    if (Generation() != seen) return;  // a signal came after the caller tested: test again
    r->blocked = true;
    r->deadline = deadline;
    ++v->blocked;
    MaybeAdvance(*v);
    // Time follows the real clock while a socket transfer is in flight: the deadline comes in real time.
    FollowRealTime(*v);
    if (v->socketIo.load() > 0 && deadline != kNoDeadline)
      timeout = std::max<std::int64_t>(0, deadline - v->now.load());
  }
  FutexWait(seen, timeout);
  std::lock_guard<std::mutex> g(v->lock);
  if (r->clock == v) Unblock(*v, *r);
}

void SignalWaiters() {
  // Nobody in a wait: no sleeper to wake, and none counted as blocked that a signal could release.
  if (!HasWaiters()) return;
  VirtualState* v = g_virtual.load();
  if (!v) {
    BumpGeneration();
    return;
  }
  // Bump and release under the clock's lock: a thread that blocks later has seen the new generation, so it
  // is rightly counted as blocked; one that blocked before is counted as running until it has re-tested.
  std::lock_guard<std::mutex> g(v->lock);
  BumpGeneration();
  for (auto& r : v->threads) r->blocked = false;
  v->blocked = 0;
}

std::shared_ptr<void> PrepareThreadRegistration() {
  VirtualState* v = g_virtual.load();
  if (!v) return nullptr;
  auto r = std::make_shared<ThreadRecord>();
  std::lock_guard<std::mutex> g(v->lock);
  Register(*v, r);
  return r;
}

void AdoptThreadRegistration(std::shared_ptr<void> registration) {
  if (registration) t_record = std::static_pointer_cast<ThreadRecord>(registration);
}

void ReleaseThreadRegistration(const std::shared_ptr<void>& registration) {
  if (!registration) return;
  auto r = std::static_pointer_cast<ThreadRecord>(registration);
  VirtualState* v = r->clock;
  if (!v || v != g_virtual.load()) return;
  std::lock_guard<std::mutex> g(v->lock);
  Unregister(*v, r);
}

}  // namespace kernel::detail

namespace {

struct SocketHold {
  VirtualState* clock;
  ~SocketHold() {
    std::lock_guard<std::mutex> g(clock->lock);
    FollowRealTime(*clock);
    if (clock->socketIo.fetch_sub(1) == 1 && clock == g_virtual.load()) MaybeAdvance(*clock);
  }
};

}  // namespace

std::shared_ptr<void> HoldClockForSocketIo() {
  VirtualState* v = g_virtual.load();
  if (!v) return nullptr;
  std::lock_guard<std::mutex> g(v->lock);
  auto hold = std::make_shared<SocketHold>();
  hold->clock = v;
  if (v->socketIo.fetch_add(1) == 0) {
    v->realMark = RealNs(CLOCK_MONOTONIC);
    // Sleepers that blocked before wait without a bound: they wait again, for their deadlines in real time.
    kernel::detail::BumpGeneration();
  }
  return hold;
}

}  // namespace zu
