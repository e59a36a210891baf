// The system libraries' pseudo-modules answer GetProcAddress with the layer's functions for the areas the
// wrappers cover, so run-time resolution meets the same functions as a direct call.
#include <gtest/gtest.h>

#include "platform/advapi/AdvApi.h"
#include "platform/base/Utf.h"
#include "platform/file/ComputerName.h"
#include "platform/file/DeviceIo.h"
#include "platform/file/Pipe.h"
#include "platform/kernel/Locale.h"
#include "platform/kernel/SystemVersion.h"
#include "platform/module/Library.h"
#include "platform/net/Net.h"
#include "platform/setupapi/SetupApi.h"
#include "platform/shell/ShellExecute.h"
#include "platform/spooler/Spooler.h"

namespace {

// Drops the function's type so that functions with different signatures fit one column of the
// table. F is deduced from the argument, so each entry must name a single function: an overloaded
// name would not compile here.
template <class F>
void* Address(F* function) {
  // Turning a function pointer into an object pointer needs reinterpret_cast; static_cast does not
  // allow it. The result is only compared, never called.
  return reinterpret_cast<void*>(function);
}

TEST(SystemLibraryExportsTest, NamesAndOrdinalsGiveTheLayersFunctions) {
  struct Case {
    LPCWSTR module;
    // Either a name or an ordinal packed into the pointer by MAKEINTRESOURCEA. An ordinal such as
    // 203 is not the address of any text, so this field must not be printed.
    LPCSTR proc;
    // The printable form of proc, for failure messages.
    const char* what;
    void* function;
  } cases[] = {
      {u"winspool.drv", "OpenPrinterW", "OpenPrinterW", Address(&::OpenPrinterW)},
      {u"winspool.drv", "XcvDataW", "XcvDataW", Address(&::XcvDataW)},
      {u"winspool.drv", "DocumentPropertiesW", "DocumentPropertiesW", Address(&::DocumentPropertiesW)},
      {u"winspool.drv", MAKEINTRESOURCEA(203), "ordinal 203", Address(&::GetDefaultPrinterW)},
      {u"winspool.drv", MAKEINTRESOURCEA(204), "ordinal 204", Address(&::SetDefaultPrinterW)},
      {u"SetupAPI.dll", "SetupDiGetClassDevsW", "SetupDiGetClassDevsW", Address(&::SetupDiGetClassDevsW)},
      {u"SetupAPI.dll", "CMP_WaitNoPendingInstallEvents", "CMP_WaitNoPendingInstallEvents",
       Address(&::CMP_WaitNoPendingInstallEvents)},
      {u"CfgMgr32.dll", "CM_Locate_DevNodeW", "CM_Locate_DevNodeW", Address(&::CM_Locate_DevNodeW)},
      {u"WS2_32.dll", "WSAStartup", "WSAStartup", Address(&::WSAStartup)},
      {u"WS2_32.dll", "getaddrinfo", "getaddrinfo", Address(&::getaddrinfo)},
      {u"iphlpapi.dll", "GetAdaptersAddresses", "GetAdaptersAddresses", Address(&::GetAdaptersAddresses)},
      {u"iphlpapi.dll", "IcmpSendEcho", "IcmpSendEcho", Address(&::IcmpSendEcho)},
      {u"Advapi32.dll", "OpenSCManagerW", "OpenSCManagerW", Address(&::OpenSCManagerW)},
      {u"Advapi32.dll", "OpenProcessToken", "OpenProcessToken", Address(&::OpenProcessToken)},
      {u"Advapi32.dll", "SetEntriesInAclW", "SetEntriesInAclW", Address(&::SetEntriesInAclW)},
      {u"Advapi32.dll", "BackupEventLogW", "BackupEventLogW", Address(&::BackupEventLogW)},
      {u"Shell32.dll", "ShellExecuteExW", "ShellExecuteExW", Address(&::ShellExecuteExW)},
      {u"Kernel32.dll", "CreateNamedPipeW", "CreateNamedPipeW", Address(&::CreateNamedPipeW)},
      {u"Kernel32.dll", "GetVersionExW", "GetVersionExW", Address(&::GetVersionExW)},
      {u"Kernel32.dll", "GetUserDefaultUILanguage", "GetUserDefaultUILanguage", Address(&::GetUserDefaultUILanguage)},
      {u"Kernel32.dll", "DeviceIoControl", "DeviceIoControl", Address(&::DeviceIoControl)},
      {u"Kernel32.dll", "GetComputerNameExW", "GetComputerNameExW", Address(&::GetComputerNameExW)},
  };
  // Each row is checked on its own: a wrong address is reported and the loop goes on, while a
  // module that does not load ends the test.
  for (const auto& c : cases) {
    HMODULE module = LoadLibraryW(c.module);
    ASSERT_NE(module, nullptr) << zu::ToUtf8(c.module);
    // Compares addresses, not just for non-null, so a lookup that finds some other function under
    // the right name fails too.
    EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(module, c.proc)), c.function)
        << zu::ToUtf8(c.module) << " " << c.what;
  }
}

// Functions a system may lack stay out of the tables: the kernel wrapper finds them missing.
TEST(SystemLibraryExportsTest, OptionalKernelFunctionsAreAbsent) {
  HMODULE kernel32 = LoadLibraryW(u"Kernel32.dll");
  for (const char* name : {"GetProductInfo", "GetUserGeoID"}) {
    // Set anew before each lookup, so that the code read afterwards must come from this call and
    // not from an earlier failure.
    SetLastError(0xdeadbeef);
    EXPECT_EQ(GetProcAddress(kernel32, name), nullptr) << name;
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND) << name;
  }
  SetLastError(0xdeadbeef);
  EXPECT_EQ(LoadLibraryW(u"winusb.dll"), nullptr);
  // A library that is not found gives a different code from a function that is not found, so
  // callers can tell the two cases apart.
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

}  // namespace
