/*
 * Checks how the Windows version is taken from the ZU_OS_VERSION setting and kept after the first
 * read. The fixture changes the setting and resets the kept version together, because a new
 * setting alone would go unnoticed.
 */
#include "foundation/utils/OSVersion.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Each case presents a version through the layer's setting and reads it afresh.
class OSVersion : public ::testing::Test {
 protected:
  void TearDown() override {
    unsetenv("ZU_OS_VERSION");
    ZuUtils::ResetOSVersionForTesting();
  }
  static void Present(const char* version) {
    if (version)
      setenv("ZU_OS_VERSION", version, 1);
    else
      unsetenv("ZU_OS_VERSION");
    ZuUtils::ResetOSVersionForTesting();
  }
};

// The number is major * 100 + minor, so "6.3" gives 603 and "5.1" gives 501. A further part such
// as 9600 is dropped, "603" is taken as it stands, and unreadable text gives the default 1000.
TEST_F(OSVersion, Versions) {
  struct Case {
    const char* setting;  // null: the layer's default
    DWORD number;
    bool vista;
    bool windows81;
  } cases[] = {
      {nullptr, 1000, true, false}, {"10.0", 1000, true, false}, {"603", 603, true, true},
      {"6.3", 603, true, true},     {"6.3.9600", 603, true, true}, {"6.2", 602, true, false},
      {"6.0", 600, true, false},    {"5.1", 501, false, false},    {"not a version", 1000, true, false},
  };
  for (const auto& c : cases) {
    const char* name = c.setting ? c.setting : "default";
    Present(c.setting);
    // Has to come before the other checks: this getter does not read the version itself, but the
    // two below it do.
    EXPECT_EQ(ZuUtils::GetOSVersionNumber(), 0u) << name << ": nothing read yet";
    EXPECT_EQ(ZuUtils::IsWindows81(), c.windows81) << name;
    EXPECT_EQ(ZuUtils::IsVistaOrLater(), c.vista) << name;
    EXPECT_EQ(ZuUtils::GetOSVersionNumber(), c.number) << name;
    EXPECT_EQ(ZuUtils::GetOSPlatformId(), 2u) << name;
    EXPECT_TRUE(ZuUtils::GetOSVersion()) << name;
  }
}

TEST_F(OSVersion, ReadOncePerProcess) {
  Present("6.3");
  EXPECT_TRUE(ZuUtils::IsWindows81());
  // Set directly and not through Present, which would also reset the version already read.
  setenv("ZU_OS_VERSION", "10.0", 1);
  EXPECT_TRUE(ZuUtils::IsWindows81()) << "the value read first stays";
  EXPECT_TRUE(ZuUtils::IsVistaOrLater());
  EXPECT_TRUE(ZuUtils::GetOSVersion()) << "an explicit read takes the new value";
  EXPECT_FALSE(ZuUtils::IsWindows81());
  EXPECT_EQ(ZuUtils::GetOSVersionNumber(), 1000u);
}

}  // namespace
