// zu-spool: sets up and looks at the print spooler of $ZU_ROOT from the shell. Argument handling only; the work
// is done by platform/spooler (SpoolCommands.h).
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/base/Utf.h"
#include "platform/registry/RegText.h"
#include "platform/spooler/SpoolCommands.h"
#include "platform/spooler/Spooler.h"
#include "tools/common/InputFile.h"

namespace {

// Turns one command line into one spooler command, and the result of that command into an exit
// code. main splits the words with Parse, Run picks the command by its name and its number of
// positional arguments, and the error code, output text and message of a spooler command end in
// Done. Arguments refused here go through Usage instead, which gives 2 where a failed command
// gives 1. Warnings of the spooler are asked for last, once the command has run.
constexpr const char* kUsage =
    "usage: zu-spool COMMAND ...\n"
    "  add-printer NAME --driver D --port P [--attributes N] [--comment C] [--location L]\n"
    "                   [--restricted admin|data]   (driver and port are added when missing)\n"
    "  remove-printer NAME\n"
    "  list-printers\n"
    "  show NAME                       the queue: the printer, then one line per job\n"
    "  pause NAME | resume NAME | purge NAME\n"
    "  set-default NAME | get-default\n"
    "  restrict NAME none|admin|data   admin: administrative opens are refused; data: printer data too\n"
    "  set-data NAME KEY VALUE TYPE DATA... [--no-terminator]\n"
    "  get-data NAME KEY VALUE\n"
    "  jobs NAME\n"
    "  print NAME FILE [--document D]  spools FILE as one job (RAW); prints the job identifier\n"
    "  pause-job NAME ID | resume-job NAME ID | cancel-job NAME ID | delete-job NAME ID | restart-job NAME ID\n"
    "  add-driver NAME [--environment E] [--path F] [--data-file F] [--config-file F] [--help-file F]\n"
    "                  [--monitor M] [--hardware-id H] [--manufacturer M] [--provider P]\n"
    "  remove-driver NAME\n"
    "  list-drivers\n"
    "  add-port NAME [--monitor M] [--description D]\n"
    "  remove-port NAME\n"
    "  list-ports\n"
    "  add-monitor NAME [--dll D]\n"
    "  remove-monitor NAME\n"
    "  list-monitors\n"
    "  set-xcv MONITOR COMMAND [--status N] [--hex BYTES | --text T | --dword N]\n"
    "                                  what XcvDataW COMMAND answers through the monitor\n"
    "\n"
    "TYPE     REG_SZ | REG_EXPAND_SZ | REG_MULTI_SZ | REG_DWORD | REG_QWORD | REG_BINARY (or sz, dword ...)\n"
    "DATA     as zu-reg takes it: one text; one item per argument; a number (decimal or 0x...); hex bytes\n"
    "--no-terminator  stores a REG_SZ without its terminating zero\n"
    "--text T         the output is T as UTF-16 with its terminating zero; --dword N four bytes\n"
    "\n"
    "The spooler is the one of $ZU_ROOT (default ~/.local/share/zu-root), files in $ZU_ROOT/spooler.\n"
    "Exit code 0 on success; 1 when the command fails (message on stderr); 2 for an unknown command or wrong\n"
    "arguments.\n";

// Returns the exit code, so a caller can refuse its arguments with "return Usage(...)". All of it
// goes to stderr, which keeps stdout to real command output.
int Usage(const std::string& why) {
  std::fprintf(stderr, "zu-spool: %s\n", why.c_str());
  std::fputs(kUsage, stderr);
  return 2;
}

// On a nonzero error only the message is printed, and anything already collected in out is
// dropped, so a script never reads half an answer from stdout.
int Done(DWORD error, const std::string& out, const std::string& message) {
  if (error) {
    std::fprintf(stderr, "zu-spool: %s\n", message.c_str());
    return 1;
  }
  // Written by length and not as a C string, so a zero byte inside out does not cut it short. No
  // line end is added; out has to bring its own.
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

// Positional arguments and --options of one command line.
struct Args {
  // Without the command word, which main takes off first: index 0 is the word after the command,
  // usually the name of the printer.
  std::vector<std::string> positional;
  // Keyed without the leading dashes. An option given twice keeps its last value.
  std::map<std::string, std::string> options;
  std::set<std::string> flags;
  // Empty when parsing went well; main checks it before it lets Run look at the rest.
  std::string error;

  // No range check here: the count test in Run has to come before any call with that index.
  std::u16string Wide(size_t i) const { return zu::ToUtf16(positional[i]); }
  // An option left out and one given as "" both come back empty; Has tells them apart.
  std::u16string Option(const std::string& name) const {
    auto it = options.find(name);
    return it == options.end() ? std::u16string() : zu::ToUtf16(it->second);
  }
  bool Has(const std::string& name) const { return options.count(name) != 0; }
};

// Does not know the command, only which names take a value and which stand alone. Flags are looked
// up first, so a name in both sets would never take a value.
Args Parse(const std::vector<std::string>& argv, const std::set<std::string>& valued,
           const std::set<std::string>& flags) {
  Args a;
  for (size_t i = 0; i < argv.size(); ++i) {
    const std::string& s = argv[i];
    // The length test leaves a bare "--" as a positional argument, and words with one dash, such
    // as "-5", stay positional too.
    if (s.size() > 2 && s.compare(0, 2, "--") == 0) {
      std::string name = s.substr(2);
      if (flags.count(name)) {
        a.flags.insert(name);
      } else if (valued.count(name) && i + 1 < argv.size()) {
        // The next word is taken whatever it looks like, even with dashes of its own. Moving i
        // past it keeps it out of the positional arguments, whose count selects the command.
        a.options[name] = argv[++i];
      } else {
        // Parsing goes on after this, so with several bad options the last one is reported.
        a.error = "unknown or incomplete option " + s;
      }
    } else {
      a.positional.push_back(s);
    }
  }
  return a;
}

// Base 0 lets strtoull pick the base from the prefix: "0x4000" gives 16384, and a leading 0 means
// octal, so "010" gives 8. out is written only on success.
bool Number(const std::string& text, DWORD& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  unsigned long long v = std::strtoull(text.c_str(), &end, 0);
  // *end catches trailing characters ("12x") and text with no digits ("x1"). The minus needs its
  // own test because strtoull accepts it and wraps: "-18446744073709551615" would come out as 1
  // and pass the range check.
  if (*end || v > 0xFFFFFFFFull || text[0] == '-') return false;
  out = static_cast<DWORD>(v);
  return true;
}

// Case matters, and out stays as it was when the word is not known.
bool ParseRestriction(const std::string& text, zu::spool::Restriction& out) {
  if (text == "none") out = zu::spool::Restriction::None;
  else if (text == "admin") out = zu::spool::Restriction::Admin;
  else if (text == "data") out = zu::spool::Restriction::Data;
  else return false;
  return true;
}

// Options left out are passed on as empty strings. A missing driver is therefore not a usage error
// but a failure of the command, with exit code 1.
int AddPrinter(const Args& a) {
  zu::spool::PrinterOptions o;
  o.driver = a.Option("driver");
  o.port = a.Option("port");
  o.comment = a.Option("comment");
  o.location = a.Option("location");
  // Has comes first because at() throws for a name that was not given; without the option the
  // default of PrinterOptions stays.
  if (a.Has("attributes") && !Number(a.options.at("attributes"), o.attributes)) return Usage("bad --attributes");
  if (a.Has("restricted") && !ParseRestriction(a.options.at("restricted"), o.restriction))
    return Usage("--restricted takes none, admin or data");
  std::string message;
  return Done(zu::spool::AddPrinterCommand(a.Wide(0), o, message), "", message);
}

int AddDriver(const Args& a) {
  zu::spool::DriverRecord d;
  d.name = a.Wide(0);
  d.environment = a.Option("environment");
  d.driverPath = a.Option("path");
  d.dataFile = a.Option("data-file");
  d.configFile = a.Option("config-file");
  d.helpFile = a.Option("help-file");
  d.monitor = a.Option("monitor");
  d.hardwareId = a.Option("hardware-id");
  d.manufacturer = a.Option("manufacturer");
  d.provider = a.Option("provider");
  std::string message;
  return Done(zu::spool::AddDriverCommand(d, message), "", message);
}

// With none of the three output options the output stays empty and the monitor answers with the
// status alone.
int SetXcv(const Args& a) {
  DWORD status = 0;
  if (a.Has("status") && !Number(a.options.at("status"), status)) return Usage("bad --status");
  std::vector<BYTE> output;
  std::string error;
  // Each Has counts as 0 or 1, so the sum is the number of output kinds given. More than one is
  // refused, as a later one would overwrite the earlier.
  int kinds = a.Has("hex") + a.Has("text") + a.Has("dword");
  if (kinds > 1) return Usage("give one of --hex, --text, --dword");
  if (a.Has("hex") && zu::reg::DataFromArguments(REG_BINARY, {a.options.at("hex")}, output, error))
    return Usage(error);
  if (a.Has("text")) {
    std::u16string t = a.Option("text");
    const BYTE* p = reinterpret_cast<const BYTE*>(t.c_str());
    // The extra unit is the terminating zero, which c_str() guarantees: "CN12345" has 7 units and
    // gives 16 bytes.
    output.assign(p, p + (t.size() + 1) * sizeof(char16_t));
  }
  if (a.Has("dword")) {
    DWORD v = 0;
    if (!Number(a.options.at("dword"), v)) return Usage("bad --dword");
    // The four bytes are taken as they lie in memory, so they are in the byte order of the
    // machine.
    output.assign(reinterpret_cast<const BYTE*>(&v), reinterpret_cast<const BYTE*>(&v) + sizeof v);
  }
  std::string message;
  return Done(zu::spool::SetXcvCommand(a.Wide(0), a.Wide(1), status, output, message), "", message);
}

// One table both recognises a command and gives its control code, so Run needs no new branch for
// another job command; kUsage still has to name it.
const std::map<std::string, DWORD>& JobCommands() {
  static const std::map<std::string, DWORD> m = {
      {"pause-job", JOB_CONTROL_PAUSE},   {"resume-job", JOB_CONTROL_RESUME}, {"cancel-job", JOB_CONTROL_CANCEL},
      {"delete-job", JOB_CONTROL_DELETE}, {"restart-job", JOB_CONTROL_RESTART},
  };
  return m;
}

const std::map<std::string, DWORD>& PrinterCommands() {
  static const std::map<std::string, DWORD> m = {
      {"pause", PRINTER_CONTROL_PAUSE}, {"resume", PRINTER_CONTROL_RESUME}, {"purge", PRINTER_CONTROL_PURGE}};
  return m;
}

// Name and count must both match. A known command with the wrong number of arguments falls through
// to the last line, just as an unknown one does.
int Run(const std::string& cmd, const Args& a) {
  using namespace zu::spool;
  const size_t n = a.positional.size();
  std::string out, message;
  // Captures by reference, and that matters: the command runs while the argument e is evaluated,
  // so out and message are filled before Done reads them.
  auto done = [&](DWORD e) { return Done(e, out, message); };
  if (cmd == "add-printer" && n == 1) return AddPrinter(a);
  if (cmd == "remove-printer" && n == 1) return done(RemovePrinterCommand(a.Wide(0), message));
  if (cmd == "list-printers" && n == 0) return done(ListPrintersCommand(out, message));
  if (cmd == "show" && n == 1) return done(ShowQueueCommand(a.Wide(0), out, message));
  if (cmd == "jobs" && n == 1) return done(ListJobsCommand(a.Wide(0), out, message));
  if (PrinterCommands().count(cmd) && n == 1)
    return done(PrinterControlCommand(a.Wide(0), PrinterCommands().at(cmd), message));
  if (JobCommands().count(cmd) && n == 2) {
    DWORD id = 0;
    if (!Number(a.positional[1], id)) return Usage("bad job identifier \"" + a.positional[1] + "\"");
    return done(JobControlCommand(a.Wide(0), id, JobCommands().at(cmd), message));
  }
  if (cmd == "set-default" && n == 1) return done(SetDefaultCommand(a.Wide(0), message));
  if (cmd == "get-default" && n == 0) return done(GetDefaultCommand(out, message));
  if (cmd == "restrict" && n == 2) {
    Restriction r;
    if (!ParseRestriction(a.positional[1], r)) return Usage("restrict takes none, admin or data");
    return done(RestrictCommand(a.Wide(0), r, message));
  }
  // Four is enough: a type without data passes an empty list on, and the command judges it. With
  // "Fax K V REG_MULTI_SZ a b" n is 6 and data is {a, b}.
  if (cmd == "set-data" && n >= 4) {
    std::vector<std::string> data(a.positional.begin() + 4, a.positional.end());
    return done(SetDataCommand(a.Wide(0), a.Wide(1), a.Wide(2), a.positional[3], data,
                               a.flags.count("no-terminator") != 0, message));
  }
  if (cmd == "get-data" && n == 3) return done(GetDataCommand(a.Wide(0), a.Wide(1), a.Wide(2), out, message));
  if (cmd == "print" && n == 2) {
    // As lp: a file that cannot be read, or holds nothing, is no job.
    const std::string problem = zu::tools::CheckInputFileText(a.positional[1]);
    // Checked before the spooler is called, so a refused file leaves no job behind. The exit code
    // is 1 without the usage text, since the arguments themselves were well formed.
    if (!problem.empty()) {
      std::fprintf(stderr, "zu-spool: %s: nothing spooled\n", problem.c_str());
      return 1;
    }
    return done(PrintFileCommand(a.Wide(0), a.positional[1], a.Option("document"), out, message));
  }
  if (cmd == "add-driver" && n == 1) return AddDriver(a);
  if (cmd == "remove-driver" && n == 1) return done(RemoveDriverCommand(a.Wide(0), message));
  if (cmd == "list-drivers" && n == 0) return done(ListDriversCommand(out, message));
  if (cmd == "add-port" && n == 1)
    return done(AddPortCommand(a.Wide(0), a.Option("monitor"), a.Option("description"), message));
  if (cmd == "remove-port" && n == 1) return done(RemovePortCommand(a.Wide(0), message));
  if (cmd == "list-ports" && n == 0) return done(ListPortsCommand(out, message));
  if (cmd == "add-monitor" && n == 1) return done(AddMonitorCommand(a.Wide(0), a.Option("dll"), message));
  if (cmd == "remove-monitor" && n == 1) return done(RemoveMonitorCommand(a.Wide(0), message));
  if (cmd == "list-monitors" && n == 0) return done(ListMonitorsCommand(out, message));
  if (cmd == "set-xcv" && n == 2) return SetXcv(a);
  return Usage("bad arguments for \"" + cmd + "\"");
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return Usage("no command");
  const std::string cmd = args[0];
  // Help that was asked for goes to stdout with 0. It counts only as the first word; further on
  // "--help" is an unknown option.
  if (cmd == "-h" || cmd == "--help" || cmd == "help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  // One set for all commands, spelled without dashes as Parse looks them up. A new option has to
  // be added here or Parse refuses it.
  static const std::set<std::string> kValued = {
      "driver", "port",      "attributes",  "comment",     "location",  "restricted", "environment",
      "path",   "data-file", "config-file", "help-file",   "monitor",   "hardware-id", "manufacturer",
      "provider", "description", "dll", "document",     "status",      "hex",       "text",       "dword"};
  static const std::set<std::string> kFlags = {"no-terminator"};
  Args a = Parse(std::vector<std::string>(args.begin() + 1, args.end()), kValued, kFlags);
  if (!a.error.empty()) return Usage(a.error);
  int rc = Run(cmd, a);
  // Asked for after Run, as a warning can come from what the command met. It leaves rc alone: a
  // job spooled despite a damaged server record still ends with 0.
  if (std::string warning = zu::spool::SpoolerWarnings(); !warning.empty())
    std::fprintf(stderr, "zu-spool: warning: %s\n", warning.c_str());
  return rc;
}
