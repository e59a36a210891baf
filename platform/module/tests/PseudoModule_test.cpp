#include "platform/module/PseudoModule.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/base/Utf.h"
#include "platform/kernel/Handle.h"
#include "platform/module/Library.h"
#include "platform/module/StandIn.h"
#include "platform/testing/TestRoot.h"

namespace fs = std::filesystem;

namespace {

TEST(PseudoModuleTest, SystemLibraryNamesInEveryForm) {
  HMODULE k32 = LoadLibraryW(u"Kernel32.dll");
  ASSERT_NE(k32, nullptr);
  for (LPCWSTR name : {u"kernel32", u"KERNEL32.DLL", u"kernel32.", u"C:\\Windows\\System32\\kernel32.dll",
                       u"c:/windows/system32/Kernel32.dll", u"C:\\WINDOWS\\kernel32.dll",
                       u"\\\\?\\C:\\Windows\\System32\\kernel32.dll"}) {
    EXPECT_EQ(LoadLibraryW(name), k32) << zu::ToUtf8(name);
    EXPECT_EQ(GetModuleHandleW(name), k32) << zu::ToUtf8(name);
  }
  for (LPCWSTR name :
       {u"User32.dll",  u"winspool.drv", u"WINSPOOL",     u"mapi32.dll",   u"Advapi32.dll", u"Shell32.dll",
        u"Ole32.dll",   u"OleAut32.dll", u"WS2_32.dll",   u"iphlpapi.dll", u"SetupAPI.dll", u"CfgMgr32.dll",
        u"Crypt32.dll", u"Wininet.dll",  u"Netapi32.dll", u"Psapi.dll",    u"Secur32.dll",  u"Version.dll",
        u"Gdi32.dll",   u"GdiPlus.dll",  u"spoolss.dll"}) {
    HMODULE h = LoadLibraryW(name);
    EXPECT_NE(h, nullptr) << zu::ToUtf8(name);
    EXPECT_NE(h, k32) << zu::ToUtf8(name);
    EXPECT_TRUE(FreeLibrary(h)) << zu::ToUtf8(name);
  }
}

// The extension counts: winspool is known as .drv and kernel32 as .dll, and swapping them fails.
// So does a known name in a folder outside Windows.
TEST(PseudoModuleTest, NamesThatAreNoSystemLibrary) {
  // winusb.dll is missing on purpose: a machine without WinUSB must work too.
  for (LPCWSTR name : {u"winusb.dll", u"kernel33.dll", u"kernel32.drv", u"winspool.dll",
                       u"C:\\Program Files\\kernel32.dll", u"Z:\\tmp\\kernel32.dll"}) {
    SetLastError(0xdeadbeef);
    EXPECT_EQ(LoadLibraryW(name), nullptr) << zu::ToUtf8(name);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND) << zu::ToUtf8(name);
  }
}

TEST(PseudoModuleTest, ExportsAreTheLayersOwnFunctions) {
  HMODULE k32 = GetModuleHandleW(u"kernel32.dll");
  // Calling through the returned pointers shows that they are real functions: the fetched
  // GetProcAddress must give the same address as the direct call.
  auto gpa = zu::ProcAs<FARPROC (*)(HMODULE, LPCSTR)>(GetProcAddress(k32, "GetProcAddress"));
  ASSERT_NE(gpa, nullptr);
  EXPECT_EQ(gpa(k32, "LoadLibraryW"), GetProcAddress(k32, "LoadLibraryW"));
  auto getProcessId = zu::ProcAs<DWORD (*)(HANDLE)>(GetProcAddress(k32, "GetProcessId"));
  ASSERT_NE(getProcessId, nullptr);
  EXPECT_EQ(getProcessId(GetCurrentProcess()), static_cast<DWORD>(getpid()));
  WCHAR name[MAX_PATH];
  ASSERT_GT(GetModuleFileNameW(k32, name, MAX_PATH), 0u);
  EXPECT_EQ(std::u16string(name), u"C:\\Windows\\System32\\kernel32.dll");
  EXPECT_TRUE(FreeLibrary(k32));
  // k32 is used again after FreeLibrary on purpose: freeing a system library's handle does not
  // make it invalid. KernelBase.dll must give the same function as kernel32.dll.
  EXPECT_EQ(GetProcAddress(k32, "LoadLibraryW"), GetProcAddress(GetModuleHandleW(u"KernelBase.dll"), "LoadLibraryW"));
}

// Copies the probe module into a new folder under the given name. The dynamic loader tells files
// apart by identity, so each copy loads as a module of its own.
std::string ProbeCopy(const std::string& name) {
  std::string dir = zu::testing::MakeTempDir("standin");
  std::string path = dir + "/" + name;
  fs::copy_file(fs::read_symlink("/proc/self/exe").parent_path() / "Probe.so", path);
  return path;
}

// A stand-in gives the missing winusb.dll: then it loads (as a real module) and answers its own exports.
TEST(PseudoModuleTest, StandInProvidesAMissingLibrary) {
  std::string path = ProbeCopy("ZuWinUsb.so");
  zu::RegisterStandIn(u"WinUsb.dll", path);
  HMODULE h = LoadLibraryW(u"winusb.dll");
  ASSERT_NE(h, nullptr) << GetLastError();
  EXPECT_EQ(LoadLibraryW(u"C:\\Windows\\System32\\WINUSB"), h);
  EXPECT_EQ(GetModuleHandleW(u"WinUsb"), h);
  EXPECT_NE(GetProcAddress(h, "ProbeAnswer"), nullptr);
  SetLastError(0xdeadbeef);
  EXPECT_EQ(GetProcAddress(h, "WinUsb_Initialize"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  // Two loads, two frees: the second LoadLibraryW added a reference, while GetModuleHandleW added
  // none. Only after both is the module gone.
  EXPECT_TRUE(FreeLibrary(h));
  EXPECT_TRUE(FreeLibrary(h));
  SetLastError(0xdeadbeef);
  EXPECT_EQ(GetModuleHandleW(u"winusb.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  zu::RegisterStandIn(u"winusb.dll", "");
  SetLastError(0xdeadbeef);
  EXPECT_EQ(LoadLibraryW(u"winusb.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

TEST(PseudoModuleTest, StandInFromTheEnvironment) {
  std::string path = ProbeCopy("EnvUsb.so");
  // The empty entry and "broken", which has no "=", must be skipped without losing the valid entry
  // after them.
  setenv(zu::kStandInVariable, ("other.exe=/bin/true;;broken;winusb.dll=" + path).c_str(), 1);
  EXPECT_EQ(zu::FindStandIn(u"WINUSB.DLL"), path);
  EXPECT_EQ(zu::FindStandIn(u"broken"), "");
  HMODULE h = LoadLibraryW(u"winusb.dll");
  EXPECT_NE(h, nullptr) << GetLastError();
  EXPECT_TRUE(FreeLibrary(h));
  // This process's registration wins over the environment's, and both reach a child.
  zu::RegisterStandIn(u"Other.exe", "/bin/false");
  EXPECT_EQ(zu::FindStandIn(u"other.exe"), "/bin/false");
  // Names are passed on in lower case, the malformed entries are dropped, and other.exe appears
  // once, with this process's path in place of /bin/true.
  EXPECT_EQ(zu::StandInsForChild(), "other.exe=/bin/false;winusb.dll=" + path);
  zu::RegisterStandIn(u"Other.exe", "");
  unsetenv(zu::kStandInVariable);
}

}  // namespace
