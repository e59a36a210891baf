/*
 * Checks deadlines built on the 32-bit millisecond tick counter, including those that lie past its
 * wrap to zero. Each test places a virtual clock at a chosen tick, creates a helper with a timeout
 * and asks it for expiry and remaining time. No real time passes, so exact values can be expected.
 */
#include "foundation/utils/TickCountHelper.h"

#include "foundation/winapi/KernelApi.h"
#include "platform/kernel/Clock.h"

#include <gtest/gtest.h>

using ZuUtils::CTickCountHelper;

namespace {

DWORD Now() { return ZuWinApi::g_pKernelApi->GetTickCount(); }

// Time stands still unless a test moves it; MoveTo puts the tick counter at a chosen value.
class Deadline : public ::testing::Test {
 protected:
  void MoveTo(DWORD tick) {
    // Unsigned subtraction makes this work across the wrap: from 0xFFFFFFFF to 0x100 the clock
    // advances by 0x101. A lower target is therefore reached by wrapping, not by going back.
    m_clock.Advance(static_cast<DWORD>(tick - Now()));
    ASSERT_EQ(Now(), tick);
  }
  zu::VirtualClock m_clock;
};

TEST_F(Deadline, PlainDeadline) {
  MoveTo(5000);
  CTickCountHelper deadline(1000);
  EXPECT_FALSE(deadline.IsInfinite());
  // The deadline is tick 6000. Without a wrap the remainder counts one extra while time is left,
  // so 6000 - 5000 gives 1001 and tick 5600 gives 401, yet at 6000 it is 0.
  EXPECT_EQ(deadline.GetRemainingTime(), 1001) << "asked at once";
  struct Case {
    DWORD tick;
    bool expired;
  } cases[] = {{5000, false}, {5999, false}, {6000, true}, {6001, true}, {0xFFFFFFFF, true}};
  for (const auto& c : cases) EXPECT_EQ(deadline.HasExpired(c.tick), c.expired) << c.tick;
  MoveTo(5600);
  EXPECT_EQ(deadline.GetRemainingTime(), 401);
  MoveTo(6000);
  EXPECT_EQ(deadline.GetRemainingTime(), 0);
  MoveTo(9000);
  EXPECT_EQ(deadline.GetRemainingTime(), 0);
}

TEST_F(Deadline, DeadlinePastTheWrapOfTheCounter) {
  MoveTo(0xFFFFFF00u);  // 256 ms before the counter wraps
  CTickCountHelper deadline(1000);
  // 0xFFFFFF00 + 1000 wraps to 0x2E8. The remainder is exact here: 256 ms up to the wrap plus 744
  // after it. At 0xFFFFFFFF, 1 + 744 leaves 745.
  EXPECT_EQ(deadline.GetRemainingTime(), 1000) << "a wrapped deadline counts one less";
  struct Case {
    DWORD tick;
    bool expired;
  } cases[] = {
      {0xFFFFFF00u, false}, {0xFFFFFFFFu, false},  // before the wrap
      {0, false},           {0x2E7, false},        // after it, short of the deadline 0x2E8
      {0x2E8, true},        {0x10000, true},       {0xFFFFFF00u - 1, true},
  };
  for (const auto& c : cases) EXPECT_EQ(deadline.HasExpired(c.tick), c.expired) << std::hex << c.tick;
  MoveTo(0xFFFFFFFFu);
  EXPECT_FALSE(deadline.HasExpired(Now()));
  EXPECT_EQ(deadline.GetRemainingTime(), 745);
  MoveTo(0x100);
  EXPECT_FALSE(deadline.HasExpired(Now()));
  EXPECT_EQ(deadline.GetRemainingTime(), 0x2E8 - 0x100);
  MoveTo(0x2E8);
  EXPECT_TRUE(deadline.HasExpired(Now()));
  EXPECT_EQ(deadline.GetRemainingTime(), 0);
}

TEST_F(Deadline, InfiniteAndZero) {
  MoveTo(1234);
  CTickCountHelper infinite(-1);
  EXPECT_TRUE(infinite.IsInfinite());
  EXPECT_EQ(infinite.GetRemainingTime(), -1);
  EXPECT_FALSE(infinite.HasExpired(Now())) << "an infinite deadline never passes";
  EXPECT_FALSE(infinite.HasExpired(0xFFFFFFFFu));
  CTickCountHelper zero(0);
  EXPECT_TRUE(zero.HasExpired(Now()));
  EXPECT_EQ(zero.GetRemainingTime(), 0);
  // From tick 1234 this deadline does not wrap, so the usual extra one would give 0x80000000, too
  // large for a signed 32-bit result.
  CTickCountHelper longest(0x7FFFFFFF);
  EXPECT_EQ(longest.GetRemainingTime(), 0x7FFFFFFF) << "one more would not fit";
}

TEST_F(Deadline, WaitsRunOnTheVirtualClock) {
  MoveTo(0xFFFFFFF0u);
  CTickCountHelper deadline(60000);
  int sleeps = 0;
  while (!deadline.HasExpired(Now())) {
    // Sleeping moves the virtual clock, which is what ends the loop: 60000 / 500 makes 120 rounds,
    // the last landing exactly on the deadline.
    ZuWinApi::g_pKernelApi->Sleep(500);
    ++sleeps;
  }
  EXPECT_EQ(sleeps, 120) << "a minute in half seconds, across the wrap";
}

}  // namespace
