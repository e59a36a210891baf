// The HTTP client over the USB connection against the hostile python3 peers of the client's tests: the USB
// emulator carries the interface's bytes to the peer.
#include "deviceio/iousb/IOUSB.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "deviceio/httpclient/HTTPClient.h"
#include "deviceio/testing/ExceptionPath.h"
#include "devicemanager/devicemanagerlib/DeviceManagerLib.h"
#include "devicemanager/devicemanagerlib/USBDevice.h"
#include "platform/kernel/Time.h"
#include "platform/testing/Peers.h"
#include "platform/testing/TestRoot.h"
#include "sim/usb/UsbEmulator.h"

namespace ZuIOStack {
namespace {

// The device plugged in with its REST interface carried to a peer; a client over a USB connection to it.
class IOUSBHostile : public ::testing::Test {
 protected:
  // Each test calls this after starting its peer, since the emulator takes the peer's port as its
  // target.
  void Plug(int port) {
    ZuUsbSim::UsbFixture fixture;
    std::string error;
    ASSERT_TRUE(ZuUsbSim::LoadFixture(zu::testing::SourceDir() + "/../fixtures/corvo-usb.ini", fixture, error)) << error;
    m_emulator = std::make_unique<ZuUsbSim::CUsbEmulator>(
        fixture, ZuUsbSim::Targets{"127.0.0.1:" + std::to_string(port), ""}, nullptr);
    ASSERT_TRUE(m_emulator->Plug(error)) << error;
    ASSERT_EQ(ZuDeviceManager::InitDeviceManagerLib(), S_OK);
    ASSERT_EQ(m_device.Init(u"SN", nullptr, true), S_OK);
    m_usb = new CIOUSB();
    // The fixture's own reference keeps m_usb valid after the clients are disposed, until TearDown
    // drops it.
    m_usb->AddRef();
    ASSERT_EQ(m_usb->Initialize(&m_device, {ZuDeviceManager::kFunctionRest}), S_OK);
  }
  void TearDown() override {
    // Null when Plug stopped at an assertion before making the connection. The connection goes
    // before the emulator that carries its bytes.
    if (m_usb) m_usb->Dispose();
    m_emulator.reset();
  }
  CHTTPClient* Client(DWORD readTimeout = 8000) {
    // The time-out is set on the connection, so it holds for each client made on it.
    m_usb->SetReadTimeout(readTimeout);
    return static_cast<CHTTPClient*>(CHTTPClientFactory::CreateHTTPClient(m_usb));
  }
  std::unique_ptr<ZuUsbSim::CUsbEmulator> m_emulator;
  ZuDeviceManager::CUSBDevice m_device;
  CIOUSB* m_usb = nullptr;
};

TEST_F(IOUSBHostile, ARedirectionThatWouldSplitTheRequestIsNotFollowed) {
  peers::TempDir dir;
  const std::string capture = (dir.path / "capture").string();
  peers::PythonPeer peer(ZU_HTTP_PEERS, "redirect", {"--capture", capture, "--header", "/b\nX-Injected: 1"});
  Plug(peer.Port());
  CHTTPClient* pClient = Client();
  // The redirection's target holds a line feed; copied into a request, it would add a header line
  // of the peer's choosing. The client reports it as no location, and below refuses the same text
  // as a path from its caller.
  EXPECT_EQ(pClient->Navigate(u"/a", kHttpGet, nullptr), Error_NoLocation);
  EXPECT_EQ(pClient->Navigate(u"/b\nX-Injected: 1", kHttpGet, nullptr), Error_InvalidArg);
  std::ifstream in(capture, std::ios::binary);
  const std::string captured((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The search starts at offset 1 to pass over the GET of the first request at offset 0; another
  // hit would mean a second request was sent.
  EXPECT_EQ(captured.find("GET ", 1), std::string::npos) << captured;
  pClient->Dispose();
}

TEST_F(IOUSBHostile, ATricklingDeviceTimesOut) {
  peers::PythonPeer peer(ZU_HTTP_PEERS, "trickleheader", {"--interval", "1.5"});
  Plug(peer.Port());
  // A byte comes every 1.5 s, within the 2 s time-out, so a limit that started anew with each byte
  // would not end this. The time-out has to span more than one byte.
  CHTTPClient* pClient = Client(2000);
  const DWORD start = GetTickCount();
  EXPECT_EQ(pClient->Navigate(u"/t", kHttpGet, nullptr), Error_IO_Read_Fail);
  EXPECT_LT(GetTickCount() - start, 6000u) << "a byte every 1.5 s of the header and body would take 78 minutes";
  pClient->Dispose();
}

TEST_F(IOUSBHostile, A256MiBBodyStopsAtTheCap) {
  // 256 << 20 is 268,435,456 bytes, which the client must refuse partway instead of storing.
  peers::PythonPeer peer(ZU_HTTP_PEERS, "flood", {"--size", std::to_string(256 << 20), "--framing", "close"});
  Plug(peer.Port());
  CHTTPClient* pClient = Client();
  EXPECT_EQ(pClient->Navigate(u"/big", kHttpGet, nullptr), Error_BufferSize);
  EXPECT_LE(pClient->GetContentBufferUsed(), kDefaultMaxContentLength);
  pClient->Dispose();
}

TEST_F(IOUSBHostile, AnExceptionClosesTheSessionAndFreesTheChannel) {
  peers::PythonPeer peer(ZU_HTTP_PEERS, "capture");
  Plug(peer.Port());
  CHTTPClient* pFirst = Client();
  // Both clients share m_usb. The second runs after the exception in the first one's callback, to
  // show that the connection still works.
  auto* pSecond = static_cast<CHTTPClient*>(CHTTPClientFactory::CreateHTTPClient(m_usb));
  ZuIOStack::testing::ExpectTheCallbacksExceptionClosesTheSession(pFirst, m_usb);
  EXPECT_FALSE(m_usb->HoldsChannelLock());
  ZuIOStack::testing::ExpectAnotherClientCompletes(pSecond);
  pSecond->Dispose();
  pFirst->Dispose();
}

}  // namespace
}  // namespace ZuIOStack
