/*
 * Drives the COM and OLE initialise calls and checks, through CurrentApartment and CheckApartment,
 * which apartment the calling thread ends up in. Apartment membership belongs to the thread, so
 * most cases run on a short-lived thread that starts with none, while the test's own thread holds
 * an apartment open when a case needs one. The multithreaded apartment is shared by the whole
 * process, so a test that enters it on its own thread must leave it again, or later fresh threads
 * would count as members.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/com/Com.h"

namespace {

using zu::com::ApartmentKind;
using zu::com::CurrentApartment;

// Runs fn on a fresh thread, so that every case starts without an apartment.
template <class Fn>
void OnNewThread(Fn fn) {
  // The join makes the call synchronous: callers may capture locals by reference, and the thread
  // has ended, with its apartment state gone, before the next case starts.
  std::thread t(fn);
  t.join();
}

// Each case is a script of calls for one new thread. Successful initialise calls, S_OK and S_FALSE
// alike, add to a count that uninitialise calls take down. In the third case two Mta steps make
// the count 2, the first Uninit leaves 1 and the thread stays inside, and the second reaches 0 and
// gives None. RPC_E_CHANGED_MODE adds nothing, so in the second case a single Uninit is enough.
TEST(Apartment, CallsAreCountedPerThreadTable) {
  enum Op { Sta, Mta, Uninit, Ole, OleUninit };
  struct Step {
    Op op;
    HRESULT expected;  // ignored for the uninitialise steps
    // Apartment expected once the step is done. It is the sole check on the uninitialise steps,
    // which return nothing.
    ApartmentKind after;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"first then again",
       {{Sta, S_OK, ApartmentKind::SingleThreaded}, {Sta, S_FALSE, ApartmentKind::SingleThreaded}}},
      {"other model refused and not counted",
       {{Sta, S_OK, ApartmentKind::SingleThreaded},
        {Mta, RPC_E_CHANGED_MODE, ApartmentKind::SingleThreaded},
        {Uninit, 0, ApartmentKind::None}}},
      {"each success needs its uninitialise",
       {{Mta, S_OK, ApartmentKind::MultiThreaded},
        {Mta, S_FALSE, ApartmentKind::MultiThreaded},
        {Uninit, 0, ApartmentKind::MultiThreaded},
        {Uninit, 0, ApartmentKind::None}}},
      {"after leaving, any model again",
       {{Sta, S_OK, ApartmentKind::SingleThreaded},
        {Uninit, 0, ApartmentKind::None},
        {Mta, S_OK, ApartmentKind::MultiThreaded},
        {Uninit, 0, ApartmentKind::None}}},
      {"uninitialise without apartment is harmless",
       {{Uninit, 0, ApartmentKind::None}, {Sta, S_OK, ApartmentKind::SingleThreaded}}},
      {"ole on a fresh thread",
       {{Ole, S_OK, ApartmentKind::SingleThreaded},
        {Ole, S_FALSE, ApartmentKind::SingleThreaded},
        {OleUninit, 0, ApartmentKind::SingleThreaded},
        {OleUninit, 0, ApartmentKind::None}}},
      {"ole on a multithreaded thread",
       {{Mta, S_OK, ApartmentKind::MultiThreaded},
        {Ole, RPC_E_CHANGED_MODE, ApartmentKind::MultiThreaded},
        {OleUninit, 0, ApartmentKind::MultiThreaded}}},
      {"ole inside an existing single-threaded apartment",
       {{Sta, S_OK, ApartmentKind::SingleThreaded},
        {Ole, S_FALSE, ApartmentKind::SingleThreaded},
        {OleUninit, 0, ApartmentKind::SingleThreaded},
        {Uninit, 0, ApartmentKind::None}}},
  };
  for (const auto& c : cases) {
    // Some scripts end with the thread still inside an apartment, such as the Ole one on a
    // multithreaded thread. They need no closing step because the thread's end takes it out.
    OnNewThread([&] {
      int index = 0;
      for (const Step& s : c.steps) {
        switch (s.op) {
          case Sta:
            EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), s.expected) << c.name << " #" << index;
            break;
          case Mta:
            EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), s.expected) << c.name << " #" << index;
            break;
          case Ole:
            EXPECT_EQ(OleInitialize(nullptr), s.expected) << c.name << " #" << index;
            break;
          case Uninit:
            CoUninitialize();
            break;
          case OleUninit:
            OleUninitialize();
            break;
        }
        // Checked after failing steps too, so a refused call that altered the thread's apartment
        // would show up here. The step index tells which repeat of the same call failed.
        EXPECT_EQ(CurrentApartment(), s.after) << c.name << " #" << index;
        ++index;
      }
    });
  }
}

// Refused arguments must leave the thread outside any apartment. The S_OK from CoInitialize
// further down confirms it, since an earlier counted call would have turned it into S_FALSE.
TEST(Apartment, BadArgumentsAreRefused) {
  OnNewThread([] {
    int reserved = 0;
    EXPECT_EQ(CoInitializeEx(&reserved, COINIT_MULTITHREADED), E_INVALIDARG);
    EXPECT_EQ(CoInitializeEx(nullptr, 0x100), E_INVALIDARG);
    EXPECT_EQ(OleInitialize(&reserved), E_INVALIDARG);
    EXPECT_EQ(CurrentApartment(), ApartmentKind::None);
    EXPECT_EQ(CoInitialize(nullptr), S_OK) << "CoInitialize is the single-threaded form";
    EXPECT_EQ(CurrentApartment(), ApartmentKind::SingleThreaded);
    // The extra flag does not change the threading model, so this is a repeated entry and not a
    // conflict.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE), S_FALSE);
    // Two calls succeeded on this thread, one with S_OK and one with S_FALSE, so two uninitialise
    // calls are due.
    CoUninitialize();
    CoUninitialize();
  });
}

// The first thread runs before the apartment opens and the last one after it closes, which shows
// that implicit membership lasts just as long as some thread holds the multithreaded apartment.
TEST(Apartment, AThreadWithoutInitBelongsToAnOpenMultithreadedApartment) {
  OnNewThread([] { EXPECT_EQ(zu::com::CheckApartment(), CO_E_NOTINITIALIZED); });
  // Entered on the test's own thread, which stays a member while the inner thread looks.
  ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
  OnNewThread([] {
    EXPECT_EQ(CurrentApartment(), ApartmentKind::ImplicitMultiThreaded);
    EXPECT_EQ(zu::com::CheckApartment(), S_OK);
  });
  CoUninitialize();
  OnNewThread([] { EXPECT_EQ(CurrentApartment(), ApartmentKind::None); });
}

// The first thread ends without CoUninitialize. Had its membership outlived it, the second thread
// would see ImplicitMultiThreaded instead of None.
TEST(Apartment, AThreadThatEndsInsideTheMultithreadedApartmentLeavesIt) {
  OnNewThread([] { ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK); });
  OnNewThread([] { EXPECT_EQ(CurrentApartment(), ApartmentKind::None); });
}

// Counterpart of the implicit membership test: a single-threaded apartment held by this thread
// gives other threads nothing.
TEST(Apartment, SingleThreadedApartmentsAreNotShared) {
  ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
  OnNewThread([] { EXPECT_EQ(zu::com::CheckApartment(), CO_E_NOTINITIALIZED); });
  CoUninitialize();
}

// The security settings are accepted without the test entering an apartment first, while a blanket
// for a null proxy is refused.
TEST(Security, SettingsAreAccepted) {
  EXPECT_EQ(CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_DEFAULT,
                                 RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE, nullptr),
            S_OK);
  IUnknown* none = nullptr;
  EXPECT_EQ(CoSetProxyBlanket(none, RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr, RPC_C_AUTHN_LEVEL_CALL,
                              RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE),
            E_INVALIDARG);
}

}  // namespace
