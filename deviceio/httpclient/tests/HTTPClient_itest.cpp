// The client over real sockets against python3 servers that answer with one fault each.
#include "deviceio/httpclient/HTTPClient.h"

#include <gtest/gtest.h>

#include <string>

#include "deviceio/httpclient/tests/Peers.h"
#include "platform/base/Utf.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/Time.h"

namespace {

using namespace ZuIOStack;

struct Result {
  HRESULT hr;
  DWORD status;
  std::string body;
};

Result Get(int port, DWORD readTimeout = 30000, DWORD flags = 0) {
  IDeviceConnection* pConnection = CreateNewConnection(false, zu::ToUtf16("127.0.0.1:" + std::to_string(port)));
  EXPECT_NE(pConnection, nullptr);
  if (!pConnection) return {E_FAIL, 0, {}};
  pConnection->SetReadTimeout(readTimeout);
  auto* pClient = static_cast<CHTTPClient*>(CHTTPClientFactory::CreateHTTPClient(pConnection));
  pConnection->Dispose();
  CHTTPNavigateParams params;
  params.SetURI(u"/r");
  params.SetFlags(flags);
  Result r{pClient->Navigate(&params, nullptr), pClient->GetStatusCode(), {}};
  if (const unsigned char* p = pClient->GetContent())
    r.body.assign(reinterpret_cast<const char*>(p), pClient->GetContentBufferUsed());
  pClient->Dispose();
  return r;
}

TEST(HTTPClientPeers, FaultyServers) {
  const struct {
    const char* mode;
    HRESULT hr;
    DWORD status;
    const char* body;
  } cases[] = {
      {"continue", 0, 200, "body"},
      {"extra", 0, 200, "ok"},
      {"longheader", Error_IO_Read_Fail, 0, ""},
      {"status599", Error_IO_Read_Fail, 0, ""},
      {"lowercase", 0, 200, "okmore"},
      {"longchunkline", Error_Fail, 200, ""},
      {"ninedigit", Error_Fail, 200, ""},
      {"nocontent", 0, 204, ""},
  };
  for (const auto& c : cases) {
    peers::PythonPeer peer(ZU_HTTP_PEERS, c.mode);
    const Result r = Get(peer.Port());
    EXPECT_EQ(r.hr, c.hr) << c.mode;
    EXPECT_EQ(r.status, c.status) << c.mode;
    if (SUCCEEDED(c.hr)) {
      EXPECT_EQ(r.body, c.body) << c.mode;
    }
  }
}

TEST(HTTPClientPeers, SilenceEndsAfterTheReadTimeout) {
  peers::PythonPeer peer(ZU_HTTP_PEERS, "silent");
  zu::VirtualClock clock;
  const DWORD start = GetTickCount();
  const Result r = Get(peer.Port(), 2000, kNavigateNoDrain);
  const DWORD elapsed = GetTickCount() - start;
  EXPECT_EQ(r.hr, Error_IO_Read_Fail);
  EXPECT_GE(elapsed, 2000u);
  EXPECT_LE(elapsed, 2200u);
}

TEST(HTTPClientPeers, RefusedConnection) {
  const int port = peers::FreePort();
  ASSERT_NE(port, 0);
  EXPECT_EQ(Get(port).hr, Error_OpenFailed);
}

}  // namespace
