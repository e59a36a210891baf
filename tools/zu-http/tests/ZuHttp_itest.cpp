// zu-http against a capture server (the exact request bytes) and nginx (chunked bodies, trailers, redirections,
// a server that closes every connection).
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/testing/BadInputs.h"
#include "platform/testing/Peers.h"

namespace {

namespace fs = std::filesystem;
using ZuIOStack::peers::TempDir;
using ZuIOStack::peers::Nginx;
using ZuIOStack::peers::Output;
using ZuIOStack::peers::PythonPeer;
using ZuIOStack::peers::Run;

// Runs the built tool as a separate process and judges it by its exit code, its output and what
// its peer received. The Capture tests compare whole requests byte for byte with the file a small
// server wrote, while the nginx test joins the tool's output with the server's access log. Other
// tests cover usage errors, bad input files, a refused connection and authentication. Peers listen
// on ports found at run time, so addresses and expected texts are built from those ports.
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}


Output Tool(std::vector<std::string> args) {
  args.insert(args.begin(), ZU_HTTP_TOOL);
  return Run(args);
}

// A Request starts its own server with its own capture file, so a test can make several without
// their bytes mixing.
class Capture : public ::testing::Test {
 protected:
  // Puts the server's host and port in place of the argument "ADDRESS", runs the tool and returns
  // the bytes captured. It expects exit 0, status 200 and a body of two bytes, so it suits
  // requests that succeed. m_port is left set for the caller's expected Host line.
  std::string Request(std::vector<std::string> args, bool v6 = false) {
    const fs::path capture = m_dir.path / (std::to_string(m_count++) + ".bin");
    std::vector<std::string> extra = {"--capture", capture.string()};
    if (v6) extra.push_back("--v6");
    PythonPeer peer(ZU_HTTP_PEERS, "capture", extra);
    const std::string host = v6 ? "[::1]" : "127.0.0.1";
    for (std::string& a : args)
      if (a == "ADDRESS") a = host + ":" + std::to_string(peer.Port());
    m_port = std::to_string(peer.Port());
    const Output out = Tool(args);
    EXPECT_EQ(out.exitCode, 0) << out.text;
    EXPECT_NE(out.text.find("status: 200\n"), std::string::npos) << out.text;
    EXPECT_NE(out.text.find("hresult: 0x00000000\n"), std::string::npos) << out.text;
    EXPECT_NE(out.text.find("body: 2 bytes\n"), std::string::npos) << out.text;
    return ReadFile(capture);
  }
  TempDir m_dir;
  int m_count = 0;
  std::string m_port;
};

TEST_F(Capture, GetSendsExactlyTheRequestLineAndHost) {
  const std::string got = Request({"GET", "ADDRESS", "/DevMgmt/DiscoveryTree.xml"});
  // The whole request is compared, so a header added to the client by default would fail here.
  EXPECT_EQ(got, "GET /DevMgmt/DiscoveryTree.xml HTTP/1.1\r\nHOST: 127.0.0.1:" + m_port + "\r\n\r\n");
}

TEST_F(Capture, PutSendsLengthTypeHostBlankLineAndBody) {
  const fs::path body = m_dir.path / "body.xml";
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // tool reads it. Its 10 bytes are 3 for <a>, 2 for 12, 4 for </a> and 1 for the newline, the
  // Content-Length expected below.
  std::ofstream(body, std::ios::binary) << "<a>12</a>\n";
  const std::string got = Request({"PUT", "ADDRESS", "/x", "--body", body.string(), "--type", "text/xml"});
  EXPECT_EQ(got, "PUT /x HTTP/1.1\r\nContent-Length: 10\r\nContent-Type: text/xml\r\nHOST: 127.0.0.1:" + m_port +
                     "\r\n\r\n<a>12</a>\n");
}

TEST_F(Capture, HostValuesAndHeaderOrder) {
  // An IPv6 address keeps its brackets in the Host value, which sets the port apart from the
  // address.
  std::string got = Request({"GET", "ADDRESS", "/"}, true);
  EXPECT_EQ(got, "GET / HTTP/1.1\r\nHOST: [::1]:" + m_port + "\r\n\r\n");
  // A Host header from the caller takes the place of the client's own HOST, although the two
  // differ in case.
  got = Request({"GET", "ADDRESS", "/", "--header", "Host: printer"});
  EXPECT_EQ(got, "GET / HTTP/1.1\r\nHost: printer\r\n\r\n");
  // Extra headers follow HOST in the reverse of the order given.
  got = Request({"GET", "ADDRESS", "/", "--header", "a: 1", "--header", "X-b: 2"});
  EXPECT_EQ(got, "GET / HTTP/1.1\r\nHOST: 127.0.0.1:" + m_port + "\r\nX-b: 2\r\na: 1\r\n\r\n");
}

TEST(ZuHttpTool, HelpAndUsage) {
  const Output help = Tool({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.text.find("usage: zu-http"), std::string::npos);
  EXPECT_EQ(Tool({"FETCH", "127.0.0.1", "/"}).exitCode, 2);
  // "printer" gets through the argument parsing and is refused when the connection is created,
  // with the same exit code as a usage error.
  EXPECT_EQ(Tool({"GET", "printer", "/"}).exitCode, 2);
  EXPECT_EQ(Tool({"GET", "127.0.0.1", "/", "--repeat", "x"}).exitCode, 2);
}

// A loopback port that nothing listens on: it was free a moment ago.
int RefusingPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  // The port is still zero here, so the system picks a free one, and getsockname then writes it
  // into the same structure.
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
  close(fd);
  return ntohs(a.sin_port);
}

// --body from the bad-input table, --output naming a folder, a refused connection: each refused in words on stderr.
TEST(ZuHttpTool, BadInputsAndARefusedConnectionAreSaidInWords) {
  const std::string address = "127.0.0.1:" + std::to_string(RefusingPort());
  for (const zu::testing::BadInput& bad : zu::testing::MakeBadInputs()) {
    SCOPED_TRACE(bad.what);
    const zu::testing::ToolOutcome r =
        zu::testing::RunToolWithoutOverride(ZU_HTTP_TOOL, {"PUT", address, "/x", "--body", bad.path});
    // An unreadable body and a refused connection both exit with 1, so the stderr text has to tell
    // them apart.
    EXPECT_EQ(r.exit, 1) << r.out << r.err;
    const std::string what = bad.what;
    if (what == "empty" || what == "garbage") {
      // Any bytes are a body, none too: the request is made, and nobody answers.
      EXPECT_NE(r.err.find("no answer from " + address), std::string::npos) << r.err;
    } else {
      EXPECT_NE(r.err.find("zu-http: --body " + bad.path + " " + bad.says), std::string::npos) << r.err;
      // The tool prints "request N" after each attempt, so an empty stdout shows that none was
      // made.
      EXPECT_EQ(r.out, "") << "no request";
    }
  }
  TempDir dir;
  const zu::testing::ToolOutcome folder =
      zu::testing::RunTool(ZU_HTTP_TOOL, {"GET", address, "/", "--output", dir.path.string()});
  // Nobody listens at this address either, but the output path is tested first, so the message is
  // about the folder.
  EXPECT_EQ(folder.exit, 1);
  EXPECT_NE(folder.err.find("--output " + dir.path.string() + " is a directory, not a file"), std::string::npos)
      << folder.err;
  EXPECT_EQ(folder.out, "") << "no request";
  const zu::testing::ToolOutcome refused = zu::testing::RunTool(ZU_HTTP_TOOL, {"GET", address, "/"});
  EXPECT_EQ(refused.exit, 1);
  EXPECT_NE(refused.err.find("zu-http: request 1 to " + address + " failed: 0x"), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find("is the device (or zu-device) listening there?"), std::string::npos) << refused.err;
}

// nginx with the servers of a test; every port is a free one of this test.
class NginxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int& p : m_ports) {
      p = ZuIOStack::peers::FreePort();
      ASSERT_NE(p, 0);
    }
    // A result of 0 is not checked here but at the start of the test, where it can be explained.
    m_second = ZuIOStack::peers::FreePort("127.0.0.2");
    // The fixed seed gives the same text on each run. That matters because sub_filter swaps "zzzz"
    // for "ZZZZ" in what it serves: the saved body equals this text just as long as "zzzz" does
    // not occur in it, so another seed or size can break the comparison.
    std::mt19937 random(7);
    std::string big;
    for (int i = 0; i < 300 * 1024; ++i) big += static_cast<char>('a' + random() % 26);
    fs::create_directories(m_root.path / "www");
    std::ofstream(m_root.path / "www" / "big.txt", std::ios::binary) << big;
    std::ofstream(m_root.path / "www" / "p", std::ios::binary) << "second";
    std::ofstream(m_root.path / "www" / "announced.txt", std::ios::binary) << "abc";
    m_big = big;
  }
  std::string Port(int i) const { return std::to_string(m_ports[i]); }

  std::string Servers() const {
    const std::string www = (m_root.path / "www").string();
    return "  server {\n    listen 127.0.0.1:" + Port(0) + ";\n    root " + www + ";\n    absolute_redirect off;\n" +
           "    location /big.txt { sub_filter 'zzzz' 'ZZZZ'; sub_filter_once off; sub_filter_types *;\n" +
           "      add_trailer X-T done; }\n" +
           "    location /announced.txt { sub_filter 'zzzz' 'ZZZZ'; sub_filter_types *; add_header Trailer X-T; }\n" +
           "    location /moved { return 301 http://127.0.0.2:" + std::to_string(m_second) + "/p; }\n" +
           "    location /loop { return 301 http://127.0.0.1:" + Port(0) + "/loop; }\n" +
           "    location /relative { return 301 /p; }\n" + "    location /forbidden { return 403; }\n  }\n" +
           "  server {\n    listen 127.0.0.2:" + std::to_string(m_second) + ";\n    root " + www + ";\n  }\n" +
           "  server {\n    listen 127.0.0.1:" + Port(1) + ";\n    root " + www + ";\n    keepalive_timeout 0;\n  }\n";
  }

  TempDir m_root;
  int m_ports[2] = {};
  int m_second = 0;
  std::string m_big;
};

TEST_F(NginxTest, ChunkedBodiesTrailersRedirectionsAndRenewal) {
  ASSERT_NE(m_second, 0) << "127.0.0.2 is not usable on this machine";
  // The ports are chosen in SetUp, before the configuration is written. The server must live to
  // the end of the test, since its log is read last.
  Nginx nginx(Servers());
  ASSERT_TRUE(nginx.Running()) << nginx.ErrorLog();
  const std::string first = "127.0.0.1:" + Port(0);

  // A body that sub_filter makes chunked, with its trailer.
  const fs::path saved = m_root.path / "saved.txt";
  Output out = Tool({"GET", first, "/big.txt", "--output", saved.string()});
  EXPECT_EQ(out.exitCode, 0) << out.text;
  EXPECT_NE(out.text.find("header: Transfer-Encoding: chunked\n"), std::string::npos) << out.text;
  // The trailer arrives after the body, yet it is printed among the headers.
  EXPECT_NE(out.text.find("header: X-T: done\n"), std::string::npos) << out.text;
  EXPECT_NE(out.text.find("body: " + std::to_string(m_big.size()) + " bytes\n"), std::string::npos) << out.text;
  // Compared as a bool so that a failure does not print two texts of 300 KiB.
  EXPECT_TRUE(ReadFile(saved) == m_big) << "the saved body differs from the file served";

  // This location names X-T in its Trailer header but adds no such trailer, and the client must
  // report a failure.
  out = Tool({"GET", first, "/announced.txt"});
  EXPECT_NE(out.text.find("hresult: 0x83E8F5FF\n"), std::string::npos) << out.text;

  // Followed to the second server, without the caller's Authorization.
  out = Tool({"GET", first, "/moved", "--header", "Authorization: Basic c2VjcmV0"});
  EXPECT_EQ(out.exitCode, 0) << out.text;
  EXPECT_NE(out.text.find("status: 200\n"), std::string::npos) << out.text;
  EXPECT_NE(out.text.find("redirected: http://127.0.0.2:" + std::to_string(m_second) + "/p\n"), std::string::npos)
      << out.text;
  // Six bytes is the length of "second", the content of /p.
  EXPECT_NE(out.text.find("body: 6 bytes\n"), std::string::npos) << out.text;

  // The location redirects to itself, so the client has to give up with an error for this run to
  // end.
  out = Tool({"GET", first, "/loop"});
  EXPECT_NE(out.text.find("hresult: 0x83E8F5F7\n"), std::string::npos) << out.text;
  // A Location without scheme and host is not followed, and its result differs from that of the
  // loop.
  out = Tool({"GET", first, "/relative"});
  EXPECT_NE(out.text.find("hresult: 0x83E8F5F6\n"), std::string::npos) << out.text;
  // A 403 gives the same result code as the loop.
  out = Tool({"GET", first, "/forbidden"});
  EXPECT_NE(out.text.find("hresult: 0x83E8F5F7\n"), std::string::npos) << out.text;

  // A server that closes every connection: the second request reaches the same port on a renewed connection.
  out = Tool({"GET", "127.0.0.1:" + Port(1), "/p", "--repeat", "2"});
  EXPECT_EQ(out.exitCode, 0) << out.text;
  EXPECT_NE(out.text.find("request 2\nstatus: 200\n"), std::string::npos) << out.text;
  EXPECT_NE(out.text.find("reconnected: true\n"), std::string::npos) << out.text;

  // Read after all the runs, so one copy of the log serves the checks below.
  const std::string log = nginx.AccessLog();
  const std::string second = std::to_string(m_second);
  // nginx writes "-" for a header that was not sent. With the next check this shows that
  // Authorization reached the first server and was dropped before the second.
  EXPECT_NE(log.find(second + " GET /p HTTP/1.1 host=127.0.0.2:" + second + " auth=-"), std::string::npos) << log;
  EXPECT_NE(log.find(Port(0) + " GET /moved HTTP/1.1 host=" + first + " auth=Basic c2VjcmV0"), std::string::npos)
      << log;
  size_t renewed = 0;
  // Moving on by one after a hit keeps find from returning the same line again. Two lines mean
  // that both requests arrived and none was sent twice.
  for (size_t pos = 0; (pos = log.find(Port(1) + " GET /p HTTP/1.1", pos)) != std::string::npos; ++pos) ++renewed;
  EXPECT_EQ(renewed, 2u) << log;
}

}  // namespace

namespace {

// The tool answers a challenge with --user and the password from the environment, and prints neither secret.
TEST(ZuHttpAuthentication, AnswersBasicAndDigestChallenges) {
  // The scheme ends in a space so that the whole word is compared, not just its beginning.
  const struct {
    const char* challenge;
    const char* scheme;
  } cases[] = {{"Basic realm=\"dev\"", "Basic "}, {"Digest realm=\"dev\", qop=\"auth\", nonce=\"n1\"", "Digest "}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.challenge);
    TempDir dir;
    const fs::path capture = dir.path / "c.bin";
    PythonPeer peer(ZU_HTTP_PEERS, "challenge", {"--header", c.challenge, "--capture", capture.string()});
    // Set for the tool to inherit, and removed right after the run, before an ASSERT can leave the
    // test early.
    setenv("ZU_HTTP_PASSWORD", "tool-secret-42", 1);
    const Output out = Tool({"--user", "admin", "GET", "127.0.0.1:" + std::to_string(peer.Port()), "/x"});
    unsetenv("ZU_HTTP_PASSWORD");
    // The final status stays 401 even with credentials sent, so the captured requests, not the
    // status, prove the answer.
    EXPECT_NE(out.text.find("status: 401\n"), std::string::npos) << out.text;
    const std::string requests = ReadFile(capture);
    // Starting at 1 skips the request at offset 0 and finds the repeated one, which should carry
    // the credentials.
    const size_t second = requests.find("GET /x", 1);
    ASSERT_NE(second, std::string::npos) << requests;
    const size_t at = requests.find("Authorization: ", second);
    ASSERT_NE(at, std::string::npos) << requests;
    // 15 is the length of "Authorization: ", so the comparison begins at the scheme.
    EXPECT_EQ(requests.substr(at + 15, std::strlen(c.scheme)), c.scheme);
    EXPECT_EQ(out.text.find("tool-secret-42"), std::string::npos);
    EXPECT_EQ(out.text.find("Authorization"), std::string::npos);
  }
}

}  // namespace
