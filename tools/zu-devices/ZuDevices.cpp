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
#include "devicemanager/devicemanagerlib/PrintUtil.h"
#include "devicemanager/devicemanagerlib/SearchDevice.h"
#include "devicemanager/discoverylist/DeviceList.h"
#include "foundation/utils/StringUtils.h"
#include "platform/com/Com.h"
#include "platform/kernel/Time.h"
#include "foundation/utils/SxSConfig.h"
#include "platform/base/Utf.h"
#include "tools/common/ErrorText.h"

namespace {

// Carries out one command per run and turns the library's result codes into text and an exit code.
// main takes off --product, starts the device manager library and opens a manager; Run picks the
// command by its name and argument count, calls the library and prints the answer on stdout.
// Failures pass through Failed, which adds a hint from MissingStep where it knows one. The product
// folder has to be set before the library starts, and a device opened through the manager is
// closed before the manager is, and the library last.
constexpr const char* kUsage =
    "usage: zu-devices [--product FOLDER] COMMAND ...\n"
    "  list KINDS                   the installed devices (1 USB, 2 network, 4 accepted; 7 all)\n"
    "  open ID TYPE                 open a device by identifier (connection type 1 USB, 2 network)\n"
    "  name NAME FUNCTIONTYPE       open the device whose function of that type has that friendly name\n"
    "  queue PRINTER                the identifier of a print queue's device\n"
    "  manual IP MODEL SERIAL       set a network device up by hand\n"
    "  report ID IP SERIAL MODEL [FUNCTIONS]\n"
    "                               add a reported device to the discovery stand-in (its list\n"
    "                               $ZU_ROOT/c/ZuStandIns/Discovery/devices.json); FUNCTIONS is the bit mask of\n"
    "                               the device's functions: 0x1 print, 0x2 scan, 0x10 the REST endpoint (the\n"
    "                               fax service's road), 0x20 fax; 16 for a fax device on the XML road\n"
    "  get ID TYPE PATH             one GET to the device's REST function; prints the status and body size\n"
    "  find id|address TEXT         search the network for one device by identifier or address\n"
    "  find all                     search the network for every device (supported models; then all reported)\n"
    "  find mac MAC                 the address of the device reporting that MAC address (colons optional)\n"
    "  install IP                   install the network device that answers a search at IP (file, nodes, ports)\n"
    "  uninstall SERIAL [--force]   remove an installed network device; --force goes on past failed steps\n"
    "\n"
    "  --help                       this text\n"
    "\n"
    "FOLDER is the product folder (a Windows path, e.g. 'C:\\Program Files\\Corvo\\Model Z 100'); its last name\n"
    "names the data folder that holds the network devices' files (C:\\ProgramData\\Corvo\\<name>\\NetworkDevices\\\n"
    "<SERIAL>.ini). Without it each tool takes the folder above its own executable, so give every tool of one\n"
    "setup the same --product. A network device is found when its file is there and the discovery stand-in\n"
    "reports it (report). Exit code 0 on success; 1 when the command fails; 2 for an unknown command or wrong\n"
    "arguments.\n";

using namespace ZuDeviceManager;

// With a null `why` the usage text is printed alone, as for a call without arguments. It returns
// the exit code, so callers can return its result directly.
int Usage(const char* why) {
  if (why) std::fprintf(stderr, "zu-devices: %s\n", why);
  std::fputs(kUsage, stderr);
  return 2;
}

// What a user most likely left out when `what` fails with `hr`; empty when nothing is known.
std::string MissingStep(const std::string& what, HRESULT hr) {
  // `what` is the label a caller gave to Failed, not always the command typed: name, get and
  // uninstall also fail with "open", and install uses "search" for its first half. Renaming a
  // label at its call loses the hint here.
  const std::string product = zu::ToUtf8(ZuUtils::CSxSConfig::GetProductFolder());
  // HRESULT is signed and failure codes are negative; as unsigned they can be compared with the
  // constants below as written.
  const unsigned code = static_cast<unsigned>(hr);
  if (what == "open" && (code == 0x80004005 || code == 0x83E8FAFD || code == 0x83E8E8FA))
    return "a network device opens when its file NetworkDevices\\<SERIAL>.ini is in the data folder of the product "
           "folder '" + product + "' (--product FOLDER) and the discovery stand-in reports it (zu-devices report ID "
           "ADDRESS SERIAL MODEL FUNCTIONS)";
  if ((what == "search" || what == "find") && code == 0x83E8FAFD)
    return "no device answered: report it to the discovery stand-in first (zu-devices report ID ADDRESS SERIAL "
           "MODEL FUNCTIONS)";
  if (what == "install" && code == 0x83E8FAF0)
    return "the reported device has no function to install: report it again with FUNCTIONS (e.g. 16)";
  if (what == "queue" && (code == 0x83E8FAFD || code == 0x83E8FAF7 || code == 0x80070709 || code == 0x83E8FAF3))
    return "no print queue of that name names a device (zu-spool list; its printer data PnPData "
           "DeviceInstanceId)";
  return {};
}

// Returns 1, the exit code of a failed command, so that a caller can report and return in one
// statement.
int Failed(const char* what, HRESULT hr) {
  std::fprintf(stderr, "zu-devices: %s failed: %s\n", what, zu::tools::HresultText(hr).c_str());
  const std::string step = MissingStep(what, hr);
  if (!step.empty()) std::fprintf(stderr, "zu-devices: %s\n", step.c_str());
  return 1;
}

bool Number(const std::string& text, DWORD& value) {
  char* end = nullptr;
  // Base 0 lets the prefix choose: "0x20" and "32" are the same value, and a leading zero means
  // octal, so "010" is 8.
  const unsigned long v = std::strtoul(text.c_str(), &end, 0);
  // The empty text needs its own test, because there end already stands on the terminating zero.
  // The upper limit matters where unsigned long has 64 bits: "4294967296" would otherwise be cut
  // to 0. value is not touched on failure.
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
  // Compared with S_OK, so another success code also counts as having no network side, and the
  // address line is left out.
  if (pDevice->GetNetworkDevice(&pNetwork) == S_OK && pNetwork != nullptr)
    std::printf("  address: %s guid: %s\n", U8(pNetwork->GetIPAddress()).c_str(), U8(pNetwork->GetGUID()).c_str());
  // Asks for each type number from 1 to 11 and skips those the device does not have. The number
  // printed is the FUNCTIONTYPE that the name command takes.
  for (DWORD dwType = 1; dwType <= 11; ++dwType) {
    IDeviceFunction* pFunction = nullptr;
    if (pDevice->GetFunction(dwType, &pFunction) != S_OK || pFunction == nullptr) continue;
    std::printf("  function %u: name \"%s\" driver \"%s\" address \"%s\"\n", static_cast<unsigned>(dwType),
                U8(pFunction->GetFriendlyName()).c_str(), U8(pFunction->GetDriverName()).c_str(),
                U8(pFunction->GetAddress()).c_str());
  }
}

// The device stays the caller's: Run opened it and closes it after this returns, whatever the
// result.
int Get(IDevice* pDevice, const std::string& path) {
  ZuIOStack::IDeviceConnection* pConnection =
      ZuIOStack::CIOFactory::CreateDeviceConnection(pDevice, {kFunctionRest});
  if (pConnection == nullptr) {
    std::fprintf(stderr, "zu-devices: the device gives no connection\n");
    return 1;
  }
  ZuIOStack::IHTTPClient* pClient = ZuIOStack::CHTTPClientFactory::CreateHTTPClient(pConnection);
  // Comes before the null check, so the connection is given up whether or not a client was made.
  // It is not used after this line.
  pConnection->Dispose();
  if (pClient == nullptr) return 1;
  ZuIOStack::CHTTPNavigateParams params;
  params.SetURI(zu::ToUtf16(path).c_str());
  const HRESULT hr = pClient->Navigate(&params, nullptr);
  // Printed before hr is looked at, so a failed request still shows the status and size the client
  // holds. Both must be read before Dispose.
  std::printf("status: %u\n", static_cast<unsigned>(pClient->GetStatusCode()));
  // The byte count is read through the concrete class. The cast is unchecked and relies on the
  // factory having made a CHTTPClient.
  std::printf("body: %u bytes\n", static_cast<ZuIOStack::CHTTPClient*>(pClient)->GetContentBufferUsed());
  pClient->Dispose();
  return FAILED(hr) ? Failed("the GET", hr) : 0;
}

// The searches through the discovery component: the COM server of [Linkwright] DiscoveryObj, else the fallback
// library (ScoutlibDyn beside the tool, fed by "report").
int Find(IDeviceManager* pManager, const std::vector<std::string>& a) {
  // Run has checked a[1] and the argument count. The result is kept because only a successful
  // call, S_FALSE included, may be balanced by CoUninitialize at the end.
  const HRESULT hrCom = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  int rc = 0;
  // "find all" has no third argument, so the search text stays empty there.
  const std::u16string ws = a.size() == 3 ? zu::ToUtf16(a[2]) : std::u16string();
  if (a[1] == "all") {
    IDevices* pFound = nullptr;
    IDevices* pAll = nullptr;
    const HRESULT hr = pManager->FindNetworkDevices(&pFound, &pAll, nullptr);
    if (FAILED(hr)) {
      rc = Failed("find", hr);
    } else {
      // Two lists come back: the devices of supported models and all that were reported. Both are
      // counted, but only the first is printed device by device.
      std::printf("devices: %u of %u reported\n", static_cast<unsigned>(pFound->GetCount()),
                  static_cast<unsigned>(pAll->GetCount()));
      for (DWORD i = 0; i < pFound->GetCount(); ++i) Print(pFound->GetDevice(i));
      // Each list has its own function to destroy it, and the two must not be swapped.
      pManager->DestroyDevices(pFound);
      pManager->DestroyDevices_Unfiltered(pAll);
    }
  } else if (a[1] == "mac") {
    std::u16string wsAddress;
    // The search gets the MAC address without colons: "00:1A:2B" is passed as "001A2B". Success is
    // judged by whether an address came back.
    CSearchDevice::FindDevice(ZuUtils::CStringUtils::ReplaceAll(ws, u":", u""), wsAddress);
    // The comma expression prints the address and yields 0. The loop after it waits until no
    // search thread is running, so none is still at work when COM and then the library are shut
    // down.
    rc = wsAddress.empty() ? Failed("find", ZU_E_DM_NOT_FOUND) : (std::printf("address: %s\n", U8(wsAddress).c_str()), 0);
    while (CSearchDevice::RunningSearchThreads() != 0) Sleep(10);
  } else {
    IDevice* pDevice = nullptr;
    // The last argument chooses how the text is read: true for an identifier, false for an
    // address. No other word than id and address reaches this branch.
    const HRESULT hr = pManager->FindNetworkDevice(ws.c_str(), &pDevice, nullptr, a[1] == "id");
    rc = FAILED(hr) ? Failed("find", hr) : (Print(pDevice), 0);
    if (pDevice) pManager->CloseDevice(pDevice);
  }
  if (SUCCEEDED(hrCom)) CoUninitialize();
  return rc;
}

// Each condition tests name, argument count and numbers together, so a known command with a wrong
// argument, such as "list abc", falls through to the usage error at the end. a must hold at least
// the command; main sees to that.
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
  // The counts include the command itself. For all three a[2] is the number: a connection type for
  // open and get, a function type for name.
  if ((cmd == "open" || cmd == "name" || cmd == "get") && a.size() == (cmd == "get" ? 4u : 3u) && Number(a[2], n)) {
    IDevice* pDevice = nullptr;
    const std::u16string ws = zu::ToUtf16(a[1]);
    // The two overloads differ in their last argument: without it the text is a friendly name and
    // n a function type, with it an identifier and a connection type.
    const HRESULT hr = cmd == "name" ? pManager->OpenDevice(ws.c_str(), n, &pDevice, nullptr)
                                     : pManager->OpenDevice(ws.c_str(), n, &pDevice, nullptr, false);
    if (FAILED(hr)) return Failed("open", hr);
    // The result is kept in rc so that the device is closed before returning, even when the GET
    // failed.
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
    // A local object, not one from the manager, so it needs no CloseDevice. The search fills it
    // and Install then works on what was found.
    CNetworkDevice device;
    CDeviceDiscovery discovery(nullptr);
    HRESULT hr = discovery.SearchByAddress(zu::ToUtf16(a[1]).c_str(), &device);
    // "search", not "install": a device that did not answer gets a different hint from one that
    // could not be installed.
    if (FAILED(hr)) return Failed("search", hr);
    hr = device.Install(nullptr);
    // Printed before the check, so the exact code is visible on success too.
    std::printf("install: 0x%08X\n", static_cast<unsigned>(hr));
    if (FAILED(hr)) return Failed("install", hr);
    Print(&device);
    return 0;
  }
  // --force counts only behind the serial number; in front of it the command does not match and
  // ends as a usage error.
  if (cmd == "uninstall" && (a.size() == 2 || (a.size() == 3 && a[2] == "--force"))) {
    CNetworkDevice device;
    HRESULT hr = device.Init(zu::ToUtf16(a[1]).c_str(), nullptr, false);
    if (FAILED(hr)) return Failed("open", hr);
    // The condition above lets a third argument through only if it is --force, so the count alone
    // says whether to go on past failed steps.
    hr = device.Uninstall(nullptr, a.size() == 3);
    std::printf("uninstall: 0x%08X\n", static_cast<unsigned>(hr));
    return FAILED(hr) ? Failed("uninstall", hr) : 0;
  }
  if (cmd == "report" && (a.size() == 5 || a.size() == 6)) {
    ZuDiscoveryList::ReportedDevice d;
    d.wsIdentifier = zu::ToUtf16(a[1]);
    d.wsIPAddress = zu::ToUtf16(a[2]);
    d.wsSerialNumber = zu::ToUtf16(a[3]);
    d.wsModelName = zu::ToUtf16(a[4]);
    d.dwNetworkType = 1;
    // Refused before the list is read, so a bad FUNCTIONS leaves it unchanged. Without the
    // argument the field keeps its initial value.
    if (a.size() == 6 && !Number(a[5], d.dwFunctions)) return Usage("FUNCTIONS is a number");
    // Reads the list, appends and writes it back. An entry with the same identifier is not looked
    // for.
    ZuDiscoveryList::DeviceList list = ZuDiscoveryList::ReadDeviceList();
    list.devices.push_back(d);
    if (!ZuDiscoveryList::WriteDeviceList(list)) return Failed("report", E_FAIL);
    return 0;
  }
  // "find all" stands alone; id, address and mac need exactly one text after them. Find relies on
  // this and does not check again.
  const bool bFind = cmd == "find" && a.size() >= 2 &&
                     (a[1] == "all" ? a.size() == 2 : (a[1] == "id" || a[1] == "address" || a[1] == "mac") && a.size() == 3);
  if (bFind) return Find(pManager, a);
  return Usage("unknown command or wrong arguments");
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // Looked for in every position and before anything is started, so help works even when the
  // library cannot be initialised.
  for (const std::string& a : args)
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
  // Recognised only in front of the command. Both words are then removed, so that args[0] is the
  // command from here on.
  if (args.size() >= 2 && args[0] == "--product") {
    ZuUtils::CSxSConfig::SetProductFolder(zu::ToUtf16(args[1]));
    args.erase(args.begin(), args.begin() + 2);
  }
  if (args.empty()) return Usage(nullptr);
  // Reporting needs no device manager: the branch in Run works on the list alone. The null pointer
  // is never followed, since with a wrong argument count "report" matches no other branch and ends
  // in Usage.
  if (args[0] == "report") {
    IDeviceManager* pNone = nullptr;
    return Run(pNone, args);
  }
  HRESULT hr = InitDeviceManagerLib();
  if (FAILED(hr)) return Failed("InitDeviceManagerLib", hr);
  IDeviceManager* pManager = nullptr;
  hr = OpenDeviceManager(&pManager);
  int rc = FAILED(hr) ? Failed("OpenDeviceManager", hr) : Run(pManager, args);
  // The manager goes before the library it came from, and both go after Run has closed its
  // devices. An open that failed may have left no manager to close.
  if (pManager != nullptr) CloseDeviceManager(pManager);
  TermDeviceManagerLib();
  return rc;
}
