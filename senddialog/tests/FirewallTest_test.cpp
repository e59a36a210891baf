// The firewall test's thread, its shared block and the caller's message-pumping wait, on the virtual clock.
#include <gtest/gtest.h>

#include <atomic>

#include "platform/kernel/Clock.h"
#include "platform/kernel/Handle.h"
#include "platform/kernel/Sync.h"
#include "platform/kernel/Thread.h"
#include "platform/kernel/Time.h"
#include "platform/kernel/Wait.h"
#include "platform/user/Message.h"
#include "senddialog/session/FirewallTest.h"

using ZuFirewallTest::CFirewallTest;

namespace {

std::atomic<int> g_calls{0};
std::atomic<HRESULT> g_answer{S_OK};
// Null unless a test uses Hanging; TearDown relies on that to know whether a thread has to be
// released.
HANDLE g_hRelease = nullptr;

HRESULT Answering(const std::u16string& wsDeviceID, DWORD dwType) {
  ++g_calls;
  EXPECT_EQ(wsDeviceID, u"CN12345:NW");
  EXPECT_EQ(dwType, 3u);
  return g_answer.load();
}

// A device that never answers until the test lets it go.
HRESULT Hanging(const std::u16string&, DWORD) {
  ++g_calls;
  // Ends only when a test or TearDown sets the event. The 99 returned afterwards comes too late to
  // be anyone's result.
  WaitForSingleObject(g_hRelease, INFINITE);
  return 99;
}

class FirewallTestTest : public ::testing::Test {
 protected:
  void SetUp() override { g_calls = 0; }
  // The order matters: the event is set, the shared blocks are waited for, and only then is the
  // handle closed, since a late thread may still be waiting on it.
  void TearDown() override {
    CFirewallTest::SetServiceTestForTesting(nullptr);
    // The late thread ends and frees the block it shares.
    if (g_hRelease) SetEvent(g_hRelease);
    while (CFirewallTest::LiveTestBlocksForTesting() != 0) Sleep(1);
    if (g_hRelease) CloseHandle(g_hRelease);
    g_hRelease = nullptr;
  }
};

TEST_F(FirewallTestTest, AnswerOfTheDeviceIsTheResult) {
  CFirewallTest::SetServiceTestForTesting(&Answering);
  // Success, a positive code and a failure code all have to come back unchanged, so the result
  // must not be reduced to success or failure.
  for (HRESULT answer : {S_OK, static_cast<HRESULT>(99), static_cast<HRESULT>(0x83E8E8FA)}) {
    g_answer = answer;
    EXPECT_EQ(CFirewallTest(1033).RunFirewallTest(u"CN12345:NW"), answer) << std::hex << answer;
  }
  EXPECT_EQ(g_calls.load(), 3);
}

TEST_F(FirewallTestTest, ThreadThatNeverEndsTimesOutAfter120SecondsOfQuiet) {
  zu::VirtualClock clock;
  // A manual-reset event that starts unset, so Hanging blocks until it is set, and it then stays
  // set for TearDown.
  g_hRelease = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  CFirewallTest::SetServiceTestForTesting(&Hanging);
  const DWORD dwStart = GetTickCount();
  EXPECT_EQ(CFirewallTest(1033).RunFirewallTest(u"CN12345:NW"), ZuFirewallTest::ZU_E_FIREWALL_TEST);
  // On the virtual clock the wait takes exactly 120 seconds of counted time without the test
  // really lasting that long.
  EXPECT_EQ(GetTickCount() - dwStart, 120000u);
  EXPECT_EQ(CFirewallTest::LiveTestBlocksForTesting(), 1) << "the late thread still holds its block";
  SetEvent(g_hRelease);
  while (CFirewallTest::LiveTestBlocksForTesting() != 0) Sleep(1);
}

// Lies on the stack of the test that starts the poster, which therefore waits for that thread
// before it returns.
struct PostAt {
  DWORD dwThread;
  DWORD dwDelay;
};

DWORD WINAPI PostLater(LPVOID pParameter) {
  const auto* pPost = static_cast<PostAt*>(pParameter);
  Sleep(pPost->dwDelay);
  PostThreadMessageW(pPost->dwThread, 0x0400, 0, 0);
  return 0;
}

TEST_F(FirewallTestTest, InputKeepsTheTestAliveForAnotherFullWait) {
  zu::VirtualClock clock;
  g_hRelease = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  CFirewallTest::SetServiceTestForTesting(&Hanging);
  MSG msg;
  PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);  // the caller's queue exists before the post
  PostAt post{GetCurrentThreadId(), 100000};
  HANDLE hPoster = CreateThread(nullptr, 0, &PostLater, &post, 0, nullptr);
  ASSERT_NE(hPoster, nullptr);
  const DWORD dwStart = GetTickCount();
  EXPECT_EQ(CFirewallTest(1033).RunFirewallTest(u"CN12345:NW"), ZuFirewallTest::ZU_E_FIREWALL_TEST);
  // The message arrives at 100000 ms and starts a full wait of 120000 ms anew, which makes 220000.
  // Had it not counted as input, the result would be 120000.
  EXPECT_EQ(GetTickCount() - dwStart, 220000u);
  WaitForSingleObject(hPoster, INFINITE);
  CloseHandle(hPoster);
}

// An identifier of 260 characters is already too long. It is refused before anything is started,
// so there is no call and no block left behind.
TEST_F(FirewallTestTest, IdentifierThatDoesNotFitStartsNoThread) {
  CFirewallTest::SetServiceTestForTesting(&Answering);
  EXPECT_EQ(CFirewallTest(1033).RunFirewallTest(std::u16string(300, u'A')), E_INVALIDARG);
  EXPECT_EQ(CFirewallTest(1033).RunFirewallTest(std::u16string(260, u'A')), E_INVALIDARG);
  EXPECT_EQ(g_calls.load(), 0);
  EXPECT_EQ(CFirewallTest::LiveTestBlocksForTesting(), 0);
}

TEST_F(FirewallTestTest, ServiceTestOfAnUnparsableOrUnopenableDevice) {
  EXPECT_EQ(CFirewallTest::ServiceTest(u"", 3), E_INVALIDARG);
  // No device access is installed here: the device cannot be opened.
  EXPECT_EQ(CFirewallTest(1033).RunFirewallTest(u"CN12345:NW"), static_cast<HRESULT>(0x83E8E8FA));
}

}  // namespace
