/*
 * Checks how structured exceptions become C++ exceptions while a CSehTranslatorScope is alive.
 * Most tests raise a hand-built record and examine what arrives in the handler: the type chosen by
 * code, the fields taken from the record and the count of live exception objects. Others check
 * that the scope puts back the previous translator, that translators belong to one thread, and
 * what happens with no translator or no record. The translator and the live count outlast a test,
 * so each test has to leave them as it found them.
 */
#include "foundation/winapi/Win32Exception.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>

using ZuUtils::CAccessViolation;
using ZuUtils::CSehTranslatorScope;
using ZuUtils::CWin32Exception;

namespace {

PVOID Ptr(ULONG_PTR value) { return reinterpret_cast<PVOID>(value); }

// For an access violation the first information value is the kind of access and the second the
// data address. Both are stored even when count is 0.
EXCEPTION_RECORD Record(DWORD code, ULONG_PTR address, DWORD count = 0, ULONG_PTR info0 = 0, ULONG_PTR info1 = 0) {
  EXCEPTION_RECORD record{};
  record.ExceptionCode = code;
  record.ExceptionAddress = Ptr(address);
  record.NumberParameters = count;
  record.ExceptionInformation[0] = info0;
  record.ExceptionInformation[1] = info1;
  return record;
}

// What a handler saw of the exception raised inside an installer.
struct Caught {
  // The defaults double as the expected values for exceptions that are not access violations.
  bool accessViolation = false;
  std::u16string description;
  std::string what;
  DWORD code = 0;
  PVOID address = nullptr;
  bool write = false;
  PVOID dataAddress = nullptr;
  LONG liveInHandler = 0;
};

// Copies everything out, because the exception object is gone once the handler is left. An empty
// result means the raise returned without throwing.
std::optional<Caught> RaiseInsideInstaller(const EXCEPTION_RECORD& record) {
  CSehTranslatorScope scope;
  try {
    zu::RaiseStructuredException(record);
  } catch (const CWin32Exception& e) {
    Caught caught;
    caught.description = e.GetDescription();
    caught.what = e.what();
    caught.code = e.GetCode();
    caught.address = e.GetAddress();
    // Taken while the exception is still alive; a value of 1 shows that no further copy was left
    // behind on the way to the handler.
    caught.liveInHandler = CWin32Exception::GetLiveCount();
    // Catching by reference keeps the dynamic type, so the derived class can still be recognised
    // here.
    if (auto* av = dynamic_cast<const CAccessViolation*>(&e)) {
      caught.accessViolation = true;
      caught.write = av->IsWrite();
      caught.dataAddress = av->GetDataAddress();
    }
    return caught;
  }
  return std::nullopt;
}

}  // namespace

TEST(Win32Exception, TranslatesRecordsByCode) {
  struct Case {
    const char* name;
    EXCEPTION_RECORD record;
    bool accessViolation;
    const char16_t* description;
    bool write;
    ULONG_PTR dataAddress;
  } cases[] = {
      {"read through null", Record(0xC0000005, 0x401000, 2, 0, 0), true, u"Access violation", false, 0},
      {"write to read-only page", Record(0xC0000005, 0x401010, 2, 1, 0x7FFE0000), true, u"Access violation", true,
       0x7FFE0000},
      // 8 is an execute fault: only 1 means a write.
      {"execute fault", Record(0xC0000005, 0x7FFE0010, 2, 8, 0x7FFE0010), true, u"Access violation", false,
       0x7FFE0010},
      {"division by zero", Record(0xC0000094, 0x402000), false, u"Division by zero", false, 0},
      {"integer overflow", Record(0xC0000095, 0x402004), false, u"Win32 exception", false, 0},
      {"illegal instruction", Record(0xC000001D, 0x402008), false, u"Win32 exception", false, 0},
      {"breakpoint", Record(0x80000003, 0x40200C), false, u"Win32 exception", false, 0},
      {"code zero", Record(0, 0), false, u"Win32 exception", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<Caught> caught = RaiseInsideInstaller(c.record);
    ASSERT_TRUE(caught.has_value());
    EXPECT_EQ(caught->accessViolation, c.accessViolation);
    EXPECT_EQ(caught->description, c.description);
    EXPECT_EQ(caught->what, "Unknown exception");
    EXPECT_EQ(caught->code, c.record.ExceptionCode);
    EXPECT_EQ(caught->address, c.record.ExceptionAddress);
    EXPECT_EQ(caught->write, c.write);
    EXPECT_EQ(caught->dataAddress, Ptr(c.dataAddress));
    EXPECT_EQ(caught->liveInHandler, 1);
    EXPECT_EQ(CWin32Exception::GetLiveCount(), 0);
  }
}

TEST(Win32Exception, CaughtAsStdException) {
  CSehTranslatorScope scope;
  // Covers both the access violation and a plain Win32 exception, since each must be reachable
  // through the standard base class.
  for (DWORD code : {0xC0000005u, 0xC0000094u}) {
    bool caught = false;
    try {
      zu::RaiseStructuredException(Record(code, 0x1000, 2, 1, 0x20));
    } catch (const std::exception& e) {
      caught = true;
      EXPECT_STREQ(e.what(), "Unknown exception") << std::hex << code;
    }
    EXPECT_TRUE(caught) << std::hex << code;
  }
}

TEST(Win32Exception, LiveCountFollowsEveryObject) {
  // The count is shared by the whole process, so the absolute numbers below hold only if nothing
  // is alive at the start.
  ASSERT_EQ(CWin32Exception::GetLiveCount(), 0);
  {
    CAccessViolation original(Record(0xC0000005, 0x1000, 2, 1, 0x2000));
    EXPECT_EQ(CWin32Exception::GetLiveCount(), 1);
    {
      CAccessViolation copy(original);
      // Copying into the base class drops the access violation part but keeps the description, and
      // it counts as an object of its own: original, copy and sliced make 3.
      CWin32Exception sliced(original);
      EXPECT_EQ(CWin32Exception::GetLiveCount(), 3);
      EXPECT_TRUE(copy.IsWrite());
      EXPECT_EQ(copy.GetDataAddress(), Ptr(0x2000));
      EXPECT_EQ(copy.GetAddress(), Ptr(0x1000));
      EXPECT_EQ(copy.GetCode(), 0xC0000005u);
      EXPECT_EQ(std::u16string(copy.GetDescription()), u"Access violation");
      EXPECT_EQ(std::u16string(sliced.GetDescription()), u"Access violation");
    }
    EXPECT_EQ(CWin32Exception::GetLiveCount(), 1);
    // Starts as a read at address zero, so IsWrite turning true below proves that the assignment
    // carried the derived fields over.
    CAccessViolation assigned(Record(0xC0000005, 0, 2, 0, 0));
    assigned = original;  // assignment makes no new object
    EXPECT_EQ(CWin32Exception::GetLiveCount(), 2);
    EXPECT_TRUE(assigned.IsWrite());
  }
  EXPECT_EQ(CWin32Exception::GetLiveCount(), 0);
}

// Four threads each create and destroy a thousand exceptions. Updates lost between threads could
// leave the count off zero after the joins. Each raise installs its own translator, because a
// translator set in the main thread would not apply to the workers.
TEST(Win32Exception, LiveCountAcrossThreads) {
  std::thread workers[4];
  for (auto& worker : workers)
    worker = std::thread([] {
      for (int i = 0; i < 1000; ++i) RaiseInsideInstaller(Record(0xC0000094, 0x1000));
    });
  for (auto& worker : workers) worker.join();
  EXPECT_EQ(CWin32Exception::GetLiveCount(), 0);
}

namespace {

int g_customCalls = 0;
// Returns instead of throwing, so the raise also returns to its caller and the calls can be
// counted.
void CustomTranslator(unsigned int, EXCEPTION_POINTERS*) { ++g_customCalls; }

// Removes any translator, also when a failed assertion ends the test early.
// NoTranslatorRaiseReturns requires that none is left installed on this thread.
struct Restore {
  ~Restore() { _set_se_translator(nullptr); }
};

}  // namespace

TEST(Win32Exception, InstallerRestoresPreviousTranslator) {
  Restore restore;
  g_customCalls = 0;
  _set_se_translator(&CustomTranslator);

  // Left normally.
  { CSehTranslatorScope scope; }
  // The count rises only if the scope put CustomTranslator back; with its own translator still
  // active this line would throw.
  zu::RaiseStructuredException(Record(0xC0000094, 0));
  EXPECT_EQ(g_customCalls, 1);

  // Left by the translated exception itself.
  try {
    // The scope sits inside the try block, so unwinding destroys it and restores the translator
    // before the handler is entered.
    CSehTranslatorScope scope;
    zu::RaiseStructuredException(Record(0xC0000005, 0));
    ADD_FAILURE() << "no exception from the installed translator";
  } catch (const CAccessViolation&) {
  }
  zu::RaiseStructuredException(Record(0xC0000005, 0));
  EXPECT_EQ(g_customCalls, 2);

  // Nested installers.
  {
    CSehTranslatorScope outer;
    { CSehTranslatorScope inner; }
    // Ending the inner scope must bring back the outer one's translator, not CustomTranslator. The
    // count therefore stays at 2 here and reaches 3 only after the outer scope ends.
    EXPECT_THROW(zu::RaiseStructuredException(Record(0xC0000094, 0)), CWin32Exception);
  }
  zu::RaiseStructuredException(Record(0xC0000094, 0));
  EXPECT_EQ(g_customCalls, 3);
}

TEST(Win32Exception, TranslatorIsPerThread) {
  CSehTranslatorScope scope;
  bool otherThreadThrew = false;
  std::thread([&] {
    try {
      // The new thread has no translator, so this call should return. The catch-all is needed
      // because an exception leaving a thread function would terminate the process.
      zu::RaiseStructuredException(Record(0xC0000005, 0));
    } catch (...) {
      otherThreadThrew = true;
    }
  }).join();
  EXPECT_FALSE(otherThreadThrew);
  EXPECT_THROW(zu::RaiseStructuredException(Record(0xC0000005, 0)), CAccessViolation);
}

TEST(Win32Exception, NoTranslatorRaiseReturns) {
  // _set_se_translator returns the previous translator, so this both clears the slot and checks
  // that earlier tests left nothing behind.
  ASSERT_EQ(_set_se_translator(nullptr), nullptr);
  EXPECT_NO_THROW(zu::RaiseStructuredException(Record(0xC0000005, 0x1000, 2, 1, 0x2000)));
}

TEST(Win32Exception, TranslatorWithoutRecordThrowsTheCode) {
  struct Case {
    const char* name;
    bool withPointers;
    unsigned int code;
    bool accessViolation;
  } cases[] = {
      {"null pointers, access violation", false, 0xC0000005, true},
      {"null record, division by zero", true, 0xC0000094, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // One case passes no pointers at all, the other passes pointers whose record is null. Either
    // way the code can come only from the first argument, and the address stays null.
    EXCEPTION_POINTERS pointers = {nullptr, nullptr};
    bool caught = false;
    try {
      // Called directly, because a raise through RaiseStructuredException supplies a record.
      ZuUtils::TranslateSehException(c.code, c.withPointers ? &pointers : nullptr);
    } catch (const CWin32Exception& e) {
      caught = true;
      EXPECT_EQ(e.GetCode(), c.code);
      EXPECT_EQ(e.GetAddress(), nullptr);
      EXPECT_EQ(dynamic_cast<const CAccessViolation*>(&e) != nullptr, c.accessViolation);
    }
    EXPECT_TRUE(caught);
  }
}
