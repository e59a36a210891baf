/*
 * Runs a whole mediator with a logic chosen by each test and checks what Run answers, on which
 * thread and in which COM apartment the work happens, and what is cleaned up afterwards. In a
 * threaded run the logic stays on the caller's thread while the commands it queues run on a second
 * one; in an unthreaded run nothing takes the commands, and they wait for the mediator's
 * destructor. Failed starts and exceptions must come back as error codes. The last tests go
 * through the CBusinessLogic shell, with and without a mediator behind it.
 */
#include "foundation/businesslogic/Mediator.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "foundation/businesslogic/BusinessLogicFactory.h"
#include "foundation/businesslogic/tests/TestCommands.h"
#include "foundation/businesslogic/tests/TestMediator.h"
#include "platform/base/Exceptions.h"
#include "platform/com/Apartment.h"
#include "platform/com/AtlException.h"
#include "platform/com/ComError.h"
#include "platform/kernel/Kernel.h"

namespace ZuBusinessLogic {
namespace {

using testing::CFailingKernelApi;
using testing::CKernelApiScope;
using testing::CommandRecord;
using testing::CRecordingCommand;
using testing::CTestMediator;

// A manual-reset event that starts unset and stays set after Set. A Wait that comes later than the
// Set therefore returns at once, and the order of the two threads does not matter.
class Event {
 public:
  Event() : m_h(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~Event() { CloseHandle(m_h); }
  void Set() { SetEvent(m_h); }
  bool Wait() { return WaitForSingleObject(m_h, INFINITE) == WAIT_OBJECT_0; }

 private:
  HANDLE m_h;
};

// The logic and the third command hand over to each other. The command sets started and blocks;
// the logic returns 7; Run stops the receiver, which sets stopped; only then does the command
// queue the fourth, which must be deleted without running.
TEST(MediatorTest, ThreadedRunRunsCommandsInOrderOnTheCommandThreadAndDeletesThoseQueuedAfterStop) {
  CommandRecord record;
  CCommandInvoker invoker;
  Event started, stopped;
  DWORD dwLogicThread = 0;
  zu::com::ApartmentKind commandApartment = zu::com::ApartmentKind::None;
  {
    CTestMediator mediator;
    // The hook is called after the base class's Stop has returned, so whoever waits for stopped
    // knows that the stop has already been requested.
    mediator.onStop = [&] { stopped.Set(); };
    mediator.logic = [&](CTestMediator& self) -> DWORD {
      dwLogicThread = GetCurrentThreadId();
      self.Queue(new CRecordingCommand(&self, &invoker, record, 1,
                                       [&] { commandApartment = zu::com::CurrentApartment(); }));
      self.Queue(new CRecordingCommand(&self, &invoker, record, 2));
      // The third command outlives the logic: it queues the fourth once Run has stopped the receiver.
      self.Queue(new CRecordingCommand(&self, &invoker, record, 3, [&] {
        started.Set();
        stopped.Wait();
        self.Queue(new CRecordingCommand(&self, &invoker, record, 4));
      }));
      // Without this wait the logic could return, and Run stop the receiver, before commands 1 to
      // 3 had run.
      started.Wait();
      return 7;
    };
    EXPECT_EQ(7u, mediator.Run(true));
    // Run returned only after the command thread ended: the fourth command is gone already.
    EXPECT_EQ(4, record.destroyed.load());
    EXPECT_EQ((std::vector<int>{1, 2, 3}), record.Executed());
    ASSERT_EQ(3u, record.threads.size());
    for (DWORD dwThread : record.threads) {
      EXPECT_NE(dwLogicThread, dwThread) << "a command ran on the logic's thread";
      EXPECT_EQ(record.threads[0], dwThread) << "commands ran on more than one thread";
    }
    EXPECT_EQ(GetCurrentThreadId(), dwLogicThread) << "the logic runs on the caller's thread";
    EXPECT_EQ(zu::com::ApartmentKind::SingleThreaded, commandApartment);
    EXPECT_EQ(1, mediator.GetColleague().unloads) << "the user interface is unloaded at the end";

    // No thread is left to take the fifth command, so it stays queued and is deleted only when the
    // mediator goes out of scope.
    mediator.Queue(new CRecordingCommand(&mediator, &invoker, record, 5));
    EXPECT_EQ(4, record.destroyed.load()) << "kept until the mediator goes";
  }
  EXPECT_EQ(5, record.destroyed.load());
  EXPECT_EQ((std::vector<int>{1, 2, 3}), record.Executed());
}

TEST(MediatorTest, UnthreadedRunRunsTheLogicInAnApartmentOfTheCallerAndNoCommand) {
  CommandRecord record;
  CCommandInvoker invoker;
  DWORD dwLogicThread = 0;
  zu::com::ApartmentKind apartment = zu::com::ApartmentKind::None;
  {
    CTestMediator mediator;
    // The queued command shows that an unthreaded run starts no receiver thread: it is never
    // executed, and its deletion is counted only after the mediator's scope has ended.
    mediator.logic = [&](CTestMediator& self) -> DWORD {
      dwLogicThread = GetCurrentThreadId();
      apartment = zu::com::CurrentApartment();
      self.Queue(new CRecordingCommand(&self, &invoker, record, 1));
      return 3;
    };
    EXPECT_EQ(3u, mediator.Run(false));
    EXPECT_EQ(GetCurrentThreadId(), dwLogicThread);
    EXPECT_EQ(zu::com::ApartmentKind::SingleThreaded, apartment);
    EXPECT_EQ(zu::com::ApartmentKind::None, zu::com::CurrentApartment()) << "the apartment is left again";
    EXPECT_EQ(1, mediator.GetColleague().unloads);
  }
  EXPECT_TRUE(record.Executed().empty());
  EXPECT_EQ(1, record.destroyed.load());
}

TEST(MediatorTest, ExceptionOfTheLogicGivesItsCodeAfterTheRunIsWoundDown) {
  struct Case {
    const char* name;
    std::function<void()> thrower;
    DWORD dwExpected;
  };
  // For an HRESULT that wraps a Win32 error the code is its low 16 bits: 0x80070005 gives 5 and
  // 0x8007000E gives 14. A structured exception gives its own exception code, and the remaining
  // kinds share ERROR_UNHANDLED_EXCEPTION.
  const Case cases[] = {
      {"std::exception", [] { throw std::runtime_error("logic failed"); }, ERROR_UNHANDLED_EXCEPTION},
      {"_com_error", [] { throw _com_error(static_cast<HRESULT>(0x80070005)); }, 5},
      {"ATL::CAtlException", [] { throw ATL::CAtlException(static_cast<HRESULT>(0x8007000E)); }, 14},
      {"structured exception",
       [] {
         EXCEPTION_RECORD rec{};
         rec.ExceptionCode = EXCEPTION_INT_DIVIDE_BY_ZERO;
         zu::RaiseStructuredException(rec);
       },
       EXCEPTION_INT_DIVIDE_BY_ZERO},
      {"anything else", [] { throw 1; }, ERROR_UNHANDLED_EXCEPTION},
  };
  for (const bool bThreaded : {true, false}) {
    for (const Case& c : cases) {
      CommandRecord record;
      CCommandInvoker invoker;
      CTestMediator mediator;
      mediator.logic = [&](CTestMediator& self) -> DWORD {
        self.Queue(new CRecordingCommand(&self, &invoker, record, 1));
        c.thrower();
        return 0;
      };
      EXPECT_EQ(c.dwExpected, mediator.Run(bThreaded)) << c.name << ", threaded " << bThreaded;
      EXPECT_EQ(1, mediator.GetColleague().unloads) << c.name << ", threaded " << bThreaded;
      // Only the threaded run must have dealt with the command by now, whether it ran or was
      // dropped at the stop. In the unthreaded run it is still queued and goes with the mediator.
      if (bThreaded) {
        EXPECT_EQ(1, record.destroyed.load()) << c.name << ": the command thread was not joined";
      }
    }
  }
}

TEST(MediatorTest, AFailedStartGivesItsErrorAndTheLogicDoesNotRun) {
  struct Case {
    const char* name;
    bool bFailCreateEvent;  // the receiver's event
    bool bFailBeginThread;  // the command thread
    DWORD dwError;
    int unloads;  // the user interface's unloads at the end; -1: not asked
  };
  const Case cases[] = {
      {"the receiver's event", true, false, ERROR_OUTOFMEMORY, -1},
      {"the command thread", false, true, ERROR_NOT_ENOUGH_MEMORY, 1},
  };
  for (const Case& c : cases) {
    CFailingKernelApi api;
    api.bFailCreateEvent = c.bFailCreateEvent;
    api.bFailBeginThread = c.bFailBeginThread;
    api.dwError = c.dwError;
    bool bRan = false;
    CTestMediator mediator;
    mediator.logic = [&](CTestMediator&) -> DWORD {
      bRan = true;
      return 0;
    };
    // Installed after the mediator is built and removed before it is destroyed, so the failures
    // hit only what Run does.
    CKernelApiScope scope(&api);
    EXPECT_EQ(c.dwError, mediator.Run(true)) << c.name;
    EXPECT_FALSE(bRan) << c.name;
    if (c.unloads >= 0) {
      EXPECT_EQ(c.unloads, mediator.GetColleague().unloads) << c.name;
    }
  }
}

TEST(MediatorTest, StartupWithoutUserInterfaceFailsWith487AndStopsTheMediator) {
  CTestMediator mediator;
  Event stopped;
  mediator.onStop = [&] { stopped.Set(); };
  mediator.logic = [&](CTestMediator& self) -> DWORD {
    // This is the base class's Main, which CTestMediator makes callable. The colleague has no
    // user-interface side, so its BeginStartup gives ERROR_INVALID_ADDRESS, which is 487, and Main
    // passes that on.
    const DWORD dwResult = self.Main(&self.GetColleague());
    // Waiting inside the logic proves that Main itself asked for the stop, as Run is still waiting
    // for the logic to return.
    EXPECT_TRUE(stopped.Wait()) << "Main stops the mediator";
    return dwResult;
  };
  EXPECT_EQ(ERROR_INVALID_ADDRESS, mediator.Run(true));
}

TEST(MediatorTest, BaseFeaturesAreEmpty) {
  CTestMediator mediator;
  EXPECT_EQ(0u, mediator.GetFeatures(nullptr));
  for (DWORD dwFeature : {0u, 1u, 29000u, 0xFFFFFFFFu})
    EXPECT_FALSE(mediator.GetUIFeatures().IsFeatureSupported(dwFeature)) << dwFeature;
}

TEST(BusinessLogicTest, ShellForwardsToItsMediator) {
  CBusinessLogicFactory<CTestMediator> factory;
  CBusinessLogic* pLogic = factory.GetBusinessLogic();
  CTestMediator& mediator = factory.GetMediator();
  mediator.dwInitResult = 9;
  // The answer depends on the flag: 11 from Run below shows that SetFlag reached the mediator,
  // where 12 would mean that it was lost.
  mediator.logic = [](CTestMediator& self) -> DWORD { return self.GetFlag() ? 11 : 12; };
  EXPECT_EQ(9u, pLogic->Init());
  pLogic->SetFlag(true);
  const char16_t* const pszCommandLine = u"DovecastStatus /app DovecastStatus";
  pLogic->SetCommandLine(pszCommandLine);
  // This compares the two pointers, not the characters. A caller must therefore keep its command
  // line alive for as long as the mediator may read it.
  EXPECT_EQ(pszCommandLine, mediator.GetCommandLine()) << "the text is not copied";
  EXPECT_EQ(11u, pLogic->Run(false));
  // The test mediator's Deinit answers 5, so the 0 shows that the shell drops that result, while
  // the counter shows that the call was made.
  EXPECT_EQ(0u, pLogic->DeInit()) << "whatever the mediator's Deinit answers";
  EXPECT_EQ(1, mediator.deinits);
  EXPECT_EQ(ERROR_MOD_NOT_FOUND, pLogic->LoadUI(u"Printer", u"C:\\missing\\NoSuchUI.dll", true));
  EXPECT_EQ(u"Printer", mediator.GetName()) << "the template keeps the name";
}

TEST(BusinessLogicTest, ShellWithoutMediatorFailsInsteadOfCrashing) {
  // Without a mediator, Init, Run and LoadUI report ERROR_INVALID_PARAMETER, but DeInit still
  // answers 0, as there is nothing to wind down.
  CBusinessLogic logic(nullptr);
  EXPECT_EQ(ERROR_INVALID_PARAMETER, logic.Init());
  EXPECT_EQ(ERROR_INVALID_PARAMETER, logic.Run(true));
  EXPECT_EQ(ERROR_INVALID_PARAMETER, logic.LoadUI(u"", u"", true));
  EXPECT_EQ(0u, logic.DeInit());
}

}  // namespace
}  // namespace ZuBusinessLogic
