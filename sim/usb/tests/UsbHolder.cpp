// A second process for the channel-lock tests: opens the USB device SERIAL's function TYPE through the connection
// factory, prints "open 0xXXXXXXXX", and when it opened, holds the channel until SIGTERM, then closes it and
// prints "closed".
#include <signal.h>

#include <cstdio>
#include <cstdlib>

#include "deviceio/iofactory/IOFactory.h"
#include "devicemanager/devicemanagerlib/DeviceManagerLib.h"
#include "devicemanager/devicemanagerlib/USBDevice.h"
#include "platform/base/Utf.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigprocmask(SIG_BLOCK, &set, nullptr);
  if (FAILED(ZuDeviceManager::InitDeviceManagerLib())) return 1;
  ZuDeviceManager::CUSBDevice device;
  if (FAILED(device.Init(zu::ToUtf16(argv[1]).c_str(), nullptr, true))) return 1;
  ZuIOStack::IDeviceConnection* pConnection = ZuIOStack::CIOFactory::CreateDeviceConnection(
      &device, {static_cast<DWORD>(std::strtoul(argv[2], nullptr, 10))});
  if (!pConnection) return 1;
  const HRESULT hr = pConnection->Open(nullptr);
  std::printf("open 0x%08X\n", static_cast<unsigned>(hr));
  std::fflush(stdout);
  if (SUCCEEDED(hr)) {
    int signal = 0;
    sigwait(&set, &signal);
    pConnection->Close();
    std::printf("closed\n");
  }
  pConnection->Dispose();
  return 0;
}
