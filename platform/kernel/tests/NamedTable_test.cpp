// The table of named objects of one root: thousands of objects of every kind, the answer when it is full, and
// the reuse of entries and holds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/Utf.h"
#include "platform/kernel/Kernel.h"
#include "platform/kernel/RootSegment.h"
#include "platform/testing/TraceFile.h"

namespace {

using zu::kernel::detail::kMaxNamedObjects;

// The number is appended without padding, so i = 0 gives "zu-table-0"; tests below spell such
// names out as literals and rely on this form.
std::u16string Name(const char* prefix, std::uint32_t i) { return zu::ToUtf16(prefix + std::to_string(i)); }

// Creates an object of the kind chosen by i (events, mutexes, semaphores and a few mappings mixed).
HANDLE CreateKind(std::uint32_t i, const std::u16string& name) {
  // The remainder fixes the kind, and the tests pick indices by it. Remainder 3 usually gives an
  // auto-reset event; only when i % 64 is 3 as well (3, 67, 131) is it a mapping, so one object in
  // 64 is a 4096-byte mapping.
  switch (i % 4) {
    case 0: return CreateEventW(nullptr, TRUE, FALSE, name.c_str());
    case 1: return CreateMutexW(nullptr, FALSE, name.c_str());
    case 2: return CreateSemaphoreW(nullptr, 0, 10, name.c_str());
    default:
      return i % 64 == 3 ? CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, name.c_str())
                         : CreateEventW(nullptr, FALSE, FALSE, name.c_str());
  }
}

// Holds the handles made by Fill and closes them after the test, also when an assertion ended it
// early. A test that closes one itself must replace or remove its element, or TearDown closes it a
// second time.
class NamedTable : public ::testing::Test {
 protected:
  void TearDown() override {
    for (HANDLE h : handles) CloseHandle(h);
  }
  // Fills the root's table with objects of this process.
  void Fill() {
    // ASSERT macros return from the enclosing function, so Fill has to be void.
    handles.reserve(kMaxNamedObjects);
    for (std::uint32_t i = 0; i < kMaxNamedObjects; ++i) {
      // A create must itself set the last error to ERROR_SUCCESS for a new object. The marker
      // value makes a call that leaves it untouched fail, and a name that already exists would
      // show up as ERROR_ALREADY_EXISTS.
      SetLastError(0xdeadbeef);
      HANDLE h = CreateKind(i, Name("zu-table-", i));
      ASSERT_NE(h, nullptr) << "object " << i << ", error " << GetLastError();
      ASSERT_EQ(GetLastError(), ERROR_SUCCESS) << "object " << i;
      // The position in handles equals the number in the name, which is what lets a test reach
      // "zu-table-1" as handles[1].
      handles.push_back(h);
    }
  }
  std::vector<HANDLE> handles;
};

TEST_F(NamedTable, ThousandsOfObjectsLiveTogetherAndEachIsFoundByItsName) {
  ASSERT_GE(kMaxNamedObjects, 10000u);
  Fill();
  struct Open {
    const char* what;
    // Has to match the kind that CreateKind gives this index: 5002 % 4 is 2, a semaphore, and 67 %
    // 64 is 3, a mapping. kMaxNamedObjects - 3 is a mutex as long as the table size is a multiple
    // of 4.
    std::uint32_t i;
    HANDLE (*open)(const std::u16string&);
    DWORD error;  // 0: opens
  } const cases[] = {
      {"event by its own kind", 0, [](const std::u16string& n) { return OpenEventW(SYNCHRONIZE, FALSE, n.c_str()); }, 0},
      {"last mutex", kMaxNamedObjects - 3,
       [](const std::u16string& n) { return OpenMutexW(SYNCHRONIZE, FALSE, n.c_str()); }, 0},
      {"semaphore in the middle", 5002,
       [](const std::u16string& n) { return OpenSemaphoreW(SYNCHRONIZE, FALSE, n.c_str()); }, 0},
      {"mapping", 67, [](const std::u16string& n) { return OpenFileMappingW(FILE_MAP_READ, FALSE, n.c_str()); }, 0},
      {"event as a mutex", 4, [](const std::u16string& n) { return OpenMutexW(SYNCHRONIZE, FALSE, n.c_str()); },
       ERROR_INVALID_HANDLE},
  };
  for (const Open& c : cases) {
    SetLastError(0xdeadbeef);
    HANDLE h = c.open(Name("zu-table-", c.i));
    if (c.error) {
      EXPECT_EQ(h, nullptr) << c.what;
      EXPECT_EQ(GetLastError(), c.error) << c.what;
    } else {
      EXPECT_NE(h, nullptr) << c.what << ", error " << GetLastError();
      CloseHandle(h);
    }
  }
  // Every name joins its own object: state set through one handle is seen through the name.
  for (std::uint32_t i = 0; i < kMaxNamedObjects; i += 4) ASSERT_TRUE(SetEvent(handles[i])) << i;
  // Multiples of 4 are the manual-reset events, so the wait below leaves them signalled. The
  // create asks for an unsignalled event, so the signal can only come from the SetEvent on the
  // first handle.
  for (std::uint32_t i = 0; i < kMaxNamedObjects; i += 4) {
    SetLastError(0xdeadbeef);
    HANDLE again = CreateEventW(nullptr, TRUE, FALSE, Name("zu-table-", i).c_str());
    ASSERT_NE(again, nullptr) << i;
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS) << i;
    EXPECT_EQ(WaitForSingleObject(again, 0), WAIT_OBJECT_0) << i;
    CloseHandle(again);
  }
}

TEST_F(NamedTable, AFullTableRefusesANewNameWith8AndTracesItButStillJoinsAndOpens) {
  // Has to exist before the refused creates below, since their message is looked up in its text.
  zu::testing::TraceFile trace("kernel");
  Fill();
  struct Case {
    const char* what;
    HANDLE (*call)();
    DWORD error;
  } const cases[] = {
      {"new event", [] { return CreateEventW(nullptr, TRUE, FALSE, u"zu-table-one-more"); }, ERROR_NOT_ENOUGH_MEMORY},
      {"new mutex", [] { return CreateMutexW(nullptr, FALSE, u"Global\\zu-table-one-more"); }, ERROR_NOT_ENOUGH_MEMORY},
      {"new mapping",
       [] { return CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, u"zu-table-map"); },
       ERROR_NOT_ENOUGH_MEMORY},
      {"open of a missing name", [] { return OpenEventW(SYNCHRONIZE, FALSE, u"zu-table-one-more"); },
       ERROR_FILE_NOT_FOUND},
      {"existing name", [] { return CreateEventW(nullptr, TRUE, FALSE, u"zu-table-0"); }, ERROR_ALREADY_EXISTS},
      {"open of an existing name", [] { return OpenSemaphoreW(SYNCHRONIZE, FALSE, u"zu-table-2"); }, ERROR_SUCCESS},
      {"unnamed object", [] { return CreateEventW(nullptr, TRUE, FALSE, nullptr); }, ERROR_SUCCESS},
  };
  for (const Case& c : cases) {
    SetLastError(0xdeadbeef);
    HANDLE h = c.call();
    // Read straight after the call, before the checks and their messages can make calls that
    // change it.
    const DWORD error = GetLastError();
    // These two errors come with a null handle. ERROR_ALREADY_EXISTS still returns a usable
    // handle, so it belongs to the other branch and has to be closed.
    if (c.error == ERROR_NOT_ENOUGH_MEMORY || c.error == ERROR_FILE_NOT_FOUND) {
      EXPECT_EQ(h, nullptr) << c.what;
      EXPECT_EQ(error, c.error) << c.what;
    } else {
      EXPECT_NE(h, nullptr) << c.what << ", error " << error;
      if (c.error != ERROR_SUCCESS) {
        EXPECT_EQ(error, c.error) << c.what;
      }
      CloseHandle(h);
    }
  }
  EXPECT_NE(trace.Text().find("zu:kernel:"), std::string::npos);
  EXPECT_NE(trace.Text().find("named objects: all " + std::to_string(kMaxNamedObjects) + " entries of the root are in use"),
            std::string::npos)
      << trace.Text();

  // Closing one object frees its entry for the next new name.
  CloseHandle(handles[1]);
  // The freed entry held a mutex and now takes an event, so an entry is not tied to a kind.
  // Storing the new handle in the same element also keeps TearDown from closing the old one again.
  handles[1] = CreateEventW(nullptr, TRUE, FALSE, u"zu-table-one-more");
  EXPECT_NE(handles[1], nullptr) << GetLastError();
}

TEST_F(NamedTable, EntriesAndHoldsAreReusedRoundAfterRound) {
  // Many more objects over time than the table holds at once: closed entries and holds go back to their pools.
  for (int round = 0; round < 4; ++round) {
    // The check for ERROR_SUCCESS in Fill also proves that the names of the previous round are
    // gone, since the same names are used again.
    Fill();
    for (HANDLE h : handles) CloseHandle(h);
    // Without this the next Fill would append behind closed handles, and the loop above would
    // close those again.
    handles.clear();
    SetLastError(0xdeadbeef);
    EXPECT_EQ(OpenEventW(SYNCHRONIZE, FALSE, u"zu-table-0"), nullptr) << "round " << round;
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND) << "round " << round;
  }
}

}  // namespace
