// The stub connection answering from the test-data folder: directly (its state machine, chunk sizes, forced
// failures) and under the HTTP client, as the system above it uses it.
#include "deviceio/iostub/IOStub.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include "deviceio/httpclient/HTTPClient.h"

namespace {

using namespace ZuTest;
using ZuIOStack::CHTTPClient;
using ZuIOStack::CHTTPNavigateParams;

// Binary mode keeps the CR LF pairs, so the text can be compared byte for byte with what the stub
// sends. A file that cannot be opened gives an empty string, not an error.
std::string FixtureFile(const std::string& relative) {
  std::ifstream in(std::string(ZU_TEST_SOURCE_DIR) + "/TestData/HTTPClient/" + relative, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A stub and a client over it; the process works in the tests folder, so the default relative folder
// ".\TestData\HTTPClient\" is the fixtures'.
class Stub : public ::testing::Test {
 protected:
  void SetUp() override {
    // The stub's default folder is relative, so it resolves against the process's working
    // directory, which must be set before the first request.
    ASSERT_EQ(chdir(ZU_TEST_SOURCE_DIR), 0);
    stub = new CIOStub();
    // The fixture takes one reference of its own on the stub and one on the client; the Dispose
    // calls in TearDown give them back.
    stub->AddRef();
    client = new CHTTPClient(stub);
    client->AddRef();
  }
  void TearDown() override {
    // The client goes first because it was built over the stub, which has to outlive it.
    client->Dispose();
    stub->Dispose();
  }
  std::string Body() {
    // GetContent may return null when there is no body, and a std::string must not be built from
    // that. The length comes from the client, so the body needs no terminating zero.
    const unsigned char* p = client->GetContent();
    return p ? std::string(reinterpret_cast<const char*>(p), client->GetContentBufferUsed()) : std::string();
  }
  std::string Response() {
    return std::string(reinterpret_cast<const char*>(stub->GetResponse()), stub->GetResponseLen());
  }
  // One request written straight to the stub.
  void Send(const std::string& request) {
    // A failed ASSERT leaves only this function; the calling test runs on, so its later checks may
    // then fail as well.
    ASSERT_EQ(stub->Open(nullptr), 0);
    DWORD written = 0;
    ASSERT_EQ(stub->Write(reinterpret_cast<const unsigned char*>(request.data()), static_cast<DWORD>(request.size()),
                          &written, nullptr),
              0);
  }
  // The size must not exceed the 8192 bytes of the local buffer. A failed read is recorded without
  // ending the test, and the count is returned all the same.
  DWORD ReadSize(DWORD size) {
    unsigned char buffer[8192];
    DWORD read = 0;
    EXPECT_EQ(stub->Read(buffer, size, &read, nullptr), 0);
    return read;
  }
  CIOStub* stub = nullptr;
  CHTTPClient* client = nullptr;
};

// By default the file carries its own status line and headers, so the whole file is the response
// and the client has to split it.
TEST_F(Stub, DiscoveryTreeIsTheFileUnchanged) {
  ASSERT_EQ(client->Navigate(u"/DevMgmt/DiscoveryTree.xml", ZuIOStack::kHttpGet, nullptr), 0);
  const std::string file = FixtureFile("DevMgmt/DiscoveryTree.xml");
  EXPECT_EQ(Response(), file);
  EXPECT_EQ(client->GetStatusCode(), 200u);
  // The body starts after the first blank line: with "\r\n\r\n" found at offset 120 it begins at
  // 124.
  EXPECT_EQ(Body(), file.substr(file.find("\r\n\r\n") + 4));
  // No address was set on the stub, hence the empty HOST value.
  EXPECT_EQ(std::string(stub->GetRequest()), "GET /DevMgmt/DiscoveryTree.xml HTTP/1.1\r\nHOST: \r\n\r\n");
  EXPECT_EQ(stub->GetState(), CIOStub::kClosed);
}

TEST_F(Stub, AGeneratedHeaderForAFileWithoutOne) {
  stub->SetFileIncludesHeader(false);
  stub->SetUriToFileMapEntry(kStubGet, u"/bare", u"\\Stub\\Bare.xml");
  ASSERT_EQ(client->Navigate(u"/bare", ZuIOStack::kHttpGet, nullptr), 0);
  const std::string file = FixtureFile("Stub/Bare.xml");
  // Searching backwards from position 0 can match at offset 0 only, so this checks the prefix.
  EXPECT_EQ(Response().rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
  EXPECT_EQ(std::string(client->GetHeaderEntry(u"Content-Length") ? "set" : ""), "set");
  // The file holds body bytes only, so the generated Content-Length must equal its full size,
  // without the header that was put in front.
  EXPECT_EQ(client->GetContentLength(), file.size());
  EXPECT_EQ(Body(), file);
  // A file that starts with its own status line is sent as it is.
  ASSERT_EQ(client->Navigate(u"/DevMgmt/DiscoveryTree.xml", ZuIOStack::kHttpGet, nullptr), 0);
  EXPECT_EQ(Response(), FixtureFile("DevMgmt/DiscoveryTree.xml"));
}

TEST_F(Stub, QueuedFilesAnswerInOrderAndTheLastStays) {
  stub->QueueUriToFileMapEntry(kStubGet, u"/q", u"Stub\\First.txt");
  stub->QueueUriToFileMapEntry(kStubGet, u"/q", u"Stub\\Second.txt");
  // Three requests meet two queued files: the first moves the queue on, and the third shows that
  // the last file is not used up.
  const char* expected[] = {"first", "second", "second"};
  for (const char* e : expected) {
    ASSERT_EQ(client->Navigate(u"/q", ZuIOStack::kHttpGet, nullptr), 0);
    EXPECT_EQ(Body(), e);
  }
}

TEST_F(Stub, TheQueryStringIsNotPartOfTheMatch) {
  // The mapping knows the path alone, so this passes only if everything from "?" on is left out of
  // the lookup.
  ASSERT_EQ(client->Navigate(u"/DevMgmt/DiscoveryTree.xml?x=1&y=2", ZuIOStack::kHttpGet, nullptr), 0);
  EXPECT_EQ(client->GetStatusCode(), 200u);
  EXPECT_EQ(Response(), FixtureFile("DevMgmt/DiscoveryTree.xml"));
}

TEST_F(Stub, UnmappedUrisAreFilesBelowTheFolderOnly) {
  ASSERT_EQ(client->Navigate(u"/Stub/First.txt", ZuIOStack::kHttpGet, nullptr), 0);
  EXPECT_EQ(Body(), "first");
  // A missing file and paths containing ".." end alike: the client sees a failed read, not an HTTP
  // error status. The last path would lead back to the folder itself and still gives no answer.
  for (const char16_t* uri : {u"/Stub/Missing.txt", u"/../tests/TestData/HTTPClient/Stub/First.txt", u"/Stub/.."}) {
    EXPECT_EQ(client->Navigate(uri, ZuIOStack::kHttpGet, nullptr), ZuIOStack::Error_IO_Read_Fail);
  }
}

TEST_F(Stub, SegmentsQueuedThenRandom) {
  stub->SetUriToFileMapEntry(kStubGet, u"/large", u"Stub\\Large.txt");
  // Queued sizes are used up first, and random sizes apply only once that queue is empty.
  stub->ForceRandomSegmentedResponse(true);
  stub->AddSegmentSize(10);
  stub->AddSegmentSize(20);
  Send("GET /large HTTP/1.1\r\n\r\n");
  EXPECT_EQ(ReadSize(4096), 10u);
  EXPECT_EQ(ReadSize(4096), 20u);
  const DWORD total = static_cast<DWORD>(FixtureFile("Stub/Large.txt").size());
  // The 10 and 20 bytes already read. The loop adds the rest, so the final comparison shows that
  // no byte was lost or sent twice.
  DWORD got = 30;
  while (stub->GetState() == CIOStub::kSending) {
    const DWORD n = ReadSize(4096);
    // A read must bring at least one byte, or the loop would make no progress. The upper limit is
    // what was left when the loop began, not what is left at each turn.
    EXPECT_GE(n, 1u);
    EXPECT_LE(n, total - 30);
    got += n;
  }
  EXPECT_EQ(got, total);
  // Past the end of the answer: a time-out.
  unsigned char buffer[16];
  // Starts at 1 so that the 0 checked below proves that the stub wrote the count even though the
  // read failed.
  DWORD read = 1;
  EXPECT_EQ(stub->Read(buffer, sizeof buffer, &read, nullptr), ZuIOStack::IOError_Timeout);
  EXPECT_EQ(read, 0u);
  // A queued size larger than the reader's buffer is cut to it.
  stub->AddSegmentSize(100);
  Send("GET /large HTTP/1.1\r\n\r\n");
  EXPECT_EQ(ReadSize(16), 16u);
}

// Content-Length decides when the request is complete: of 100 announced bytes, 60 leave 40 open,
// and the second write of 40 closes the gap. The two pieces must lie one after the other in
// GetContent.
TEST_F(Stub, APutCompletesWithItsAnnouncedBody) {
  Send("PUT /DevMgmt/NetAppsDyn.xml HTTP/1.1\r\nContent-Length: 100\r\n\r\n");
  EXPECT_EQ(stub->GetState(), CIOStub::kReceivingBody);
  const std::string body(60, 'b');
  DWORD written = 0;
  ASSERT_EQ(stub->Write(reinterpret_cast<const unsigned char*>(body.data()), 60, &written, nullptr), 0);
  EXPECT_EQ(written, 60u);
  EXPECT_EQ(stub->GetState(), CIOStub::kReceivingBody);
  ASSERT_EQ(stub->Write(reinterpret_cast<const unsigned char*>(body.data()), 40, &written, nullptr), 0);
  EXPECT_EQ(stub->GetState(), CIOStub::kRequestComplete);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(stub->GetContent()), 100), std::string(100, 'b'));

  // Through the client: the PUT's answer file.
  CHTTPNavigateParams params;
  params.SetURI(u"/DevMgmt/NetAppsDyn.xml");
  params.SetHTTPRequestMethod(ZuIOStack::kHttpPut);
  const std::string xml(100, 'x');
  // The parameters are given a bare pointer and a separate length, so the string stays alive until
  // Navigate has returned.
  params.SetData(reinterpret_cast<const unsigned char*>(xml.data()));
  params.SetDataLength(100, false);
  params.SetDataType(u"text/xml");
  ASSERT_EQ(client->Navigate(&params, nullptr), 0);
  EXPECT_EQ(client->GetStatusCode(), 204u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(stub->GetContent()), 100), xml);
}

TEST_F(Stub, ARequestTooLargeForTheBufferIsNotTaken) {
  // The filler alone is as long as the buffer, so the request exceeds it whatever the constant's
  // value.
  const std::string request = "GET /x HTTP/1.1\r\nX: " + std::string(CIOStub::kRequestBufferSize, 'x') + "\r\n\r\n";
  ASSERT_EQ(stub->Open(nullptr), 0);
  DWORD written = 1;
  // The call itself succeeds; the refusal shows only in the written count, which starts at 1 to
  // make the change to 0 visible.
  EXPECT_EQ(stub->Write(reinterpret_cast<const unsigned char*>(request.data()), static_cast<DWORD>(request.size()),
                        &written, nullptr),
            0);
  EXPECT_EQ(written, 0u);
}

TEST_F(Stub, BadRequestsFailTheRead) {
  // One request has an unknown method, the other no URI. Send expects both writes to succeed, so
  // the error comes up only when the answer is read.
  for (const char* request : {"BREW /pot HTTP/1.1\r\n\r\n", "GET\r\n\r\n"}) {
    Send(request);
    unsigned char buffer[16];
    DWORD read = 0;
    EXPECT_EQ(stub->Read(buffer, sizeof buffer, &read, nullptr), ZuIOStack::IOError_Fail) << request;
    EXPECT_EQ(stub->GetState(), CIOStub::kDone);
  }
}

TEST_F(Stub, ForcedFailuresReachTheClientMapped) {
  // The lambdas capture nothing and so convert to plain function pointers, which lets each case
  // carry its own way to fail.
  const struct {
    const char* name;
    void (*force)(CIOStub*);
    HRESULT expected;
  } cases[] = {
      {"open", [](CIOStub* s) { s->ForceOpenFail(true); }, ZuIOStack::Error_OpenFailed},
      {"read", [](CIOStub* s) { s->ForceReadFail(true); }, ZuIOStack::Error_IO_Read_Fail},
      {"write", [](CIOStub* s) { s->ForceWriteFail(true); }, ZuIOStack::Error_IO_Write_Fail},
      {"write time-out", [](CIOStub* s) { s->ForceWriteError(0x83E8F4FE); }, ZuIOStack::Error_Timeout},
      {"close", [](CIOStub* s) { s->ForceCloseFail(true); }, ZuIOStack::Error_CloseFailed},
      {"navigate", [](CIOStub* s) {
         // The stub's own Navigate is used only when it reports itself HTTP capable, so both
         // settings are needed to reach this failure.
         s->SetIsHTTPCapableResult(true);
         s->ForceNavigateFail(true);
       }, ZuIOStack::Error_Fail},
  };
  for (const auto& c : cases) {
    // The reset must come before the force call, since it would wipe the failure just set. It also
    // keeps one case from leaking into the next.
    stub->ResetTestVars();
    stub->SetIsHTTPCapableResult(false);
    c.force(stub);
    EXPECT_EQ(client->Navigate(u"/DevMgmt/DiscoveryTree.xml", ZuIOStack::kHttpGet, nullptr), c.expected) << c.name;
  }
  // After the last case a plain request must work again, which shows that the reset clears the
  // failures and the HTTP-capable answer.
  stub->ResetTestVars();
  EXPECT_EQ(client->Navigate(u"/DevMgmt/DiscoveryTree.xml", ZuIOStack::kHttpGet, nullptr), 0);
}

TEST_F(Stub, AnswersAndAddresses) {
  stub->QueueIsOpenResult(true);
  EXPECT_TRUE(stub->IsOpen());
  // The queued answer serves one call; after it the fixed answer applies, which is false by
  // default.
  EXPECT_FALSE(stub->IsOpen());
  stub->QueueIsHTTPCapableResult(true);
  stub->SetIsHTTPCapableResult(false);
  EXPECT_FALSE(stub->IsHTTPCapable()) << "setting the answer clears the queue";
  EXPECT_EQ(stub->Initialize(u"127.0.0.9"), 0);
  EXPECT_EQ(std::u16string(stub->GetAddress()), u"127.0.0.9");
  // The address named no port, so 80 is filled in.
  EXPECT_EQ(std::u16string(stub->GetPort()), u"80");
  EXPECT_EQ(std::u16string(stub->GetServiceAddress()), u"127.0.0.9");
  stub->SetAddress(nullptr);
  EXPECT_EQ(stub->GetAddress(), nullptr);
  stub->ForceInitializeFail(true);
  EXPECT_EQ(stub->Initialize(u"127.0.0.9"), ZuIOStack::IOError_Fail);
  ZuIOStack::IDeviceConnection* clone = stub->Clone(false);
  // Clone hands out the same object with one more reference, so the clone is disposed of here in
  // addition to TearDown's own Dispose.
  EXPECT_EQ(clone, stub);
  clone->Dispose();
  stub->SetReadTimeout(5);
  stub->SetReadTimeout(7);
  EXPECT_EQ(stub->GetReadTimeoutHistory(), (std::vector<DWORD>{5, 7}));
  EXPECT_FALSE(stub->SetResponseFilePath(nullptr));
}

TEST_F(Stub, NavigateCallbacks) {
  // Static because callbacks passed as function pointers cannot capture a local. It is set to 0
  // separately, since a static keeps its value when the test is repeated in one process.
  static int calls = 0;
  calls = 0;
  stub->SetIsHTTPCapableResult(true);
  stub->SetNavigateCallbacks(true);
  CHTTPNavigateParams params;
  params.SetURI(u"/x");
  // Only the closing call of each callback counts: length 0 for the two status callbacks, a null
  // buffer for the content. One from each of the three makes 3.
  params.SetSendStatusCallback([](const unsigned char*, DWORD n, void*) { calls += n == 0; });
  params.SetReadStatusCallback([](const unsigned char*, DWORD n, void*) { calls += n == 0; });
  params.SetReadContentCallback([](const ZuIOStack::SContentBuffer* p, void*) {
    calls += p == nullptr;
    return true;
  });
  EXPECT_EQ(client->Navigate(&params, nullptr), 0);
  EXPECT_EQ(calls, 3);
}

}  // namespace
