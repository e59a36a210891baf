// The buffered transaction against python3 servers: long bodies in chunks, short and empty ones, a refused
// connection, and a transaction destroyed while the device is silent.
#include "deviceio/httpclient/BufferedHTTPTransaction.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "foundation/utils/MD5.h"
#include "platform/base/Utf.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/Time.h"
#include "platform/testing/Peers.h"

namespace {

namespace fs = std::filesystem;
using ZuIOStack::peers::TempDir;
using namespace ZuIOStack;

// The caller owns the returned reference and disposes of it once a transaction has been
// initialised with the connection. The result may be null, and then no time-out is set.
IDeviceConnection* Connection(int port, DWORD readTimeout = 30000) {
  IDeviceConnection* p = CreateNewConnection(false, zu::ToUtf16("127.0.0.1:" + std::to_string(port)));
  if (p) p->SetReadTimeout(readTimeout);
  return p;
}

std::string Md5(const std::string& s) {
  ZuUtils::MD5 md5;
  md5.Update(reinterpret_cast<const BYTE*>(s.data()), static_cast<UINT>(s.size()));
  md5.Finalize();
  return md5.HexDigestA();
}

struct Received {
  // Starts as a failure, so a ReadAll that runs out of rounds is not mistaken for the regular end,
  // which is 1.
  HRESULT end = E_FAIL;
  std::vector<DWORD> sizes;
  std::string body;
};

// Chunks until the end or a failure; every record is freed by the reader.
Received ReadAll(CBufferedHTTPTransaction& t) {
  Received r;
  CContentBufferManager freer;
  for (int guard = 0; guard < 100000; ++guard) {
    SContentBuffer chunk;
    const HRESULT hr = t.GetChunk(&chunk);
    // 0 means a chunk was delivered. Anything else ends the loop, both the regular end and a
    // failure, and the record is freed on that path as well.
    if (hr != 0) {
      r.end = hr;
      freer.FreeContentBuffer(&chunk);
      break;
    }
    r.sizes.push_back(chunk.ulUsed);
    // An empty body still delivers one record, which may have no buffer.
    if (chunk.pBuffer) r.body.append(reinterpret_cast<const char*>(chunk.pBuffer), chunk.ulUsed);
    freer.FreeContentBuffer(&chunk);
  }
  return r;
}


// 12,000,000 bytes in chunks of at most 5,000,000 need at least three records, the ten bytes fit
// in one, and the empty body still gives a record before the end.
TEST(BufferedHTTPTransaction, BodiesArriveWholeInOrder) {
  const struct {
    const char* name;
    size_t size;
    DWORD chunk;
  } cases[] = {
      {"two and a half chunks", 12000000, 5000000},
      {"ten bytes", 10, 5000000},
      {"empty", 0, 5000000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path bodyFile = dir.path / "body.bin";
    peers::PythonPeer peer(ZU_HTTP_PEERS, "body", {"--size", std::to_string(c.size), "--capture", bodyFile.string()});
    std::ifstream in(bodyFile, std::ios::binary);
    const std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The peer's copy of the body is the reference, so the test stops here if that file is not
    // complete.
    ASSERT_EQ(expected.size(), c.size);
    IDeviceConnection* pConnection = Connection(peer.Port());
    ASSERT_NE(pConnection, nullptr);
    CBufferedHTTPTransaction t;
    ASSERT_EQ(t.Initialize(pConnection, c.chunk), 0);
    // The test gives up its reference before the start; the transaction goes on using the
    // connection.
    pConnection->Dispose();
    CHTTPNavigateParams params;
    params.SetURI(u"/page");
    ASSERT_EQ(t.StartTransaction(&params), 0);
    const Received r = ReadAll(t);
    EXPECT_EQ(r.end, 1);
    ASSERT_FALSE(r.sizes.empty()) << "0 comes before the end, also with an empty record";
    for (DWORD s : r.sizes) EXPECT_LE(s, c.chunk);
    EXPECT_EQ(r.body.size(), c.size);
    // Digests are compared so that a mismatch prints two short strings and not megabytes of body.
    EXPECT_EQ(Md5(r.body), Md5(expected));
    EXPECT_EQ(t.GetStatusCode(), 200u);
    EXPECT_EQ(t.GetHTTPClientResult(), 0);
    EXPECT_TRUE(t.IsTransactionFinished());
    EXPECT_EQ(t.GetChunk(nullptr), E_FAIL);
  }
}

// StartTransaction still succeeds, because connecting is the worker's job. The failure comes out
// at the first GetChunk and stays readable through GetHTTPClientResult.
TEST(BufferedHTTPTransaction, ARefusedConnectionIsTheClientsFailure) {
  const int port = peers::FreePort();
  ASSERT_NE(port, 0);
  IDeviceConnection* pConnection = Connection(port);
  CBufferedHTTPTransaction t;
  ASSERT_EQ(t.Initialize(pConnection, 1000), 0);
  pConnection->Dispose();
  CHTTPNavigateParams params;
  params.SetURI(u"/page");
  ASSERT_EQ(t.StartTransaction(&params), 0);
  SContentBuffer chunk;
  EXPECT_EQ(t.GetChunk(&chunk), Error_OpenFailed);
  EXPECT_EQ(t.GetHTTPClientResult(), Error_OpenFailed);
}

// Calls out of order or with missing arguments return E_FAIL and leave the object usable: after
// two refused calls to Initialize the third one succeeds.
TEST(BufferedHTTPTransaction, InvalidUse) {
  CBufferedHTTPTransaction t;
  EXPECT_EQ(t.Initialize(nullptr, 10), E_FAIL);
  CHTTPNavigateParams params;
  EXPECT_EQ(t.StartTransaction(&params), E_FAIL) << "not initialised";
  SContentBuffer chunk;
  EXPECT_EQ(t.GetChunk(&chunk), E_FAIL) << "not started";
  EXPECT_FALSE(t.IsTransactionFinished());
  // No server is needed on this port, since no transaction gets as far as connecting.
  IDeviceConnection* pConnection = Connection(1);
  EXPECT_EQ(t.Initialize(pConnection, 0), E_FAIL);
  EXPECT_EQ(t.Initialize(pConnection, 10), 0);
  EXPECT_EQ(t.StartTransaction(nullptr), E_FAIL);
  pConnection->Dispose();
}

TEST(BufferedHTTPTransaction, DestroyedWhileTheDeviceIsSilent) {
  peers::PythonPeer peer(ZU_HTTP_PEERS, "silent");
  zu::VirtualClock clock;
  DWORD elapsed = 0;
  // Declared outside the block so that it outlives the transaction, whose worker may still be
  // using it.
  CHTTPNavigateParams params;
  params.SetURI(u"/page");
  params.SetFlags(kNavigateNoDrain);
  {
    // 2,000,000 ms is more than half an hour, so a destructor that waited for the read to time out
    // would go far past the upper bound below.
    IDeviceConnection* pConnection = Connection(peer.Port(), 2000000);
    ASSERT_NE(pConnection, nullptr);
    auto t = std::make_unique<CBufferedHTTPTransaction>();
    ASSERT_EQ(t->Initialize(pConnection, 1000), 0);
    pConnection->Dispose();
    const DWORD start = GetTickCount();
    ASSERT_EQ(t->StartTransaction(&params), 0);
    // The worker connects, sends and waits to read; while its read is in flight the virtual clock follows the
    // real one.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_FALSE(t->IsTransactionFinished());
    // The destructor has to run inside the measured span, which is why the transaction is held by
    // a pointer and reset by hand.
    t.reset();
    elapsed = GetTickCount() - start;
  }
  // The worker sees the stop at the end of its read wait interval, not at the read's time-out.
  EXPECT_GE(elapsed, 1000u);
  EXPECT_LE(elapsed, 3000u) << "about one read wait interval";
}

}  // namespace
