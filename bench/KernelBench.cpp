// The kernel's common paths and tracing that is switched off: an uncontended mutex wait and release (unnamed and
// named, also beside a thread that waits on something else, and four threads sharing one named mutex), an event
// ping-pong between two threads, a critical section, and a traced call (entry and exit) with no log
// configuration and with one that leaves everything off, on one and on four threads. The process runs below a
// root of its own, removed at the end.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "foundation/logging/Logging.h"
#include "foundation/logging/LogSettings.h"
#include "platform/kernel/Kernel.h"
#include "platform/registry/Registry.h"

namespace {

std::string MakeRoot() {
  std::string base = std::filesystem::temp_directory_path().string() + "/zu-bench-XXXXXX";
  if (!mkdtemp(base.data())) return {};
  setenv("ZU_ROOT", base.c_str(), 1);
  return base;
}

void MutexWaitRelease(benchmark::State& state, HANDLE hMutex) {
  for (auto _ : state) {
    if (WaitForSingleObject(hMutex, INFINITE) != WAIT_OBJECT_0 || !ReleaseMutex(hMutex)) {
      state.SkipWithError("mutex wait or release failed");
      break;
    }
  }
}

void BM_UnnamedMutex(benchmark::State& state) {
  static HANDLE hMutex = CreateMutexW(nullptr, FALSE, nullptr);
  MutexWaitRelease(state, hMutex);
}
BENCHMARK(BM_UnnamedMutex);

// A thread of the root sleeps in a wait on something else, as message loops and workers do.
void BM_UnnamedMutexBesideAnIdleWaiter(benchmark::State& state) {
  static HANDLE hMutex = CreateMutexW(nullptr, FALSE, nullptr);
  HANDLE hQuit = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::thread idle([hQuit] { WaitForSingleObject(hQuit, INFINITE); });
  MutexWaitRelease(state, hMutex);
  SetEvent(hQuit);
  idle.join();
  CloseHandle(hQuit);
}
BENCHMARK(BM_UnnamedMutexBesideAnIdleWaiter);

// With several threads the waits contend: every release has a waiter to wake.
void BM_NamedMutex(benchmark::State& state) {
  static HANDLE hMutex = CreateMutexW(nullptr, FALSE, u"KernelBenchMutex");
  MutexWaitRelease(state, hMutex);
}
BENCHMARK(BM_NamedMutex)->Threads(1)->Threads(4)->UseRealTime();

// One iteration is a round trip: this thread sets `ping` and waits for the partner's `pong`.
void BM_EventPingPong(benchmark::State& state) {
  HANDLE hPing = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  HANDLE hPong = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  std::atomic<bool> stop{false};
  std::thread partner([&] {
    while (WaitForSingleObject(hPing, INFINITE) == WAIT_OBJECT_0 && !stop.load()) SetEvent(hPong);
  });
  for (auto _ : state) {
    SetEvent(hPing);
    if (WaitForSingleObject(hPong, INFINITE) != WAIT_OBJECT_0) {
      state.SkipWithError("pong wait failed");
      break;
    }
  }
  stop = true;
  SetEvent(hPing);
  partner.join();
  CloseHandle(hPing);
  CloseHandle(hPong);
}
BENCHMARK(BM_EventPingPong)->UseRealTime();

void BM_CriticalSection(benchmark::State& state) {
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  for (auto _ : state) {
    EnterCriticalSection(&cs);
    LeaveCriticalSection(&cs);
  }
  DeleteCriticalSection(&cs);
}
BENCHMARK(BM_CriticalSection);

void SetDword(LPCWSTR pszPath, LPCWSTR pszName, DWORD dwValue) {
  HKEY hKey = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, pszPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hKey, nullptr) !=
      ERROR_SUCCESS)
    return;
  RegSetValueExW(hKey, pszName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dwValue), sizeof dwValue);
  RegCloseKey(hKey);
}

// Arg 0: no log key at all; arg 1: a root key whose values leave everything off.
void BM_TracedCallOff(benchmark::State& state) {
  static ZuLogging::CLogModule* const pModule = new ZuLogging::CLogModule("KernelBench", u"", u"", 30);
  static ZuLogging::CLogSourceFile* const pSource = new ZuLogging::CLogSourceFile("bench/KernelBench.cpp");
  if (state.thread_index() == 0) {
    RegDeleteTreeW(HKEY_CURRENT_USER, ZuLogging::kLogRootKey);
    RegDeleteKeyW(HKEY_CURRENT_USER, ZuLogging::kLogRootKey);
    if (state.range(0) == 1) {
      SetDword(ZuLogging::kLogRootKey, u"LogCategories", 0);
      SetDword(ZuLogging::kLogRootKey, u"LogOptions", 0);
    }
  }
  for (auto _ : state) {
    ZuLogging::CLogFunction f(pModule, pSource, u"KernelBench::CThing::Run", 1);
    benchmark::DoNotOptimize(f.m_dwErrorCode);
  }
}
BENCHMARK(BM_TracedCallOff)->Arg(0)->Arg(1)->Threads(1)->Threads(4)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  std::string root = MakeRoot();
  if (root.empty()) return 1;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  return 0;
}
