// Answers to Basic and Digest challenges over a scripted connection: the encoder, the challenge parser and the
// requests the client sends after a 401.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "deviceio/httpclient/Base64.h"
#include "deviceio/httpclient/Challenge.h"
#include "deviceio/httpclient/HTTPClient.h"
#include "deviceio/testing/FakeConnection.h"
#include "foundation/utils/MD5.h"
#include "platform/base/Utf.h"

namespace {

using namespace ZuIOStack;
using fakes::CFakeConnection;

// HexDigestA is read after Finalize, once the digest is complete. The Digest tests build their
// expected response values with this, hashing the colon-joined strings themselves, so the client's
// own way of joining the fields is checked against a second one.
std::string Md5Hex(const std::string& text) {
  ZuUtils::MD5 md5;
  md5.Update(reinterpret_cast<const BYTE*>(text.data()), static_cast<UINT>(text.size()));
  md5.Finalize();
  return md5.HexDigestA();
}

// Three input bytes become four characters, so lengths of 3, 2 and 1 give no, one and two padding
// signs. The lineBreaks flag makes no difference to inputs this short.
TEST(Base64, Table) {
  const std::string s57(57, 'x');
  const struct {
    std::u16string input;
    bool lineBreaks;
    std::string expected;
  } cases[] = {
      {u"abc", true, "YWJj"},
      {u"ab", true, "YWI="},
      {u"a", true, "YQ=="},
      {u"", true, ""},
      {u"user:pw", false, "dXNlcjpwdw=="},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    ZuCrypt::CBase64<WCHAR> b(cases[i].input.c_str(), cases[i].lineBreaks);
    EXPECT_EQ(zu::ToUtf8(b.GetText()), cases[i].expected) << i;
  }
  // A null pointer is accepted and encodes like the empty string.
  ZuCrypt::CBase64<WCHAR> none(nullptr);
  EXPECT_EQ(zu::ToUtf8(none.GetText()), "");
  // 57 bytes are one full line of 76 characters: the line break follows it, also at the very end.
  ZuCrypt::CBase64<WCHAR> full(zu::ToUtf16(s57).c_str());
  std::string text = zu::ToUtf8(full.GetText());
  // 57 bytes are 19 groups of three, 19 * 4 = 76 characters, and CR LF makes 78.
  ASSERT_EQ(text.size(), 78u);
  EXPECT_EQ(text.substr(76), "\r\n");
  // One more than the 78 characters of text, which leaves room for a terminator.
  EXPECT_EQ(full.GetAllocatedLength(), 79u);
  // Without line breaks the same input gives the bare 76 characters. This is the form a header
  // value needs, where a CR LF would end the line.
  ZuCrypt::CBase64<WCHAR> header(zu::ToUtf16(s57).c_str(), false);
  EXPECT_EQ(zu::ToUtf8(header.GetText()), text.substr(0, 76));
  // Only the low byte of a character counts.
  ZuCrypt::CBase64<WCHAR> wide(u"\u0161", false);
  // U+0161 has the low byte 0x61, the letter a, so the result equals the one for "a" in the table.
  EXPECT_EQ(zu::ToUtf8(wide.GetText()), "YQ==");
}

// The scheme name is matched in either case but must be followed by a space: "Basic" alone is
// refused while "Digest " with nothing after it passes. For Basic the realm is not kept. When qop
// lists both auth and auth-int, auth wins; an unknown qop such as xyz leaves plain kAuthDigest. A
// comma inside quotes belongs to the value, a missing closing quote ends the value at the end of
// the header, and of two realms the last one counts.
TEST(Challenge, Table) {
  const struct {
    const char16_t* header;
    bool parsed;
    DWORD scheme;
    const char* realm;
    const char* nonce;
    const char* opaque;
    // Tells opaque="" from no opaque at all, which wsOpaque cannot do because it is empty in both
    // cases.
    bool hasOpaque;
  } cases[] = {
      {u"Basic realm=\"dev\"", true, kAuthBasic, "", "", "", false},
      {u"basic realm=x", true, kAuthBasic, "", "", "", false},
      {u"BASIC x", true, kAuthBasic, "", "", "", false},
      {u"Basic", false, kAuthNone, "", "", "", false},
      {u"Negotiate", false, kAuthNone, "", "", "", false},
      {u"Negotiate abc", false, kAuthNone, "", "", "", false},
      {u"DIGEST realm=\"r\", nonce=\"n\"", true, kAuthDigest, "r", "n", "", false},
      {u"Digest realm=\"r\", qop=\"auth\", nonce=\"n\", opaque=\"o\"", true, kAuthDigestQopAuth, "r", "n", "o", true},
      {u"Digest qop=\"auth,auth-int\", nonce=\"n1\", realm=\"r\"", true, kAuthDigestQopAuth, "r", "n1", "", false},
      {u"Digest qop=\"auth-int\", nonce=\"n\"", true, kAuthDigestQopAuthInt, "", "n", "", false},
      {u"Digest qop=auth , nonce=n", true, kAuthDigestQopAuth, "", "n", "", false},
      {u"Digest qop=\"xyz\", nonce=n", true, kAuthDigest, "", "n", "", false},
      {u"Digest realm=\"a, b\", opaque=\"\"", true, kAuthDigest, "a, b", "", "", true},
      {u"Digest realm=\"q\\\"x\", NONCE=\"up\"", true, kAuthDigest, "q\"x", "up", "", false},
      {u"Digest realm=\"unterminated", true, kAuthDigest, "unterminated", "", "", false},
      {u"Digest realm=r1, realm=r2", true, kAuthDigest, "r2", "", "", false},
      {u"Digest ", true, kAuthDigest, "", "", "", false},
  };
  for (const auto& c : cases) {
    SChallenge ch;
    EXPECT_EQ(ParseChallenge(c.header, ch), c.parsed) << zu::ToUtf8(c.header);
    // A refused header is checked for its return value alone; the remaining columns of such a row
    // are not compared.
    if (!c.parsed) continue;
    EXPECT_EQ(ch.ulScheme, c.scheme) << zu::ToUtf8(c.header);
    EXPECT_EQ(zu::ToUtf8(ch.wsRealm), c.realm) << zu::ToUtf8(c.header);
    EXPECT_EQ(zu::ToUtf8(ch.wsNonce), c.nonce) << zu::ToUtf8(c.header);
    EXPECT_EQ(zu::ToUtf8(ch.wsOpaque), c.opaque) << zu::ToUtf8(c.header);
    EXPECT_EQ(ch.bHasOpaque, c.hasOpaque) << zu::ToUtf8(c.header);
  }
}

// A client on a scripted connection. A test fills connection->reads with the responses in the
// order the client is to get them, navigates, and then looks at what was written.
struct Rig {
  Rig() {
    connection = new CFakeConnection(u"127.0.0.1", u"80");
    // The rig holds a reference of its own on both objects, so a test can still look at the
    // connection after a Navigate whatever the client does with its reference.
    connection->AddRef();
    client = new CHTTPClient(connection);
    client->AddRef();
  }
  ~Rig() {
    // Gives back the references taken in the constructor, the client first because it was built on
    // the connection.
    client->Dispose();
    connection->Dispose();
  }
  // The requests written, split at each request line.
  std::vector<std::string> Requests() const {
    // A piece runs up to and including the blank line that ends a header. That equals one request
    // as long as requests have no body, as with the GET and DELETE used here; a body would end up
    // at the front of the next piece.
    std::vector<std::string> out;
    const std::string& w = connection->written;
    size_t pos = 0;
    while (pos < w.size()) {
      const size_t end = w.find("\r\n\r\n", pos);
      out.push_back(w.substr(pos, end == std::string::npos ? std::string::npos : end + 4 - pos));
      // Bytes without a closing blank line are kept as a last piece, so a request cut short still
      // counts.
      if (end == std::string::npos) break;
      pos = end + 4;
    }
    return out;
  }
  CFakeConnection* connection;
  CHTTPClient* client;
};

// The header's value up to its line end, or an empty string when the request has no such header;
// the tests use the empty string to show that no credentials were sent.
std::string Authorization(const std::string& request) {
  const size_t at = request.find("Authorization: ");
  if (at == std::string::npos) return "";
  // 15 is the length of "Authorization: ", with its colon and space.
  return request.substr(at + 15, request.find("\r\n", at) - at - 15);
}

// The zero Content-Length ends this response at its blank line, so the retry can follow without
// waiting for a body or a close.
const std::string k401Basic = "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"d\"\r\nContent-Length: 0\r\n\r\n";
const std::string k200 = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";

// The params hold credentials from the start, yet the first request goes out without them. They
// are sent once the 401 has named the scheme.
TEST(Authentication, BasicRetriesOnceWithTheCredentials) {
  Rig rig;
  rig.connection->reads = {k401Basic, k200};
  CHTTPNavigateParams params;
  params.SetURI(u"/x");
  params.SetUserName(u"user");
  params.SetPassword(u"pw");
  ASSERT_EQ(rig.client->Navigate(&params, nullptr), 0);
  EXPECT_EQ(rig.client->GetStatusCode(), 200u);
  const auto requests = rig.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(Authorization(requests[0]), "");
  // The encoding of user:pw, the same pair as in the Base64 table.
  EXPECT_EQ(Authorization(requests[1]), "Basic dXNlcjpwdw==");
  EXPECT_TRUE(params.TriedAuthenticating());
}

// The expected value is the encoding of admin:secret, so both the name and the password come from
// the client and "other" is not sent.
TEST(Authentication, TheClientsCredentialsReplaceTheParams) {
  Rig rig;
  rig.client->SetUserName(u"admin");
  rig.client->SetPassword(u"secret");
  rig.connection->reads = {k401Basic, k200};
  CHTTPNavigateParams params;
  params.SetURI(u"/x");
  params.SetUserName(u"other");
  ASSERT_EQ(rig.client->Navigate(&params, nullptr), 0);
  const auto requests = rig.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(Authorization(requests[1]), "Basic YWRtaW46c2VjcmV0");
}

// The pair is 30 + 1 + 29 = 60 bytes, more than the 57 that fill one Base64 line. An encoder left
// in line break mode would put CR LF after 76 characters and cut the header in two.
TEST(Authentication, LongCredentialsStayOnOneHeaderLine) {
  Rig rig;
  rig.connection->reads = {k401Basic, k200};
  CHTTPNavigateParams params;
  params.SetURI(u"/x");
  params.SetUserName(zu::ToUtf16(std::string(30, 'u')).c_str());
  params.SetPassword(zu::ToUtf16(std::string(29, 'p')).c_str());
  ASSERT_EQ(rig.client->Navigate(&params, nullptr), 0);
  const auto requests = rig.Requests();
  ASSERT_EQ(requests.size(), 2u);
  const std::string value = Authorization(requests[1]);
  // "Basic " is 6 characters and 60 bytes encode to 60 / 3 * 4 = 80.
  EXPECT_EQ(value.size(), 6u + 80u) << value;
  EXPECT_EQ(value.find('\r'), std::string::npos);
}

// A 401 that cannot be answered is a completed exchange: Navigate returns 0 and the status says
// 401. A Basic challenge costs one retry, the other two rows none.
TEST(Authentication, ASecond401AndOtherSchemesAreReturnedUnchanged) {
  const struct {
    const char* name;
    std::string challenge;
    size_t requests;
  } cases[] = {
      {"second 401", k401Basic, 2},
      {"negotiate", "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Negotiate\r\nContent-Length: 0\r\n\r\n", 1},
      {"no challenge", "HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\n\r\n", 1},
  };
  for (const auto& c : cases) {
    Rig rig;
    // Three copies are scripted although at most two are read, so a client that went on retrying
    // would show up as a third request.
    rig.connection->reads = {c.challenge, c.challenge, c.challenge};
    CHTTPNavigateParams params;
    params.SetURI(u"/x");
    params.SetUserName(u"u");
    params.SetPassword(u"p");
    EXPECT_EQ(rig.client->Navigate(&params, nullptr), 0) << c.name;
    EXPECT_EQ(rig.client->GetStatusCode(), 401u) << c.name;
    EXPECT_EQ(rig.Requests().size(), c.requests) << c.name;
    // The session must be closed on these paths too, not just after a 200.
    EXPECT_EQ(rig.connection->Sessions(), 0) << c.name;
  }
}

// The fields of a Digest header, by name, unquoted.
std::map<std::string, std::string> DigestFields(const std::string& value) {
  std::map<std::string, std::string> fields;
  // Group 3 is the inside of a quoted value, group 2 the whole value: realm="dev" yields dev from
  // group 3, nc=00000001 comes from group 2. A quoted value ends at the next quote, so a value
  // with an escaped quote does not suit this helper. The delimiter re is needed because the
  // pattern itself contains a parenthesis followed by a quote, which would end a plain raw string.
  const std::regex field(R"re(([a-z]+)=("([^"]*)"|[^,]*))re");
  for (auto it = std::sregex_iterator(value.begin(), value.end(), field); it != std::sregex_iterator(); ++it)
    fields[(*it)[1]] = (*it)[3].matched ? (*it)[3].str() : (*it)[2].str();
  return fields;
}

// With qop the response is MD5(ha1:nonce:nc:cnonce:qop:ha2), where ha1 covers user, realm and
// password and ha2 the method and the URI.
TEST(Authentication, DigestWithQopAuth) {
  Rig rig;
  // The root becomes part of the request's URI, so it has to appear in the uri field and in ha2
  // alike; if they differed, the device would compute another response.
  rig.client->SetRoot(u"/base");
  rig.connection->reads = {
      "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Digest realm=\"dev\", qop=\"auth,auth-int\", "
      "nonce=\"abc123\", opaque=\"op\", algorithm=MD5\r\nContent-Length: 0\r\n\r\n",
      k200};
  CHTTPNavigateParams params;
  params.SetURI(u"/DevMgmt/x.xml");
  params.SetUserName(u"user");
  params.SetPassword(u"pw");
  ASSERT_EQ(rig.client->Navigate(&params, nullptr), 0);
  const auto requests = rig.Requests();
  ASSERT_EQ(requests.size(), 2u);
  const std::string value = Authorization(requests[1]);
  // rfind with position 0 matches at the start or not at all. The prefix fixes the order and
  // quoting of the fields up to the cnonce, whose value is the client's choice.
  ASSERT_EQ(value.rfind("Digest username=\"user\", realm=\"dev\", nonce=\"abc123\", uri=\"/base/DevMgmt/x.xml\", "
                        "algorithm=MD5, qop=auth, nc=00000001, cnonce=\"", 0),
            0u)
      << value;
  auto f = DigestFields(value);
  EXPECT_TRUE(std::regex_match(f["cnonce"], std::regex("[0-9a-f]+"))) << f["cnonce"];
  EXPECT_EQ(f["opaque"], "op");
  const std::string ha1 = Md5Hex("user:dev:pw");
  const std::string ha2 = Md5Hex("GET:/base/DevMgmt/x.xml");
  // The cnonce is not known beforehand, so the expected hash is computed from the one that was
  // sent.
  EXPECT_EQ(f["response"], Md5Hex(ha1 + ":abc123:00000001:" + f["cnonce"] + ":auth:" + ha2));
  EXPECT_NE(value.find(", response=\"" + f["response"] + "\", opaque=\"op\""), std::string::npos);
}

// Without qop the older form applies, MD5(ha1:nonce:ha2), and the header has no qop, nc, cnonce or
// opaque field. The whole value is therefore predictable and compared as one string.
TEST(Authentication, DigestWithoutQopOrOpaque) {
  Rig rig;
  rig.connection->reads = {
      "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: DIGEST realm=\"dev\", nonce=\"n0\"\r\nContent-Length: 0\r\n\r\n",
      k200};
  CHTTPNavigateParams params;
  params.SetURI(u"/x");
  params.SetHTTPRequestMethod(kHttpDelete);
  // The quote is escaped in the username field but goes into ha1 as it is.
  params.SetUserName(u"u\"q");
  params.SetPassword(u"p");
  ASSERT_EQ(rig.client->Navigate(&params, nullptr), 0);
  const auto requests = rig.Requests();
  ASSERT_EQ(requests.size(), 2u);
  const std::string value = Authorization(requests[1]);
  const std::string ha1 = Md5Hex("u\"q:dev:p");
  // The method is hashed too, so a DELETE must not be signed as a GET.
  const std::string ha2 = Md5Hex("DELETE:/x");
  EXPECT_EQ(value, "Digest username=\"u\\\"q\", realm=\"dev\", nonce=\"n0\", uri=\"/x\", algorithm=MD5, response=\"" +
                       Md5Hex(ha1 + ":n0:" + ha2) + "\"");
}

TEST(Authentication, AReusedParamsObjectCountsItsNonce) {
  Rig rig;
  const std::string challenge =
      "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Digest realm=\"r\", qop=auth, nonce=\"n1\"\r\n"
      "Content-Length: 0\r\n\r\n";
  // One challenge serves two navigations: the second Navigate sends its Authorization at once,
  // which makes three requests and not four.
  rig.connection->reads = {challenge, k200, k200};
  CHTTPNavigateParams params;
  params.SetURI(u"/x");
  ASSERT_EQ(rig.client->Navigate(&params, nullptr), 0);
  ASSERT_EQ(rig.client->Navigate(&params, nullptr), 0);
  const auto requests = rig.Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(DigestFields(Authorization(requests[1]))["nc"], "00000001");
  // The count goes up with each request that uses the same nonce, while the cnonce stays as it
  // was.
  EXPECT_EQ(DigestFields(Authorization(requests[2]))["nc"], "00000002");
  EXPECT_EQ(DigestFields(Authorization(requests[2]))["cnonce"], DigestFields(Authorization(requests[1]))["cnonce"]);
}

}  // namespace
