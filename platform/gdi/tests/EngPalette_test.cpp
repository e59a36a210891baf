// Engine palettes: the modes a driver may describe its surface with, and the handles that are not palettes.
#include <gtest/gtest.h>

#include "platform/base/WinError.h"
#include "platform/gdi/EngPalette.h"

namespace {

// Runs each mode through its whole life: create, read the mode back, delete, then delete again.
TEST(EngPalette, EachModeMakesAPaletteThatGoesOnce) {
  ULONG colors[2] = {0x000000, 0xFFFFFF};
  struct Case {
    ULONG mode;
    ULONG count;
    ULONG* table;
    ULONG red, green, blue;
  } cases[] = {
      {PAL_BGR, 0, nullptr, 0, 0, 0},
      {PAL_RGB, 0, nullptr, 0, 0, 0},
      {PAL_INDEXED, 2, colors, 0, 0, 0},
      {PAL_BITFIELDS, 0, nullptr, 0xF800, 0x07E0, 0x001F},
  };
  for (const Case& c : cases) {
    HPALETTE h = EngCreatePalette(c.mode, c.count, c.table, c.red, c.green, c.blue);
    ASSERT_NE(h, nullptr) << "mode " << c.mode;
    EXPECT_EQ(zu::gdi::EngPaletteMode(h), c.mode);
    EXPECT_TRUE(EngDeletePalette(h));
    // A marker value, so the check below proves that the failed delete set the error itself.
    SetLastError(0xDEADBEEF);
    EXPECT_FALSE(EngDeletePalette(h));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    // A deleted handle reports mode 0, which the next test shows is not a mode that can be
    // created.
    EXPECT_EQ(zu::gdi::EngPaletteMode(h), 0u);
  }
}

// Each case lacks something its mode needs: an indexed palette without a count or without a table,
// bit fields with all masks zero, and two values that name no single accepted mode.
TEST(EngPalette, AnIncompleteDescriptionIsRefused) {
  struct Case {
    ULONG mode;
    ULONG count;
    bool table;
  } cases[] = {{PAL_INDEXED, 0, true}, {PAL_INDEXED, 4, false}, {PAL_BITFIELDS, 0, false}, {0, 0, false}, {16, 0, false}};
  ULONG colors[4] = {};
  for (const Case& c : cases) {
    SetLastError(0xDEADBEEF);
    EXPECT_EQ(EngCreatePalette(c.mode, c.count, c.table ? colors : nullptr, 0, 0, 0), nullptr) << "mode " << c.mode;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << "mode " << c.mode;
  }
  // A null handle is refused like a deleted one.
  EXPECT_FALSE(EngDeletePalette(nullptr));
}

}  // namespace
