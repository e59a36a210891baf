/*
 * Pins the bit layout of the HRESULT helpers and shows that one thread's last error is invisible
 * to another.
 */
#include "platform/base/WinError.h"

#include <gtest/gtest.h>

#include <thread>

TEST(WinError, HresultHelpers) {
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED), E_ACCESSDENIED);
  EXPECT_EQ(HRESULT_FROM_WIN32(0), S_OK);
  EXPECT_EQ(static_cast<DWORD>(HRESULT_FROM_WIN32(ERROR_CANCELLED)), 0x800704C7u);
  // The upper half 0x83E8 holds the failure bit and facility 0x3E8; the code 0xC6F4 fills the
  // lower half.
  EXPECT_EQ(static_cast<DWORD>(ZU_HRESULT(0xC6F4)), 0x83E8C6F4u);
  EXPECT_EQ(HRESULT_FACILITY(ZU_HRESULT(0xC6F4)), FACILITY_ZU);
  EXPECT_TRUE(FAILED(ZU_HRESULT(1)));
  EXPECT_TRUE(SUCCEEDED(S_FALSE));
}

TEST(WinError, LastErrorIsPerThread) {
  SetLastError(183);
  std::thread([] {
    EXPECT_EQ(GetLastError(), 0u);
    SetLastError(32);
  }).join();
  EXPECT_EQ(GetLastError(), 183u);
}
