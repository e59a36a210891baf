// Named kernel objects shared between two processes of one root, and kept apart between roots.
#include <gtest/gtest.h>

#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "platform/kernel/Kernel.h"
#include "platform/testing/TestRoot.h"

extern char** environ;

namespace {

// Starts the helper; `root` replaces ZU_ROOT when given.
pid_t Start(const std::vector<std::string>& args, const std::string& root = "") {
  std::vector<std::string> argv{ZU_KERNEL_HELPER};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> cargv;
  for (auto& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (root.empty() || std::string(*e).rfind("ZU_ROOT=", 0) != 0) env.emplace_back(*e);
  if (!root.empty()) env.push_back("ZU_ROOT=" + root);
  std::vector<char*> cenv;
  for (auto& e : env) cenv.push_back(e.data());
  cenv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, cargv[0], nullptr, nullptr, cargv.data(), cenv.data()) != 0) return -1;
  return pid;
}

int Finish(pid_t pid) {
  int status = 0;
  if (pid <= 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

int RunHelper(const std::vector<std::string>& args, const std::string& root = "") { return Finish(Start(args, root)); }

enum HelperResult { kSignalled = 0, kTimeout = 1, kAbandoned = 2 };

TEST(CrossProcess, NamedMutexMakesTheSecondProcessWaitAndReportsAnAbandonedOne) {
  HANDLE m = CreateMutexW(nullptr, TRUE, u"Local\\zu-xp-mutex");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(RunHelper({"wait-mutex", "Local\\zu-xp-mutex", "200"}), kTimeout) << "held here, so the other process waits";
  ASSERT_TRUE(ReleaseMutex(m));
  EXPECT_EQ(RunHelper({"wait-mutex", "Local\\zu-xp-mutex", "5000"}), kSignalled) << "released, so it is taken";

  // The helper ends while it owns the mutex: this process then takes it as abandoned, once.
  ASSERT_EQ(RunHelper({"take-mutex-and-die", "Local\\zu-xp-mutex"}), 0);
  EXPECT_EQ(WaitForSingleObject(m, 5000), WAIT_ABANDONED_0);
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0) << "abandonment is reported to one waiter only";
  ReleaseMutex(m);
  CloseHandle(m);
}

TEST(CrossProcess, AbandonedMutexWakesAWaiterThatIsAlreadyWaiting) {
  HANDLE m = CreateMutexW(nullptr, FALSE, u"zu-xp-mutex-waiting");
  HANDLE ready = CreateSemaphoreW(nullptr, 0, 1, u"zu-xp-mutex-waiting-ready");
  ASSERT_NE(m, nullptr);
  ASSERT_NE(ready, nullptr);
  pid_t holder = Start({"take-mutex-and-die-later", "zu-xp-mutex-waiting", "300"});
  ASSERT_EQ(WaitForSingleObject(ready, 10000), WAIT_OBJECT_0);
  // Blocked here while the owner still lives; its death is noticed without anyone signalling.
  EXPECT_EQ(WaitForSingleObject(m, 10000), WAIT_ABANDONED_0);
  EXPECT_EQ(Finish(holder), 0);
  ReleaseMutex(m);
  CloseHandle(ready);
  CloseHandle(m);
}

TEST(CrossProcess, AutoResetEventReleasesExactlyOneWaitingProcess) {
  HANDLE e = CreateEventW(nullptr, FALSE, FALSE, u"Global\\zu-xp-event");
  HANDLE ready = CreateSemaphoreW(nullptr, 0, 2, u"Global\\zu-xp-event-ready");
  ASSERT_NE(e, nullptr);
  ASSERT_NE(ready, nullptr);
  pid_t a = Start({"wait-event", "Global\\zu-xp-event", "1500"});
  pid_t b = Start({"wait-event", "Global\\zu-xp-event", "1500"});
  ASSERT_EQ(WaitForSingleObject(ready, 10000), WAIT_OBJECT_0);
  ASSERT_EQ(WaitForSingleObject(ready, 10000), WAIT_OBJECT_0);
  ASSERT_TRUE(SetEvent(e));
  int ra = Finish(a), rb = Finish(b);
  EXPECT_EQ((ra == kSignalled) + (rb == kSignalled), 1) << "results " << ra << " and " << rb;
  EXPECT_EQ((ra == kTimeout) + (rb == kTimeout), 1) << "results " << ra << " and " << rb;
  CloseHandle(ready);
  CloseHandle(e);
}

TEST(CrossProcess, NamedMappingIsSharedAndTheSecondCreatorGetsAlreadyExists) {
  SetLastError(0xdeadbeef);
  HANDLE m = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 0x10000, u"zu-xp-map");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  auto* p = static_cast<unsigned char*>(MapViewOfFile(m, FILE_MAP_ALL_ACCESS, 0, 0, 0x10000));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 0x8000; ++i) p[i] = static_cast<unsigned char>(i * 7);
  ASSERT_EQ(RunHelper({"share-mapping", "zu-xp-map"}), 0) << "the helper sees this process's bytes";
  int wrong = 0;
  for (int i = 0x8000; i < 0x10000; ++i) wrong += p[i] != static_cast<unsigned char>(i * 13);
  EXPECT_EQ(wrong, 0) << "this process sees the helper's bytes";
  UnmapViewOfFile(p);
  CloseHandle(m);
}

TEST(CrossProcess, TheSameNamesUnderAnotherRootDoNotMeet) {
  HANDLE m = CreateMutexW(nullptr, FALSE, u"zu-xp-rooted");
  HANDLE e = CreateEventW(nullptr, TRUE, FALSE, u"zu-xp-rooted-event");
  ASSERT_NE(m, nullptr);
  ASSERT_NE(e, nullptr);
  std::string other = zu::testing::MakeTempDir("other-root");
  EXPECT_EQ(RunHelper({"expect-missing", "zu-xp-rooted"}, other), 0);
  // And in this root they do exist for another process.
  EXPECT_EQ(RunHelper({"wait-mutex", "zu-xp-rooted", "0"}), kSignalled);
  CloseHandle(e);
  CloseHandle(m);
}

}  // namespace
