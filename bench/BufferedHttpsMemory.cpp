// Peak memory of an HTTPS body read through the buffered transaction: 20 MB and 100 MB bodies from nginx over TLS
// on loopback (TlsBodyPeer.h), taken by the reader in 5,000,000-byte records over the HTTPS connection, as the fax
// service reads a large resource. The two figures (peak_rss_MB of the reading child) should stay within 10 % of
// each other, the body being passed on record by record, never held whole.
#include "bench/TlsBodyPeer.h"
#include "deviceio/httpclient/BufferedHTTPTransaction.h"
#include "deviceio/iofactory/IOFactory.h"
#include "platform/base/Utf.h"

namespace {

using namespace ZuIOStack;

constexpr DWORD kRecordSize = 5000000;

bool ReadThroughTransaction(const zu::bench::TlsBodyPeer& peer, int mb) {
  IDeviceConnection* pConnection = CreateNetworkConnection(true);
  if (!pConnection ||
      FAILED(pConnection->Initialize(zu::ToUtf16("127.0.0.1:" + std::to_string(peer.port)).c_str(), false)))
    return false;
  pConnection->AddRef();
  unsigned long long total = 0;
  bool ended = false;
  {
    CBufferedHTTPTransaction transaction;
    CHTTPNavigateParams params;
    const std::u16string uri = u"/" + zu::ToUtf16(std::to_string(mb)) + u".bin";
    params.SetURI(uri.c_str());
    if (transaction.Initialize(pConnection, kRecordSize) == 0 && transaction.StartTransaction(&params) == 0) {
      CContentBufferManager freer;
      for (;;) {
        SContentBuffer record;
        const HRESULT hr = transaction.GetChunk(&record);
        if (hr == 0) total += record.ulUsed;
        freer.FreeContentBuffer(&record);
        if (hr != 0) {
          ended = hr == 1;
          break;
        }
      }
    }
  }
  pConnection->Dispose();
  return ended && total == static_cast<unsigned long long>(mb) * 1000 * 1000;
}

void BM_BufferedHttpsBodyPeakMemory(benchmark::State& state) {
  zu::bench::MeasureChildPeak(state, ReadThroughTransaction);
}
BENCHMARK(BM_BufferedHttpsBodyPeakMemory)
    ->Arg(20)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
