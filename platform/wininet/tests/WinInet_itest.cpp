/*
 * Runs the HTTPS client calls against real servers on the loopback address. The first fixture
 * makes the certificates and covers certificate errors, the prompt and cancelling a send; the
 * second adds an nginx that echoes request headers and serves a large file. Most tests go through
 * one helper that opens a session, connection and request, sends, and collects the answer in a
 * struct. The certificate settings live in environment variables and a process-wide prompt, so
 * tests that share a process must not run at the same time and each one clears them at its end.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include "platform/base/Utf.h"

#include "platform/testing/TlsPeers.h"
#include "platform/wininet/WinInet.h"

using namespace zu::wininet::test;

namespace {

// When the send fails, error holds its code and the other fields keep their empty defaults; when
// it succeeds, error is 0.
struct Outcome {
  BOOL sent = FALSE;
  DWORD error = 0;
  DWORD status = 0;
  std::string headers;
  std::string body;
};

// One request on its own session: what the send gave, the status, the raw header and the whole body.
Outcome Request(int port, const char16_t* verb, const char16_t* object, DWORD securityFlags = 0,
                const std::u16string& headers = u"", const std::string& body = "", HINTERNET* keep = nullptr) {
  Outcome o;
  HINTERNET session = InternetOpenW(u"Corvo", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
  HINTERNET connect = InternetConnectW(session, u"127.0.0.1", static_cast<INTERNET_PORT>(port), nullptr, nullptr,
                                       INTERNET_SERVICE_HTTP, 0, 0);
  HINTERNET request = HttpOpenRequestW(connect, verb, object, nullptr, nullptr, nullptr,
                                       INTERNET_FLAG_SECURE | INTERNET_FLAG_NO_AUTO_REDIRECT, 1);
  EXPECT_NE(request, nullptr);
  // Zero leaves the option untouched, so the plain case also covers a request whose flags were
  // never set.
  if (securityFlags) {
    EXPECT_TRUE(InternetSetOptionW(request, INTERNET_OPTION_SECURITY_FLAGS, &securityFlags, 4));
  }
  if (!headers.empty()) {
    // A length of -1 means the string ends at its null. Coalescing makes repeated names one
    // header, which the "a, b" row of the header test relies on.
    EXPECT_TRUE(HttpAddRequestHeadersW(request, headers.c_str(), DWORD(-1), HTTP_ADDREQ_FLAG_COALESCE_WITH_COMMA));
  }
  // A marker no call reports by itself: a send that fails without setting an error shows up as
  // 0xdeadbeef and not as some older code.
  SetLastError(0xdeadbeef);
  o.sent = HttpSendRequestW(request, nullptr, 0, body.empty() ? nullptr : const_cast<char*>(body.data()),
                            static_cast<DWORD>(body.size()));
  o.error = o.sent ? 0 : GetLastError();
  if (o.sent) {
    DWORD size = sizeof o.status;
    EXPECT_TRUE(HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &o.status, &size, nullptr));
    // Asks for the size first. The failing call reports room for the terminating null, the
    // successful one leaves it out, hence the size + 1 check below and the cut to size characters.
    size = 0;
    EXPECT_FALSE(HttpQueryInfoA(request, HTTP_QUERY_RAW_HEADERS_CRLF, nullptr, &size, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    std::string raw(size, '\0');
    EXPECT_TRUE(HttpQueryInfoA(request, HTTP_QUERY_RAW_HEADERS_CRLF, raw.data(), &size, nullptr));
    EXPECT_EQ(size + 1, raw.size());
    o.headers = raw.substr(0, size);
    char buffer[4096];
    for (;;) {
      // Built anew for each read, because the call overwrites dwBufferLength with the number of
      // bytes it delivered.
      INTERNET_BUFFERSA b = {};
      b.dwStructSize = sizeof b;
      b.lpvBuffer = buffer;
      b.dwBufferLength = sizeof buffer - 1;
      if (!InternetReadFileExA(request, &b, IRF_SYNC, 1)) {
        ADD_FAILURE() << "read failed " << GetLastError();
        break;
      }
      // A successful read of zero bytes marks the end of the body; a failed one ends the loop
      // above with a test failure.
      if (b.dwBufferLength == 0) break;
      o.body.append(buffer, b.dwBufferLength);
    }
  }
  // With keep the caller owns the request and must close it, also after a failed send. Its
  // connection and session handles are closed below all the same, so the request has to go on
  // working without them.
  if (keep)
    *keep = request;
  else
    InternetCloseHandle(request);
  InternetCloseHandle(connect);
  InternetCloseHandle(session);
  return o;
}

class WinInetTls : public ::testing::Test {
 protected:
  // Runs once for each suite, so the derived nginx suite gets a new set after this one's was
  // deleted.
  static void SetUpTestSuite() {
    s_certs = new Certificates;
    s_certs->Make("self", "IP:127.0.0.1", true);
    s_certs->Make("bad", "DNS:printer.example", true, "20200101000000Z", "20210101000000Z");
    s_certs->Make("signed", "IP:127.0.0.1", false);
    // Put beside the certificates because Serve hands this same directory to the server.
    std::ofstream(s_certs->Dir() / "index.html") << "hello over tls\n";
  }
  static void TearDownTestSuite() {
    delete s_certs;
    s_certs = nullptr;
  }
  // Also runs after a failed assertion. Clearing the prompt matters because a test may install a
  // lambda that refers to its own locals, which are gone by now.
  void TearDown() override {
    unsetenv("ZU_WININET_CA_FILE");
    unsetenv("ZU_WININET_CHECK_REVOCATION");
    unsetenv("ZU_CERT_PROMPT");
    zu::wininet::SetCertificatePrompt({});
  }
  static SServer Serve(const std::string& name) {
    return SServer(s_certs->Dir(), s_certs->Path(name + ".crt"), s_certs->Path(name + ".key"));
  }
  static Certificates* s_certs;
};
Certificates* WinInetTls::s_certs = nullptr;

// Each row adds an ignore flag or a setting and expects the next error in line. For "bad", flags 0
// give 12045, ignoring the issuer gives 12038, ignoring the name as well gives 12037, and with the
// date ignored too the page arrives. "signed" passes without flags once the CA file is named, and
// turning revocation checks on makes it fail with 12057.
TEST_F(WinInetTls, EachCertificateErrorComesInOrderAndItsFlagIgnoresOnlyIt) {
  struct Case {
    const char* cert;
    bool caFile, revocation;
    DWORD flags, error;
  } cases[] = {
      {"self", false, false, 0, ERROR_INTERNET_INVALID_CA},
      {"self", false, false, SECURITY_FLAG_IGNORE_CERT_CN_INVALID | SECURITY_FLAG_IGNORE_CERT_DATE_INVALID,
       ERROR_INTERNET_INVALID_CA},
      {"self", false, false, SECURITY_FLAG_IGNORE_UNKNOWN_CA, 0},
      {"bad", false, false, 0, ERROR_INTERNET_INVALID_CA},
      {"bad", false, false, SECURITY_FLAG_IGNORE_UNKNOWN_CA, ERROR_INTERNET_SEC_CERT_CN_INVALID},
      {"bad", false, false, SECURITY_FLAG_IGNORE_UNKNOWN_CA | SECURITY_FLAG_IGNORE_CERT_CN_INVALID,
       ERROR_INTERNET_SEC_CERT_DATE_INVALID},
      {"bad", false, false,
       SECURITY_FLAG_IGNORE_UNKNOWN_CA | SECURITY_FLAG_IGNORE_CERT_CN_INVALID | SECURITY_FLAG_IGNORE_CERT_DATE_INVALID,
       0},
      {"signed", false, false, 0, ERROR_INTERNET_INVALID_CA},
      {"signed", true, false, 0, 0},
      {"signed", true, true, 0, ERROR_INTERNET_SEC_CERT_REV_FAILED},
      {"signed", true, true, SECURITY_FLAG_IGNORE_REVOCATION, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.cert) + " flags " + std::to_string(c.flags));
    if (c.caFile) {
      setenv("ZU_WININET_CA_FILE", s_certs->Path("ca.crt").c_str(), 1);
    } else {
      // Rows share one test and TearDown comes only after the last, so a row must undo what the
      // row before it set.
      unsetenv("ZU_WININET_CA_FILE");
    }
    if (c.revocation) {
      setenv("ZU_WININET_CHECK_REVOCATION", "1", 1);
    } else {
      unsetenv("ZU_WININET_CHECK_REVOCATION");
    }
    SServer server = Serve(c.cert);
    Outcome o = Request(server.Port(), u"GET", u"/index.html", c.flags);
    EXPECT_EQ(o.error, c.error);
    if (c.error == 0) {
      EXPECT_EQ(o.status, 200u);
      EXPECT_EQ(o.body, "hello over tls\n");
    }
  }
}

// Keeps one request through the whole exchange: a failed send, refusals, an acceptance, and a
// second send that succeeds because of what was accepted.
TEST_F(WinInetTls, ThePromptRefusesByDefaultAndAnAcceptedErrorIsIgnoredOnTheRequest) {
  SServer server = Serve("self");
  HINTERNET request = nullptr;
  Outcome o = Request(server.Port(), u"GET", u"/index.html", 0, u"", "", &request);
  ASSERT_EQ(o.error, ERROR_INTERNET_INVALID_CA);
  const DWORD flags = FLAGS_ERROR_UI_FILTER_FOR_ERRORS | FLAGS_ERROR_UI_FLAGS_GENERATE_DATA |
                      FLAGS_ERROR_UI_FLAGS_CHANGE_OPTIONS | FLAGS_ERROR_UI_SERIALIZE_DIALOGS;
  EXPECT_EQ(InternetErrorDlg(nullptr, request, ERROR_INTERNET_INVALID_CA, flags, nullptr), ERROR_CANCELLED);
  setenv("ZU_CERT_PROMPT", "refuse", 1);
  EXPECT_EQ(InternetErrorDlg(nullptr, request, ERROR_INTERNET_INVALID_CA, flags, nullptr), ERROR_CANCELLED);
  DWORD security = 0, size = 4;
  ASSERT_TRUE(InternetQueryOptionW(request, INTERNET_OPTION_SECURITY_FLAGS, &security, &size));
  // A refusal must leave the request's flags as they were, even though CHANGE_OPTIONS was passed.
  EXPECT_EQ(security & SECURITY_FLAG_IGNORE_UNKNOWN_CA, 0u);

  // The same process was refused a moment ago, so the variable has to be read at each question and
  // not once at the start.
  setenv("ZU_CERT_PROMPT", "accept", 1);
  EXPECT_EQ(InternetErrorDlg(nullptr, request, ERROR_INTERNET_INVALID_CA, flags, nullptr), ERROR_SUCCESS);
  ASSERT_TRUE(InternetQueryOptionW(request, INTERNET_OPTION_SECURITY_FLAGS, &security, &size));
  // Accepting the unknown issuer sets that flag alone; the name check stays on.
  EXPECT_EQ(security & (SECURITY_FLAG_IGNORE_UNKNOWN_CA | SECURITY_FLAG_IGNORE_CERT_CN_INVALID),
            SECURITY_FLAG_IGNORE_UNKNOWN_CA);
  // Not a certificate error: nothing to accept.
  EXPECT_EQ(InternetErrorDlg(nullptr, request, ERROR_INTERNET_CANNOT_CONNECT, flags, nullptr), ERROR_CANCELLED);

  std::vector<std::pair<DWORD, std::u16string>> asked;
  // ZU_CERT_PROMPT still says accept here, so the refusal below proves that an installed prompt
  // takes precedence over the variable.
  zu::wininet::SetCertificatePrompt([&](DWORD error, const std::u16string& host) {
    asked.emplace_back(error, host);
    return false;
  });
  EXPECT_EQ(InternetErrorDlg(nullptr, request, ERROR_INTERNET_SEC_CERT_DATE_INVALID, flags, nullptr),
            ERROR_CANCELLED);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].first, ERROR_INTERNET_SEC_CERT_DATE_INVALID);
  EXPECT_EQ(asked[0].second, u"127.0.0.1");

  // The second send on this handle succeeds through the issuer flag accepted earlier; refusing the
  // date error in between did not take it away.
  EXPECT_TRUE(HttpSendRequestW(request, nullptr, 0, nullptr, 0)) << GetLastError();
  InternetCloseHandle(request);
  // The error code comes back as the return value here, not through GetLastError.
  EXPECT_EQ(InternetErrorDlg(nullptr, request, ERROR_INTERNET_INVALID_CA, flags, nullptr), ERROR_INVALID_HANDLE);
}

TEST_F(WinInetTls, CloseFromAnotherThreadEndsASendThatHangs) {
  SilentListener listener;
  const int port = listener.Port();
  HINTERNET session = InternetOpenW(u"Corvo", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
  HINTERNET connect = InternetConnectW(session, u"127.0.0.1", static_cast<INTERNET_PORT>(port), nullptr, nullptr,
                                       INTERNET_SERVICE_HTTP, 0, 0);
  HINTERNET request =
      HttpOpenRequestW(connect, u"GET", u"/", nullptr, nullptr, nullptr, INTERNET_FLAG_SECURE, 1);
  std::thread closer([&] {
    // Gives the main thread time to get into the send, so that the close interrupts a transfer in
    // progress and does not come before it.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(InternetCloseHandle(request));
  });
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(HttpSendRequestW(request, nullptr, 0, nullptr, 0));
  EXPECT_EQ(GetLastError(), ERROR_INTERNET_OPERATION_CANCELLED);
  closer.join();
  SetLastError(0xdeadbeef);
  // The other thread's close already removed the handle, so a second one must fail and not run the
  // close action again.
  EXPECT_FALSE(InternetCloseHandle(request));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  InternetCloseHandle(connect);
  InternetCloseHandle(session);
}

}  // namespace

namespace {

class WinInetNginx : public WinInetTls {
 protected:
  void SetUp() override {
    // Lets the "signed" certificate pass, so the tests here need no ignore flags.
    setenv("ZU_WININET_CA_FILE", s_certs->Path("ca.crt").c_str(), 1);
    m_port = FreePort();
    std::ofstream big(s_certs->Dir() / "big.bin", std::ios::binary);
    // A fixed seed gives the same bytes in every run, starting with 0xDC, and unsigned overflow
    // simply wraps. Bits 16 to 23 are taken because the low bits of such a generator repeat after
    // a short cycle.
    unsigned x = 12345;
    for (int i = 0; i < 12000000; ++i) {
      x = x * 1103515245 + 12345;
      m_big += static_cast<char>(x >> 16);
    }
    big << m_big;
    // Flushes the file to disk before the server can be asked for it.
    big.close();
    // The /echo location sends request headers back as X- response headers, so a test sees what
    // went over the wire. $http_host keeps the Host header as sent, port included.
    m_nginx = std::make_unique<ZuIOStack::peers::Nginx>(
        "server {\n listen 127.0.0.1:" + std::to_string(m_port) + " ssl;\n ssl_certificate " +
        s_certs->Path("signed.crt") + ";\n ssl_certificate_key " + s_certs->Path("signed.key") + ";\n root " +
        s_certs->Dir().string() + ";\n location /echo {\n  add_header X-Host $http_host;\n"
        "  add_header X-Type $content_type;\n  add_header X-Length $content_length;\n  add_header X-Zu $http_x_zu;\n"
        "  add_header X-Method $request_method;\n  return 200 \"ok\";\n }\n}\n");
    ASSERT_TRUE(m_nginx->Running()) << m_nginx->ErrorLog();
  }
  void TearDown() override {
    m_nginx.reset();
    // Overriding hides the base TearDown, so without this call the CA file setting would outlive
    // the test.
    WinInetTls::TearDown();
  }
  // The leading line break keeps a name from matching inside a longer one. For "X-Zu" the skip is
  // 4 + 4: the name, two characters of line break and two of ": ". Case matters, and the first
  // match wins.
  static std::string Header(const std::string& raw, const std::string& name) {
    size_t at = raw.find("\r\n" + name + ": ");
    if (at == std::string::npos) return "(none)";
    at += name.size() + 4;
    return raw.substr(at, raw.find("\r\n", at) - at);
  }
  int m_port = 0;
  std::string m_big;
  std::unique_ptr<ZuIOStack::peers::Nginx> m_nginx;
};

// The rows cover no extra headers, a repeated name joined to "a, b", a caller's Host replacing the
// default one, and a caller's Content-Length that must arrive once. "PUT" with "abc" gets length 3
// from the layer, but no content type is made up for it.
TEST_F(WinInetNginx, HeadersAsTheCallerSetsThemOverTheLayersOwn) {
  struct Case {
    const char16_t* verb;
    std::u16string headers;
    std::string body;
    const char *host, *type, *length, *zu;
  } cases[] = {
      {u"GET", u"", "", "127.0.0.1:", "(none)", "(none)", "(none)"},
      {u"PUT", u"X-Zu: a\r\nX-Zu: b\r\n", "abc", "127.0.0.1:", "(none)", "3", "a, b"},
      {u"POST", u"Host: device.example\r\nContent-Type: text/xml\r\n", "<a/>", "device.example", "text/xml", "4",
       "(none)"},
      {u"PUT", u"Content-Length: 2\r\n", "xy", "127.0.0.1:", "(none)", "2", "(none)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(zu::ToUtf8(c.headers));
    Outcome o = Request(m_port, c.verb, u"/echo", 0, c.headers, c.body);
    ASSERT_TRUE(o.sent) << o.error;
    EXPECT_EQ(o.status, 200u) << o.headers;
    // Only a prefix is compared, since the default Host ends in a port that is picked at run time.
    EXPECT_EQ(Header(o.headers, "X-Host").substr(0, std::strlen(c.host)), c.host);
    EXPECT_EQ(Header(o.headers, "X-Type"), c.type);
    EXPECT_EQ(Header(o.headers, "X-Length"), c.length);
    EXPECT_EQ(Header(o.headers, "X-Zu"), c.zu);
    EXPECT_EQ(o.body, "ok");
  }
}

// At 4095 bytes a read, the 12000000 bytes take at least 2931 reads, so a piece lost, doubled or
// cut at a boundary would show.
TEST_F(WinInetNginx, ALargeBodyStreamsInPiecesAndArrivesWhole) {
  Outcome o = Request(m_port, u"GET", u"/big.bin");
  ASSERT_TRUE(o.sent) << o.error;
  EXPECT_EQ(o.status, 200u);
  EXPECT_EQ(Header(o.headers, "Content-Length"), "12000000");
  // Not EXPECT_EQ, which would print both 12 MB strings on a mismatch; the size is enough.
  EXPECT_TRUE(o.body == m_big) << o.body.size();
}

TEST_F(WinInetNginx, QueriesAndMalformedHeadersAnswerWithTheirErrors) {
  HINTERNET session = InternetOpenW(u"Corvo", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
  HINTERNET connect = InternetConnectW(session, u"127.0.0.1", static_cast<INTERNET_PORT>(m_port), nullptr, nullptr,
                                       INTERNET_SERVICE_HTTP, 0, 0);
  HINTERNET request = HttpOpenRequestW(connect, u"GET", u"/echo", nullptr, nullptr, nullptr, INTERNET_FLAG_SECURE, 1);
  DWORD size = 64;
  // A custom query takes the header name in the buffer and returns the value in the same place.
  // The query before the send must leave the name intact, as the one after the send uses it again.
  char16_t text[64] = u"X-Method";
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(HttpQueryInfoW(request, HTTP_QUERY_CUSTOM, text, &size, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INTERNET_INCORRECT_HANDLE_STATE);
  // Each bad line must be refused with some error set; which one is left open. The send that
  // follows also shows that the refused lines did not spoil the request.
  for (const char16_t* bad : {u"No colon here", u": empty name", u"Bad Name: x", u""}) {
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(HttpAddRequestHeadersW(request, bad, DWORD(-1), HTTP_ADDREQ_FLAG_ADD));
    EXPECT_NE(GetLastError(), 0xdeadbeefu);
  }
  ASSERT_TRUE(HttpSendRequestW(request, nullptr, 0, nullptr, 0)) << GetLastError();
  size = sizeof text;
  ASSERT_TRUE(HttpQueryInfoW(request, HTTP_QUERY_CUSTOM, text, &size, nullptr));
  // Sizes are in bytes: "GET" gives 6, halved to 3 characters, without the null.
  EXPECT_EQ(std::u16string(text, size / 2), u"GET");
  size = sizeof text;
  // Nine UTF-16 units of two bytes: the eight letters and the null that ends the name.
  std::memcpy(text, u"X-Absent", 18);
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(HttpQueryInfoW(request, HTTP_QUERY_CUSTOM, text, &size, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_HTTP_HEADER_NOT_FOUND);
  size = 2;
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE, text, &size, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  // Room for "200" and its null, four units of two bytes. The next call passes exactly this size
  // and must fit.
  EXPECT_EQ(size, 8u);
  ASSERT_TRUE(HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE, text, &size, nullptr));
  EXPECT_EQ(std::u16string(text, size / 2), u"200");
  INTERNET_BUFFERSA wrong = {};
  // The structure is 56 bytes long, so a size of 40 must be turned down.
  wrong.dwStructSize = 40;
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(InternetReadFileExA(request, &wrong, IRF_SYNC, 1));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  for (HINTERNET h : {request, connect, session}) EXPECT_TRUE(InternetCloseHandle(h));
}

}  // namespace
