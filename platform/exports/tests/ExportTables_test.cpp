// What each pseudo-module answers to GetProcAddress: its own functions, by name and by ordinal, and nothing else.
#include <gtest/gtest.h>

#include "platform/base/Utf.h"
#include "platform/module/ExportTable.h"
#include "platform/module/Library.h"
#include "platform/printasync/PrintAsync.h"
#include "platform/spooler/Spooler.h"

namespace {

// Checks both sides of a lookup in one module: a sample of names that must resolve, then names and
// an ordinal that must not.
TEST(PseudoModuleTest, KernelExportsWhatTheLayerBuildsAndNothingElse) {
  HMODULE k32 = LoadLibraryW(u"Kernel32.dll");
  ASSERT_NE(k32, nullptr);
  for (const char* name : {"LoadLibraryW", "GetProcAddress", "CreateProcessW", "WaitForSingleObject", "CloseHandle",
                           "GetCommandLineW", "GetProcessId", "K32EnumProcesses"})
    EXPECT_NE(GetProcAddress(k32, name), nullptr) << name;
  // What a system without the function gives the run-time resolution: 127.
  for (const char* name : {"GetProductInfo", "getprocessid", "NoSuchFunction", ""}) {
    // The marker value proves that the failing lookup itself sets the error. Without it, a 127
    // left by the previous name would let the next check pass.
    SetLastError(0xdeadbeef);
    EXPECT_EQ(GetProcAddress(k32, name), nullptr) << name;
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND) << name;
  }
  SetLastError(0xdeadbeef);
  // Ordinal 0 has the same bit pattern as a null name pointer, so this also covers a lookup that
  // receives null.
  EXPECT_EQ(GetProcAddress(k32, MAKEINTRESOURCEA(0)), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
}

// Pairs each module with names it owns and, for some modules, with a name that belongs to another
// one. GetUserNameW must be found in advapi32.dll and missing from user32.dll, which shows that a
// lookup stays within its own table and does not search all of them.
TEST(PseudoModuleTest, EachLibraryAnswersForItsOwnFunctions) {
  struct Case {
    LPCWSTR module;
    const char* name;
    bool found;
  } cases[] = {
      {u"kernel32.dll", "GetTempPathW", true},   {u"kernel32.dll", "RegOpenKeyExW", false},
      {u"advapi32.dll", "RegOpenKeyExW", true},  {u"advapi32.dll", "GetUserNameW", true},
      {u"user32.dll", "PeekMessageW", true},     {u"user32.dll", "GetUserNameW", false},
      {u"secur32.dll", "GetUserNameExW", true},  {u"shell32.dll", "SHGetFolderPathW", true},
      {u"version.dll", "VerQueryValueW", true},  {u"version.dll", "GetTempPathW", false},
      {u"ole32.dll", "CoCreateInstance", true},  {u"ole32.dll", "GetTempPathW", false},
      {u"oleaut32.dll", "SysAllocString", true}, {u"gdi32.dll", "SelectObject", true},
      {u"gdi32.dll", "PeekMessageW", false},     {u"gdiplus.dll", "GdiplusStartup", true},
      {u"crypt32.dll", "CertOpenStore", true},   {u"msi.dll", "MsiOpenPackageW", true},
      {u"mapi32.dll", "MAPILogonEx", true},      {u"mapi32.dll", "MAPISendMail", false},
  };
  for (const auto& c : cases) {
    SetLastError(0xdeadbeef);
    // GetModuleHandleW does not load anything, so the modules have to be known to the loader
    // without an earlier LoadLibraryW in this test.
    FARPROC fn = GetProcAddress(GetModuleHandleW(c.module), c.name);
    EXPECT_EQ(fn != nullptr, c.found) << zu::ToUtf8(c.module) << " " << c.name;
    // The last error is checked for failed lookups alone; a successful one promises nothing about
    // it.
    if (!c.found) {
      EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND) << zu::ToUtf8(c.module) << " " << c.name;
    }
  }
}

// An ordinal and the matching name must lead to the same function address, for 203 and 204 alike.
TEST(PseudoModuleTest, SpoolerOrdinalsAndAsyncNotificationEntries) {
  HMODULE spool = LoadLibraryW(u"winspool.drv");
  ASSERT_NE(spool, nullptr);
  // The built entries are compared by address: calling them without their arguments would read garbage.
  struct Case {
    LPCSTR proc;
    const char* what;
    // ExportOf turns a typed function pointer into the FARPROC form that GetProcAddress returns,
    // so that the two can be compared.
    FARPROC expected;
  } cases[] = {
      {MAKEINTRESOURCEA(203), "ordinal 203", zu::module::ExportOf(&::GetDefaultPrinterW)},
      {"GetDefaultPrinterW", "GetDefaultPrinterW", zu::module::ExportOf(&::GetDefaultPrinterW)},
      {MAKEINTRESOURCEA(204), "ordinal 204", zu::module::ExportOf(&::SetDefaultPrinterW)},
      {"SetDefaultPrinterW", "SetDefaultPrinterW", zu::module::ExportOf(&::SetDefaultPrinterW)},
      {"RegisterForPrintAsyncNotifications", "RegisterForPrintAsyncNotifications",
       zu::module::ExportOf(&::RegisterForPrintAsyncNotifications)},
      {"UnRegisterForPrintAsyncNotifications", "UnRegisterForPrintAsyncNotifications",
       zu::module::ExportOf(&::UnRegisterForPrintAsyncNotifications)},
  };
  for (const auto& c : cases) EXPECT_EQ(GetProcAddress(spool, c.proc), c.expected) << c.what;
  EXPECT_EQ(GetProcAddress(LoadLibraryW(u"spoolss.dll"), "RouterCreatePrintAsyncNotificationChannel"),
            zu::module::ExportOf(&::RouterCreatePrintAsyncNotificationChannel));
  SetLastError(0xdeadbeef);
  // 205 is the number right after the two registered ordinals, so a lookup that matched a range or
  // the nearest entry would show up here.
  EXPECT_EQ(GetProcAddress(spool, MAKEINTRESOURCEA(205)), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  SetLastError(0xdeadbeef);
  // The module has a table of its own, yet this function is not in it.
  EXPECT_EQ(GetProcAddress(LoadLibraryW(u"ntdll.dll"), "NtQuerySystemInformation"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  // The name has no extension here; LoadLibraryW adds ".dll" by itself.
  EXPECT_NE(GetProcAddress(LoadLibraryW(u"shell32"), "CommandLineToArgvW"), nullptr);
  EXPECT_NE(GetProcAddress(LoadLibraryW(u"psapi.dll"), "GetModuleBaseNameW"), nullptr);
}

}  // namespace
