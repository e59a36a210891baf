// The HTTPS connection under the HTTP client against nginx over TLS: a Basic challenge answered once, and a 307
// of a plain server on port 80 repeated over TLS on port 443 of the same address.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "deviceio/IONetwork/IOSecure.h"
#include "deviceio/httpclient/HTTPClient.h"
#include "deviceio/iocommon/ConnectionMaker.h"
#include "platform/base/Utf.h"
#include "platform/testing/TlsPeers.h"

using namespace ZuIOStack;
using namespace zu::wininet::test;

namespace {

// A newline at the end of the text adds no empty line, so the size of the result is the number of
// requests logged.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The access log once it has `count` lines (nginx writes a line after its response).
std::vector<std::string> AccessLog(const peers::Nginx& nginx, size_t count) {
  // Waits at most 200 rounds of 10 ms, about 2 seconds. It then returns whatever is there, so the
  // caller has to check the size: fewer lines means a request is missing, more means one too many.
  for (int i = 0; i < 200 && Lines(nginx.AccessLog()).size() < count; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return Lines(nginx.AccessLog());
}

// The reference taken here keeps the connection alive while the client is made. After it is
// dropped the client is what holds the connection, so a test has only the client to dispose.
CHTTPClient* Client(const std::string& address) {
  IDeviceConnection* pConnection = MakeNetworkConnection(true);
  EXPECT_EQ(pConnection->Initialize(zu::ToUtf16(address).c_str(), false), 0);
  pConnection->AddRef();
  auto* pClient = static_cast<CHTTPClient*>(CHTTPClientFactory::CreateHTTPClient(pConnection));
  pConnection->Dispose();
  return pClient;
}

class IOSecureAuth : public ::testing::Test {
 protected:
  // The certificate names both addresses the tests listen on, since the client checks the address
  // it connects to against it. The CA file makes the certificate trusted, so no prompt comes up.
  void SetUp() override {
    m_certs.Make("signed", "IP:127.0.0.1,IP:127.0.0.3", false);
    setenv("ZU_WININET_CA_FILE", m_certs.Path("ca.crt").c_str(), 1);
    std::filesystem::create_directories(m_certs.Dir() / "www");
    std::ofstream(m_certs.Dir() / "www/x.txt") << "secret page\n";
    std::ofstream(m_certs.Dir() / "www/free.txt") << "over tls\n";
  }
  // The variable belongs to the whole process and would otherwise reach the tests that run later.
  void TearDown() override { unsetenv("ZU_WININET_CA_FILE"); }
  // Builds one nginx server block. The extra text goes inside it after the root, so it can add
  // locations to the block.
  std::string Tls(const std::string& listen, const std::string& extra) const {
    return "server {\n listen " + listen + " ssl;\n ssl_certificate " + m_certs.Path("signed.crt") +
           ";\n ssl_certificate_key " + m_certs.Path("signed.key") + ";\n root " + (m_certs.Dir() / "www").string() +
           ";\n" + extra + "}\n";
  }
  Certificates m_certs;
};

TEST_F(IOSecureAuth, BasicIsAnsweredWithOneRetry) {
  // With these options htpasswd prints the user's line instead of writing a file. The output is
  // saved below as the file nginx checks against.
  const peers::Output pw = peers::Run({"htpasswd", "-nb", "user", "pw"});
  ASSERT_EQ(pw.exitCode, 0) << "htpasswd (apache2-utils)";
  std::ofstream(m_certs.Dir() / "users") << pw.text;
  const int port = FreePort();
  peers::Nginx nginx(Tls("127.0.0.1:" + std::to_string(port),
                         " location / {\n  auth_basic \"dev\";\n  auth_basic_user_file " + m_certs.Path("users") +
                             ";\n }\n"));
  ASSERT_TRUE(nginx.Running()) << nginx.ErrorLog();
  CHTTPClient* pClient = Client("127.0.0.1:" + std::to_string(port));
  // The user name and password go in with the first request, yet they must be sent only after the
  // server has asked for them.
  CHTTPNavigateParams params;
  params.SetURI(u"/x.txt");
  params.SetUserName(u"user");
  params.SetPassword(u"pw");
  EXPECT_EQ(pClient->Navigate(&params, nullptr), 0);
  EXPECT_EQ(pClient->GetStatusCode(), 200u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(pClient->GetContent()), pClient->GetContentBufferUsed()),
            "secret page\n");
  const auto log = AccessLog(nginx, 2);
  ASSERT_EQ(log.size(), 2u) << nginx.AccessLog();
  EXPECT_EQ(log[0].substr(log[0].find("auth=")), "auth=-") << "asked first without credentials";
  // Basic authentication sends the user name, a colon and the password together in Base64.
  EXPECT_EQ(log[1].substr(log[1].find("auth=")), "auth=Basic dXNlcjpwdw==") << "then once with them";

  CHTTPNavigateParams wrong;
  wrong.SetURI(u"/x.txt");
  wrong.SetUserName(u"user");
  wrong.SetPassword(u"wrong");
  // The request itself went through, so Navigate returns 0 and the refusal shows only in the
  // status. This one also takes two requests, which brings the log from 2 lines to 4.
  EXPECT_EQ(pClient->Navigate(&wrong, nullptr), 0);
  EXPECT_EQ(pClient->GetStatusCode(), 401u) << "a refused answer is the caller's to read";
  EXPECT_EQ(AccessLog(nginx, 4).size(), 4u) << "one retry, no more";
  pClient->Dispose();
}

// As root only: ports 80 and 443 of 127.0.0.3.
TEST_F(IOSecureAuth, A307FromPort80IsRepeatedOverTlsOn443) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root for ports 80 and 443 of 127.0.0.3";
  // With absolute_redirect off the Location header holds only a path. It names neither scheme nor
  // host, so the client itself must choose TLS and port 443 on the same address.
  peers::Nginx nginx("server {\n listen 127.0.0.3:80;\n absolute_redirect off;\n location / { return 307 $uri; }\n}\n" +
                     Tls("127.0.0.3:443", " location /locked { add_header X-Session-Status locked; return 200 \"x\"; }\n"));
  ASSERT_TRUE(nginx.Running()) << nginx.ErrorLog();

  // Like Client above, but over plain HTTP and always to port 80 of 127.0.0.3.
  auto plainClient = [] {
    IDeviceConnection* pPlain = MakeNetworkConnection(false);
    EXPECT_EQ(pPlain->Initialize(u"127.0.0.3:80", false), 0);
    pPlain->AddRef();
    auto* p = static_cast<CHTTPClient*>(CHTTPClientFactory::CreateHTTPClient(pPlain));
    pPlain->Dispose();
    return p;
  };
  CHTTPClient* pClient = plainClient();
  // One call makes both requests: the 307 from port 80 is handled inside Navigate, and the caller
  // sees only the final 200 and its body.
  EXPECT_EQ(pClient->Navigate(u"/free.txt", 0, nullptr), 0);
  EXPECT_EQ(pClient->GetStatusCode(), 200u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(pClient->GetContent()), pClient->GetContentBufferUsed()),
            "over tls\n");
  const auto log = AccessLog(nginx, 2);
  ASSERT_EQ(log.size(), 2u) << nginx.AccessLog();
  // Searching backwards from position 0 can match only at the start of the line, so this tests the
  // prefix.
  EXPECT_EQ(log[0].rfind("80 GET /free.txt", 0), 0u) << log[0];
  EXPECT_EQ(log[1].rfind("443 GET /free.txt", 0), 0u) << log[1];
  EXPECT_TRUE(pClient->GetDeviceConnection()->IsHTTPCapable()) << "the client keeps the secure connection";
  pClient->Dispose();

  // A new client is needed, because the first one now holds the secure connection and would no
  // longer start at port 80.
  pClient = plainClient();
  // This path is redirected like the other, and port 443 then answers 200 with a header saying the
  // session is locked. The header must turn a successful status into this error.
  EXPECT_EQ(pClient->Navigate(u"/locked", 0, nullptr), static_cast<HRESULT>(0x83E8F5F7))
      << "the device reports a locked session";
  pClient->Dispose();
}

}  // namespace
