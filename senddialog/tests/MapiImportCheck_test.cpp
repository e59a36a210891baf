// Whether the dialog offers the MAPI import: a mail client registered with "DLLPathEx".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/registry/Registry.h"
#include "platform/testing/FreshSpooler.h"
#include "senddialog/state/DovecastDialogState.h"

namespace ZuDovecastBusinessLogicLib {
namespace {

// Set up before main runs. The second test depends on it: it clears nothing itself and expects no
// mail client at its start.
[[maybe_unused]] const bool g_freshRegistry = zu::testing::InstallFreshSpoolerPerTest();

// The ASSERT macros return from this helper alone, so a caller carries on after a failure here.
void AddMailClient(const std::u16string& wsName, bool bWithDllPath) {
  HKEY hKey = nullptr;
  const std::u16string wsKey = u"Software\\Clients\\Mail\\" + wsName;
  ASSERT_EQ(
      RegCreateKeyExW(HKEY_LOCAL_MACHINE, wsKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hKey, nullptr), 0);
  if (bWithDllPath) {
    const std::u16string wsPath = u"C:\\Mail\\mapi.dll";
    // The size is in bytes and takes in the closing null: 16 characters plus 1, times 2, is 34.
    ASSERT_EQ(RegSetValueExW(hKey, u"DLLPathEx", 0, REG_SZ, reinterpret_cast<const BYTE*>(wsPath.c_str()),
                             static_cast<DWORD>((wsPath.size() + 1) * 2)),
              0);
  }
  RegCloseKey(hKey);
}

TEST(MapiImportCheck, AnyMailClientWithItsLibraryPathOffersTheImport) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::u16string, bool>> clients;
    bool bSupported;
  } cases[] = {
      {"no mail client", {}, false},
      {"one without a path", {{u"Plain Mail", false}}, false},
      {"one without, one with", {{u"A Mail", false}, {u"B Mail", true}}, true},
      {"the first with, the second without", {{u"A Mail", true}, {u"B Mail", false}}, true},
  };
  for (const Case& c : cases) {
    // Creating an existing key opens it with its old values, so B Mail would bring its path from
    // the third case into the fourth. The result is not checked because there may be nothing to
    // delete.
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, u"Software\\Clients");
    for (const auto& [wsName, bWithPath] : c.clients) AddMailClient(wsName, bWithPath);
    // Made after the clients are registered, and anew for each case, because a state keeps its
    // first answer.
    CDovecastDialogState state;
    EXPECT_EQ(state.IsMAPIImportSupported(), c.bSupported) << c.name;
  }
}

TEST(MapiImportCheck, TheAnswerIsKeptForTheStatesLife) {
  CDovecastDialogState state;
  EXPECT_FALSE(state.IsMAPIImportSupported());
  AddMailClient(u"Late Mail", true);
  EXPECT_FALSE(state.IsMAPIImportSupported()) << "looked up once";
  EXPECT_TRUE(CDovecastDialogState().IsMAPIImportSupported());
}

}  // namespace
}  // namespace ZuDovecastBusinessLogicLib
