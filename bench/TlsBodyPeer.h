#pragma once
// What the HTTPS memory benchmarks share: nginx over TLS on loopback serving a 20 MB and a 100 MB body, and the
// peak resident set of one read run in a child process of its own. The child's peak is reset when it starts
// (/proc/self/clear_refs: a child otherwise inherits its parent's peak), so that the figure holds that read alone.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "platform/testing/TlsPeers.h"

namespace zu::bench {

struct TlsBodyPeer {
  TlsBodyPeer() {
    certs.Make("signed", "IP:127.0.0.1", false);
    for (int mb : {20, 100}) {
      std::filesystem::path file = certs.Dir() / (std::to_string(mb) + ".bin");
      std::ofstream(file).close();
      std::filesystem::resize_file(file, static_cast<uintmax_t>(mb) * 1000 * 1000);
    }
    port = zu::wininet::test::FreePort();
    nginx = std::make_unique<ZuIOStack::peers::Nginx>(
        "server {\n listen 127.0.0.1:" + std::to_string(port) + " ssl;\n ssl_certificate " +
        certs.Path("signed.crt") + ";\n ssl_certificate_key " + certs.Path("signed.key") + ";\n root " +
        certs.Dir().string() + ";\n}\n");
  }
  zu::wininet::test::Certificates certs;
  int port = 0;
  std::unique_ptr<ZuIOStack::peers::Nginx> nginx;
};

inline TlsBodyPeer& ThePeer() {
  static TlsBodyPeer* peer = new TlsBodyPeer;  // stopped with the process
  return *peer;
}

inline long PeakKb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return -1;
}

// Runs read(mb) in a child with a root of its own and the peer's CA file; read returns whether it had every byte.
// Sets the counter peak_rss_MB, or skips with an error when the read failed.
inline void MeasureChildPeak(benchmark::State& state, const std::function<bool(const TlsBodyPeer&, int)>& read) {
  TlsBodyPeer& peer = ThePeer();
  if (!peer.nginx->Running()) {
    state.SkipWithError("nginx did not start");
    return;
  }
  const int mb = static_cast<int>(state.range(0));
  double peakMB = 0;
  for (auto _ : state) {
    int fds[2];
    if (pipe(fds) != 0) {
      state.SkipWithError("pipe");
      return;
    }
    const pid_t pid = fork();
    if (pid == 0) {
      std::ofstream("/proc/self/clear_refs") << "5";
      const std::string root = (peer.certs.Dir() / ("root-" + std::to_string(getpid()))).string();
      setenv("ZU_ROOT", root.c_str(), 1);
      setenv("ZU_WININET_CA_FILE", peer.certs.Path("ca.crt").c_str(), 1);
      const bool whole = read(peer, mb);
      std::filesystem::remove_all(root);
      const long peak = PeakKb();
      _exit(whole && write(fds[1], &peak, sizeof peak) == sizeof peak ? 0 : 3);
    }
    close(fds[1]);
    long peakKb = -1;
    const bool reported = ::read(fds[0], &peakKb, sizeof peakKb) == sizeof peakKb;
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!reported || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("the read failed");
      return;
    }
    peakMB = static_cast<double>(peakKb) / 1024.0;
  }
  state.counters["peak_rss_MB"] = peakMB;
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(mb) * 1000 * 1000);
}

}  // namespace zu::bench
