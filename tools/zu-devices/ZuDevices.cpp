// zu-devices: the device manager from the shell: lists and opens the installed devices of $ZU_ROOT, sets one up
// by hand, reports one to the discovery stand-in, and sends one GET to a device. Argument handling only; the work
// is done by devicemanager/devicemanagerlib and deviceio.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "deviceio/httpclient/HTTPClient.h"
#include "deviceio/httpclient/HTTPNavigateParams.h"
#include "deviceio/iofactory/IOFactory.h"
#include "devicemanager/devicemanagerlib/DeviceDiscovery.h"
#include "devicemanager/devicemanagerlib/DeviceManager.h"
#include "devicemanager/devicemanagerlib/NetworkDevice.h"
#include "sim/discovery/DiscoveryFixture.h"
#include "devicemanager/devicemanagerlib/PrintUtil.h"
#include "devicemanager/devicemanagerlib/SearchDevice.h"
#include "foundation/utils/StringUtils.h"
#include "platform/com/Com.h"
#include "platform/kernel/Time.h"
#include "foundation/utils/SxSConfig.h"
#include "platform/base/Utf.h"

namespace {

constexpr const char* kUsage =
    "usage: zu-devices [--product FOLDER] COMMAND ...\n"
    "  list KINDS                   the installed devices (1 USB, 2 network, 4 accepted; 7 all)\n"
    "  open ID TYPE                 open a device by identifier (connection type 1 USB, 2 network)\n"
    "  name NAME FUNCTIONTYPE       open the device whose function of that type has that friendly name\n"
    "  queue PRINTER                the identifier of a print queue's device\n"
    "  manual IP MODEL SERIAL       set a network device up by hand\n"
    "  report ID IP SERIAL MODEL [FUNCTIONS]\n"
    "                               add a reported device to the discovery stand-in\n"
    "  get ID TYPE PATH             one GET to the device's REST function; prints the status and body size\n"
    "  find id|address TEXT         search the network for one device by identifier or address\n"
    "  find all                     search the network for every device (supported models; then all reported)\n"
    "  find mac MAC                 the address of the device reporting that MAC address (colons optional)\n"
    "  install IP                   install the network device that answers a search at IP (file, nodes, ports)\n"
    "  uninstall SERIAL [--force]   remove an installed network device; --force goes on past failed steps\n"
    "\n"
    "FOLDER is the product folder (a Windows path below $ZU_ROOT). Exit code 0 on success; 1 when the command\n"
    "fails; 2 for an unknown command or wrong arguments.\n";

using namespace ZuDeviceManager;

int Usage(const char* why) {
  if (why) std::fprintf(stderr, "zu-devices: %s\n", why);
  std::fputs(kUsage, stderr);
  return 2;
}

int Failed(const char* what, HRESULT hr) {
  std::fprintf(stderr, "zu-devices: %s failed, 0x%08X\n", what, static_cast<unsigned>(hr));
  return 1;
}

bool Number(const std::string& text, DWORD& value) {
  char* end = nullptr;
  const unsigned long v = std::strtoul(text.c_str(), &end, 0);
  if (text.empty() || *end != '\0' || v > 0xFFFFFFFFul) return false;
  value = static_cast<DWORD>(v);
  return true;
}

std::string U8(const std::u16string& ws) {
  return zu::ToUtf8(ws);
}

void Print(IDevice* pDevice) {
  std::printf("device %s\n", U8(pDevice->GetSerialNumber()).c_str());
  std::printf("  model: %s\n", U8(pDevice->GetModelName()).c_str());
  std::printf("  connection: %u\n", static_cast<unsigned>(pDevice->GetConnectionType()));
  std::printf("  installed: %s online: %s wsd: %s\n", pDevice->IsInstalled() ? "true" : "false",
              pDevice->IsOnline() ? "true" : "false", pDevice->IsWSDDevice() ? "true" : "false");
  INetworkDevice* pNetwork = nullptr;
  if (pDevice->GetNetworkDevice(&pNetwork) == S_OK && pNetwork != nullptr)
    std::printf("  address: %s guid: %s\n", U8(pNetwork->GetIPAddress()).c_str(), U8(pNetwork->GetGUID()).c_str());
  for (DWORD dwType = 1; dwType <= 11; ++dwType) {
    IDeviceFunction* pFunction = nullptr;
    if (pDevice->GetFunction(dwType, &pFunction) != S_OK || pFunction == nullptr) continue;
    std::printf("  function %u: name \"%s\" driver \"%s\" address \"%s\"\n", static_cast<unsigned>(dwType),
                U8(pFunction->GetFriendlyName()).c_str(), U8(pFunction->GetDriverName()).c_str(),
                U8(pFunction->GetAddress()).c_str());
  }
}

int Get(IDevice* pDevice, const std::string& path) {
  ZuIOStack::IDeviceConnection* pConnection =
      ZuIOStack::CIOFactory::CreateDeviceConnection(pDevice, {kFunctionRest});
  if (pConnection == nullptr) {
    std::fprintf(stderr, "zu-devices: the device gives no connection\n");
    return 1;
  }
  ZuIOStack::IHTTPClient* pClient = ZuIOStack::CHTTPClientFactory::CreateHTTPClient(pConnection);
  pConnection->Dispose();
  if (pClient == nullptr) return 1;
  ZuIOStack::CHTTPNavigateParams params;
  params.SetURI(zu::ToUtf16(path).c_str());
  const HRESULT hr = pClient->Navigate(&params, nullptr);
  std::printf("status: %u\n", static_cast<unsigned>(pClient->GetStatusCode()));
  std::printf("body: %u bytes\n", static_cast<ZuIOStack::CHTTPClient*>(pClient)->GetContentBufferUsed());
  pClient->Dispose();
  return FAILED(hr) ? Failed("the GET", hr) : 0;
}

// The searches through the discovery component: the COM server of [Linkwright] DiscoveryObj, else the fallback
// library (ScoutlibDyn beside the tool, fed by "report").
int Find(IDeviceManager* pManager, const std::vector<std::string>& a) {
  const HRESULT hrCom = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  int rc = 0;
  const std::u16string ws = a.size() == 3 ? zu::ToUtf16(a[2]) : std::u16string();
  if (a[1] == "all") {
    IDevices* pFound = nullptr;
    IDevices* pAll = nullptr;
    const HRESULT hr = pManager->FindNetworkDevices(&pFound, &pAll, nullptr);
    if (FAILED(hr)) {
      rc = Failed("find", hr);
    } else {
      std::printf("devices: %u of %u reported\n", static_cast<unsigned>(pFound->GetCount()),
                  static_cast<unsigned>(pAll->GetCount()));
      for (DWORD i = 0; i < pFound->GetCount(); ++i) Print(pFound->GetDevice(i));
      pManager->DestroyDevices(pFound);
      pManager->DestroyDevices_Unfiltered(pAll);
    }
  } else if (a[1] == "mac") {
    std::u16string wsAddress;
    CSearchDevice::FindDevice(ZuUtils::CStringUtils::ReplaceAll(ws, u":", u""), wsAddress);
    rc = wsAddress.empty() ? Failed("find", ZU_E_DM_NOT_FOUND) : (std::printf("address: %s\n", U8(wsAddress).c_str()), 0);
    while (CSearchDevice::RunningSearchThreads() != 0) Sleep(10);
  } else {
    IDevice* pDevice = nullptr;
    const HRESULT hr = pManager->FindNetworkDevice(ws.c_str(), &pDevice, nullptr, a[1] == "id");
    rc = FAILED(hr) ? Failed("find", hr) : (Print(pDevice), 0);
    if (pDevice) pManager->CloseDevice(pDevice);
  }
  if (SUCCEEDED(hrCom)) CoUninitialize();
  return rc;
}

int Run(IDeviceManager* pManager, const std::vector<std::string>& a) {
  const std::string& cmd = a[0];
  DWORD n = 0;
  if (cmd == "list" && a.size() == 2 && Number(a[1], n)) {
    IDevices* pDevices = nullptr;
    const HRESULT hr = pManager->GetInstalledDevices(n, &pDevices, nullptr);
    if (FAILED(hr)) return Failed("list", hr);
    std::printf("devices: %u\n", static_cast<unsigned>(pDevices->GetCount()));
    for (DWORD i = 0; i < pDevices->GetCount(); ++i) Print(pDevices->GetDevice(i));
    pManager->DestroyDevices(pDevices);
    return 0;
  }
  if ((cmd == "open" || cmd == "name" || cmd == "get") && a.size() == (cmd == "get" ? 4u : 3u) && Number(a[2], n)) {
    IDevice* pDevice = nullptr;
    const std::u16string ws = zu::ToUtf16(a[1]);
    const HRESULT hr = cmd == "name" ? pManager->OpenDevice(ws.c_str(), n, &pDevice, nullptr)
                                     : pManager->OpenDevice(ws.c_str(), n, &pDevice, nullptr, false);
    if (FAILED(hr)) return Failed("open", hr);
    const int rc = cmd == "get" ? Get(pDevice, a[3]) : (Print(pDevice), 0);
    pManager->CloseDevice(pDevice);
    return rc;
  }
  if (cmd == "queue" && a.size() == 2) {
    std::u16string wsId;
    const HRESULT hr = CPrintUtil::FindInstanceID(zu::ToUtf16(a[1]), wsId);
    if (FAILED(hr)) return Failed("queue", hr);
    std::printf("%s\n", U8(wsId).c_str());
    return 0;
  }
  if (cmd == "manual" && a.size() == 4) {
    IDevice* pDevice = nullptr;
    const HRESULT hr = pManager->InitNetworkDeviceManually(zu::ToUtf16(a[1]).c_str(), zu::ToUtf16(a[2]).c_str(),
                                                           zu::ToUtf16(a[3]).c_str(), &pDevice);
    if (FAILED(hr)) return Failed("manual", hr);
    Print(pDevice);
    pManager->CloseDevice(pDevice);
    return 0;
  }
  if (cmd == "install" && a.size() == 2) {
    CNetworkDevice device;
    CDeviceDiscovery discovery(nullptr);
    HRESULT hr = discovery.SearchByAddress(zu::ToUtf16(a[1]).c_str(), &device);
    if (FAILED(hr)) return Failed("search", hr);
    hr = device.Install(nullptr);
    std::printf("install: 0x%08X\n", static_cast<unsigned>(hr));
    if (SUCCEEDED(hr)) Print(&device);
    return FAILED(hr) ? 1 : 0;
  }
  if (cmd == "uninstall" && (a.size() == 2 || (a.size() == 3 && a[2] == "--force"))) {
    CNetworkDevice device;
    HRESULT hr = device.Init(zu::ToUtf16(a[1]).c_str(), nullptr, false);
    if (FAILED(hr)) return Failed("open", hr);
    hr = device.Uninstall(nullptr, a.size() == 3);
    std::printf("uninstall: 0x%08X\n", static_cast<unsigned>(hr));
    return FAILED(hr) ? 1 : 0;
  }
  if (cmd == "report" && (a.size() == 5 || a.size() == 6)) {
    testing::ReportedDevice d;
    d.wsIdentifier = zu::ToUtf16(a[1]);
    d.wsIPAddress = zu::ToUtf16(a[2]);
    d.wsSerialNumber = zu::ToUtf16(a[3]);
    d.wsModelName = zu::ToUtf16(a[4]);
    d.dwNetworkType = 1;
    if (a.size() == 6 && !Number(a[5], d.dwFunctions)) return Usage("FUNCTIONS is a number");
    if (!testing::AddReportedDevice(d)) return Failed("report", E_FAIL);
    return 0;
  }
  const bool bFind = cmd == "find" && a.size() >= 2 &&
                     (a[1] == "all" ? a.size() == 2 : (a[1] == "id" || a[1] == "address" || a[1] == "mac") && a.size() == 3);
  if (bFind) return Find(pManager, a);
  return Usage("unknown command or wrong arguments");
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() >= 2 && args[0] == "--product") {
    ZuUtils::CSxSConfig::SetProductFolder(zu::ToUtf16(args[1]));
    args.erase(args.begin(), args.begin() + 2);
  }
  if (args.empty()) return Usage(nullptr);
  if (args[0] == "report") {
    IDeviceManager* pNone = nullptr;
    return Run(pNone, args);
  }
  HRESULT hr = InitDeviceManagerLib();
  if (FAILED(hr)) return Failed("InitDeviceManagerLib", hr);
  IDeviceManager* pManager = nullptr;
  hr = OpenDeviceManager(&pManager);
  int rc = FAILED(hr) ? Failed("OpenDeviceManager", hr) : Run(pManager, args);
  if (pManager != nullptr) CloseDeviceManager(pManager);
  TermDeviceManagerLib();
  return rc;
}
