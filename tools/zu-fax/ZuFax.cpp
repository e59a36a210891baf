// zu-fax: a device's fax service from the shell, opened as the print path opens it (service type 3, network or
// USB identifier, not secure, open flag set). Argument handling and printing only; the work is done by
// faxservice/.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "datamodel/cache/XmlDocumentCache.h"
#include "faxservice/service/FaxService.h"
#include "faxservice/service/FaxUploadJobs.h"
#include "faxservice/servicemodellib/FaxInternalPrint.h"
#include "faxservice/servicemodellib/FaxTest.h"
#include "faxservice/servicemodellib/FaxUpload.h"
#include "faxservice/servicemodellib/ProductStatusInfo.h"
#include "faxservice/servicemodellib/ServiceModelFactory.h"
#include "foundation/utils/SxSConfig.h"
#include "platform/base/FileStore.h"
#include "platform/base/Utf.h"
#include "tools/zu-fax/AddressBookCommands.h"
#include "tools/zu-fax/FaxConfigCommands.h"
#include "tools/zu-fax/FaxListCommands.h"
#include "tools/common/ErrorText.h"

namespace {

// The help text is in three pieces, so that the address book commands, kept in their own text,
// print between this command list and the closing notes.
constexpr const char* kUsage =
    "usage: zu-fax [--product FOLDER] -d DEVICE [--usb] COMMAND\n"
    "  open   open the fax service: the result, the registered resources with their URIs, the Dovecast job URI\n"
    "  log    the device's activity log: the sent and the received entries\n"
  "  log [-s|-r] [ENTRY]   only the sent (-s) or received (-r) entries, or the one entry of that number, in\n"
  "         columns (JID S NUMBER PAGES STATUS START); exit 1 when no entry has the number\n"
  "  caps   the device's fax capabilities, one NAME=VALUE a line (a capability it does not give: on stderr)\n"
  "  block [-a NUMBER | -x ID]   the block list (ID, number, match); add a number; delete an entry\n"
  "  junk [on|off]         junk-fax blocking: switch it, then show it\n"
  "  phonebook             the fax phone book (ID, name, number, group members)\n"
  "  phonebook -a ID NAME NUMBER | -g ID NAME ID,ID... | -e ID NAME NUMBER | -e ID NAME -g ID,ID... | -x ID\n"
  "         add a contact, add a group, change an entry (to a contact or a group), delete an entry\n"
    "  config the setup settings, one NAME=VALUE a line (enumerations as the device's tokens)\n"
    "  -o NAME=VALUE...  change setup settings (as config names them) and save them to the device\n"
    "  callers  the device's caller-ID list\n"
    "  forward [MODE NUMBER HH:MM HH:MM]  fax forwarding (MODE forward, none, printAndForward); sets today's\n"
    "         window (UTC) when given, then prints the device's settings\n"
    "  status the device's status lines and alerts\n"
    "  test   run the fax line test (blocks up to 330 s): the result, the job URI, the state and each result\n"
    "  print PAGE            have the device print an internal page (its code, 1 to 57)\n"
    "  inbox                 the received faxes offered for upload\n"
    "  inbox -g JOBURL DIR   fetch the fax's pages to DIR/page-1, DIR/page-2 ...\n"
    "  inbox -x PAGEURI      delete a page on the device\n"
    "  upload [on|off] [HOST] [--backup on|off]   show, or change, the upload settings\n";
constexpr const char* kUsageNotes =
    "\n"
    "DEVICE is a device identifier as zu-devices lists it (a network device unless --usb). FOLDER is the product\n"
    "folder (a Windows path below $ZU_ROOT). Exit code 0 on success; 1 when the command fails; 2 for an unknown\n"
    "command or wrong arguments.\n";

using namespace ZuDeviceModel;

std::string U8(const std::u16string& ws) { return zu::ToUtf8(ws); }

// Writes the help to stderr and returns 2, for callers to pass on as the exit code. The --help
// branch in main prints the same three pieces to stdout and returns 0, so a new piece must be
// added in both places.
int Usage(const char* why) {
  if (why) std::fprintf(stderr, "zu-fax: %s\n", why);
  std::fputs(kUsage, stderr);
  std::fputs(ZuFaxTool::kAddressBookUsage, stderr);
  std::fputs(kUsageNotes, stderr);
  return 2;
}

// Takes a std::string because some callers build the text from a device, a page or a URL. The 1 it
// returns is the exit code; callers that add a hint drop it and return 1 themselves afterwards.
int Failed(const std::string& what, HRESULT hr) {
  std::fprintf(stderr, "zu-fax: %s failed: %s\n", what.c_str(), zu::tools::HresultText(hr).c_str());
  return 1;
}

// The step a user most likely left out when the device cannot be opened.
void DeviceHint(const std::string& device, DWORD dwConnection, HRESULT hr) {
  // A failure HRESULT is negative as a signed number, so it is made unsigned before it is compared
  // with the hexadecimal codes.
  const unsigned code = static_cast<unsigned>(hr);
  // Connection 2 is the network, the default in main; a device opened with --usb gets no hint.
  // Other failure codes have the printed HRESULT alone.
  if (dwConnection != 2 || (code != 0x80004005 && code != 0x83E8E8FA && code != 0x83E8FAFD && code != 0x83E8FFF4))
    return;
  const std::string product = zu::ToUtf8(ZuUtils::CSxSConfig::GetProductFolder());
  // The message needs the last part of the Windows path: from C:\Products\Alpha it takes Alpha,
  // and a name without a backslash is used whole.
  const size_t slash = product.find_last_of('\\');
  const std::string name = slash == std::string::npos ? product : product.substr(slash + 1);
  std::fprintf(stderr,
               "zu-fax: a network device opens when the discovery stand-in reports it (zu-devices report ID ADDRESS "
               "%s MODEL FUNCTIONS) and its file C:\\ProgramData\\Corvo\\%s\\NetworkDevices\\%s.ini is there: "
               "give every tool the same --product FOLDER (now '%s')\n",
               device.c_str(), name.c_str(), device.c_str(), product.c_str());
}

int Open(CFaxService& service, const std::string& device, DWORD dwConnection) {
  // The list of resources needs the concrete cache class. With another kind of cache the cast
  // gives null, the list is left out and the job URI is still asked for.
  auto* pCache = dynamic_cast<CXmlDocumentCache*>(service.GetDocumentCache());
  if (pCache != nullptr) {
    const std::vector<std::u16string> types = pCache->RegisteredTypes();
    std::printf("resources: %zu\n", types.size());
    for (const std::u16string& type : types) {
      // A registered type without an entry is still listed, with an empty URI.
      const CXmlDocumentCacheEntry* pEntry = pCache->FindEntry(type);
      std::printf("  %s %s\n", U8(type).c_str(), pEntry ? U8(pEntry->ResourceURI()).c_str() : "");
    }
  }
  std::u16string wsUri;
  HRESULT hr = service.OpenSession(nullptr, 0);
  // The session is closed only when it was opened, and before hr is judged, so a failed URI
  // request does not leave it open.
  if (SUCCEEDED(hr)) {
    hr = service.GetFaxDataAdaptor()->GetDovecastJobURI(wsUri);
    service.CloseSession();
  }
  if (FAILED(hr)) {
    // The returned 1 is dropped here so that the hint can follow the error line.
    Failed("GetDovecastJobURI", hr);
    DeviceHint(device, dwConnection, hr);
    return 1;
  }
  std::printf("dovecast job uri: %s\n", U8(wsUri).c_str());
  return 0;
}

// The long form of an entry, with the session and result as plain numbers; Run uses it for log
// without operands. The casts to long long make the arguments fit %lld whatever integer type the
// fields have.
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
  // The interface is released before hr is judged, so the failing and the successful path both let
  // go of it. The entries are in local vectors by then and can be printed afterwards.
  pLog->Dispose();
  if (FAILED(hr)) return Failed("GetFaxLogEntries", hr);
  std::printf("sent: %zu\n", sent.size());
  for (const FaxLogEntry& e : sent) PrintEntry(e);
  std::printf("received: %zu\n", received.size());
  for (const FaxLogEntry& e : received) PrintEntry(e);
  return 0;
}

// The configuration commands run inside one session of the service.
int Configure(CFaxService& service, const std::string& command, const std::vector<std::string>& rest) {
  const HRESULT hr = service.OpenSession(nullptr, 0);
  if (FAILED(hr)) return Failed("OpenSession", hr);
  int rc = 1;
  // The last branch stands for forward without testing for it, because Run sends only config, -o,
  // callers and forward here. A further command needs its own test before that branch.
  if (command == "config") rc = ZuFaxTool::Config(service);
  else if (command == "-o") rc = ZuFaxTool::SetOptions(service, rest);
  else if (command == "callers") rc = ZuFaxTool::Callers(service);
  else rc = ZuFaxTool::Forward(service, rest);
  // The commands above hand back an exit code and do not leave this function, so the session is
  // closed on their failures too.
  service.CloseSession();
  return rc;
}

// The capability and list commands run inside one session of the service.
int Lists(CFaxService& service, const std::string& command, const std::vector<std::string>& rest) {
  // The commands called below open no session of their own and rely on this one. They also check
  // their own operands, so exit code 2 for a malformed block, junk, phonebook or log comes after
  // the device has been opened.
  const HRESULT hr = service.OpenSession(nullptr, 0);
  if (FAILED(hr)) return Failed("OpenSession", hr);
  int rc = 1;
  // The last branch is log with operands; the bare log goes from Run to Log instead.
  if (command == "caps") rc = ZuFaxTool::Caps(service);
  else if (command == "block") rc = ZuFaxTool::Block(service, rest);
  else if (command == "junk") rc = ZuFaxTool::Junk(service, rest);
  else if (command == "phonebook") rc = ZuFaxTool::PhoneBook(service, rest);
  else rc = ZuFaxTool::LogEntries(service, rest);
  service.CloseSession();
  return rc;
}

// Releases an interface pointer at the end of the scope.
template <class T>
struct Held {
  T* p = nullptr;
  // When a getter fails and leaves p null there is nothing to release, so callers may return on
  // the error straight away.
  ~Held() {
    if (p) p->Dispose();
  }
};

int Status(CFaxService& service) {
  Held<IProductStatusInfo> info;
  HRESULT hr = service.GetProductStatusInfo(&info.p);
  if (FAILED(hr)) return Failed("GetProductStatusInfo", hr);
  std::vector<ProductStatusRecord> status;
  ProductAlertTable alerts;
  hr = service.OpenSession(nullptr, 0);
  // The records are asked for only when the session opened; otherwise hr still holds the reason
  // from OpenSession and is reported below.
  if (SUCCEEDED(hr)) hr = info.p->GetStatusAndAlerts(status, alerts, nullptr);
  service.CloseSession();
  if (FAILED(hr)) return Failed("GetStatusAndAlerts", hr);
  // Printing waits until the session is closed, since the records are in local containers by now.
  std::printf("status: %zu\n", status.size());
  for (const auto& s : status)
    std::printf("  category %u string %u \"%s\"\n", s.ulCategory, s.ulStringId, U8(s.wsLocalizedText).c_str());
  std::printf("alerts: %zu\n", alerts.alerts.size());
  for (const auto& a : alerts.alerts)
    std::printf("  alert %u severity %u priority %u sequence %u\n", a.ulAlertId, a.ulSeverity, a.ulPriority,
                a.ulSequenceNumber);
  return 0;
}

// The job factory's object of one kind, with one reference.
template <class T, class Create>
HRESULT FromFactory(CFaxService& service, T** pp, Create&& create) {
  IFaxJobFactory* pFactory = nullptr;
  HRESULT hr = service.GetJobFactory(&pFactory, 0);
  // A factory call that succeeds but gives no object is turned into E_FAIL, so callers can rely on
  // FAILED alone before they use the pointer.
  if (FAILED(hr) || !pFactory) {
    if (pFactory) pFactory->Dispose();
    return FAILED(hr) ? hr : E_FAIL;
  }
  // The caller's lambda picks which object the factory makes. The factory is released right after,
  // so the object has to live on its own reference, which the caller's Held gives back.
  hr = create(pFactory, pp);
  pFactory->Dispose();
  return hr;
}

int Test(CFaxService& service) {
  Held<IFaxTestJob> job;
  HRESULT hr = FromFactory(service, &job.p, [](IFaxJobFactory* f, IFaxTestJob** pp) { return f->CreateFaxTestJob(pp); });
  if (FAILED(hr)) return Failed("CreateFaxTestJob", hr);
  // The result of the run is kept in hr while the job URI and the single results are fetched and
  // printed. A failed test therefore still shows its details, and hr alone sets the exit code.
  hr = job.p->StartFaxTest(nullptr);
  std::u16string wsUri;
  job.p->get_JobUri(wsUri);
  FaxTestStatusData s;
  job.p->GetFaxTestStatus(s);
  std::printf("test: 0x%08X\njob: %s\n", static_cast<unsigned>(hr), U8(wsUri).c_str());
  std::printf("overall %u self %u port %u jack %u wire %u line %u dialtone %u linenoise %u\n", s.OverallResult,
              s.SelfTestResult, s.PortTestResult, s.JackTestResult, s.WireTestResult, s.LineTestResult,
              s.DialToneTestResult, s.LineNoiseTestResult);
  return FAILED(hr) ? 1 : 0;
}

int Print(CFaxService& service, DWORD dwPage) {
  Held<IFaxInternalPrint> print;
  HRESULT hr = FromFactory(service, &print.p, [](IFaxJobFactory* f, IFaxInternalPrint** pp) {
    return f->CreateFaxInternalPrintInterface(pp, std::set<DWORD>());
  });
  if (FAILED(hr)) return Failed("CreateFaxInternalPrintInterface", hr);
  hr = print.p->StartFaxInternalPrint(nullptr, dwPage);
  std::printf("start: 0x%08X\n", static_cast<unsigned>(hr));
  // Follows the call that hr comes from, so that the final message names the right step, such as
  // "WaitOnFaxInternalPrint of page 5".
  const char* step = "StartFaxInternalPrint";
  // The wait makes sense only for a print that started; after a failed start hr keeps that
  // failure.
  if (SUCCEEDED(hr)) {
    hr = print.p->WaitOnFaxInternalPrint(true, 60000, nullptr);
    std::printf("wait: 0x%08X\n", static_cast<unsigned>(hr));
    step = "WaitOnFaxInternalPrint";
  }
  // Runs after a failed start as well as after the wait, and before the Held releases the
  // interface at the end of the function.
  print.p->Finish();
  return FAILED(hr) ? Failed(std::string(step) + " of page " + std::to_string(dwPage), hr) : 0;
}

// Lists the faxes without operands, deletes one page with -x and fetches a fax's pages with -g.
// The operands are indexed without a check because main has already held -x to two and -g to
// three.
int Inbox(CFaxService& service, const std::vector<std::string>& operands) {
  Held<IFaxUploadJob> job;
  HRESULT hr = FromFactory(service, &job.p, [](IFaxJobFactory* f, IFaxUploadJob** pp) { return f->CreateFaxUploadJob(pp); });
  if (FAILED(hr)) return Failed("CreateFaxUploadJob", hr);
  if (operands.empty()) {
    std::vector<FaxUploadJobInfo> jobs;
    hr = job.p->GetFaxUploadJobs(jobs, nullptr);
    if (FAILED(hr)) return Failed("GetFaxUploadJobs", hr);
    std::printf("faxes: %zu\n", jobs.size());
    for (const auto& j : jobs)
      std::printf("  %s state %s entry %u\n", U8(j.JobUrl).c_str(), U8(j.JobState).c_str(), j.FaxEntryID);
    return 0;
  }
  if (operands[0] == "-x") {
    hr = job.p->DeletePageData(zu::ToUtf16(operands[1]));
    std::printf("delete: 0x%08X\n", static_cast<unsigned>(hr));
    return FAILED(hr) ? 1 : 0;
  }
  std::vector<FaxUploadPageInfo> pages;
  // Only -g is left here: operands[1] is the job URL and operands[2] the target folder.
  hr = job.p->GetFaxUploadJobPages(zu::ToUtf16(operands[1]), pages, nullptr);
  if (FAILED(hr)) {
    Failed("GetFaxUploadJobPages of " + operands[1], hr);
    std::fprintf(stderr, "zu-fax: JOBURL is one of the job URLs that zu-fax -d DEVICE inbox lists\n");
    return 1;
  }
  // The page reads are made through the concrete class and not the interface. If the object is of
  // another class the cast gives null, which the loop turns into E_NOINTERFACE at the first page.
  auto* pJobs = dynamic_cast<CFaxUploadJobs*>(static_cast<IDisposable*>(job.p));
  std::printf("pages: %zu\n", pages.size());
  for (size_t i = 0; i < pages.size(); ++i) {
    // The file name is ours; nothing of it comes from the device.
    const std::string file = operands[2] + "/page-" + std::to_string(i + 1);
    std::vector<BYTE> data(kUploadStreamBufferSize);
    DWORD dwRead = 0;
    // The first read passes no buffer and is there for the size it leaves in dwRead. Without pJobs
    // hr becomes a failure, so the second read below is not reached with a null pointer.
    hr = pJobs ? pJobs->ReadPageData_Transaction(pages[i].ResourceURI, nullptr, 0x7FFFFFFF, &dwRead) : E_NOINTERFACE;
    // Read again into a buffer of the page's size now known.
    if (SUCCEEDED(hr)) {
      data.resize(dwRead);
      hr = pJobs->ReadPageData_Transaction(pages[i].ResourceURI, data.data(), dwRead, &dwRead);
    }
    if (FAILED(hr)) return Failed("ReadPageData_Transaction", hr);
    // A page that could not be written whole is never left behind or reported as fetched.
    const std::string_view bytes(reinterpret_cast<const char*>(data.data()), std::min<size_t>(dwRead, data.size()));
    // Zero means written; any other value is an error number for strerror. Stopping here leaves
    // the pages fetched before this one in the folder.
    if (const int err = zu::store::WriteFileWhole(file, bytes)) {
      std::fprintf(stderr, "zu-fax: cannot write %s: %s\n", file.c_str(), std::strerror(err));
      return 1;
    }
    std::printf("  %s %u bytes %s %s\n", file.c_str(), dwRead, U8(pages[i].FaxCompressionMethod).c_str(),
                U8(pages[i].ImageFileEnums).c_str());
  }
  return 0;
}

int Upload(CFaxService& service, const std::vector<std::string>& operands) {
  Held<IFaxUploadInfo> info;
  HRESULT hr = service.GetFaxUploadInfo(&info.p);
  if (FAILED(hr)) return Failed("GetFaxUploadInfo", hr);
  FaxUploadInfo settings;
  // The current settings are read before the operands are applied, so a field the user does not
  // name goes back with the value read: "upload on" sets the feature and leaves the host name as
  // it was.
  hr = info.p->GetFaxUploadInfoFromDevice(&settings);
  if (operands.empty()) {
    if (FAILED(hr)) return Failed("GetFaxUploadInfoFromDevice", hr);
    std::printf("feature %u host \"%s\" backup %u\n", settings.FeatureFaxUpload, U8(settings.Hostname).c_str(),
                settings.BackupPrint);
    return 0;
  }
  // Stays false unless --backup is given, so a change that does not mention backup printing is
  // sent without that mark.
  settings.IncludeBackupPrint = false;
  // Position decides what an operand is. In "on fax1 --backup off" the first sets the feature to
  // 1, the second becomes the host name, and the last two set BackupPrint to 2.
  for (size_t i = 0; i < operands.size(); ++i) {
    if (operands[i] == "--backup") {
      settings.IncludeBackupPrint = true;
      settings.BackupPrint = operands[++i] == "on" ? 1 : 2;
    } else if (i == 0) {
      settings.FeatureFaxUpload = operands[i] == "on" ? 1 : 2;
    } else {
      settings.Hostname = zu::ToUtf16(operands[i]);
    }
  }
  hr = info.p->SaveFaxUploadInfoToDevice(settings, nullptr);
  std::printf("save: 0x%08X\n", static_cast<unsigned>(hr));
  return FAILED(hr) ? 1 : 0;
}

// Opens the device, hands the service to the function for the command and destroys the access
// again. The first output line is the result of the open, printed on success and on failure alike.
int Run(const std::string& device, DWORD dwConnection, const std::string& command,
        const std::vector<std::string>& operands) {
  CServiceModelFactory factory;
  factory.SetNoAutoDelete(true);
  IServiceModelBase* pBase = nullptr;
  const std::u16string wsDevice = zu::ToUtf16(device);
  const HRESULT hr = factory.CreateServiceAccess(3, wsDevice.c_str(), dwConnection, nullptr, &pBase, false, true);
  std::printf("open: 0x%08X\n", static_cast<unsigned>(hr));
  // A success code without an object counts as a failure too, since everything below needs the
  // pointer.
  if (FAILED(hr) || pBase == nullptr) {
    Failed("opening the fax service of " + device, hr);
    DeviceHint(device, dwConnection, hr);
    return 1;
  }
  // The factory gives the general base interface, while the commands need the concrete fax
  // service. If the object is something else the cast gives null and rc keeps its initial 1.
  auto* pService = dynamic_cast<CFaxService*>(static_cast<IDisposable*>(pBase));
  int rc = 1;
  if (pService == nullptr) {
    std::fprintf(stderr, "zu-fax: the service is no fax service\n");
  } else {
    // The order of the tests matters for log: without operands it goes to Log and its long form,
    // and with operands it falls to the next test and the columns of Lists. A command that matches
    // no test reaches Configure.
    if (command == "open") rc = Open(*pService, device, dwConnection);
    else if (command == "log" && operands.empty()) rc = Log(*pService);
    else if (command == "log" || command == "caps" || command == "block" || command == "junk" ||
             command == "phonebook")
      rc = Lists(*pService, command, operands);
    else if (command == "status") rc = Status(*pService);
    else if (command == "test") rc = Test(*pService);
    else if (command == "print") rc = Print(*pService, static_cast<DWORD>(std::strtoul(operands[0].c_str(), nullptr, 10)));
    else if (command == "inbox") rc = Inbox(*pService, operands);
    else if (command == "upload") rc = Upload(*pService, operands);
    else if (ZuFaxTool::IsAddressBookCommand(command)) rc = ZuFaxTool::AddressBook(*pService, command, operands);
    else rc = Configure(*pService, command, operands);
  }
  // The command's function has returned by now, so the interfaces its Held objects kept are
  // released before the service they came from is destroyed. Commands must return their code and
  // not exit the process, or this step is skipped.
  factory.DestroyServiceAccess(pBase);
  return rc;
}

}  // namespace

int main(int argc, char** argv) {
  // The program name is left out, so index 0 is the first real argument.
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string device, command;
  std::vector<std::string> operands;  // the options of -o, the arguments of forward, print, inbox and upload
  // 2 is a network device and 1 a USB device; --usb may stand anywhere before or after the
  // command.
  DWORD dwConnection = 2;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      std::fputs(ZuFaxTool::kAddressBookUsage, stdout);
      std::fputs(kUsageNotes, stdout);
      return 0;
    }
    // The test for a following argument keeps the loop inside the vector. An option at the very
    // end without its value falls through to the later branches, where it is an operand or an
    // unexpected argument.
    if (a == "--product" && i + 1 < args.size()) {
      // Takes effect at once, so the folder is set before Run opens the device, wherever the
      // option stands on the line.
      ZuUtils::CSxSConfig::SetProductFolder(zu::ToUtf16(args[++i]));
    } else if (a == "-d" && i + 1 < args.size()) {
      device = args[++i];
    } else if (a == "--usb") {
      dwConnection = 1;
    } else if ((a == "open" || a == "log" || a == "config" || a == "callers" || a == "forward" || a == "status" ||
                a == "test" || a == "print" || a == "inbox" || a == "upload" || a == "caps" || a == "block" ||
                a == "junk" || a == "phonebook") &&
               command.empty()) {
      // A command word counts as the command only while none is chosen. In "phonebook -a 5 log
      // 123" the word log is therefore the name of the contact and ends up among the operands.
      command = a;
    } else if (a == "-o" && i + 1 < args.size() && (command.empty() || command == "-o")) {
      // The option can be repeated: "-o A=1 -o B=2" collects both pairs, and SetOptions gets them
      // in one call. After a different command this branch does not apply.
      command = a;
      operands.push_back(args[++i]);
    } else if (ZuFaxTool::IsAddressBookCommand(a) && command.empty()) {
      command = a;
    } else if (command == "forward" || command == "print" || command == "inbox" || command == "upload" ||
               command == "log" || command == "block" || command == "junk" || command == "phonebook") {
      // Flags such as -a, -x or -s that belong to a command arrive here as plain operands, in the
      // order given.
      operands.push_back(a);
    } else if (ZuFaxTool::IsAddressBookCommand(command)) {
      operands.push_back(a);
    } else {
      // Commands that take no operands, such as open, caps or status, refuse anything extra here.
      return Usage(("unexpected argument: " + a).c_str());
    }
  }
  // These checks come before Run, so a usage error found here ends the program without touching a
  // device.
  if (device.empty()) return Usage("no device (-d DEVICE)");
  if (command.empty()) return Usage("no command");
  if (command == "forward" && !operands.empty() && operands.size() != 4)
    return Usage("forward takes MODE NUMBER HH:MM HH:MM");
  if (command == "print") {
    char* end = nullptr;
    const unsigned long page = operands.size() == 1 ? std::strtoul(operands[0].c_str(), &end, 10) : 0;
    // The count is tested first because end is null unless there is exactly one operand. The test
    // on *end refuses trailing text: "12" gives page 12, while "12x" stops at the x.
    if (operands.size() != 1 || operands[0].empty() || *end != 0 || page < 1 || page > 57)
      return Usage("print takes one internal page code, 1 to 57");
  }
  if (command == "inbox" && !operands.empty() &&
      !((operands[0] == "-g" && operands.size() == 3) || (operands[0] == "-x" && operands.size() == 2)))
    return Usage("inbox takes -g JOBURL DIR or -x PAGEURI");
  // After the check above, three operands can only be the -g form. The folder is checked before
  // the device is opened, and a missing one gives 1, not 2, because the command itself was well
  // formed.
  if (command == "inbox" && operands.size() == 3) {
    std::error_code ec;
    // The overload with an error code does not throw; a path that cannot be examined counts as no
    // folder.
    if (!std::filesystem::is_directory(operands[2], ec)) {
      std::fprintf(stderr, "zu-fax: inbox -g: the folder %s does not exist; nothing fetched\n", operands[2].c_str());
      return 1;
    }
  }
  if (ZuFaxTool::IsAddressBookCommand(command)) {
    // An empty text means the operands are accepted; otherwise it is the reason shown above the
    // usage.
    const std::string why = ZuFaxTool::CheckAddressBookOperands(command, operands);
    if (!why.empty()) return Usage(why.c_str());
  }
  return Run(device, dwConnection, command, operands);
}
