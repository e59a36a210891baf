// The operations of every wrapper interface sit in their fixed vtable slots, the virtual destructor included: a
// module built against the interfaces calls by slot, so two swapped operations would call the wrong function.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "foundation/winapi/WinApi.h"

namespace {

// g++ on x86-64 follows the Itanium C++ ABI: a pointer to a virtual member function holds 1 plus the byte offset
// of the function's vtable slot (and a this-adjustment of 0 here); a virtual destructor fills two slots.
template <class M>
std::ptrdiff_t VtableSlot(M member) {
  // The memcpy below reads exactly two words, so a compiler that lays out member pointers
  // differently is refused at build time.
  static_assert(sizeof(M) == 2 * sizeof(void*));
  struct {
    std::uintptr_t ptr;
    std::ptrdiff_t adj;
  } rep;
  // Copying the bytes is the defined way to look inside a member pointer; a cast to an integer is
  // not allowed for it.
  std::memcpy(&rep, &member, sizeof(rep));
  // Slot offsets are multiples of 8, so a virtual function gives a remainder of 1. A plain
  // function stores its address instead, and a nonzero adjustment means the function belongs to a
  // base at another offset. The -1 matches no expected slot, so the test then fails with the
  // operation's name.
  if (rep.ptr % sizeof(void*) != 1 || rep.adj != 0) return -1;  // not a virtual function of the interface itself
  // For example, a stored value of 25 is 1 plus offset 24, and 24 / 8 gives slot 3.
  return static_cast<std::ptrdiff_t>((rep.ptr - 1) / sizeof(void*));
}

// One measured operation: the name serves the failure message, the slot is what the compiler
// really assigned.
struct Op {
  const char* name;
  std::ptrdiff_t slot;
};
#define OP(fn)              \
  Op {                      \
#fn, VtableSlot(&I::fn) \
  }

// One interface: its operations in their listed order without the destructor; destructorAt: the destructor's
// position in that list of `total` entries (-1 when the interface has none).
struct Case {
  const char* iface;
  // A function and not a ready list, so the operations are measured when the test for that
  // interface runs.
  std::vector<Op> (*ops)();
  // Counts the destructor as one entry although it fills two slots. It guards against an entry
  // dropped from or added to a list by accident.
  size_t total;
  int destructorAt;
  // What the compiler reports for the interface; the next field is what the table demands, and the
  // test compares the two.
  bool virtualDestructor;
  bool expectVirtualDestructor;
};

// The order of the entries is the expectation itself, so an entry may be moved only when the
// interface's layout is meant to change. The destructor comes first in this interface and takes
// slots 0 and 1, so LoadLibraryW is expected in slot 2 and VerifyVersionInfoW, the last of 107
// entries, in slot 108.
std::vector<Op> KernelApiOps() {
  using I = ZuWinApi::IKernelApi;
  return {
      OP(LoadLibraryW),
      OP(FreeLibrary),
      OP(GetProcAddress),
      OP(GetModuleFileNameW),
      OP(GetModuleFileNameExW),
      OP(GetVersionExW),
      OP(GetCurrentThreadId),
      OP(CreateProcessW),
      OP(CloseHandle),
      OP(GetTickCount),
      OP(GetTempPathW),
      OP(GetDiskFreeSpaceExW),
      OP(CreateThread),
      OP(BeginThreadEx),
      OP(EndThreadEx),
      OP(GetExitCodeThread),
      OP(GetExitCodeProcess),
      OP(GetCurrentProcess),
      OP(TerminateThread),
      OP(CreateEventW),
      OP(OpenEventW),
      OP(ResetEvent),
      OP(SetEvent),
      OP(WaitForSingleObject),
      OP(MsgWaitForMultipleObjectsEx),
      OP(WaitForInputIdle),
      OP(GetLocalTime),
      OP(GetSystemTime),
      OP(GetProcessId),
      OP(GetFileAttributesW),
      OP(GetFileAttributesExW),
      OP(CreateMutexW),
      OP(OpenMutexW),
      OP(ReleaseMutex),
      OP(CreateDirectoryW),
      OP(GetCommandLineW),
      OP(GetShortPathNameW),
      OP(GetFileSizeEx),
      OP(CreateFileW),
      OP(EnumProcesses),
      OP(EnumProcessModules),
      OP(GetModuleBaseNameW),
      OP(OpenProcess),
      OP(OpenProcessToken),
      OP(CreateNamedPipeW),
      OP(ConnectNamedPipe),
      OP(DisconnectNamedPipe),
      OP(WaitNamedPipeW),
      OP(PeekNamedPipe),
      OP(GetEnvironmentVariableW),
      OP(InitializeCriticalSection),
      OP(DeleteCriticalSection),
      OP(EnterCriticalSection),
      OP(LeaveCriticalSection),
      OP(TryEnterCriticalSection),
      OP(WaitForMultipleObjects),
      OP(CheckTokenMembership),
      OP(CopyMemory),
      OP(CreatePipe),
      OP(GetStartupInfoW),
      OP(GlobalMemoryStatusEx),
      OP(OpenFileMappingW),
      OP(CreateFileMappingW),
      OP(MapViewOfFile),
      OP(FlushViewOfFile),
      OP(UnmapViewOfFile),
      OP(GetProductInfo),
      OP(GetSystemDefaultLCID),
      OP(GetSystemDefaultUILanguage),
      OP(GetUserDefaultUILanguage),
      OP(GetUserDefaultLCID),
      OP(GetLocaleInfoW),
      OP(FindFirstFileW),
      OP(FindNextFileW),
      OP(FindClose),
      OP(GetAsyncKeyState),
      OP(DeleteFileW),
      OP(GetTempFileNameW),
      OP(MultiByteToWideChar),
      OP(WideCharToMultiByte),
      OP(WriteFile),
      OP(GetComputerNameExW),
      OP(GetCurrentDirectoryW),
      OP(SetCurrentDirectoryW),
      OP(GetUserDefaultLangID),
      OP(GetUserGeoID),
      OP(Sleep),
      OP(LocalAlloc),
      OP(LocalFree),
      OP(GlobalAlloc),
      OP(GlobalLock),
      OP(GlobalUnlock),
      OP(GlobalFree),
      OP(ProcessIdToSessionId),
      OP(GetCurrentProcessId),
      OP(FindResourceW),
      OP(FindResourceExW),
      OP(LoadResource),
      OP(LockResource),
      OP(SizeofResource),
      OP(GetFileTime),
      OP(DeviceIoControl),
      OP(GetSystemDirectoryW),
      OP(MoveFileExW),
      OP(CopyFileW),
      OP(SetFileAttributesW),
      OP(VerifyVersionInfoW),
  };
}

// The destructor follows the operations here, so list index and slot agree: OpenWindowStationW is
// in slot 0 and GetKeyState, the 23rd entry, in slot 22.
std::vector<Op> UserApiOps() {
  using I = ZuWinApi::IUserApi;
  return {
      OP(OpenWindowStationW),
      OP(CloseWindowStation),
      OP(GetProcessWindowStation),
      OP(SetProcessWindowStation),
      OP(GetThreadDesktop),
      OP(SetThreadDesktop),
      OP(OpenDesktopW),
      OP(CloseDesktop),
      OP(ExitWindowsEx),
      OP(AllowSetForegroundWindow),
      OP(GetUserNameW),
      OP(GetUserNameExW),
      OP(PeekMessageW),
      OP(MsgWaitForMultipleObjects),
      OP(GetSystemMetrics),
      OP(SystemParametersInfoW),
      OP(LoadIconW),
      OP(DestroyIcon),
      OP(RegisterWindowMessageW),
      OP(SetTimer),
      OP(GetMessageW),
      OP(SendMessageCallbackW),
      OP(GetKeyState),
  };
}

// 33 operations in slots 0 to 32, with the destructor after them. Related calls are not strictly
// grouped, for example GetPrinterW comes well after OpenPrinterW, so sorting the list would break
// the check.
std::vector<Op> SpoolerApiOps() {
  using I = ZuWinApi::ISpoolerApi;
  return {
      OP(OpenPrinterW),
      OP(ClosePrinter),
      OP(AddPrinterW),
      OP(DeletePrinter),
      OP(EnumPrintersW),
      OP(GetPrinterDataExW),
      OP(SetPrinterDataExW),
      OP(GetPrinterDriverW),
      OP(AddPrinterDriverW),
      OP(XcvDataW),
      OP(GetPrinterW),
      OP(DeletePrinterDriverExW),
      OP(GetPrinterDriverDirectoryW),
      OP(EnumPrinterDriversW),
      OP(SetPrinterW),
      OP(SetJobW),
      OP(GetJobW),
      OP(EnumJobsW),
      OP(SetDefaultPrinterW),
      OP(GetDefaultPrinterW),
      OP(AddMonitorW),
      OP(DeleteMonitorW),
      OP(EnumMonitorsW),
      OP(EnumPortsW),
      OP(StartDocPrinterW),
      OP(StartPagePrinter),
      OP(WritePrinter),
      OP(EndPagePrinter),
      OP(EndDocPrinter),
      OP(FindFirstPrinterChangeNotification),
      OP(FindNextPrinterChangeNotification),
      OP(FindClosePrinterChangeNotification),
      OP(DocumentPropertiesW),
  };
}

// Five operations in slots 0 to 4, followed by the destructor. The list reads from left to right.
std::vector<Op> ShellApiOps() {
  using I = ZuWinApi::IShellApi;
  return {
      OP(ShellExecuteExW), OP(ShellExecuteW), OP(SHGetFolderPathW), OP(SHGetSpecialFolderPathW), OP(ExtractIconW),
  };
}

// Reads across each row before going down: GetInterfaceInfo ends the first row in slot 3 and
// IpReleaseAddress starts the second in slot 4.
std::vector<Op> IPHelperApiOps() {
  using I = ZuWinApi::IIPHelperApi;
  return {
      OP(GetAdaptersInfo),  OP(GetAdaptersAddresses), OP(GetIfEntry),      OP(GetInterfaceInfo),
      OP(IpReleaseAddress), OP(IpRenewAddress),       OP(AddIPAddress),    OP(DeleteIPAddress),
      OP(IcmpCreateFile),   OP(IcmpSendEcho),         OP(IcmpCloseHandle), OP(NotifyAddrChange),
  };
}

// Socket functions with and without the WSA prefix are mixed in one sequence: setsockopt sits
// between WSASocketW and WSACreateEvent in slot 4. WSAGetLastError closes the list in slot 22.
std::vector<Op> WinSockApiOps() {
  using I = ZuWinApi::IWinSockApi;
  return {
      OP(WSAStartup),
      OP(WSAStringToAddressW),
      OP(WSACleanup),
      OP(WSASocketW),
      OP(setsockopt),
      OP(WSACreateEvent),
      OP(WSAEventSelect),
      OP(WSAConnect),
      OP(WSAEnumNetworkEvents),
      OP(WSAResetEvent),
      OP(shutdown),
      OP(closesocket),
      OP(WSACloseEvent),
      OP(WSADuplicateSocketW),
      OP(bind),
      OP(listen),
      OP(accept),
      OP(recv),
      OP(send),
      OP(getaddrinfo),
      OP(freeaddrinfo),
      OP(WSAAddressToStringW),
      OP(WSAGetLastError),
  };
}

// Row by row, from RegOpenKeyExW in slot 0 to RegQueryInfoKeyW in slot 9; the destructor comes
// after them.
std::vector<Op> RegistryApiOps() {
  using I = ZuWinApi::IRegistryApi;
  return {
      OP(RegOpenKeyExW),  OP(RegCloseKey),     OP(RegCreateKeyExW), OP(RegDeleteKeyW), OP(RegQueryValueExW),
      OP(RegSetValueExW), OP(RegDeleteValueW), OP(RegEnumKeyExW),   OP(RegEnumValueW), OP(RegQueryInfoKeyW),
  };
}

// This interface has no virtual destructor, so the 11 entries are the whole expected list.
// ReleaseInterface and WrapInVariant sit among the COM calls and take slots 7 and 8 like any other
// operation.
std::vector<Op> ComApiOps() {
  using I = ZuWinApi::IComApi;
  return {
      OP(CoCreateInstance), OP(CoCreateGuid),         OP(CoInitializeEx),        OP(CoUninitialize),
      OP(OleInitialize),    OP(OleUninitialize),      OP(CreateStreamOnHGlobal), OP(ReleaseInterface),
      OP(WrapInVariant),    OP(CoInitializeSecurity), OP(CoSetProxyBlanket),
  };
}

// 32 operations in slots 0 to 31, before the destructor. The CM_ and Setup functions share one
// numbering, and CMP_WaitNoPendingInstallEvents stands near the end in slot 30, apart from the
// other configuration manager calls.
std::vector<Op> SetupApiOps() {
  using I = ZuWinApi::ISetupApi;
  return {
      OP(CM_Locate_DevNodeW),
      OP(CM_Get_DevNode_Status),
      OP(CM_Get_Device_IDW),
      OP(CM_Get_DevNode_Registry_PropertyW),
      OP(CM_Set_DevNode_Registry_PropertyW),
      OP(CM_Disable_DevNode),
      OP(SetupDiGetClassDevsW),
      OP(SetupDiCreateDeviceInfoList),
      OP(SetupDiDestroyDeviceInfoList),
      OP(SetupDiEnumDeviceInfo),
      OP(SetupDiGetDeviceRegistryPropertyW),
      OP(SetupDiOpenDeviceInfoW),
      OP(SetupDiCreateDeviceInfoW),
      OP(SetupDiEnumDeviceInterfaces),
      OP(SetupDiGetDeviceInterfaceDetailW),
      OP(SetupDiGetDeviceInstallParamsW),
      OP(SetupDiSetDeviceInstallParamsW),
      OP(SetupDiCallClassInstaller),
      OP(SetupDiOpenClassRegKey),
      OP(SetupDiCreateDevRegKeyW),
      OP(SetupDiOpenDevRegKey),
      OP(SetupDiBuildDriverInfoList),
      OP(SetupDiDestroyDriverInfoList),
      OP(SetupDiRemoveDevice),
      OP(SetupDiGetSelectedDriverW),
      OP(SetupDiGetDriverInfoDetailW),
      OP(SetupOpenInfFileW),
      OP(SetupFindFirstLineW),
      OP(SetupGetLineTextW),
      OP(SetupCloseInfFile),
      OP(CMP_WaitNoPendingInstallEvents),
      OP(SetupDiSetClassInstallParamsW),
  };
}

// As in IKernelApi, the destructor comes first and shifts the operations by two: OpenSCManagerW,
// at index 0, is expected in slot 2 and SetEntriesInAclW, at index 16, in slot 18.
std::vector<Op> AdvApiOps() {
  using I = ZuWinApi::IAdvApi;
  return {
      OP(OpenSCManagerW),
      OP(OpenServiceW),
      OP(CloseServiceHandle),
      OP(QueryServiceStatus),
      OP(StartServiceW),
      OP(ControlService),
      OP(QueryServiceConfigW),
      OP(ChangeServiceConfigW),
      OP(CreateProcessAsUserW),
      OP(AllocateAndInitializeSid),
      OP(FreeSid),
      OP(OpenEventLogW),
      OP(CloseEventLog),
      OP(BackupEventLogW),
      OP(SetSecurityDescriptorDacl),
      OP(InitializeSecurityDescriptor),
      OP(SetEntriesInAclW),
  };
}

// WriteFile and CloseHandle exist in IKernelApi too, but slots belong to one interface: here they
// are 1 and 4, there 82 and 10. There is no virtual destructor.
std::vector<Op> FileApiOps() {
  using I = ZuWinApi::IFileApi;
  return {
      OP(ReadFile), OP(WriteFile), OP(SetEndOfFile), OP(SetFilePointer), OP(CloseHandle),
  };
}

// Hash and certificate store calls follow one another in slots 0 to 10, with the destructor behind
// CertCloseStore.
std::vector<Op> CryptApiOps() {
  using I = ZuWinApi::ICryptApi;
  return {
      OP(CryptUnprotectData),
      OP(CryptAcquireContextW),
      OP(CryptCreateHash),
      OP(CryptHashData),
      OP(CryptGetHashParam),
      OP(CryptDestroyHash),
      OP(CryptReleaseContext),
      OP(CertOpenStore),
      OP(CertAddEncodedCertificateToStore),
      OP(CertDeleteCertificateFromStore),
      OP(CertCloseStore),
  };
}

// InitializeSecurityDescriptor comes before SetSecurityDescriptorDacl here, in slots 4 and 5,
// while IAdvApi has the two the other way round. Copying the order from one list to the other
// would make the test fail.
std::vector<Op> SecurityApiOps() {
  using I = ZuWinApi::ISecurityApi;
  return {
      OP(OpenProcessToken),
      OP(LookupPrivilegeValueW),
      OP(AdjustTokenPrivileges),
      OP(ConvertStringSecurityDescriptorToSecurityDescriptorW),
      OP(InitializeSecurityDescriptor),
      OP(SetSecurityDescriptorDacl),
      OP(ImpersonateLoggedOnUser),
      OP(DuplicateToken),
      OP(RevertToSelf),
  };
}

// Without a virtual destructor, the 22 entries fill slots 0 to 21 with no shift.
std::vector<Op> WinUsbApiOps() {
  using I = ZuWinApi::IWinUsbApi;
  return {
      OP(WinUsb_Initialize),
      OP(WinUsb_Free),
      OP(WinUsb_GetAssociatedInterface),
      OP(WinUsb_GetDescriptor),
      OP(WinUsb_QueryInterfaceSettings),
      OP(WinUsb_QueryDeviceInformation),
      OP(WinUsb_SetCurrentAlternateSetting),
      OP(WinUsb_GetCurrentAlternateSetting),
      OP(WinUsb_QueryPipe),
      OP(WinUsb_SetPipePolicy),
      OP(WinUsb_GetPipePolicy),
      OP(WinUsb_ReadPipe),
      OP(WinUsb_WritePipe),
      OP(WinUsb_ControlTransfer),
      OP(WinUsb_ResetPipe),
      OP(WinUsb_AbortPipe),
      OP(WinUsb_FlushPipe),
      OP(WinUsb_SetPowerPolicy),
      OP(WinUsb_GetPowerPolicy),
      OP(WinUsb_GetOverlappedResult),
      OP(WinUsb_ParseConfigurationDescriptor),
      OP(WinUsb_ParseDescriptors),
  };
}

// Columns: name, list function, total, destructor position, measured trait, expected trait. A
// position equal to the number of operations puts the destructor last, as in IUserApi with 23
// operations, position 23 and total 24. Position 0 puts it first, and -1 goes together with an
// expected trait of false.
const Case kCases[] = {
    {"IKernelApi", KernelApiOps, 108, 0, std::has_virtual_destructor_v<ZuWinApi::IKernelApi>, true},
    {"IUserApi", UserApiOps, 24, 23, std::has_virtual_destructor_v<ZuWinApi::IUserApi>, true},
    {"ISpoolerApi", SpoolerApiOps, 34, 33, std::has_virtual_destructor_v<ZuWinApi::ISpoolerApi>, true},
    {"IShellApi", ShellApiOps, 6, 5, std::has_virtual_destructor_v<ZuWinApi::IShellApi>, true},
    {"IIPHelperApi", IPHelperApiOps, 13, 12, std::has_virtual_destructor_v<ZuWinApi::IIPHelperApi>, true},
    {"IWinSockApi", WinSockApiOps, 24, 23, std::has_virtual_destructor_v<ZuWinApi::IWinSockApi>, true},
    {"IRegistryApi", RegistryApiOps, 11, 10, std::has_virtual_destructor_v<ZuWinApi::IRegistryApi>, true},
    {"IComApi", ComApiOps, 11, -1, std::has_virtual_destructor_v<ZuWinApi::IComApi>, false},
    {"ISetupApi", SetupApiOps, 33, 32, std::has_virtual_destructor_v<ZuWinApi::ISetupApi>, true},
    {"IAdvApi", AdvApiOps, 18, 0, std::has_virtual_destructor_v<ZuWinApi::IAdvApi>, true},
    {"IFileApi", FileApiOps, 5, -1, std::has_virtual_destructor_v<ZuWinApi::IFileApi>, false},
    {"ICryptApi", CryptApiOps, 12, 11, std::has_virtual_destructor_v<ZuWinApi::ICryptApi>, true},
    {"ISecurityApi", SecurityApiOps, 10, 9, std::has_virtual_destructor_v<ZuWinApi::ISecurityApi>, true},
    {"IWinUsbApi", WinUsbApiOps, 22, -1, std::has_virtual_destructor_v<ZuWinApi::IWinUsbApi>, false},
};

// Carries no state of its own; the parameter makes each interface a separate test, so a failure in
// one does not hide the others.
class SlotOrderTest : public ::testing::TestWithParam<Case> {};

TEST_P(SlotOrderTest, OperationsSitInTheirListedSlots) {
  const Case& c = GetParam();
  const std::vector<Op> ops = c.ops();
  // Checked apart from the slots, because a destructor placed after the operations would not move
  // any of them if it were lost.
  EXPECT_EQ(c.virtualDestructor, c.expectVirtualDestructor) << c.iface;
  // Adds one for the destructor when there is one: for IKernelApi, 107 + 1 = 108.
  EXPECT_EQ(ops.size() + (c.destructorAt >= 0 ? 1 : 0), c.total) << c.iface;
  for (size_t k = 0; k < ops.size(); ++k) {
    // The list leaves the destructor out, so entries at or after its place move up by one to get
    // their position in the full list.
    std::ptrdiff_t position = c.destructorAt >= 0 && static_cast<int>(k) >= c.destructorAt ? k + 1 : k;
    // The second shift exists because the destructor fills two slots but one position. With the
    // destructor at 0, index 0 becomes position 1 and slot 2; with it at 23, index 22 stays 22 in
    // both steps.
    std::ptrdiff_t expected = c.destructorAt >= 0 && position > c.destructorAt ? position + 1 : position;
    EXPECT_EQ(ops[k].slot, expected) << c.iface << "::" << ops[k].name << " at position " << position;
  }
}

// Adding 1 to the pointer skips the leading I, so IKernelApi runs as KernelApi. The resulting
// names must be unique and contain only characters that GoogleTest accepts in a test name.
INSTANTIATE_TEST_SUITE_P(Interfaces, SlotOrderTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.iface + 1); });

}  // namespace
