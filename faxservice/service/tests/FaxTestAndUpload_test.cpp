// The fax test job and the upload job against a scripted HTTP client and a document cache that answers job
// documents, on the virtual clock.
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "datamodel/cache/XmlDocumentCache.h"
#include "datamodel/vedraxml/VedraXml.h"
#include "deviceio/httpclient/HTTPClient.h"
#include "faxmapping/faxxml/FaxXml.h"
#include "faxservice/factories/FaxXmlDocumentFactoryAggregator.h"
#include "faxservice/service/FaxInternalPrint.h"
#include "faxservice/service/FaxTestJob.h"
#include "faxservice/service/FaxUploadJobs.h"
#include "platform/base/Utf.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/Time.h"
#include "platform/testing/Hex.h"

namespace ZuDeviceModel {
namespace {

std::string U8(const std::u16string& s) { return zu::ToUtf8(s); }
using zu::testing::Hex;

// One scripted answer: the Navigate result, the status, the raw header lines and the body.
struct Answer {
  HRESULT hr = S_OK;
  DWORD status = 200;
  std::string headers;
  std::string body;
  // Makes the client hold no content at all, a null pointer, as for a 204. An empty body without
  // this flag is still handed over as a valid pointer with length 0.
  bool noLength = false;
};

class CScriptedClient : public ZuIOStack::CHTTPClient {
 public:
  // Takes the creator's reference here, so whoever makes the client with new only has to Dispose
  // it.
  CScriptedClient() : CHTTPClient(nullptr) { AddRef(); }
  std::deque<Answer> answers;
  // The tick is counted from start on the virtual clock, so a whole sequence of requests and
  // pauses can be compared as plain text.
  std::vector<std::string> requests;  // "METHOD uri @tick"
  DWORD start = GetTickCount();
  DWORD maxContent = 0;  // the body limit of the last request with parameters

  HRESULT Navigate(ZuIOStack::IHTTPNavigateParams* pParams, ZuUtils::IProgress*) override {
    // The position in this table is the method's number, so the order has to follow the client's
    // constants. The remainder by 5 keeps the index inside the table for an unexpected number.
    static const char* const kMethods[] = {"GET", "PUT", "POST", "DELETE", "HEAD"};
    maxContent = pParams->GetMaxContentLength();
    return Answer1(std::string(kMethods[pParams->GetHTTPRequestMethod() % 5]) + " " + U8(pParams->GetURI()));
  }
  HRESULT Navigate(LPCWSTR pszURI, DWORD ulMethod, ZuUtils::IProgress*) override {
    // The word "nobody" at the end marks requests made through this overload, which takes no
    // parameter object and so no body. A test can tell by it which way a job sent its request.
    return Answer1(std::string(ulMethod == ZuIOStack::kHttpPost ? "POST" : "OTHER") + " " + U8(pszURI) + " nobody");
  }

 private:
  // Both overloads end here. An empty queue answers 404 with S_OK, so a request that a test did
  // not script shows up as an HTTP error and not as a failure of the client. Status, headers and
  // content are set even if the scripted result is a failure.
  HRESULT Answer1(const std::string& request) {
    requests.push_back(request + " @" + std::to_string(GetTickCount() - start));
    Answer a = answers.empty() ? Answer{S_OK, 404, "", "", false} : answers.front();
    if (!answers.empty()) answers.pop_front();
    SetStatusCode(a.status);
    // Builds a raw header block: status line, the scripted lines, then the blank line that ends
    // it. The scripted headers must therefore bring their own line end, as in "Location:
    // /Jobs/JobList/4\r\n".
    SetHeaders(("HTTP/1.1 " + std::to_string(a.status) + " X\r\n" + a.headers + "\r\n").c_str());
    if (a.noLength)
      SetContent(nullptr, 0);
    else
      SetContent(reinterpret_cast<const unsigned char*>(a.body.data()), static_cast<DWORD>(a.body.size()));
    return a.hr;
  }
};

// Answers a job document at any URL from a queue of texts (the last one stays); every other read fails.
class CJobDocumentCache : public IDisposableImpl, public IXmlDocumentCache {
 public:
  // Keeps the factory without taking a reference, so the factory has to outlive the cache. The
  // owners below dispose the cache first.
  explicit CJobDocumentCache(IXmlDocumentFactory* pFactory) : m_pFactory(pFactory) { AddRef(); }
  ZU_IMPLEMENT_IDISPOSABLE()
  std::deque<std::string> jobs;
  std::vector<std::string> reads;
  DWORD start = GetTickCount();

  HRESULT RegisterResource(const std::u16string&, const std::u16string&, DWORD, const std::u16string&) override {
    return S_OK;
  }
  HRESULT OpenSession(ZuUtils::IProgress*, DWORD) override { return S_OK; }
  HRESULT CloseSession() override { return S_OK; }
  HRESULT GetLastRawXMLData(const std::u16string&, std::string&, ZuUtils::IProgress*, bool) override { return E_FAIL; }
  HRESULT GetDocument(const std::u16string&, const std::u16string&, std::u16string&, IXmlDocument**,
                      ZuUtils::IProgress*, bool) override {
    return E_FAIL;
  }
  HRESULT GetDocument(const std::u16string& wsType, const std::u16string& wsUri, IXmlDocument** ppDocument,
                      ZuUtils::IProgress*) override {
    // Logged before the queue is looked at, so a read that fails for want of a text is counted as
    // well.
    reads.push_back(U8(wsType) + " " + U8(wsUri) + " @" + std::to_string(GetTickCount() - start));
    *ppDocument = nullptr;
    if (jobs.empty()) return E_FAIL;
    const std::string text = jobs.front();
    // Keeps the last text for later reads. With {Processing, Completed} the first read gives
    // Processing and those after it give Completed; with a single text a job can be polled for as
    // long as it likes.
    if (jobs.size() > 1) jobs.pop_front();
    // The text goes through the real factory, so the tests also cover how a job document is
    // parsed, and a malformed text fails as it would from a device.
    return m_pFactory->DeserializeFromText(wsType, text, ppDocument);
  }
  HRESULT GetDocument(const std::u16string&, std::u16string&, IXmlDocument**, ZuUtils::IProgress*, bool) override {
    return E_FAIL;
  }
  HRESULT GetDocument(const std::u16string&, IXmlDocument** ppDocument, ZuUtils::IProgress*, bool) override {
    *ppDocument = nullptr;
    return E_FAIL;
  }
  HRESULT CreateEmptyDocument(const std::u16string&, IXmlDocument**) override { return E_FAIL; }
  HRESULT PurgeDocument(const std::u16string&, bool) override { return S_OK; }

 protected:
  IXmlDocumentFactory* Factory() const { return m_pFactory; }

 private:
  IXmlDocumentFactory* m_pFactory;
};

// Builds a job document with the given state. The status is inserted as markup, not escaped, so
// callers pass whole elements with the prefix t declared here. Without a status the FaxTestStatus
// element is left out, not left empty.
std::string JobText(const char* state, const std::string& status = "") {
  const std::string ns = " xmlns:jobs=\"" + U8(ZuVedraXml::ns::k_jobs) + "\" xmlns:t=\"" +
                         U8(ZuFaxXml::ns::k_faxtestdyn) + "\"";
  return "<?xml version=\"1.0\"?><jobs:Job" + ns + "><jobs:JobUrl>/Jobs/JobList/4</jobs:JobUrl>"
         "<jobs:JobCategory>FaxTest</jobs:JobCategory><jobs:JobState>" + state + "</jobs:JobState>"
         "<jobs:JobStateUpdate>1-1</jobs:JobStateUpdate>" +
         (status.empty() ? "" : "<t:FaxTestStatus>" + status + "</t:FaxTestStatus>") + "</jobs:Job>";
}

class Jobs : public ::testing::Test {
 protected:
  // Declared ahead of the client, whose start member reads the tick count when it is constructed.
  // Members are constructed in the order of declaration, so the virtual clock is in place by then.
  zu::VirtualClock clock;
  CFaxXmlDocumentFactoryAggregator* factory = new CFaxXmlDocumentFactoryAggregator;
  CScriptedClient* client = new CScriptedClient;
  CJobDocumentCache* cache = nullptr;
  void SetUp() override {
    factory->AddRef();
    factory->Initialize();
    cache = new CJobDocumentCache(factory);
  }
  // The factory goes last because the cache holds only a plain pointer to it.
  void TearDown() override {
    cache->Dispose();
    client->Dispose();
    factory->Dispose();
  }
  template <class Job>
  Job* Make() {
    // The caller owns the one reference taken here and has to Dispose the job. The null
    // constructor argument and the three objects from the fixture are the same for both kinds of
    // job.
    auto* job = new Job(nullptr);
    job->AddRef();
    job->Initialize(factory, cache, client);  // the adaptor's walk fails on this cache; the job keeps it
    // Reset after Initialize, so that ticks in the logs count from the moment the test gets its
    // job, also when a test makes several jobs one after another.
    cache->start = client->start = GetTickCount();
    return job;
  }
};

TEST_F(Jobs, TestEndingAtOncePollsOnceAndReadsTheResults) {
  CFaxTestJob* job = Make<CFaxTestJob>();
  // An absolute Location. The job keeps only the path, /Jobs/JobList/4, which is what the reads
  // and get_JobUri show below.
  client->answers.push_back({S_OK, 201, "Location: http://127.0.0.1:8080/Jobs/JobList/4\r\n", "", false});
  cache->jobs = {JobText("Completed", "<t:FaxDialToneTestStatus>failed</t:FaxDialToneTestStatus>")};
  EXPECT_EQ(Hex(job->StartFaxTest(nullptr)), Hex(S_OK));
  EXPECT_EQ(client->requests, (std::vector<std::string>{"POST /TestFaxSetup/Jobs nobody @0"}));
  // The first poll comes 30 seconds after the request and already finds the job completed. The
  // second read, 10 seconds later, is the one for the results, so even a test that ends at once
  // takes 40 seconds.
  EXPECT_EQ(cache->reads, (std::vector<std::string>{"job:Job /Jobs/JobList/4 @30000", "job:Job /Jobs/JobList/4 @40000"}));
  std::u16string uri;
  job->get_JobUri(uri);
  EXPECT_EQ(U8(uri), "/Jobs/JobList/4");
  FaxTestStatusData s;
  job->GetFaxTestStatus(s);
  EXPECT_EQ(s.DialToneTestResult, 2u);
  // One failed test is enough to make the overall result failed, the same value 2 as the single
  // result.
  EXPECT_EQ(s.OverallResult, 2u);
  EXPECT_EQ(job->JobState(), 6u);
  job->Dispose();
}

TEST_F(Jobs, TestAlwaysProcessingPollsThirtyTimes) {
  CFaxTestJob* job = Make<CFaxTestJob>();
  client->answers.push_back({S_OK, 201, "Location: /Jobs/JobList/4\r\n", "", false});
  cache->jobs = {JobText("Processing", "<t:FaxPortTestStatus>passed</t:FaxPortTestStatus>")};
  EXPECT_EQ(Hex(job->StartFaxTest(nullptr)), Hex(S_OK));
  // Thirty polls and one read for the results. Read n, counted from 0, falls at 30000 + n * 10000:
  // the second at 40000, the last at 30000 + 30 * 10000 = 330000. Running out of polls is no
  // error; StartFaxTest returns S_OK and the state stays at processing.
  ASSERT_EQ(cache->reads.size(), 31u);
  EXPECT_EQ(cache->reads[1], "job:Job /Jobs/JobList/4 @40000");
  EXPECT_EQ(cache->reads[30], "job:Job /Jobs/JobList/4 @330000");
  EXPECT_EQ(job->JobState(), 1u);
  job->Dispose();
}

TEST_F(Jobs, TestRequestFailures) {
  // The elapsed time tells the failures apart. A request that fails returns at once, while a
  // missing or malformed Location is reported only after the 30-second wait that precedes the
  // first poll. A plain HTTP error becomes 0x80190000 plus the status, so 404, which is 0x194,
  // gives 0x80190194; 412 has a code of its own.
  const struct {
    const char* name;
    Answer answer;
    HRESULT hr;
    DWORD elapsed;
  } cases[] = {
      {"412", {S_OK, 412, "", "", false}, ZU_E_FAXTEST_PRECONDITION, 0},
      {"404", {S_OK, 404, "", "", false}, static_cast<HRESULT>(0x80190194), 0},
      {"client failure", {ZU_HRESULT(0xF5FC), 0, "", "", false}, ZU_HRESULT(0xF5FC), 0},
      {"no Location", {S_OK, 201, "", "", false}, E_FAIL, 30000},
      {"Location with a blank", {S_OK, 201, "Location: /Jobs/a b\r\n", "", false}, E_INVALIDARG, 30000},
  };
  for (const auto& c : cases) {
    CFaxTestJob* job = Make<CFaxTestJob>();
    // Assigning replaces the queue, so nothing from an earlier case can answer this one. The read
    // log is shared between the cases too and is cleared for the same reason.
    client->answers = {c.answer};
    cache->reads.clear();
    const DWORD before = GetTickCount();
    EXPECT_EQ(Hex(job->StartFaxTest(nullptr)), Hex(c.hr)) << c.name;
    EXPECT_EQ(GetTickCount() - before, c.elapsed) << c.name;
    EXPECT_TRUE(cache->reads.empty()) << c.name;
    // A job that did not start must not offer a URI, not even the malformed one from the Location
    // header.
    std::u16string uri;
    job->get_JobUri(uri);
    EXPECT_TRUE(uri.empty()) << c.name;
    // Nothing was read: the new job's results are all "notperformed".
    FaxTestStatusData status;
    job->GetFaxTestStatus(status);
    for (DWORD r : {status.OverallResult, status.SelfTestResult, status.PortTestResult, status.JackTestResult,
                    status.WireTestResult, status.LineTestResult, status.DialToneTestResult,
                    status.LineNoiseTestResult})
      EXPECT_EQ(r, 3u) << c.name;
    job->Dispose();
  }
}

TEST_F(Jobs, TestJobStatusTexts) {
  // The text is filled in even when the result is an error: a cancelled job gives both "Canceled"
  // and its failure code. A state outside the known ones, here Stored, is not an error and gives
  // "UnKnown", in that spelling.
  const struct {
    const char* state;
    const char* text;
    HRESULT hr;
  } cases[] = {{"Processing", "Processing", S_OK},
               {"Completed", "Completed", S_OK},
               {"Canceled", "Canceled", ZU_E_FAXTEST_CANCELED},
               {"Stored", "UnKnown", S_OK}};
  CFaxTestJob* job = Make<CFaxTestJob>();
  for (const auto& c : cases) {
    cache->jobs = {JobText(c.state)};
    std::u16string text;
    EXPECT_EQ(Hex(job->GetFaxTestJobStatus(u"/Jobs/JobList/4", text, nullptr)), Hex(c.hr)) << c.state;
    EXPECT_EQ(U8(text), c.text) << c.state;
  }
  job->Dispose();
}

TEST_F(Jobs, ReadPageData) {
  // One page of 1000 bytes, used for the limit on both sides: a request for 1000 fits exactly, a
  // request for 999 is one too few.
  const std::string page(1000, 'p');
  // The last column is the count after the call, which starts at 7. A 7 means that the count was
  // not touched, as with the failures and the call without a buffer, where the result is S_OK all
  // the same. The 204 does write it, as 0, so a caller can tell an empty page from an untouched
  // count only by setting the count beforehand.
  const struct {
    const char* name;
    Answer answer;
    bool buffer;
    LONG requested;
    HRESULT hr;
    DWORD read;
  } cases[] = {
      {"exact buffer", {S_OK, 200, "", page, false}, true, 1000, S_OK, 1000},
      {"one byte less", {S_OK, 200, "", page, false}, true, 999, ZU_E_FAXUPLOAD_BUFFER_TOO_SMALL, 7},
      {"204", {S_OK, 204, "", "", true}, true, 1000, S_OK, 0},
      {"no buffer", {S_OK, 200, "", page, false}, false, 1000, S_OK, 7},
      {"404", {S_OK, 404, "", "", false}, true, 1000, static_cast<HRESULT>(0x80190194), 7},
      {"open failed", {ZU_HRESULT(0xF5FC), 0, "", "", false}, true, 1000, ZU_HRESULT(0xE8FA), 7},
      {"cancelled", {ZU_HRESULT(0xFFFE), 0, "", "", false}, true, 1000, E_ABORT, 7},
      // The client stops a body at the buffer's size as it arrives.
      {"beyond the buffer as it arrives", {ZuIOStack::Error_BufferSize, 200, "", "", false}, true, 1000,
       ZU_E_FAXUPLOAD_BUFFER_TOO_SMALL, 7},
  };
  for (const auto& c : cases) {
    CFaxUploadJobs* job = Make<CFaxUploadJobs>();
    client->answers = {c.answer};
    // The buffer has 1000 bytes in each case, so the one that asks for 999 tests the stated size
    // and not the real one.
    std::vector<BYTE> buffer(1000, 0);
    DWORD read = 7;
    // A failure of the client is not passed on as it is: 0xF5FC comes back as 0xE8FA and the
    // cancel code as E_ABORT. The fax test job, by contrast, returns the client's 0xF5FC
    // unchanged.
    EXPECT_EQ(Hex(job->ReadPageData(u"/Jobs/JobList/3/Pages/1", c.buffer ? buffer.data() : nullptr, c.requested, &read)),
              Hex(c.hr))
        << c.name;
    EXPECT_EQ(read, c.read) << c.name;
    // The stated size is also the client's limit for the body, so an oversized page can be stopped
    // while it arrives. Without a buffer the limit passed is 0.
    EXPECT_EQ(client->maxContent, c.buffer ? static_cast<DWORD>(c.requested) : 0u) << c.name;
    job->Dispose();
  }
}

TEST_F(Jobs, HostilePageUrisAreRefusedWithoutARequest) {
  CFaxUploadJobs* job = Make<CFaxUploadJobs>();
  // A line break, a blank and a tab. Inside a request line a blank would end the URI early, and a
  // line break would end the line itself and turn the rest into a header, so the URI is checked
  // before anything is sent.
  for (const char16_t* uri : {u"/Jobs/1\r\nX-Evil: 1", u"/Jobs/a b", u"/Jobs/\t1"}) {
    DWORD read = 0;
    BYTE b[4];
    EXPECT_EQ(Hex(job->ReadPageData(uri, b, 4, &read)), Hex(E_INVALIDARG));
    EXPECT_EQ(Hex(job->DeletePageData(uri)), Hex(E_INVALIDARG));
    EXPECT_EQ(Hex(job->ReadPageData_Transaction(uri, b, 4, &read)), Hex(E_INVALIDARG));
  }
  DWORD read = 0;
  EXPECT_EQ(Hex(job->ReadPageData_Transaction(u"", nullptr, 4, &read)), Hex(ZU_E_FAXUPLOAD_INVALID_STATE));
  // Nothing has been scripted so far, so a request that slipped through would have been answered
  // 404; the empty log shows that none was made.
  EXPECT_TRUE(client->requests.empty());
  // One answer for each delete: the first succeeds, the second carries its 404 in the result.
  client->answers = {{S_OK, 200, "", "", false}, {S_OK, 404, "", "", false}};
  EXPECT_EQ(Hex(job->DeletePageData(u"/Jobs/JobList/3/Pages/1")), Hex(S_OK));
  EXPECT_EQ(Hex(job->DeletePageData(u"/Jobs/JobList/3/Pages/1")), Hex(static_cast<HRESULT>(0x80190194)));
  // Both at tick 0: a delete neither waits nor tries again after an error.
  EXPECT_EQ(client->requests, (std::vector<std::string>{"DELETE /Jobs/JobList/3/Pages/1 @0", "DELETE /Jobs/JobList/3/Pages/1 @0"}));
  job->Dispose();
}


// A job list with an active print job, or with none.
std::string BusyList(bool bBusy = true) {
  // Both forms are complete job lists, so an idle device is a successful read of an empty list,
  // not a failed read. The busy form has a job of category Print in state Processing.
  return "<?xml version=\"1.0\"?><jobs:JobList xmlns:jobs=\"" + U8(ZuVedraXml::ns::k_jobs) + "\">" +
         (bBusy ? "<jobs:Job><jobs:JobUrl>/Jobs/JobList/9</jobs:JobUrl><jobs:JobCategory>Print</jobs:JobCategory>"
                  "<jobs:JobState>Processing</jobs:JobState></jobs:Job>"
                : "") +
         "</jobs:JobList>";
}

// The internal print's job list (busy while it lists an active print job) and its job, from the scripted cache.
class CPrintJobCache : public CJobDocumentCache {
 public:
  using CJobDocumentCache::CJobDocumentCache;
  using CJobDocumentCache::GetDocument;
  std::deque<std::string> lists;  // each read takes one; none left: the device lists no job
  size_t listReads = 0;

  // The job list is read through this overload, by type alone, while the job itself is read by
  // type and URL. Keeping the two queues apart lets a test script the device's busy state and the
  // job's progress separately.
  HRESULT GetDocument(const std::u16string& wsType, std::u16string&, IXmlDocument** ppDocument, ZuUtils::IProgress*,
                      bool) override {
    ++listReads;
    *ppDocument = nullptr;
    std::string text = BusyList(false);
    if (!lists.empty()) {
      text = lists.front();
      lists.pop_front();
    }
    return Factory()->DeserializeFromText(wsType, text, ppDocument);
  }
  HRESULT GetDocument(const std::u16string& wsType, const std::u16string& wsUri, std::u16string&,
                      IXmlDocument** ppDocument, ZuUtils::IProgress* pProgress, bool) override {
    // Forwards to the four-argument read of the base class, so both ways of reading a job share
    // one queue and one log. That overload is visible here only through the using declaration
    // above; the overrides in this class would otherwise hide it.
    return GetDocument(wsType, wsUri, ppDocument, pProgress);
  }
};


// One internal print over the scripted client and cache; the device answers its POST with a job's Location.
struct PrintRig {
  // The rig is made inside a test body, after the fixture's virtual clock, so the start ticks of
  // client and cache are already virtual ones.
  CFaxXmlDocumentFactoryAggregator* factory = new CFaxXmlDocumentFactoryAggregator;
  CScriptedClient* client = new CScriptedClient;
  CPrintJobCache* cache = nullptr;
  // The same 17 that the tests pass to StartFaxInternalPrint.
  CFaxInternalPrint* print = new CFaxInternalPrint({17});
  PrintRig() {
    factory->AddRef();
    factory->Initialize();
    cache = new CPrintJobCache(factory);
    print->AddRef();
    // An EXPECT, since a fatal ASSERT cannot be used in a constructor. Unlike the jobs of the
    // other fixture, this one has to initialize successfully on the scripted cache.
    EXPECT_EQ(Hex(print->Initialize(nullptr, factory, cache, client)), Hex(S_OK));
    // A single answer: a second POST would get the client's 404, so a print that was sent twice
    // would not pass unnoticed.
    client->answers = {{S_OK, 201, "Location: http://127.0.0.1/Jobs/JobList/4\r\n", "", false}};
    cache->start = client->start = GetTickCount();
  }
  // The print goes first, as it uses the others, and the factory last, as the cache points to it.
  ~PrintRig() {
    print->Dispose();
    cache->Dispose();
    client->Dispose();
    factory->Dispose();
  }
};

class InternalPrint : public ::testing::Test {
 protected:
  zu::VirtualClock clock;
};

TEST_F(InternalPrint, StartAttemptsAndTheirPauses) {
  // Each attempt costs one read of the job list and one pause of 5 seconds. Busy twice and then
  // idle makes 3 reads and 3 * 5000 = 15000; busy three times costs the same but ends in the busy
  // error, so three attempts are the limit.
  const struct {
    const char* name;
    size_t busy;
    HRESULT hr;
    size_t listReads;
    DWORD elapsed;
  } cases[] = {
      {"idle at once: one pass, one pause", 0, S_OK, 1, 5000},
      {"busy twice, then idle", 2, S_OK, 3, 15000},
      {"busy throughout", 3, ZU_E_INTERNAL_PRINT_BUSY, 3, 15000},
  };
  for (const auto& c : cases) {
    PrintRig rig;
    rig.cache->lists.assign(c.busy, BusyList());
    rig.cache->jobs = {JobText("Processing")};
    EXPECT_EQ(Hex(rig.print->StartFaxInternalPrint(nullptr, 17)), Hex(c.hr)) << c.name;
    EXPECT_EQ(rig.cache->listReads, c.listReads) << c.name;
    EXPECT_EQ(GetTickCount() - rig.cache->start, c.elapsed) << c.name;
    // A print refused as busy must not have sent anything; one that started has sent exactly one
    // POST.
    const size_t posts = SUCCEEDED(c.hr) ? 1 : 0;
    ASSERT_EQ(rig.client->requests.size(), posts) << c.name;
    if (posts) {
      // rfind with position 0 tests for a prefix, which leaves the tick after the "@" open.
      EXPECT_EQ(rig.client->requests[0].rfind("POST /DevMgmt/InternalPrintDyn.xml @", 0), 0u)
          << rig.client->requests[0];
    }
  }
}

TEST_F(InternalPrint, WaitPassesByTheJobsState) {
  // A completed job returns without a pause, a cancelled one after one pause of 8 seconds.
  // ProcessingError is accepted as final only after three pauses, 24000 in all. These stay below
  // the 60000 passed as the limit, so none of the results is a timeout.
  const struct {
    const char* state;
    HRESULT hr;
    DWORD elapsed;  // after the start's own pause
  } cases[] = {
      {"Completed", S_OK, 0},
      {"ProcessingError", ZU_E_JOB_PROCESSING_ERROR, 3 * 8000},
      {"Canceled", ZU_E_JOB_CANCELED, 8000},
  };
  for (const auto& c : cases) {
    PrintRig rig;
    // The start needs a job that is still running, so Processing comes first. The state under test
    // is the last text and therefore stays for as many reads as the wait makes.
    rig.cache->jobs = {JobText("Processing"), JobText(c.state)};
    ASSERT_EQ(Hex(rig.print->StartFaxInternalPrint(nullptr, 17)), Hex(S_OK)) << c.state;
    // Taken after the start, so that its own 5-second pause is not counted as part of the wait.
    const DWORD started = GetTickCount();
    EXPECT_EQ(Hex(rig.print->WaitOnFaxInternalPrint(true, 60000, nullptr)), Hex(c.hr)) << c.state;
    EXPECT_EQ(GetTickCount() - started, c.elapsed) << c.state;
    rig.print->Finish();
  }
}

}  // namespace
}  // namespace ZuDeviceModel
