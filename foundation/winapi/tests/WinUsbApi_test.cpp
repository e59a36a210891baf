#include "foundation/winapi/WinUsbApi.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "platform/module/Library.h"
#include "platform/module/StandIn.h"

namespace {

using ZuWinApi::CWinUsbApi;
using ZuWinApi::IWinUsbApi;

// A nonzero mark, so that a call which clears the last error to 0 is caught as well as one which
// sets a code.
constexpr DWORD kSentinel = 0xdeadbeef;

// Every operation, with harmless arguments, answering 0 or 1 as it returned null/FALSE or not.
struct Operation {
  const char* name;
  // Takes the interface, so the same entry runs against the shared object and against a local
  // CWinUsbApi.
  std::function<bool(IWinUsbApi&)> call;
};

std::vector<Operation> EveryOperation() {
  // These are static because the lambdas use them after this function has returned. A [=] capture
  // does not copy statics, so each call writes to the same storage, whichever table it came from.
  static UCHAR buffer[64];
  static ULONG length;
  static WINUSB_INTERFACE_HANDLE handle;
  static USB_INTERFACE_DESCRIPTOR interfaceDescriptor;
  static WINUSB_PIPE_INFORMATION pipe;
  static OVERLAPPED overlapped;
  // An arbitrary non-null value that is never dereferenced: the entries run only where the
  // function behind them is missing.
  HANDLE device = reinterpret_cast<HANDLE>(0x40);
  WINUSB_INTERFACE_HANDLE h = reinterpret_cast<WINUSB_INTERFACE_HANDLE>(0x40);
  auto* config = reinterpret_cast<PUSB_CONFIGURATION_DESCRIPTOR>(buffer);
  return {
      {"WinUsb_Initialize", [=](IWinUsbApi& a) { return a.WinUsb_Initialize(device, &handle) != FALSE; }},
      {"WinUsb_Free", [=](IWinUsbApi& a) { return a.WinUsb_Free(h) != FALSE; }},
      {"WinUsb_GetAssociatedInterface",
       [=](IWinUsbApi& a) { return a.WinUsb_GetAssociatedInterface(h, 0, &handle) != FALSE; }},
      {"WinUsb_GetDescriptor",
       [=](IWinUsbApi& a) { return a.WinUsb_GetDescriptor(h, 1, 0, 0, buffer, sizeof(buffer), &length) != FALSE; }},
      {"WinUsb_QueryInterfaceSettings",
       [=](IWinUsbApi& a) { return a.WinUsb_QueryInterfaceSettings(h, 0, &interfaceDescriptor) != FALSE; }},
      {"WinUsb_QueryDeviceInformation",
       [=](IWinUsbApi& a) { return a.WinUsb_QueryDeviceInformation(h, DEVICE_SPEED, &length, buffer) != FALSE; }},
      {"WinUsb_SetCurrentAlternateSetting",
       [=](IWinUsbApi& a) { return a.WinUsb_SetCurrentAlternateSetting(h, 0) != FALSE; }},
      {"WinUsb_GetCurrentAlternateSetting",
       [=](IWinUsbApi& a) { return a.WinUsb_GetCurrentAlternateSetting(h, buffer) != FALSE; }},
      {"WinUsb_QueryPipe", [=](IWinUsbApi& a) { return a.WinUsb_QueryPipe(h, 0, 0, &pipe) != FALSE; }},
      {"WinUsb_SetPipePolicy",
       [=](IWinUsbApi& a) { return a.WinUsb_SetPipePolicy(h, 0x81, PIPE_TRANSFER_TIMEOUT, 4, buffer) != FALSE; }},
      {"WinUsb_GetPipePolicy",
       [=](IWinUsbApi& a) {
         return a.WinUsb_GetPipePolicy(h, 0x81, PIPE_TRANSFER_TIMEOUT, &length, buffer) != FALSE;
       }},
      {"WinUsb_ReadPipe",
       [=](IWinUsbApi& a) { return a.WinUsb_ReadPipe(h, 0x81, buffer, sizeof(buffer), &length, nullptr) != FALSE; }},
      {"WinUsb_WritePipe",
       [=](IWinUsbApi& a) { return a.WinUsb_WritePipe(h, 0x01, buffer, sizeof(buffer), &length, nullptr) != FALSE; }},
      {"WinUsb_ControlTransfer",
       [=](IWinUsbApi& a) {
         // The packet's last field and the length argument agree on 18, which fits the 64 bytes of
         // buffer.
         return a.WinUsb_ControlTransfer(h, WINUSB_SETUP_PACKET{0x80, 6, 0x100, 0, 18}, buffer, 18, &length,
                                         nullptr) != FALSE;
       }},
      {"WinUsb_ResetPipe", [=](IWinUsbApi& a) { return a.WinUsb_ResetPipe(h, 0x81) != FALSE; }},
      {"WinUsb_AbortPipe", [=](IWinUsbApi& a) { return a.WinUsb_AbortPipe(h, 0x81) != FALSE; }},
      {"WinUsb_FlushPipe", [=](IWinUsbApi& a) { return a.WinUsb_FlushPipe(h, 0x81) != FALSE; }},
      {"WinUsb_SetPowerPolicy",
       [=](IWinUsbApi& a) { return a.WinUsb_SetPowerPolicy(h, AUTO_SUSPEND, 1, buffer) != FALSE; }},
      {"WinUsb_GetPowerPolicy",
       [=](IWinUsbApi& a) { return a.WinUsb_GetPowerPolicy(h, AUTO_SUSPEND, &length, buffer) != FALSE; }},
      {"WinUsb_GetOverlappedResult",
       [=](IWinUsbApi& a) {
         DWORD bytes = 0;
         // The final FALSE asks not to wait, so the call cannot block on an OVERLAPPED that no
         // transfer will complete.
         return a.WinUsb_GetOverlappedResult(h, &overlapped, &bytes, FALSE) != FALSE;
       }},
      {"WinUsb_ParseConfigurationDescriptor",
       [=](IWinUsbApi& a) {
         return a.WinUsb_ParseConfigurationDescriptor(config, buffer, 0, -1, -1, -1, -1) != nullptr;
       }},
      {"WinUsb_ParseDescriptors",
       [=](IWinUsbApi& a) { return a.WinUsb_ParseDescriptors(buffer, sizeof(buffer), buffer, 4) != nullptr; }},
  };
}

// This machine has no "winusb.dll": the process runs, and each operation answers 0 without touching the last
// error, the first one (which loads the library) included.
TEST(WinUsbApiTest, WithoutTheLibraryEveryOperationAnswersZero) {
  std::vector<Operation> operations = EveryOperation();
  // Guards the table itself: an operation dropped from it would otherwise go untested without
  // notice. A new wrapper method needs an entry and a higher count.
  ASSERT_EQ(operations.size(), 22u);
  for (const auto& op : operations) {
    // Reset for each entry, so that one operation which changes the last error does not make the
    // later ones fail too.
    SetLastError(kSentinel);
    EXPECT_FALSE(op.call(*ZuWinApi::g_pWinUsbApi)) << op.name;
    EXPECT_EQ(GetLastError(), kSentinel) << op.name;
  }
}

std::string FakeWinUsbPath() {
  // Found beside the test binary and not in the working directory, so the test can be started from
  // anywhere: /build/t/tests gives /build/t/FakeWinUsb.so.
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "FakeWinUsb.so").string();
}

// A stand-in with three of the exports: those three are called with the caller's arguments, the others answer
// 0 as if missing.
TEST(WinUsbApiTest, ResolvedExportsAreCalledAndMissingOnesAnswerZero) {
  // Must come before the first operation on the wrapper, since that one loads the library.
  zu::RegisterStandIn(u"winusb.dll", FakeWinUsbPath());
  {
    // Lives in its own block, so that its destructor has run before the check that the library is
    // gone.
    CWinUsbApi api;
    HANDLE device = reinterpret_cast<HANDLE>(0x1234);
    WINUSB_INTERFACE_HANDLE handle = nullptr;
    EXPECT_TRUE(api.WinUsb_Initialize(device, &handle));
    EXPECT_EQ(handle, device);
    EXPECT_FALSE(api.WinUsb_Initialize(nullptr, &handle));

    EXPECT_TRUE(api.WinUsb_Free(handle));
    HMODULE module = GetModuleHandleW(u"winusb.dll");
    ASSERT_NE(module, nullptr);
    // The wrapper has no such method, so the function is looked up in the module it loaded; it
    // reads the same variable that WinUsb_Free wrote.
    auto lastFreed = zu::ProcAs<PVOID (*)()>(GetProcAddress(module, "FakeWinUsbLastFreed"));
    ASSERT_NE(lastFreed, nullptr);
    EXPECT_EQ(lastFreed(), handle);

    UCHAR descriptors[32] = {};
    // The start lies 9 bytes into the buffer, so passing the buffer in place of the start position
    // would give a different pointer and fail.
    EXPECT_EQ(api.WinUsb_ParseDescriptors(descriptors, sizeof(descriptors), descriptors + 9, 4),
              reinterpret_cast<PUSB_COMMON_DESCRIPTOR>(descriptors + 9));
    EXPECT_EQ(api.WinUsb_ParseDescriptors(descriptors, sizeof(descriptors), descriptors, 5), nullptr);

    const std::vector<std::string> present = {"WinUsb_Initialize", "WinUsb_Free", "WinUsb_ParseDescriptors"};
    // 22 entries less the three present leave 19 to answer 0.
    for (const auto& op : EveryOperation()) {
      if (std::find(present.begin(), present.end(), op.name) != present.end()) continue;
      SetLastError(kSentinel);
      EXPECT_FALSE(op.call(api)) << op.name;
      EXPECT_EQ(GetLastError(), kSentinel) << op.name;
    }
  }
  SetLastError(kSentinel);
  EXPECT_EQ(GetModuleHandleW(u"winusb.dll"), nullptr) << "the wrapper frees the library it loaded";
  zu::RegisterStandIn(u"winusb.dll", "");
}

}  // namespace
