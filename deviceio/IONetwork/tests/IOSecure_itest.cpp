// The HTTPS connection under the HTTP client, against nginx and openssl s_server over TLS on loopback.
#include "deviceio/IONetwork/IOSecure.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "deviceio/httpclient/HTTPClient.h"
#include "deviceio/iocommon/ConnectionMaker.h"
#include "deviceio/testing/ExceptionPath.h"
#include "platform/base/Utf.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/Time.h"
#include "platform/testing/TlsPeers.h"

using namespace ZuIOStack;
using namespace zu::wininet::test;

namespace {

std::string Text(LPCWSTR p) { return p ? zu::ToUtf8(p) : std::string("(null)"); }

// Port 443 replaces a missing port and also 80 and 8088, while 8443 is kept. The port is settled
// in Initialize, so no server is needed to check it.
TEST(IOSecure, PortRuleAndOpenCloseCount) {
  struct Case {
    const char16_t* address;
    HRESULT hr;
    const char* port;
  } cases[] = {
      {u"127.0.0.9", 0, "443"},          {u"127.0.0.9:8088", 0, "443"}, {u"127.0.0.9:80", 0, "443"},
      {u"127.0.0.9:8443", 0, "8443"},    {u"[::1]:80", 0, "443"},       {u"", IOError_Fail, "(null)"},
  };
  for (const Case& c : cases) {
    CIOSecureNetwork connection;
    EXPECT_EQ(connection.Initialize(c.address), c.hr) << Text(c.address);
    EXPECT_EQ(Text(connection.GetPort()), c.port) << Text(c.address);
    EXPECT_TRUE(connection.IsHTTPCapable());
    EXPECT_EQ(connection.GetConnectionType(), kConnectionTypeNetwork);
  }
  // Initialize stores the port as text and accepts both; the range is found out only in Open.
  // 65536 is one above the largest port, and the other does not fit even in 64 bits, so it also
  // checks that the conversion cannot wrap round to a valid port.
  for (const char16_t* bad : {u"127.0.0.9:65536", u"127.0.0.9:99999999999999999999"}) {
    CIOSecureNetwork connection;
    ASSERT_EQ(connection.Initialize(bad), 0);
    EXPECT_EQ(connection.Open(nullptr), IOError_Fail) << Text(bad);
    EXPECT_FALSE(connection.IsOpen());
  }
  CIOSecureNetwork connection;
  EXPECT_EQ(connection.Open(nullptr), IOError_Fail);  // no host
  ASSERT_EQ(connection.Initialize(u"127.0.0.9:8443"), 0);
  // Nothing was started on this address, so Open must succeed without a peer. A device that does
  // not answer shows up only when a request is sent.
  ASSERT_EQ(connection.Open(nullptr), 0);
  ASSERT_EQ(connection.Open(nullptr), 0);
  EXPECT_EQ(connection.GetSessionCount(), 2);
  // The sessions go from 2 to 1 and the connection stays open; the next Close reaches 0 and closes
  // it.
  EXPECT_EQ(connection.Close(), 0);
  EXPECT_TRUE(connection.IsOpen());
  EXPECT_EQ(connection.Close(), 0);
  EXPECT_FALSE(connection.IsOpen());
}

// Holds copies of what the client had after a request, so they stay valid when the client runs the
// next one or is disposed.
struct Result {
  HRESULT hr;
  DWORD status;
  std::string headers, body;
};

class IOSecurePeers : public ::testing::Test {
 protected:
  // Runs once for each suite that uses this fixture or one derived from it, and the tests of a
  // suite share the certificates. The two index.html files differ in text, so a body tells which
  // root it was served from.
  static void SetUpTestSuite() {
    s_certs = new Certificates;
    s_certs->Make("self", "IP:127.0.0.1", true);
    s_certs->Make("signed", "IP:127.0.0.1", false);
    std::filesystem::create_directories(s_certs->Dir() / "base");
    std::ofstream(s_certs->Dir() / "base/index.html") << "under base\n";
    std::ofstream(s_certs->Dir() / "index.html") << "top\n";
  }
  static void TearDownTestSuite() {
    delete s_certs;
    s_certs = nullptr;
  }
  // The CA file variable and the prompt are both set for the whole process, so each test has to
  // leave them cleared for the next.
  void TearDown() override {
    unsetenv("ZU_WININET_CA_FILE");
    zu::wininet::SetCertificatePrompt({});
  }

  // A secure connection to 127.0.0.1:port under a client whose root is `root`.
  static CHTTPClient* Client(int port, const std::u16string& root = u"", DWORD readTimeout = 30000) {
    IDeviceConnection* pConnection = MakeNetworkConnection(true);
    EXPECT_EQ(pConnection->Initialize(zu::ToUtf16("127.0.0.1:" + std::to_string(port)).c_str(), false), 0);
    pConnection->AddRef();
    pConnection->SetReadTimeout(readTimeout);
    auto* pClient = static_cast<CHTTPClient*>(CHTTPClientFactory::CreateHTTPClient(pConnection));
    pConnection->Dispose();
    pClient->SetRoot(root.c_str());
    return pClient;
  }
  static Result Run(CHTTPClient* pClient, CHTTPNavigateParams& params) {
    // A braced list is evaluated from left to right, so Navigate has finished before the status
    // and headers are read. The same calls as function arguments would have no such order.
    Result r{pClient->Navigate(&params, nullptr), pClient->GetStatusCode(), pClient->GetHeader(), {}};
    // Without content the pointer is null and the body stays empty.
    if (const unsigned char* p = pClient->GetContent())
      r.body.assign(reinterpret_cast<const char*>(p), pClient->GetContentBufferUsed());
    return r;
  }
  static Result Get(CHTTPClient* pClient, const char16_t* uri) {
    CHTTPNavigateParams params;
    params.SetURI(uri);
    return Run(pClient, params);
  }
  static Certificates* s_certs;
};
Certificates* IOSecurePeers::s_certs = nullptr;

// The certificate is signed by itself and no CA file is set, so each new connection meets the same
// error. A refusal is not remembered: two requests ask twice. An acceptance is: the next two
// requests ask once between them, making 3.
TEST_F(IOSecurePeers, ACertificateRefusedFailsAndAsksAgainAcceptedHoldsForTheConnection) {
  SServer server(s_certs->Dir(), s_certs->Path("self.crt"), s_certs->Path("self.key"));
  int asked = 0;
  bool accept = false;
  // The prompt reads the flag by reference, so the test can change the answer halfway without
  // setting a new prompt.
  zu::wininet::SetCertificatePrompt([&](DWORD error, const std::u16string&) {
    EXPECT_EQ(error, ERROR_INTERNET_INVALID_CA);
    ++asked;
    return accept;
  });
  CHTTPClient* pClient = Client(server.Port());
  EXPECT_EQ(Get(pClient, u"/index.html").hr, Error_Fail);
  EXPECT_EQ(Get(pClient, u"/index.html").hr, Error_Fail);
  EXPECT_EQ(asked, 2);

  accept = true;
  for (int i = 0; i < 2; ++i) {
    Result r = Get(pClient, u"/index.html");
    EXPECT_EQ(r.hr, 0);
    EXPECT_EQ(r.status, 200u);
    EXPECT_EQ(r.body, "top\n");
  }
  EXPECT_EQ(asked, 3);
  pClient->Dispose();

  // A new client means a new connection with nothing accepted yet, so the prompt comes up a fourth
  // time.
  pClient = Client(server.Port());
  EXPECT_EQ(Get(pClient, u"/index.html").hr, 0);
  EXPECT_EQ(asked, 4);
  pClient->Dispose();
}

// The listener never answers, so the TLS handshake cannot finish and no read ever returns by
// itself. The request can end only when the watchdog closes it after the read time-out of 2000 ms.
TEST_F(IOSecurePeers, ASilentPeerIsCutByTheWatchdog) {
  SilentListener listener;
  CHTTPClient* pClient = Client(listener.Port(), u"", 2000);
  {
    zu::VirtualClock clock;
    // This thread waits inside libcurl, not in a layer wait: only the watchdog holds time back.
    zu::VirtualClock::UnregisterThread();
    const DWORD start = GetTickCount();
    EXPECT_EQ(Get(pClient, u"/").hr, Error_Fail);
    const DWORD elapsed = GetTickCount() - start;
    // The cut may not come before the time-out, and may come at most 300 ms after it. Time is
    // virtual here, so a slow machine does not stretch these bounds.
    EXPECT_GE(elapsed, 2000u);
    EXPECT_LE(elapsed, 2300u);
  }
  pClient->Dispose();
}

class IOSecureNginx : public IOSecurePeers {
 protected:
  void SetUp() override {
    setenv("ZU_WININET_CA_FILE", s_certs->Path("ca.crt").c_str(), 1);
    m_port = FreePort();
    {
      // Writes 12000 blocks of 1000 bytes, 12,000,000 in all. The byte at block i, offset j is the
      // low byte of i * 7 + j * 13, so a test can work out what any position must hold. The stream
      // closes at the end of this scope, so the file is complete before nginx starts.
      std::ofstream big(s_certs->Dir() / "big.bin", std::ios::binary);
      std::string block(1000, '\0');
      for (int i = 0; i < 12000; ++i) {
        for (int j = 0; j < 1000; ++j) block[j] = static_cast<char>((i * 7 + j * 13) & 0xff);
        big << block;
      }
    }
    // The /echo location sends the type, length and method of the request back as response
    // headers. nginx leaves a header out when its value is empty, so a missing X-Type means the
    // request had no content type.
    m_nginx = std::make_unique<ZuIOStack::peers::Nginx>(
        "server {\n listen 127.0.0.1:" + std::to_string(m_port) + " ssl;\n ssl_certificate " +
        s_certs->Path("signed.crt") + ";\n ssl_certificate_key " + s_certs->Path("signed.key") + ";\n root " +
        s_certs->Dir().string() + ";\n location /echo {\n  add_header X-Type $content_type;\n"
        "  add_header X-Length $content_length;\n  add_header X-Method $request_method;\n  return 200 \"ok\";\n }\n}\n");
    ASSERT_TRUE(m_nginx->Running()) << m_nginx->ErrorLog();
  }
  void TearDown() override {
    // Stops the server before the base class clears the settings of the process.
    m_nginx.reset();
    IOSecurePeers::TearDown();
  }
  int m_port = 0;
  std::unique_ptr<ZuIOStack::peers::Nginx> m_nginx;
};

TEST_F(IOSecureNginx, MethodsBodiesRootAndOneHost) {
  CHTTPClient* pClient = Client(m_port);
  Result r = Get(pClient, u"/echo");
  EXPECT_EQ(r.hr, 0);
  EXPECT_EQ(r.status, 200u);
  EXPECT_NE(r.headers.find("X-Method: GET"), std::string::npos) << r.headers;
  EXPECT_EQ(r.body, "ok");

  // Six bytes, which is the length the server must report back below.
  const std::string body = "<put/>";
  CHTTPNavigateParams put;
  put.SetURI(u"/echo");
  put.SetHTTPRequestMethod(kHttpPut);
  put.SetData(reinterpret_cast<const unsigned char*>(body.data()));
  put.SetDataLength(static_cast<DWORD>(body.size()), false);
  r = Run(pClient, put);
  EXPECT_EQ(r.status, 200u);  // nginx answers 400 to a second Host
  EXPECT_NE(r.headers.find("X-Method: PUT"), std::string::npos) << r.headers;
  EXPECT_NE(r.headers.find("X-Length: 6"), std::string::npos) << r.headers;
  // No data type was set, and the client must not make one up.
  EXPECT_EQ(r.headers.find("X-Type:"), std::string::npos) << r.headers;

  // The same parameters are sent again with only the type added, so the changed header can come
  // from nothing else.
  put.SetDataType(u"text/xml");
  r = Run(pClient, put);
  EXPECT_NE(r.headers.find("X-Type: text/xml"), std::string::npos) << r.headers;
  pClient->Dispose();

  // The root is put before the path, so this asks for /base/index.html; without it the body would
  // be "top".
  pClient = Client(m_port, u"/base");
  r = Get(pClient, u"/index.html");
  EXPECT_EQ(r.status, 200u);
  EXPECT_EQ(r.body, "under base\n");
  pClient->Dispose();
}

TEST_F(IOSecureNginx, ALargeBodyArrivesWholeInTheClientsBuffers) {
  CHTTPClient* pClient = Client(m_port);
  Result r = Get(pClient, u"/big.bin");
  EXPECT_EQ(r.hr, 0);
  EXPECT_EQ(r.status, 200u);
  ASSERT_EQ(r.body.size(), 12000000u);
  // The last byte belongs to block 11999, offset 999: 83993 + 12987 = 96980, whose low byte is
  // 212. A body with bytes lost or repeated on the way would very likely end differently.
  EXPECT_EQ(static_cast<unsigned char>(r.body[11999999]), static_cast<unsigned char>((11999 * 7 + 999 * 13) & 0xff));

  // Counts what the callback receives. The lambda below captures nothing and gets this object
  // through the callback parameter.
  struct Sink {
    size_t total = 0, records = 0;
    bool wrongSize = false;
  } sink;
  CHTTPNavigateParams params;
  params.SetURI(u"/big.bin");
  params.SetContentCallbackMode(1);
  // With 5,000,000 bytes to a chunk, the 12,000,000 bytes come as 5, 5 and 2 million, which makes
  // three records.
  params.SetContentChunkSize(5000000);
  params.SetReadContentParam(&sink);
  params.SetReadContentCallback([](const SContentBuffer* p, void* v) {
    auto& s = *static_cast<Sink*>(v);
    s.total += p->ulUsed;
    // Checks the size of the first two records only, since the last one holds the rest and is
    // allowed to be shorter.
    if (++s.records < 3 && p->ulUsed != 5000000) s.wrongSize = true;
    return true;
  });
  EXPECT_EQ(pClient->Navigate(&params, nullptr), 0);
  EXPECT_EQ(sink.total, 12000000u);
  EXPECT_EQ(sink.records, 3u);
  EXPECT_FALSE(sink.wrongSize);

  // A callback that stops the body ends the request as cancelled.
  params.SetReadContentCallback([](const SContentBuffer*, void*) { return false; });
  // The parameters are otherwise the same as in the run that succeeded, so the failure comes from
  // the callback returning false.
  EXPECT_NE(pClient->Navigate(&params, nullptr), 0);
  pClient->Dispose();
}

}  // namespace

namespace {

// The hostile peers of the client's tests, over TLS with a certificate of the test CA.
class IOSecureHostile : public IOSecurePeers {
 protected:
  // Makes the peers' certificate trusted, so a failure in these tests comes from what the peer
  // does and not from the certificate. The base class clears the variable afterwards.
  void SetUp() override { setenv("ZU_WININET_CA_FILE", s_certs->Path("ca.crt").c_str(), 1); }
  // Takes the arguments by value and adds the certificate and key at the end, so a test lists only
  // what is special to its peer.
  static std::vector<std::string> Tls(std::vector<std::string> args) {
    args.insert(args.end(), {"--tls", s_certs->Path("signed.crt"), s_certs->Path("signed.key")});
    return args;
  }
};

// A redirection is never followed over HTTPS (the status is the caller's), whatever its location: the device
// sees one request.
TEST_F(IOSecureHostile, ARedirectionIsNotFollowed) {
  ZuIOStack::peers::TempDir dir;
  // The first location stays on HTTPS but has a line break with a made-up header in it; the second
  // changes the scheme. Both must end the same way, with the 301 handed to the caller.
  for (const char* location : {"https://127.0.0.1:{port}/b\nX-Injected: 1", "ftp://127.0.0.1:{port}/ok"}) {
    const std::string capture = (dir.path / "capture").string();
    // Both rounds use the same file, so a capture left by the first must not be read as the
    // second's.
    std::filesystem::remove(capture);
    ZuIOStack::peers::PythonPeer peer(ZU_HTTP_PEERS, "redirect", Tls({"--capture", capture, "--header", location}));
    CHTTPClient* pClient = Client(peer.Port());
    const Result r = Get(pClient, u"/a");
    EXPECT_EQ(r.hr, 0) << location;
    EXPECT_EQ(r.status, 301u) << location;
    std::ifstream in(capture, std::ios::binary);
    const std::string captured((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The first request starts at position 0, so searching from 1 finds only a further one.
    EXPECT_EQ(captured.find("GET ", 1), std::string::npos) << captured;
    pClient->Dispose();
  }
}

TEST_F(IOSecureHostile, APathThatWouldSplitTheRequestLineIsNotSent) {
  ZuIOStack::peers::TempDir dir;
  const std::string capture = (dir.path / "capture").string();
  ZuIOStack::peers::PythonPeer peer(ZU_HTTP_PEERS, "capture", Tls({"--capture", capture}));
  CHTTPClient* pClient = Client(peer.Port());
  // A line break would end the request line early and let the rest pass as a header, and a space
  // would end the path. Both are refused as invalid arguments before anything is sent.
  EXPECT_EQ(Get(pClient, u"/b\nX-Injected: 1").hr, Error_InvalidArg);
  EXPECT_EQ(Get(pClient, u"/a b").hr, Error_InvalidArg);
  // The peer writes this file when it receives a request, so its absence shows that none arrived.
  EXPECT_FALSE(std::filesystem::exists(capture));
  pClient->Dispose();
}

// One byte every 1.5 s against a read time-out of 2 s: the header is cut by the watchdog, the body by the pace.
TEST_F(IOSecureHostile, ATricklingDeviceTimesOut) {
  for (const char* mode : {"trickleheader", "tricklebody"}) {
    // Each byte comes within the 2 s read time-out, so a limit on single reads alone would never
    // end the request.
    ZuIOStack::peers::PythonPeer peer(ZU_HTTP_PEERS, mode, Tls({"--interval", "1.5"}));
    CHTTPClient* pClient = Client(peer.Port(), u"", 2000);
    const DWORD start = GetTickCount();
    EXPECT_EQ(Get(pClient, u"/t").hr, Error_Fail) << mode;
    const DWORD elapsed = GetTickCount() - start;
    // 3072 bytes at 1.5 s each are 4608 s, about 77 minutes.
    EXPECT_LT(elapsed, 8000u) << mode << ": a byte every 1.5 s of a 3 KiB body would take 77 minutes";
    pClient->Dispose();
  }
  // Faster than the per-read bound but slower than a KiB per time-out.
  ZuIOStack::peers::PythonPeer peer(ZU_HTTP_PEERS, "tricklebody", Tls({"--interval", "0.25"}));
  // At a byte every 0.25 s only 8 bytes arrive per time-out of 2 s, far less than a KiB, so the
  // pace check has to end it.
  CHTTPClient* pClient = Client(peer.Port(), u"", 2000);
  const DWORD start = GetTickCount();
  EXPECT_EQ(Get(pClient, u"/t").hr, Error_Fail);
  EXPECT_LT(GetTickCount() - start, 8000u) << "3 KiB at 4 bytes a second would take 13 minutes";
  pClient->Dispose();
}

TEST_F(IOSecureHostile, A256MiBBodyStopsAtTheCap) {
  // Only the first framing announces the size in advance. With chunks, or with a body that ends
  // when the connection closes, the client has to count the bytes as they come, so the cap must
  // hold in all three.
  for (const char* framing : {"length", "chunked", "close"}) {
    ZuIOStack::peers::PythonPeer peer(ZU_HTTP_PEERS, "flood",
                                      Tls({"--size", std::to_string(256 << 20), "--framing", framing}));
    CHTTPClient* pClient = Client(peer.Port());
    EXPECT_EQ(Get(pClient, u"/big").hr, Error_Fail) << framing;
    EXPECT_LE(pClient->GetContentBufferUsed(), kDefaultMaxContentLength) << framing;
    CHTTPNavigateParams params;
    params.SetURI(u"/big");
    // A limit of 16,777,216 bytes for this request replaces the default one. It runs on the client
    // that has just failed, so this also shows the client can be used again.
    params.SetMaxContentLength(16u << 20);
    EXPECT_EQ(pClient->Navigate(&params, nullptr), Error_Fail) << framing;
    EXPECT_LE(pClient->GetContentBufferUsed(), 16u << 20) << framing;
    pClient->Dispose();
  }
}

TEST_F(IOSecureHostile, AnExceptionClosesTheSession) {
  ZuIOStack::peers::PythonPeer peer(ZU_HTTP_PEERS, "capture", Tls({}));
  CHTTPClient* pFirst = Client(peer.Port());
  IDeviceConnection* pConnection = pFirst->GetDeviceConnection();
  // The second client is made on the first one's connection. If the exception left the first
  // client's session open or half read, the second client's request would meet it.
  auto* pSecond = static_cast<CHTTPClient*>(CHTTPClientFactory::CreateHTTPClient(pConnection));
  ZuIOStack::testing::ExpectTheCallbacksExceptionClosesTheSession(pFirst, pConnection);
  ZuIOStack::testing::ExpectAnotherClientCompletes(pSecond);
  pSecond->Dispose();
  pFirst->Dispose();
}

}  // namespace
