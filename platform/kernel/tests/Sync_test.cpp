/*
 * Exercises events, mutexes and semaphores through their Win32 calls: signalling, ownership,
 * counts, names and error codes. Most checks poll with a time-out of 0, which shows the state of
 * an object without blocking, though a successful poll also takes an auto-reset event, a mutex or
 * a semaphore count. Failing calls are preceded by a marker in the last error, so the expected
 * code must have been set by the call itself. Helper threads are joined before their results are
 * read.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "platform/base/Utf.h"
#include "platform/kernel/Kernel.h"

namespace {

TEST(Event, ManualResetStaysSignalledAutoResetReleasesOneWait) {
  HANDLE manual = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  HANDLE autoReset = CreateEventW(nullptr, FALSE, TRUE, nullptr);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(autoReset, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(autoReset, 0), WAIT_TIMEOUT) << "the first wait reset it";
  ASSERT_TRUE(ResetEvent(manual));
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);
  CloseHandle(manual);
  CloseHandle(autoReset);
}

TEST(Event, SetAndResetOnOtherKindsFail) {
  HANDLE m = CreateMutexW(nullptr, FALSE, nullptr);
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(SetEvent(m));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  SetLastError(0xdeadbeef);
  // A null handle gives the same error as a handle of the wrong kind.
  EXPECT_FALSE(ResetEvent(nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  CloseHandle(m);
}

TEST(Named, SecondCreateJoinsTheFirstWithAlreadyExists) {
  SetLastError(0xdeadbeef);
  HANDLE a = CreateEventW(nullptr, TRUE, FALSE, u"zu-named-join");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  SetLastError(0xdeadbeef);
  // Both flags are the opposite of the first create, so if either were applied to the existing
  // object, one of the waits below would give another result.
  HANDLE b = CreateEventW(nullptr, FALSE, TRUE, u"zu-named-join");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_TIMEOUT) << "the initial state of the second create is ignored";
  SetEvent(a);
  EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_OBJECT_0) << "still manual-reset: the first create decided";
  CloseHandle(a);
  CloseHandle(b);
}

TEST(Named, ObjectGoesAwayWithItsLastHandle) {
  HANDLE a = CreateMutexW(nullptr, FALSE, u"zu-named-lifetime");
  HANDLE b = OpenMutexW(SYNCHRONIZE, FALSE, u"zu-named-lifetime");
  ASSERT_NE(b, nullptr);
  CloseHandle(a);
  // The first handle is closed by now, so this open succeeds only if the name lives as long as any
  // handle and not just as long as the creator's.
  HANDLE c = OpenMutexW(SYNCHRONIZE, FALSE, u"zu-named-lifetime");
  EXPECT_NE(c, nullptr) << "b still holds it";
  CloseHandle(b);
  CloseHandle(c);
  SetLastError(0xdeadbeef);
  EXPECT_EQ(OpenMutexW(SYNCHRONIZE, FALSE, u"zu-named-lifetime"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(Named, OpenAndCreateErrors) {
  // Stays open through the whole loop, because the kind clashes below need its name to exist.
  HANDLE ev = CreateEventW(nullptr, TRUE, FALSE, u"zu-named-event");
  ASSERT_NE(ev, nullptr);
  // This is 261 characters, as MAX_PATH is 260.
  std::u16string tooLong(MAX_PATH + 1, u'x');
  struct Case {
    const char* what;
    HANDLE (*call)(LPCWSTR);
    // Owns its text, so the pointer handed to the call stays valid while it runs.
    std::u16string name;
    DWORD error;
  } cases[] = {
      {"open missing", [](LPCWSTR n) { return OpenEventW(SYNCHRONIZE, FALSE, n); }, u"zu-no-such", ERROR_FILE_NOT_FOUND},
      {"open mutex by an event's name", [](LPCWSTR n) { return OpenMutexW(SYNCHRONIZE, FALSE, n); }, u"zu-named-event",
       ERROR_INVALID_HANDLE},
      {"create mutex on an event's name", [](LPCWSTR n) { return CreateMutexW(nullptr, FALSE, n); }, u"zu-named-event",
       ERROR_INVALID_HANDLE},
      {"create semaphore on an event's name", [](LPCWSTR n) { return CreateSemaphoreW(nullptr, 0, 1, n); },
       u"zu-named-event", ERROR_INVALID_HANDLE},
      {"mapping on an event's name",
       [](LPCWSTR n) { return CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, n); },
       u"zu-named-event", ERROR_INVALID_HANDLE},
      {"name too long", [](LPCWSTR n) { return CreateEventW(nullptr, TRUE, FALSE, n); }, tooLong,
       ERROR_FILENAME_EXCED_RANGE},
      {"backslash in the name", [](LPCWSTR n) { return CreateEventW(nullptr, TRUE, FALSE, n); }, u"a\\b",
       ERROR_PATH_NOT_FOUND},
      {"nothing after the prefix", [](LPCWSTR n) { return CreateEventW(nullptr, TRUE, FALSE, n); }, u"Global\\",
       ERROR_INVALID_NAME},
      {"open without a name", [](LPCWSTR n) { return OpenSemaphoreW(SYNCHRONIZE, FALSE, n); }, u"",
       ERROR_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    SetLastError(0xdeadbeef);
    HANDLE h = c.call(c.name.c_str());
    EXPECT_EQ(h, nullptr) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
    // Reached only when a call succeeded against expectation; closing keeps that object from
    // disturbing the later cases.
    if (h) CloseHandle(h);
  }
  CloseHandle(ev);
}

TEST(Named, PrefixesChooseTheNamespace) {
  HANDLE bare = CreateEventW(nullptr, TRUE, FALSE, u"zu-ns");
  struct Case {
    const char16_t* name;
    bool same;
  } cases[] = {
      {u"Local\\zu-ns", true},
      {u"Session\\1\\zu-ns", true},
      {u"Global\\zu-ns", false},
      {u"ZU-NS", false},  // names are case-sensitive
  };
  for (const auto& c : cases) {
    SetLastError(0xdeadbeef);
    HANDLE h = CreateEventW(nullptr, TRUE, FALSE, c.name);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GetLastError(), c.same ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS) << zu::ToUtf8(c.name);
    // Closed in each round, so a case that makes a new object leaves no name behind, while the
    // bare handle keeps the shared one alive.
    CloseHandle(h);
  }
  CloseHandle(bare);
}

// If the empty string counted as a name, both creates would give one event and setting a would
// signal b.
TEST(Named, EmptyNameMakesAnUnnamedObject) {
  HANDLE a = CreateEventW(nullptr, TRUE, FALSE, u"");
  HANDLE b = CreateEventW(nullptr, TRUE, FALSE, u"");
  SetEvent(a);
  EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_TIMEOUT);
  CloseHandle(a);
  CloseHandle(b);
}

TEST(Mutex, IsRecursiveAndOnlyItsOwnerReleasesIt) {
  // The mutex starts owned with a count of 1 and the wait below raises it to 2. The first release
  // brings it to 1, so another thread still times out; the second frees it, and a third fails.
  HANDLE m = CreateMutexW(nullptr, TRUE, nullptr);
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0) << "the owner may wait again";
  DWORD otherWait = 0, otherRelease = 0, otherError = 0;
  std::thread([&] {
    otherWait = WaitForSingleObject(m, 0);
    SetLastError(0xdeadbeef);
    otherRelease = ReleaseMutex(m);
    otherError = GetLastError();
  }).join();
  EXPECT_EQ(otherWait, WAIT_TIMEOUT);
  EXPECT_FALSE(otherRelease);
  EXPECT_EQ(otherError, ERROR_NOT_OWNER);
  EXPECT_TRUE(ReleaseMutex(m));
  std::thread([&] { otherWait = WaitForSingleObject(m, 0); }).join();
  EXPECT_EQ(otherWait, WAIT_TIMEOUT) << "owned twice, released once";
  EXPECT_TRUE(ReleaseMutex(m));
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(ReleaseMutex(m)) << "released more often than taken";
  EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
  CloseHandle(m);
}

TEST(Mutex, OwnerThreadEndingAbandonsItOnce) {
  HANDLE m = CreateMutexW(nullptr, FALSE, nullptr);
  // The thread takes the mutex and ends without releasing it, which is what abandons it.
  std::thread([&] { EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0); }).join();
  // WAIT_ABANDONED_0 also grants ownership, so a release has to follow. The next wait returns
  // plain WAIT_OBJECT_0, as the abandonment is reported to one waiter only.
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_ABANDONED_0);
  EXPECT_TRUE(ReleaseMutex(m)) << "the abandoned mutex now belongs to this thread";
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
  ReleaseMutex(m);
  CloseHandle(m);
}

TEST(Mutex, AbandonedIndexInAMultipleWait) {
  HANDLE e = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE m = CreateMutexW(nullptr, FALSE, nullptr);
  std::thread([&] { WaitForSingleObject(m, 0); }).join();
  HANDLE both[] = {e, m};
  // The result carries the position in the array: the event at 0 is not signalled, so the
  // abandoned mutex at 1 gives WAIT_ABANDONED_0 + 1.
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_ABANDONED_0 + 1);
  ReleaseMutex(m);
  CloseHandle(m);
  CloseHandle(e);
}

TEST(Semaphore, CreationArgumentsAreChecked) {
  // A pair is valid when the maximum is above 0 and the initial count lies between 0 and the
  // maximum, both ends included.
  struct Case {
    LONG initial, maximum;
    bool ok;
  } cases[] = {{0, 1, true}, {1, 1, true}, {0, 0x7FFFFFFF, true}, {2, 1, false}, {-1, 1, false}, {0, 0, false},
               {0, -5, false}};
  for (const auto& c : cases) {
    SetLastError(0xdeadbeef);
    HANDLE s = CreateSemaphoreW(nullptr, c.initial, c.maximum, nullptr);
    EXPECT_EQ(s != nullptr, c.ok) << c.initial << "/" << c.maximum;
    if (!c.ok) {
      EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << c.initial << "/" << c.maximum;
    }
    if (s) CloseHandle(s);
  }
}

TEST(Semaphore, CountsDownOnWaitsAndRefusesPostsBeyondTheMaximum) {
  HANDLE s = CreateSemaphoreW(nullptr, 1, 3, nullptr);
  LONG previous = -1;
  // Raises the count from 1 to the maximum of 3 and reports the count from before the call.
  ASSERT_TRUE(ReleaseSemaphore(s, 2, &previous));
  EXPECT_EQ(previous, 1);
  SetLastError(0xdeadbeef);
  // One more would make 4, so the post is refused as a whole. The three takes and the time-out
  // below show that the count stayed at 3.
  EXPECT_FALSE(ReleaseSemaphore(s, 1, &previous));
  EXPECT_EQ(GetLastError(), ERROR_TOO_MANY_POSTS);
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(ReleaseSemaphore(s, 0, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0) << "take " << i;
  EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_TIMEOUT) << "the failed post added nothing";
  CloseHandle(s);
}

TEST(Event, AutoResetReleasesExactlyOneOfTwoWaitingThreads) {
  HANDLE e = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  // Counts the threads that have started. Each posts just before its wait, so it may not be
  // waiting yet when the event is set; the event then stays signalled until a wait takes it.
  HANDLE ready = CreateSemaphoreW(nullptr, 0, 2, nullptr);
  HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atomic<int> released{0};
  auto waiter = [&] {
    ReleaseSemaphore(ready, 1, nullptr);
    // A wait for any object reports the lowest signalled index, so e comes first: WAIT_OBJECT_0
    // means the auto-reset event was taken, and the stop event gives WAIT_OBJECT_0 + 1.
    HANDLE both[] = {e, stop};
    if (WaitForMultipleObjects(2, both, FALSE, INFINITE) == WAIT_OBJECT_0) ++released;
  };
  std::thread a(waiter), b(waiter);
  WaitForSingleObject(ready, INFINITE);
  WaitForSingleObject(ready, INFINITE);
  SetEvent(e);
  // The released waiter resets the event; then the other one is sent home through the stop event.
  while (released.load() == 0) Sleep(1);
  SetEvent(stop);
  a.join();
  b.join();
  EXPECT_EQ(released.load(), 1);
  CloseHandle(stop);
  CloseHandle(ready);
  CloseHandle(e);
}

}  // namespace
