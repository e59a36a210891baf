// zu-fax: a device's fax service from the shell, opened as the print path opens it (service type 3, network or
// USB identifier, not secure, open flag set). Argument handling and printing only; the work is done by
// faxservice/.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "datamodel/cache/XmlDocumentCache.h"
#include "faxservice/service/FaxService.h"
#include "faxservice/servicemodellib/ServiceModelFactory.h"
#include "foundation/utils/SxSConfig.h"
#include "platform/base/Utf.h"

namespace {

constexpr const char* kUsage =
    "usage: zu-fax [--product FOLDER] -d DEVICE [--usb] COMMAND\n"
    "  open   open the fax service: the result, the registered resources with their URIs, the Dovecast job URI\n"
    "  log    the device's activity log: the sent and the received entries\n"
    "\n"
    "DEVICE is a device identifier as zu-devices lists it (a network device unless --usb). FOLDER is the product\n"
    "folder (a Windows path below $ZU_ROOT). Exit code 0 on success; 1 when the command fails; 2 for an unknown\n"
    "command or wrong arguments.\n";

using namespace ZuDeviceModel;

std::string U8(const std::u16string& ws) { return zu::ToUtf8(ws); }

int Usage(const char* why) {
  if (why) std::fprintf(stderr, "zu-fax: %s\n", why);
  std::fputs(kUsage, stderr);
  return 2;
}

int Failed(const char* what, HRESULT hr) {
  std::fprintf(stderr, "zu-fax: %s failed, 0x%08X\n", what, static_cast<unsigned>(hr));
  return 1;
}

int Open(CFaxService& service) {
  auto* pCache = dynamic_cast<CXmlDocumentCache*>(service.GetDocumentCache());
  if (pCache != nullptr) {
    const std::vector<std::u16string> types = pCache->RegisteredTypes();
    std::printf("resources: %zu\n", types.size());
    for (const std::u16string& type : types) {
      const CXmlDocumentCacheEntry* pEntry = pCache->FindEntry(type);
      std::printf("  %s %s\n", U8(type).c_str(), pEntry ? U8(pEntry->ResourceURI()).c_str() : "");
    }
  }
  std::u16string wsUri;
  HRESULT hr = service.OpenSession(nullptr, 0);
  if (SUCCEEDED(hr)) {
    hr = service.GetFaxDataAdaptor()->GetDovecastJobURI(wsUri);
    service.CloseSession();
  }
  if (FAILED(hr)) return Failed("GetDovecastJobURI", hr);
  std::printf("dovecast job uri: %s\n", U8(wsUri).c_str());
  return 0;
}

void PrintEntry(const FaxLogEntry& e) {
  std::printf("  entry %lld download %lld session %u number \"%s\" pages %lld result %u start %04u-%02u-%02u "
              "%02u:%02u:%02u color %d redial %d\n",
              static_cast<long long>(e.FaxEntryID), static_cast<long long>(e.DownloadID),
              static_cast<unsigned>(e.SessionType), U8(e.PhoneNumber).c_str(), static_cast<long long>(e.NumPages),
              static_cast<unsigned>(e.ResultCode), e.StartTime.wYear, e.StartTime.wMonth, e.StartTime.wDay,
              e.StartTime.wHour, e.StartTime.wMinute, e.StartTime.wSecond, e.ColorInJob ? 1 : 0,
              e.RedialPending ? 1 : 0);
}

int Log(CFaxService& service) {
  IFaxLogInfo* pLog = nullptr;
  HRESULT hr = service.GetFaxLogInfo(&pLog, 0);
  if (FAILED(hr)) return Failed("GetFaxLogInfo", hr);
  std::vector<FaxLogEntry> received, sent;
  hr = service.OpenSession(nullptr, 0);
  if (SUCCEEDED(hr)) hr = pLog->GetFaxLogEntries(received, sent, 0);
  service.CloseSession();
  pLog->Dispose();
  if (FAILED(hr)) return Failed("GetFaxLogEntries", hr);
  std::printf("sent: %zu\n", sent.size());
  for (const FaxLogEntry& e : sent) PrintEntry(e);
  std::printf("received: %zu\n", received.size());
  for (const FaxLogEntry& e : received) PrintEntry(e);
  return 0;
}

int Run(const std::string& device, DWORD dwConnection, const std::string& command) {
  CServiceModelFactory factory;
  factory.SetNoAutoDelete(true);
  IServiceModelBase* pBase = nullptr;
  const std::u16string wsDevice = zu::ToUtf16(device);
  const HRESULT hr = factory.CreateServiceAccess(3, wsDevice.c_str(), dwConnection, nullptr, &pBase, false, true);
  std::printf("open: 0x%08X\n", static_cast<unsigned>(hr));
  if (FAILED(hr) || pBase == nullptr) return Failed("CreateServiceAccess", hr);
  auto* pService = dynamic_cast<CFaxService*>(static_cast<IDisposable*>(pBase));
  int rc = 1;
  if (pService == nullptr) {
    std::fprintf(stderr, "zu-fax: the service is no fax service\n");
  } else {
    rc = command == "open" ? Open(*pService) : Log(*pService);
  }
  factory.DestroyServiceAccess(pBase);
  return rc;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string device, command;
  DWORD dwConnection = 2;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (a == "--product" && i + 1 < args.size()) {
      ZuUtils::CSxSConfig::SetProductFolder(zu::ToUtf16(args[++i]));
    } else if (a == "-d" && i + 1 < args.size()) {
      device = args[++i];
    } else if (a == "--usb") {
      dwConnection = 1;
    } else if ((a == "open" || a == "log") && command.empty()) {
      command = a;
    } else {
      return Usage(("unexpected argument: " + a).c_str());
    }
  }
  if (device.empty()) return Usage("no device (-d DEVICE)");
  if (command.empty()) return Usage("no command");
  return Run(device, dwConnection, command);
}
