/*
 * Checks the rules of the handle table: which values are valid, what closing and duplicating do,
 * and how the inherit and protect flags act. Several handles can refer to one object, which lives
 * until the last of them is closed. Events serve as the ordinary objects, while a small object
 * derived from KernelObject shows that other kinds share the table and reports its own
 * destruction.
 */
#include <gtest/gtest.h>

#include "platform/kernel/Kernel.h"

namespace {

using zu::kernel::KernelObject;
using zu::kernel::ObjectKind;

TEST(Handle, ClosingBadHandlesFailsWithInvalidHandle) {
  HANDLE e = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // Closing the event first leaves a value that was once valid for the "closed" case; no handle is
  // created in between that could take it over.
  ASSERT_TRUE(CloseHandle(e));
  struct Case {
    const char* what;
    HANDLE h;
  } cases[] = {
      {"null", nullptr},
      {"closed", e},
      {"never issued", reinterpret_cast<HANDLE>(0x7FFFFFF0)},
      {"not a multiple of 4", reinterpret_cast<HANDLE>(0x13)},
  };
  for (const auto& c : cases) {
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(CloseHandle(c.h)) << c.what;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE) << c.what;
  }
}

TEST(Handle, PseudoHandlesCloseAsANoOp) {
  EXPECT_TRUE(CloseHandle(GetCurrentProcess()));
  EXPECT_TRUE(CloseHandle(GetCurrentThread()));
  // The pseudo handle of the process has the same value as INVALID_HANDLE_VALUE, so closing that
  // value succeeds as well.
  EXPECT_EQ(GetCurrentProcess(), INVALID_HANDLE_VALUE);
}

TEST(Handle, ValuesAreMultiplesOfFourAndNeverNull) {
  HANDLE a = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE b = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(a, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(reinterpret_cast<UINT_PTR>(a) % 4, 0u);
  EXPECT_NE(a, INVALID_HANDLE_VALUE);
  CloseHandle(a);
  CloseHandle(b);
}

TEST(Handle, DuplicateKeepsTheObjectAliveAfterTheOriginalCloses) {
  // The event is manual-reset, so a successful wait does not consume the signal. That lets the
  // second wait, through moved, succeed after a single SetEvent.
  HANDLE e = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE dup = nullptr;
  ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), e, GetCurrentProcess(), &dup, 0, FALSE, DUPLICATE_SAME_ACCESS));
  ASSERT_NE(dup, e);
  ASSERT_TRUE(CloseHandle(e));
  ASSERT_TRUE(SetEvent(dup));
  EXPECT_EQ(WaitForSingleObject(dup, 0), WAIT_OBJECT_0);

  HANDLE moved = nullptr;
  // DUPLICATE_CLOSE_SOURCE closes dup as part of the call, so only moved refers to the event
  // afterwards and dup must not be used again.
  ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), dup, GetCurrentProcess(), &moved, 0, FALSE,
                              DUPLICATE_CLOSE_SOURCE | DUPLICATE_SAME_ACCESS));
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(CloseHandle(dup)) << "the source was closed";
  EXPECT_EQ(WaitForSingleObject(moved, 0), WAIT_OBJECT_0);
  CloseHandle(moved);
}

TEST(Handle, DuplicatingTheThreadPseudoHandleGivesARealOne) {
  HANDLE self = nullptr;
  // GetCurrentThread returns a constant that means whichever thread uses it; duplicating it yields
  // a table entry bound to this thread, which must be closed.
  ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &self, 0, FALSE,
                              DUPLICATE_SAME_ACCESS));
  EXPECT_NE(self, GetCurrentThread());
  EXPECT_EQ(GetThreadId(self), GetCurrentThreadId());
  EXPECT_EQ(WaitForSingleObject(self, 0), WAIT_TIMEOUT) << "a running thread is not signalled";
  CloseHandle(self);
}

TEST(Handle, DuplicateOfBadSourceFails) {
  HANDLE out = nullptr;
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(DuplicateHandle(GetCurrentProcess(), nullptr, GetCurrentProcess(), &out, 0, FALSE, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(Handle, InheritAndProtectFlags) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE e = CreateEventW(&sa, TRUE, FALSE, nullptr);
  DWORD flags = 0;
  ASSERT_TRUE(GetHandleInformation(e, &flags));
  EXPECT_EQ(flags, HANDLE_FLAG_INHERIT);
  EXPECT_TRUE(zu::kernel::IsHandleInheritable(e));
  // The second argument selects the bits to change and the third gives their new values. Both bits
  // are selected but only protection is given, so inheritance is cleared and protection set in one
  // call.
  ASSERT_TRUE(SetHandleInformation(e, HANDLE_FLAG_INHERIT | HANDLE_FLAG_PROTECT_FROM_CLOSE, HANDLE_FLAG_PROTECT_FROM_CLOSE));
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(CloseHandle(e)) << "protected from close";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  // Protection has to be lifted before the handle can be closed; otherwise the event would stay in
  // the table.
  ASSERT_TRUE(SetHandleInformation(e, HANDLE_FLAG_PROTECT_FROM_CLOSE, 0));
  EXPECT_TRUE(CloseHandle(e));
}

// Another family's object (a file, say) lives in the same table and dies with its last handle.
struct Probe : KernelObject {
  // The object only borrows the flag, which must outlive it because the destructor writes to it.
  explicit Probe(bool* gone) : KernelObject(ObjectKind::File), gone(gone) {}
  ~Probe() override { *gone = true; }
  bool* gone;
};

TEST(Handle, ForeignKindsLiveInTheTableAndAreNotWaitable) {
  bool gone = false;
  // The shared pointer is a temporary, so no reference is kept in the test that could delay the
  // destruction checked at the end.
  HANDLE h = zu::kernel::InsertHandle(std::make_shared<Probe>(&gone));
  ASSERT_NE(h, nullptr);
  EXPECT_TRUE(zu::kernel::LookupHandleAs<Probe>(h));
  EXPECT_FALSE(zu::kernel::LookupHandle(h, ObjectKind::Event)) << "kind-checked lookup";
  SetLastError(0xdeadbeef);
  EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(gone);
  // This is the last handle, so the destructor has run by the time CloseHandle returns.
  CloseHandle(h);
  EXPECT_TRUE(gone);
}

TEST(Handle, KindNamesAreDistinct) {
  EXPECT_STREQ(zu::kernel::ObjectKindName(ObjectKind::Mutex), "Mutex");
  EXPECT_STREQ(zu::kernel::ObjectKindName(ObjectKind::Process), "Process");
}

}  // namespace
