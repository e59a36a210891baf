// Wake-ups under load: many threads hand signals back and forth so that signals land while their waiter is between
// its last test of the objects and its sleep. Under the virtual clock the verdict needs no timing: time moves only
// when every registered thread is blocked, and in these hand-offs that happens only when a waiter sleeps through a
// signal (its wait then ends at its deadline). On the real clock the time-out only keeps such a waiter from hanging
// the test: a wait that lasts it is the lost wake-up.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/Utf.h"
#include "platform/kernel/Kernel.h"
#include "platform/testing/StressWorkers.h"

namespace {

constexpr DWORD kTimeOutMs = 30000;

std::u16string UniqueName(const std::u16string& base) {
  static std::atomic<int> next{0};
  return u"zu-stress-" + base + u"-" + zu::ToUtf16(std::to_string(next++));
}

HANDLE MakeEvent(bool manual, bool set, bool named) {
  return CreateEventW(nullptr, manual, set, named ? UniqueName(u"event").c_str() : nullptr);
}

HANDLE MakeSemaphore(bool named) {
  return CreateSemaphoreW(nullptr, 0, 0x7FFFFFFF, named ? UniqueName(u"semaphore").c_str() : nullptr);
}

// One direction of a hand-off. Both ends know the round, so they agree on which object carries its signal and on
// the result of a wait that caught it.
class Mailbox {
 public:
  virtual ~Mailbox() = default;
  virtual void Post(int round) = 0;
  virtual DWORD Wait(int round) = 0;
  virtual DWORD Expected(int /*round*/) { return WAIT_OBJECT_0; }
};

class Handles : public Mailbox {
 public:
  ~Handles() override {
    for (HANDLE h : m_handles) CloseHandle(h);
  }

 protected:
  DWORD WaitAny() { return WaitForMultipleObjects(Count(), m_handles.data(), FALSE, kTimeOutMs); }
  DWORD WaitAll() { return WaitForMultipleObjects(Count(), m_handles.data(), TRUE, kTimeOutMs); }
  DWORD Count() const { return static_cast<DWORD>(m_handles.size()); }
  std::vector<HANDLE> m_handles;
};

class EventBox : public Handles {
 public:
  explicit EventBox(bool named) { m_handles = {MakeEvent(false, false, named)}; }
  void Post(int) override { SetEvent(m_handles[0]); }
  DWORD Wait(int) override { return WaitForSingleObject(m_handles[0], kTimeOutMs); }
};

class SemaphoreBox : public Handles {
 public:
  explicit SemaphoreBox(bool named) { m_handles = {MakeSemaphore(named)}; }
  void Post(int) override { ReleaseSemaphore(m_handles[0], 1, nullptr); }
  DWORD Wait(int) override { return WaitForSingleObject(m_handles[0], kTimeOutMs); }
};

// A command receiver's wait: an auto-reset stop event before a command semaphore. The rounds alternate between
// them, so each index is woken in turn. `mixed` names only the semaphore.
class StopAndCommandBox : public Handles {
 public:
  StopAndCommandBox(bool named, bool mixed) {
    m_handles = {MakeEvent(false, false, named && !mixed), MakeSemaphore(named)};
  }
  void Post(int round) override {
    if (round % 2) SetEvent(m_handles[0]);
    else ReleaseSemaphore(m_handles[1], 1, nullptr);
  }
  DWORD Wait(int) override { return WaitAny(); }
  DWORD Expected(int round) override { return WAIT_OBJECT_0 + (round % 2 ? 0 : 1); }
};

// An auto-reset event beside a manual-reset event that stays set, in a wait-all.
class WaitAllBox : public Handles {
 public:
  explicit WaitAllBox(bool named) { m_handles = {MakeEvent(true, true, named), MakeEvent(false, false, named)}; }
  void Post(int) override { SetEvent(m_handles[1]); }
  DWORD Wait(int) override { return WaitAll(); }
};

// An event and a waitable outside the handle table that keeps no waiter count (as a message queue), announced
// through NotifyWaiters; the rounds alternate between them.
class OutsideBox : public Mailbox, public zu::kernel::Waitable {
 public:
  explicit OutsideBox(bool named) : m_event(MakeEvent(false, false, named)) {}
  ~OutsideBox() override { CloseHandle(m_event); }
  // Slow to answer no, as a message queue that looks through its timers: a post and its notification may fall
  // between this test and the wait's counting of itself.
  zu::kernel::WaitState Test() override {
    if (m_posted > 0) return zu::kernel::WaitState::Signalled;
    volatile int spin = 0;
    for (int i = 0; i < 200; ++i) spin = spin + 1;
    return zu::kernel::WaitState::NotSignalled;
  }
  void Acquire() override { --m_posted; }
  void Post(int round) override {
    if (round % 2) {
      SetEvent(m_event);
      return;
    }
    ++m_posted;
    zu::kernel::NotifyWaiters();
  }
  DWORD Wait(int) override {
    auto event = zu::kernel::LookupHandle(m_event);
    return zu::kernel::WaitForWaitables({event->AsWaitable(), this}, false, kTimeOutMs);
  }
  DWORD Expected(int round) override { return WAIT_OBJECT_0 + (round % 2 ? 0 : 1); }

 private:
  HANDLE m_event;
  std::atomic<int> m_posted{0};
};

using MakeBox = std::unique_ptr<Mailbox> (*)(bool named);

// A short spin of a length that varies with the round, so that signals land all over the partner's way from
// its last test into its sleep.
void Jitter(int round, int salt) {
  volatile int spin = 0;
  for (int i = (round * 7919 + salt * 104729) % 241; i > 0; --i) spin = spin + 1;
}

// The first round whose wait missed its signal (a wrong result, or one that lasted the whole time-out), else -1.
struct Outcome {
  int round = -1;
  DWORD result = 0;
};

bool Caught(Mailbox& box, int round, Outcome& out) {
  const ULONGLONG start = GetTickCount64();
  const DWORD r = box.Wait(round);
  if (r == box.Expected(round) && GetTickCount64() - start < kTimeOutMs) return true;
  out = Outcome{round, r};
  return false;
}

using zu::testing::RunWorkers;
using zu::testing::Worker;

// One end of a pair: the opener posts first, the answerer waits first. An end posts only once its partner has
// announced that it is entering the wait for that round, so the signal meets the wait on its way in.
struct End : Worker {
  void Run() override;
  Mailbox* out = nullptr;
  Mailbox* in = nullptr;
  End* partner = nullptr;
  bool opens = false;
  int rounds = 0;
  int salt = 0;
  std::atomic<int> entering{-1};
  Outcome lost;
};

void Send(End& e, int round) {
  while (e.partner->entering.load() < round && !e.partner->done.load()) std::this_thread::yield();
  Jitter(round, e.salt);
  e.out->Post(round);
}

bool Receive(End& e, int round) {
  e.entering.store(round);
  return Caught(*e.in, round, e.lost);
}

void End::Run() {
  for (int i = 0; i < rounds; ++i) {
    if (opens) Send(*this, i);
    if (!Receive(*this, i)) return;
    if (!opens) Send(*this, i);
  }
}

struct ClockCase {
  const char* name;
  bool virtualClock;
};
constexpr ClockCase kClocks[] = {{"real clock", false}, {"virtual clock", true}};

// Runs `pairs` pairs of threads, each pair handing signals back and forth through two mailboxes of one kind.
// A lone pair sees the signals that find no other waiter counted; several pairs load the shared wake-up.
void RunPairs(MakeBox make, bool named, bool virtualClock, int pairs, const std::string& what) {
  constexpr int kRounds = 1500;
  std::optional<zu::VirtualClock> clock;
  if (virtualClock) clock.emplace();
  const ULONGLONG start = GetTickCount64();
  std::vector<std::unique_ptr<Mailbox>> boxes;
  std::vector<End> ends(2 * pairs);
  std::vector<Worker*> workers;
  for (int i = 0; i < 2 * pairs; ++i) boxes.push_back(make(named));
  for (int i = 0; i < 2 * pairs; ++i) {
    End& e = ends[i];
    const bool opens = i % 2 == 0;
    // A pair's first box carries the opener's signals, its second the answers.
    e.out = boxes[i].get();
    e.in = boxes[opens ? i + 1 : i - 1].get();
    e.partner = &ends[opens ? i + 1 : i - 1];
    e.opens = opens;
    e.rounds = kRounds;
    e.salt = i;
    workers.push_back(&e);
  }
  RunWorkers(workers);
  for (size_t i = 0; i < ends.size(); ++i)
    EXPECT_EQ(ends[i].lost.round, -1) << what << ": thread " << i << " missed the signal of a round, wait result "
                                      << ends[i].lost.result;
  if (virtualClock) {
    EXPECT_EQ(GetTickCount64() - start, 0u) << what << ": a wait ran into its time-out";
  }
}

TEST(WaitStress, PairsOfThreadsHandingSignalsBackAndForthNeverLoseOne) {
  struct Case {
    const char* name;
    MakeBox make;
    bool namedOnly;  // the case mixes named and unnamed objects
  };
  const Case cases[] = {
      {"auto-reset event", [](bool n) -> std::unique_ptr<Mailbox> { return std::make_unique<EventBox>(n); }, false},
      {"semaphore", [](bool n) -> std::unique_ptr<Mailbox> { return std::make_unique<SemaphoreBox>(n); }, false},
      {"stop event and command semaphore, wait-any",
       [](bool n) -> std::unique_ptr<Mailbox> { return std::make_unique<StopAndCommandBox>(n, false); }, false},
      {"unnamed stop event and named command semaphore, wait-any",
       [](bool n) -> std::unique_ptr<Mailbox> { return std::make_unique<StopAndCommandBox>(n, true); }, true},
      {"wait-all beside a set event",
       [](bool n) -> std::unique_ptr<Mailbox> { return std::make_unique<WaitAllBox>(n); }, false},
      {"event and an outside waitable",
       [](bool n) -> std::unique_ptr<Mailbox> { return std::make_unique<OutsideBox>(n); }, false},
  };
  for (const ClockCase& clock : kClocks)
    for (const Case& c : cases)
      for (const bool named : {false, true})
        for (const int pairs : {1, 4}) {
          if (c.namedOnly && !named) continue;
          RunPairs(c.make, named, clock.virtualClock, pairs,
                   std::string(c.name) + (named ? ", named, " : ", unnamed, ") + std::to_string(pairs) +
                       " pair(s), " + clock.name);
        }
}

// Several receivers wait on one stop event and one command semaphore, as the command threads of several
// receivers would if they shared them; a producer releases one command at a time and waits for the answer.
// Each command must be taken exactly once, and the stop must then end every receiver.
struct Shared {
  HANDLE stop = nullptr;
  HANDLE commands = nullptr;
  HANDLE answers = nullptr;
  int rounds = 0;
  std::atomic<int> taken{0};
  Outcome producerLost;
};

struct Receiver : Worker {
  void Run() override {
    const HANDLE both[] = {shared->stop, shared->commands};
    for (;;) {
      last = WaitForMultipleObjects(2, both, FALSE, kTimeOutMs);
      if (last != WAIT_OBJECT_0 + 1) return;
      ++commands;
      ++shared->taken;
      ReleaseSemaphore(shared->answers, 1, nullptr);
    }
  }
  Shared* shared = nullptr;
  int commands = 0;
  DWORD last = 0;
};

class AnswerBox : public Mailbox {
 public:
  explicit AnswerBox(HANDLE h) : m_h(h) {}
  void Post(int) override {}
  DWORD Wait(int) override { return WaitForSingleObject(m_h, kTimeOutMs); }

 private:
  HANDLE m_h;
};

struct Producer : Worker {
  void Run() override {
    AnswerBox answers(shared->answers);
    for (int i = 0; i < shared->rounds; ++i) {
      Jitter(i, 3);
      ReleaseSemaphore(shared->commands, 1, nullptr);
      if (!Caught(answers, i, shared->producerLost)) break;
    }
    SetEvent(shared->stop);
  }
  Shared* shared = nullptr;
};

TEST(WaitStress, CommandsSharedByCompetingReceiversAreEachTakenOnceAndTheStopEndsThemAll) {
  constexpr int kReceivers = 6;
  constexpr int kRounds = 4000;
  for (const ClockCase& clock : kClocks) {
    for (const bool named : {false, true}) {
      const std::string what = std::string(named ? "named" : "unnamed") + ", " + clock.name;
      std::optional<zu::VirtualClock> virtualClock;
      if (clock.virtualClock) virtualClock.emplace();
      const ULONGLONG start = GetTickCount64();
      Shared shared;
      shared.stop = MakeEvent(true, false, named);
      shared.commands = MakeSemaphore(named);
      shared.answers = MakeSemaphore(false);
      shared.rounds = kRounds;
      std::vector<Receiver> receivers(kReceivers);
      Producer producer;
      producer.shared = &shared;
      std::vector<Worker*> workers{&producer};
      for (Receiver& r : receivers) {
        r.shared = &shared;
        workers.push_back(&r);
      }
      RunWorkers(workers);

      EXPECT_EQ(shared.producerLost.round, -1) << what << ": a command woke no receiver";
      EXPECT_EQ(shared.taken.load(), kRounds) << what;
      int sum = 0;
      for (size_t i = 0; i < receivers.size(); ++i) {
        sum += receivers[i].commands;
        EXPECT_EQ(receivers[i].last, WAIT_OBJECT_0) << what << ": receiver " << i << " did not end on the stop";
      }
      EXPECT_EQ(sum, kRounds) << what;
      EXPECT_EQ(WaitForSingleObject(shared.commands, 0), WAIT_TIMEOUT) << what << ": a command was left over";
      if (clock.virtualClock) {
        EXPECT_EQ(GetTickCount64() - start, 0u) << what << ": a wait ran into its time-out";
      }
      CloseHandle(shared.stop);
      CloseHandle(shared.commands);
      CloseHandle(shared.answers);
    }
  }
}

}  // namespace
