// zu-http against hostile devices: header values that would forge output lines, and a 256 MiB body, whose cost
// is measured as the tool's peak resident memory.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing/TlsPeers.h"

namespace {

using ZuIOStack::peers::Output;
using ZuIOStack::peers::PythonPeer;
using ZuIOStack::peers::Spawn;

struct Measured {
  Output out;
  long maxRssKiB = 0;
};

// Runs the tool to its end: exit code, stdout and its peak resident memory.
Measured Tool(std::vector<std::string> args) {
  args.insert(args.begin(), ZU_HTTP_TOOL);
  int fd = -1;
  const pid_t pid = Spawn(args, &fd);
  Measured m;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) m.out.text.append(buffer, static_cast<size_t>(n));
  close(fd);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  m.out.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  m.maxRssKiB = usage.ru_maxrss;
  return m;
}

TEST(ZuHttpHostile, HeaderValuesArePrintedWithControlCharactersEscaped) {
  PythonPeer peer(ZU_HTTP_PEERS, "redirect", {"--header", "/b\nstatus: 999\rhresult: 0\x01\\x"});
  const Measured m = Tool({"GET", "127.0.0.1:" + std::to_string(peer.Port()), "/a"});
  EXPECT_EQ(m.out.exitCode, 1) << m.out.text;
  EXPECT_NE(m.out.text.find("header: Location: /b\\nstatus: 999\\rhresult: 0\\x01\\\\x\n"), std::string::npos)
      << m.out.text;
  EXPECT_EQ(m.out.text.find("\nstatus: 999"), std::string::npos) << m.out.text;
  EXPECT_NE(m.out.text.find("hresult: 0x83E8F5F6\n"), std::string::npos) << m.out.text;
}

// A 256 MiB body stops at the 64 MiB cap as it arrives: the tool stays far below the 400 MB that holding it
// whole cost.
TEST(ZuHttpHostile, A256MiBBodyCostsLittleMemory) {
  zu::wininet::test::Certificates certs;
  certs.Make("self", "IP:127.0.0.1", true);
  for (const bool secure : {false, true}) {
    for (const char* framing : {"length", "chunked", "close"}) {
      std::vector<std::string> extra = {"--size", std::to_string(256 << 20), "--framing", framing};
      if (secure) extra.insert(extra.end(), {"--tls", certs.Path("self.crt"), certs.Path("self.key")});
      PythonPeer peer(ZU_HTTP_PEERS, "flood", extra);
      std::vector<std::string> args;
      if (secure) args = {"--secure", "--accept-cert"};
      args.insert(args.end(), {"GET", "127.0.0.1:" + std::to_string(peer.Port()), "/big"});
      const Measured m = Tool(args);
      const std::string name = std::string(secure ? "https " : "http ") + framing;
      EXPECT_EQ(m.out.exitCode, 1) << name << "\n" << m.out.text;
      EXPECT_NE(m.out.text.find(secure ? "hresult: 0x83E8F5FF" : "hresult: 0x83E8F5F5"), std::string::npos)
          << name << "\n" << m.out.text;
      EXPECT_LT(m.maxRssKiB, 200 * 1024) << name << ": peak " << m.maxRssKiB / 1024 << " MiB";
    }
  }
}

}  // namespace
