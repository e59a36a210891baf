#pragma once
// Threads of a stress test, started through CreateThread so that a virtual clock counts them.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/kernel/Clock.h"
#include "platform/kernel/Thread.h"
#include "platform/kernel/Wait.h"

namespace zu::testing {

struct Worker {
  virtual ~Worker() = default;
  virtual void Run() = 0;
  std::atomic<bool> done{false};
};

inline DWORD WINAPI RunWorker(LPVOID p) {
  auto* w = static_cast<Worker*>(p);
  w->Run();
  w->done = true;
  return 0;
}

// Runs the workers to their end. The test's thread joins them without a wait of the layer: a thread in one counts
// as a waiter of the root, and with one always counted no signal would take the path that finds nobody waiting.
// Under a virtual clock it leaves the clock once all have started, so that it does not hold time back.
inline void RunWorkers(const std::vector<Worker*>& workers) {
  std::vector<HANDLE> threads;
  for (Worker* w : workers) {
    HANDLE t = CreateThread(nullptr, 0, &RunWorker, w, 0, nullptr);
    ASSERT_NE(t, nullptr);
    threads.push_back(t);
  }
  zu::VirtualClock::UnregisterThread();
  for (Worker* w : workers)
    while (!w->done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(WaitForMultipleObjects(static_cast<DWORD>(threads.size()), threads.data(), TRUE, INFINITE),
            WAIT_OBJECT_0);
  for (HANDLE t : threads) CloseHandle(t);
}

}  // namespace zu::testing
