// Named kernel objects shared between two processes of one root, and kept apart between roots.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/base/Utf.h"
#include "platform/kernel/Kernel.h"
#include "platform/kernel/RootSegment.h"
#include "platform/testing/TestRoot.h"
#include "platform/testing/TraceFile.h"

// POSIX leaves the declaration of this variable to the program.
extern char** environ;

namespace {

// Starts the helper; `root` replaces ZU_ROOT when given; `extra` adds variables ("NAME=value").
pid_t Start(const std::vector<std::string>& args, const std::string& root = "",
            const std::vector<std::string>& extra = {}) {
  // The strings own the text and the pointer vectors only refer to it, so each pointer vector is
  // built after its strings are complete. Both lists end with the null that posix_spawn requires.
  std::vector<std::string> argv{ZU_KERNEL_HELPER};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> cargv;
  for (auto& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (root.empty() || std::string(*e).rfind("ZU_ROOT=", 0) != 0) env.emplace_back(*e);
  // The inherited ZU_ROOT was left out above, so the child sees one value. With an empty root the
  // environment passes through unchanged, and the helper meets this process's objects.
  if (!root.empty()) env.push_back("ZU_ROOT=" + root);
  env.insert(env.end(), extra.begin(), extra.end());
  std::vector<char*> cenv;
  for (auto& e : env) cenv.push_back(e.data());
  cenv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, cargv[0], nullptr, nullptr, cargv.data(), cenv.data()) != 0) return -1;
  return pid;
}

// Reaps the child. A failed start, a failed waitpid or death by a signal gives -1, which no exit
// status of the helper can equal.
int Finish(pid_t pid) {
  int status = 0;
  if (pid <= 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

int RunHelper(const std::vector<std::string>& args, const std::string& root = "",
              const std::vector<std::string>& extra = {}) {
  return Finish(Start(args, root, extra));
}

// Mirrors the helper's exit statuses for a wait; its 3, a failure, matches none of these and so
// fails the comparison.
enum HelperResult { kSignalled = 0, kTimeout = 1, kAbandoned = 2 };

TEST(CrossProcess, NamedMutexMakesTheSecondProcessWaitAndReportsAnAbandonedOne) {
  HANDLE m = CreateMutexW(nullptr, TRUE, u"Local\\zu-xp-mutex");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(RunHelper({"wait-mutex", "Local\\zu-xp-mutex", "200"}), kTimeout) << "held here, so the other process waits";
  ASSERT_TRUE(ReleaseMutex(m));
  EXPECT_EQ(RunHelper({"wait-mutex", "Local\\zu-xp-mutex", "5000"}), kSignalled) << "released, so it is taken";

  // The helper ends while it owns the mutex: this process then takes it as abandoned, once.
  ASSERT_EQ(RunHelper({"take-mutex-and-die", "Local\\zu-xp-mutex"}), 0);
  // An abandoned result still grants ownership, which is why the release that follows must
  // succeed.
  EXPECT_EQ(WaitForSingleObject(m, 5000), WAIT_ABANDONED_0);
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0) << "abandonment is reported to one waiter only";
  ReleaseMutex(m);
  CloseHandle(m);
}

TEST(CrossProcess, AbandonedMutexWakesAWaiterThatIsAlreadyWaiting) {
  HANDLE m = CreateMutexW(nullptr, FALSE, u"zu-xp-mutex-waiting");
  // The helper derives this name by adding "-ready" to the name it is given, so the two must stay
  // in step.
  HANDLE ready = CreateSemaphoreW(nullptr, 0, 1, u"zu-xp-mutex-waiting-ready");
  ASSERT_NE(m, nullptr);
  ASSERT_NE(ready, nullptr);
  pid_t holder = Start({"take-mutex-and-die-later", "zu-xp-mutex-waiting", "300"});
  // The helper releases the semaphore only after it has taken the mutex. Without this wait the
  // test could take the mutex first and see a plain WAIT_OBJECT_0.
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
  // A helper reports ready just before it waits, so it may not be blocked yet. The signal is not
  // lost: an auto-reset event stays set until one wait takes it.
  ASSERT_TRUE(SetEvent(e));
  int ra = Finish(a), rb = Finish(b);
  // Either process may win; the loser runs into its 1500 ms time-out.
  EXPECT_EQ((ra == kSignalled) + (rb == kSignalled), 1) << "results " << ra << " and " << rb;
  EXPECT_EQ((ra == kTimeout) + (rb == kTimeout), 1) << "results " << ra << " and " << rb;
  CloseHandle(ready);
  CloseHandle(e);
}

TEST(CrossProcess, NamedMappingIsSharedAndTheSecondCreatorGetsAlreadyExists) {
  // A marker value, so that the ERROR_SUCCESS checked below must have been set by the call itself.
  SetLastError(0xdeadbeef);
  HANDLE m = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 0x10000, u"zu-xp-map");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  auto* p = static_cast<unsigned char*>(MapViewOfFile(m, FILE_MAP_ALL_ACCESS, 0, 0, 0x10000));
  ASSERT_NE(p, nullptr);
  // The lower half carries i * 7 cut to a byte (i = 37 gives 259, stored as 3). The helper checks
  // it and fills the upper half with i * 13, so each process verifies bytes the other wrote.
  for (int i = 0; i < 0x8000; ++i) p[i] = static_cast<unsigned char>(i * 7);
  ASSERT_EQ(RunHelper({"share-mapping", "zu-xp-map"}), 0) << "the helper sees this process's bytes";
  int wrong = 0;
  for (int i = 0x8000; i < 0x10000; ++i) wrong += p[i] != static_cast<unsigned char>(i * 13);
  EXPECT_EQ(wrong, 0) << "this process sees the helper's bytes";
  UnmapViewOfFile(p);
  CloseHandle(m);
}

// What the file family's CreateFileW puts in the table: an object with a descriptor.
struct FakeFile : zu::kernel::KernelObject {
  // Takes ownership of the descriptor, which is closed when the last reference to the object goes.
  explicit FakeFile(int fd) : KernelObject(zu::kernel::ObjectKind::File), fd(fd) {}
  ~FakeFile() override { ::close(fd); }
  int FileDescriptor() override { return fd; }
  int fd;
};

// Another process that opens a named mapping of a file by its name still flushes to the file.
TEST(CrossProcess, NamedMappingOfAFileFlushesToItInAnotherProcess) {
  std::string path = zu::testing::MakeTempDir("xp-map-file") + "/data.bin";
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_EQ(::pwrite(fd, "mapped file", 11, 0), 11);
  // The mapping below is created with size 0, meaning the file's own size, so the file is first
  // extended from 11 bytes to 4096.
  ASSERT_EQ(::ftruncate(fd, 4096), 0);
  HANDLE file = zu::kernel::InsertHandle(std::make_shared<FakeFile>(fd));
  HANDLE m = CreateFileMappingW(file, nullptr, PAGE_READWRITE, 0, 0, u"zu-xp-map-file");
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(RunHelper({"flush-file-mapping", "zu-xp-map-file"}), 0);
  // One byte more than is read, so the text stays null-terminated for the string comparison. The
  // read must come before the file's handle is closed, since the object owns the descriptor.
  char back[12] = {};
  ASSERT_EQ(::pread(fd, back, 11, 0), 11);
  EXPECT_STREQ(back, "from helper");
  CloseHandle(m);
  CloseHandle(file);
}

TEST(CrossProcess, TheSameNamesUnderAnotherRootDoNotMeet) {
  HANDLE m = CreateMutexW(nullptr, FALSE, u"zu-xp-rooted");
  HANDLE e = CreateEventW(nullptr, TRUE, FALSE, u"zu-xp-rooted-event");
  ASSERT_NE(m, nullptr);
  ASSERT_NE(e, nullptr);
  std::string other = zu::testing::MakeTempDir("other-root");
  // Under the other root the helper must fail to open the mutex and must be able to create the
  // event as new, though both names exist here.
  EXPECT_EQ(RunHelper({"expect-missing", "zu-xp-rooted"}, other), 0);
  // And in this root they do exist for another process.
  EXPECT_EQ(RunHelper({"wait-mutex", "zu-xp-rooted", "0"}), kSignalled);
  CloseHandle(e);
  CloseHandle(m);
}

}  // namespace

TEST(CrossProcess, AHundredProcessesHoldOneEventThatOutlivesItsCreatorsHandle) {
  constexpr int kProcesses = 100;
  HANDLE e = CreateEventW(nullptr, TRUE, FALSE, u"zu-xp-hundred");
  // The maximum equals the number of children, so each child's release fits even if none has been
  // collected yet.
  HANDLE ready = CreateSemaphoreW(nullptr, 0, kProcesses, u"zu-xp-hundred-ready");
  ASSERT_NE(e, nullptr);
  ASSERT_NE(ready, nullptr);
  std::vector<pid_t> children;
  for (int i = 0; i < kProcesses; ++i) {
    children.push_back(Start({"wait-event", "zu-xp-hundred", "60000"}));
    ASSERT_GT(children.back(), 0) << "process " << i;
  }
  // A child opens the event before it reports ready. Once all 100 reports are in, each child has
  // its own hold and this process can close its handle without losing the object.
  for (int i = 0; i < kProcesses; ++i) ASSERT_EQ(WaitForSingleObject(ready, 60000), WAIT_OBJECT_0) << "ready " << i;
  // Only the children hold it now: the name still reaches the same object, and its signal wakes all of them.
  ASSERT_TRUE(CloseHandle(e));
  SetLastError(0xdeadbeef);
  HANDLE again = OpenEventW(EVENT_MODIFY_STATE | SYNCHRONIZE, FALSE, u"zu-xp-hundred");
  ASSERT_NE(again, nullptr) << GetLastError();
  // The event is manual-reset, so one signal serves all the children, including any that has
  // reported ready but not yet begun to wait.
  ASSERT_TRUE(SetEvent(again));
  int signalled = 0;
  for (pid_t child : children) signalled += Finish(child) == kSignalled;
  EXPECT_EQ(signalled, kProcesses);
  // The children have been reaped by now, so this is the last hold and the name must disappear
  // with it.
  CloseHandle(again);
  SetLastError(0xdeadbeef);
  EXPECT_EQ(OpenEventW(SYNCHRONIZE, FALSE, u"zu-xp-hundred"), nullptr) << "every holder has ended or closed it";
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  CloseHandle(ready);
}

TEST(CrossProcess, WhenEveryHoldOfTheRootIsTakenAnotherProcessGets8AndItsTraceSaysSo) {
  using zu::kernel::detail::kMaxHolders;
  using zu::kernel::detail::kMaxNamedObjects;
  // The table full of this process's objects: the release event, the ready semaphore and events up to the limit.
  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, u"zu-xp-hold-release");
  HANDLE ready = CreateSemaphoreW(nullptr, 0, 3, u"zu-xp-hold-ready");
  ASSERT_NE(release, nullptr);
  ASSERT_NE(ready, nullptr);
  std::vector<HANDLE> events;
  for (;;) {
    SetLastError(0xdeadbeef);
    const std::u16string name = u"zu-xp-hold-" + zu::ToUtf16(std::to_string(events.size()));
    HANDLE h = CreateEventW(nullptr, TRUE, FALSE, name.c_str());
    // Nothing that sets the last error may come between this failure and the check after the loop.
    if (!h) break;
    events.push_back(h);
  }
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  // The release event and the ready semaphore take two entries. A named object left open by an
  // earlier test would make this count fall short.
  ASSERT_EQ(events.size() + 2, kMaxNamedObjects) << "this process held no other named object";
  // Four processes, this one and three helpers, each holding every object, fill the holder table
  // exactly; the rest of the test rests on this ratio.
  ASSERT_EQ(kMaxHolders, 4 * kMaxNamedObjects);

  // Three more processes hold every object too: every hold of the root is taken.
  std::vector<pid_t> holders;
  // The helper opens the two shared objects and then events 0 to size - 1, so the number passed
  // must be the count of events created here.
  for (int i = 0; i < 3; ++i) holders.push_back(Start({"hold-events", "zu-xp-hold", std::to_string(events.size())}));
  for (int i = 0; i < 3; ++i) ASSERT_EQ(WaitForSingleObject(ready, 60000), WAIT_OBJECT_0) << "holder " << i;

  const std::string trace = zu::testing::MakeTempDir("trace") + "/kernel trace.log";
  // The object exists and this process holds it, so the open can fail only for want of a hold. The
  // empty root keeps the helper in this process's root while still letting the trace variables be
  // added.
  EXPECT_EQ(RunHelper({"expect-open-error", "zu-xp-hold-7", std::to_string(ERROR_NOT_ENOUGH_MEMORY)}, "",
                      {"ZU_TRACE=kernel", "ZU_TRACE_FILE=" + trace}),
            0);
  const std::string text = zu::testing::ReadText(trace);
  EXPECT_NE(text.find("named objects: all " + std::to_string(kMaxHolders) + " holds of the root are taken"),
            std::string::npos)
      << text;

  // The holders end without closing their handles: a process that needs a hold reclaims theirs.
  ASSERT_TRUE(SetEvent(release));
  for (pid_t p : holders) EXPECT_EQ(Finish(p), kSignalled);
  // A time-out proves that the open worked, because a failed open would exit with 3. The helper
  // finds no "-ready" semaphore for this name and simply goes on to its wait.
  EXPECT_EQ(RunHelper({"wait-event", "zu-xp-hold-7", "0"}), kTimeout) << "opened, and not signalled";
  // Frees the table's entries, which later tests in this process need for their own named objects.
  for (HANDLE h : events) CloseHandle(h);
  CloseHandle(ready);
  CloseHandle(release);
}
