/*
 * Splits, quotes and rebuilds Windows command lines on top of a Linux process. Splitting runs in
 * two steps: a rule-specific reader takes argument 0 and reports where it stopped, then one shared
 * loop reads the rest from there. Quoting is the inverse of that loop. The process's own line is
 * worked out once, during static initialization, from the environment variable and /proc, and then
 * kept in a function-local static that GetCommandLineW hands out.
 */
#include "platform/module/CommandLine.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/base/Utf.h"
#include "platform/base/WinError.h"
#include "platform/kernel/Memory.h"
#include "platform/module/Library.h"

namespace zu {
namespace {

// Only space and tab separate arguments; a line break counts as ordinary text.
bool IsBlank(char16_t c) {
  return c == u' ' || c == u'\t';
}

// Argument 0 by the shell's rule; `pos` ends just past it and the blanks after it.
std::u16string ShellProgram(std::u16string_view s, size_t& pos) {
  // A line that starts with a blank gives an empty program, and its first word becomes argument 1.
  // Without an opening quote, later quotes are kept as plain characters.
  std::u16string out;
  pos = 0;
  if (!s.empty() && s[0] == u'"') {
    size_t end = s.find(u'"', 1);
    if (end == std::u16string_view::npos) end = s.size();
    out.assign(s.substr(1, end - 1));
    // An unclosed quote takes the whole rest of the line, and `pos` then stays at the end instead
    // of passing it.
    pos = end < s.size() ? end + 1 : end;
  } else {
    while (pos < s.size() && !IsBlank(s[pos])) out.push_back(s[pos++]);
  }
  while (pos < s.size() && IsBlank(s[pos])) ++pos;
  return out;
}

// Argument 0 by the runtime's rule: quotes toggle, no backslash escapes, ends at a blank outside quotes.
std::u16string RuntimeProgram(std::u16string_view s, size_t& pos) {
  std::u16string out;
  bool quoted = false;
  pos = 0;
  // For `"a b"c d` this yields `a bc` and leaves `d`, where ShellProgram yields `a b` and leaves
  // `c d`.
  for (; pos < s.size(); ++pos) {
    char16_t c = s[pos];
    if (c == u'"') {
      quoted = !quoted;
    } else if (IsBlank(c) && !quoted) {
      break;
    } else {
      out.push_back(c);
    }
  }
  while (pos < s.size() && IsBlank(s[pos])) ++pos;
  return out;
}

// The arguments after argument 0. `shellQuotes` selects how a run of quotes inside a quoted part behaves.
void SplitArguments(std::u16string_view s, size_t pos, bool shellQuotes, std::vector<std::u16string>& out) {
  std::u16string arg;
  // Tells an empty argument written as "" from no argument at all: a quote sets it though `arg`
  // stays empty.
  bool started = false;
  bool quoted = false;
  while (pos < s.size()) {
    char16_t c = s[pos];
    if (IsBlank(c) && !quoted) {
      if (started) out.push_back(std::move(arg));
      arg.clear();
      started = false;
      ++pos;
      continue;
    }
    started = true;
    if (c == u'\\') {
      size_t n = 0;
      while (pos < s.size() && s[pos] == u'\\') ++n, ++pos;
      // Three backslashes and a quote give one backslash and a literal quote. With two, one
      // backslash is added and the quote is left at `pos` for the next round, where it opens or
      // closes a quoted part.
      if (pos < s.size() && s[pos] == u'"') {
        arg.append(n / 2, u'\\');
        if (n % 2 == 1) {
          arg.push_back(u'"');
          ++pos;
        }
      } else {
        arg.append(n, u'\\');
      }
      continue;
    }
    if (c != u'"') {
      arg.push_back(c);
      ++pos;
      continue;
    }
    ++pos;
    if (shellQuotes) {
      // Count the run: every third quote of it is a literal one, and the run leaves the state it ends in.
      int q = quoted ? 2 : 1;
      while (pos < s.size() && s[pos] == u'"') {
        ++pos;
        if (++q == 3) {
          arg.push_back(u'"');
          q = 0;
        }
      }
      // Inside quotes, `""` counts 2, then 3: one literal quote, and q = 0 ends the quoted part. A
      // single quote outside counts 1 and opens one.
      quoted = q == 1;
    } else if (quoted && pos < s.size() && s[pos] == u'"') {
      arg.push_back(u'"');
      ++pos;
    } else {
      quoted = !quoted;
    }
  }
  if (started) out.push_back(std::move(arg));
}

// Works before main has received its argv. Each argument ends in a NUL, so two NULs in a row keep
// an empty argument, and the last one adds none. An unreadable file gives an empty list.
std::vector<std::string> OwnArguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  size_t start = 0;
  while (start < all.size()) {
    size_t end = all.find('\0', start);
    if (end == std::string::npos) end = all.size();
    args.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  return args;
}

// The command line the parent passed counts only when it still splits into the arguments this process has, so a
// stale value (passed on by a program outside the layer) is never taken for ours.
std::u16string ComputeOwnCommandLine() {
  std::vector<std::string> argv = OwnArguments();
  std::vector<std::u16string> wide;
  for (const auto& a : argv) wide.push_back(ToUtf16(a));
  if (const char* passed = std::getenv(kCommandLineVariable)) {
    std::u16string line = ToUtf16(passed);
    // The passed text is preferred because it keeps spacing and quotes: `prog  "a" b` would come
    // back from JoinCommandLine as `prog a b`.
    if (SplitCommandLine(line, SplitRules::Runtime) == wide) return line;
  }
  return JoinCommandLine(wide);
}

std::u16string& OwnCommandLine() {
  static std::u16string line = ComputeOwnCommandLine();
  return line;
}

// Read before main, while no other thread can touch the environment, and removed so that it goes no further.
struct CommandLineCapture {
  CommandLineCapture() {
    // Must come before the variable is removed; later calls reuse the stored line and never look
    // at the environment.
    OwnCommandLine();
    unsetenv(kCommandLineVariable);
  }
} g_capture;

}  // namespace

// The result has at least one element: an empty line gives a single empty argument 0.
std::vector<std::u16string> SplitCommandLine(std::u16string_view commandLine, SplitRules rules) {
  std::vector<std::u16string> out;
  size_t pos = 0;
  if (rules == SplitRules::Shell) {
    out.push_back(ShellProgram(commandLine, pos));
  } else {
    out.push_back(RuntimeProgram(commandLine, pos));
  }
  SplitArguments(commandLine, pos, rules == SplitRules::Shell, out);
  return out;
}

// Argument 0 follows its own rule: backslashes are not doubled, since neither program reader
// treats them as escapes, so `C:\my dir\` only gains surrounding quotes.
std::u16string QuoteArgument(std::u16string_view argument, bool first) {
  if (first) {
    std::u16string plain;
    for (char16_t c : argument)
      if (c != u'"') plain.push_back(c);
    bool needs = plain.empty() || plain.find_first_of(u" \t") != std::u16string::npos;
    return needs ? u"\"" + plain + u"\"" : plain;
  }
  // An empty argument can't take this shortcut; unquoted, it would vanish from the line.
  if (!argument.empty() && argument.find_first_of(u" \t\"") == std::u16string_view::npos)
    return std::u16string(argument);
  std::u16string out = u"\"";
  size_t backslashes = 0;
  for (char16_t c : argument) {
    if (c == u'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are held back until the next character shows their meaning. One before a quote
    // becomes three, which reads back as one backslash and a literal quote.
    out.append(c == u'"' ? backslashes * 2 + 1 : backslashes, u'\\');
    backslashes = 0;
    out.push_back(c);
  }
  // Doubled because the closing quote follows: `a b\` becomes `"a b\\"`. With a single backslash
  // that quote would be literal.
  out.append(backslashes * 2, u'\\');
  out.push_back(u'"');
  return out;
}

std::u16string JoinCommandLine(const std::vector<std::u16string>& arguments) {
  std::u16string out;
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (i) out.push_back(u' ');
    out += QuoteArgument(arguments[i], i == 0);
  }
  return out;
}

// Skips leading blanks, unlike the two program readers. An unquoted path with a blank in it is cut
// at the blank.
std::u16string ProgramToken(std::u16string_view commandLine) {
  size_t i = 0;
  while (i < commandLine.size() && IsBlank(commandLine[i])) ++i;
  if (i < commandLine.size() && commandLine[i] == u'"') {
    size_t end = commandLine.find(u'"', i + 1);
    if (end == std::u16string_view::npos) end = commandLine.size();
    return std::u16string(commandLine.substr(i + 1, end - i - 1));
  }
  size_t end = i;
  while (end < commandLine.size() && !IsBlank(commandLine[end])) ++end;
  return std::u16string(commandLine.substr(i, end - i));
}

}  // namespace zu

LPWSTR GetCommandLineW() {
  return zu::OwnCommandLine().data();
}

LPWSTR* CommandLineToArgvW(LPCWSTR lpCmdLine, int* pNumArgs) {
  if (!pNumArgs) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::vector<std::u16string> args;
  if (!lpCmdLine || !*lpCmdLine) {
    WCHAR path[MAX_PATH + 1];
    DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH + 1);
    args.emplace_back(path, n);
  } else {
    args = zu::SplitCommandLine(lpCmdLine, zu::SplitRules::Shell);
  }
  // Pointers come first, then the text, so one LocalFree releases both. For `a` and `bc` with
  // 8-byte pointers that is 3 * 8 + (2 + 3) * 2 = 34 bytes; the extra pointer is the closing null.
  size_t bytes = (args.size() + 1) * sizeof(LPWSTR);
  for (const auto& a : args) bytes += (a.size() + 1) * sizeof(WCHAR);
  auto* block = static_cast<LPWSTR*>(LocalAlloc(LMEM_FIXED, bytes));
  if (!block) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto* text = reinterpret_cast<WCHAR*>(block + args.size() + 1);
  for (size_t i = 0; i < args.size(); ++i) {
    block[i] = text;
    std::memcpy(text, args[i].c_str(), (args[i].size() + 1) * sizeof(WCHAR));
    text += args[i].size() + 1;
  }
  block[args.size()] = nullptr;
  *pNumArgs = static_cast<int>(args.size());
  return block;
}
