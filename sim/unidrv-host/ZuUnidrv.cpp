// zu-unidrv: the printer driver core's side of a fax queue, from the shell. See PrintUsage.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/utils/PathUtils.h"
#include "platform/base/Utf.h"
#include "platform/file/PathMap.h"
#include "platform/kernel/Clock.h"
#include "platform/spooler/SpoolAdmin.h"
#include "platform/spooler/Spooler.h"
#include "printpath/plugin/OemPDev.h"
#include "printpath/statuslib/DovecastStatusNotification.h"
#include "sim/spooljob/SpoolStream.h"
#include "sim/unidrv-host/PageImage.h"
#include "sim/unidrv-host/RecordingCore.h"
#include "sim/unidrv-host/SpooledSettings.h"
#include "sim/unidrv-host/UnidrvHost.h"
#include "tools/common/InputFile.h"

namespace {

namespace fs = std::filesystem;
using zu::unidrv::HostOptions;

// The statuses follow the final result line: 0 when it says TRUE, 1 when it says FALSE or the job
// was refused earlier. Status 2 comes from Usage alone, and --help ends with 0.
constexpr int kExitTrue = 0;
constexpr int kExitFalse = 1;
constexpr int kExitUsage = 2;

// Goes to stdout for --help and to stderr, after the message, for a usage error. An option added
// to Parse needs its line here as well, since nothing ties the two together.
const char kUsage[] =
    "usage: zu-unidrv [options] --printer NAME --job ID\n"
    "       zu-unidrv [options] --printer NAME                 (the queue's next job)\n"
    "       zu-unidrv [options] --printer NAME --stream FILE\n"
    "       zu-unidrv [options] --printer NAME [--settings-file F] [--document NAME] [--abort] PAGE...\n"
    "Plays a spooled document into the rendering plug-in as the printer driver core does: StartDoc, the\n"
    "escapes, every page band by band (24-bit BGR, top row first), EndDoc; says what it did on stdout.\n"
    "  --printer NAME      the fax queue the device is on\n"
    "  --job ID            play that job of the simulated spooler, then finish it\n"
    "  --stream FILE       play a spooled-document stream (sim/spooljob) from a file\n"
    "  --settings-file F   direct form: the job settings text (UTF-16LE as zu-settings writes it, or UTF-8),\n"
    "                      sent as escape 102451; PAGE files are BMP (1, 8, 24, 32 bits) or PNM (P4, P5, P6)\n"
    "  --document NAME     direct form: the document name (default \"document\")\n"
    "  --abort             direct form: the application aborts the document (EndDoc with ED_ABORTDOC)\n"
    "  --job-id N          StartDoc's job identifier for --stream and the direct form (default 1)\n"
    "  --module PATH       the plug-in module (default: DovecastRenderPlugin.so of this build)\n"
    "  --probe             the test flavour DovecastRenderPluginProbe.so of this build, whose scripted fax\n"
    "                      service answers when ZU_FAX_SCRIPT names its script (lines: answer CALL HR..., default\n"
    "                      CALL HR, station NAME NUMBER, calls FILE)\n"
    "  --orientation NAME  the \"Orientation\" option the driver core answers (default PORTRAIT; none: no answer)\n"
    "  --without FUNC      leave the driver-core function FUNC out (e.g. DrvBitBlt); repeatable\n"
    "  --band-rows N       rows per band (default 256)\n"
    "  --color, --mono     the DEVMODE's colour choice (default --mono)\n"
    "  --copies N          the DEVMODE's copies (default 1)\n"
    "  --quality N         the quality index of the private DEVMODE block before the merge\n"
    "  --status-owner      own the queue's status channel, as a status monitor would, and report the recipients\n"
    "  --virtual-clock     run on the layer's virtual clock: the job's waits pass at once\n"
    "  --show-job-folder   list the job folder after EndDoc (the queue keeps it with printer data KeepJobFiles \"1\")\n"
    "exit status: 0 EndDoc returned TRUE; 1 EndDoc returned FALSE or the job failed; 2 usage error\n";

// Parse fills this from the command line, and TakeStream completes it: it writes host.jobId, and
// job when the queue's next job was taken. The host therefore has to be built from it after
// TakeStream has run.
struct Args {
  HostOptions host;
  // Set only when the document comes from the spooler. Its presence is what makes main hand the
  // job back with FinishJob; a stream file or the direct form leaves it empty.
  std::optional<DWORD> job;
  std::string stream;
  std::string settingsFile;
  std::string document = "document";
  bool abort = false;
  bool probe = false;
  bool statusOwner = false;
  bool virtualClock = false;
  bool showJobFolder = false;
  // Kept apart from job because it only labels the document and touches no spooler job. Being
  // optional, it lets Parse refuse it next to --job even when its value equals the default of 1.
  std::optional<DWORD> jobId;
  std::vector<std::string> pages;
};

// Accepts a whole decimal number from 0 to max. On a false return, value may already hold the
// rejected number, so callers must not use it.
bool ParseNumber(const std::string& text, unsigned long max, unsigned long& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  // strtoul sets errno on overflow but does not clear it on success, so an error left by an
  // earlier call would otherwise reject a good number.
  errno = 0;
  value = std::strtoul(text.c_str(), &end, 10);
  // The end check rejects trailing text such as "12x" and text without digits. The minus check is
  // needed because strtoul accepts "-1" and wraps it round to the largest unsigned long.
  return errno == 0 && *end == 0 && text[0] != '-' && value <= max;
}

// Returns the usage status so that main can report the error and leave in one statement.
int Usage(const std::string& message) {
  std::fprintf(stderr, "zu-unidrv: %s\n%s", message.c_str(), kUsage);
  return kExitUsage;
}

// Parses the command line; an error message, or empty.
std::string Parse(int argc, char** argv, Args& args, bool& help) {
  help = false;
  bool moduleGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Steps i past the argument it takes, so the loop does not see it again as an option. The next
    // argument is taken whatever it looks like: in "--document --abort" the document is named
    // "--abort".
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    auto number = [&](unsigned long max, unsigned long& out) {
      std::string text;
      return value(text) && ParseNumber(text, max, out);
    };
    unsigned long n = 0;
    std::string text;
    // Parsing goes on after the flag, and main looks at help before the error. So "--help --job 0"
    // prints the usage with status 0, while "--job 0 --help" fails at the 0 before it gets to the
    // flag.
    if (a == "--help" || a == "-h") {
      help = true;
    } else if (a == "--printer") {
      if (!value(text) || text.empty()) return "--printer needs a name";
      args.host.printer = zu::ToUtf16(text);
    } else if (a == "--job") {
      if (!number(0xFFFFFFFF, n) || n == 0) return "--job needs a job identifier above 0";
      args.job = static_cast<DWORD>(n);
    } else if (a == "--job-id") {
      if (!number(0xFFFFFFFF, n)) return "--job-id needs a number";
      args.jobId = static_cast<DWORD>(n);
    } else if (a == "--stream") {
      if (!value(args.stream) || args.stream.empty()) return "--stream needs a file";
    } else if (a == "--settings-file") {
      if (!value(args.settingsFile) || args.settingsFile.empty()) return "--settings-file needs a file";
    } else if (a == "--document") {
      if (!value(args.document)) return "--document needs a name";
    } else if (a == "--abort") {
      args.abort = true;
    } else if (a == "--module") {
      if (!value(args.host.modulePath) || args.host.modulePath.empty()) return "--module needs a path";
      // Remembered separately so that the conflict with --probe is found after the loop, in
      // whichever order the two were given.
      moduleGiven = true;
    } else if (a == "--probe") {
      args.probe = true;
    } else if (a == "--orientation") {
      if (!value(text)) return "--orientation needs an option name";
      // An absent value means the option is unavailable, which is different from answering with an
      // empty name.
      args.host.orientation = text == "none" ? std::nullopt : std::optional<std::string>(text);
    } else if (a == "--without") {
      // The name is looked up at once, so a misspelt function is a usage error instead of a run in
      // which nothing was left out.
      if (!value(text) || zu::unidrv::FindCoreFunction(text) == nullptr) return "--without needs a driver-core function";
      args.host.without.insert(text);
    } else if (a == "--band-rows") {
      // The upper limit is the page side limit of the image code, and 0 is refused because a band
      // needs at least one row.
      if (!number(zu::unidrv::kMaxPageSide, n) || n == 0) return "--band-rows needs a number of rows above 0";
      args.host.bandRows = static_cast<LONG>(n);
    } else if (a == "--color") {
      args.host.color = 2;
    } else if (a == "--mono") {
      args.host.color = 1;
    } else if (a == "--copies") {
      // The limit also keeps the cast to SHORT exact, as 9999 is below 32767.
      if (!number(9999, n)) return "--copies needs a number up to 9999";
      args.host.copies = static_cast<SHORT>(n);
    } else if (a == "--quality") {
      if (!number(0xFFFFFFFF, n)) return "--quality needs a number";
      args.host.quality = static_cast<DWORD>(n);
    } else if (a == "--status-owner") {
      args.statusOwner = true;
    } else if (a == "--virtual-clock") {
      args.virtualClock = true;
    } else if (a == "--show-job-folder") {
      args.showJobFolder = true;
    } else if (a.size() > 1 && a[0] == '-') {
      // Reached only by text longer than one character, so a lone "-" falls through and is kept as
      // a page name.
      return "unknown option " + a;
    } else {
      args.pages.push_back(a);
    }
  }
  // Returns before the checks below, so --help needs no --printer.
  if (help) return "";
  if (args.host.printer.empty()) return "--printer is required";
  // A settings file, a page or --abort selects the direct form. --document alone does not: with
  // only a printer beside it, the queue's next job is played. TakeStream repeats this test, and
  // the two must stay the same.
  const bool direct = !args.settingsFile.empty() || !args.pages.empty() || args.abort;
  if (args.job && (!args.stream.empty() || direct)) return "--job plays a spooled job: no --stream, no pages";
  if (!args.stream.empty() && direct) return "--stream and the direct form exclude each other";
  if (args.jobId && args.job) return "--job-id is for --stream and the direct form";
  if (moduleGiven && args.probe) return "--module and --probe exclude each other";
  return "";
}

// Finds a module relative to the running program, not the current directory: from
// /b/sim/unidrv-host/zu-unidrv, two levels up from the program's directory is /b, which gives
// /b/printpath/module/NAME. If the link cannot be read, exe is empty and the path becomes relative
// to the current directory.
std::string BuildModule(const char* name) {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return (exe.parent_path() / ".." / ".." / "printpath" / "module" / name).lexically_normal().string();
}

// A failure's reason: on stdout with what the tool did, and on stderr for the user.
void Refuse(const std::string& reason) {
  // std::endl flushes, so this line is out before the stderr text when both streams go to the same
  // terminal or log.
  std::cout << "error: " << reason << std::endl;
  std::fprintf(stderr, "zu-unidrv: %s\n", reason.c_str());
}

// Reports a failure itself, with what in front of the reader's message, so callers just return.
bool ReadFile(const std::string& path, std::vector<BYTE>& bytes, const char* what) {
  std::string data, error;
  if (!zu::tools::ReadInputFile(path, data, error)) {
    Refuse(std::string(what) + " " + error);
    return false;
  }
  bytes.assign(data.begin(), data.end());
  return true;
}

// The escape's input as the user-interface plug-in sends it: the UTF-16LE text with its zero.
std::vector<BYTE> SettingsEscape(const std::vector<BYTE>& file) {
  std::u16string text;
  // Text counts as UTF-16LE when it starts with the mark FF FE or when its second byte is zero, as
  // for any first character below 256: 41 00 is UTF-16LE, 41 42 is UTF-8. Files shorter than two
  // bytes take the UTF-8 branch.
  if (file.size() >= 2 && (file[1] == 0 || (file[0] == 0xFF && file[1] == 0xFE))) {
    const size_t skip = file[0] == 0xFF && file[1] == 0xFE ? 2 : 0;
    // Joins the bytes low one first and starts after the mark, if there is one. An odd last byte
    // is dropped, because i + 1 must still lie inside the file.
    for (size_t i = skip; i + 1 < file.size(); i += 2) text.push_back(static_cast<char16_t>(file[i] | (file[i + 1] << 8)));
  } else {
    text = zu::ToUtf16(std::string(file.begin(), file.end()));
  }
  while (!text.empty() && text.back() == 0) text.pop_back();
  // Zeros at the end of the file are gone by now, so the output ends in exactly one two-byte zero
  // however the file ended. An empty file becomes just 00 00.
  std::vector<BYTE> bytes;
  for (char16_t c : text) {
    // The low byte goes first whatever the machine's own byte order: U+20AC becomes AC 20.
    bytes.push_back(static_cast<BYTE>(c & 0xFF));
    bytes.push_back(static_cast<BYTE>(c >> 8));
  }
  bytes.push_back(0);
  bytes.push_back(0);
  return bytes;
}

// The stream of the job to play, from the spooler, a file or the direct form (whose bytes `memory` keeps); a
// file is read a record at a time as it is played. Null with a message on stdout.
std::unique_ptr<zu::spooljob::Source> TakeStream(Args& args, std::vector<BYTE>& memory) {
  // The three sources are tried in a fixed order: stream file, direct form, spooler. Parse has
  // already refused command lines that name more than one of them.
  if (!args.stream.empty()) {
    const std::string problem = zu::tools::CheckInputFileText(args.stream);
    if (!problem.empty()) {
      Refuse("the stream " + problem);
      return nullptr;
    }
    // A failed open passes -1 on, so Valid() has to be asked before anything is read.
    auto file = std::make_unique<zu::spooljob::FileSource>(open(args.stream.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file->Valid()) {
      Refuse("the stream " + args.stream + " cannot be read");
      return nullptr;
    }
    args.host.jobId = args.jobId.value_or(1);
    return file;
  }
  const bool direct = !args.settingsFile.empty() || !args.pages.empty() || args.abort;
  if (direct) {
    zu::spooljob::Writer writer;
    // The records are written in the order they will be played: name, settings escape, pages, end.
    // Without a settings file there is no escape record, and --abort alone gives a document with
    // no pages.
    writer.DocumentName(zu::ToUtf16(args.document));
    if (!args.settingsFile.empty()) {
      std::vector<BYTE> file;
      if (!ReadFile(args.settingsFile, file, "the settings file")) return nullptr;
      const std::vector<BYTE> escape = SettingsEscape(file);
      // A text the plug-in cannot read would leave it the job settings of an earlier print.
      std::u16string text;
      // Decodes the finished escape rather than the file, so the text tested here is the one the
      // plug-in will be given.
      for (size_t i = 0; i + 1 < escape.size(); i += 2)
        text.push_back(static_cast<char16_t>(escape[i] | (escape[i + 1] << 8)));
      while (!text.empty() && text.back() == 0) text.pop_back();
      if (!ZuDovecastBusinessLogicLib::CDovecastSettingsInfo().Deserialize(text)) {
        Refuse("the settings file " + args.settingsFile + " holds no job settings text (write one with zu-settings)");
        return nullptr;
      }
      writer.Escape(ZuPlugin::kSettingsEscape, escape.data(), escape.size());
    }
    for (size_t i = 0; i < args.pages.size(); ++i) {
      std::vector<BYTE> file;
      const std::string what = "page " + std::to_string(i + 1) + ":";
      if (!ReadFile(args.pages[i], file, what.c_str())) return nullptr;
      zu::unidrv::PageImage image;
      std::string error;
      // The decoded image is thrown away and the record gets the file's own bytes. Decoding here
      // refuses a bad page before the document is started, instead of in the middle of it.
      if (!zu::unidrv::DecodePageImage(file, image, error)) {
        Refuse(what + " " + args.pages[i] + " is no page image (BMP or PNM): " + error);
        return nullptr;
      }
      writer.Page(file);
    }
    writer.EndDoc(args.abort ? zu::spooljob::kEndAborted : 0);
    // The source is given a pointer into the caller's vector, not into the local writer, which
    // ends with this function. Main declares the vector before the source, so it is destroyed
    // after it.
    memory = writer.Bytes();
    args.host.jobId = args.jobId.value_or(1);
    return std::make_unique<zu::spooljob::MemorySource>(memory.data(), memory.size());
  }
  DWORD jobId = 0;
  if (args.job) {
    jobId = *args.job;
  } else {
    // Without --job the spooler chooses, and jobId receives the job it handed out. An empty queue
    // ends the run here with the spooler's error.
    const DWORD err = zu::spool::TakeNextJob(args.host.printer, jobId);
    if (err != ERROR_SUCCESS) {
      Refuse("no job to print on \"" + zu::ToUtf8(args.host.printer) + "\" (error " + std::to_string(err) + ")");
      return nullptr;
    }
  }
  // Written back so that a job taken from the queue is finished by main just like one named with
  // --job.
  args.job = jobId;
  args.host.jobId = jobId;
  int fd = -1;
  const DWORD err = zu::spool::OpenSpoolData(args.host.printer, jobId, fd);
  auto file = std::make_unique<zu::spooljob::FileSource>(err == ERROR_SUCCESS ? fd : -1);
  if (err != ERROR_SUCCESS || !file->Valid()) {
    // When the spooler opened the data but the source is not valid, err is still ERROR_SUCCESS, so
    // a read fault is reported in its place.
    Refuse("job " + std::to_string(jobId) + " of \"" + zu::ToUtf8(args.host.printer) + "\" cannot be read (error " +
           std::to_string(err != ERROR_SUCCESS ? err : static_cast<DWORD>(ERROR_READ_FAULT)) + ")");
    return nullptr;
  }
  return file;
}

// The recipients as the status channel lists them at the end; false when one of them was not sent.
bool ReportRecipients(ZuDovecastStatus::CFaxStatusNotification& channel, DWORD jobId) {
  // Starts out true and is cleared by the first recipient with another status, so a listed job
  // without recipients counts as sent.
  bool allSent = true;
  bool listed = false;
  // A read takes the channel's hold, which the unlock gives back.
  if (!channel.ReadFromSharedMemory()) {
    std::cout << "status channel: cannot be read\n";
    return false;
  }
  for (const auto& job : channel.GetJobList()) {
    // The channel can list other jobs too; they are neither printed nor counted.
    if (job.m_dwJobId != jobId) continue;
    listed = true;
    for (const auto& r : job.m_vRecipients) {
      std::cout << "recipient " << r.m_nIndex << " " << zu::ToUtf8(r.m_wsFaxNumber) << ": status " << r.m_nStatus
                << ", attempts " << r.m_nAttempts << "\n";
      if (r.m_nStatus != ZuDovecastBusinessLogicLib::kStatusSent) allSent = false;
    }
  }
  channel.UnlockSharedMemory();
  if (!listed) std::cout << "status channel: the job was never published (" << channel.GetJobList().size() << " listed)\n";
  // A job that was never published counts as a failure, which turns the final result to FALSE.
  return listed && allSent;
}

// As a status monitor does when the job's application starts it: the job of the settings escape is listed.
void ListJob(ZuDovecastStatus::CFaxStatusNotification& channel, const zu::spooljob::Source& source,
             const std::vector<zu::spooljob::RecordRef>& refs) {
  // Reads the list, adds the job and writes the list back under one hold, so jobs already listed
  // are kept.
  ZuDovecastBusinessLogicLib::CDovecastSettingsInfo job;
  // The order matters: the channel is read, and its hold taken, only once the settings were found.
  // A document without them therefore leaves no hold to give back.
  if (zu::unidrv::SpooledSettings(source, refs, job) && channel.ReadFromSharedMemory()) {
    channel.GetJobList().push_back(job);
    channel.WriteToSharedMemory();
    channel.UnlockSharedMemory();
    std::cout << "status channel: job " << job.m_dwJobId << " listed\n";
    return;
  }
  std::cout << "status channel: no job to list\n";
}

// The spooler's error for a queue it cannot open, 0 for one it has.
DWORD PrinterError(const std::u16string& printer) {
  // OpenPrinterW takes a pointer to writable text, so it gets a copy instead of the caller's
  // constant string.
  std::u16string name = printer;
  HANDLE hPrinter = nullptr;
  if (!OpenPrinterW(name.data(), &hPrinter, nullptr)) return GetLastError();
  // The handle served only to learn whether the queue exists, so it is closed at once.
  ClosePrinter(hPrinter);
  return 0;
}

// Builds the folder as a Windows path ending in the job number, such as \Fax\Dovecast\7, and
// translates it before asking the Linux file system.
void ShowJobFolder(DWORD jobId) {
  const std::u16string folder = ZuUtils::CPathUtils::GetZuwerkDataDirectory(false, false) + u"\\Fax\\Dovecast\\" +
                                zu::ToUtf16(std::to_string(jobId));
  const std::string linux = zu::ToLinuxPath(folder);
  std::error_code ec;
  // The error_code overload does not throw, so a missing folder is simply reported as gone.
  if (!fs::is_directory(linux, ec)) {
    std::cout << "job folder: gone\n";
    return;
  }
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(linux, ec)) names.push_back(entry.path().filename().string());
  // A directory is listed in no particular order, so sorting gives the same output for the same
  // files.
  std::sort(names.begin(), names.end());
  std::cout << "job folder:";
  for (const std::string& name : names) std::cout << " " << name;
  std::cout << "\n";
}

}  // namespace

// Parses, checks the queue, takes and indexes the document, plays it through the host, then
// reports and finishes the spooler job. The order carries state: TakeStream sets the job
// identifier the host copies, and the status channel has to exist before the plug-in starts.
int main(int argc, char** argv) {
  Args args;
  bool help = false;
  const std::string error = Parse(argc, argv, args, help);
  if (help) {
    std::fputs(kUsage, stdout);
    return kExitTrue;
  }
  if (!error.empty()) return Usage(error);
  if (args.host.modulePath.empty()) {
    args.host.modulePath = BuildModule(args.probe ? "DovecastRenderPluginProbe.so" : "DovecastRenderPlugin.so");
  }
  // A queue the spooler does not have takes no job and has no device to send to: said at once.
  if (const DWORD err = PrinterError(args.host.printer)) {
    std::fprintf(stderr, "zu-unidrv: the spooler has no printer \"%s\" (error %u)\n",
                 zu::ToUtf8(args.host.printer).c_str(), err);
    std::cout << "result: FALSE\n";
    return kExitFalse;
  }
  // Created before the document is taken and held until main returns, so playing and reporting
  // both run under the same clock.
  std::unique_ptr<zu::VirtualClock> clock;
  if (args.virtualClock) clock = std::make_unique<zu::VirtualClock>();

  std::vector<BYTE> memory;
  const std::unique_ptr<zu::spooljob::Source> source = TakeStream(args, memory);
  if (!source) return kExitFalse;
  std::vector<zu::spooljob::RecordRef> records;
  std::string readError;
  if (!zu::spooljob::Index(*source, records, readError)) {
    Refuse("the spooled document is damaged: " + readError);
    // This early return skips the FinishJob at the end, so the job is finished here with 0 pages.
    // args.job is also set when the job was taken from the queue without --job.
    if (args.job) zu::spool::FinishJob(args.host.printer, *args.job, 0);
    return kExitFalse;
  }

  // Declared outside the host's block, so it is still there for the recipients' report after the
  // plug-in has been released.
  std::unique_ptr<ZuDovecastStatus::CFaxStatusNotification> channel;
  if (args.statusOwner) {
    channel = std::make_unique<ZuDovecastStatus::CFaxStatusNotification>(args.host.printer.c_str());
    if (!channel->CreateSharedMemory()) {
      Refuse("the status channel of \"" + zu::ToUtf8(args.host.printer) + "\" cannot be created");
      return kExitFalse;
    }
    ListJob(*channel, *source, records);
  }

  zu::unidrv::HostResult result;
  {
    // The block ends the host's life before anything is reported. Stop is called after a failed
    // Start too, as the plug-in may have been brought up only part of the way.
    zu::unidrv::CUnidrvHost host(args.host, std::cout);
    if (!host.Start()) {
      result.failed = true;
    } else {
      result = host.Play(*source, records);
    }
    host.Stop();
  }
  std::cout << "driver core reached:";
  // Read after Stop, so calls made while the device and driver are being disabled can be in the
  // counts.
  for (const auto& [name, count] : zu::unidrv::CoreCallCounts()) std::cout << " " << name << " " << count;
  std::cout << "\n";
  std::cout << "pages: " << result.pages << "\n";
  if (args.showJobFolder) ShowJobFolder(args.host.jobId);
  // Stays true without --status-owner, so the recipients affect the result only when this program
  // owns the channel.
  bool sent = true;
  if (channel) sent = ReportRecipients(*channel, args.host.jobId);
  if (args.job) {
    // Done whether or not the document played well, with the number of pages reached. A job that
    // is already gone is only mentioned and does not change the result.
    const DWORD err = zu::spool::FinishJob(args.host.printer, *args.job, static_cast<DWORD>(result.pages));
    std::cout << "spooler job " << *args.job << ": " << (err == ERROR_SUCCESS ? "finished" : "already gone") << "\n";
  }
  if (!result.endDocCalled) std::cout << "EndDoc: not reached\n";
  // All four must hold. If EndDoc returned TRUE but one of two recipients was not sent under
  // --status-owner, the result is FALSE and the exit status 1.
  const bool ok = !result.failed && result.endDocCalled && result.endDoc && sent;
  std::cout << "result: " << (ok ? "TRUE" : "FALSE") << "\n";
  return ok ? kExitTrue : kExitFalse;
}
