// zu-print: prints page images to a fax queue as an application would. It loads the driver's user-interface
// plug-in from the module, runs its document events around a document spooled through a printer context into the
// simulated spooler, and then has the driver-core host (zu-unidrv) play the job through the rendering plug-in.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/base/Utf.h"
#include "platform/com/ComObject.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/PrinterDC.h"
#include "platform/kernel/Kernel.h"
#include "platform/module/CommandLine.h"
#include "platform/module/Library.h"
#include "platform/module/Process.h"
#include "platform/module/StandIn.h"
#include "platform/spooler/SpoolAdmin.h"
#include "platform/spooler/Spooler.h"
#include "printpath/oemui/PrintOemUI.h"
#include "printpath/oemui/SendDialogLauncher.h"
#include "printpath/settings/DovecastSettingsInfo.h"
#include "printpath/statuslib/DovecastStatusNotification.h"
#include "senddialog/launcher/NumberRule.h"
#include "sim/app-host/PagePlacement.h"
#include "sim/app-host/StreamRecorder.h"
#include "sim/unidrv-host/SpooledSettings.h"
#include "sim/spooljob/SpoolStream.h"
#include "tools/common/InputFile.h"

namespace {

constexpr const char kUsage[] =
    "usage: zu-print -d PRINTER [options] PAGE...\n"
    "  PAGE                 a page image (BMP or PNM), one page each, in order: drawn on the printer's page\n"
    "                       (300 dpi, its paper) at its physical size when it gives a resolution (a BMP's\n"
    "                       pixels per metre), else fitted into the page with its aspect kept; centred\n"
    "  --dpi N              the resolution of the pages that give none (PNM): drawn at their physical size\n"
    "  --to NUMBER[,NAME[,COMPANY]]   a recipient (repeatable; needed unless --dialog-script or --dialog);\n"
    "                       NUMBER as the send dialog takes it: at most 50 of 0-9 - + ( ) * R W # . and space\n"
    "                       (the first comma ends it)\n"
    "  --resolution standard|fine|superfine|300 (or 0..3)   the fax resolution (default standard)\n"
    "  --contrast 0..8 (default 4)  --color 0|1 (default 0)   the send dialog's other choices\n"
    "  --dialog-script FILE the send dialog stand-in's script (the options above are added to it)\n"
    "  --dialog SCRIPT      the real send dialog, its user interface (DovecastDialogUI) playing SCRIPT;\n"
    "                       not with the stand-in's options above\n"
    "  --document NAME      the document's name (default: the first page's file name)\n"
    "  --reset-dc           reset the device context after the first page\n"
    "  --module PATH        the driver's module (default: " ZU_PRINT_MODULE ")\n"
    "  --unidrv PATH        the driver-core host (default: " ZU_PRINT_UNIDRV ")\n"
    "  --rundll32 PATH      the rundll32 runner (default: " ZU_PRINT_RUNDLL32 ")\n"
    "  --unidrv-arg ARG     an argument more for the driver-core host (repeatable)\n"
    "  --spool-only         stop once the job is spooled\n"
    "While the job is sent, one line per change of a recipient's state: recipient N NUMBER: STATE.\n"
    "exit: 0 printed and every recipient sent (with --spool-only: spooled); 1 not printed, or a recipient not\n"
    "      sent (one line each on stderr: its number and final state); 2 usage (a number the send dialog\n"
    "      refuses included)\n";

struct Options {
  std::string printer;
  std::vector<std::string> pages;
  std::string script;
  // The real dialog's user-interface script; empty for the stand-in.
  std::string dialogScript;
  std::string document;
  bool resetDC = false;
  bool spoolOnly = false;
  std::string module = ZU_PRINT_MODULE;
  std::string unidrv = ZU_PRINT_UNIDRV;
  std::string rundll32 = ZU_PRINT_RUNDLL32;
  std::vector<std::string> unidrvArgs;
  LONG dpi = 0;  // of pages that give none; 0: fitted into the page
};

// Returns the usage exit code, so a caller can report the problem and leave in one statement; a
// null problem prints the usage text alone.
int Usage(const char* problem) {
  if (problem != nullptr) std::fprintf(stderr, "zu-print: %s\n", problem);
  std::fputs(kUsage, stderr);
  return 2;
}

// The send dialog's resolution choices by the words a user knows them by; -1 for none.
long ResolutionIndex(const std::string& text) {
  // The position in this table is the value written to the script, so the order matters: superfine
  // is 2.
  static const char* const kWords[] = {"standard", "fine", "superfine", "300"};
  for (long i = 0; i < 4; ++i)
    if (text == kWords[i]) return i;
  return -1;
}

// Joins a relative path to the current directory without resolving dots or links. If getcwd fails,
// the path comes back as given.
std::string AbsolutePath(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char cwd[4096];
  return getcwd(cwd, sizeof cwd) != nullptr ? std::string(cwd) + "/" + path : path;
}

// The end check refuses text such as 3x, and the first check refuses empty text, for which strtol
// would give 0. A number too large for a long is clamped by strtol and so falls outside the ranges
// used here.
bool IsNumberIn(const char* text, long low, long high) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  return *text != 0 && *end == 0 && v >= low && v <= high;
}

// 0 parsed, else the exit code.
int ParseOptions(int argc, char** argv, Options& o) {
  // Script lines made from the options. They are kept apart from the file's text so that they can
  // be added after it, and so that --dialog can tell whether any were given.
  std::string choices;
  std::string scriptFile;
  bool hasRecipient = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    // Moves i on to the value, so it may be called once per option and only after hasValue has
    // been tested.
    auto value = [&]() { return std::string(argv[++i]); };
    if (a == "-h" || a == "--help") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    } else if ((a == "-d" || a == "--printer") && hasValue) {
      o.printer = value();
    } else if (a == "--to" && hasValue) {
      const std::string to = value();
      // Each recipient becomes one line of the script, so a line break inside the value would
      // start another line there.
      if (to.empty() || to.find('\n') != std::string::npos) return Usage("--to needs a number on one line");
      // Only the part before the first comma is checked as a number: 555-0100,Anna gives 555-0100.
      // Without a comma, find returns npos and substr takes the whole text.
      const std::string number = to.substr(0, to.find(','));
      const std::string refused = ZuDovecastBusinessLogicLib::RefusedNumber(number);
      if (!refused.empty()) {
        std::fprintf(stderr, "zu-print: --to \"%s\": %s\n", number.c_str(), refused.c_str());
        return 2;
      }
      choices += "to " + to + "\n";
      hasRecipient = true;
    } else if ((a == "--resolution" || a == "--contrast" || a == "--color") && hasValue) {
      std::string v = value();
      const long high = a == "--resolution" ? 3 : a == "--contrast" ? 8 : 1;
      // Words are turned into their index before the range check. The order matters for 300, which
      // is a word here and becomes 3; as a plain number it would be refused.
      if (a == "--resolution" && ResolutionIndex(v) >= 0) v = std::to_string(ResolutionIndex(v));
      if (!IsNumberIn(v.c_str(), 0, high)) {
        const std::string values = a == "--resolution" ? "standard, fine, superfine, 300 or 0..3"
                                   : a == "--contrast" ? "0..8"
                                                       : "0 or 1";
        return Usage((a + " " + v + ": not one of " + values).c_str());
      }
      // Dropping the two dashes gives the script's keyword: --contrast 6 becomes the line
      // "contrast 6".
      choices += a.substr(2) + " " + v + "\n";
    } else if (a == "--dpi" && hasValue) {
      const std::string v = value();
      // The range leaves out 0, which in Options means that no resolution was given.
      if (!IsNumberIn(v.c_str(), 10, 10000)) return Usage("--dpi needs a resolution of 10 to 10000 dots per inch");
      o.dpi = std::strtol(v.c_str(), nullptr, 10);
    } else if (a == "--dialog-script" && hasValue) {
      scriptFile = value();
    } else if (a == "--dialog" && hasValue) {
      o.dialogScript = value();
      // An empty value would look the same as no --dialog at all, because later code tests
      // dialogScript for emptiness.
      if (o.dialogScript.empty()) return Usage("--dialog needs a script");
    } else if (a == "--document" && hasValue) {
      o.document = value();
    } else if (a == "--reset-dc") {
      o.resetDC = true;
    } else if (a == "--spool-only") {
      o.spoolOnly = true;
    } else if (a == "--module" && hasValue) {
      o.module = value();
    } else if (a == "--unidrv" && hasValue) {
      o.unidrv = value();
    } else if (a == "--unidrv-arg" && hasValue) {
      o.unidrvArgs.push_back(value());
    } else if (a == "--rundll32" && hasValue) {
      o.rundll32 = value();
    } else if (!a.empty() && a[0] == '-') {
      // An option that needs a value but stands last also ends up here, since its own branch
      // requires hasValue.
      return Usage(("unknown option or missing value: " + a).c_str());
    } else {
      o.pages.push_back(a);
    }
  }
  if (o.printer.empty()) return Usage("no printer (-d PRINTER)");
  if (o.pages.empty()) return Usage("no page");
  if (!o.dialogScript.empty()) {
    if (!choices.empty() || !scriptFile.empty())
      return Usage("--dialog runs the real dialog: --to, --resolution, --contrast, --color and --dialog-script are the stand-in's");
    // The real dialog's script is only checked here, and main passes its path on. A file problem
    // gives exit code 1, whereas a wrong command line gives 2.
    const std::string problem = zu::tools::CheckInputFileText(o.dialogScript);
    if (!problem.empty()) {
      std::fprintf(stderr, "zu-print: the dialog's script: %s\n", problem.c_str());
      return 1;
    }
  } else if (!hasRecipient && scriptFile.empty()) {
    return Usage("no recipient: give --to NUMBER (or a --dialog-script FILE with \"to\" lines)");
  }
  if (!scriptFile.empty()) {
    std::string problem;
    // An empty script file is accepted only when --to has already supplied a recipient; otherwise
    // the job could have none.
    if (!zu::tools::ReadInputFile(scriptFile, o.script, problem, {.emptyAllowed = hasRecipient})) {
      std::fprintf(stderr, "zu-print: the dialog stand-in's script: %s\n", problem.c_str());
      return 1;
    }
    // Without this line break the first option line would be joined to the file's last line and
    // both would be misread.
    if (!o.script.empty() && o.script.back() != '\n') o.script += '\n';
  }
  // The options come after the file's own lines. With --dialog both parts are empty, so script
  // stays empty.
  o.script += choices;
  if (o.document.empty()) {
    // The default name is the part after the last slash: scans/page1.bmp gives page1.bmp.
    const size_t slash = o.pages[0].find_last_of('/');
    o.document = slash == std::string::npos ? o.pages[0] : o.pages[0].substr(slash + 1);
  }
  return 0;
}

// Looks at the first two bytes only, BM or P1 to P6, to turn away other files early. Whether the
// image can really be decoded is settled later by PlacePage.
bool IsPageImage(const std::string& bytes) {
  if (bytes.size() < 2) return false;
  if (bytes[0] == 'B' && bytes[1] == 'M') return true;
  return bytes[0] == 'P' && bytes[1] >= '1' && bytes[1] <= '6';
}

// stat follows links, so a link to a regular file counts; a directory or a missing path does not.
bool IsFile(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::u16string WindowsPath(const std::string& linuxPath) {
  std::string absolute = linuxPath;
  if (absolute.empty() || absolute[0] != '/') {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) != nullptr) absolute = std::string(cwd) + "/" + linuxPath;
  }
  return zu::ToUtf16("Z:" + absolute);
}

// The host's side of the helper interface: the user-interface plug-in only keeps it.
class DriverHelper final : public IPrintOemDriverUI {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    return zu::com::QueryAnswers<zu::com::Answer<IPrintOemDriverUI, IID_IPrintOemDriverUI>>(this, riid, ppv);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_cRef; }
  // Counts only and never deletes, because the object lives on Print's stack.
  ULONG STDMETHODCALLTYPE Release() override { return --m_cRef; }

 private:
  // Starts at one for Print's own hold on the object.
  ULONG m_cRef = 1;
};

using GetClassObjectFn = HRESULT (*)(REFCLSID, REFIID, void**);

// The user-interface plug-in object from the module, as the driver's user-interface host makes it.
IPrintOemUI2* LoadPlugin(const std::string& module, HMODULE& hModule) {
  // On success the caller receives the module handle here and one reference to the plug-in as the
  // return value; Print gives that reference back with Release.
  hModule = LoadLibraryW(WindowsPath(module).c_str());
  if (hModule == nullptr) {
    std::fprintf(stderr, "zu-print: cannot load %s (error %u)\n", module.c_str(), GetLastError());
    return nullptr;
  }
  auto getClassObject = reinterpret_cast<GetClassObjectFn>(
      reinterpret_cast<void (*)()>(GetProcAddress(hModule, "DllGetClassObject")));
  if (getClassObject == nullptr) {
    std::fprintf(stderr, "zu-print: %s has no DllGetClassObject\n", module.c_str());
    return nullptr;
  }
  IClassFactory* pFactory = nullptr;
  HRESULT hr = getClassObject(CLSID_OEMUI, IID_IClassFactory, reinterpret_cast<void**>(&pFactory));
  // A success code with a null pointer is treated as a failure too, because the pointer is used
  // next.
  if (FAILED(hr) || pFactory == nullptr) {
    std::fprintf(stderr, "zu-print: no user-interface class factory (0x%08X)\n", static_cast<unsigned>(hr));
    return nullptr;
  }
  IPrintOemUI2* pPlugin = nullptr;
  hr = pFactory->CreateInstance(nullptr, IID_IPrintOemUI2, reinterpret_cast<void**>(&pPlugin));
  // The factory is released whether or not the object could be made, so the failure path below has
  // nothing left to free.
  pFactory->Release();
  if (FAILED(hr) || pPlugin == nullptr) {
    std::fprintf(stderr, "zu-print: the user-interface plug-in cannot be made (0x%08X)\n", static_cast<unsigned>(hr));
    return nullptr;
  }
  return pPlugin;
}

// Passes document events to the plug-in, limited to those it asked for. QueryFilter has to run
// first: wanted starts empty, and Send drops every event not listed in it. The plug-in and printer
// handle are borrowed, so Print releases them only after the last event.
struct Events {
  IPrintOemUI2* plugin;
  HANDLE printer;
  std::vector<DWORD> wanted;

  bool Wants(INT event) const {
    for (DWORD e : wanted)
      if (e == static_cast<DWORD>(event)) return true;
    return false;
  }
  // A failed event is printed and nothing more: the caller gets no result, and the job goes on.
  void Send(HDC hdc, INT event, ULONG cbIn = 0, PVOID pvIn = nullptr) {
    if (!Wants(event)) return;
    std::printf("event %d\n", event);
    // Flushed before the call, so this line is already out if the plug-in writes output or does
    // not return.
    std::fflush(stdout);
    INT result = 0;
    const HRESULT hr = plugin->DocumentEvent(printer, hdc, event, cbIn, pvIn, 0, nullptr, &result);
    if (FAILED(hr) || result != DOCUMENTEVENT_SUCCESS)
      std::printf("event %d: 0x%08X result %d\n", event, static_cast<unsigned>(hr), result);
  }
  void QueryFilter() {
    // DOCEVENT_FILTER already contains one array element, so 31 more make room for the 32
    // announced below. The zero fill makes the returned count 0 if the plug-in leaves the block
    // untouched.
    std::vector<BYTE> block(sizeof(DOCEVENT_FILTER) + 31 * sizeof(DWORD), 0);
    auto* filter = reinterpret_cast<DOCEVENT_FILTER*>(block.data());
    filter->cbSize = static_cast<UINT>(block.size());
    filter->cElementsAllocated = 32;
    INT result = 0;
    plugin->DocumentEvent(printer, nullptr, DOCUMENTEVENT_QUERYFILTER, 0, nullptr,
                          static_cast<ULONG>(block.size()), filter, &result);
    // A count above 32 cannot describe entries held in this block, so it is taken as no events
    // rather than read past the end.
    const UINT n = filter->cElementsReturned <= 32 ? filter->cElementsReturned : 0;
    wanted.assign(filter->aDocEventCall, filter->aDocEventCall + n);
    std::printf("event %d: events", DOCUMENTEVENT_QUERYFILTER);
    for (DWORD e : wanted) std::printf(" %u", e);
    std::printf("\n");
  }
};

using ZuDovecastBusinessLogicLib::CDovecastSettingsInfo;
using ZuDovecastBusinessLogicLib::RecipientState;

constexpr DWORD kWatchInterval = 200;  // ms between two looks at the status channel

// A recipient's state in words: its status, with the reason of a failure or a retry.
std::string StateInWords(const RecipientState& r) {
  using namespace ZuDovecastBusinessLogicLib;
  const char* status = RecipientStatusName(static_cast<RecipientStatus>(r.m_nStatus));
  // A status without a name is shown by its number, so a new value still gives distinct, readable
  // text.
  std::string text = status != nullptr ? status : "status " + std::to_string(r.m_nStatus);
  // The reason is shown for a failure or a waiting retry only; in other states it is left out even
  // if the record carries one.
  if (r.m_nReason != kReasonNone && (r.m_nStatus == kStatusFailed || r.m_nStatus == kStatusRetryWait)) {
    const char* reason = RecipientReasonName(static_cast<RecipientReason>(r.m_nReason));
    text += std::string(" (") + (reason != nullptr ? reason : "reason " + std::to_string(r.m_nReason)) + ")";
  }
  return text;
}

// The job's recipients as the queue's status channel lists them, followed while the driver core sends the job:
// the record the job controller publishes there is the one place that holds every recipient's outcome.
class RecipientWatch {
 public:
  // `spooled`: the job as the application spooled it, the recipients to expect.
  RecipientWatch(const std::u16string& printer, DWORD jobId, const CDovecastSettingsInfo& spooled)
      : m_channel(printer.c_str()), m_jobId(jobId), m_job(spooled) {}

  // Reads the channel and says each recipient whose state changed since the last look.
  void Look() {
    // Both failures are passed over quietly: the channel may not be there yet, and PlayJob looks
    // again after the next interval.
    if (!m_channel.OpenSharedMemory() || !m_channel.ReadFromSharedMemory()) return;
    const CDovecastSettingsInfo* pFound = nullptr;
    for (const CDovecastSettingsInfo& job : m_channel.GetJobList())
      if (job.m_dwJobId == m_jobId) pFound = &job;
    if (pFound != nullptr) {
      // The record is copied before UnlockSharedMemory; after that, pFound is only compared with
      // null and no longer read through.
      m_job = *pFound;
      // Stays true once the job has been seen. If the job later leaves the list, the last copy
      // still decides the outcome.
      m_bListed = true;
    }
    m_channel.UnlockSharedMemory();
    if (pFound == nullptr) return;
    for (const RecipientState& r : m_job.m_vRecipients) {
      const std::string state = StateInWords(r);
      // The first look at a recipient creates an empty entry here, which differs from its state
      // text, so the starting state is printed as well. Later looks print only changes.
      std::string& shown = m_shown[r.m_nIndex];
      if (shown == state) continue;
      shown = state;
      // Indexes start at 0 and the printed numbers at 1.
      std::printf("recipient %d %s: %s\n", r.m_nIndex + 1, zu::ToUtf8(r.m_wsFaxNumber).c_str(), state.c_str());
      std::fflush(stdout);
    }
  }

  // One line on stderr per recipient not sent; true when every recipient was sent.
  bool ReportOutcome() const {
    // Tested separately because the loop below would find nothing unsent in an empty list and
    // report success.
    if (m_job.m_vRecipients.empty()) {
      std::fprintf(stderr, "zu-print: the job has no recipient: nothing was sent\n");
      return false;
    }
    bool all = true;
    for (const RecipientState& r : m_job.m_vRecipients) {
      // Before the job has been listed, m_job is still the record as spooled, whose statuses say
      // nothing about sending. Every recipient then counts as not sent, whatever its status.
      if (m_bListed && r.m_nStatus == ZuDovecastBusinessLogicLib::kStatusSent) continue;
      all = false;
      const std::string why = m_bListed ? StateInWords(r)
                                        : "no status monitor took the job (its state never reached the queue's "
                                          "status channel)";
      std::fprintf(stderr, "zu-print: %s not sent: %s\n", zu::ToUtf8(r.m_wsFaxNumber).c_str(), why.c_str());
    }
    return all;
  }

 private:
  ZuDovecastStatus::CFaxStatusNotification m_channel;
  DWORD m_jobId;
  // Begins as the spooled record, so that unsent recipients can be named even if the channel never
  // lists the job; each successful look replaces it.
  CDovecastSettingsInfo m_job;
  bool m_bListed = false;
  // The text last printed for each recipient, by its index.
  std::map<INT, std::string> m_shown;
};

// The spooled job through the driver-core host, with the same module, followed on the status channel; 0 when
// the host played it and every recipient was sent.
int PlayJob(const Options& o, DWORD jobId, const CDovecastSettingsInfo& spooled) {
  std::vector<std::u16string> args = {u"zu-unidrv",  u"--printer", zu::ToUtf16(o.printer),
                                      u"--job",      zu::ToUtf16(std::to_string(jobId)),
                                      u"--module",   zu::ToUtf16(o.module)};
  for (const std::string& a : o.unidrvArgs) args.push_back(zu::ToUtf16(a));
  std::u16string line = zu::JoinCommandLine(args);
  // CreateProcessW may write into its command line, so it gets a writable copy with a closing zero
  // instead of the string itself.
  std::vector<WCHAR> buffer(line.begin(), line.end());
  buffer.push_back(0);
  const std::u16string application = WindowsPath(o.unidrv);
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessW(application.c_str(), buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    std::fprintf(stderr, "zu-print: cannot start %s (error %u)\n", o.unidrv.c_str(), GetLastError());
    return 1;
  }
  RecipientWatch watch(zu::ToUtf16(o.printer), jobId, spooled);
  while (WaitForSingleObject(pi.hProcess, kWatchInterval) == WAIT_TIMEOUT) watch.Look();
  // One more look after the process has ended, to catch states published between the last timeout
  // and the exit. Without it a final change to sent could be missed and reported as a failure.
  watch.Look();
  // Keeps the value 1, a failure, if the exit code cannot be read.
  DWORD code = 1;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  std::printf("zu-unidrv: exit %u\n", code);
  std::fflush(stdout);
  const bool sent = watch.ReportOutcome();
  if (code != 0) std::fprintf(stderr, "zu-print: the driver core did not play the job through (exit %u)\n", code);
  // Both are required: the driver core can exit with 0 while a recipient failed.
  return code == 0 && sent ? 0 : 1;
}

// The paper of the printer's own DEVMODE (letter when it has none).
zu::apphost::PrinterPage PrinterPaper(HANDLE hPrinter) {
  DWORD cbNeeded = 0;
  // The first call passes no buffer and only asks for the size; the second fills a buffer of that
  // size.
  GetPrinterW(hPrinter, 2, nullptr, 0, &cbNeeded);
  if (cbNeeded == 0) return {};
  std::vector<BYTE> info(cbNeeded);
  if (!GetPrinterW(hPrinter, 2, info.data(), cbNeeded, &cbNeeded)) return {};
  const auto* pInfo = reinterpret_cast<const PRINTER_INFO_2W*>(info.data());
  // dmPaperSize has a meaning only when its bit is set in dmFields. pDevMode belongs to the data
  // in info, so it is read before that buffer goes away.
  if (pInfo->pDevMode == nullptr || (pInfo->pDevMode->dmFields & DM_PAPERSIZE) == 0) return {};
  return zu::apphost::PageOfPaper(pInfo->pDevMode->dmPaperSize);
}

// Every page image drawn on the printer's page; false (said on stderr) for one that cannot be.
bool PlacePages(const Options& o, HANDLE hPrinter, const std::vector<std::string>& files,
                std::vector<std::vector<BYTE>>& pages) {
  const zu::apphost::PrinterPage paper = PrinterPaper(hPrinter);
  for (size_t i = 0; i < files.size(); ++i) {
    std::vector<BYTE> page;
    std::string error;
    const std::vector<BYTE> file(files[i].begin(), files[i].end());
    if (!zu::apphost::PlacePage(file, paper, o.dpi, page, error)) {
      // files and o.pages run in step, so the same index gives the name of the page that failed.
      std::fprintf(stderr, "zu-print: %s: %s\n", o.pages[i].c_str(), error.c_str());
      return false;
    }
    pages.push_back(std::move(page));
  }
  return true;
}

// Runs the whole print and returns the exit code. The pages are placed before a device context
// exists, so an unusable image ends the run without a job. The document is then spooled with the
// plug-in's events around it, the printer and plug-in are released, and PlayJob has the job sent
// unless --spool-only was given.
int Print(const Options& o, const std::vector<std::string>& files) {
  HMODULE hModule = nullptr;
  IPrintOemUI2* plugin = LoadPlugin(o.module, hModule);
  if (plugin == nullptr) return 1;
  // Has to outlive the plug-in's use of it; each path below releases the plug-in before this
  // object goes out of scope.
  DriverHelper helper;
  plugin->PublishDriverInterface(&helper);

  std::u16string printer = zu::ToUtf16(o.printer);
  HANDLE hPrinter = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
  if (!OpenPrinterW(printer.data(), &hPrinter, &defaults)) {
    std::fprintf(stderr, "zu-print: cannot open printer \"%s\" (error %u)\n", o.printer.c_str(), GetLastError());
    plugin->Release();
    return 1;
  }
  std::vector<std::vector<BYTE>> pages;
  if (!PlacePages(o, hPrinter, files, pages)) {
    ClosePrinter(hPrinter);
    plugin->Release();
    return 1;
  }
  Events events{plugin, hPrinter, {}};
  // Must come before the first Send, which would otherwise find no wanted events.
  events.QueryFilter();
  // Sent ahead of CreateDCW, so there is no device context to pass yet.
  events.Send(nullptr, DOCUMENTEVENT_CREATEDCPRE);
  HDC hdc = CreateDCW(nullptr, printer.c_str(), nullptr, nullptr);
  // Stays 1 until EndDoc succeeds, so each failure path below ends as not printed without setting
  // it.
  int exitCode = 1;
  DWORD jobId = 0;
  if (hdc == nullptr) {
    std::fprintf(stderr, "zu-print: no device context for \"%s\" (error %u)\n", o.printer.c_str(), GetLastError());
  } else {
    const std::u16string document = zu::ToUtf16(o.document);
    DOCINFOW di{sizeof(DOCINFOW), document.c_str(), nullptr, nullptr, 0};
    const int started = StartDocW(hdc, &di);
    // StartDocW returns the job's number, which is above zero; zero or less means failure.
    if (started <= 0) {
      std::fprintf(stderr, "zu-print: StartDoc failed (error %u)\n", GetLastError());
    } else {
      jobId = static_cast<DWORD>(started);
      std::printf("job %u on \"%s\"\n", jobId, o.printer.c_str());
      // The plug-in receives the job's number as the event's input. The event is sent before the
      // first page is started.
      events.Send(hdc, DOCUMENTEVENT_STARTDOCPOST, sizeof jobId, &jobId);
      bool ok = true;
      for (size_t i = 0; i < pages.size() && ok; ++i) {
        // The chain stops at the first failure, so a page that could not be started is neither
        // drawn nor ended.
        ok = StartPage(hdc) > 0 &&
             zu::gdi::PrintPageImage(hdc, pages[i].data(), pages[i].size()) &&
             EndPage(hdc) > 0;
        if (!ok) {
          std::fprintf(stderr, "zu-print: page %zu failed (error %u)\n", i + 1, GetLastError());
          break;
        }
        std::printf("page %zu: %zu bytes\n", i + 1, pages[i].size());
        if (i == 0 && o.resetDC) {
          // ResetDCW returns the same handle on success, and only then is the event sent. With a
          // single page the reset still happens, after that page and before EndDoc.
          if (ResetDCW(hdc, nullptr) == hdc) events.Send(hdc, DOCUMENTEVENT_RESETDCPOST);
        }
      }
      if (ok && EndDoc(hdc) > 0) {
        exitCode = 0;
      } else {
        // A failed page has already been reported, so this message is kept for a document whose
        // pages all went through. Either way the document is aborted below.
        if (ok) std::fprintf(stderr, "zu-print: EndDoc failed (error %u)\n", GetLastError());
        AbortDoc(hdc);
      }
      // Sent after an aborted document as well as a finished one, so each started document gets
      // its closing event.
      events.Send(hdc, DOCUMENTEVENT_ENDDOCPOST);
    }
    DeleteDC(hdc);
  }
  ClosePrinter(hPrinter);
  plugin->Release();
  // A job that was not fully spooled is neither read back nor played.
  if (exitCode != 0) return exitCode;
  std::vector<BYTE> data;
  CDovecastSettingsInfo spooled;
  // Reads the job back to learn which recipients to expect. If it cannot be read or parsed,
  // spooled stays empty and the run goes on; PlayJob then depends on the status channel to name
  // the recipients.
  if (zu::spool::ReadSpoolData(printer, jobId, data) == ERROR_SUCCESS) {
    std::printf("spooled job %u: %zu bytes\n", jobId, data.size());
    std::vector<zu::spooljob::Record> records;
    std::string error;
    if (zu::spooljob::Read(data, records, error)) zu::unidrv::SpooledSettings(records, spooled);
  }
  // Empties the output buffer before the driver-core process starts, so the order of lines holds
  // when both write to the same place.
  std::fflush(stdout);
  return o.spoolOnly ? 0 : PlayJob(o, jobId, spooled);
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (int code = ParseOptions(argc, argv, o)) return code;
  std::vector<std::string> pages;
  for (const std::string& path : o.pages) {
    std::string bytes, problem;
    if (!zu::tools::ReadInputFile(path, bytes, problem, {.maxBytes = zu::spooljob::kMaxRecordBytes})) {
      std::fprintf(stderr, "zu-print: page %s\n", problem.c_str());
      return 1;
    }
    if (!IsPageImage(bytes)) {
      std::fprintf(stderr, "zu-print: page %s is no page image (BMP or PNM)\n", path.c_str());
      return 1;
    }
    pages.push_back(std::move(bytes));
  }
  // Checked before printing, so a wrong path does not leave behind a spooled job that nothing
  // plays.
  if (!o.spoolOnly && !IsFile(o.unidrv)) {
    std::fprintf(stderr, "zu-print: no driver-core host at %s (--unidrv PATH, or --spool-only)\n", o.unidrv.c_str());
    return 1;
  }
  // What the send dialog answers, inside the module's process: this one.
  if (o.dialogScript.empty()) {
    // Set before Print loads the module into this process. The last argument replaces a value
    // inherited from the caller's environment.
    setenv(ZuDovecastBusinessLogicLib::kSendDialogScriptVariable, o.script.c_str(), 1);
  } else {
    unsetenv(ZuDovecastBusinessLogicLib::kSendDialogScriptVariable);
    // Made absolute so that the path does not depend on the current directory of whoever opens it.
    setenv("ZU_UI_SCRIPT_DovecastDialogUI", AbsolutePath(o.dialogScript).c_str(), 1);
  }
  if (zu::FindStandIn(u"RunDLL32.exe").empty() && IsFile(o.rundll32)) zu::RegisterStandIn(u"RunDLL32.exe", o.rundll32);
  // Installed before Print calls CreateDCW, so the document goes through this recorder and its
  // escapes are printed as they happen.
  zu::apphost::InstallStreamRecorder([](int escape, size_t size) {
    std::printf("escape %d: %zu bytes\n", escape, size);
    std::fflush(stdout);
  });
  return Print(o, pages);
}
