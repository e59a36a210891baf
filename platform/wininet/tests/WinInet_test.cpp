#include "platform/wininet/WinInet.h"

#include <gtest/gtest.h>

TEST(WinInet, CloseRunsTheActionOnceAndRefusesUnknownHandles) {
  int closed = 0;
  HINTERNET h = zu::wininet::RegisterHandle([&] { ++closed; });
  ASSERT_NE(h, nullptr);
  EXPECT_TRUE(InternetCloseHandle(h));
  EXPECT_EQ(closed, 1);
  for (HINTERNET bad : {h, static_cast<HINTERNET>(nullptr), reinterpret_cast<HINTERNET>(0x7)}) {
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(InternetCloseHandle(bad));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  }
  EXPECT_EQ(closed, 1);
}
