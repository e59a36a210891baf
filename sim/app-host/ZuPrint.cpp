// zu-print: prints page images to a fax queue as an application would. It loads the driver's user-interface
// plug-in from the module, runs its document events around a document spooled through a printer context into the
// simulated spooler, and then has the driver-core host (zu-unidrv) play the job through the rendering plug-in.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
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
#include "sim/app-host/StreamRecorder.h"
#include "sim/spooljob/SpoolStream.h"

namespace {

constexpr const char kUsage[] =
    "usage: zu-print -d PRINTER [options] PAGE...\n"
    "  PAGE                 a page image (BMP or PNM), one page each, in order\n"
    "  --to NUMBER[,NAME[,COMPANY]]   a recipient (repeatable)\n"
    "  --resolution 0..3  --contrast 0..8  --color 0|1   the send dialog's choices\n"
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
    "exit: 0 printed (and sent), 1 not printed or not sent, 2 usage\n";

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
};

int Usage(const char* problem) {
  if (problem != nullptr) std::fprintf(stderr, "zu-print: %s\n", problem);
  std::fputs(kUsage, stderr);
  return 2;
}

bool ReadWholeFile(const std::string& path, std::string& out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  return !f.bad();
}

bool IsReadableFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return static_cast<bool>(f);
}

std::string AbsolutePath(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char cwd[4096];
  return getcwd(cwd, sizeof cwd) != nullptr ? std::string(cwd) + "/" + path : path;
}

bool IsNumberIn(const char* text, long low, long high) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  return *text != 0 && *end == 0 && v >= low && v <= high;
}

// 0 parsed, else the exit code.
int ParseOptions(int argc, char** argv, Options& o) {
  std::string choices;
  std::string scriptFile;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    auto value = [&]() { return std::string(argv[++i]); };
    if (a == "-h" || a == "--help") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    } else if ((a == "-d" || a == "--printer") && hasValue) {
      o.printer = value();
    } else if (a == "--to" && hasValue) {
      const std::string to = value();
      if (to.empty() || to.find('\n') != std::string::npos) return Usage("--to needs a number on one line");
      choices += "to " + to + "\n";
    } else if ((a == "--resolution" || a == "--contrast" || a == "--color") && hasValue) {
      const std::string v = value();
      const long high = a == "--resolution" ? 3 : a == "--contrast" ? 8 : 1;
      if (!IsNumberIn(v.c_str(), 0, high)) return Usage((a + " out of range").c_str());
      choices += a.substr(2) + " " + v + "\n";
    } else if (a == "--dialog-script" && hasValue) {
      scriptFile = value();
    } else if (a == "--dialog" && hasValue) {
      o.dialogScript = value();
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
    if (!IsReadableFile(o.dialogScript)) {
      std::fprintf(stderr, "zu-print: cannot read %s\n", o.dialogScript.c_str());
      return 1;
    }
  }
  if (!scriptFile.empty()) {
    if (!ReadWholeFile(scriptFile, o.script)) {
      std::fprintf(stderr, "zu-print: cannot read %s\n", scriptFile.c_str());
      return 1;
    }
    if (!o.script.empty() && o.script.back() != '\n') o.script += '\n';
  }
  o.script += choices;
  if (o.document.empty()) {
    const size_t slash = o.pages[0].find_last_of('/');
    o.document = slash == std::string::npos ? o.pages[0] : o.pages[0].substr(slash + 1);
  }
  return 0;
}

bool IsPageImage(const std::string& bytes) {
  if (bytes.size() < 2) return false;
  if (bytes[0] == 'B' && bytes[1] == 'M') return true;
  return bytes[0] == 'P' && bytes[1] >= '1' && bytes[1] <= '6';
}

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
  ULONG STDMETHODCALLTYPE Release() override { return --m_cRef; }

 private:
  ULONG m_cRef = 1;
};

using GetClassObjectFn = HRESULT (*)(REFCLSID, REFIID, void**);

// The user-interface plug-in object from the module, as the driver's user-interface host makes it.
IPrintOemUI2* LoadPlugin(const std::string& module, HMODULE& hModule) {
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
  if (FAILED(hr) || pFactory == nullptr) {
    std::fprintf(stderr, "zu-print: no user-interface class factory (0x%08X)\n", static_cast<unsigned>(hr));
    return nullptr;
  }
  IPrintOemUI2* pPlugin = nullptr;
  hr = pFactory->CreateInstance(nullptr, IID_IPrintOemUI2, reinterpret_cast<void**>(&pPlugin));
  pFactory->Release();
  if (FAILED(hr) || pPlugin == nullptr) {
    std::fprintf(stderr, "zu-print: the user-interface plug-in cannot be made (0x%08X)\n", static_cast<unsigned>(hr));
    return nullptr;
  }
  return pPlugin;
}

struct Events {
  IPrintOemUI2* plugin;
  HANDLE printer;
  std::vector<DWORD> wanted;

  bool Wants(INT event) const {
    for (DWORD e : wanted)
      if (e == static_cast<DWORD>(event)) return true;
    return false;
  }
  void Send(HDC hdc, INT event, ULONG cbIn = 0, PVOID pvIn = nullptr) {
    if (!Wants(event)) return;
    std::printf("event %d\n", event);
    std::fflush(stdout);
    INT result = 0;
    const HRESULT hr = plugin->DocumentEvent(printer, hdc, event, cbIn, pvIn, 0, nullptr, &result);
    if (FAILED(hr) || result != DOCUMENTEVENT_SUCCESS)
      std::printf("event %d: 0x%08X result %d\n", event, static_cast<unsigned>(hr), result);
  }
  void QueryFilter() {
    std::vector<BYTE> block(sizeof(DOCEVENT_FILTER) + 31 * sizeof(DWORD), 0);
    auto* filter = reinterpret_cast<DOCEVENT_FILTER*>(block.data());
    filter->cbSize = static_cast<UINT>(block.size());
    filter->cElementsAllocated = 32;
    INT result = 0;
    plugin->DocumentEvent(printer, nullptr, DOCUMENTEVENT_QUERYFILTER, 0, nullptr,
                          static_cast<ULONG>(block.size()), filter, &result);
    const UINT n = filter->cElementsReturned <= 32 ? filter->cElementsReturned : 0;
    wanted.assign(filter->aDocEventCall, filter->aDocEventCall + n);
    std::printf("event %d: events", DOCUMENTEVENT_QUERYFILTER);
    for (DWORD e : wanted) std::printf(" %u", e);
    std::printf("\n");
  }
};

// The spooled job through the driver-core host, with the same module; its exit code (0 sent).
int PlayJob(const Options& o, DWORD jobId) {
  std::vector<std::u16string> args = {u"zu-unidrv",  u"--printer", zu::ToUtf16(o.printer),
                                      u"--job",      zu::ToUtf16(std::to_string(jobId)),
                                      u"--module",   zu::ToUtf16(o.module)};
  for (const std::string& a : o.unidrvArgs) args.push_back(zu::ToUtf16(a));
  std::u16string line = zu::JoinCommandLine(args);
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
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 1;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  std::printf("zu-unidrv: exit %u\n", code);
  return code == 0 ? 0 : 1;
}

int Print(const Options& o, const std::vector<std::string>& pages) {
  HMODULE hModule = nullptr;
  IPrintOemUI2* plugin = LoadPlugin(o.module, hModule);
  if (plugin == nullptr) return 1;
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
  Events events{plugin, hPrinter, {}};
  events.QueryFilter();
  events.Send(nullptr, DOCUMENTEVENT_CREATEDCPRE);
  HDC hdc = CreateDCW(nullptr, printer.c_str(), nullptr, nullptr);
  int exitCode = 1;
  DWORD jobId = 0;
  if (hdc == nullptr) {
    std::fprintf(stderr, "zu-print: no device context for \"%s\" (error %u)\n", o.printer.c_str(), GetLastError());
  } else {
    const std::u16string document = zu::ToUtf16(o.document);
    DOCINFOW di{sizeof(DOCINFOW), document.c_str(), nullptr, nullptr, 0};
    const int started = StartDocW(hdc, &di);
    if (started <= 0) {
      std::fprintf(stderr, "zu-print: StartDoc failed (error %u)\n", GetLastError());
    } else {
      jobId = static_cast<DWORD>(started);
      std::printf("job %u on \"%s\"\n", jobId, o.printer.c_str());
      events.Send(hdc, DOCUMENTEVENT_STARTDOCPOST, sizeof jobId, &jobId);
      bool ok = true;
      for (size_t i = 0; i < pages.size() && ok; ++i) {
        ok = StartPage(hdc) > 0 &&
             zu::gdi::PrintPageImage(hdc, reinterpret_cast<const BYTE*>(pages[i].data()), pages[i].size()) &&
             EndPage(hdc) > 0;
        if (!ok) {
          std::fprintf(stderr, "zu-print: page %zu failed (error %u)\n", i + 1, GetLastError());
          break;
        }
        std::printf("page %zu: %zu bytes\n", i + 1, pages[i].size());
        if (i == 0 && o.resetDC) {
          if (ResetDCW(hdc, nullptr) == hdc) events.Send(hdc, DOCUMENTEVENT_RESETDCPOST);
        }
      }
      if (ok && EndDoc(hdc) > 0) {
        exitCode = 0;
      } else {
        if (ok) std::fprintf(stderr, "zu-print: EndDoc failed (error %u)\n", GetLastError());
        AbortDoc(hdc);
      }
      events.Send(hdc, DOCUMENTEVENT_ENDDOCPOST);
    }
    DeleteDC(hdc);
  }
  ClosePrinter(hPrinter);
  plugin->Release();
  if (exitCode != 0) return exitCode;
  std::vector<BYTE> data;
  if (zu::spool::ReadSpoolData(printer, jobId, data) == ERROR_SUCCESS)
    std::printf("spooled job %u: %zu bytes\n", jobId, data.size());
  std::fflush(stdout);
  return o.spoolOnly ? 0 : PlayJob(o, jobId);
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (int code = ParseOptions(argc, argv, o)) return code;
  std::vector<std::string> pages;
  for (const std::string& path : o.pages) {
    std::string bytes;
    if (!ReadWholeFile(path, bytes) || !IsPageImage(bytes) || bytes.size() > zu::spooljob::kMaxRecordBytes) {
      std::fprintf(stderr, "zu-print: %s is no page image (BMP or PNM) that can be read\n", path.c_str());
      return 1;
    }
    pages.push_back(std::move(bytes));
  }
  if (!o.spoolOnly && !IsFile(o.unidrv)) {
    std::fprintf(stderr, "zu-print: no driver-core host at %s (--unidrv PATH, or --spool-only)\n", o.unidrv.c_str());
    return 1;
  }
  // What the send dialog answers, inside the module's process: this one.
  if (o.dialogScript.empty()) {
    setenv(ZuDovecastBusinessLogicLib::kSendDialogScriptVariable, o.script.c_str(), 1);
  } else {
    unsetenv(ZuDovecastBusinessLogicLib::kSendDialogScriptVariable);
    setenv("ZU_UI_SCRIPT_DovecastDialogUI", AbsolutePath(o.dialogScript).c_str(), 1);
  }
  if (zu::FindStandIn(u"RunDLL32.exe").empty() && IsFile(o.rundll32)) zu::RegisterStandIn(u"RunDLL32.exe", o.rundll32);
  zu::apphost::InstallStreamRecorder([](int escape, size_t size) {
    std::printf("escape %d: %zu bytes\n", escape, size);
    std::fflush(stdout);
  });
  return Print(o, pages);
}
