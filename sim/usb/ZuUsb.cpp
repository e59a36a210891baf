// zu-usb: a USB device on this machine for as long as it runs. Argument handling and the control loop only; the
// device is sim/usb/UsbEmulator.
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "sim/usb/UsbEmulator.h"

namespace {

constexpr const char* kUsage =
    "usage: zu-usb --device FIXTURE [--http HOST:PORT] [--soap HOST:PORT] [--log FILE]\n"
    "  Plugs the fixture's USB device into the device tree of $ZU_ROOT: its nodes are present and each interface\n"
    "  path (\\\\?\\usb#...) opens with CreateFileW while zu-usb runs. The bytes written to an interface go to its\n"
    "  target (iface = {GUID} PATH TARGET in the fixture): http is --http (a device emulator's HTTP port), soap is\n"
    "  --soap (default: the --http host, port 8295), or a HOST:PORT of its own; loopback only.\n"
    "  Prints \"ready N\" (N interfaces) when plugged in. Standard input takes the lines unplug, plug and quit;\n"
    "  SIGUSR1 unplugs, SIGUSR2 plugs, SIGTERM and SIGINT end it (its nodes then leave the device tree).\n"
    "  --log FILE gets one line per transfer (\"read I pipe=0x00 asked=100 got=100\" ...), else standard error.\n"
    "Exit code 0 after quit; 1 when the device cannot be plugged in; 2 for wrong arguments.\n";

// Returns the exit code for wrong arguments, so that main can end with "return Usage(...)". A null
// reason prints the usage text alone.
int Usage(const char* why) {
  if (why) std::fprintf(stderr, "zu-usb: %s\n", why);
  std::fputs(kUsage, stderr);
  return 2;
}

void Say(const char* text) {
  std::printf("%s\n", text);
  // Standard output is fully buffered when it is a pipe; without the flush a controlling program
  // would wait for the reply.
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  std::string fixturePath, logPath;
  ZuUsbSim::Targets targets;
  for (int i = 1; i < argc; ++i) {
    const std::string opt = argv[i];
    if (opt == "--help" || opt == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    // Every option past the help check takes a value, so a last argument without one is refused
    // before its name is looked at.
    if (i + 1 >= argc) return Usage(("missing value for " + opt).c_str());
    const std::string value = argv[++i];
    if (opt == "--device") fixturePath = value;
    else if (opt == "--http") targets.http = value;
    else if (opt == "--soap") targets.soap = value;
    else if (opt == "--log") logPath = value;
    else return Usage(("unknown option " + opt).c_str());
  }
  if (fixturePath.empty()) return Usage("--device FIXTURE is required");
  ZuUsbSim::UsbFixture fixture;
  std::string error;
  if (!ZuUsbSim::LoadFixture(fixturePath, fixture, error)) return Usage(error.c_str());

  // Declared before the device and therefore destroyed after it: the device's threads may write to
  // the sink until its destructor has joined them. Standard error is never put in here, so it is
  // not closed.
  std::unique_ptr<FILE, int (*)(FILE*)> log(nullptr, &std::fclose);
  if (!logPath.empty()) {
    log.reset(std::fopen(logPath.c_str(), "a"));
    if (!log) return Usage(("cannot write " + logPath).c_str());
  }
  FILE* const sink = log ? log.get() : stderr;
  ZuUsbSim::CUsbEmulator device(fixture, targets, [sink](const std::string& line) {
    std::fprintf(sink, "%s\n", line.c_str());
    std::fflush(sink);
  });
  // Plug checks the targets as well; doing it here first makes a bad target end with exit code 2
  // instead of 1.
  if (!device.CheckTargets(error)) return Usage(error.c_str());

  sigset_t signals;
  sigemptyset(&signals);
  for (int s : {SIGTERM, SIGINT, SIGUSR1, SIGUSR2, SIGHUP}) sigaddset(&signals, s);
  // Blocked before Plug starts threads, since threads inherit the mask. A thread with one of these
  // signals unblocked could take it with its default action, ending the process with the nodes
  // still in the tree.
  sigprocmask(SIG_BLOCK, &signals, nullptr);
  const int sigfd = signalfd(-1, &signals, SFD_CLOEXEC);
  if (sigfd < 0) return 1;
  // A peer that closes early then makes a send fail with an error that can be handled, instead of
  // killing the process.
  signal(SIGPIPE, SIG_IGN);

  if (!device.Plug(error)) {
    std::fprintf(stderr, "zu-usb: %s\n", error.c_str());
    // Plug can fail after some nodes were written, so they are taken out before exit.
    device.Remove();
    return 1;
  }
  std::printf("ready %zu\n", fixture.interfaces.size());
  std::fflush(stdout);

  bool stdinOpen = true;
  std::string line;
  for (bool running = true; running;) {
    pollfd fds[2] = {{sigfd, POLLIN, 0}, {STDIN_FILENO, static_cast<short>(stdinOpen ? POLLIN : 0), 0}};
    if (poll(fds, 2, -1) < 0) continue;
    std::string command;
    // Signals go before standard input when both are ready. One record is read per pass; others
    // stay queued in sigfd and wake the next poll.
    if (fds[0].revents & POLLIN) {
      signalfd_siginfo info{};
      if (read(sigfd, &info, sizeof info) != sizeof info) continue;
      // SIGTERM, SIGINT and SIGHUP all become quit, so they take the same orderly way out as the
      // typed command.
      command = info.ssi_signo == SIGUSR1 ? "unplug" : info.ssi_signo == SIGUSR2 ? "plug" : "quit";
    } else if (fds[1].revents) {
      char c = 0;
      // One byte per pass keeps unread input in the descriptor, where poll can see it; a buffered
      // reader could hold a complete line that poll knows nothing about. A partial line is kept in
      // line between passes.
      const ssize_t n = read(STDIN_FILENO, &c, 1);
      if (n <= 0) {
        stdinOpen = false;  // no more commands; signals still work
        continue;
      }
      if (c != '\n') {
        line += c;
        continue;
      }
      // The swap also empties line for the next command, as command is still empty here.
      command.swap(line);
    }
    if (command == "unplug") {
      device.Unplug();
      Say("unplugged");
    } else if (command == "plug") {
      // Plugging a device that is already plugged in succeeds and reports "plugged" again. A
      // failure is only printed and the loop goes on, so a later plug can try again.
      if (device.Plug(error))
        Say("plugged");
      else
        std::fprintf(stderr, "zu-usb: %s\n", error.c_str());
    } else if (command == "quit") {
      running = false;
    } else if (!command.empty()) {
      std::fprintf(stderr, "zu-usb: unknown command %s (unplug, plug, quit)\n", command.c_str());
    }
  }
  // Joins the device's threads and takes the nodes out of the tree while the log is still open.
  device.Remove();
  return 0;
}
