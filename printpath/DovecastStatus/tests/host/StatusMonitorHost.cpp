// Runs the status monitor's entry as rundll32 will: the last argument is the command line (the job's settings
// text, UTF-8 here). With --virtual-clock the monitor runs on the layer's virtual clock; the host prints the
// tick count at its end ("end tick=N"). It ends with its parent, so a test that dies leaves no monitor behind.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "platform/base/Utf.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/Kernel.h"
#include "printpath/DovecastStatus/DovecastStatusEntry.h"

constexpr const char kUsage[] =
    "usage: zu_status_monitor_host [--virtual-clock] JOBTEXT\n"
    "Runs the status monitor's entry as rundll32 will, JOBTEXT being its command line (the job's settings text,\n"
    "as zu-settings writes it, in UTF-8). --virtual-clock runs it on the layer's virtual clock. Prints\n"
    "\"end tick=N\" when the monitor ends; ends with its parent.\n";

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc < 2 || (argc > 2 && std::strcmp(argv[1], "--virtual-clock") != 0) || argc > 3) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const bool bVirtual = argc > 2 && std::strcmp(argv[1], "--virtual-clock") == 0;
  const pid_t parent = getppid();
  std::thread([parent] {
    while (getppid() == parent) usleep(100000);
    _exit(3);
  }).detach();
  std::unique_ptr<zu::VirtualClock> clock;
  if (bVirtual) {
    clock = std::make_unique<zu::VirtualClock>();
    // This thread waits in the user interface's window, which is no wait of the layer.
    zu::VirtualClock::UnregisterThread();
  }
  const std::u16string wsCommandLine = zu::ToUtf16(argv[argc - 1]);
  ZuDovecastStatus::RunStatusMonitor(wsCommandLine.c_str());
  std::printf("end tick=%u\n", GetTickCount());
  std::fflush(stdout);
  // The clock outlives every thread of the monitor: leave without destroying it under a late thread.
  clock.release();
  _exit(0);
}
