// The client over a scripted connection: the exact request bytes, and responses of every framing and fault,
// each delivered whole and cut into two reads at every offset.
#include "deviceio/httpclient/HTTPClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <future>
#include <list>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "deviceio/iocommon/ConnectionMaker.h"
#include "deviceio/testing/FakeConnection.h"
#include "platform/base/Utf.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/Time.h"

namespace {

using namespace ZuIOStack;
using fakes::CFakeConnection;

// A null pointer becomes "(null)", so a missing header or field fails a comparison with readable
// text, and stays distinct from an empty string, which gives "".
std::string Text(LPCWSTR p) { return p ? zu::ToUtf8(p) : std::string("(null)"); }

// A connection and a client over it, released in order.
struct Rig {
  // The Rig takes its own reference on both objects. The one on the connection keeps it readable
  // after the client has moved to another connection, which the renewal tests rely on when they
  // inspect the old one.
  explicit Rig(std::u16string address = u"127.0.0.1", std::u16string port = u"80") {
    connection = new CFakeConnection(std::move(address), std::move(port));
    connection->AddRef();
    client = new CHTTPClient(connection);
    client->AddRef();
  }
  // The client goes first, since it was built over the connection and may still use it while it
  // shuts down.
  ~Rig() {
    client->Dispose();
    connection->Dispose();
  }
  // The length comes from GetContentBufferUsed, not from a terminator, so a body with zero bytes
  // in it is compared whole. No buffer and an empty buffer both read as "", so a test that must
  // tell them apart asks GetContent itself.
  std::string Body() {
    const unsigned char* p = client->GetContent();
    return p ? std::string(reinterpret_cast<const char*>(p), client->GetContentBufferUsed()) : std::string();
  }
  CFakeConnection* connection;
  CHTTPClient* client;
};

TEST(HTTPClientRequest, GetWritesRequestLineHostAndBlankLine) {
  Rig rig(u"192.168.0.5", u"80");
  // Each entry of reads is one piece the fake hands out, so the number of entries decides how the
  // response is split between reads.
  rig.connection->reads = {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"};
  ASSERT_EQ(rig.client->Navigate(u"/DevMgmt/DiscoveryTree.xml", kHttpGet, nullptr), 0);
  EXPECT_EQ(rig.connection->written, "GET /DevMgmt/DiscoveryTree.xml HTTP/1.1\r\nHOST: 192.168.0.5:80\r\n\r\n");
  EXPECT_EQ(rig.client->GetStatusCode(), 200u);
  EXPECT_EQ(rig.Body(), "ok");
  EXPECT_EQ(rig.connection->Sessions(), 0) << "each Navigate closes the session it opened";
}

// The expected order is by byte value, not alphabetical: 'X' (0x58) sorts before 'a' (0x61), so
// X-b precedes a although it was added second. The root is put straight in front of the URI,
// giving /root/x.
TEST(HTTPClientRequest, PutCarriesLengthTypeAndBodyBeforeTheSortedHeaders) {
  Rig rig;
  rig.client->SetRoot(u"/root");
  rig.connection->reads = {"HTTP/1.1 204 No Content\r\n\r\n"};
  CHTTPNavigateParams params;
  params.SetURI(u"/x");
  params.SetHTTPRequestMethod(kHttpPut);
  // The array holds 11 bytes with its terminator. The length of 10 set below keeps that last byte
  // off the wire.
  const unsigned char body[] = "0123456789";
  params.SetData(body);
  params.SetDataLength(10, false);
  params.SetDataType(u"text/xml");
  params.AddExtraHeader(u"a", u"1");
  params.AddExtraHeader(u"X-b", u"2");
  ASSERT_EQ(rig.client->Navigate(&params, nullptr), 0);
  EXPECT_EQ(rig.connection->written,
            "PUT /root/x HTTP/1.1\r\nContent-Length: 10\r\nContent-Type: text/xml\r\nHOST: 127.0.0.1:80\r\n"
            "X-b: 2\r\na: 1\r\n\r\n0123456789");
}

// The added host value puts an IPv6 address in brackets, drops its zone ("%12") and leaves out the
// colon when the port is empty. A Host header from the caller replaces the added one whatever its
// case, and goes out in the caller's spelling, so a request carries one host line and not two.
TEST(HTTPClientRequest, HostValues) {
  const struct {
    const char16_t* address;
    const char16_t* port;
    const char16_t* callerHeader;
    const char* expected;
  } cases[] = {
      {u"::1", u"8080", nullptr, "HOST: [::1]:8080\r\n"},
      {u"fe80::1%12", u"631", nullptr, "HOST: [fe80::1]:631\r\n"},
      {u"127.0.0.1", u"", nullptr, "HOST: 127.0.0.1\r\n"},
      {u"127.0.0.1", u"80", u"Host", "Host: mine\r\n"},
      {u"127.0.0.1", u"80", u"host", "host: mine\r\n"},
      {u"127.0.0.1", u"80", u"HOST", "HOST: mine\r\n"},
  };
  for (const auto& c : cases) {
    Rig rig(c.address, c.port);
    rig.connection->reads = {"HTTP/1.1 204 No Content\r\n\r\n"};
    CHTTPNavigateParams params;
    params.SetURI(u"/");
    if (c.callerHeader) params.AddExtraHeader(c.callerHeader, u"mine");
    ASSERT_EQ(rig.client->Navigate(&params, nullptr), 0);
    EXPECT_EQ(rig.connection->written, std::string("GET / HTTP/1.1\r\n") + c.expected + "\r\n") << zu::ToUtf8(c.address);
  }
}

// One params object serves both requests. If the HOST value made for port 81 were left behind in
// it as if the caller had added it, the second request would still name 81 after the port changed
// to 82.
TEST(HTTPClientRequest, TheAddedHostFollowsTheConnectionForTheNextRequest) {
  Rig rig(u"127.0.0.1", u"81");
  CHTTPNavigateParams params;
  params.SetURI(u"/");
  rig.connection->reads = {"HTTP/1.1 204 No Content\r\n\r\n", "HTTP/1.1 204 No Content\r\n\r\n"};
  ASSERT_EQ(rig.client->Navigate(&params, nullptr), 0);
  rig.connection->SetPort(u"82");
  // Emptied so that the comparison below sees the second request alone.
  rig.connection->written.clear();
  ASSERT_EQ(rig.client->Navigate(&params, nullptr), 0);
  EXPECT_EQ(rig.connection->written, "GET / HTTP/1.1\r\nHOST: 127.0.0.1:82\r\n\r\n");
}

// A client can be built over a null connection and reports it with Error_InvalidArg when used. The
// second half has a working connection and a URI, so the unknown method number is the one thing
// wrong, and it must be refused before a byte is written.
TEST(HTTPClientRequest, InvalidArguments) {
  CHTTPClient* client = new CHTTPClient(nullptr);
  client->AddRef();
  CHTTPNavigateParams params;
  params.SetURI(u"/");
  EXPECT_EQ(client->Navigate(&params, nullptr), Error_InvalidArg);
  EXPECT_EQ(client->Navigate(u"", kHttpGet, nullptr), Error_InvalidArg);
  EXPECT_EQ(client->OpenSession(nullptr, 0), Error_InvalidArg);
  EXPECT_EQ(client->Initialize(nullptr), Error_InvalidArg);
  client->Dispose();
  Rig rig;
  params.SetHTTPRequestMethod(5);
  EXPECT_EQ(rig.client->Navigate(&params, nullptr), Error_InvalidArg);
  EXPECT_TRUE(rig.connection->written.empty());
}

// One scripted response with what Navigate must return for it. A status of 0 means that no
// acceptable header was read. The body is compared for successful rows only, so in a failing row
// it is not checked. The method comes last with a default, so that rows other than the HEAD one
// can leave it out.
struct ResponseCase {
  const char* name;
  std::string response;
  HRESULT result;
  DWORD status;
  std::string body;
  DWORD method = kHttpGet;
};

// A 204 and an answer to HEAD have no body whatever length they announce. A counted body stops at
// its count, so "okEXTRA" with length 2 gives "ok". In the row with the lower-case name the length
// does not end the body, and all the bytes up to the time-out belong to it. Faults found after the
// header keep status 200, while a fault in the header itself leaves 0.
std::vector<ResponseCase> ResponseCases() {
  // The one header line is 8 + 4100 bytes long, which by itself exceeds the limit of 4096 that the
  // row is about.
  const std::string longHeader = "HTTP/1.1 200 OK\r\nX-Long: " + std::string(4100, 'x') + "\r\n\r\n";
  return {
      {"counted", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", 0, 200, "ok"},
      {"counted with extra bytes", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nokEXTRA", 0, 200, "ok"},
      {"100 then 200 in one write",
       "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nbody", 0, 200, "body"},
      {"204 with a length", "HTTP/1.1 204 No Content\r\nContent-Length: 5\r\n\r\nnever", 0, 204, ""},
      {"HEAD with a length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n", 0, 200, "", kHttpHead},
      {"lower-case length read until the device stops", "HTTP/1.1 200 OK\r\ncontent-length: 2\r\n\r\nokAND MORE", 0,
       200, "okAND MORE"},
      {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5;ext=1\r\nhello\r\n0\r\n\r\n", 0, 200, "hello"},
      {"chunked with its trailer",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: Chunked\r\nTrailer: X-T\r\n\r\n3\r\nabc\r\n0\r\nX-T: 7\r\n\r\n", 0, 200,
       "abc"},
      {"announced trailer missing",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nTrailer: X-T\r\n\r\n3\r\nabc\r\n0\r\n\r\n", Error_Fail, 200,
       "abc"},
      {"chunk line over 4096",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1;" + std::string(4200, 'e') + "\r\nx\r\n0\r\n\r\n",
       Error_Fail, 200, ""},
      {"nine-digit chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n123456789\r\n", Error_Fail, 200,
       ""},
      {"status 599", "HTTP/1.1 599 Odd\r\nContent-Length: 0\r\n\r\n", Error_IO_Read_Fail, 0, ""},
      {"header over 4096", longHeader, Error_IO_Read_Fail, 0, ""},
      {"counted body cut short", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nshort", Error_IO_Read_Fail, 200,
       "short"},
      {"length that is no number", "HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n", Error_IO_Read_Fail, 200, ""},
      {"silence", "", Error_IO_Read_Fail, 0, ""},
  };
}

TEST(HTTPClientResponse, EveryFramingAndFaultAtEverySplit) {
  for (const ResponseCase& c : ResponseCases()) {
    // Short responses are cut at every offset. Those over 200 bytes are cut at every 61st, because
    // each cut runs a whole request: the long header has 4129 bytes and so takes 68 runs instead
    // of 4130.
    const size_t step = c.response.size() > 200 ? 61 : 1;
    for (size_t cut = 0; cut <= c.response.size(); cut += step) {
      Rig rig;
      // No empty piece is queued, so a cut at 0 and one at the full size both deliver the response
      // whole. The "silence" row has size 0: it runs once, with nothing queued at all.
      if (cut) rig.connection->reads.push_back(c.response.substr(0, cut));
      if (cut < c.response.size()) rig.connection->reads.push_back(c.response.substr(cut));
      CHTTPNavigateParams params;
      params.SetURI(u"/r");
      params.SetHTTPRequestMethod(c.method);
      params.SetFlags(kNavigateNoDrain);
      EXPECT_EQ(rig.client->Navigate(&params, nullptr), c.result) << c.name << " cut " << cut;
      EXPECT_EQ(rig.client->GetStatusCode(), c.status) << c.name << " cut " << cut;
      // After a failure the content is whatever had arrived by then, which may depend on the cut,
      // so it is not compared.
      if (c.result == 0) {
        EXPECT_EQ(rig.Body(), c.body) << c.name << " cut " << cut;
      }
    }
  }
}

// With neither a length nor chunks, the end of the body is a read that times out. The client
// shortens the time-out to 500 ms for this, so that the end of each such answer does not cost the
// full 30 seconds, and must put the old value back for later requests.
TEST(HTTPClientResponse, ReadUntilTheDeviceStopsUsesHalfASecond) {
  Rig rig;
  rig.connection->reads = {"HTTP/1.1 200 OK\r\n\r\nabc"};
  CHTTPNavigateParams params;
  params.SetURI(u"/");
  params.SetFlags(kNavigateNoDrain);
  ASSERT_EQ(rig.client->Navigate(&params, nullptr), 0);
  EXPECT_EQ(rig.Body(), "abc");
  // The response carries no length, so this entry is one the client adds from the three bytes it
  // counted.
  EXPECT_EQ(Text(rig.client->GetHeaderEntry(u"Content-Length")), "3");
  EXPECT_EQ(rig.connection->readTimeouts.back(), 500u);
  EXPECT_EQ(rig.connection->GetReadTimeout(), 30000u) << "restored";
}

// Trailer fields are found by the same lookup as header fields. The length reported is that of the
// decoded body, 3 for "abc", without the chunk lines around it.
TEST(HTTPClientResponse, TrailerJoinsTheHeadersAndTheRawHeader) {
  Rig rig;
  rig.connection->reads = {
      "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nTrailer: X-T\r\n\r\n3\r\nabc\r\n0\r\nX-T: 7\r\n\r\n"};
  ASSERT_EQ(rig.client->Navigate(u"/", kHttpGet, nullptr), 0);
  EXPECT_EQ(Text(rig.client->GetHeaderEntry(u"X-T")), "7");
  EXPECT_EQ(Text(rig.client->GetHeaderEntry(u"Content-Length")), "3");
  const std::string raw(rig.client->GetHeader(), rig.client->GetHeaderLength());
  // The trailer line has to stand before the blank line that ends the raw header, so that code
  // parsing the raw text finds it as one more field.
  EXPECT_NE(raw.find("Trailer: X-T\r\nX-T: 7\r\n\r\n"), std::string::npos) << raw;
}

// Chunks of the callback mode: pieces of at most the chunk size, whatever the reads.
std::vector<std::string> g_chunks;
// The bytes are copied out during the call, and ulUsed says how many of the buffer count.
// Returning true asks for the next piece.
bool Collect(const SContentBuffer* pChunk, void*) {
  g_chunks.emplace_back(reinterpret_cast<const char*>(pChunk->pBuffer), pChunk->ulUsed);
  return true;
}
// Returning false stops the transfer, which Navigate reports as Error_Cancelled.
bool Refuse(const SContentBuffer*, void*) { return false; }

TEST(HTTPClientResponse, ContentCallbackModeOneDeliversChunks) {
  const std::string body(10000, 'z');
  const std::string response = "HTTP/1.1 200 OK\r\nContent-Length: 10000\r\n\r\n" + body;
  Rig rig;
  // The header takes 42 bytes, so the first read ends 2958 bytes into the body, away from any
  // multiple of 4096. The pieces must respect the chunk size and join up to the body even though
  // the reads are cut elsewhere.
  rig.connection->reads = {response.substr(0, 3000), response.substr(3000)};
  CHTTPNavigateParams params;
  params.SetURI(u"/");
  params.SetContentCallbackMode(1);
  params.SetContentChunkSize(4096);
  params.SetReadContentCallback(Collect);
  g_chunks.clear();
  ASSERT_EQ(rig.client->Navigate(&params, nullptr), 0);
  std::string joined;
  for (const std::string& s : g_chunks) {
    EXPECT_LE(s.size(), 4096u);
    joined += s;
  }
  EXPECT_EQ(joined, body);
  // In this mode the pieces go to the callback and no content is left in the client afterwards.
  EXPECT_EQ(rig.client->GetContent(), nullptr);

  // Same params with the refusing callback, on a connection of its own because the first script is
  // used up.
  Rig refused;
  refused.connection->reads = {response};
  params.SetReadContentCallback(Refuse);
  EXPECT_EQ(refused.client->Navigate(&params, nullptr), Error_Cancelled);
}

// A busy channel is tried again every 200 ms until the time-out given to OpenSession has passed.
// The virtual clock stands behind both Sleep and GetTickCount, so the intervals come out exact and
// the test does not really wait.
TEST(HTTPClientSession, BusyChannel) {
  zu::VirtualClock clock;
  {
    Rig rig;
    rig.connection->openResults = {IOError_Busy};
    const DWORD start = GetTickCount();
    EXPECT_EQ(rig.client->OpenSession(nullptr, 0), Error_Busy);
    EXPECT_EQ(rig.connection->openTicks.size(), 1u);
    EXPECT_EQ(GetTickCount(), start) << "no sleep with a time-out of 0";
  }
  {
    Rig rig;
    // The single scripted result has to serve every attempt here, so the channel stays busy to the
    // end.
    rig.connection->openResults = {IOError_Busy};
    EXPECT_EQ(rig.client->OpenSession(nullptr, 1000), Error_Busy);
    const auto& ticks = rig.connection->openTicks;
    // Attempts at 0, 200, 400, 600 and 800 ms make five. One more at 1000 is allowed but not
    // required, and none may come later than that.
    ASSERT_GE(ticks.size(), 5u);
    for (size_t i = 1; i < ticks.size(); ++i) EXPECT_EQ(ticks[i] - ticks[i - 1], 200u) << i;
    EXPECT_LE(ticks.back() - ticks.front(), 1000u);
  }
  {
    Rig rig;
    // Busy at 0 and at 200 ms, open at 400: the third attempt ends the waiting, well inside the
    // 1000 ms.
    rig.connection->openResults = {IOError_Busy, IOError_Busy, 0};
    EXPECT_EQ(rig.client->OpenSession(nullptr, 1000), 0);
    EXPECT_EQ(rig.connection->openTicks.size(), 3u);
  }
}

// Unavailable, cancelled and not installed keep their meaning for the caller. The other two
// failures, a time-out among them, become Error_OpenFailed. In no case is a request written.
TEST(HTTPClientSession, OpenFailuresAreMapped) {
  const struct {
    HRESULT open, result;
  } cases[] = {{IOError_NotAvailable, Error_NotAvailable},
               {IOError_Cancelled, Error_Cancelled},
               {Error_DeviceNotInstalled, Error_DeviceNotInstalled},
               {IOError_Fail, Error_OpenFailed},
               {IOError_Timeout, Error_OpenFailed}};
  for (const auto& c : cases) {
    Rig rig;
    rig.connection->openResults = {c.open};
    EXPECT_EQ(rig.client->Navigate(u"/", kHttpGet, nullptr), c.result) << std::hex << c.open;
    EXPECT_TRUE(rig.connection->written.empty());
  }
}

// Four ways a redirection status ends without an address being recorded: 403 is reported as a
// redirection, a 301 with a location that names no host gives Error_NoLocation, a 307 is repeated
// and fails, and a 302 is returned as success without being followed.
TEST(HTTPClientRedirect, WithoutUsableLocation) {
  const struct {
    const char* response;
    HRESULT result;
  } cases[] = {
      {"HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n", Error_Redirect},
      {"HTTP/1.1 301 Moved\r\nLocation: /elsewhere\r\nContent-Length: 0\r\n\r\n", Error_NoLocation},
      // Repeated over TLS on the same port, where nothing listens.
      {"HTTP/1.1 307 Temporary\r\nLocation: /elsewhere\r\nContent-Length: 0\r\n\r\n", Error_Redirect},
      {"HTTP/1.1 302 Found\r\nLocation: /elsewhere\r\nContent-Length: 0\r\n\r\n", 0},
  };
  for (const auto& c : cases) {
    // Port 1 is chosen so that the repeated 307 request finds no listener and fails at once,
    // without needing a server.
    Rig rig(u"127.0.0.1", u"1");
    rig.connection->reads = {c.response};
    EXPECT_EQ(rig.client->Navigate(u"/here", kHttpGet, nullptr), c.result) << c.response;
    std::list<std::u16string> addresses;
    EXPECT_FALSE(rig.client->GetRedirectedAddresses(addresses));
    EXPECT_EQ(rig.connection->Sessions(), 0) << c.response;
  }
}

// The connections a renewal makes, in place of the network ones, for as long as it lives.
struct FakeMaker {
  // Static because the maker is a plain function pointer and Make has no object to reach. The
  // pointers are borrowed: Make takes no reference, so they may be used only while the client that
  // received the connection still lives.
  static inline std::vector<CFakeConnection*> made;
  static inline std::vector<bool> secure;
  static IDeviceConnection* Make(bool bSecure) {
    made.push_back(new CFakeConnection(u"", u""));
    secure.push_back(bSecure);
    return made.back();
  }
  // The replaced maker is kept for the destructor. The lists are cleared because they outlast each
  // FakeMaker, and one case must not count the connections of the case before it.
  FakeMaker() : pfnEarlier(ReplaceNetworkConnectionMaker(&Make)) {
    made.clear();
    secure.clear();
  }
  // The maker is shared by the whole process, so leaving Make installed would give fakes to the
  // tests that really open network connections.
  ~FakeMaker() { ReplaceNetworkConnectionMaker(pfnEarlier); }
  NetworkConnectionMaker pfnEarlier;
};

// After "Connection: close" the client swaps in a new connection for the next request, while this
// request still succeeds with its body. The new one comes from the maker, not from a clone, is not
// secure, and takes over the read time-out of the old one. The session on the old connection must
// be closed all the same.
TEST(HTTPClientRenewal, ConnectionCloseRenewsToTheSameHostAndPortWithoutTheDevice) {
  const struct {
    const char16_t *host, *port, *address;
  } cases[] = {{u"127.0.0.1", u"8081", u"127.0.0.1:8081"},
               {u"fe80::1", u"8081", u"[fe80::1]:8081"},
               {u"127.0.0.1", u"", u"127.0.0.1"}};
  for (const auto& c : cases) {
    // Declared before the Rig so that it is destroyed after it, and the fake maker stays in place
    // for as long as the client may ask for a connection.
    FakeMaker maker;
    Rig rig(c.host, c.port);
    // An unusual value, so that finding it on the new connection below shows it was copied and is
    // not a default.
    rig.connection->SetReadTimeout(1234);
    rig.connection->reads = {"HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 1\r\n\r\nx"};
    ASSERT_EQ(rig.client->Navigate(u"/", kHttpGet, nullptr), 0);
    ASSERT_EQ(maker.made.size(), 1u);
    CFakeConnection* pNow = maker.made[0];
    ASSERT_EQ(rig.client->GetDeviceConnection(), pNow);
    // Bound to the address that answered, so that its connect does not look for the device again.
    EXPECT_EQ(Text(pNow->initializedWith.c_str()), Text(c.address));
    EXPECT_FALSE(pNow->boundToDevice);
    EXPECT_FALSE(maker.secure[0]);
    EXPECT_EQ(rig.connection->clones, 0);
    EXPECT_TRUE(pNow->GetReconnectionState());
    EXPECT_TRUE(rig.connection->GetReconnectionState());
    EXPECT_EQ(pNow->GetReadTimeout(), 1234u);
    EXPECT_EQ(rig.connection->Sessions(), 0);
  }
}

TEST(HTTPClientRenewal, WithoutANewConnectionTheOldOneStays) {
  FakeMaker maker;
  // The earlier maker returned by this call can be dropped: the FakeMaker above already holds the
  // one from before the test and restores it at the end.
  ReplaceNetworkConnectionMaker([](bool) -> IDeviceConnection* { return nullptr; });
  Rig rig(u"127.0.0.1", u"8081");
  rig.connection->reads = {"HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 1\r\n\r\nx"};
  EXPECT_EQ(rig.client->Navigate(u"/", kHttpGet, nullptr), 0);
  EXPECT_EQ(rig.client->GetDeviceConnection(), rig.connection);
  // With no replacement to be had, the client keeps the old connection and does not mark it for
  // reconnection, unlike in the test above, where both the old and the new one are marked.
  EXPECT_FALSE(rig.connection->GetReconnectionState());
  EXPECT_EQ(rig.connection->Sessions(), 0);
}

TEST(HTTPClientFactory, RootFromTheServiceAddress) {
  const struct {
    const char16_t* service;
    const char* root;
  } cases[] = {{u"192.168.1.20:8080/ws", "/ws"}, {u"192.168.1.20:8080", ""}, {nullptr, ""}};
  for (const auto& c : cases) {
    auto* connection = new CFakeConnection();
    connection->AddRef();
    if (c.service) connection->SetServiceAddress(c.service);
    // The client is disposed below without an AddRef here, so the factory hands it over with a
    // reference that belongs to the caller.
    IHTTPClient* client = CHTTPClientFactory::CreateHTTPClient(connection);
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(Text(client->GetRoot()), c.root);
    EXPECT_EQ(client->GetDeviceConnection(), connection);
    EXPECT_EQ(client->Dispose(), 0);
    EXPECT_EQ(connection->Dispose(), 0);
  }
}

}  // namespace

namespace {

// A connection that performs requests itself (as the HTTPS one does): it answers with a scripted response.
class CSecureFake : public ZuIOStack::fakes::CFakeConnection {
 public:
  std::string header;
  int navigations = 0;
  // Answering true makes the client pass the whole request to Navigate below instead of writing
  // and reading through the connection.
  bool IsHTTPCapable() override { return true; }
  HRESULT Navigate(ZuIOStack::IHTTPNavigateParams*, ZuIOStack::IHTTPClient* pClient, ZuUtils::IProgress*) override {
    ++navigations;
    auto* p = static_cast<ZuIOStack::CHTTPClient*>(pClient);
    // The answer is put straight into the client. No status is given separately: the 200 that the
    // test expects comes from the status line in this text.
    p->SetHeaders(header.c_str());
    p->SetStatusCode(p->GetStatusCode());
    return 0;
  }
};

TEST(HTTPClientResponse, DeliveredByTheConnection) {
  auto* connection = new CSecureFake();
  connection->AddRef();
  connection->header = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\n\r\n";
  auto* client = new ZuIOStack::CHTTPClient(connection);
  client->AddRef();
  ASSERT_EQ(client->Navigate(u"/", ZuIOStack::kHttpGet, nullptr), 0);
  EXPECT_EQ(client->GetStatusCode(), 200u);
  EXPECT_EQ(Text(client->GetContentType()), "text/xml");
  // All bits set stands for a length that is not known, as the header has none. SetContent then
  // replaces it with the size it was given.
  EXPECT_EQ(client->GetContentLength(), 0xFFFFFFFFu);
  const unsigned char body[] = "abc";
  client->SetContent(body, 3);
  EXPECT_EQ(client->GetContentLength(), 3u);
  EXPECT_TRUE(connection->written.empty()) << "the connection's own Navigate did the exchange";
  client->Dispose();
  connection->Dispose();
}

}  // namespace

namespace {

// Responses made of pieces of real ones and random bytes end with a code of the client, never a crash.
TEST(HTTPClientResponse, HostileBytesEndWithACode) {
  // Some pieces sit at the edges of 32-bit numbers: 4294967296 is one more than a DWORD holds, and
  // ffffffff is the largest chunk size of eight digits.
  const std::vector<std::string> pieces = {"HTTP/1.1 ", "200 OK", "\r\n", "Content-Length: ", "4294967296",
                                           "Transfer-Encoding: chunked", "Trailer: A,B", "ffffffff", "0", "\r\n\r\n",
                                           ": ", "HTTP/1.1 100 Continue\r\n\r\n", "Location: //x", "3\r\nabc"};
  // The seed is fixed, so the round number in a failure message is enough to get the same bytes
  // again.
  std::uint32_t seed = 12345;
  const auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    // The low bits of such a generator repeat after very few steps (the lowest merely alternates),
    // and the remainders taken below depend on them, so the lowest eight are dropped.
    return seed >> 8;
  };
  for (int round = 0; round < 300; ++round) {
    std::string response;
    const int parts = 1 + static_cast<int>(next() % 20);
    for (int i = 0; i < parts; ++i) {
      // About one part in four is a single random byte, the others are whole pieces, so that many
      // responses get past the status line before they go wrong.
      if (next() % 4 == 0) {
        response += static_cast<char>(next() & 0xFF);
      } else {
        response += pieces[next() % pieces.size()];
      }
    }
    Rig rig;
    rig.connection->reads = {response};
    const HRESULT hr = rig.client->Navigate(u"/", ZuIOStack::kHttpGet, nullptr);
    EXPECT_TRUE(hr == 0 || hr == 1 || hr == ZuIOStack::Error_Fail || hr == ZuIOStack::Error_IO_Read_Fail ||
                hr == ZuIOStack::Error_Redirect || hr == ZuIOStack::Error_NoLocation)
        << std::hex << hr << " round " << round;
    EXPECT_EQ(rig.connection->Sessions(), 0) << round;
  }
}

}  // namespace

namespace {

// A small body leaves in the head's write (one segment, one wake-up of the device); a large one after it.
TEST(HTTPClientRequest, HeadAndASmallBodyGoInOneWrite) {
  const struct {
    size_t size;
    int writes;
  } cases[] = {{10, 1}, {64 * 1024, 1}, {64 * 1024 + 1, 2}};
  for (const auto& c : cases) {
    Rig rig;
    rig.connection->reads = {"HTTP/1.1 204 No Content\r\n\r\n"};
    const std::string body(c.size, 'b');
    CHTTPNavigateParams params;
    params.SetHTTPRequestMethod(kHttpPost);
    params.SetURI(u"/p");
    params.SetDataType(u"application/octet-stream");
    params.SetDataLength(static_cast<DWORD>(body.size()), false);
    params.SetData(reinterpret_cast<const unsigned char*>(body.data()));
    ASSERT_EQ(rig.client->Navigate(&params, nullptr), 0) << c.size;
    EXPECT_EQ(rig.connection->writes, c.writes) << c.size;
    EXPECT_EQ(rig.connection->written, "POST /p HTTP/1.1\r\nContent-Length: " + std::to_string(c.size) +
                                           "\r\nContent-Type: application/octet-stream\r\nHOST: 127.0.0.1:80\r\n\r\n" +
                                           body)
        << c.size;
  }
}

TEST(HTTPClientRequest, PartialWritesContinueAndAWriteOfNothingTimesOut) {
  Rig rig;
  rig.connection->writeLimit = 7;
  rig.connection->reads = {"HTTP/1.1 204 No Content\r\n\r\n"};
  ASSERT_EQ(rig.client->Navigate(u"/abc", ZuIOStack::kHttpGet, nullptr), 0);
  EXPECT_EQ(rig.connection->written, "GET /abc HTTP/1.1\r\nHOST: 127.0.0.1:80\r\n\r\n");
  // The request has 41 bytes (19 + 20 + 2). At 7 a write that is five full writes and one of 6.
  EXPECT_EQ(rig.connection->writes, 6);

  Rig stuck;
  // A write that succeeds but takes no bytes makes no progress. The client must give up with a
  // time-out here, since repeating it would never end.
  stuck.connection->writeLimit = 0;
  EXPECT_EQ(stuck.client->Navigate(u"/abc", ZuIOStack::kHttpGet, nullptr), ZuIOStack::Error_Timeout);
  EXPECT_EQ(stuck.connection->Sessions(), 0);
}

}  // namespace

namespace {

// An exception out of the exchange (a content callback, an allocation in the transport) reaches the caller with
// the session closed and the connection's locks free: a second client on the same connection, on another
// thread, completes its request.
class CThrowingConnection : public CFakeConnection {
 public:
  enum class Where { None, Read, Write };
  Where where = Where::None;
  HRESULT Read(unsigned char* p, DWORD n, DWORD* pRead, ZuUtils::IProgress* pr) override {
    // Thrown before the fake is called, so the scripted answers stay in place for the second
    // client.
    if (where == Where::Read) throw std::bad_alloc();
    return CFakeConnection::Read(p, n, pRead, pr);
  }
  HRESULT Write(const unsigned char* p, DWORD n, DWORD* pWritten, ZuUtils::IProgress* pr) override {
    if (where == Where::Write) throw std::bad_alloc();
    return CFakeConnection::Write(p, n, pWritten, pr);
  }
};

bool ThrowingCallback(const SContentBuffer*, void*) { throw std::runtime_error("the callback failed"); }

TEST(HTTPClientException, ClosesTheSessionFreesTheLocksAndReachesTheCaller) {
  const std::string ok = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
  const struct {
    const char* name;
    CThrowingConnection::Where where;
    bool callback;
    DWORD callbackMode;
  } cases[] = {
      {"content callback, one buffer", CThrowingConnection::Where::None, true, 0},
      {"content callback, chunks", CThrowingConnection::Where::None, true, 1},
      {"allocation in Read", CThrowingConnection::Where::Read, false, 0},
      {"allocation in Write", CThrowingConnection::Where::Write, false, 0},
  };
  for (const auto& c : cases) {
    auto* connection = new CThrowingConnection();
    connection->AddRef();
    connection->where = c.where;
    // One answer for each of the two clients.
    connection->reads = {ok, ok};
    auto* first = new CHTTPClient(connection);
    first->AddRef();
    CHTTPNavigateParams params;
    params.SetURI(u"/a");
    params.SetContentCallbackMode(c.callbackMode);
    // With a body of two bytes and a chunk size of 1, the chunk mode calls the callback before the
    // whole body has been handed over, so the exception comes from the middle of the transfer.
    params.SetContentChunkSize(1);
    if (c.callback) params.SetReadContentCallback(ThrowingCallback);
    bool thrown = false;
    try {
      first->Navigate(&params, nullptr);
    } catch (const std::exception&) {
      thrown = true;
    }
    EXPECT_TRUE(thrown) << c.name;
    EXPECT_EQ(connection->Sessions(), 0) << c.name;

    connection->where = CThrowingConnection::Where::None;
    auto* second = new CHTTPClient(connection);
    second->AddRef();
    // Shared with the thread, which is detached: if a lock were still held, the test would give up
    // after ten seconds while the thread still waits, and the promise has to outlive the test
    // function. Joining would hang the whole run instead.
    auto done = std::make_shared<std::promise<HRESULT>>();
    std::future<HRESULT> result = done->get_future();
    std::thread([second, done] { done->set_value(second->Navigate(u"/b", kHttpGet, nullptr)); }).detach();
    // On failure this leaves the function before the Dispose calls below, so the clients and the
    // connection stay alive for the thread that is still using them.
    ASSERT_EQ(result.wait_for(std::chrono::seconds(10)), std::future_status::ready) << c.name << ": a lock stayed held";
    EXPECT_EQ(result.get(), 0) << c.name;
    EXPECT_EQ(second->GetStatusCode(), 200u) << c.name;
    EXPECT_EQ(connection->Sessions(), 0) << c.name;
    second->Dispose();
    first->Dispose();
    connection->Dispose();
  }
}

// No text a device or a caller gives reaches a request line with a control character or a blank in it.
TEST(HTTPClientRequest, APathThatWouldSplitTheRequestLineIsNotSent) {
  const struct {
    const char16_t* root;
    const char16_t* uri;
  } cases[] = {{u"", u"/b\nX-Injected: 1"}, {u"", u"/b\r\nX: 1"}, {u"", u"/b\rX"}, {u"", u"/a b"},
               {u"", u"/a\tb"},             {u"", u"/a\x01"},      {u"", u"/a\x7f"}, {u"/r oot", u"/x"},
               {u"/r\n", u"/x"}};
  for (const auto& c : cases) {
    Rig rig;
    // An answer is ready, so a request that did slip through would succeed and show up as a wrong
    // result.
    rig.connection->reads = {"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"};
    rig.client->SetRoot(c.root);
    EXPECT_EQ(rig.client->Navigate(c.uri, kHttpGet, nullptr), Error_InvalidArg) << Text(c.uri);
    EXPECT_TRUE(rig.connection->written.empty()) << Text(c.uri);
    EXPECT_EQ(rig.connection->Sessions(), 0);
  }
}

// A redirection whose location holds a control character or a blank, or names a scheme other than http and
// https, is not followed: no connection is made and nothing is recorded. An http location is followed (here to
// a port where nothing listens).
TEST(HTTPClientRedirect, LocationsThatAreNotFollowed) {
  const struct {
    const char* location;
    HRESULT result;
    bool followed;
  } cases[] = {
      {"http://127.0.0.1:1/b\nX-Injected: 1", Error_NoLocation, false},
      {"http://127.0.0.1:1/b\rX-Injected: 1", Error_NoLocation, false},
      {"http://127.0.0.1:1/b X-Injected: 1", Error_NoLocation, false},
      {"http://127.0.0.1:1/b\tc", Error_NoLocation, false},
      {"http://127.0.0.1:1/b\x01", Error_NoLocation, false},
      {"http://127.0.0.1:1/b\x7f", Error_NoLocation, false},
      {"http://127.0.0.1:1\n/b", Error_NoLocation, false},
      {"/relative\nX: 1", Error_NoLocation, false},
      {"ftp://127.0.0.1:1/b", Error_NoLocation, false},
      {"gopher://127.0.0.1:1/b", Error_NoLocation, false},
      {"FILE://127.0.0.1:1/etc/passwd", Error_NoLocation, false},
      {"http://127.0.0.1:1/b", Error_OpenFailed, true},
      {"HTTP://127.0.0.1:1/b", Error_OpenFailed, true},
      {"//127.0.0.1:1/b", Error_OpenFailed, true},
  };
  for (const auto& c : cases) {
    Rig rig;
    rig.connection->reads = {std::string("HTTP/1.1 301 Moved\r\nLocation: ") + c.location +
                             "\r\nContent-Length: 0\r\n\r\n"};
    EXPECT_EQ(rig.client->Navigate(u"/a", kHttpGet, nullptr), c.result) << c.location;
    std::list<std::u16string> addresses;
    EXPECT_EQ(rig.client->GetRedirectedAddresses(addresses), c.followed) << c.location;
    EXPECT_EQ(rig.client->GetDeviceConnection(), rig.connection) << c.location;
    EXPECT_EQ(rig.connection->Sessions(), 0) << c.location;
  }
}

// A device that sends one piece per interval, each after the interval has passed on the virtual clock (or
// the read time-out, if that is shorter: the read then times out, as a socket's would).
class CTrickleConnection : public CFakeConnection {
 public:
  DWORD interval = 1500;
  HRESULT Read(unsigned char* p, DWORD n, DWORD* pRead, ZuUtils::IProgress* pr) override {
    *pRead = 0;
    // The delay applies only once a request has been written and while pieces remain. Other reads
    // go straight to the fake and use none of the time being measured.
    if (!reads.empty() && !written.empty()) {
      if (m_ulReadTimeout < interval) {
        // The piece stays queued, as nothing had arrived when the time-out ran out. The extra 100
        // ms stands for a wait that ends a little late.
        Sleep(m_ulReadTimeout + 100);
        return IOError_Timeout;
      }
      Sleep(interval);
    }
    return CFakeConnection::Read(p, n, pRead, pr);
  }
};

// Every byte arrives within the read time-out, so a limit for each single read would never trigger
// and 3072 bytes at 1.5 s would take over an hour. The time has to be shared between reads: the
// first byte comes at 1500 ms, the next read gets the 500 left of 2000 and ends after 600, at
// 2100, inside the 2200 allowed. A second full wait would last until 3000.
TEST(HTTPClientResponse, AResponseEndsWhenTheDeviceSendsTooSlowly) {
  zu::VirtualClock clock;
  const std::string header = "HTTP/1.1 200 OK\r\nContent-Length: 3072\r\n\r\n";
  // One entry for each byte, so that every byte costs a full interval.
  const auto bytes = [](const std::string& s) {
    std::deque<std::string> d;
    for (char c : s) d.emplace_back(1, c);
    return d;
  };
  const auto pieces = [](const std::string& s, size_t n) {
    std::deque<std::string> d;
    for (size_t i = 0; i < s.size(); i += n) d.push_back(s.substr(i, n));
    return d;
  };
  const struct {
    const char* name;
    std::deque<std::string> reads;
    DWORD interval;
    HRESULT result;
    // For the body rows, one interval for the header, which comes in one piece, and then 2200 for
    // the stalled body. The last row takes four reads of 1900 ms, 7600 in all, far beyond one
    // time-out of 2000, so a device that delivers a KiB in time must be given fresh time for the
    // next.
    DWORD maxElapsed;  // virtual ms
  } cases[] = {
      {"header a byte every 1.5 s", bytes(header), 1500, Error_IO_Read_Fail, 2200},
      {"counted body a byte every 1.5 s", [&] {
         auto d = bytes(std::string(3072, 'b'));
         d.push_front(header);
         return d;
       }(), 1500, Error_IO_Read_Fail, 1500 + 2200},
      {"chunked body a byte every 1.5 s", [&] {
         // The chunk size is hexadecimal: c00 is 3072, the size of the body that follows.
         auto d = bytes("c00\r\n" + std::string(3072, 'b') + "\r\n0\r\n\r\n");
         d.push_front("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
         return d;
       }(), 1500, Error_IO_Read_Fail, 1500 + 2200},
      {"body until close a byte every 0.4 s", [&] {
         auto d = bytes(std::string(3072, 'b'));
         d.push_front("HTTP/1.1 200 OK\r\n\r\n");
         return d;
       }(), 400, Error_IO_Read_Fail, 400 + 2200},
      {"a KiB every 1.9 s is fast enough", [&] {
         auto d = pieces(std::string(3072, 'b'), 1024);
         d.push_front(header);
         return d;
       }(), 1900, 0, 4 * 1900 + 100},
  };
  for (const auto& c : cases) {
    auto* connection = new CTrickleConnection();
    connection->AddRef();
    connection->interval = c.interval;
    connection->SetReadTimeout(2000);
    connection->reads = c.reads;
    auto* client = new CHTTPClient(connection);
    client->AddRef();
    CHTTPNavigateParams params;
    params.SetURI(u"/t");
    params.SetFlags(kNavigateNoDrain);
    const DWORD start = GetTickCount();
    EXPECT_EQ(client->Navigate(&params, nullptr), c.result) << c.name;
    // Unsigned subtraction, so the result holds even if the tick count wraps between the two
    // calls.
    const DWORD elapsed = GetTickCount() - start;
    EXPECT_LE(elapsed, c.maxElapsed) << c.name;
    EXPECT_EQ(connection->GetReadTimeout(), 2000u) << c.name << ": restored";
    if (c.result == 0) {
      EXPECT_EQ(client->GetContentBufferUsed(), 3072u) << c.name;
    }
    client->Dispose();
    connection->Dispose();
  }
}

// A device that sends a header and then as many body bytes as it announces (or without end), counting what it
// served.
class CFloodConnection : public CFakeConnection {
 public:
  unsigned long long total = 0, served = 0;
  std::string head;
  HRESULT Read(unsigned char* p, DWORD n, DWORD* pRead, ZuUtils::IProgress* pr) override {
    // Until the request is written, and while the head is still waiting, reads go to the plain
    // fake. The head is queued at the first read after the request and then cleared, so it is
    // served once.
    if (!head.empty() || written.empty()) {
      if (!written.empty() && reads.empty()) {
        reads.push_back(head);
        head.clear();
      }
      return CFakeConnection::Read(p, n, pRead, pr);
    }
    // A reader that takes the head in small pieces must get all of it before the body starts.
    if (!reads.empty()) return CFakeConnection::Read(p, n, pRead, pr);
    // At most n, so the result fits a DWORD although the totals are 64 bits wide. When everything
    // announced has been served it is 0, and the read times out like that of a device gone quiet.
    const DWORD k = static_cast<DWORD>(std::min<unsigned long long>(n, total - served));
    std::memset(p, 'x', k);
    served += k;
    *pRead = k;
    return k ? 0 : IOError_Timeout;
  }
};

// The limit must hold while the body arrives, for counted, chunked and open-ended bodies alike,
// and for a callback too, where nothing is kept. A body of exactly the limit is accepted: 16777216
// bytes pass a limit of 16 MiB. The chunk size 10000000 is hexadecimal for the same 256 MiB as the
// announced length.
TEST(HTTPClientResponse, ABodyStopsAtItsLimitAsItArrives) {
  constexpr unsigned long long k256MiB = 256ull << 20;
  constexpr DWORD k16MiB = 16u << 20;
  const struct {
    const char* name;
    std::string head;
    unsigned long long total;
    DWORD limit;
    DWORD callbackMode;
    HRESULT result;
  } cases[] = {
      {"announced 256 MiB", "HTTP/1.1 200 OK\r\nContent-Length: 268435456\r\n\r\n", k256MiB, 0, 0, Error_BufferSize},
      {"256 MiB until close", "HTTP/1.1 200 OK\r\n\r\n", k256MiB, 0, 0, Error_BufferSize},
      {"256 MiB in one chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10000000\r\n", k256MiB, 0, 0,
       Error_BufferSize},
      {"256 MiB until close to a callback", "HTTP/1.1 200 OK\r\n\r\n", k256MiB, 0, 1, Error_BufferSize},
      {"17 MiB for a 16 MiB document", "HTTP/1.1 200 OK\r\n\r\n", 17u << 20, k16MiB, 0, Error_BufferSize},
      {"16 MiB for a 16 MiB document", "HTTP/1.1 200 OK\r\nContent-Length: 16777216\r\n\r\n", k16MiB, k16MiB, 0, 0},
  };
  for (const auto& c : cases) {
    auto* connection = new CFloodConnection();
    connection->AddRef();
    connection->head = c.head;
    connection->total = c.total;
    auto* client = new CHTTPClient(connection);
    client->AddRef();
    CHTTPNavigateParams params;
    params.SetURI(u"/big");
    params.SetFlags(kNavigateNoDrain);
    params.SetMaxContentLength(c.limit);
    params.SetContentCallbackMode(c.callbackMode);
    params.SetContentChunkSize(65536);
    // Accepts every piece, so that the limit alone can end this transfer.
    if (c.callbackMode) params.SetReadContentCallback([](const SContentBuffer*, void*) { return true; });
    EXPECT_EQ(client->Navigate(&params, nullptr), c.result) << c.name;
    // A limit of 0 in the params selects the default one.
    const DWORD limit = c.limit ? c.limit : kDefaultMaxContentLength;
    // Up to 64 KiB past the limit may have been read, as the excess shows only once a read has
    // brought it in.
    EXPECT_LE(connection->served, limit + 65536ull) << c.name << ": read on past the limit";
    EXPECT_LE(client->GetContentBufferUsed(), limit) << c.name;
    // What the fake can still give is more 'x' bytes or a time-out, and neither makes a header.
    EXPECT_EQ(client->Navigate(u"/again", kHttpGet, nullptr), Error_IO_Read_Fail) << c.name;  // the fake is spent
    client->Dispose();
    connection->Dispose();
  }
}

// The drain before a request takes no longer than one read time-out, also from a device that never stops.
class CBabblingConnection : public CFakeConnection {
 public:
  HRESULT Read(unsigned char* p, DWORD n, DWORD* pRead, ZuUtils::IProgress*) override {
    // This is what moves the virtual clock forward. Without it no time would pass and a drain
    // bounded by time would never end.
    Sleep(10);
    std::memset(p, 'z', n);
    *pRead = n;
    return 0;
  }
};

TEST(HTTPClientRequest, TheDrainEndsAfterOneReadTimeoutOfADeviceThatNeverStops) {
  zu::VirtualClock clock;
  auto* connection = new CBabblingConnection();
  connection->AddRef();
  connection->SetReadTimeout(3000);
  auto* client = new CHTTPClient(connection);
  client->AddRef();
  const DWORD start = GetTickCount();
  EXPECT_EQ(client->Navigate(u"/", kHttpGet, nullptr), Error_IO_Read_Fail);  // no header in what follows
  // The drain may use 3000 ms, which leaves ten reads of 10 ms for the answer. The endless 'z' has
  // no line end, so the header has to be given up for its size and not after another full
  // time-out.
  EXPECT_LE(GetTickCount() - start, 3100u);
  EXPECT_FALSE(connection->written.empty()) << "the request went out after the drain";
  client->Dispose();
  connection->Dispose();
}

// The drain runs on a connection that may hold an earlier answer, not on one made for this request.
class CFreshConnection : public CFakeConnection {
 public:
  bool fresh = true;
  bool HasCarriedNoRequest() override { return fresh; }
};

// A drain shows as a read time-out of 50 ms in the recorded list: it must be there for a used
// connection and absent for a fresh one, which has no earlier answer to clear away and should not
// pay for the wait.
TEST(HTTPClientRequest, AConnectionMadeForTheRequestIsNotDrained) {
  for (const bool fresh : {true, false}) {
    auto* connection = new CFreshConnection();
    connection->AddRef();
    connection->fresh = fresh;
    connection->reads = {"HTTP/1.1 204 No Content\r\n\r\n"};
    auto* client = new CHTTPClient(connection);
    client->AddRef();
    EXPECT_EQ(client->Navigate(u"/", kHttpGet, nullptr), 0);
    const auto& t = connection->readTimeouts;
    EXPECT_EQ(std::count(t.begin(), t.end(), 50u) > 0, !fresh) << (fresh ? "fresh" : "used");
    client->Dispose();
    connection->Dispose();
  }
}

}  // namespace

namespace {

// A connection that performs requests itself and repeats one through the client, as the HTTPS one does for a
// 401: both levels close the session they opened.
class CRetryingFake : public ZuIOStack::fakes::CFakeConnection {
 public:
  int navigations = 0;
  bool IsHTTPCapable() override { return true; }
  HRESULT Navigate(ZuIOStack::IHTTPNavigateParams* pParams, ZuIOStack::IHTTPClient* pClient,
                   ZuUtils::IProgress*) override {
    // The first call goes back into the client with the same params. The client calls this method
    // again, the count is now 2, and the answer below ends the recursion. The outer call is still
    // running with its session open while the inner one opens and closes its own.
    if (++navigations == 1) return pClient->Navigate(pParams, nullptr);
    static_cast<ZuIOStack::CHTTPClient*>(pClient)->SetHeaders("HTTP/1.1 200 OK\r\n\r\n");
    return 0;
  }
};

TEST(HTTPClientSession, ATransportsOwnRetryLeavesNoSessionOpen) {
  auto* connection = new CRetryingFake();
  connection->AddRef();
  auto* client = new ZuIOStack::CHTTPClient(connection);
  client->AddRef();
  EXPECT_EQ(client->Navigate(u"/", ZuIOStack::kHttpGet, nullptr), 0);
  // Two calls show that the inner request really went through the client. Without that, the
  // session count below would prove nothing about nesting.
  EXPECT_EQ(connection->navigations, 2);
  EXPECT_EQ(connection->Sessions(), 0);
  client->Dispose();
  connection->Dispose();
}

}  // namespace
