// Peak memory of an HTTPS body read through the buffered transaction: 20 MB and 100 MB bodies from nginx over TLS
// on loopback, taken by the reader in 5,000,000-byte records over the HTTPS connection, as the fax service reads a
// large resource. Each read runs in a child process of its own whose peak resident set is reset at its start
// (/proc/self/clear_refs; a child otherwise inherits its parent's peak), so that the counter peak_rss_MB holds that
// read and nothing else; the two figures should stay within 10 % of each other, the body being passed on record by
// record, never held whole.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <memory>

#include "deviceio/httpclient/BufferedHTTPTransaction.h"
#include "deviceio/iofactory/IOFactory.h"
#include "platform/base/Utf.h"
#include "platform/wininet/tests/TlsPeers.h"

namespace {

using namespace zu::wininet::test;
using namespace ZuIOStack;

constexpr DWORD kRecordSize = 5000000;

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

// The peak resident set of this process in kB (VmHWM).
long PeakKb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return -1;
}

// The child: reads the whole body record by record, writes its peak in kB to `out` and exits 0 when it had the
// expected size.
[[noreturn]] void ReadInChild(const Peer& peer, int mb, int out) {
  std::ofstream("/proc/self/clear_refs") << "5";
  const std::string root = (peer.certs.Dir() / ("root-" + std::to_string(getpid()))).string();
  setenv("ZU_ROOT", root.c_str(), 1);
  setenv("ZU_WININET_CA_FILE", peer.certs.Path("ca.crt").c_str(), 1);
  IDeviceConnection* pConnection = CreateNetworkConnection(true);
  if (!pConnection || FAILED(pConnection->Initialize(
                          zu::ToUtf16("127.0.0.1:" + std::to_string(peer.port)).c_str(), false)))
    _exit(3);
  pConnection->AddRef();
  unsigned long long total = 0;
  {
    CBufferedHTTPTransaction transaction;
    if (transaction.Initialize(pConnection, kRecordSize) != 0) _exit(3);
    CHTTPNavigateParams params;
    const std::u16string uri = u"/" + zu::ToUtf16(std::to_string(mb)) + u".bin";
    params.SetURI(uri.c_str());
    if (transaction.StartTransaction(&params) != 0) _exit(4);
    CContentBufferManager freer;
    for (;;) {
      SContentBuffer record;
      const HRESULT hr = transaction.GetChunk(&record);
      if (hr == 0) total += record.ulUsed;
      freer.FreeContentBuffer(&record);
      if (hr == 1) break;
      if (hr != 0) _exit(5);
    }
  }
  pConnection->Dispose();
  std::filesystem::remove_all(root);
  const long peak = PeakKb();
  if (write(out, &peak, sizeof peak) != sizeof peak) _exit(7);
  _exit(total == static_cast<unsigned long long>(mb) * 1000 * 1000 ? 0 : 6);
}

void BM_BufferedHttpsBodyPeakMemory(benchmark::State& state) {
  Peer& peer = ThePeer();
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
    if (pid == 0) ReadInChild(peer, mb, fds[1]);
    close(fds[1]);
    long peakKb = -1;
    const bool reported = read(fds[0], &peakKb, sizeof peakKb) == sizeof peakKb;
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!reported || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError(("the read failed, exit " + std::to_string(WEXITSTATUS(status))).c_str());
      return;
    }
    peakMB = static_cast<double>(peakKb) / 1024.0;
  }
  state.counters["peak_rss_MB"] = peakMB;
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(mb) * 1000 * 1000);
}
BENCHMARK(BM_BufferedHttpsBodyPeakMemory)
    ->Arg(20)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
