// Answers to challenges of independent servers: python3 challengers, nginx with Basic, apache2 with Digest; and
// the trace at its fullest level, which must hold neither a password nor an "Authorization" value.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "deviceio/httpclient/Base64.h"
#include "deviceio/httpclient/HTTPClient.h"
#include "foundation/logging/LogKinds.h"
#include "foundation/testing/LogTestSupport.h"
#include "platform/base/Utf.h"
#include "platform/testing/Peers.h"

namespace {

namespace fs = std::filesystem;
using ZuIOStack::peers::TempDir;
using namespace ZuIOStack;

// The defaults describe a failure, so the early return of Get cannot pass for an answered request.
struct Result {
  HRESULT hr = E_FAIL;
  DWORD status = 0;
  std::string body;
  std::string opaque;  // the opaque value of the last challenge
};

// Runs one Navigate with a fresh client and fresh parameters, so no challenge or nonce is carried
// from one call to the next. Everything the test needs is copied out before the client is disposed
// of.
Result Get(int port, const std::string& user, const std::string& password, const std::string& uri = "/x.txt",
           const std::string& root = "") {
  IDeviceConnection* pConnection = CreateNewConnection(false, zu::ToUtf16("127.0.0.1:" + std::to_string(port)));
  EXPECT_NE(pConnection, nullptr);
  if (!pConnection) return {};
  auto* pClient = static_cast<CHTTPClient*>(CHTTPClientFactory::CreateHTTPClient(pConnection));
  // The client goes on using the connection; this gives up the reference held here.
  pConnection->Dispose();
  pClient->SetRoot(zu::ToUtf16(root).c_str());
  CHTTPNavigateParams params;
  params.SetURI(zu::ToUtf16(uri).c_str());
  params.SetUserName(zu::ToUtf16(user).c_str());
  params.SetPassword(zu::ToUtf16(password).c_str());
  Result r;
  r.hr = pClient->Navigate(&params, nullptr);
  r.status = pClient->GetStatusCode();
  // Without content the pointer is null and the body stays empty.
  if (const unsigned char* p = pClient->GetContent())
    r.body.assign(reinterpret_cast<const char*>(p), pClient->GetContentBufferUsed());
  r.opaque = zu::ToUtf8(params.GetOpaque());
  pClient->Dispose();
  return r;
}

// A file that cannot be opened reads as an empty string, so callers notice a missing capture by
// its content or its request count.
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A final line break adds no empty entry: "a\nb\n" gives two lines. The tests rely on this when
// they take the number of log lines as the number of requests.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t end = text.find('\n', pos);
    lines.push_back(text.substr(pos, end - pos));
    if (end == std::string::npos) break;
    pos = end + 1;
  }
  return lines;
}

// Gives the value of the first such header in the text, or an empty string when there is none. The
// 15 is the length of "Authorization: ".
std::string Authorization(const std::string& request) {
  const size_t at = request.find("Authorization: ");
  if (at == std::string::npos) return "";
  return request.substr(at + 15, request.find("\r\n", at) - at - 15);
}

// Reads one name=value pair, quoted or bare. The name must follow the start, a blank or a comma,
// otherwise "nonce" would also match inside "cnonce". A missing field gives "<absent>", which
// keeps it apart from a field that is present with an empty value.
std::string Field(const std::string& header, const std::string& name) {
  std::smatch m;
  if (std::regex_search(header, m, std::regex("(^|[ ,])" + name + "=(\"([^\"]*)\"|[^,]*)")))
    return m[3].matched ? m[3].str() : m[2].str();
  return "<absent>";
}


// Each case gives a challenge and the number of requests it must lead to: 2 when the client
// answers it, 1 when it does not know the scheme, as with Negotiate. The peer captures the raw
// requests, so the checks see the bytes sent and not what the client reports.
TEST(AuthenticationPeers, PythonChallengers) {
  const struct {
    const char* challenge;
    size_t requests;
    const char* scheme;
    const char* qop;
    const char* nonce;
  } cases[] = {
      {"basic realm=\"dev\"", 2, "Basic", "", ""},
      {"DIGEST realm=\"dev\", nonce=\"n0\"", 2, "Digest", "<absent>", "n0"},
      {"Digest qop=\"auth,auth-int\", nonce=\"n1\", realm=\"dev\"", 2, "Digest", "auth", "n1"},
      {"Negotiate", 1, "", "", ""},
  };
  TempDir dir;
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.challenge);
    // A capture file for each case keeps the requests of one challenge out of the count of the
    // next.
    const fs::path capture = dir.path / (std::to_string(n++) + ".bin");
    peers::PythonPeer peer(ZU_HTTP_PEERS, "challenge", {"--header", c.challenge, "--capture", capture.string()});
    const Result r = Get(peer.Port(), "user", "pw");
    EXPECT_EQ(r.hr, 0);
    EXPECT_EQ(r.status, 401u) << "a second 401 is returned as it is";
    const std::string text = ReadFile(capture);
    std::vector<std::string> requests;
    // These requests have no body, so each one ends at its empty line and the next starts 4 bytes
    // after that line break pair begins.
    for (size_t pos = 0, end; (end = text.find("\r\n\r\n", pos)) != std::string::npos; pos = end + 4)
      requests.push_back(text.substr(pos, end + 4 - pos));
    // This must stop the test on a mismatch, because the entries are indexed below.
    ASSERT_EQ(requests.size(), c.requests);
    // Credentials are not offered before the server has asked for them.
    EXPECT_EQ(Authorization(requests[0]), "");
    if (c.requests < 2) continue;
    const std::string value = Authorization(requests[1]);
    // A search with rfind at position 0 is a prefix test. The scheme is expected in its usual
    // spelling even where the challenge wrote "DIGEST".
    EXPECT_EQ(value.rfind(std::string(c.scheme) + " ", 0), 0u) << value;
    if (std::string(c.scheme) != "Digest") continue;
    EXPECT_EQ(Field(value, "nonce"), c.nonce) << value;
    EXPECT_EQ(Field(value, "qop"), c.qop) << value;
    // Of the offered "auth,auth-int" the client has to choose auth. With a qop the answer carries
    // a request count, 1 for the first use of a nonce, and a client nonce in lower-case hex.
    if (std::string(c.qop) == "auth") {
      EXPECT_EQ(Field(value, "nc"), "00000001") << value;
      EXPECT_TRUE(std::regex_match(Field(value, "cnonce"), std::regex("[0-9a-f]+"))) << value;
    } else {
      // A challenge without qop gets the older form of the answer, where neither field may appear.
      EXPECT_EQ(Field(value, "nc"), "<absent>") << value;
      EXPECT_EQ(Field(value, "cnonce"), "<absent>") << value;
    }
  }
}

// nginx with Basic over one location; htpasswd of apache2-utils writes the user file.
class NginxBasic : public ::testing::Test {
 protected:
  // Writes the user file and the page first and then starts the server on them. It returns void
  // because the ASSERT macros need that.
  void Start(const std::string& user, const std::string& password) {
    const peers::Output pw = peers::Run({"htpasswd", "-nb", user, password});
    ASSERT_EQ(pw.exitCode, 0);
    // With -n htpasswd prints the finished "user:hash" line instead of changing a file, so its
    // output is the user file.
    std::ofstream(m_dir.path / "users") << pw.text;
    fs::create_directories(m_dir.path / "www");
    std::ofstream(m_dir.path / "www" / "x.txt") << "secret page\n";
    m_port = peers::FreePort();
    m_nginx = std::make_unique<peers::Nginx>(
        "  server {\n    listen 127.0.0.1:" + std::to_string(m_port) + ";\n    root " + (m_dir.path / "www").string() +
        ";\n    location / {\n      auth_basic \"dev\";\n      auth_basic_user_file " + (m_dir.path / "users").string() +
        ";\n    }\n  }\n");
    ASSERT_TRUE(m_nginx->Running()) << m_nginx->ErrorLog();
  }
  // A request's line is written after its response, so it is awaited.
  std::vector<std::string> Log(size_t expected) const {
    // Waits at most 200 times 10 ms, about two seconds. When the lines do not come, the log is
    // returned as it is and the caller's size check fails with the real count.
    for (int i = 0; i < 200 && Lines(m_nginx->AccessLog()).size() < expected; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return Lines(m_nginx->AccessLog());
  }
  // Members are destroyed in reverse order, so the server object goes before the folder that holds
  // its files.
  TempDir m_dir;
  int m_port = 0;
  std::unique_ptr<peers::Nginx> m_nginx;
};

// 30 + 1 + 29 characters make 60 bytes, which Base64 turns into 80 characters. That is beyond the
// usual line length of 76, so an encoder that breaks lines would show here.
TEST_F(NginxBasic, RightWrongAndLongCredentials) {
  const std::string user(30, 'u'), password(29, 'p');  // joined, 60 characters
  Start(user, password);
  Result r = Get(m_port, user, password);
  EXPECT_EQ(r.hr, 0);
  EXPECT_EQ(r.status, 200u);
  EXPECT_EQ(r.body, "secret page\n");
  // The first line is the request without credentials, the second the one that answers the
  // challenge.
  auto log = Log(2);
  ASSERT_EQ(log.size(), 2u) << m_nginx->AccessLog();
  // The credentials are passed as $0, so the shell does not interpret them. printf adds no line
  // break that would be encoded too, and -w0 keeps the result on one line.
  const peers::Output encoded = peers::Run({"sh", "-c", "printf %s \"$0\" | base64 -w0", user + ":" + password});
  // nginx logs "-" for an empty value. The field is the last in its line, so the rest of the line
  // can be compared whole.
  EXPECT_EQ(log[0].substr(log[0].find("auth=")), "auth=-");
  EXPECT_EQ(log[1].substr(log[1].find("auth=")), "auth=Basic " + encoded.text);

  r = Get(m_port, user, "wrong");
  EXPECT_EQ(r.hr, 0);
  EXPECT_EQ(r.status, 401u);
  // The log is cumulative: two lines from the successful exchange above and two from this one.
  EXPECT_EQ(Log(4).size(), 4u) << "a wrong password costs exactly two requests";

  // The same credentials encoded with a line break after 76 characters are refused: why the header has none.
  IDeviceConnection* pConnection = CreateNewConnection(false, zu::ToUtf16("127.0.0.1:" + std::to_string(m_port)));
  ASSERT_NE(pConnection, nullptr);
  auto* pClient = static_cast<CHTTPClient*>(CHTTPClientFactory::CreateHTTPClient(pConnection));
  pConnection->Dispose();
  CHTTPNavigateParams params;
  params.SetURI(u"/x.txt");
  ZuCrypt::CBase64<WCHAR> broken(zu::ToUtf16(user + ":" + password).c_str(), true);
  params.AddExtraHeader(u"Authorization", u"Basic " + std::u16string(broken.GetText()));
  // A refusal is still a complete HTTP exchange, so Navigate succeeds and only the status tells of
  // it.
  EXPECT_EQ(pClient->Navigate(&params, nullptr), 0);
  EXPECT_NE(pClient->GetStatusCode(), 200u);
  EXPECT_GE(pClient->GetStatusCode(), 400u);
  pClient->Dispose();
}

// "user:pw" has 7 bytes, so its Base64 form ends in padding, which the 60 bytes of the long case
// do not need.
TEST_F(NginxBasic, ShortCredentials) {
  Start("user", "pw");
  const Result r = Get(m_port, "user", "pw");
  EXPECT_EQ(r.status, 200u);
  const auto log = Log(2);
  ASSERT_EQ(log.size(), 2u);
  const peers::Output encoded = peers::Run({"sh", "-c", "printf %s user:pw | base64 -w0"});
  EXPECT_EQ(log[1].substr(log[1].find("auth=")), "auth=Basic " + encoded.text);
}

// apache2 with mod_auth_digest, qop auth; the user file is written with python3's hashlib.
class ApacheDigest : public ::testing::Test {
 protected:
  // Protects one location. The text in extra goes before the Location block, the text in inside
  // goes into it, so a test can change the challenge without a configuration of its own.
  void Start(const std::string& location, const std::string& extra = "", const std::string& inside = "") {
    m_port = peers::FreePort();
    const std::string users = (m_dir.path / "digest").string();
    // A digest user file holds the MD5 of user:realm:password. The realm "dev" must therefore be
    // the same here, in the line written below and in AuthName; otherwise no password would match.
    const peers::Output ha1 = peers::Run({"python3", "-c", "import hashlib;print(hashlib.md5(b'user:dev:pw').hexdigest())"});
    ASSERT_EQ(ha1.exitCode, 0);
    std::ofstream(users) << "user:dev:" << ha1.text;
    // Group and others may read the file, so that a server process under another account can open
    // it.
    fs::permissions(users, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read |
                               fs::perms::group_read);
    m_apache = std::make_unique<peers::Apache>(
        m_port, extra + "<Location " + location + ">\n  AuthType Digest\n  AuthName \"dev\"\n  AuthDigestProvider file\n"
                    "  AuthUserFile " + users + "\n  AuthDigestQop auth\n" + inside + "  Require valid-user\n</Location>\n");
    ASSERT_TRUE(m_apache->Running()) << m_apache->ErrorLog();
    // The pages are written after the start because their folder belongs to the server object. The
    // two x.txt files differ in content, which shows whether a request went to the root or to
    // /base.
    fs::create_directories(m_apache->Dir() / "www" / "base");
    std::ofstream(m_apache->Dir() / "www" / "x.txt") << "digest page\n";
    std::ofstream(m_apache->Dir() / "www" / "base" / "x.txt") << "based page\n";
  }
  // The log escapes the quotes of the header; a request's line is written after its response, so it is awaited.
  std::vector<std::string> Log(size_t expected = 0) const {
    // Polls for up to about two seconds, like the nginx fixture. With the default of 0 the first
    // reading is returned at once.
    for (int i = 0; i < 200; ++i) {
      // Turns each backslash and quote back into a plain quote; with the backslashes left in,
      // Field would not recognise the quoted values.
      auto lines = Lines(std::regex_replace(m_apache->AccessLog(), std::regex(R"(\\")"), "\""));
      if (lines.size() >= expected) return lines;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return Lines(std::regex_replace(m_apache->AccessLog(), std::regex(R"(\\")"), "\""));
  }
  TempDir m_dir;
  int m_port = 0;
  std::unique_ptr<peers::Apache> m_apache;
};

TEST_F(ApacheDigest, DefaultConfiguration) {
  Start("/");
  Result r = Get(m_port, "user", "pw");
  EXPECT_EQ(r.hr, 0);
  EXPECT_EQ(r.status, 200u) << m_apache->ErrorLog();
  EXPECT_EQ(r.body, "digest page\n");
  auto log = Log(2);
  ASSERT_EQ(log.size(), 2u) << m_apache->AccessLog();
  // The line starts with the authenticated user and the status, so this shows that the server
  // accepted the name and not just that it delivered the page.
  EXPECT_EQ(log[1].rfind("user 200 GET /x.txt", 0), 0u) << log[1];
  const std::string header = log[1].substr(log[1].find("auth=") + 5);
  EXPECT_EQ(Field(header, "opaque"), "<absent>") << "no opaque in the challenge, none sent back";
  // The response, computed by python3 from the fields the server logged.
  const std::string script =
      "import hashlib,sys\nm=lambda s:hashlib.md5(s.encode()).hexdigest()\n"
      "u,r,n,uri,nc,cn=sys.argv[1:7]\nprint(m(m(u+':'+r+':pw')+':'+n+':'+nc+':'+cn+':auth:'+m('GET:'+uri)))";
  // The script takes its arguments in the order user, realm, nonce, uri, nc, cnonce. It computes
  // MD5 of HA1:nonce:nc:cnonce:auth:HA2, where HA1 covers user, realm and password and HA2 covers
  // "GET:" and the uri.
  const peers::Output expected = peers::Run({"python3", "-c", script, Field(header, "username"), Field(header, "realm"),
                                      Field(header, "nonce"), Field(header, "uri"), Field(header, "nc"),
                                      Field(header, "cnonce")});
  // The line break stands for the one python's print adds.
  EXPECT_EQ(Field(header, "response") + "\n", expected.text) << header;

  r = Get(m_port, "user", "wrong");
  EXPECT_EQ(r.status, 401u);
  // Two lines from the first exchange and two from this one.
  EXPECT_EQ(Log(4).size(), 4u) << "a wrong password costs one retry";
}

// With these directives the server's challenge carries an opaque value, unlike the default
// configuration above. The client must return it unchanged.
TEST_F(ApacheDigest, OpaqueIsSentBack) {
  Start("/", "AuthDigestShmemSize 100000\n", "  AuthDigestNonceLifetime 0\n");
  const Result r = Get(m_port, "user", "pw");
  EXPECT_EQ(r.status, 200u) << m_apache->ErrorLog();
  // Checked first, so that the comparison below is made with a value the server really sent.
  ASSERT_FALSE(r.opaque.empty());
  const auto log = Log(2);
  ASSERT_EQ(log.size(), 2u) << m_apache->AccessLog();
  EXPECT_EQ(Field(log[1].substr(log[1].find("auth=") + 5), "opaque"), r.opaque) << log[1];
}

// The caller asks for /x.txt and the client puts the root in front. The uri field of the Digest
// answer must name the same full path, /base/x.txt, as the request line.
TEST_F(ApacheDigest, UnderARoot) {
  Start("/base");
  const Result r = Get(m_port, "user", "pw", "/x.txt", "/base");
  EXPECT_EQ(r.status, 200u) << m_apache->ErrorLog();
  EXPECT_EQ(r.body, "based page\n");
  const auto log = Log(2);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(Field(log[1], "uri"), "/base/x.txt");
}

// A client that writes the Digest uri without its root, as the request line does not.
class CUriWithoutRootClient : public CHTTPClient {
 public:
  using CHTTPClient::CHTTPClient;
  std::u16string BuildAuthorization() override {
    // The root is taken away just while the base class builds the answer and is put back
    // afterwards, since the request line still needs it. The answer then names /x.txt while the
    // request asks for /base/x.txt.
    const std::u16string wsRoot = m_wsRoot;
    m_wsRoot.clear();
    std::u16string ws = CHTTPClient::BuildAuthorization();
    m_wsRoot = wsRoot;
    return ws;
  }
};

// The counterpart of UnderARoot: it proves that the server compares the two paths, so the success
// there depends on the root being in the uri.
TEST_F(ApacheDigest, AUriWithoutTheRootIsRefused) {
  Start("/base");
  IDeviceConnection* pConnection = CreateNewConnection(false, zu::ToUtf16("127.0.0.1:" + std::to_string(m_port)));
  ASSERT_NE(pConnection, nullptr);
  auto* pClient = new CUriWithoutRootClient(pConnection);
  // This client is made with new and not by the factory, so the test takes the reference that
  // Dispose gives back below.
  pClient->AddRef();
  pConnection->Dispose();
  pClient->SetRoot(u"/base");
  CHTTPNavigateParams params;
  params.SetURI(u"/x.txt");
  params.SetUserName(u"user");
  params.SetPassword(u"pw");
  EXPECT_EQ(pClient->Navigate(&params, nullptr), 0);
  // The mismatch is answered with 400 and not with another 401 challenge.
  EXPECT_EQ(pClient->GetStatusCode(), 400u);
  pClient->Dispose();
  EXPECT_NE(m_apache->ErrorLog().find("uri mismatch"), std::string::npos) << m_apache->ErrorLog();
}

// Every log file below the root, as UTF-8 (the trace writes UTF-16).
std::string AllTraces(const fs::path& folder) {
  std::string all;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    const std::string raw = ReadFile(entry.path());
    // The bytes are kept as they are and also decoded as UTF-16, so a secret is found in either
    // encoding.
    all += raw;
    // The division drops an odd last byte, so the copy below never reads past the end of raw.
    std::u16string wide(raw.size() / 2, u'\0');
    std::memcpy(wide.data(), raw.data(), wide.size() * 2);
    all += zu::ToUtf8(wide);
  }
  return all;
}

TEST_F(NginxBasic, TheFullestTraceHoldsNoSecret) {
  using namespace ZuLogging::testing;
  // An unusual password, so that a hit in the trace cannot be ordinary log text.
  const std::string password = "Pa55-w0rd-xyzzy";
  Start("tracer", password);
  // ZU_ROOT must be set. The folder c below it is where the path on drive C: given to the trace
  // ends up, and it is created before anything is traced.
  const fs::path traces = fs::path(std::getenv("ZU_ROOT")) / "c" / "zu-trace";
  fs::create_directories(traces);
  ClearLogKey();
  Configure(RootKey(), 0xFFFFFFFF, ZuLogging::kLogOptIndent | ZuLogging::kLogOptDuration, 0xFFFFFFFF,
            u"C:\\zu-trace\\auth.log");
  TempDir dir;
  peers::PythonPeer peer(ZU_HTTP_PEERS, "challenge",
                         {"--header", "Digest realm=\"dev\", qop=\"auth\", nonce=\"abc\"", "--capture",
                          (dir.path / "c.bin").string()});
  // The traced exchanges, Basic and Digest with the same secret, run in a child that ends at once, so that this
  // process never ends with the trace on.
  EXPECT_EXIT(
      {
        const bool ok = Get(m_port, "tracer", password).status == 200 && Get(peer.Port(), "tracer", password).status == 401;
        std::_Exit(ok ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "");
  // The child's Digest exchange filled this capture. Its first request carries no credentials, so
  // the first header found belongs to the answer.
  const std::string digest = Authorization(ReadFile(dir.path / "c.bin").substr(10));
  ASSERT_FALSE(digest.empty());
  // Ends the trace settings before the files are read.
  ClearLogKey();
  // Searches the whole root and not only the trace folder, so a log written elsewhere below it is
  // covered as well.
  const std::string all = AllTraces(fs::path(std::getenv("ZU_ROOT")));
  // Without this check an empty trace would pass all the searches below.
  EXPECT_GT(all.size(), 1000u) << "the trace was written";
  // The Base64 form gives the password away as much as the plain text does, so it is searched for
  // too.
  const peers::Output basic = peers::Run({"sh", "-c", "printf %s \"$0\" | base64 -w0", "tracer:" + password});
  EXPECT_EQ(all.find(password), std::string::npos);
  EXPECT_EQ(all.find(basic.text), std::string::npos);
  EXPECT_EQ(all.find(Field(digest, "response")), std::string::npos);
  EXPECT_EQ(all.find("Authorization: "), std::string::npos);
}

}  // namespace
