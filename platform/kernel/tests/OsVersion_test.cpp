/*
 * Checks the Windows version that RtlGetVersion and GetVersionExW report, with and without an
 * override in ZU_OS_VERSION. The cases change the variable within one process, so both functions
 * have to follow its current value. Malformed settings are expected to give the same 10.0.19045 as
 * no setting. The fixture unsets the variable afterwards so that no override leaks into another
 * test.
 */
#include "platform/kernel/OsVersion.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class OsVersionTest : public ::testing::Test {
 protected:
  void TearDown() override { unsetenv("ZU_OS_VERSION"); }
};

TEST_F(OsVersionTest, Settings) {
  // A setting without a dot packs major and minor, so "603" equals "6.3". A missing build is
  // filled in for 6.3 (9600) but is 0 for 6.4.
  struct Case {
    const char* setting;  // null: unset
    DWORD major, minor, build;
  } cases[] = {
      {nullptr, 10, 0, 19045},   {"10.0", 10, 0, 19045},  {"1000", 10, 0, 19045}, {"603", 6, 3, 9600},
      {"6.3", 6, 3, 9600},       {"6.1.7600", 6, 1, 7600}, {"6.4", 6, 4, 0},       {"5.1.2600", 5, 1, 2600},
      {"", 10, 0, 19045},        {"6.", 10, 0, 19045},    {"6.3.", 10, 0, 19045}, {"6.3x", 10, 0, 19045},
      {"-6.3", 10, 0, 19045},    {"1234567890", 10, 0, 19045},
  };
  for (const auto& c : cases) {
    const char* name = c.setting ? c.setting : "unset";
    if (c.setting)
      setenv("ZU_OS_VERSION", c.setting, 1);
    else
      unsetenv("ZU_OS_VERSION");
    OSVERSIONINFOEXW ex{};
    // The size field tells the callee which of the two record layouts it was given, so it is set
    // before the call.
    ex.dwOSVersionInfoSize = sizeof(ex);
    ASSERT_EQ(RtlGetVersion(reinterpret_cast<PRTL_OSVERSIONINFOW>(&ex)), STATUS_SUCCESS) << name;
    EXPECT_EQ(ex.dwMajorVersion, c.major) << name;
    EXPECT_EQ(ex.dwMinorVersion, c.minor) << name;
    EXPECT_EQ(ex.dwBuildNumber, c.build) << name;
    EXPECT_EQ(ex.dwPlatformId, VER_PLATFORM_WIN32_NT) << name;
    EXPECT_EQ(ex.wProductType, VER_NT_WORKSTATION) << name;
    OSVERSIONINFOW plain{};
    plain.dwOSVersionInfoSize = sizeof(plain);
    SetLastError(0xdeadbeef);
    ASSERT_TRUE(GetVersionExW(&plain)) << name;
    EXPECT_EQ(plain.dwMajorVersion, c.major) << name;
    EXPECT_EQ(plain.dwMinorVersion, c.minor) << name;
  }
}

TEST_F(OsVersionTest, WrongRecordSize) {
  // The valid sizes are 276 (plain) and 284 (extended) bytes; 280 lies between them and 300
  // beyond.
  for (DWORD size : {0u, 100u, 280u, 300u}) {
    OSVERSIONINFOEXW ex{};
    ex.dwOSVersionInfoSize = size;
    EXPECT_EQ(RtlGetVersion(reinterpret_cast<PRTL_OSVERSIONINFOW>(&ex)), STATUS_INVALID_PARAMETER) << size;
    EXPECT_EQ(ex.dwMajorVersion, 0u) << size << ": nothing written";
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&ex))) << size;
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER) << size;
  }
  EXPECT_EQ(RtlGetVersion(nullptr), STATUS_INVALID_PARAMETER);
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(GetVersionExW(nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

}  // namespace
