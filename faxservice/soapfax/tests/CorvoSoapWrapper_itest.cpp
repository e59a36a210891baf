// The client's messages as the wire shows them, against a loopback peer on the fixed port.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "deviceio/iofactory/IOFactory.h"
#include "faxservice/soapfax/CorvoSoapWrapper.h"
#include "faxservice/testing/SoapPeer.h"
#include "platform/base/Utf.h"
#include "platform/file/PathMap.h"
#include "platform/rpc/Rpc.h"
#include "platform/testing/TestRoot.h"
#include "soapH.h"

namespace {

using namespace ZuFaxSoap;
using zu::testing::CSoapPeer;
using zu::testing::SoapRequest;

// Groups of 8, 4, 4, 4 and 12 hex digits, in either case. The zero placeholder fits the pattern
// too, so a match shows the form of an identifier, not that one was really created.
const std::regex kUuid("^[0-9a-fA-F]{8}(-[0-9a-fA-F]{4}){3}-[0-9a-fA-F]{12}$");

// Stores the bytes unchanged (binary mode) and gives the path in the Windows form DownloadPage
// takes. The space in the file name puts such a path through every page test. The stream is a
// temporary, so the file is flushed and closed before the path is returned.
std::u16string PageFile(const std::string& bytes) {
  const std::string path = zu::testing::MakeTempDir("page") + "/page 1.g4";
  std::ofstream(path, std::ios::binary) << bytes;
  return zu::ToWindowsPath(path);
}

// One client wired to one recording peer. Members are destroyed in reverse order, so the client
// and its connection go before the peer that answers them.
class SoapClientTest : public ::testing::Test {
 protected:
  // The peer exists before the client gets its address, so the first request finds a listener. The
  // fax number is set here because BeginJob without one returns ZU_E_SOAP_NO_NUMBER and sends
  // nothing.
  void SetUp() override {
    m_address = zu::testing::TestLoopbackAddress();
    m_peer = std::make_unique<CSoapPeer>(m_address);
    m_client.SetIp(zu::ToUtf16(m_address));
    m_client.SetHttpClient(nullptr, kSoapConnectionNetwork);
    m_client.SetFaxNumber(u"5551234");
  }
  // The forced status is set through a free function and not on the client, so a new fixture would
  // not undo it. Resetting it here keeps one test's failure out of the next.
  void TearDown() override { zu::rpc::SetUuidCreateStatusForTest(RPC_S_OK); }

  std::string m_address;
  std::unique_ptr<CSoapPeer> m_peer;
  CCorvoSoapWrapper m_client;
};

// Runs a whole job first and only then reads what the peer recorded: request 0 is BeginJob, 1 is
// DownloadPage, 2 is EndJob. The count is asserted before the list is indexed.
TEST_F(SoapClientTest, AJobOfOnePage) {
  m_client.SetFaxResolution(1);
  ASSERT_EQ(m_client.InitSoap(), S_OK);
  ASSERT_EQ(m_client.BeginJob(), S_OK);
  std::u16string wsId;
  m_client.GetJobUid(wsId);
  const std::string id = zu::ToUtf8(wsId);
  EXPECT_TRUE(std::regex_match(id, kUuid)) << id;
  // The length is given because the third byte is zero: without it the string would stop after two
  // bytes. The literal spells 15 bytes, and the sixteenth is its closing zero, which is sent as
  // page data too.
  const std::string page = std::string("\x26\xa0\x00\x01 page bytes", 16);
  ASSERT_EQ(m_client.DownloadPage(PageFile(page), 3300), S_OK);
  ASSERT_EQ(m_client.EndJob(), S_OK);
  const auto reqs = m_peer->Requests();
  ASSERT_EQ(reqs.size(), 3u);
  for (const auto& r : reqs) {
    // With position 0, rfind can match only at the very start, so this is a prefix test on the
    // request line.
    EXPECT_EQ(r.head.rfind("POST / HTTP/1.1", 0), 0u) << r.head;
    EXPECT_TRUE(r.HeadHas("SOAPAction: \"\"")) << r.head;
  }
  // BeginJob: no header; the ticket in wire order.
  const SoapRequest& begin = reqs[0];
  EXPECT_FALSE(begin.Has("Header")) << begin.body;
  EXPECT_TRUE(begin.HeadHas("Content-Type: text/xml")) << begin.head;
  // Each [^>]* lets a start tag carry attributes such as xsi:type, while the order and the texts
  // stay fixed. The identifier can go into the pattern unescaped, since it has only hex digits and
  // hyphens. The unset dial prefix must appear as an empty element, not be left out.
  const std::regex ticket("<Fax:BeginJob[^>]*><ticket[^>]*><jobId[^>]*>" + id + "</jobId><resolution[^>]*>FINE</resolution>"
                          "<delay[^>]*>0</delay><dialPrefix[^>]*></dialPrefix><phoneNumber[^>]*>5551234</phoneNumber>"
                          "<speedDial[^>]*>0</speedDial></ticket></Fax:BeginJob>");
  EXPECT_TRUE(std::regex_search(begin.body, ticket)) << begin.body;
  for (const char* type : {"Fax:Ticket", "xsd:string", "Fax:Resolution", "xsd:positiveInteger"})
    EXPECT_TRUE(begin.Has(std::string("xsi:type=\"") + type + "\"")) << type;
  // DownloadPage: DIME, the envelope with the header, then the page without an identifier.
  const SoapRequest& dl = reqs[1];
  EXPECT_TRUE(dl.HeadHas("Content-Type: application/dime")) << dl.head;
  EXPECT_TRUE(dl.Has("<jobId") && dl.Has(id + "</jobId></SOAP-ENV:Header>")) << dl.body;
  EXPECT_TRUE(dl.Has(">3300</height>")) << dl.body;
  // The media type is the anchor: the page's bytes must follow it, and the record's header lies
  // directly before it.
  const size_t at = dl.body.find("image/g4fax");
  ASSERT_NE(at, std::string::npos);
  EXPECT_NE(dl.body.find(page, at), std::string::npos);
  // The second DIME record's header: id length 0, type length 11, data length = the page size.
  const size_t rec = at - 12;
  // Through unsigned char, because a plain char may be signed and a byte of 0x80 or more would
  // then spoil the shifted sums below.
  const auto u = [&](size_t i) { return static_cast<unsigned char>(dl.body[rec + i]); };
  EXPECT_EQ((u(4) << 8) | u(5), 0);
  // The type "image/g4fax" has 11 characters.
  EXPECT_EQ((u(6) << 8) | u(7), 11);
  // The length is big-endian and leaves out padding: 16 bytes of page give 0, 0, 0, 16.
  EXPECT_EQ((u(8) << 24) | (u(9) << 16) | (u(10) << 8) | u(11), static_cast<int>(page.size()));
  // EndJob: plain SOAP with the job identifier in body and header.
  const SoapRequest& end = reqs[2];
  EXPECT_TRUE(end.HeadHas("Content-Type: text/xml")) << end.head;
  EXPECT_TRUE(end.Has(id + "</jobId></SOAP-ENV:Header>")) << end.body;
  EXPECT_TRUE(std::regex_search(end.body, std::regex("<Fax:EndJob[^>]*><jobId[^>]*>" + id + "</jobId></Fax:EndJob>")))
      << end.body;
}

// The last row has no name in the table, so the ticket carries the digits themselves.
TEST_F(SoapClientTest, ResolutionsOfTheTicket) {
  const struct {
    DWORD value;
    const char* text;
  } cases[] = {{0, "STANDARD"}, {1, "FINE"}, {2, "SUPERFINE"}, {7, "7"}};
  for (const auto& c : cases) {
    m_client.SetFaxResolution(c.value);
    ASSERT_EQ(m_client.BeginJob(), S_OK);
    // The ">" before the text makes it the element's whole content; without it, FINE would also be
    // found inside SUPERFINE. The last recorded request is the one this round sent.
    EXPECT_TRUE(m_peer->Requests().back().Has(std::string(">") + c.text + "</resolution>")) << c.text;
    // The next round calls BeginJob without InitSoap, so the client has to set its SOAP state up
    // again by itself.
    m_client.DeInitSoap();
  }
}

// A failed UUID creation does not fail the job: BeginJob succeeds, and the same placeholder is
// seen by the caller and on the wire.
TEST_F(SoapClientTest, NoUuidKeepsThePlaceholder) {
  zu::rpc::SetUuidCreateStatusForTest(RPC_S_UUID_NO_ADDRESS);
  ASSERT_EQ(m_client.BeginJob(), S_OK);
  // A start value that differs from the placeholder shows that GetJobUid really wrote to it.
  std::u16string wsId = u"unchanged";
  m_client.GetJobUid(wsId);
  EXPECT_EQ(wsId, u"00000000-0000-0000-0000-000000000000");
  EXPECT_TRUE(m_peer->Requests().back().Has(">00000000-0000-0000-0000-000000000000</jobId>"));
}

// The replies use no prefix, the usual prefix, and a foreign prefix bound to another namespace;
// all are accepted. EndJob also succeeds three times after one BeginJob, so ending a job does not
// drop its identifier.
TEST_F(SoapClientTest, ResponsesAreMatchedByTheirLocalName) {
  ASSERT_EQ(m_client.BeginJob(), S_OK);
  m_peer->Queue(200, "<EndJobResponse/>");
  EXPECT_EQ(m_client.EndJob(), S_OK);
  m_peer->Queue(200, "<Fax:EndJobResponse></Fax:EndJobResponse>");
  EXPECT_EQ(m_client.EndJob(), S_OK);
  m_peer->Queue(200, "<x:EndJobResponse xmlns:x=\"urn:other\"/>");
  EXPECT_EQ(m_client.EndJob(), S_OK);
}

// The busy code needs the exact fault string: a trailing space or a small first letter already
// turns it into the general failure.
TEST_F(SoapClientTest, FaultsOfBeginJob) {
  const struct {
    const char* text;
    HRESULT hr;
  } cases[] = {{"Device busy", ZU_E_SOAP_DEVICE_BUSY}, {"Device busy ", ZU_E_SOAP_BEGIN_FAILED},
               {"device busy", ZU_E_SOAP_BEGIN_FAILED}, {"Bad ticket", ZU_E_SOAP_BEGIN_FAILED}};
  for (const auto& c : cases) {
    m_peer->QueueFault(c.text);
    EXPECT_EQ(m_client.BeginJob(), c.hr) << c.text;
    m_client.DeInitSoap();
  }
  // A reply that is no SOAP at all.
  m_peer->Queue(200, "<notsoap");
  EXPECT_EQ(m_client.BeginJob(), ZU_E_SOAP_BEGIN_FAILED);
}

// The body is inserted as it is, without escaping, so callers can pass markup, including malformed
// markup.
std::string Envelope(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/"
         "soap/envelope/\"><SOAP-ENV:Body>" + body + "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

// The attributes go straight after the element's name and must therefore bring their own leading
// space, as Attributes() does. An empty detail leaves its element out altogether.
std::string Fault(const std::string& text, const std::string& attributes = "", const std::string& detail = "") {
  return "<SOAP-ENV:Fault" + attributes + "><faultcode>SOAP-ENV:Server</faultcode><faultstring>" + text +
         "</faultstring>" + (detail.empty() ? "" : "<detail>" + detail + "</detail>") + "</SOAP-ENV:Fault>";
}

// Attributes(2, true) gives " a0='1' a1='1'". The running number keeps the names distinct, so the
// count is the only thing being tested; without values the result is no longer well-formed XML.
std::string Attributes(size_t count, bool valued) {
  std::string s;
  for (size_t i = 0; i < count; ++i) s += " a" + std::to_string(i) + (valued ? "='1'" : "");
  return s;
}

// The body in chunks of 1000 bytes, each size line with an extension that holds markup.
std::string Chunked(const std::string& body) {
  std::string out;
  char size[32];
  // A body of 2500 bytes becomes pieces of 1000, 1000 and 500, with the sizes written in hex as
  // 3e8, 3e8 and 1f4; substr shortens the last piece. The quoted ">" in the extension would
  // mislead a scan of the raw bytes that did not remove the chunk framing first.
  for (size_t at = 0; at < body.size(); at += 1000) {
    const std::string piece = body.substr(at, 1000);
    std::snprintf(size, sizeof size, "%zx", piece.size());
    out += std::string(size) + ";x=\">\"\r\n" + piece + "\r\n";
  }
  // The chunk of size zero ends the body; an empty body consists of it alone.
  return out + "0\r\n\r\n";
}

// A line takes 40 bytes plus its number's digits, so Lines(2000) is 80,000 + 6,890 = 86,890 bytes,
// well past the 65,536 of the header bound.
std::string Lines(size_t count) {
  std::string s;
  for (size_t i = 0; i < count; ++i) s += "X-Pad-" + std::to_string(i) + ": " + std::string(30, 'p') + "\r\n";
  return s;
}

// Each line in head must end with its own CRLF. When head states neither a length nor chunking,
// closing the connection is what ends the body.
std::string Answer(const std::string& head, const std::string& body) {
  return "HTTP/1.1 500 Internal Server Error\r\n" + head + "Connection: close\r\n\r\n" + body;
}

std::string Sized(const std::string& body) {
  return Answer("Content-Type: text/xml\r\nContent-Length: " + std::to_string(body.size()) + "\r\n", body);
}

// A device's answer is taken only within its bounds, and each bound stops the answer before the runtime reads
// past it: the call fails at once, with the reason in the log.
TEST_F(SoapClientTest, AnswersPastTheirBoundsAreRefusedAsTheyArrive) {
  // 52,428,800 bytes, fifty times the bound of 1 MiB.
  const std::string big(50u << 20, 'x');
  // The long string comes in each framing: up to the close, in chunks, and with a stated length.
  // The long attribute lists stay under 1 MiB (about 539,000 and 689,000 bytes), so it is their
  // count that is refused. In the comment case "<!--" stands inside a quoted value and opens
  // nothing; a counter that took it for a comment would skip the 300 attributes after it.
  const struct {
    const char* what;
    std::string reply;
    std::string reason;
  } cases[] = {
      {"a 50 MB fault string to the connection's end",
       Answer("Content-Type: text/xml\r\n", Envelope(Fault(big))), "the device's answer is longer than 1 MiB"},
      {"a 50 MB fault string in chunks", Answer("Transfer-Encoding: chunked\r\n", Chunked(Envelope(Fault(big)))),
       "the device's answer is longer than 1 MiB"},
      {"a 50 MB fault string of a stated length", Sized(Envelope(Fault(big))),
       "the device's answer is longer than 1 MiB"},
      {"50,000 attributes", Sized(Envelope(Fault("Device busy", Attributes(50000, true)))),
       "an element of the device's answer has more than 256 attributes"},
      {"100,000 names without values", Sized(Envelope(Fault("Device busy", Attributes(100000, false)))),
       "an element of the device's answer has more than 256 attributes"},
      {"names after a comment's opening in a value",
       Sized(Envelope(Fault("Device busy", " v=\"<!-- \"" + Attributes(300, true) + " w=\"-->\""))),
       "an element of the device's answer has more than 256 attributes"},
      {"257 attributes in chunks with markup in their extensions",
       Answer("Transfer-Encoding: chunked\r\n", Chunked(Envelope(Fault("Device busy", Attributes(257, true))))),
       "an element of the device's answer has more than 256 attributes"},
      {"a header past 64 KiB", Answer(Lines(2000), Envelope(Fault("Device busy"))),
       "the device's answer has a header longer than 64 KiB"},
      {"a DIME answer", Answer("Content-Type: application/dime\r\n", Envelope(Fault("Device busy"))),
       "the device's answer is not XML (application/dime)"},
      {"a multipart answer", Answer("Content-Type: multipart/related; type=\"text/xml\"\r\n", Envelope(Fault("x"))),
       "the device's answer is not XML (multipart/related)"},
      {"a compressed answer", Answer("Transfer-Encoding: gzip, chunked\r\n", Envelope(Fault("Device busy"))),
       "the device's answer has a transfer coding the client does not read (gzip, chunked)"},
      {"a folded header line", Answer(" Transfer-Encoding: chunked\r\n", Envelope(Fault("Device busy"))),
       "the device's answer has a malformed header line"},
  };
  for (const auto& c : cases) {
    m_peer->QueueRaw(c.reply);
    // Nearly all the smaller answers say "Device busy", so the general failure shows that the
    // fault inside a refused answer was not interpreted.
    EXPECT_EQ(m_client.BeginJob(), ZU_E_SOAP_BEGIN_FAILED) << c.what;
    EXPECT_EQ(m_client.GetAnswerRefusal(), c.reason) << c.what;
    // This picks out the 50 MB answers. For them the peer must have been stopped partway; a small
    // answer may be sent in full before the refusal, so it proves nothing here.
    if (c.reply.size() > (40u << 20)) {
      EXPECT_LT(m_peer->LastAnswerSent(), c.reply.size()) << c.what;
    }
    m_client.DeInitSoap();
  }
  // Within the bounds the same shapes are read: the busy fault keeps its meaning.
  const std::string within[] = {
      Sized(Envelope(Fault("Device busy", Attributes(200, true)))),
      Answer("Transfer-Encoding: chunked\r\nContent-Type: text/xml; charset=utf-8\r\n",
             Chunked(Envelope(Fault("Device busy", Attributes(200, false))))),
      Sized(Envelope(Fault("Device busy", "", std::string(900000, 'd')))),
  };
  // The counts stay under the limits: 200 attributes against 256, and about 900,000 bytes against
  // 1,048,576.
  for (const auto& reply : within) {
    m_peer->QueueRaw(reply);
    EXPECT_EQ(m_client.BeginJob(), ZU_E_SOAP_DEVICE_BUSY) << reply.substr(0, 120);
    // The loop above ended with a refusal, so an empty text also shows that an old reason is not
    // carried into a new call.
    EXPECT_EQ(m_client.GetAnswerRefusal(), "");
    m_client.DeInitSoap();
  }
}

// The same fault text gives a different code for each call. The failed EndJob and CancelJob leave
// the job in place, since DownloadPage still reaches the peer afterwards.
TEST_F(SoapClientTest, FaultsOfTheLaterCalls) {
  ASSERT_EQ(m_client.BeginJob(), S_OK);
  m_peer->QueueFault("Unknown job");
  EXPECT_EQ(m_client.EndJob(), ZU_E_SOAP_END_FAILED);
  m_peer->QueueFault("Unknown job");
  EXPECT_EQ(m_client.CancelJob(), ZU_E_SOAP_CANCEL_FAILED);
  // A refused page cancels the job, with the job identifier in the header, as plain SOAP.
  m_peer->QueueFault("No page attached");
  EXPECT_EQ(m_client.DownloadPage(PageFile("abc"), 100), ZU_E_SOAP_PAGE_FAILED);
  const auto reqs = m_peer->Requests();
  ASSERT_GE(reqs.size(), 2u);
  const SoapRequest& cancel = reqs.back();
  EXPECT_TRUE(cancel.Has("<Fax:CancelJob") && cancel.Has("</jobId></SOAP-ENV:Header>")) << cancel.body;
  EXPECT_TRUE(cancel.HeadHas("Content-Type: text/xml")) << cancel.head;
  // The next page goes out whole after the failure.
  const std::string page(5000, '\x55');
  // The job identifier outlives the automatic cancel, so another page can be sent without a new
  // BeginJob.
  ASSERT_EQ(m_client.DownloadPage(PageFile(page), 200), S_OK);
  EXPECT_NE(m_peer->Requests().back().body.find(page), std::string::npos);
  EXPECT_EQ(m_client.EndJob(), S_OK);
  // After a page went out as DIME, the next call must be back to plain XML.
  EXPECT_TRUE(m_peer->Requests().back().HeadHas("Content-Type: text/xml"));
}

// The two requests are BeginJob and CancelJob: the file is found missing before any page message
// is sent, yet the device is still told to drop the job.
TEST_F(SoapClientTest, APageFileThatCannotBeOpenedCancelsWithoutAPage) {
  ASSERT_EQ(m_client.BeginJob(), S_OK);
  EXPECT_EQ(m_client.DownloadPage(u"Z:\\no\\such\\page.g4", 100), ZU_E_SOAP_PAGE_FAILED);
  const auto reqs = m_peer->Requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_TRUE(reqs[1].Has("<Fax:CancelJob"));
  EXPECT_FALSE(reqs[1].HeadHas("application/dime"));
}

TEST_F(SoapClientTest, AnEmptyPageIsARecordOfSizeZero) {
  ASSERT_EQ(m_client.BeginJob(), S_OK);
  ASSERT_EQ(m_client.DownloadPage(PageFile(""), 100), S_OK);
  // Copied, so that it does not depend on how long the list returned by Requests() lives.
  const SoapRequest dl = m_peer->Requests().back();
  const size_t at = dl.body.find("image/g4fax");
  ASSERT_NE(at, std::string::npos);
  const auto u = [&](size_t i) { return static_cast<unsigned char>(dl.body[at - 12 + i]); };
  EXPECT_EQ((u(8) << 24) | (u(9) << 16) | (u(10) << 8) | u(11), 0);
  // Pages after it read their own files.
  ASSERT_EQ(m_client.DownloadPage(PageFile("second"), 100), S_OK);
  EXPECT_TRUE(m_peer->Requests().back().Has("second"));
}

// Uses its own client because the fixture's already has a number. The calls that need a job come
// before BeginJob, which creates a ticket even though it then fails for want of a number.
TEST_F(SoapClientTest, NothingIsSentWithoutANumberOrAJob) {
  CCorvoSoapWrapper client;
  client.SetIp(zu::ToUtf16(m_address));
  client.SetHttpClient(nullptr, kSoapConnectionNetwork);
  EXPECT_EQ(client.EndJob(), ZU_E_SOAP_NO_JOB);
  EXPECT_EQ(client.CancelJob(), ZU_E_SOAP_NO_JOB);
  EXPECT_EQ(client.DownloadPage(PageFile("x"), 1), ZU_E_SOAP_NO_JOB);
  EXPECT_EQ(client.BeginJob(), ZU_E_SOAP_NO_NUMBER);
  std::u16string ws = u"as it was";
  client.GetJobUid(ws);
  EXPECT_EQ(ws, u"00000000-0000-0000-0000-000000000000");  // the new ticket's placeholder
  // The refusals happen before any socket is opened.
  EXPECT_EQ(m_peer->Connections(), 0);
}

TEST(SoapClientEndpoint, AddressesAndTimeOuts) {
  CCorvoSoapWrapper client;
  client.SetIp(u"127.0.0.5");
  EXPECT_EQ(client.GetEndpoint(), "http://127.0.0.5:8295");
  client.SetIp(u"::1");
  EXPECT_EQ(client.GetEndpoint(), "http://[::1]:8295");
  client.SetIp(u"fe80::1:2");
  EXPECT_EQ(client.GetEndpoint(), "http://[fe80::1:2]:8295");
  // The port of an address read from a device file is the REST endpoint's, not the SOAP service's.
  const struct {
    const char16_t* address;
    const char* endpoint;
  } withPort[] = {{u"127.0.0.5:8080", "http://127.0.0.5:8295"},
                  {u"[::1]:8080", "http://[::1]:8295"},
                  {u"[fe80::1:2]", "http://[fe80::1:2]:8295"},
                  {u"printer.example:631", "http://printer.example:8295"}};
  for (const auto& c : withPort) {
    client.SetIp(c.address);
    EXPECT_EQ(client.GetEndpoint(), c.endpoint) << zu::ToUtf8(c.address);
  }
  // The network value already holds before a connection type is chosen; choosing USB doubles it.
  EXPECT_EQ(client.GetReadTimeOut(), 90);
  client.SetHttpClient(nullptr, kSoapConnectionNetwork);
  EXPECT_EQ(client.GetWaitTimeOut(), 90);
  client.SetHttpClient(nullptr, kSoapConnectionUsb);
  EXPECT_EQ(client.GetReadTimeOut(), 180);
  EXPECT_EQ(client.GetWriteTimeOut(), 180);
  EXPECT_EQ(client.GetWaitTimeOut(), 180);
}

TEST(SoapClientIPv6, OverTheIPv6Loopback) {
  // A v6 peer on [::1]:8295 would be shared by every test process; the endpoint and the runtime's parse of it
  // are what differ, so the request is only checked to reach the connection and fail cleanly without a server.
  CCorvoSoapWrapper client;
  client.SetIp(u"::1");
  client.SetHttpClient(nullptr, kSoapConnectionNetwork);
  client.SetFaxNumber(u"1");
  const HRESULT hr = client.BeginJob();
  EXPECT_TRUE(hr == S_OK || hr == ZU_E_SOAP_BEGIN_FAILED);
}

// A network connection that cannot be made: the call fails with -1 at the socket, and the next request makes
// one again.
class CountingClient : public CCorvoSoapWrapper {
 public:
  int made = 0;
  bool fail = true;

 protected:
  // Counts before it decides, so failed attempts are included; a null result stands for a
  // connection that could not be made.
  ZuIOStack::IDeviceConnection* NewNetworkConnection() override {
    ++made;
    return fail ? nullptr : CCorvoSoapWrapper::NewNetworkConnection();
  }
};

TEST_F(SoapClientTest, AFailedConnectionIsMadeAgainByTheNextRequest) {
  CountingClient client;
  client.SetIp(zu::ToUtf16(m_address));
  client.SetHttpClient(nullptr, kSoapConnectionNetwork);
  client.SetFaxNumber(u"5551234");
  EXPECT_EQ(client.BeginJob(), ZU_E_SOAP_BEGIN_FAILED);
  EXPECT_EQ(m_peer->Connections(), 0);
  // One request may try more than once, so the test keeps the count reached and later asks only
  // for a higher one.
  const int first = client.made;
  EXPECT_GE(first, 1);
  client.DeInitSoap();
  client.fail = false;
  EXPECT_EQ(client.BeginJob(), S_OK);
  EXPECT_GT(client.made, first);
  EXPECT_EQ(client.EndJob(), S_OK);
}

// The generated writer of the ticket, as the client's context writes it: a null text is left out, the numbers
// are always written; a resolution outside the table goes out as its number.
TEST(SoapTicketWriter, OptionalTextsAndNumbers) {
  const struct {
    const char* jobId;
    int resolution;
    const char* expected;
  } cases[] = {
      {nullptr, 0,
       "<ticket[^>]*><resolution[^>]*>STANDARD</resolution><delay[^>]*>0</delay>"
       "<speedDial[^>]*>0</speedDial></ticket>"},
      {"id-1", 2,
       "<ticket[^>]*><jobId[^>]*>id-1</jobId><resolution[^>]*>SUPERFINE</resolution>"
       "<delay[^>]*>0</delay><speedDial[^>]*>0</speedDial></ticket>"},
      {nullptr, 7, "<ticket[^>]*><resolution xsi:type=\"Fax:Resolution\">7</resolution><delay"},
  };
  for (const auto& c : cases) {
    struct soap* soap = soap_new();
    soap_set_omode(soap, SOAP_XML_CANONICAL);
    std::ostringstream out;
    // Sends the XML to the string stream, so no socket is needed.
    soap->os = &out;
    // Zeroed, so every text not set below is null and every number is 0.
    Fax__Ticket ticket{};
    ticket.jobId = const_cast<char*>(c.jobId);
    ticket.resolution = static_cast<Fax__Resolution>(c.resolution);
    // The runtime's order is begin, serialize, put, end; the end call flushes the output, so the
    // text is read only after it.
    ASSERT_EQ(soap_begin_send(soap), SOAP_OK);
    soap_serialize_Fax__Ticket(soap, &ticket);
    ASSERT_EQ(soap_put_Fax__Ticket(soap, &ticket, "ticket", "Fax:Ticket"), SOAP_OK);
    ASSERT_EQ(soap_end_send(soap), SOAP_OK);
    EXPECT_TRUE(std::regex_search(out.str(), std::regex(c.expected))) << out.str();
    // The objects and data managed by the context are released before the context itself.
    soap_destroy(soap);
    soap_end(soap);
    soap_free(soap);
  }
}

// Over USB the runtime's socket is a USB connection made on first use: an address that cannot be initialised or
// opened fails the call at the socket, and the client stays usable.
TEST(SoapClientUsb, AConnectionThatCannotBeOpened) {
  // One address is empty; the other has the form of a device path but names no device that is
  // present.
  for (const char16_t* address : {u"", u"\\\\?\\usb#vid_0000&pid_0000#none#{6bdd1fc6-810f-11d0-bec7-08002be2092f}"}) {
    CCorvoSoapWrapper client;
    client.SetIp(address);
    client.SetHttpClient(nullptr, kSoapConnectionUsb);
    client.SetFaxNumber(u"5551234");
    EXPECT_EQ(client.BeginJob(), ZU_E_SOAP_BEGIN_FAILED) << zu::ToUtf8(address);
    // The connection object remains after the failed open, closed, and already carries the USB
    // time-out: 180 seconds as 180000 ms.
    ASSERT_NE(client.GetDeviceConnection(false), nullptr);
    EXPECT_FALSE(client.GetDeviceConnection(false)->IsOpen());
    EXPECT_EQ(client.GetDeviceConnection(false)->GetReadTimeout(), 180000u);
    client.DeInitSoap();
    EXPECT_EQ(client.BeginJob(), ZU_E_SOAP_BEGIN_FAILED);
  }
}

}  // namespace
