/*
 * Checks that the kernel wrapper behaves like the platform layer beneath it: the same results, the
 * same last error and the same effects. Most tests call through the global interface pointer and
 * compare with a direct call or with a known code. The thread's last error is shared state, so
 * tests seed it with a sentinel just before the call they judge. Entry points found at run time
 * are cached for the whole process, so a test that substitutes one affects later calls in the same
 * run.
 */
#include "foundation/winapi/KernelApi.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "foundation/winapi/tests/Forwarded.h"
#include "platform/base/Utf.h"
#include "platform/file/FileSystem.h"
#include "platform/file/Paths.h"
#include "platform/file/Pipe.h"
#include "platform/kernel/Locale.h"
#include "platform/kernel/Sync.h"
#include "platform/kernel/Wait.h"
#include "platform/module/Library.h"

namespace {

using ZuWinApi::CKernelApi;
using ZuWinApi::g_pKernelApi;

using zu::winapi_test::ExpectForwarded;
using zu::winapi_test::kSentinel;
using zu::winapi_test::Outcome;

// Made by a static constructor of this file: the wrapper's pointer must already work then.
const DWORD g_pidSeenAtStartUp = g_pKernelApi->GetCurrentProcessId();

TEST(KernelApiTest, UsableFromStaticConstructors) {
  // The id was read during static initialization, before main, so a match shows that the pointer
  // and its object were already usable then.
  EXPECT_EQ(g_pidSeenAtStartUp, static_cast<DWORD>(getpid()));
  EXPECT_NE(dynamic_cast<CKernelApi*>(g_pKernelApi), nullptr);
}

// What the kernel library of a system without GetProductInfo gives: 0 and 120, on every call.
TEST(KernelApiTest, MissingOptionalFunctionFailsWithNotImplemented) {
  // The second round shows that a failed lookup leaves the wrapper giving the same answer again.
  for (int call = 1; call <= 2; ++call) {
    DWORD type = 77;
    // Without a fresh sentinel, the second round could pass on the error code left by the first.
    SetLastError(kSentinel);
    EXPECT_EQ(g_pKernelApi->GetProductInfo(6, 1, 0, 0, &type), FALSE) << "call " << call;
    EXPECT_EQ(GetLastError(), ERROR_CALL_NOT_IMPLEMENTED) << "call " << call;
    // The output argument keeps its 77: a call that fails this way must not write through the
    // pointer.
    EXPECT_EQ(type, 77u) << "call " << call;
  }
}

TEST(KernelApiTest, GetProcessIdIsResolvedFromTheKernelLibrary) {
  EXPECT_EQ(g_pKernelApi->GetProcessId(GetCurrentProcess()), static_cast<DWORD>(getpid()));
  SetLastError(kSentinel);
  DWORD direct = ::GetProcessId(nullptr);
  // Read at once, because the next SetLastError overwrites it.
  DWORD directError = GetLastError();
  SetLastError(kSentinel);
  // A null handle takes the failure path, where result and error must both equal those of the
  // direct call.
  EXPECT_EQ(g_pKernelApi->GetProcessId(nullptr), direct);
  EXPECT_EQ(GetLastError(), directError);
}

// Gives two distinct answers, so a test can tell that the argument reached this function and was
// not replaced.
GEOID WINAPI FakeGetUserGeoID(GEOCLASS geoClass) {
  return geoClass == GEOCLASS_NATION ? 244 : GEOID_NOT_AVAILABLE;
}

// Answers GetUserGeoID's lookup with nothing the first time and with a function from then on.
class LateKernelApi : public CKernelApi {
 public:
  FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName) override {
    modules.push_back(hModule);
    // Other names go to the real lookup and are not counted, so only GetUserGeoID is disturbed.
    if (std::string(lpProcName) != "GetUserGeoID") return CKernelApi::GetProcAddress(hModule, lpProcName);
    // The step through void (*)() keeps GCC's function-cast warning quiet; the pointer is called
    // later with its real signature.
    return ++lookups == 1 ? nullptr : reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&FakeGetUserGeoID));
  }
  int lookups = 0;
  // The module handle passed to each lookup, whatever name was asked for.
  std::vector<HMODULE> modules;
};

// Needs to be the first use of GetUserGeoID in the process: an entry point cached earlier would
// bypass the override and leave lookups at 0. Afterwards the fake stays cached.
TEST(KernelApiTest, FailedResolutionIsTriedAgainAndSuccessIsSharedByEveryInstance) {
  LateKernelApi api;
  SetLastError(kSentinel);
  EXPECT_EQ(api.GetUserGeoID(GEOCLASS_NATION), 0);
  EXPECT_EQ(GetLastError(), ERROR_CALL_NOT_IMPLEMENTED);
  EXPECT_EQ(api.lookups, 1);

  // The earlier failure was not remembered: this call looks up again, gets the fake and returns
  // 244.
  EXPECT_EQ(api.GetUserGeoID(GEOCLASS_NATION), 244);
  EXPECT_EQ(api.lookups, 2);
  EXPECT_EQ(api.GetUserGeoID(GEOCLASS_REGION), GEOID_NOT_AVAILABLE);
  EXPECT_EQ(api.lookups, 2) << "a found entry point is not looked up again";

  // This object has no override, so 244 can reach it only through the entry point that the other
  // instance stored.
  CKernelApi other;
  EXPECT_EQ(other.GetUserGeoID(GEOCLASS_NATION), 244) << "the cache is process-wide";
  EXPECT_EQ(g_pKernelApi->GetUserGeoID(GEOCLASS_NATION), 244);

  // An empty list would let the loop below pass without checking anything.
  ASSERT_FALSE(api.modules.empty());
  for (HMODULE m : api.modules) EXPECT_EQ(m, GetModuleHandleW(u"Kernel32.dll"));
}

// Whatever the wrapper does to find the function must not show in the last error when the call
// itself succeeds.
TEST(KernelApiTest, LoadingTheKernelLibraryLeavesTheCallersLastError) {
  CKernelApi api;
  SetLastError(kSentinel);
  DWORD pid = api.GetProcessId(GetCurrentProcess());
  EXPECT_EQ(pid, static_cast<DWORD>(getpid()));
  EXPECT_EQ(GetLastError(), kSentinel);
}

unsigned WINAPI EndsThroughTheWrapper(void* arg) {
  *static_cast<DWORD*>(arg) = g_pKernelApi->GetCurrentThreadId();
  // Ends the thread with code 7, which differs from the 0 below, so the exit code tells which way
  // the thread ended. The id has to be stored before this call.
  g_pKernelApi->EndThreadEx(7);
  return 0;  // not reached
}

TEST(KernelApiTest, ThreadStartAndEndThroughTheRuntime) {
  DWORD seenId = 0;
  unsigned threadId = 0;
  std::uintptr_t thread = g_pKernelApi->BeginThreadEx(nullptr, 0, &EndsThroughTheWrapper, &seenId, 0, &threadId);
  ASSERT_NE(thread, 0u);
  HANDLE h = reinterpret_cast<HANDLE>(thread);
  // The wait comes before the exit code and seenId are read: until the thread ends, neither is
  // final. Ten seconds bounds a hang.
  ASSERT_EQ(g_pKernelApi->WaitForSingleObject(h, 10000), WAIT_OBJECT_0);
  DWORD code = 0;
  EXPECT_TRUE(g_pKernelApi->GetExitCodeThread(h, &code));
  EXPECT_EQ(code, 7u);
  EXPECT_EQ(seenId, threadId);
  // Ending a thread through the runtime's Ex function does not close its handle, so the creator
  // does.
  EXPECT_TRUE(g_pKernelApi->CloseHandle(h));
}

TEST(KernelApiTest, CopyMemoryReturnsTheDestination) {
  char source[] = "fax";
  char target[4] = {};
  // sizeof(source) is 4, three letters plus the terminator, which exactly fills target.
  EXPECT_EQ(g_pKernelApi->CopyMemory(target, source, sizeof(source)), target);
  EXPECT_STREQ(target, "fax");
}

TEST(KernelApiTest, ForwardedCallsGiveTheLayersResultAndLastError) {
  // Shared by both GetTempPathW lambdas; the value they hand back is the returned length, not the
  // text.
  WCHAR buffer[MAX_PATH];
  struct Case {
    const char* what;
    std::function<long long()> wrapped;
    std::function<long long()> direct;
    DWORD expectedError;  // kSentinel: the call leaves the last error alone
  } cases[] = {
      {"CloseHandle of a bad handle", [] { return g_pKernelApi->CloseHandle(reinterpret_cast<HANDLE>(0x4444)); },
       [] { return ::CloseHandle(reinterpret_cast<HANDLE>(0x4444)); }, ERROR_INVALID_HANDLE},
      {"GetFileAttributesW of a missing file",
       [] { return g_pKernelApi->GetFileAttributesW(u"C:\\no\\such\\file.txt"); },
       [] { return ::GetFileAttributesW(u"C:\\no\\such\\file.txt"); }, ERROR_PATH_NOT_FOUND},
      {"OpenEventW of a missing name",
       [] { return g_pKernelApi->OpenEventW(SYNCHRONIZE, FALSE, u"ZuNoSuchEvent") != nullptr; },
       [] { return ::OpenEventW(SYNCHRONIZE, FALSE, u"ZuNoSuchEvent") != nullptr; }, ERROR_FILE_NOT_FOUND},
      {"WaitForSingleObject of null", [] { return g_pKernelApi->WaitForSingleObject(nullptr, 0); },
       [] { return ::WaitForSingleObject(nullptr, 0); }, ERROR_INVALID_HANDLE},
      {"GetTempPathW", [&] { return g_pKernelApi->GetTempPathW(MAX_PATH, buffer); },
       [&] { return ::GetTempPathW(MAX_PATH, buffer); }, kSentinel},
      {"LoadLibraryW of a missing module",
       [] { return g_pKernelApi->LoadLibraryW(u"ZuNoSuchModule.dll") != nullptr; },
       [] { return ::LoadLibraryW(u"ZuNoSuchModule.dll") != nullptr; }, ERROR_MOD_NOT_FOUND},
      {"CreateNamedPipeW (not built)",
       [] {
         // This function reports failure with INVALID_HANDLE_VALUE, not null, so the comparison
         // differs from the event and module cases. Handles are reduced to a truth value because
         // the lambdas return long long.
         return g_pKernelApi->CreateNamedPipeW(u"\\\\.\\pipe\\zu", PIPE_ACCESS_DUPLEX, 0, 1, 0, 0, 0, nullptr) ==
                INVALID_HANDLE_VALUE;
       },
       [] {
         return ::CreateNamedPipeW(u"\\\\.\\pipe\\zu", PIPE_ACCESS_DUPLEX, 0, 1, 0, 0, 0, nullptr) ==
                INVALID_HANDLE_VALUE;
       },
       ERROR_CALL_NOT_IMPLEMENTED},
      {"GetUserDefaultUILanguage", [] { return g_pKernelApi->GetUserDefaultUILanguage(); },
       [] { return ::GetUserDefaultUILanguage(); }, kSentinel},
  };
  for (const auto& c : cases) {
    const Outcome wrapped = ExpectForwarded(c.what, c.wrapped, c.direct);
    // Agreement with the direct call is not enough here: both sides could share a wrong code, so
    // the expected one is also named.
    if (c.expectedError != kSentinel) {
      EXPECT_EQ(wrapped.error, c.expectedError) << c.what;
    }
  }
}

TEST(KernelApiTest, EventsAndWaitsThroughTheWrapper) {
  // Manual reset, initially unsignaled: the first wait with a zero timeout must time out.
  HANDLE event = g_pKernelApi->CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(event, nullptr);
  EXPECT_EQ(g_pKernelApi->WaitForSingleObject(event, 0), WAIT_TIMEOUT);
  EXPECT_TRUE(g_pKernelApi->SetEvent(event));
  HANDLE both[] = {event, event};
  // The count is 1, so only the first array entry is waited on. A manual-reset event stays
  // signaled after a successful wait.
  EXPECT_EQ(g_pKernelApi->WaitForMultipleObjects(1, both, FALSE, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(g_pKernelApi->ResetEvent(event));
  // Times out only because of the ResetEvent above; with a wake mask of 0, no input message can
  // end the wait either.
  EXPECT_EQ(g_pKernelApi->MsgWaitForMultipleObjectsEx(1, both, 0, 0, 0), WAIT_TIMEOUT);
  EXPECT_TRUE(g_pKernelApi->CloseHandle(event));
}

}  // namespace
