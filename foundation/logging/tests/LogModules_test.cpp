// The system's log modules, the per-process blocks behind them, and the counter arithmetic.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <set>
#include <thread>

#include "foundation/logging/LogTime.h"
#include "foundation/logging/Logging.h"
#include "foundation/testing/LogTestSupport.h"
#include "platform/kernel/Kernel.h"

namespace ZuLogging::testing {
namespace {

// The system's modules live until the process ends and keep the shared blocks alive; checked in a child
// process so that the other tests of this process start without them.
void CheckEveryLibraryHasItsModule() {
  // Holds the accessor instead of the module, so that a module is not requested before the loop
  // reaches it.
  struct Case {
    CLogModule* (*accessor)();
    const char* name;
    const char* time;
  };
  const Case cases[] = {
      {Modules::CorvoAioUniFaxDLLLogObj, "CorvoAioUniFaxDLLLogObj", "11:50:29"},
      {Modules::Utils, "Utils", "11:14:08"},
      {Modules::BusinessLogicLib, "BusinessLogicLib", "11:14:27"},
      {Modules::DeviceManagerLib, "DeviceManagerLib", "11:14:51"},
      {Modules::DiscoveryLibProxy, "DiscoveryLibProxy", "11:23:40"},
      {Modules::IONetworkProxyCom, "IONetworkProxyCom", "11:23:41"},
      {Modules::FaxManagerLib, "FaxManagerLib", "11:30:44"},
      {Modules::DovecastBusinessLogicLib, "DovecastBusinessLogicLib", "11:23:49"},
      {Modules::FaxStatusLibLog, "FaxStatusLibLog", "11:17:43"},
      {Modules::FaxImageUtils, "FaxImageUtils", "11:17:27"},
      {Modules::QueuePickerDlgLib, "QueuePickerDlgLib", "11:23:49"},
      {Modules::IOCommon, "IOCommon", "11:13:39"},
      {Modules::IOAbstraction, "IOAbstraction", "11:14:55"},
      {Modules::HTTPClientLib, "HTTPClientLib", "11:15:07"},
      {Modules::VedraCommon, "VedraCommon", "11:20:32"},
      {Modules::IOStub, "IOStub", "11:14:33"},
      {Modules::IOUSB, "IOUSB", "11:14:00"},
      {Modules::FaxSoapLib, "FaxSoapLib", "11:26:23"},
      {Modules::ServiceModelLib, "ServiceModelLib", "11:25:33"},
      {Modules::FaxService, "FaxService", "11:43:33"},
      {Modules::VEDRA_Fax, "VEDRA_Fax", "11:39:06"},
  };
  // Collects the pointers to show that no two accessors share a module; build times cannot show
  // this, as some are equal.
  std::set<CLogModule*> seen;
  // A module made before the fork (the path functions' Utils module) shows the parent's process id.
  const std::regex pidText(R"(\[\d+\] )");
  for (const Case& c : cases) {
    CLogModule* module = c.accessor();
    // The null test comes first because the later conditions use the pointer. The second accessor
    // call has to return the same object, and the interval of 30000 milliseconds is 30 seconds.
    if (module == nullptr || module != c.accessor() || !module->IsInitialized() ||
        zu::ToUtf8(module->GetModuleName()) != c.name ||
        zu::ToUtf8(module->GetBuildStamp()) != std::string("Apr 20 2021 ") + c.time ||
        module->GetPollInterval() != 30000u || module->GetProcessImageName() != ExecutableName() ||
        !std::regex_match(zu::ToUtf8(module->GetProcessIdText()), pidText)) {
      std::fprintf(stderr, "module %s is wrong\n", c.name);
      // Ends the child at once, without destructors of static objects or exit handlers inherited
      // from the parent. Code 1 means a wrong module, code 2 below a wrong number of distinct
      // ones.
      std::_Exit(1);
    }
    seen.insert(module);
  }
  std::_Exit(seen.size() == 21 ? 0 : 2);
}

TEST(LogModules, EveryLibraryHasItsModule) {
  // Forked without running main again: the child keeps this process's root.
  GTEST_FLAG_SET(death_test_style, "fast");
  // Runs the check in a child and looks only at its exit code; the empty pattern accepts any error
  // output.
  EXPECT_EXIT(CheckEveryLibraryHasItsModule(), ::testing::ExitedWithCode(0), "");
}

TEST(LogModules, BlockNamesCarryImageAndProcess) {
  std::string pid = std::to_string(GetCurrentProcessId());
  // The name begins with the executable's file name without its extension, so renaming the test
  // program breaks this test. The process id keeps blocks of two running copies apart.
  EXPECT_EQ("foundation_logging_tests[" + pid + "]RegValuesLock",
            zu::ToUtf8(CSharedMemBlock::MutexName(CSharedMemBlock::Kind::RegValues)));
  EXPECT_EQ("foundation_logging_tests[" + pid + "]ExtMonitorMappedFile",
            zu::ToUtf8(CSharedMemBlock::MappingName(CSharedMemBlock::Kind::ExtMonitor)));
}

TEST(LogModules, BlocksOutliveAModuleThatLeaves) {
  // Made on the heap so that it can be deleted while the second module lives on.
  CLogModule* first = new CLogModule("First", u"Apr 20 2021", u"11:14:08", 30);
  CLogModule second("Second", u"Apr 20 2021", u"11:14:08", 30);
  HANDLE mapping = OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE,
                                    CSharedMemBlock::MappingName(CSharedMemBlock::Kind::RegValues).c_str());
  ASSERT_NE(nullptr, mapping);
  // Closed at once, or the test's own handle could keep the mapping alive and hide a block that
  // went away with the first module.
  CloseHandle(mapping);
  delete first;
  // The second module still traces through the block.
  ClearLogKey();
  TestFolder folder;
  // Early enough although the module exists already, since it has not traced yet.
  Configure(ModuleKey(u"Second"), kLogInfo, 0, 0, folder.Windows(u"t.log"));
  second.TraceFormat(nullptr, kLogInfo, u"still here");
  EXPECT_EQ(std::vector<std::string>{"(I0) still here"}, ReadLines(folder.Linux("t.log")));
}

TEST(LogModules, BlockHeldTooLongDropsTheLine) {
  ClearLogKey();
  TestFolder folder;
  Configure(ModuleKey(u"LogTest"), kLogInfo, 0, 0, folder.Windows(u"t.log"));
  CLogModule module("LogTest", u"Apr 20 2021", u"11:14:08", 30);
  // Shows that the settings work before the mutex is taken, so the missing line later can only
  // come from the lock.
  module.TraceFormat(nullptr, kLogInfo, u"first");
  HANDLE mutex = OpenMutexW(MUTEX_ALL_ACCESS, FALSE,
                            CSharedMemBlock::MutexName(CSharedMemBlock::Kind::RegValues).c_str());
  ASSERT_NE(nullptr, mutex);
  HANDLE held = CreateEventW(nullptr, TRUE, FALSE, nullptr), release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // The mutex needs another owner: a Windows mutex lets its owning thread in again, so holding it
  // on this thread would block nothing.
  std::thread holder([&] {
    WaitForSingleObject(mutex, INFINITE);
    SetEvent(held);
    WaitForSingleObject(release, INFINITE);
    ReleaseMutex(mutex);
  });
  // Without this wait the next trace could run before the other thread owns the mutex, and its
  // line would be written.
  WaitForSingleObject(held, INFINITE);
  // Has to return by itself after a limited wait, because the holder is released only by the next
  // statement.
  module.TraceFormat(nullptr, kLogInfo, u"dropped");
  SetEvent(release);
  // After the join the mutex is free again, so the last line gets through. The dropped one is
  // lost, not written late.
  holder.join();
  module.TraceFormat(nullptr, kLogInfo, u"last");
  EXPECT_EQ((std::vector<std::string>{"(I0) first", "(I0) last"}), ReadLines(folder.Linux("t.log")));
  CloseHandle(mutex);
  CloseHandle(held);
  CloseHandle(release);
}

TEST(LogModules, ThreadsOfTwoModulesWriteWholeLines) {
  ClearLogKey();
  TestFolder folder;
  // The values are set at the process key, above the module keys, so that both modules use them
  // and write to one file.
  Configure(ProcessKey(), kLogEntry | kLogExit | kLogInfo, kLogOptIndent | kLogOptThreadId, 0, folder.Windows(u"t.log"));
  constexpr int kThreads = 4, kCalls = 100;
  {
    CLogModule first("First", u"Apr 20 2021", u"11:14:08", 30);
    CLogModule second("Second", u"Apr 20 2021", u"11:14:08", 30);
    CLogSourceFile file("src/LogModules_test.cpp");
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      // The thread number is copied because the loop goes on changing it; everything else is
      // shared by reference and outlives the threads.
      threads.emplace_back([&, t] {
        for (int i = 0; i < kCalls; ++i) {
          // Threads 1 and 3 trace through the first module, 0 and 2 through the second.
          CLogFunction f(t % 2 ? &first : &second, &file, u"ZuTest::CWorker::Call", 1);
          f.Log(kLogInfo, 2, u"thread %d call %d", t, i);
        }
      });
    }
    // Has to happen inside the block: destroying a thread that was not joined ends the program.
    for (auto& thread : threads) thread.join();
  }
  std::vector<std::string> lines = ReadLines(folder.Linux("t.log"));
  // 4 threads with 100 calls of 3 lines each, entry, text and exit, make 1200.
  ASSERT_EQ(static_cast<size_t>(kThreads * kCalls * 3), lines.size());
  // Two lines written into each other would not match. The order between threads is left open.
  std::regex whole(R"(\{tid: 0x[0-9A-F]+\} \((->|I0|<-)\) *(CWorker::Call|thread \d call \d+))");
  for (const std::string& line : lines) ASSERT_TRUE(std::regex_match(line, whole)) << line;
}

TEST(LogTime, MicrosecondsStayExactForLongUptimes) {
  const LONGLONG f = CLogTime::Frequency();
  ASSERT_GT(f, 0);
  struct Case {
    LONGLONG ticks;
    LONGLONG micros;
  };
  // Expected values follow from the frequency, so they hold on any machine; negative ticks give 0.
  // At 10 MHz a year is about 3.15 × 10^14 ticks, and a million times that is far above the 64-bit
  // limit of about 9.2 × 10^18. The last case adds a thousandth of a second and expects exactly
  // 1000 more.
  const Case cases[] = {
      {0, 0},
      {-5, 0},
      {f, 1000000},
      {f / 2, 500000},
      // A year of uptime: ticks × 10^6 alone would overflow 64 bits at 10 MHz.
      {f * 365LL * 24 * 3600, 365LL * 24 * 3600 * 1000000},
      {f * 365LL * 24 * 3600 + f / 1000, 365LL * 24 * 3600 * 1000000 + 1000},
  };
  for (const Case& c : cases) EXPECT_EQ(c.micros, CLogTime::Microseconds(c.ticks)) << c.ticks;
}

}  // namespace
}  // namespace ZuLogging::testing
