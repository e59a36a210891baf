// A command thread's pump under load: it waits on a stop event and a command semaphore while taking posted
// messages, and each command or message reaches it just as it enters the wait. Under the virtual clock a wake-up
// that is lost shows without timing, as time that moved (it moves only when every thread is blocked); on the real
// clock the wait's time-out only keeps it from hanging the test.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel/Clock.h"
#include "platform/kernel/Sync.h"
#include "platform/kernel/Thread.h"
#include "platform/kernel/Time.h"
#include "platform/kernel/Wait.h"
#include "platform/testing/StressWorkers.h"
#include "platform/user/User.h"

namespace {

constexpr DWORD kTimeOutMs = 30000;
constexpr UINT kWork = WM_USER + 11;

using zu::testing::RunWorkers;
using zu::testing::Worker;

struct Pump : Worker {
  void Run() override;
  DWORD Wait();
  void Answer(int& count);

  HANDLE stop = nullptr;
  HANDLE commands = nullptr;
  HANDLE answers = nullptr;
  DWORD flags = 0;
  std::atomic<DWORD> threadId{0};
  std::atomic<int> entering{-1};  // the number of answers given when the pump last entered its wait
  int answered = 0;
  int commandsTaken = 0;
  int messagesTaken = 0;
  DWORD lostResult = 0;  // the result of a wait that missed its wake-up, else 0
};

DWORD Pump::Wait() {
  const HANDLE both[] = {stop, commands};
  entering = answered;
  const ULONGLONG start = GetTickCount64();
  const DWORD r = MsgWaitForMultipleObjectsEx(2, both, kTimeOutMs, QS_ALLINPUT, flags);
  return GetTickCount64() - start < kTimeOutMs ? r : WAIT_TIMEOUT;
}

void Pump::Answer(int& count) {
  ++count;
  ++answered;
  ReleaseSemaphore(answers, 1, nullptr);
}

void Pump::Run() {
  MSG msg;
  PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);  // makes the queue
  threadId = GetCurrentThreadId();
  for (;;) {
    const DWORD r = Wait();
    if (r == WAIT_OBJECT_0) return;
    if (r == WAIT_OBJECT_0 + 1) {
      Answer(commandsTaken);
    } else if (r == WAIT_OBJECT_0 + 2) {
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        if (msg.message == kWork) Answer(messagesTaken);
    } else {
      lostResult = r;
      return;
    }
  }
}

// Sends work to the pump, one item at a time: a command on even rounds, a posted message on odd ones. Half the
// items go once the pump is entering its wait for them, the others at once after the answer to the previous one,
// which the pump gives while it still drains its queue. Stops the pump at the end.
struct Feeder : Worker {
  void Run() override {
    for (int i = 0; i < rounds && lostRound < 0; ++i) {
      if ((i / 2) % 2)
        while (pump->entering.load() < i && !pump->done.load()) std::this_thread::yield();
      volatile int spin = 0;
      for (int k = (i * 7919) % 241; k > 0; --k) spin = spin + 1;
      if (i % 2) PostThreadMessageW(pump->threadId, kWork, static_cast<WPARAM>(i), 0);
      else ReleaseSemaphore(pump->commands, 1, nullptr);
      if (!Answered()) lostRound = i;
    }
    SetEvent(pump->stop);
  }
  // Looks for the answer without sleeping for a while first, so that the next item follows it closely.
  bool Answered() {
    for (int k = 0; k < 20000; ++k)
      if (WaitForSingleObject(pump->answers, 0) == WAIT_OBJECT_0) return true;
    const ULONGLONG start = GetTickCount64();
    return WaitForSingleObject(pump->answers, kTimeOutMs) == WAIT_OBJECT_0 && GetTickCount64() - start < kTimeOutMs;
  }
  Pump* pump = nullptr;
  int rounds = 0;
  int lostRound = -1;
};

TEST(MessageWaitStress, CommandsAndPostedMessagesThatArriveAsThePumpEntersItsWaitAreNeverMissed) {
  constexpr int kRounds = 3000;
  struct ClockCase {
    const char* name;
    bool virtualClock;
  } const clocks[] = {{"real clock", false}, {"virtual clock", true}};
  struct FlagCase {
    const char* name;
    DWORD flags;
  } const flagCases[] = {{"new input", 0}, {"any input", MWMO_INPUTAVAILABLE}};
  int serial = 0;
  for (const ClockCase& clock : clocks)
    for (const FlagCase& f : flagCases)
      for (const bool named : {false, true}) {
        const std::string what =
            std::string(f.name) + (named ? ", named objects, " : ", unnamed objects, ") + clock.name;
        std::optional<zu::VirtualClock> virtualClock;
        if (clock.virtualClock) virtualClock.emplace();
        const ULONGLONG start = GetTickCount64();
        const std::u16string base = u"zu-pump-stress-" + std::u16string(1, static_cast<char16_t>(u'a' + serial++));
        Pump pump;
        pump.stop = CreateEventW(nullptr, FALSE, FALSE, named ? (base + u"-stop").c_str() : nullptr);
        pump.commands = CreateSemaphoreW(nullptr, 0, 0x7FFFFFFF, named ? (base + u"-commands").c_str() : nullptr);
        pump.answers = CreateSemaphoreW(nullptr, 0, 0x7FFFFFFF, nullptr);
        pump.flags = f.flags;
        Feeder feeder;
        feeder.pump = &pump;
        feeder.rounds = kRounds;
        RunWorkers({&pump, &feeder});

        EXPECT_EQ(feeder.lostRound, -1) << what << ": an item woke no pump";
        EXPECT_EQ(pump.lostResult, 0u) << what << ": the pump's wait missed its wake-up";
        EXPECT_EQ(pump.commandsTaken, kRounds / 2) << what;
        EXPECT_EQ(pump.messagesTaken, kRounds / 2) << what;
        if (clock.virtualClock) {
          EXPECT_EQ(GetTickCount64() - start, 0u) << what << ": a wait ran into its time-out";
        }
        CloseHandle(pump.stop);
        CloseHandle(pump.commands);
        CloseHandle(pump.answers);
      }
}

}  // namespace
