// Peak memory of an HTTPS body read through WinINet: 20 MB and 100 MB bodies from nginx over TLS on loopback, read
// in 4095-byte pieces as the HTTPS connection reads them. Each read runs in a child process of its own, so that the
// counter peak_rss_MB (the child's peak resident set) holds that read and nothing else; the two figures should
// stay within 10 % of each other, the body being streamed, never held whole.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "platform/base/Utf.h"
#include "platform/wininet/WinInet.h"
#include "platform/wininet/tests/TlsPeers.h"

namespace {

using namespace zu::wininet::test;

struct Peer {
  Peer() {
    certs.Make("signed", "IP:127.0.0.1", false);
    for (int mb : {20, 100}) {
      std::filesystem::path file = certs.Dir() / (std::to_string(mb) + ".bin");
      std::ofstream(file).close();
      std::filesystem::resize_file(file, static_cast<uintmax_t>(mb) * 1000 * 1000);
    }
    port = FreePort();
    nginx = std::make_unique<ZuIOStack::peers::Nginx>(
        "server {\n listen 127.0.0.1:" + std::to_string(port) + " ssl;\n ssl_certificate " +
        certs.Path("signed.crt") + ";\n ssl_certificate_key " + certs.Path("signed.key") + ";\n root " +
        certs.Dir().string() + ";\n}\n");
  }
  Certificates certs;
  int port = 0;
  std::unique_ptr<ZuIOStack::peers::Nginx> nginx;
};

Peer& ThePeer() {
  static Peer* peer = new Peer;  // stopped with the process
  return *peer;
}

// The child: reads the whole body and exits 0 when it had the expected size.
[[noreturn]] void ReadInChild(const Peer& peer, int mb) {
  setenv("ZU_WININET_CA_FILE", peer.certs.Path("ca.crt").c_str(), 1);
  HINTERNET session = InternetOpenW(u"Corvo", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
  HINTERNET connect = InternetConnectW(session, u"127.0.0.1", static_cast<INTERNET_PORT>(peer.port), nullptr,
                                       nullptr, INTERNET_SERVICE_HTTP, 0, 0);
  const std::u16string object = u"/" + zu::ToUtf16(std::to_string(mb)) + u".bin";
  HINTERNET request =
      HttpOpenRequestW(connect, u"GET", object.c_str(), nullptr, nullptr, nullptr, INTERNET_FLAG_SECURE, 1);
  if (!HttpSendRequestW(request, nullptr, 0, nullptr, 0)) _exit(3);
  unsigned long long total = 0;
  char buffer[4096];
  for (;;) {
    INTERNET_BUFFERSA b = {};
    b.dwStructSize = sizeof b;
    b.lpvBuffer = buffer;
    b.dwBufferLength = sizeof buffer - 1;
    if (!InternetReadFileExA(request, &b, IRF_SYNC, 1)) _exit(4);
    if (b.dwBufferLength == 0) break;
    total += b.dwBufferLength;
  }
  _exit(total == static_cast<unsigned long long>(mb) * 1000 * 1000 ? 0 : 5);
}

void BM_HttpsBodyPeakMemory(benchmark::State& state) {
  Peer& peer = ThePeer();
  if (!peer.nginx->Running()) {
    state.SkipWithError("nginx did not start");
    return;
  }
  const int mb = static_cast<int>(state.range(0));
  double peakMB = 0;
  for (auto _ : state) {
    const pid_t pid = fork();
    if (pid == 0) ReadInChild(peer, mb);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("the read failed");
      return;
    }
    peakMB = static_cast<double>(usage.ru_maxrss) / 1024.0;
  }
  state.counters["peak_rss_MB"] = peakMB;
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(mb) * 1000 * 1000);
}
BENCHMARK(BM_HttpsBodyPeakMemory)->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
