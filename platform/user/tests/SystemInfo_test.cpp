/*
 * Pins the fixed answers that the user layer gives about screen, work area, icons, keyboard state
 * and session control. Most of these are constants of a simulated 1920 by 1080 machine, but the
 * screen size is shared state that one test changes and must put back. Failing calls are checked
 * together with the last error they leave.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "platform/user/User.h"

namespace {

TEST(SystemInfoTest, Metrics) {
  struct Case {
    int index;
    int expected;
  };
  // Unknown indexes such as 12345 and -1 answer 0, just like SM_REMOTESESSION, and the last error
  // stays untouched, so a caller cannot tell the two apart.
  const Case cases[] = {
      {SM_CXSCREEN, 1920}, {SM_CYSCREEN, 1080}, {SM_CMONITORS, 1}, {SM_CXICON, 32},
      {SM_CXSMICON, 16},   {SM_REMOTESESSION, 0}, {12345, 0},       {-1, 0},
  };
  for (const Case& c : cases) {
    SetLastError(0xdeadbeef);
    EXPECT_EQ(GetSystemMetrics(c.index), c.expected) << "index " << c.index;
    EXPECT_EQ(GetLastError(), 0xdeadbeefu) << "index " << c.index;
  }
}

TEST(SystemInfoTest, AScreenSizeATestSetsDrivesTheMetricsUntilReset) {
  zu::user::SetScreenSize(1280, 1024);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1280);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1024);
  // The maximized height follows the new screen less 40 pixels: 1024 gives 984.
  EXPECT_EQ(GetSystemMetrics(SM_CYMAXIMIZED), 1024 - 40);
  RECT work{};
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
  EXPECT_EQ(work.right, 1280);
  // One non-positive side is enough to reset both: the height of 600 is dropped and 1080 returns.
  // This also restores the default that the other tests expect.
  zu::user::SetScreenSize(0, 600);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920) << "a non-positive size restores the default";
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1080);
}

TEST(SystemInfoTest, Parameters) {
  RECT work{};
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
  EXPECT_EQ(work.right, 1920);
  EXPECT_LT(work.bottom, 1080);
  BOOL reader = TRUE;
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETSCREENREADER, 0, &reader, 0));
  EXPECT_FALSE(reader);
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(SystemParametersInfoW(SPI_GETWORKAREA, 0, nullptr, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  SetLastError(0xdeadbeef);
  // The buffer is valid here, so the error can only come from the unsupported action.
  EXPECT_FALSE(SystemParametersInfoW(0x0029 /* non-client metrics */, 0, &work, 0));
  EXPECT_EQ(GetLastError(), ERROR_CALL_NOT_IMPLEMENTED);
}

TEST(SystemInfoTest, Icons) {
  HICON app = LoadIconW(nullptr, IDI_APPLICATION);
  ASSERT_NE(app, nullptr);
  EXPECT_EQ(LoadIconW(nullptr, IDI_APPLICATION), app);  // shared
  EXPECT_NE(LoadIconW(nullptr, IDI_WARNING), app);
  EXPECT_TRUE(DestroyIcon(app));
  EXPECT_EQ(LoadIconW(nullptr, IDI_APPLICATION), app);  // still there
  SetLastError(0xdeadbeef);
  // Without a module, only the predefined icons can be found; 101 is not one of them.
  EXPECT_EQ(LoadIconW(nullptr, MAKEINTRESOURCEW(101)), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_TYPE_NOT_FOUND);
  SetLastError(0xdeadbeef);
  // The address of a local variable stands in for a handle that LoadIconW never gave out.
  EXPECT_FALSE(DestroyIcon(reinterpret_cast<HICON>(&app)));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_ICON_HANDLE);
}

TEST(SystemInfoTest, KeyboardAndSession) {
  EXPECT_EQ(GetKeyState(VK_SHIFT), 0);
  EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE), 0);
  EXPECT_TRUE(AllowSetForegroundWindow(ASFW_ANY));
  EXPECT_TRUE(AllowSetForegroundWindow(static_cast<DWORD>(getpid())));
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(AllowSetForegroundWindow(0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // The host is never shut down by a test.
  struct Case {
    UINT flags;
    DWORD error;
  };
  const Case cases[] = {{EWX_SHUTDOWN, ERROR_PRIVILEGE_NOT_HELD},
                        {EWX_REBOOT | EWX_FORCE, ERROR_PRIVILEGE_NOT_HELD},
                        {EWX_POWEROFF, ERROR_PRIVILEGE_NOT_HELD},
                        {EWX_LOGOFF, ERROR_CALL_NOT_IMPLEMENTED}};
  for (const Case& c : cases) {
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(ExitWindowsEx(c.flags, 0)) << "flags " << c.flags;
    EXPECT_EQ(GetLastError(), c.error) << "flags " << c.flags;
  }
}

}  // namespace
