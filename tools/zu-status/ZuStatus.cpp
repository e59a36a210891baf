// zu-status: prints the job list of a fax queue's status channel, as the status monitor holds it.
//   zu-status [--once] [--interval MS] [--count N] PRINTER
// It reads the shared list under the channel's mutex and never waits on the update event, which belongs to the
// monitor (an auto-reset event wakes one waiter: a tool that took it would hide a change from the monitor).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/base/Utf.h"
#include "platform/kernel/Kernel.h"
#include "platform/spooler/Spooler.h"
#include "printpath/statuslib/DovecastStatusNotification.h"

namespace {

using namespace ZuDovecastBusinessLogicLib;

// Polls the job list of one printer and prints it whenever it differs from what was printed last.
// In each round main reads the list through the channel, releases it, and has Describe turn it
// into one string, which is both the output and the thing compared. A channel that cannot be read
// ends the program only before the first print.
constexpr int kExitNoChannel = 1;
constexpr int kExitUsage = 2;

void PrintHelp() {
  std::printf(
      "usage: zu-status [options] PRINTER\n"
      "  prints the jobs of the printer's status channel: a line per job, then a line per recipient\n"
      "options:\n"
      "  --once           print the list once and end (the default polls until stopped)\n"
      "  --interval MS    time between two reads while polling (default 1000)\n"
      "  --count N        end after printing the list N times (it is printed when it changed)\n"
      "  --help           this text\n"
      "Exit status: 0, 1 when there is no such printer or no status monitor runs for it, 2 for a usage error.\n");
}

std::string Text(const std::u16string& ws) { return zu::ToUtf8(ws); }

// The whole list becomes one string, so comparing two strings finds a change in any printed field.
// It starts with the count and is never empty, even without jobs.
std::string Describe(const std::vector<CDovecastSettingsInfo>& jobs) {
  std::string out = std::to_string(jobs.size()) + " job(s)\n";
  for (const CDovecastSettingsInfo& job : jobs) {
    out += "job " + std::to_string(job.m_dwJobId) + " tick " + std::to_string(job.m_dwCreationTick) + " \"" +
           Text(job.m_wsDocumentName) + "\"" + (job.m_bJobCancel ? " cancel" : "") + "\n";
    for (const RecipientState& r : job.m_vRecipients) {
      // The name functions can give null for a number they do not know; the number itself is
      // printed then.
      const char* status = RecipientStatusName(static_cast<RecipientStatus>(r.m_nStatus));
      const char* reason = RecipientReasonName(static_cast<RecipientReason>(r.m_nReason));
      out += "  " + std::to_string(r.m_nIndex) + " " + (status ? status : std::to_string(r.m_nStatus)) + " " +
             (reason ? reason : std::to_string(r.m_nReason)) + " attempts " + std::to_string(r.m_nAttempts) +
             " \"" + Text(r.m_wsName) + "\" " + Text(r.m_wsFaxNumber) + "\n";
    }
  }
  return out;
}

// Decimal only, and the whole text has to be used up; the first test refuses an empty text. value
// is overwritten even on failure, so the caller must not use it then.
bool ReadNumber(const char* text, unsigned long& value) {
  char* end = nullptr;
  value = std::strtoul(text, &end, 10);
  return end != text && *end == 0;
}

}  // namespace

int main(int argc, char** argv) {
  bool once = false;
  // A count of 0 means no limit.
  unsigned long interval = 1000, count = 0;
  const char* printer = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help") {
      PrintHelp();
      return 0;
    } else if (arg == "--once") {
      once = true;
    } else if ((arg == "--interval" || arg == "--count") && i + 1 < argc) {
      // The choice between the two variables is passed by reference, so ReadNumber writes straight
      // into the one that was named.
      if (!ReadNumber(argv[++i], arg == "--interval" ? interval : count)) {
        std::fprintf(stderr, "zu-status: %s needs a number\n", arg.c_str());
        return kExitUsage;
      }
    } else if (!arg.empty() && arg[0] != '-' && printer == nullptr) {
      // Only the first name lands here; a second one is reported as an unknown argument.
      printer = argv[i];
    } else {
      std::fprintf(stderr, "zu-status: unknown argument %s (see --help)\n", arg.c_str());
      return kExitUsage;
    }
  }
  if (printer == nullptr) {
    std::fprintf(stderr, "zu-status: no printer named (see --help)\n");
    return kExitUsage;
  }
  // Applied after all arguments are read, so --once wins over --count in either order.
  if (once) count = 1;
  const std::u16string wsPrinter = zu::ToUtf16(printer);
  ZuDovecastStatus::CFaxStatusNotification channel(wsPrinter.c_str());
  std::string last;
  // Counts lists printed, not rounds: a round without a change leaves printed as it is.
  for (unsigned long printed = 0; count == 0 || printed < count;) {
    if (!channel.ReadFromSharedMemory()) {
      // Once something was printed, a failed read is no error; the loop sleeps and tries again.
      if (printed == 0) {
        HANDLE hPrinter = nullptr;
        std::u16string name = wsPrinter;
        // Opened only to choose between the two messages; the exit code is the same for both.
        if (!OpenPrinterW(name.data(), &hPrinter, nullptr))
          std::fprintf(stderr, "zu-status: there is no printer \"%s\" (zu-spool list-printers names them)\n", printer);
        else
          std::fprintf(stderr, "zu-status: no status monitor runs for %s (it runs while a job of the queue is sent)\n",
                       printer);
        if (hPrinter) ClosePrinter(hPrinter);
        return kExitNoChannel;
      }
    } else {
      // Released before the text is built and written, so a slow terminal does not hold up the
      // monitor.
      channel.UnlockSharedMemory();
      const std::string text = Describe(channel.GetJobList());
      if (text != last || printed == 0) {
        std::fputs(text.c_str(), stdout);
        // Without the flush a reader behind a pipe would see a change only when the buffer fills.
        std::fflush(stdout);
        last = text;
        ++printed;
        // Leaves before the Sleep; the loop condition alone would end it one interval later, even
        // with --once.
        if (count != 0 && printed >= count) break;
      }
    }
    Sleep(static_cast<DWORD>(interval));
  }
  return 0;
}
