// zu-settings: looks at and writes job settings texts (UTF-16LE, as on every wire and in every file).
//   zu-settings print [FILE]                 the records of FILE (or stdin), field by field
//   zu-settings write [-o OUTPUT] FIELD=VALUE...   a record from the defaults and the fields, to OUTPUT or stdout
// OUTPUT is written beside its place and renamed once complete, so a failure leaves no partial file.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/CodePage.h"
#include "platform/base/FileStore.h"
#include "printpath/settings/SettingsFields.h"
#include "tools/common/InputFile.h"

namespace {

using namespace ZuDovecastBusinessLogicLib;

// Converts settings records from UTF-16LE bytes to a readable listing, and from FIELD=VALUE
// arguments to such bytes. main picks Print or Write by the first argument and passes on the rest.
// Print reads the whole input, checks its size, then parses and lists the records. Write builds
// one record from defaults and arguments, and outputs it once they are all accepted. Bad arguments
// give kExitUsage, failed input or output kExitFailure.
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

void PrintHelp(FILE* out) {
  std::fprintf(out,
               "usage: zu-settings print [FILE]\n"
               "       zu-settings write [-o OUTPUT] FIELD=VALUE...\n"
               "print shows control characters inside strings as \\uXXXX; an empty FILE is refused\n"
               "FIELD is a name that print shows (printer, job-id, contrast ...), or\n"
               "  recipient=NAME|COMPANY|NUMBER   appends a recipient (status 1, cancellable)\n"
               "  recipient.FIELD=VALUE           sets a field of the last recipient (status, attempts ...)\n"
               "  scan=PATH  cover=PATH           appends a scanned or cover page file\n");
}

// Returns false with errno as read left it, which Print reports; bytes then holds what came before
// the error.
bool ReadAll(int fd, std::string& bytes) {
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof(buffer));
    if (n < 0) return false;
    if (n == 0) return true;
    bytes.append(buffer, static_cast<size_t>(n));
  }
}

// write may take fewer bytes than asked, as on a pipe, so the loop goes on from done. A result of
// 0 counts as a failure, or the loop might never end.
bool WriteAll(int fd, const std::string& bytes) {
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

int Print(const std::vector<std::string>& args) {
  if (args.size() > 1) {
    PrintHelp(stderr);
    return kExitUsage;
  }
  const bool bStdin = args.empty() || args[0] == "-";
  const std::string name = bStdin ? "stdin" : args[0];
  std::string bytes;
  if (bStdin) {
    if (!ReadAll(0, bytes)) {
      std::fprintf(stderr, "zu-settings: cannot read stdin: %s\n", std::strerror(errno));
      return kExitFailure;
    }
  } else {
    std::string problem;
    // An empty file is let through here so that it meets the same check and message below as empty
    // stdin.
    if (!zu::tools::ReadInputFile(name, bytes, problem, {.emptyAllowed = true})) {
      std::fprintf(stderr, "zu-settings: %s\n", problem.c_str());
      return kExitFailure;
    }
  }
  // A UTF-16 unit takes two bytes. Size 0 passes this test and gets its own message next.
  if (bytes.size() % 2 != 0) {
    std::fprintf(stderr, "zu-settings: not UTF-16LE text (odd length %zu)\n", bytes.size());
    return kExitFailure;
  }
  if (bytes.empty()) {
    std::fprintf(stderr, "zu-settings: %s is empty: a settings text holds at least one record\n", name.c_str());
    return kExitFailure;
  }
  std::vector<CDovecastSettingsInfo> records;
  const bool ok = ReadSettingsRecords(zu::LeBytesToUtf16(bytes.data(), bytes.size()), records);
  for (size_t i = 0; i < records.size(); ++i) {
    // A lone record gets no heading; with several, a blank line precedes each one but the first.
    if (records.size() > 1) std::printf("%srecord %zu\n", i ? "\n" : "", i + 1);
    const std::string listing = DescribeSettings(records[i]);
    std::fwrite(listing.data(), 1, listing.size(), stdout);
  }
  if (!ok) {
    // The records in the vector have been listed on stdout by now; with two of them the message
    // names record 3.
    std::fprintf(stderr, "zu-settings: record %zu ends early or holds a bad number\n", records.size() + 1);
    return kExitFailure;
  }
  return 0;
}

int Write(const std::vector<std::string>& args) {
  std::string output;
  CDovecastSettingsInfo settings;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "-o") {
      if (++i == args.size()) {
        PrintHelp(stderr);
        return kExitUsage;
      }
      output = args[i];
      continue;
    }
    std::string error;
    // Arguments take effect in order, so recipient.status=8 applies to the recipient appended
    // before it. A refused one ends the run before any output is opened.
    if (!SetSettingsField(settings, args[i], error)) {
      std::fprintf(stderr, "zu-settings: %s\n", error.c_str());
      return kExitUsage;
    }
  }
  std::u16string text;
  const std::string bytes = zu::Utf16ToLeBytes(settings.Serialize(text));
  if (output.empty() || output == "-") {
    if (!WriteAll(1, bytes)) {
      std::fprintf(stderr, "zu-settings: cannot write stdout\n");
      return kExitFailure;
    }
  } else if (const int err = zu::store::WriteFileWhole(output, bytes)) {
    // WriteFileWhole returns the error number itself, 0 for success, so err is used here and not
    // errno.
    std::fprintf(stderr, "zu-settings: cannot write %s: %s\n", output.c_str(), std::strerror(err));
    return kExitFailure;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty() || args[0] == "-h" || args[0] == "--help") {
    // Help that was asked for goes to stdout with exit 0; a missing command gets the same text on
    // stderr with exit 2.
    PrintHelp(args.empty() ? stderr : stdout);
    return args.empty() ? kExitUsage : 0;
  }
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  if (args[0] == "print") return Print(rest);
  if (args[0] == "write") return Write(rest);
  std::fprintf(stderr, "zu-settings: unknown command %s\n", args[0].c_str());
  PrintHelp(stderr);
  return kExitUsage;
}
