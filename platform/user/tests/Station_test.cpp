/*
 * Opens window stations and desktops by name, attaches them to the process or thread and closes
 * them again. Handles returned for the process's or thread's current object refuse to close with
 * ERROR_BUSY, whereas handles opened separately by name close normally. Wherever an error code is
 * checked, the last error is first set to 0xdeadbeef, so a code left by an earlier call cannot
 * satisfy the check.
 */
#include <gtest/gtest.h>

#include "platform/kernel/Handle.h"
#include "platform/kernel/Thread.h"
#include "platform/user/User.h"

namespace {

TEST(StationTest, OpenByName) {
  struct Case {
    const char* name;
    LPCWSTR station;
    bool opens;
    DWORD error;
  };
  const Case stations[] = {
      {"interactive station", u"WinSta0", true, 0},
      {"any case", u"winsta0", true, 0},
      {"unknown station", u"Service-0x0-3e7$", false, ERROR_FILE_NOT_FOUND},
      {"null name", nullptr, false, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : stations) {
    SetLastError(0xdeadbeef);
    HWINSTA h = OpenWindowStationW(c.station, FALSE, WINSTA_ALL_ACCESS);
    EXPECT_EQ(h != nullptr, c.opens) << c.name;
    // The error column counts only for rows that fail; a handle that did open is closed here, so
    // the loop leaves none behind.
    if (h) EXPECT_TRUE(CloseWindowStation(h)) << c.name;
    else EXPECT_EQ(GetLastError(), c.error) << c.name;
  }
  const Case desktops[] = {
      {"default desktop", u"Default", true, 0},
      {"any case", u"DEFAULT", true, 0},
      {"secure desktop", u"Winlogon", false, ERROR_ACCESS_DENIED},
      {"unknown desktop", u"Elsewhere", false, ERROR_FILE_NOT_FOUND},
      {"null name", nullptr, false, ERROR_INVALID_PARAMETER},
  };
  // "Winlogon" is refused with access denied while "Elsewhere" is not found, so callers can tell a
  // forbidden desktop from an unknown one.
  for (const Case& c : desktops) {
    SetLastError(0xdeadbeef);
    HDESK h = OpenDesktopW(c.station, 0, FALSE, DESKTOP_READOBJECTS);
    EXPECT_EQ(h != nullptr, c.opens) << c.name;
    if (h) EXPECT_TRUE(CloseDesktop(h)) << c.name;
    else EXPECT_EQ(GetLastError(), c.error) << c.name;
  }
}

TEST(StationTest, ProcessAndThreadObjects) {
  HWINSTA own = GetProcessWindowStation();
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(GetProcessWindowStation(), own);
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(CloseWindowStation(own));
  EXPECT_EQ(GetLastError(), ERROR_BUSY);

  HWINSTA opened = OpenWindowStationW(u"WinSta0", FALSE, WINSTA_ALL_ACCESS);
  ASSERT_NE(opened, nullptr);
  EXPECT_TRUE(SetProcessWindowStation(opened));
  EXPECT_EQ(GetProcessWindowStation(), opened);
  // The original station goes back first, because a station in use by the process refuses to
  // close, as shown above with its own handle.
  EXPECT_TRUE(SetProcessWindowStation(own));
  EXPECT_TRUE(CloseWindowStation(opened));

  HDESK desk = GetThreadDesktop(GetCurrentThreadId());
  ASSERT_NE(desk, nullptr);
  EXPECT_TRUE(SetThreadDesktop(desk));
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(CloseDesktop(desk));
  EXPECT_EQ(GetLastError(), ERROR_BUSY);
  SetLastError(0xdeadbeef);
  EXPECT_EQ(GetThreadDesktop(0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(StationTest, WrongHandles) {
  HDESK desk = OpenDesktopW(u"Default", 0, FALSE, 0);
  HWINSTA station = OpenWindowStationW(u"WinSta0", FALSE, 0);
  ASSERT_TRUE(desk && station);
  // A desktop is no station and the other way round.
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(CloseWindowStation(reinterpret_cast<HWINSTA>(desk)));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(SetThreadDesktop(reinterpret_cast<HDESK>(station)));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  // Kernel handles: CloseHandle ends them too.
  EXPECT_TRUE(CloseHandle(desk));
  // CloseHandle has already ended this desktop handle, so the typed close must see an invalid
  // handle rather than close it twice.
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(CloseDesktop(desk));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_TRUE(CloseWindowStation(station));
}

}  // namespace
