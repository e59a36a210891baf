// Every entry that the layer declares and does not build: the Windows failure value, last error 120, and one
// trace line per entry and process on its family's channel.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "platform/advapi/AdvApi.h"
#include "platform/file/ComputerName.h"
#include "platform/file/DeviceIo.h"
#include "platform/file/Pipe.h"
#include "platform/kernel/Kernel.h"
#include "platform/kernel/Locale.h"
#include "platform/kernel/SystemVersion.h"
#include "platform/net/IpHelper.h"
#include "platform/net/WinSock.h"
#include "platform/setupapi/CfgMgr.h"
#include "platform/setupapi/SetupDi.h"
#include "platform/shell/ShellExecute.h"
#include "platform/testing/TraceFile.h"

namespace {

// One row of the table that the test walks. The entry name must match the traced name exactly,
// because the test searches the trace for it.
struct Case {
  const char* entry;
  const char* channel;
  std::function<bool()> failed;  // the call returned its Windows failure value (and cleared its out-handles)
};

// Builds one row per entry, each with a call that is harmless while the entry is a stub. Most pass
// null or zero arguments, and TerminateThread and SuspendThread are aimed at the running thread.
// An entry that gets a real implementation must therefore leave this list, or its row would act on
// the test process itself.
std::vector<Case> Cases() {
  // Static, so that the lambdas can use the handles without capturing them. The rows share both
  // variables, and each row that uses one sets it first.
  static HANDLE h1, h2;
  // The two registry-key openers of SetupAPI report failure with INVALID_HANDLE_VALUE and not with
  // a null key, so a null check would miss it.
  static HKEY badKey = reinterpret_cast<HKEY>(INVALID_HANDLE_VALUE);
  return {
      {"CreatePipe", "file",
       [] {
         // The handles start as a non-null value, so the row passes when the entry itself clears
         // them. Starting from null would hide an entry that leaves its out-parameters alone.
         h1 = h2 = INVALID_HANDLE_VALUE;
         return !CreatePipe(&h1, &h2, nullptr, 0) && !h1 && !h2;
       }},
      {"CreateNamedPipeW", "file",
       [] { return CreateNamedPipeW(u"\\\\.\\pipe\\x", 3, 0, 1, 0, 0, 0, nullptr) == INVALID_HANDLE_VALUE; }},
      {"ConnectNamedPipe", "file", [] { return !ConnectNamedPipe(nullptr, nullptr); }},
      {"DisconnectNamedPipe", "file", [] { return !DisconnectNamedPipe(nullptr); }},
      {"WaitNamedPipeW", "file", [] { return !WaitNamedPipeW(u"\\\\.\\pipe\\x", 0); }},
      {"PeekNamedPipe", "file", [] { return !PeekNamedPipe(nullptr, nullptr, 0, nullptr, nullptr, nullptr); }},
      {"DeviceIoControl", "file",
       [] { return !DeviceIoControl(nullptr, 0, nullptr, 0, nullptr, 0, nullptr, nullptr); }},
      {"GetComputerNameExW", "file", [] { return !GetComputerNameExW(ComputerNameDnsHostname, nullptr, nullptr); }},
      {"VerifyVersionInfoW", "kernel", [] { return !VerifyVersionInfoW(nullptr, 0, 0); }},
      {"GlobalMemoryStatusEx", "kernel", [] { return !GlobalMemoryStatusEx(nullptr); }},
      {"GetLocaleInfoW", "kernel", [] { return GetLocaleInfoW(0, 0, nullptr, 0) == 0; }},
      {"SuspendThread", "kernel", [] { return SuspendThread(GetCurrentThread()) == static_cast<DWORD>(-1); }},
      {"TerminateThread", "kernel", [] { return !TerminateThread(GetCurrentThread(), 0); }},
      {"OpenProcessToken", "advapi",
       [] {
         // Same preparation as for CreatePipe: the token handle must be cleared by the call.
         h1 = INVALID_HANDLE_VALUE;
         return !OpenProcessToken(GetCurrentProcess(), 0, &h1) && !h1;
       }},
      {"DuplicateToken", "advapi",
       [] {
         h1 = INVALID_HANDLE_VALUE;
         return !DuplicateToken(nullptr, SecurityImpersonation, &h1) && !h1;
       }},
      {"LookupPrivilegeValueW", "advapi", [] { return !LookupPrivilegeValueW(nullptr, u"SeShutdownPrivilege", nullptr); }},
      {"AdjustTokenPrivileges", "advapi",
       [] { return !AdjustTokenPrivileges(nullptr, FALSE, nullptr, 0, nullptr, nullptr); }},
      {"ImpersonateLoggedOnUser", "advapi", [] { return !ImpersonateLoggedOnUser(nullptr); }},
      {"RevertToSelf", "advapi", [] { return !RevertToSelf(); }},
      {"CreateProcessAsUserW", "advapi",
       [] {
         return !CreateProcessAsUserW(nullptr, nullptr, nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr,
                                      nullptr);
       }},
      {"OpenEventLogW", "advapi", [] { return OpenEventLogW(nullptr, u"Application") == nullptr; }},
      {"CloseEventLog", "advapi", [] { return !CloseEventLog(nullptr); }},
      {"BackupEventLogW", "advapi", [] { return !BackupEventLogW(nullptr, u"x.evt"); }},
      {"SetupDiGetDeviceRegistryPropertyW", "setupapi",
       [] { return !SetupDiGetDeviceRegistryPropertyW(nullptr, nullptr, 0, nullptr, nullptr, 0, nullptr); }},
      {"SetupDiRemoveDevice", "setupapi", [] { return !SetupDiRemoveDevice(nullptr, nullptr); }},
      {"SetupDiOpenClassRegKey", "setupapi", [] { return SetupDiOpenClassRegKey(nullptr, 0) == badKey; }},
      {"SetupDiOpenDevRegKey", "setupapi", [] { return SetupDiOpenDevRegKey(nullptr, nullptr, 0, 0, 0, 0) == badKey; }},
      {"SetupDiGetSelectedDriverW", "setupapi", [] { return !SetupDiGetSelectedDriverW(nullptr, nullptr, nullptr); }},
      {"SetupDiGetDriverInfoDetailW", "setupapi",
       [] { return !SetupDiGetDriverInfoDetailW(nullptr, nullptr, nullptr, nullptr, 0, nullptr); }},
      {"SetupOpenInfFileW", "setupapi",
       [] { return SetupOpenInfFileW(u"x.inf", nullptr, 0, nullptr) == INVALID_HANDLE_VALUE; }},
      {"SetupFindFirstLineW", "setupapi", [] { return !SetupFindFirstLineW(nullptr, u"S", nullptr, nullptr); }},
      {"SetupGetLineTextW", "setupapi",
       [] { return !SetupGetLineTextW(nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr); }},
      {"SetupCloseInfFile", "setupapi",
       [] {
         // This function returns nothing, so there is no failure value to test. The row reports
         // true, and the last error and the trace line carry the check.
         SetupCloseInfFile(nullptr);
         return true;
       }},
      {"CM_Disable_DevNode", "setupapi", [] { return CM_Disable_DevNode(0, 0) == CR_CALL_NOT_IMPLEMENTED; }},
      {"CMP_WaitNoPendingInstallEvents", "setupapi",
       [] { return CMP_WaitNoPendingInstallEvents(0) == WAIT_FAILED; }},
      {"ShellExecuteExW", "shell", [] { return !ShellExecuteExW(nullptr); }},
      {"ShellExecuteW", "shell",
       [] { return ShellExecuteW(nullptr, u"open", u"x.txt", nullptr, nullptr, 1) == nullptr; }},
      {"ExtractIconW", "shell", [] { return ExtractIconW(nullptr, u"x.exe", 0) == nullptr; }},
      {"WSADuplicateSocketW", "net", [] { return WSADuplicateSocketW(INVALID_SOCKET, 0, nullptr) == SOCKET_ERROR; }},
      {"GetIfEntry", "net", [] { return GetIfEntry(nullptr) == ERROR_CALL_NOT_IMPLEMENTED; }},
      {"GetInterfaceInfo", "net", [] { return GetInterfaceInfo(nullptr, nullptr) == ERROR_CALL_NOT_IMPLEMENTED; }},
      {"IpReleaseAddress", "net", [] { return IpReleaseAddress(nullptr) == ERROR_CALL_NOT_IMPLEMENTED; }},
      {"IpRenewAddress", "net", [] { return IpRenewAddress(nullptr) == ERROR_CALL_NOT_IMPLEMENTED; }},
      {"AddIPAddress", "net", [] { return AddIPAddress(0, 0, 0, nullptr, nullptr) == ERROR_CALL_NOT_IMPLEMENTED; }},
      {"DeleteIPAddress", "net", [] { return DeleteIPAddress(0) == ERROR_CALL_NOT_IMPLEMENTED; }},
      {"IcmpCreateFile", "net", [] { return IcmpCreateFile() == INVALID_HANDLE_VALUE; }},
      {"IcmpSendEcho", "net", [] { return IcmpSendEcho(nullptr, 0, nullptr, 0, nullptr, nullptr, 0, 0) == 0; }},
      {"IcmpCloseHandle", "net", [] { return !IcmpCloseHandle(nullptr); }},
      {"NotifyAddrChange", "net", [] { return NotifyAddrChange(nullptr, nullptr) == ERROR_CALL_NOT_IMPLEMENTED; }},
  };
}

// Calls each entry twice and then reads the trace. The trace file is set up before the first call,
// since an entry writes its line once per process; a call made earlier in the same process would
// use that line up and the count below would be 0.
TEST(NotBuilt, EveryDeclaredEntryFailsWith120AndTracesItsNameOnceOnItsChannel) {
  zu::testing::TraceFile trace("all");
  const std::vector<Case> cases = Cases();
  // The second round shows that the failure value and the last error come back on each call, while
  // the trace line does not.
  for (int round = 0; round < 2; ++round) {
    for (const Case& c : cases) {
      // Reset before each call, because all rows expect the same error and a 120 left by the
      // previous row would otherwise satisfy the check.
      SetLastError(0xdeadbeef);
      EXPECT_TRUE(c.failed()) << c.entry << ": not its failure value";
      // This holds also for the entries that return their error directly, such as GetIfEntry: they
      // must set the last error too.
      EXPECT_EQ(GetLastError(), ERROR_CALL_NOT_IMPLEMENTED) << c.entry;
    }
  }
  const std::string text = trace.Text();
  for (const Case& c : cases) {
    // The search text ends with the line break, so a name that is only the beginning of a longer
    // entry name does not count.
    EXPECT_EQ(zu::testing::CountOf(text, std::string(": not built: ") + c.entry + "\n"), 1u) << c.entry << " in\n" << text;
    const size_t at = text.find(std::string(": not built: ") + c.entry + "\n");
    // The count check above has already reported a missing line; going on would use npos as a
    // position.
    if (at == std::string::npos) continue;
    // Steps back from the match to the start of its line: one past the previous line break, or 0
    // when the match is in the first line.
    const size_t start = text.rfind('\n', at) == std::string::npos ? 0 : text.rfind('\n', at) + 1;
    // Compares the start of the line with "zu:", the channel and a colon. For "file" that is 3 + 4
    // + 1 = 8 characters, "zu:file:". The closing colon keeps a longer channel name with the same
    // beginning from matching.
    EXPECT_EQ(text.compare(start, 3 + std::strlen(c.channel) + 1, std::string("zu:") + c.channel + ":"), 0)
        << c.entry << ": " << text.substr(start, at - start);
  }
  // As many line breaks as rows means that nothing else was traced during the two rounds.
  EXPECT_EQ(zu::testing::CountOf(text, "\n"), cases.size()) << text;
}

}  // namespace
