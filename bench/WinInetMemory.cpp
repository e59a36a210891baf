// Peak memory of an HTTPS body read through WinINet: 20 MB and 100 MB bodies from nginx over TLS on loopback
// (TlsBodyPeer.h), read in 4095-byte pieces as the HTTPS connection reads them. The two figures (peak_rss_MB of the
// reading child) should stay within 10 % of each other, the body being streamed, never held whole.
#include "bench/TlsBodyPeer.h"
#include "platform/base/Utf.h"
#include "platform/wininet/WinInet.h"

namespace {

bool ReadThroughWinInet(const zu::bench::TlsBodyPeer& peer, int mb) {
  HINTERNET session = InternetOpenW(u"Corvo", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
  HINTERNET connect = InternetConnectW(session, u"127.0.0.1", static_cast<INTERNET_PORT>(peer.port), nullptr,
                                       nullptr, INTERNET_SERVICE_HTTP, 0, 0);
  const std::u16string object = u"/" + zu::ToUtf16(std::to_string(mb)) + u".bin";
  HINTERNET request =
      HttpOpenRequestW(connect, u"GET", object.c_str(), nullptr, nullptr, nullptr, INTERNET_FLAG_SECURE, 1);
  if (!HttpSendRequestW(request, nullptr, 0, nullptr, 0)) return false;
  unsigned long long total = 0;
  char buffer[4096];
  for (;;) {
    INTERNET_BUFFERSA b = {};
    b.dwStructSize = sizeof b;
    b.lpvBuffer = buffer;
    b.dwBufferLength = sizeof buffer - 1;
    if (!InternetReadFileExA(request, &b, IRF_SYNC, 1)) return false;
    if (b.dwBufferLength == 0) break;
    total += b.dwBufferLength;
  }
  return total == static_cast<unsigned long long>(mb) * 1000 * 1000;
}

void BM_HttpsBodyPeakMemory(benchmark::State& state) { zu::bench::MeasureChildPeak(state, ReadThroughWinInet); }
BENCHMARK(BM_HttpsBodyPeakMemory)->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
