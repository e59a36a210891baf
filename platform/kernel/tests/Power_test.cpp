// SetThreadExecutionState: the previous state comes back, per thread, and a one-shot request changes nothing.
#include "platform/kernel/Power.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/base/WinError.h"

namespace {

TEST(PowerTest, ReturnsThePreviousStateOfTheThread) {
  EXPECT_EQ(SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED), ES_CONTINUOUS);
  // Without ES_CONTINUOUS the call only reports the state; the next line still gets the earlier
  // one back.
  EXPECT_EQ(SetThreadExecutionState(ES_DISPLAY_REQUIRED), ES_CONTINUOUS | ES_SYSTEM_REQUIRED) << "one-shot";
  EXPECT_EQ(SetThreadExecutionState(ES_CONTINUOUS), ES_CONTINUOUS | ES_SYSTEM_REQUIRED);
  EXPECT_EQ(SetThreadExecutionState(ES_CONTINUOUS), ES_CONTINUOUS);

  // Leaves a state on this thread that differs from the default, so a state shared between threads
  // would show in the other thread's result.
  SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED);
  EXECUTION_STATE other = 0;
  std::thread([&] { other = SetThreadExecutionState(ES_CONTINUOUS); }).join();
  EXPECT_EQ(other, ES_CONTINUOUS) << "another thread has its own state";

  SetLastError(0xdeadbeef);
  // An unaccepted flag fails the whole call with 0, even though ES_CONTINUOUS beside it is valid;
  // the last line proves that the state was kept.
  EXPECT_EQ(SetThreadExecutionState(ES_CONTINUOUS | 0x100), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(SetThreadExecutionState(ES_CONTINUOUS), ES_CONTINUOUS | ES_SYSTEM_REQUIRED) << "unchanged by the failure";
}

}  // namespace
