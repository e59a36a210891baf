/*
 * Checks how a command receiver takes, runs and deletes the commands it owns, first without a
 * thread and then with one. The plain tests drive WaitAndProcess by hand, so every step can be
 * counted through a CommandRecord; the threaded ones steer the receiver's own thread through its
 * idle hook and through events. Each record outlives its receiver, because a command still queued
 * at the end writes to the record from its destructor. The waits on events have no time limit, so
 * a receiver that stops responding shows as a hang and not as a failed expectation.
 */
#include "foundation/businesslogic/CommandReceiver.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "foundation/businesslogic/ThreadedCommandReceiver.h"
#include "foundation/businesslogic/tests/TestCommands.h"
#include "platform/com/ComError.h"
#include "platform/kernel/Kernel.h"
#include "platform/user/User.h"

namespace ZuBusinessLogic {
namespace {

using testing::CFailingKernelApi;
using testing::CKernelApiScope;
using testing::CommandRecord;
using testing::CRecordingCommand;

// Opens the receiver's handles and lock to the tests, which check that handles are null after a
// failure or a handled stop and that the lock is free after an exception.
class CProbeReceiver : public CCommandReceiver {
 public:
  HANDLE Semaphore() const { return m_hSemaphore; }
  HANDLE Event() const { return m_hStopEvent; }
  CRITICAL_SECTION* ProcessingLock() { return &m_csProcessing; }
};

TEST(CommandReceiverTest, CommandsQueuedBeforeTheWaitRunInOrderOnePerCall) {
  CommandRecord record;
  CCommandInvoker invoker;
  {
    // The receiver has its own scope so that the checks after it also cover its destructor: the
    // count must stay at 3, which proves that no command is deleted twice.
    CProbeReceiver receiver;
    ASSERT_EQ(0u, receiver.Initialize());
    for (int id = 1; id <= 3; ++id) EXPECT_EQ(0u, receiver.Queue(new CRecordingCommand(&receiver, &invoker, record, id)));
    for (int call = 1; call <= 3; ++call) {
      EXPECT_EQ(0u, receiver.WaitAndProcess()) << "call " << call;
      EXPECT_EQ(call, static_cast<int>(record.Executed().size())) << "one command per call";
      EXPECT_EQ(call, record.destroyed.load()) << "the invoker deletes each command after it ran";
    }
  }
  EXPECT_EQ((std::vector<int>{1, 2, 3}), record.Executed());
  EXPECT_EQ(3, record.destroyed.load());
}

TEST(CommandReceiverTest, StopDeletesQueuedCommandsUnexecutedAndEveryLaterCallIsCancelled) {
  CommandRecord record;
  CCommandInvoker invoker;
  CProbeReceiver receiver;
  ASSERT_EQ(0u, receiver.Initialize());
  receiver.Queue(new CRecordingCommand(&receiver, &invoker, record, 1));
  receiver.Queue(new CRecordingCommand(&receiver, &invoker, record, 2));
  // The stop comes while two commands are already waiting. It must win over them: the next call
  // answers ERROR_CANCELLED and both are deleted without running.
  receiver.Stop();
  EXPECT_EQ(ERROR_CANCELLED, receiver.WaitAndProcess());
  EXPECT_EQ(2, record.destroyed.load());
  EXPECT_EQ(nullptr, receiver.Event()) << "the stop event is closed once the stop is handled";
  EXPECT_EQ(ERROR_CANCELLED, receiver.WaitAndProcess()) << "no wait after a handled stop";

  // A command queued after the stop was handled is deleted at once; nobody would ever run it.
  receiver.Queue(new CRecordingCommand(&receiver, &invoker, record, 3));
  EXPECT_EQ(3, record.destroyed.load());
  EXPECT_TRUE(record.Executed().empty());
}

TEST(CommandReceiverTest, NullEntryIsSkippedAndTheNextCommandRuns) {
  CommandRecord record;
  CCommandInvoker invoker;
  CProbeReceiver receiver;
  ASSERT_EQ(0u, receiver.Initialize());
  // A null entry uses up one call like any other. The first WaitAndProcess takes it and answers 0
  // with nothing run, and the second call reaches command 7.
  receiver.Queue(nullptr);
  receiver.Queue(new CRecordingCommand(&receiver, &invoker, record, 7));
  EXPECT_EQ(0u, receiver.WaitAndProcess());
  EXPECT_TRUE(record.Executed().empty());
  EXPECT_EQ(0u, receiver.WaitAndProcess());
  EXPECT_EQ((std::vector<int>{7}), record.Executed());
}

TEST(CommandReceiverTest, ThrowingCommandIsDeletedAndLeavesTheProcessingLockFree) {
  struct Case {
    const char* name;
    std::function<void()> thrower;
  };
  const Case cases[] = {
      {"std::exception", [] { throw std::runtime_error("boom"); }},
      {"_com_error", [] { throw _com_error(E_FAIL); }},
      {"int", [] { throw 42; }},
  };
  for (const Case& c : cases) {
    CommandRecord record;
    CCommandInvoker invoker;
    CProbeReceiver receiver;
    ASSERT_EQ(0u, receiver.Initialize());
    receiver.Queue(new CRecordingCommand(&receiver, &invoker, record, 1, c.thrower));
    receiver.Queue(new CRecordingCommand(&receiver, &invoker, record, 2));
    DWORD dwResult = 0;
    // The throwing command runs on another thread because a critical section can be re-entered by
    // its owner. Were the lock left held by this same thread, TryEnterCriticalSection below would
    // still succeed and hide the error.
    std::thread worker([&] { dwResult = receiver.WaitAndProcess(); });
    worker.join();
    EXPECT_EQ(ERROR_UNHANDLED_EXCEPTION, dwResult) << c.name;
    EXPECT_EQ(1, record.destroyed.load()) << c.name << ": the command that threw is deleted";
    EXPECT_TRUE(TryEnterCriticalSection(receiver.ProcessingLock())) << c.name << ": lock left held by the thread";
    LeaveCriticalSection(receiver.ProcessingLock());
    EXPECT_EQ(0u, receiver.WaitAndProcess()) << c.name;
    // Command 1 counts as executed although it threw, since CRecordingCommand notes its id before
    // it calls the body.
    EXPECT_EQ((std::vector<int>{1, 2}), record.Executed()) << c.name;
  }
}

TEST(CommandReceiverTest, DestructorDeletesCommandsThatNoWaitTookAndNoneRun) {
  CommandRecord record;
  CCommandInvoker invoker;
  {
    CProbeReceiver receiver;  // never initialised: the commands wait for ever
    receiver.Queue(new CRecordingCommand(&receiver, &invoker, record, 1));
    receiver.Queue(new CRecordingCommand(&receiver, &invoker, record, 2));
    // Plants a recognisable last error, so that a stale value handed back as the result could not
    // pass for WAIT_FAILED.
    SetLastError(0xdeadbeef);
    EXPECT_EQ(WAIT_FAILED, receiver.WaitAndProcess()) << "no handles to wait on";
  }
  EXPECT_EQ(2, record.destroyed.load());
  EXPECT_TRUE(record.Executed().empty());
}

TEST(CommandReceiverTest, CommandWithoutInvokerIsStillDeleted) {
  CommandRecord record;
  CProbeReceiver receiver;
  ASSERT_EQ(0u, receiver.Initialize());
  // With no invoker to delete the command, the receiver has to do it. The test asks only for the
  // deletion and a result of 0, not whether the command ran.
  receiver.Queue(new CRecordingCommand(&receiver, nullptr, record, 1));
  EXPECT_EQ(0u, receiver.WaitAndProcess());
  EXPECT_EQ(1, record.destroyed.load());
}

TEST(CommandReceiverTest, EventFailureGivesTheErrorAndClosesTheSemaphoreAgain) {
  CFailingKernelApi api;
  api.bFailCreateEvent = true;
  api.dwError = ERROR_OUTOFMEMORY;
  CProbeReceiver receiver;
  {
    // The failing wrapper is in place for the first Initialize only. The scope's end restores the
    // previous one, which lets the second attempt below succeed on the same receiver.
    CKernelApiScope scope(&api);
    EXPECT_EQ(ERROR_OUTOFMEMORY, receiver.Initialize());
  }
  EXPECT_EQ(nullptr, receiver.Semaphore());
  EXPECT_EQ(nullptr, receiver.Event());
  EXPECT_EQ(0u, receiver.Initialize()) << "a later attempt can still succeed";
}

// --- the threaded receiver -------------------------------------------------------------------------------

class CTestThreadedReceiver : public CThreadedCommandReceiver {
 public:
  // False lets the thread go on to wait for commands; true makes it sleep and ask again. Set this
  // before Initialize, as the receiver's thread calls it from then on.
  std::function<bool()> idle = [] { return false; };
  // The thread must end here and not in a base destructor: it calls OnIdle, and by then both this
  // override and the idle member would be gone.
  ~CTestThreadedReceiver() override { CThreadedCommandReceiver::UnInitialize(); }
  bool OnIdle() override { return idle(); }
};

// The members are static because a window procedure is a plain function with no object to reach.
// The test therefore resets the count and creates the event before it posts.
struct WindowProbe {
  static inline std::atomic<int> received{0};
  static inline std::atomic<DWORD> thread{0};
  static inline HANDLE dispatched = nullptr;
  static LRESULT Proc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_USER + 7) {
      thread = GetCurrentThreadId();
      ++received;
      // Set last, so that a test woken by the event finds the thread and the count already stored.
      SetEvent(dispatched);
      return 0;
    }
    return DefWindowProcW(hWnd, msg, wParam, lParam);
  }
};

TEST(ThreadedCommandReceiverTest, MessagePostedToTheThreadsWindowIsDispatchedWhileItWaits) {
  CommandRecord record;
  CCommandInvoker invoker;
  CTestThreadedReceiver receiver;
  ASSERT_EQ(0u, receiver.Initialize());

  WNDCLASSW wc{};
  wc.lpfnWndProc = &WindowProbe::Proc;
  wc.lpszClassName = u"ReceiverProbe";
  ASSERT_NE(0, RegisterClassW(&wc));
  WindowProbe::dispatched = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  WindowProbe::received = 0;
  HANDLE hCreated = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HWND hWnd = nullptr;
  DWORD dwReceiverThread = 0;
  // The window must belong to the receiver's thread: a command creates it there.
  receiver.Queue(new CRecordingCommand(&receiver, &invoker, record, 1, [&] {
    hWnd = CreateWindowExW(0, u"ReceiverProbe", u"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    dwReceiverThread = GetCurrentThreadId();
    SetEvent(hCreated);
  }));
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(hCreated, INFINITE));
  ASSERT_NE(nullptr, hWnd);

  // The message goes to the queue of the thread that created the window. It is dispatched only if
  // the receiver's wait also wakes for messages, as no command is queued at this point.
  ASSERT_TRUE(PostMessageW(hWnd, WM_USER + 7, 0, 0));
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(WindowProbe::dispatched, INFINITE));
  EXPECT_EQ(dwReceiverThread, WindowProbe::thread.load());

  // The wait went on after the message: the next command still runs.
  HANDLE hRan = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // DestroyWindow works only on the thread that created the window, so this too is done by a
  // command. The class could not be unregistered at the end while the window existed.
  receiver.Queue(new CRecordingCommand(&receiver, &invoker, record, 2, [&] {
    DestroyWindow(hWnd);
    SetEvent(hRan);
  }));
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(hRan, INFINITE));
  EXPECT_EQ(1, WindowProbe::received.load());
  EXPECT_EQ(WAIT_OBJECT_0, receiver.UnInitialize());
  EXPECT_EQ((std::vector<int>{1, 2}), record.Executed());
  CloseHandle(hCreated);
  CloseHandle(hRan);
  CloseHandle(WindowProbe::dispatched);
  EXPECT_TRUE(UnregisterClassW(u"ReceiverProbe", nullptr));
}

TEST(ThreadedCommandReceiverTest, IdleHookThatAlwaysAnswersTrueSleepsFiftyMsAndRunsNoCommand) {
  // The exact 50 ms expected below depend on virtual time; on a real clock, scheduling would add
  // to the intervals.
  zu::VirtualClock clock;
  CommandRecord record;
  CCommandInvoker invoker;
  std::vector<DWORD> ticks;
  std::mutex lock;
  HANDLE hFourth = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  {
    CTestThreadedReceiver receiver;
    receiver.idle = [&] {
      std::lock_guard<std::mutex> guard(lock);
      ticks.push_back(GetTickCount());
      // Four checks give the three intervals compared below. The thread may poll again before it
      // sees the stop, so the list can be longer and only its first four entries are used.
      if (ticks.size() == 4) SetEvent(hFourth);
      return true;
    };
    ASSERT_EQ(0u, receiver.Initialize());
    receiver.Queue(new CRecordingCommand(&receiver, &invoker, record, 1));
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(hFourth, INFINITE));
    EXPECT_EQ(WAIT_OBJECT_0, receiver.UnInitialize()) << "the poll sees the stop and the thread ends";
    EXPECT_TRUE(record.Executed().empty());
  }
  EXPECT_EQ(1, record.destroyed.load()) << "the receiver's destructor deletes what remained";
  std::lock_guard<std::mutex> guard(lock);
  ASSERT_GE(ticks.size(), 4u);
  for (size_t i = 1; i < 4; ++i) EXPECT_EQ(50u, ticks[i] - ticks[i - 1]) << "between idle checks " << i;
  CloseHandle(hFourth);
}

TEST(ThreadedCommandReceiverTest, ThreadStartFailureGivesTheError) {
  CFailingKernelApi api;
  api.bFailBeginThread = true;
  api.dwError = ERROR_NOT_ENOUGH_MEMORY;
  CTestThreadedReceiver receiver;
  // Declared after the receiver so that it is undone first, and the receiver is destroyed with the
  // normal kernel wrapper back in place.
  CKernelApiScope scope(&api);
  EXPECT_EQ(ERROR_NOT_ENOUGH_MEMORY, receiver.Initialize());
}

}  // namespace
}  // namespace ZuBusinessLogic
