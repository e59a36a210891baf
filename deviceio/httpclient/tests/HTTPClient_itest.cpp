// The client over real sockets against python3 servers that answer with one fault each.
#include "deviceio/httpclient/HTTPClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "deviceio/testing/ExceptionPath.h"
#include "platform/base/Utf.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/Time.h"
#include "platform/testing/Peers.h"

namespace {

using namespace ZuIOStack;

struct Result {
  HRESULT hr;
  DWORD status;
  std::string body;
};

// One complete request with a client of its own. The connection's reference is given up as soon as
// the client exists, and the content is copied out before the client is disposed of.
Result Get(int port, DWORD readTimeout = 30000, DWORD flags = 0) {
  IDeviceConnection* pConnection = CreateNewConnection(false, zu::ToUtf16("127.0.0.1:" + std::to_string(port)));
  EXPECT_NE(pConnection, nullptr);
  // An ASSERT cannot be used in a function that returns a value, so the null case is reported
  // above and left here.
  if (!pConnection) return {E_FAIL, 0, {}};
  pConnection->SetReadTimeout(readTimeout);
  auto* pClient = static_cast<CHTTPClient*>(CHTTPClientFactory::CreateHTTPClient(pConnection));
  pConnection->Dispose();
  CHTTPNavigateParams params;
  params.SetURI(u"/r");
  params.SetFlags(flags);
  // Braced initialisers are evaluated from left to right, so the status code is read after
  // Navigate has finished.
  Result r{pClient->Navigate(&params, nullptr), pClient->GetStatusCode(), {}};
  if (const unsigned char* p = pClient->GetContent())
    r.body.assign(reinterpret_cast<const char*>(p), pClient->GetContentBufferUsed());
  pClient->Dispose();
  return r;
}

// The status shows how far a failed request came: 0 when the header was never accepted, 200 when
// the header was good and the chunked body broke off.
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
    // After a failure the content is left unchecked.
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
  // The margin of 200 ms is measured on the virtual clock and shows that the time-out is waited
  // for once and not once more in a retry.
  EXPECT_LE(elapsed, 2200u);
}

// Creating the connection does not connect yet, so Get obtains one and the refusal comes back from
// Navigate.
TEST(HTTPClientPeers, RefusedConnection) {
  const int port = peers::FreePort();
  ASSERT_NE(port, 0);
  EXPECT_EQ(Get(port).hr, Error_OpenFailed);
}

}  // namespace

namespace {

using namespace ZuIOStack;

// A file that does not exist reads as an empty string, so a peer that captured nothing counts as
// zero requests.
std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Counts each "GET " in the capture, so it suits requests that do not contain that text anywhere
// else.
size_t Requests(const std::string& captured) {
  size_t n = 0;
  for (size_t at = captured.find("GET "); at != std::string::npos; at = captured.find("GET ", at + 1)) ++n;
  return n;
}

// A redirection the device writes to split the next request, or to another scheme, is not followed: the device
// sees one request. An http location is followed.
TEST(HTTPClientPeers, HostileRedirectionsOverASocket) {
  const struct {
    // {port} goes to the peer as written, because the port is not known until the peer runs.
    const char* location;
    HRESULT hr;
    size_t requests;
  } cases[] = {
      {"http://127.0.0.1:{port}/b\nX-Injected: 1", Error_NoLocation, 1},
      {"http://127.0.0.1:{port}/b\rX-Injected: 1", Error_NoLocation, 1},
      {"http://127.0.0.1:{port}/b X-Injected: 1", Error_NoLocation, 1},
      {"http://127.0.0.1:{port}/b\x01", Error_NoLocation, 1},
      {"ftp://127.0.0.1:{port}/ok", Error_NoLocation, 1},
      {"gopher://127.0.0.1:{port}/ok", Error_NoLocation, 1},
      {"http://127.0.0.1:{port}/ok", 0, 2},
  };
  peers::TempDir dir;
  for (const auto& c : cases) {
    const std::string capture = (dir.path / "capture").string();
    // The rows share one file name, so the previous row's requests must be gone before the next
    // peer starts.
    std::filesystem::remove(capture);
    peers::PythonPeer peer(ZU_HTTP_PEERS, "redirect", {"--capture", capture, "--header", c.location});
    IDeviceConnection* pConnection = CreateNewConnection(false, zu::ToUtf16("127.0.0.1:" + std::to_string(peer.Port())));
    ASSERT_NE(pConnection, nullptr);
    auto* pClient = static_cast<CHTTPClient*>(CHTTPClientFactory::CreateHTTPClient(pConnection));
    pConnection->Dispose();
    EXPECT_EQ(pClient->Navigate(u"/a", kHttpGet, nullptr), c.hr) << c.location;
    const std::string captured = FileText(capture);
    EXPECT_EQ(Requests(captured), c.requests) << c.location << "\n" << captured;
    // Holds for the last row as well: the text after the line break or space must not reach the
    // device in any form.
    EXPECT_EQ(captured.find("X-Injected"), std::string::npos) << captured;
    pClient->Dispose();
  }
}

// A device that ends every connection after its answer: each next request goes out on a renewed connection to
// the same port.
TEST(HTTPClientPeers, AClosingDeviceIsReachedAgainOnItsPortOverASocket) {
  peers::TempDir dir;
  const std::string capture = (dir.path / "capture").string();
  peers::PythonPeer peer(ZU_HTTP_PEERS, "closing", {"--capture", capture});
  IDeviceConnection* pConnection = CreateNewConnection(false, zu::ToUtf16("127.0.0.1:" + std::to_string(peer.Port())));
  ASSERT_NE(pConnection, nullptr);
  auto* pClient = static_cast<CHTTPClient*>(CHTTPClientFactory::CreateHTTPClient(pConnection));
  pConnection->Dispose();
  for (int i = 0; i < 3; ++i) {
    // Kept for comparing addresses and not used to reach the object, which may be gone after the
    // Navigate.
    IDeviceConnection* pBefore = pClient->GetDeviceConnection();
    ASSERT_EQ(pClient->Navigate(u"/a", kHttpGet, nullptr), 0) << i;
    EXPECT_EQ(pClient->GetStatusCode(), 200u) << i;
    // The connection differs after the first round already, so it is renewed by the time Navigate
    // returns and not at the start of the next request.
    EXPECT_NE(pClient->GetDeviceConnection(), pBefore) << i;
    EXPECT_EQ(zu::ToUtf8(pClient->GetDeviceConnection()->GetPort()), std::to_string(peer.Port())) << i;
  }
  // All three connections reached the same peer, which wrote them to a single capture.
  EXPECT_EQ(Requests(FileText(capture)), 3u);
  pClient->Dispose();
}

// A device that sends one byte every 1.5 s holds a request with a read time-out of 2 s no longer than the
// time-out allows: the header must come whole within it, the body at a KiB per time-out.
TEST(HTTPClientPeers, ATricklingDeviceTimesOutOverASocket) {
  for (const char* mode : {"trickleheader", "tricklebody"}) {
    // 1.5 s is shorter than the read time-out of 2 s. A limit that began anew with each byte would
    // not run out, so the test fails unless the time is counted over the whole header or a stretch
    // of the body.
    peers::PythonPeer peer(ZU_HTTP_PEERS, mode, {"--interval", "1.5"});
    // There is no virtual clock in this test, so each mode takes at least two real seconds.
    const DWORD start = GetTickCount();
    const Result r = Get(peer.Port(), 2000, kNavigateNoDrain);
    const DWORD elapsed = GetTickCount() - start;
    EXPECT_EQ(r.hr, Error_IO_Read_Fail) << mode;
    EXPECT_GE(elapsed, 2000u) << mode;
    EXPECT_LT(elapsed, 6000u) << mode << ": a byte every 1.5 s of a 3 KiB body would take 77 minutes";
  }
}

// A 256 MiB body stops at the client's cap as it arrives, whatever its framing.
TEST(HTTPClientPeers, A256MiBBodyStopsAtTheCapOverASocket) {
  // With a length the size is announced in the header. With chunks, or a body that ends at the
  // close, the total is unknown beforehand, so the cap has to be applied to the bytes as they are
  // counted.
  for (const char* framing : {"length", "chunked", "close"}) {
    peers::PythonPeer peer(ZU_HTTP_PEERS, "flood", {"--size", std::to_string(256 << 20), "--framing", framing});
    IDeviceConnection* pConnection = CreateNewConnection(false, zu::ToUtf16("127.0.0.1:" + std::to_string(peer.Port())));
    ASSERT_NE(pConnection, nullptr);
    auto* pClient = static_cast<CHTTPClient*>(CHTTPClientFactory::CreateHTTPClient(pConnection));
    pConnection->Dispose();
    EXPECT_EQ(pClient->Navigate(u"/big", kHttpGet, nullptr), Error_BufferSize) << framing;
    // The content already stored must not have grown past the cap before the error was returned.
    EXPECT_LE(pClient->GetContentBufferUsed(), kDefaultMaxContentLength) << framing;
    pClient->Dispose();
  }
}

// An exception from a content callback reaches the caller; the session is closed and a second client on the
// same connection completes its request.
TEST(HTTPClientPeers, AnExceptionClosesTheSessionOverASocket) {
  peers::PythonPeer peer(ZU_HTTP_PEERS, "capture");
  IDeviceConnection* pConnection = CreateNewConnection(false, zu::ToUtf16("127.0.0.1:" + std::to_string(peer.Port())));
  ASSERT_NE(pConnection, nullptr);
  auto* pFirst = static_cast<CHTTPClient*>(CHTTPClientFactory::CreateHTTPClient(pConnection));
  // Both clients exist before the exception, so the second one shows that the shared connection
  // itself was left usable and not merely that a new client can start over.
  auto* pSecond = static_cast<CHTTPClient*>(CHTTPClientFactory::CreateHTTPClient(pConnection));
  ZuIOStack::testing::ExpectTheCallbacksExceptionClosesTheSession(pFirst, pConnection);
  ZuIOStack::testing::ExpectAnotherClientCompletes(pSecond);
  pSecond->Dispose();
  pFirst->Dispose();
  // The test keeps its reference to the end, since the helper looks at the connection after the
  // first client has failed.
  pConnection->Dispose();
}

}  // namespace
