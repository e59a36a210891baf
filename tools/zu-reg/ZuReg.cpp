// zu-reg: reads and writes the registry of $ZU_ROOT from the shell. Argument handling only; the work is done by
// platform/registry (RegCommands.h).
#include <cstdio>
#include <string>
#include <vector>

#include "platform/base/Utf.h"
#include "platform/registry/RegCommands.h"
#include "tools/common/InputFile.h"

namespace {

// Turns a shell command line into one call to a zu::reg command, and the result into output and an
// exit code. main copies the arguments and takes the branch whose command name and argument count
// both fit, converting key and value names to UTF-16 on the way. The command fills out or message,
// and Done prints one of them. A command line that fits no branch ends in Usage, with nothing read
// or changed by then.
constexpr const char* kUsage =
    "usage: zu-reg COMMAND ...\n"
    "  get KEY [VALUE]            print a value's data (or, without VALUE, every value of the key)\n"
    "  set KEY VALUE TYPE DATA... set a value, creating the key when missing\n"
    "  delete KEY [VALUE]         delete a value (or, without VALUE, the key and everything below it)\n"
    "  list KEY                   print the sub-keys (\"Name\\\") and the values of a key\n"
    "  export KEY FILE            write the key and everything below it to FILE (\"-\": standard output)\n"
    "  import FILE                apply FILE (a malformed file changes nothing)\n"
    "\n"
    "KEY      ROOT\\path, ROOT one of HKLM, HKCU, HKCR, HKU or their long names (HKEY_CURRENT_USER ...),\n"
    "         for example HKCU\\Software\\Corvo\\Zu\\Logging\n"
    "VALUE    a value name; \"\" is the key's default value\n"
    "TYPE     sz | expand_sz | multi_sz | dword | qword | binary | none\n"
    "DATA     sz, expand_sz: one argument, the text\n"
    "         multi_sz:      one argument per item (none for the empty list); items cannot be empty\n"
    "         dword, qword:  a number, decimal or 0x-hexadecimal\n"
    "         binary, none:  hexadecimal bytes, e.g. 01ff00 or 01,ff,00\n"
    "\n"
    "Values print as: text as it is, list items one per line, numbers in decimal, other data as hex bytes.\n"
    "FILE is UTF-8 text: a line \"ZuRegistry 1\", then [ROOT\\path] sections with lines such as\n"
    "  \"Name\"=\"text\"  @=\"default\"  \"N\"=dword:0000000f  \"Q\"=qword:0000000000000010  "
    "\"E\"=expand:\"%TEMP%\"\n"
    "  \"L\"=multi:\"a\",\"b\"  \"B\"=hex:01,ff  \"T\"=hex(7):61,00,00,00  \"Gone\"=-  and [-ROOT\\path] to delete.\n"
    "\n"
    "FILE that is a link: its target is written and the link stays; a plain file is replaced whole or, when the\n"
    "write fails, left as it was.\n"
    "\n"
    "The registry is the one of $ZU_ROOT (default ~/.local/share/zu-root), hives in $ZU_ROOT/registry.\n"
    "Exit code 0 on success; 1 when the command fails (message on stderr); 2 for an unknown command or a wrong\n"
    "number of arguments.\n";

// A null why prints the help text alone. The 2 returned here is kept apart from the 1 that Done
// gives when a command ran and failed.
int Usage(const char* why) {
  if (why) std::fprintf(stderr, "zu-reg: %s\n", why);
  std::fputs(kUsage, stderr);
  return 2;
}

// out and message are references because main calls the command inside the argument list of Done:
// they are read here, after the command has filled them, whatever order the arguments were
// evaluated in. On an error out is dropped and stdout stays empty.
int Done(DWORD error, const std::string& out, const std::string& message) {
  if (error) {
    std::fprintf(stderr, "zu-reg: %s\n", message.c_str());
    return 1;
  }
  // Written by length, so a zero byte inside the text does not cut it short.
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return Usage("no command");
  // args[0] is the command itself, so the sizes tested below count it: get KEY has size 2, get KEY
  // VALUE size 3.
  const std::string& cmd = args[0];
  if (cmd == "-h" || cmd == "--help" || cmd == "help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  auto wide = [&](size_t i) { return zu::ToUtf16(args[i]); };
  std::string out, message;
  if (cmd == "get" && (args.size() == 2 || args.size() == 3)) {
    DWORD e = args.size() == 3 ? zu::reg::GetValueCommand(wide(1), wide(2), out, message)
                               : zu::reg::GetValuesCommand(wide(1), out, message);
    return Done(e, out, message);
  }
  if (cmd == "set" && args.size() >= 4) {
    // Empty for set KEY VALUE multi_sz, which has size 4 and means the empty list; the number of
    // items is not checked here for the other types.
    std::vector<std::string> data(args.begin() + 4, args.end());
    return Done(zu::reg::SetCommand(wide(1), wide(2), args[3], data, message), out, message);
  }
  if (cmd == "delete" && (args.size() == 2 || args.size() == 3)) {
    DWORD e = args.size() == 3 ? zu::reg::DeleteValueCommand(wide(1), wide(2), message)
                               : zu::reg::DeleteKeyCommand(wide(1), message);
    return Done(e, out, message);
  }
  if (cmd == "list" && args.size() == 2) return Done(zu::reg::ListCommand(wide(1), out, message), out, message);
  if (cmd == "export" && args.size() == 3) {
    if (args[2] == "-") return Done(zu::reg::ExportText(wide(1), out, message), out, message);
    return Done(zu::reg::ExportCommand(wide(1), args[2], message), out, message);
  }
  if (cmd == "import" && args.size() == 2) {
    const std::string problem = zu::tools::CheckInputFileText(args[1]);
    // An empty string means no problem was found; a refused file never reaches ImportCommand.
    if (!problem.empty()) {
      std::fprintf(stderr, "zu-reg: %s: nothing imported\n", problem.c_str());
      return 1;
    }
    return Done(zu::reg::ImportCommand(args[1], message), out, message);
  }
  return Usage(("bad arguments for \"" + cmd + "\"").c_str());
}
