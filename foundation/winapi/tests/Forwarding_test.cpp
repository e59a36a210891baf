// The wrappers other than kernel, registry, COM and WinUSB forward unchanged: each call gives exactly the
// result and the last error of the layer's function, whether that function is built yet or still a stub.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>

#include "foundation/winapi/WinApi.h"
#include "foundation/winapi/tests/Forwarded.h"
#include "platform/advapi/AdvApi.h"
#include "platform/net/Net.h"
#include "platform/setupapi/SetupApi.h"
#include "platform/shell/Shell.h"
#include "platform/spooler/Spooler.h"
#include "platform/user/Message.h"
#include "platform/user/SystemInfo.h"
#include "platform/user/UserTypes.h"

namespace {

using namespace ZuWinApi;

using zu::winapi_test::ExpectForwarded;
using zu::winapi_test::kSentinel;

// Brings handles, pointers, integers and enumerations to one type, so that a single list can
// compare them. The choice is made at compile time because static_cast does not turn a pointer
// into a number. INVALID_HANDLE_VALUE becomes -1.
template <class T>
long long AsNumber(T value) {
  if constexpr (std::is_pointer_v<T>) {
    return static_cast<long long>(reinterpret_cast<std::intptr_t>(value));
  } else {
    return static_cast<long long>(value);
  }
}

// A call that may hand out a new object answers only whether it did, and frees it again keeping the last error,
// so that the wrapped and the direct call stay comparable.
template <class T, class Release>
long long Succeeded(T value, T failure, Release release) {
  // Returns before anything else runs, so the caller still finds the last error of the failed
  // call.
  if (value == failure) return FALSE;
  // Releasing the object may change the last error. Without saving it here and restoring it below,
  // the comparison would see the error of the release and not that of the call under test.
  const DWORD error = GetLastError();
  release(value);
  SetLastError(error);
  return TRUE;
}

// Both calls are stored as functions and run later, in list order. Captures by reference therefore
// see what earlier cases left behind.
struct Case {
  const char* what;
  std::function<long long()> wrapped;
  std::function<long long()> direct;
  std::optional<long long> expectedResult;  // unset: whatever the layer answers, as long as both agree
};

// The wrapped call runs first and the direct one second, on whatever state the first left, so a
// case has to undo its effects. The fixed result is checked on the wrapper only, since the
// comparison already ties the direct call to it.
void ExpectSame(const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    const auto wrapped = ExpectForwarded(c.what, c.wrapped, c.direct);
    if (c.expectedResult) {
      EXPECT_EQ(wrapped.result, *c.expectedResult) << c.what;
    }
  }
}

// The failure value of functions that answer a handle but do not use null for failure, in the form
// the cases compare.
const long long kInvalidHandle = AsNumber(INVALID_HANDLE_VALUE);

// Where the result is the same on each machine the case fixes it; otherwise both calls only have
// to agree. FreeSid answers null on success and its argument on failure, so the expected 0x10
// means that the pointer was refused.
TEST(ForwardingTest, SpoolerSetupAndServices) {
  // The first case is expected to fail, so the later printer cases run without a successfully
  // opened printer and compare how the two sides fail.
  HANDLE printer = nullptr;
  // A writable array, because OpenPrinterW and DocumentPropertiesW do not take the name as const.
  WCHAR name[] = u"No such fax";
  ExpectSame({
      {"OpenPrinterW of a missing printer",
       [&] { return AsNumber(g_pSpoolerApi->OpenPrinterW(name, &printer, nullptr)); },
       [&] { return AsNumber(::OpenPrinterW(name, &printer, nullptr)); }, FALSE},
      {"GetPrinterDataExW",
       [&] { return AsNumber(g_pSpoolerApi->GetPrinterDataExW(printer, u"k", u"v", nullptr, nullptr, 0, nullptr)); },
       [&] { return AsNumber(::GetPrinterDataExW(printer, u"k", u"v", nullptr, nullptr, 0, nullptr)); },
       std::nullopt},
      {"DocumentPropertiesW",
       [&] { return AsNumber(g_pSpoolerApi->DocumentPropertiesW(nullptr, printer, name, nullptr, nullptr, 0)); },
       [&] { return AsNumber(::DocumentPropertiesW(nullptr, printer, name, nullptr, nullptr, 0)); }, -1},
      {"FindFirstPrinterChangeNotification",
       [&] {
         return AsNumber(g_pSpoolerApi->FindFirstPrinterChangeNotification(printer, PRINTER_CHANGE_JOB, 0, nullptr));
       },
       [&] { return AsNumber(::FindFirstPrinterChangeNotification(printer, PRINTER_CHANGE_JOB, 0, nullptr)); },
       kInvalidHandle},
      {"SetupDiGetClassDevsW",
       [] {
         // Two successful calls give different sets, so the handles cannot be compared directly;
         // each set is destroyed at once and only success is reported.
         return Succeeded(g_pSetupApi->SetupDiGetClassDevsW(nullptr, nullptr, nullptr, DIGCF_ALLCLASSES),
                          INVALID_HANDLE_VALUE, [](HDEVINFO set) { ::SetupDiDestroyDeviceInfoList(set); });
       },
       [] {
         return Succeeded(::SetupDiGetClassDevsW(nullptr, nullptr, nullptr, DIGCF_ALLCLASSES), INVALID_HANDLE_VALUE,
                          [](HDEVINFO set) { ::SetupDiDestroyDeviceInfoList(set); });
       },
       std::nullopt},
      {"CM_Locate_DevNodeW",
       [] {
         DEVINST node = 0;
         // Packs the result code into the upper 32 bits and the node into the lower ones, so one
         // comparison covers both: code 1 with node 5 gives 0x100000005. The shift binds tighter
         // than the OR, so no further parentheses are needed.
         return AsNumber(g_pSetupApi->CM_Locate_DevNodeW(&node, nullptr, CM_LOCATE_DEVNODE_NORMAL)) << 32 | node;
       },
       [] {
         DEVINST node = 0;
         return AsNumber(::CM_Locate_DevNodeW(&node, nullptr, CM_LOCATE_DEVNODE_NORMAL)) << 32 | node;
       },
       std::nullopt},
      {"OpenSCManagerW",
       [] {
         // Here failure is a null handle, unlike the device set above, where it is
         // INVALID_HANDLE_VALUE.
         return Succeeded(g_pAdvApi->OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT), SC_HANDLE{},
                          [](SC_HANDLE h) { ::CloseServiceHandle(h); });
       },
       [] {
         return Succeeded(::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT), SC_HANDLE{},
                          [](SC_HANDLE h) { ::CloseServiceHandle(h); });
       },
       std::nullopt},
      {"FreeSid of a pointer it never handed out",
       [] { return AsNumber(g_pAdvApi->FreeSid(reinterpret_cast<PSID>(0x10))); },
       [] { return AsNumber(::FreeSid(reinterpret_cast<PSID>(0x10))); }, 0x10},
      {"RevertToSelf", [] { return AsNumber(g_pSecurityApi->RevertToSelf()); },
       [] { return AsNumber(::RevertToSelf()); }, std::nullopt},
  });
}

// WSAGetLastError reads the same per-thread value that SetLastError sets, so it must answer the
// sentinel. It answers an int, so 0xdeadbeef comes back as -559038737; without the cast the
// expected number would be 3735928559 and the case would fail.
TEST(ForwardingTest, NetworkShellAndUser) {
  WSADATA data{};
  ExpectSame({
      {"WSAStartup",
       [&] { return Succeeded(g_pWinSockApi->WSAStartup(WINSOCK_VERSION, &data), -1, [](int) { ::WSACleanup(); }); },
       [&] { return Succeeded(::WSAStartup(WINSOCK_VERSION, &data), -1, [](int) { ::WSACleanup(); }); },
       std::nullopt},
      {"WSASocketW",
       [] {
         // A new socket may get another number on each call, so it is closed again and only
         // success is compared.
         return Succeeded(g_pWinSockApi->WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, 0), INVALID_SOCKET,
                          [](SOCKET s) { ::closesocket(s); });
       },
       [] {
         return Succeeded(::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, 0), INVALID_SOCKET,
                          [](SOCKET s) { ::closesocket(s); });
       },
       std::nullopt},
      {"WSAGetLastError", [] { return AsNumber(g_pWinSockApi->WSAGetLastError()); },
       [] { return AsNumber(::WSAGetLastError()); }, static_cast<int>(kSentinel)},
      {"GetAdaptersAddresses without a buffer",
       [] {
         ULONG size = 0;
         // Without a buffer the call can only report the size it needs. That size goes into the
         // lower 32 bits beside the result code, so a wrapper that lost the output would be
         // noticed.
         return AsNumber(g_pIPHelperApi->GetAdaptersAddresses(AF_INET, 0x3F, nullptr, nullptr, &size)) << 32 | size;
       },
       [] {
         ULONG size = 0;
         return AsNumber(::GetAdaptersAddresses(AF_INET, 0x3F, nullptr, nullptr, &size)) << 32 | size;
       },
       std::nullopt},
      {"ShellExecuteW of a missing file",
       [] { return AsNumber(g_pShellApi->ShellExecuteW(nullptr, u"open", u"C:\\a.txt", nullptr, nullptr, SW_SHOW)); },
       [] { return AsNumber(::ShellExecuteW(nullptr, u"open", u"C:\\a.txt", nullptr, nullptr, SW_SHOW)); },
       std::nullopt},
      {"RegisterWindowMessageW of an empty name", [] { return AsNumber(g_pUserApi->RegisterWindowMessageW(u"")); },
       [] { return AsNumber(::RegisterWindowMessageW(u"")); }, 0},
  });
  // The list above only requires both sides to leave the same error; this repeats the call to fix
  // which error that is.
  SetLastError(kSentinel);
  EXPECT_EQ(g_pUserApi->RegisterWindowMessageW(u""), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

  // Separate buffers, so that a wrapper that wrote nothing would leave an empty string and differ
  // from the direct call.
  WCHAR viaWrapper[MAX_PATH] = {}, direct[MAX_PATH] = {};
  EXPECT_EQ(g_pShellApi->SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, viaWrapper), S_OK);
  EXPECT_EQ(::SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, direct), S_OK);
  EXPECT_EQ(std::u16string(viaWrapper), std::u16string(direct));
  UINT message = g_pUserApi->RegisterWindowMessageW(u"ZuWinApiMessage");
  // Registered messages lie from 0xC000 to 0xFFFF. Registering the same name again gives the same
  // number, so the wrapper and the direct call can be compared by value.
  EXPECT_GE(message, 0xC000u);
  EXPECT_EQ(message, ::RegisterWindowMessageW(u"ZuWinApiMessage"));
}

TEST(ForwardingTest, FileIoThroughTheFileWrapper) {
  // The handle comes from the kernel wrapper and is used through the file wrapper, so both have to
  // work on the same handles. CREATE_ALWAYS empties a file left by an earlier run.
  HANDLE file = g_pKernelApi->CreateFileW(u"C:\\ZuWinApi.bin", GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                          CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << GetLastError();
  DWORD done = 0;
  EXPECT_TRUE(g_pFileApi->WriteFile(file, "dovecast", 8, &done, nullptr));
  EXPECT_EQ(done, 8u);
  // SetEndOfFile cuts at the current position, so moving to 4 first shortens the 8 bytes
  // "dovecast" to "dove". The pointer then has to go back to 0, or the read would start at the end
  // and give nothing.
  EXPECT_EQ(g_pFileApi->SetFilePointer(file, 4, nullptr, FILE_BEGIN), 4u);
  EXPECT_TRUE(g_pFileApi->SetEndOfFile(file));
  EXPECT_EQ(g_pFileApi->SetFilePointer(file, 0, nullptr, FILE_BEGIN), 0u);
  char data[16] = {};
  // Asks for 16 bytes and gets the 4 that are left; the string is built from the count, not from a
  // terminator.
  EXPECT_TRUE(g_pFileApi->ReadFile(file, data, sizeof(data), &done, nullptr));
  EXPECT_EQ(std::string(data, done), "dove");
  EXPECT_TRUE(g_pFileApi->CloseHandle(file));
  SetLastError(kSentinel);
  // A second close of the same handle has to fail, which also shows that the first one really
  // closed it.
  EXPECT_FALSE(g_pFileApi->CloseHandle(file));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(ForwardingTest, HashThroughTheCryptWrapper) {
  HCRYPTPROV provider = 0;
  // CRYPT_VERIFYCONTEXT asks for no stored key container, which hashing does not need.
  ASSERT_TRUE(g_pCryptApi->CryptAcquireContextW(&provider, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT));
  HCRYPTHASH hash = 0;
  ASSERT_TRUE(g_pCryptApi->CryptCreateHash(provider, CALG_MD5, 0, 0, &hash));
  EXPECT_TRUE(g_pCryptApi->CryptHashData(hash, reinterpret_cast<const BYTE*>("abc"), 3, 0));
  BYTE digest[16] = {};
  // Holds the room in the buffer on entry and the length of the digest on return.
  DWORD size = sizeof(digest);
  EXPECT_TRUE(g_pCryptApi->CryptGetHashParam(hash, HP_HASHVAL, digest, &size, 0));
  // The MD5 digest of "abc". A fixed value checks the whole chain of calls, not just that wrapper
  // and direct call agree.
  const BYTE expected[16] = {0x90, 0x01, 0x50, 0x98, 0x3c, 0xd2, 0x4f, 0xb0,
                             0xd6, 0x96, 0x3f, 0x7d, 0x28, 0xe1, 0x7f, 0x72};
  EXPECT_EQ(std::memcmp(digest, expected, 16), 0);
  // The hash belongs to the provider, so it is destroyed before the provider is released.
  EXPECT_TRUE(g_pCryptApi->CryptDestroyHash(hash));
  EXPECT_TRUE(g_pCryptApi->CryptReleaseContext(provider, 0));
  SetLastError(kSentinel);
  EXPECT_FALSE(g_pCryptApi->CryptDestroyHash(hash));
  SetLastError(kSentinel);
  // The comma runs the call first and reads the error second. The sentinel is set again before
  // each of the two calls, so both start alike and neither sees the error the other left.
  DWORD directError = (::CryptDestroyHash(hash), GetLastError());
  SetLastError(kSentinel);
  g_pCryptApi->CryptDestroyHash(hash);
  EXPECT_EQ(GetLastError(), directError);
}

// dynamic_cast answers null for a null pointer as well as for an object of another class, so one
// check covers a pointer that was not set and one that holds a different implementation.
TEST(ForwardingTest, EveryPointerHoldsItsImplementation) {
  EXPECT_NE(dynamic_cast<CUserApi*>(g_pUserApi), nullptr);
  EXPECT_NE(dynamic_cast<CSpoolerApi*>(g_pSpoolerApi), nullptr);
  EXPECT_NE(dynamic_cast<CShellApi*>(g_pShellApi), nullptr);
  EXPECT_NE(dynamic_cast<CIPHelperApi*>(g_pIPHelperApi), nullptr);
  EXPECT_NE(dynamic_cast<CWinSockApi*>(g_pWinSockApi), nullptr);
  EXPECT_NE(dynamic_cast<CRegistryApi*>(g_pRegistryApi), nullptr);
  EXPECT_NE(dynamic_cast<CSetupApi*>(g_pSetupApi), nullptr);
  EXPECT_NE(dynamic_cast<CAdvApi*>(g_pAdvApi), nullptr);
  EXPECT_NE(dynamic_cast<CCryptApi*>(g_pCryptApi), nullptr);
  EXPECT_NE(dynamic_cast<CSecurityApi*>(g_pSecurityApi), nullptr);
  EXPECT_NE(dynamic_cast<CComApi*>(g_pComApi), nullptr);
  EXPECT_NE(dynamic_cast<CFileApi*>(g_pFileApi), nullptr);
  EXPECT_NE(dynamic_cast<CWinUsbApi*>(g_pWinUsbApi), nullptr);
}

}  // namespace
