// The sender against a scripted client: arguments, bodies, headers, status codes and the 503 loop on the virtual
// clock.
#include <gtest/gtest.h>

#include "datamodel/documents/VedraFactories.h"
#include "datamodel/resources/VedraResourceDescriptor.h"
#include "datamodel/sender/XmlDocumentSender.h"
#include "datamodel/testing/CacheTestUtil.h"
#include "datamodel/testing/FakeClient.h"
#include "platform/kernel/Clock.h"

namespace ZuDeviceModel {
namespace {

using testing::CFakeClient;
using testing::Hex;
using testing::Reply;

// Skips the reply's body and etag fields. An ETag is scripted as a header instead, because the
// fake's GetHeaders returns the header map alone and would miss the etag field.
Reply Answer(HRESULT hr, DWORD status, ZuIOStack::HeaderMap headers = {}) { return {hr, status, {}, {}, headers}; }

// Fails in Serialize with a code of its own, so a test can tell that the sender passes on the
// document's error and does not replace it.
class CBrokenDocument : public IDisposableImpl, public IXmlDocument {
 public:
  HRESULT GetResourceType(std::u16string& t) override {
    t = u"x:y";
    return S_OK;
  }
  HRESULT Serialize(std::string& text) override {
    text.clear();
    return ZU_E_XML_SERIALIZE;
  }
};

// A connected sender, its client and an empty document for one test. The strings and headers live
// here too, so what one send returns is what the next send is given, as RequestShapes needs for
// its If-None-Match line.
struct Stack {
  Stack() {
    // Objects start with a count of zero, so each needs this AddRef before anyone else takes and
    // drops a reference.
    client->AddRef();
    sender->AddRef();
    EXPECT_EQ(S_OK, sender->Initialize(client));
    factory->AddRef();
    factory->Initialize();
    // EXPECT is used because the ASSERT macros cannot return from a constructor. The test goes on
    // after a failure, with document possibly null.
    EXPECT_EQ(S_OK, factory->CreateEmptyDocument(Resources::VedraProductConfigDyn.TypeName(), &document));
  }
  ~Stack() {
    // The guard covers a document that could not be created. The factory that made it goes after
    // it, and the client goes last, once the sender has dropped its reference.
    if (document) document->Dispose();
    factory->Dispose();
    sender->Dispose();
    client->Dispose();
  }
  CFakeClient* client = new CFakeClient();
  CXmlDocumentSender* sender = new CXmlDocumentSender();
  CTestXmlDocumentFactoryAggregator* factory = new CTestXmlDocumentFactoryAggregator();
  IXmlDocument* document = nullptr;
  std::u16string etag, location;
  ZuIOStack::HeaderMap headers;
};

TEST(XmlDocumentSender, InitializeRefusesNullAndHoldsItsClient) {
  auto* sender = new CXmlDocumentSender();
  sender->AddRef();
  EXPECT_EQ(E_INVALIDARG, sender->Initialize(nullptr));
  std::u16string etag, location;
  ZuIOStack::HeaderMap headers;
  // The refused null must not count as a client, so this send has to fail before anything is
  // dereferenced.
  EXPECT_EQ(E_UNEXPECTED, sender->PostDocument(u"/x", etag, location, headers, nullptr)) << "no client yet";
  auto* client = new CFakeClient();
  client->AddRef();
  EXPECT_EQ(S_OK, sender->Initialize(client));
  // One reference is the test's and one the sender's; disposing of the sender brings the count
  // back to 1.
  EXPECT_EQ(2, client->GetRefCount());
  sender->Dispose();
  EXPECT_EQ(1, client->GetRefCount());
  client->Dispose();
}

TEST(XmlDocumentSender, ArgumentsAndSerialisationFailuresSendNothing) {
  Stack s;
  // A leftover value makes the clearing visible, since an empty string would pass the check below
  // even if nothing touched it.
  s.location = u"stale";
  EXPECT_EQ(E_INVALIDARG, s.sender->PutDocument(nullptr, u"/a", s.etag, s.location, s.headers, nullptr));
  EXPECT_EQ(E_INVALIDARG, s.sender->PutDocument(nullptr, u"/a", false, s.etag, s.location, s.headers, nullptr));
  EXPECT_EQ(E_INVALIDARG, s.sender->PostDocument(nullptr, u"/a", s.etag, s.location, s.headers, nullptr));
  EXPECT_EQ(E_INVALIDARG, s.sender->PutDocument(s.document, u"", s.etag, s.location, s.headers, nullptr));
  EXPECT_EQ(E_INVALIDARG, s.sender->PostDocument(u"", s.etag, s.location, s.headers, nullptr));
  EXPECT_TRUE(s.location.empty()) << "an empty URI still clears the Location";
  auto* broken = new CBrokenDocument();
  broken->AddRef();
  EXPECT_EQ(Hex(ZU_E_XML_SERIALIZE), Hex(s.sender->PutDocument(broken, u"/a", s.etag, s.location, s.headers, nullptr)));
  EXPECT_EQ(Hex(ZU_E_XML_SERIALIZE), Hex(s.sender->PostDocument(broken, u"/a", s.etag, s.location, s.headers, nullptr)));
  broken->Dispose();
  // Both the refused arguments and the failed serialisations have to end before Navigate, or a
  // request would be recorded here.
  EXPECT_TRUE(s.client->requests.empty());
}

TEST(XmlDocumentSender, RequestShapes) {
  Stack s;
  s.client->replies.push_back(Answer(S_OK, 204, {{u"ETag", u"\"7\""}}));
  // This is the form with the drain choice; its false is what the flag check below looks for.
  ASSERT_EQ(S_OK, s.sender->PutDocument(s.document, u"/DevMgmt/ProductConfigDyn.xml", false, s.etag, s.location,
                                        s.headers, nullptr));
  EXPECT_EQ(u"\"7\"", s.etag);
  EXPECT_TRUE(s.location.empty());
  EXPECT_EQ(1u, s.headers.count(u"ETag")) << "the answer's headers are handed back";
  ASSERT_EQ(1u, s.client->requests.size());
  const auto& put = s.client->requests[0];
  EXPECT_EQ(ZuIOStack::kHttpPut, put.method);
  EXPECT_EQ(ZuIOStack::kNavigateNoDrain, put.flags);
  EXPECT_EQ(u"text/xml", put.dataType);
  // Searching backwards from position 0 can only match at the very start, so the result is 0
  // exactly when the body begins with the declaration.
  EXPECT_EQ(0u, put.body.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0)) << put.body;
  EXPECT_NE(put.body.find("ProductConfigDyn"), std::string::npos);
  EXPECT_TRUE(put.extraHeaders.empty()) << "no ETag was given to the first send";

  // The tag of the last answer goes out as If-None-Match; a POST without a document has no body and no type.
  s.client->replies.push_back(Answer(S_OK, 201, {{u"Location", u"/Jobs/JobList/4"}}));
  // s.etag still holds "7" in its quotes from the PUT. It goes out with this request and is then
  // emptied, because the 201 answer has no ETag.
  ASSERT_EQ(S_OK, s.sender->PostDocument(u"/Jobs", s.etag, s.location, s.headers, nullptr));
  const auto& post = s.client->requests[1];
  EXPECT_EQ(ZuIOStack::kHttpPost, post.method);
  EXPECT_EQ(0u, post.flags);
  EXPECT_TRUE(post.body.empty());
  EXPECT_TRUE(post.dataType.empty());
  EXPECT_EQ(u"If-None-Match: \"7\"\r\n", post.extraHeaders);
  EXPECT_EQ(u"/Jobs/JobList/4", s.location);
  EXPECT_TRUE(s.etag.empty()) << "an answer without ETag leaves it empty";
}

// Both lengths must still succeed: an overlong tag costs only the condition, not the request. With
// the terminator, 242 units make 242 + 17 + 1 = 260, and 243 make 261.
TEST(XmlDocumentSender, AnIfNoneMatchLineThatDoesNotFitIsLeftOut) {
  Stack s;
  // "If-None-Match: " and "\r\n" take 17 units; 242 more fill 259, one more does not fit with its terminator.
  for (const size_t length : {size_t{242}, size_t{243}}) {
    // Set anew in each round, because the answer without an ETag emptied the string in the round
    // before.
    s.etag.assign(length, u'e');
    s.client->replies.push_back(Answer(S_OK, 200, {}));
    ASSERT_EQ(S_OK, s.sender->PostDocument(u"/a", s.etag, s.location, s.headers, nullptr));
    EXPECT_EQ(length == 242, !s.client->requests.back().extraHeaders.empty()) << length;
  }
}

// A failure of the client comes back unchanged, and so does S_FALSE with a good status. A status
// outside the accepted range becomes 0x80190000 plus the status: 404 is 0x194 and gives
// 0x80190194. The rows with 199 and 207 sit just outside that range, and 206 is its last accepted
// value.
TEST(XmlDocumentSender, ResultsOfTheClientAndTheStatus) {
  struct Case {
    HRESULT hr;
    DWORD status;
    HRESULT want;
  } const cases[] = {
      {S_OK, 200, S_OK},
      {S_FALSE, 206, S_FALSE},
      {S_OK, 199, static_cast<HRESULT>(0x801900C7)},
      {S_OK, 207, static_cast<HRESULT>(0x801900CF)},
      {S_OK, 304, static_cast<HRESULT>(0x80190130)},
      {S_OK, 404, static_cast<HRESULT>(0x80190194)},
      {S_OK, 500, static_cast<HRESULT>(0x801901F4)},
      {ZuIOStack::Error_Timeout, 0, ZuIOStack::Error_Timeout},
      {ZuIOStack::Error_NoLocation, 0, ZuIOStack::Error_NoLocation},
      {ZuIOStack::Error_Cancelled, 0, ZuIOStack::Error_Cancelled},
      {ZuIOStack::Error_BufferSize, 0, ZuIOStack::Error_BufferSize},
      {E_OUTOFMEMORY, 0, E_OUTOFMEMORY},
  };
  for (const Case& c : cases) {
    // A new stack for each row keeps the request count at one and stops headers of an earlier row
    // from being counted.
    Stack s;
    s.etag = u"\"old\"";
    s.client->replies.push_back(Answer(c.hr, c.status, {{u"ETag", u"\"new\""}, {u"Location", u"/l"}}));
    EXPECT_EQ(Hex(c.want), Hex(s.sender->PutDocument(s.document, u"/a", s.etag, s.location, s.headers, nullptr)))
        << Hex(c.hr) << " " << c.status;
    EXPECT_EQ(1u, s.client->requests.size()) << "no resend for " << c.status;
    // S_FALSE counts as answered too, since SUCCEEDED holds for it.
    const bool answered = SUCCEEDED(c.want);
    EXPECT_EQ(answered ? u"\"new\"" : u"\"old\"", s.etag) << c.status;
    EXPECT_EQ(answered ? u"/l" : u"", s.location) << c.status;
    // The two are ETag and Location. The script holds them for the rows with status 0 as well, so
    // a count of 0 there shows that the sender left them out.
    EXPECT_EQ(c.status != 0 ? 2u : 0u, s.headers.size()) << "headers of any status are handed back";
  }
}

TEST(XmlDocumentSender, ServiceUnavailableIsResentEveryHalfSecond) {
  // Declared before the stack, so the clock is in place before the sender is built and outlives
  // it.
  zu::VirtualClock clock;
  Stack s;
  for (int i = 0; i < 3; ++i) s.client->replies.push_back(Answer(S_OK, 503, {}));
  s.client->replies.push_back(Answer(S_OK, 200, {{u"ETag", u"\"9\""}}));
  ASSERT_EQ(S_OK, s.sender->PutDocument(s.document, u"/a", s.etag, s.location, s.headers, nullptr));
  ASSERT_EQ(4u, s.client->requests.size());
  // Three 503 answers put the sends at 0, 500, 1000 and 1500 ms after the first.
  for (size_t i = 1; i < 4; ++i) EXPECT_EQ(500u, s.client->requests[i].tick - s.client->requests[i - 1].tick) << i;
  EXPECT_EQ(s.client->requests[0].body, s.client->requests[3].body) << "the same payload each time";
  EXPECT_EQ(u"\"9\"", s.etag);
}

// The loop goes on while the time waited is below the budget. With 500 the one wait already
// reaches it, giving 2 sends; with 501 a second wait is needed, giving 3. In the end the caller
// gets the 503 itself as 0x801901F7.
TEST(XmlDocumentSender, TheRetryBudgetEndsTheLoop) {
  struct Case {
    DWORD budget;
    size_t sends;
  } const cases[] = {{CXmlDocumentSender::kDefaultRetryBudget, 21}, {0, 1}, {1, 2}, {500, 2}, {501, 3}};
  for (const Case& c : cases) {
    zu::VirtualClock clock;
    Stack s;
    // The default row leaves the setter alone, so it checks the value a new sender starts with.
    if (c.budget != CXmlDocumentSender::kDefaultRetryBudget) s.sender->SetRetryBudget(c.budget);
    // The queue stays empty, so the standing 503 answers however many sends there are.
    s.client->standing = Answer(S_OK, 503);
    EXPECT_EQ(Hex(static_cast<HRESULT>(0x801901F7)),
              Hex(s.sender->PostDocument(s.document, u"/a", s.etag, s.location, s.headers, nullptr)));
    ASSERT_EQ(c.sends, s.client->requests.size()) << "budget " << c.budget;
    // There is one wait fewer than sends: 21 sends span 500 * 20 = 10000 ms.
    EXPECT_EQ(500u * (c.sends - 1), s.client->requests.back().tick - s.client->requests.front().tick);
  }
}

TEST(XmlDocumentSender, WithoutLimitTheLoopWaitsForTheDevice) {
  zu::VirtualClock clock;
  Stack s;
  s.sender->SetRetryBudget(CXmlDocumentSender::kNoRetryLimit);
  // A hundred waits come to 50 seconds, five times the default budget, so a limit still in force
  // would end the loop early.
  for (int i = 0; i < 100; ++i) s.client->replies.push_back(Answer(S_OK, 503, {}));
  s.client->replies.push_back(Answer(S_OK, 404, {}));
  EXPECT_EQ(Hex(static_cast<HRESULT>(0x80190194)),
            Hex(s.sender->PutDocument(s.document, u"/a", s.etag, s.location, s.headers, nullptr)));
  EXPECT_EQ(101u, s.client->requests.size()) << "a resend's other failure ends the loop";
}

}  // namespace
}  // namespace ZuDeviceModel
