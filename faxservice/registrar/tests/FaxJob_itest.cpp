// The XML fax job of the registered fax service against the device emulator, driven as the print path drives
// it: the job document, each page's configuration and image, the state polls, cancelling, and the device's answers
// that end a step.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "faxservice/service/FaxJob.h"
#include "faxservice/testing/EmulatedDevice.h"
#include "foundation/utils/MD5.h"
#include "platform/kernel/Kernel.h"
#include "platform/testing/RunTool.h"
#include "platform/testing/TestRoot.h"

namespace ZuDeviceModel {
namespace {

using testing::Hex;

// These tests run one XML fax job at a time against a freshly started device emulator and judge it
// from three sides: the results the job returns, the requests in the emulator's log and the files
// the emulator saved. Restart builds the chain of emulator, model factory, service, job factory
// and job, and SendPage posts one page through it. The log helpers then turn the emulator's text
// lines into Request records for comparison. A script passed to Restart makes the emulator refuse,
// cut off or alter chosen answers. StartFax comes before any page, because pages go to the
// resource URI in the job's last status.
std::string U8(const std::u16string& s) {
  return zu::ToUtf8(s);
}

// One request of the emulator's log, the fields the tests read.
struct Request {
  std::string method, uri, contentType, contentLength, md5, bodyFile, rule;
  long status = 0;
  long bodySize = 0;
};

// Takes the first place where the key is followed by a colon, one space and a quote, and copies up
// to the next unescaped quote. A backslash is dropped and the character after it kept as it is, so
// a\"b gives a"b, but \n gives a plain n. A missing key and a value that is not a string both give
// an empty text.
std::string StringField(const std::string& line, const std::string& key) {
  const std::string tag = "\"" + key + "\": \"";
  const size_t at = line.find(tag);
  if (at == std::string::npos) return "";
  std::string out;
  for (size_t i = at + tag.size(); i < line.size() && line[i] != '"'; ++i) {
    if (line[i] == '\\' && i + 1 < line.size()) ++i;
    out += line[i];
  }
  return out;
}

// Gives -1 for a missing key, which no status or size can be. strtol stops at the first character
// that is not a digit, so the rest of the line after the number does no harm.
long NumberField(const std::string& line, const std::string& key) {
  const std::string tag = "\"" + key + "\": ";
  const size_t at = line.find(tag);
  return at == std::string::npos ? -1 : std::strtol(line.c_str() + at + tag.size(), nullptr, 10);
}

// Keeps the order of the log, which the tests use to tell what was sent before and after a step. A
// field the line lacks becomes an empty text or -1, not the 0 that Request starts with.
std::vector<Request> Requests(const zu::testing::CDeviceEmulator& device) {
  std::vector<Request> out;
  for (const std::string& line : device.LogLines()) {
    Request r;
    r.method = StringField(line, "method");
    r.uri = StringField(line, "uri");
    r.contentType = StringField(line, "Content-Type");
    r.contentLength = StringField(line, "Content-Length");
    r.md5 = StringField(line, "body_md5");
    r.bodyFile = StringField(line, "body_file");
    r.rule = StringField(line, "rule");
    r.status = NumberField(line, "status");
    r.bodySize = NumberField(line, "body_size");
    out.push_back(r);
  }
  return out;
}

// The leaf elements of a saved body, local names and texts in document order.
std::vector<std::pair<std::string, std::string>> Leaves(const std::string& xml) {
  std::vector<std::pair<std::string, std::string>> out;
  // Matches an opening tag without attributes whose text runs straight into a closing tag. A
  // parent is passed over because a child's opening tag follows it, and so is an element with
  // attributes or one that closes itself. For example, <a:NumPages>2</a:NumPages> gives NumPages
  // and 2, and <A></A> gives A with an empty text.
  static const std::regex leaf(R"(<(?:[A-Za-z0-9_]+:)?([A-Za-z0-9_]+)>([^<]*)</)");
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), leaf); it != std::sregex_iterator(); ++it)
    out.emplace_back((*it)[1], (*it)[2]);
  return out;
}

// Finalize has to come before the digest is read. The text is compared directly with the
// emulator's body_md5, so both must use the same letter case.
std::string Md5(const std::vector<BYTE>& bytes) {
  ZuUtils::MD5 md5;
  md5.Update(bytes.data(), static_cast<UINT>(bytes.size()));
  md5.Finalize();
  return md5.HexDigestA();
}

// Each byte is the seed plus seven times its index, modulo 256: seed 1 gives 1, 8, 15 and so on.
// Seven shares no factor with 256, so the sequence repeats only after 256 bytes, and a lost or
// shifted piece shows up in a comparison. Zero bytes give an empty vector.
std::vector<BYTE> Pattern(size_t n, BYTE seed) {
  std::vector<BYTE> bytes(n);
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<BYTE>(seed + i * 7);
  return bytes;
}

// Only the page number varies. The other values appear again as texts in the page document that
// the first test expects, so change both together.
FaxPageConfig Page(DWORD k) {
  FaxPageConfig c;
  c.m_nPageNumber = k;
  c.m_nHeight = 2200;
  c.m_nWidth = 1728;
  c.m_wsColorMode = u"BW";
  c.m_wsCompression = u"mh";
  c.m_nHorizontalDPI = 200;
  c.m_nVerticalDPI = 200;
  return c;
}

// Owns everything a test opens, so the IFaxJob pointer a test gets from Restart is borrowed and
// must not be disposed there. The next Restart or TearDown ends its life.
class FaxJobDeviceTest : public testing::EmulatedDeviceTest {
 protected:
  // The job and service go while the emulator still runs, and the base class cleans up last.
  void TearDown() override {
    CloseJob();
    device.reset();
    EmulatedDeviceTest::TearDown();
  }

  // A fresh emulator with the script (JSON, empty for none), and an XML job of its device's fax service.
  IFaxJob* Restart(const std::string& address, const std::string& script = "", const std::string& model = "xml") {
    // A test may call Restart once per case, so the previous round is taken down first, clients
    // before the device. The device list is emptied as well, so that the next open cannot find the
    // device of the round before.
    CloseJob();
    device.reset();
    ZuDiscoveryList::RemoveDeviceList();
    std::string path;
    if (!script.empty()) {
      path = zu::testing::MakeTempDir("script") + "/script.json";
      // The temporary stream closes at the end of the statement, so the script is completely
      // written before the emulator starts with it.
      std::ofstream(path) << script;
    }
    // The usual model needs no folder; any other name is looked up among the models in the test
    // sources.
    const std::string models = model == "xml" ? "" : std::string(ZU_TEST_SOURCE_DIR) + "/models";
    StartDevice(address, model, models, path);
    m_factory = std::make_unique<CServiceModelFactory>();
    m_factory->SetNoAutoDelete(true);
    m_pService = OpenService(*m_factory);
    // Each failed step returns null and leaves what was opened so far in the members, where
    // CloseJob finds it. Callers therefore check the result with ASSERT_NE before they use the
    // job.
    if (!m_pService) return nullptr;
    EXPECT_EQ(Hex(m_pService->GetJobFactory(&m_pJobs, 0)), Hex(S_OK));
    if (!m_pJobs) return nullptr;
    EXPECT_EQ(Hex(m_pJobs->CreateFaxJob(&m_pJob, kFaxJobXml)), Hex(S_OK));
    return m_pJob;
  }

  // Releases in the reverse order of creation; the factory goes last because DestroyServiceAccess
  // is called on it. The null checks allow for a Restart that stopped halfway, and clearing the
  // pointers lets TearDown call this again without a second Dispose.
  void CloseJob() {
    if (m_pJob) m_pJob->Dispose();
    if (m_pJobs) m_pJobs->Dispose();
    if (m_pService) m_factory->DestroyServiceAccess(m_pService);
    m_pJob = nullptr;
    m_pJobs = nullptr;
    m_pService = nullptr;
    m_factory.reset();
  }

  // Gives access to the concrete class for HttpClientError. It dereferences the cast's result, so
  // it may be called only after Restart has returned a job.
  CFaxJob& Job() { return *dynamic_cast<CFaxJob*>(m_pJob); }

  // The print path's steps of one page: the status's resource, the configuration, the status again, the image.
  HRESULT SendPage(DWORD k, const std::vector<BYTE>& image, HRESULT* pConfigResult = nullptr) {
    DovecastJobStatus status;
    m_pJob->get_DovecastJobStatus(status);
    const FaxPageConfig config = Page(k);
    const HRESULT hrConfig = m_pJob->SendFaxPageConfig(status.m_wsResourceURI, &config);
    // The configuration's result is stored before the early return, so a caller can tell which of
    // the two steps failed. After a refused configuration no image is sent and the same code is
    // returned.
    if (pConfigResult) *pConfigResult = hrConfig;
    if (FAILED(hrConfig)) return hrConfig;
    // The image goes to the resource URI the job holds now, not to the one read before the
    // configuration was sent, since the job's status may have been renewed in between.
    m_pJob->get_DovecastJobStatus(status);
    return m_pJob->SendFaxPageImage(status.m_wsResourceURI, image.data(), static_cast<DWORD>(image.size()));
  }

  // The job's URL of the emulator's one fax job.
  std::u16string JobUrl() {
    std::u16string ws;
    m_pJob->get_JobUri(ws);
    return ws;
  }

  std::unique_ptr<CServiceModelFactory> m_factory;
  IFaxService* m_pService = nullptr;
  IFaxJobFactory* m_pJobs = nullptr;
  IFaxJob* m_pJob = nullptr;
};

TEST_F(FaxJobDeviceTest, SendsAFaxAsThePrintPathDrivesIt) {
  IFaxJob* job = Restart("127.0.38.1");
  ASSERT_NE(job, nullptr);
  job->set_FaxTxPhoneNumber(u"5551234");
  job->set_NumPages(2);
  job->set_FaxUserName(u"user");
  job->set_FaxUserDomain(u"ZU");
  job->set_FaxMachineName(u"pc-7");
  job->set_FaxApplicationName(u"Letters");
  job->set_FaxFileName(u"letter.doc");
  job->set_FaxDriverType(u"discrete");
  // The starting text shows that the getter really writes an empty state and does not merely leave
  // its argument alone.
  std::u16string ws = u"kept";
  EXPECT_EQ(job->get_FaxTxPageState(ws), S_OK);
  EXPECT_EQ(U8(ws), "") << "no status read yet";
  ASSERT_EQ(Hex(job->StartFax()), Hex(S_OK));
  const std::string url = U8(JobUrl());
  ASSERT_TRUE(url.rfind("/Jobs/JobList/", 0) == 0) << url;
  DWORD state = 0;
  job->get_FaxJobState(state);
  EXPECT_EQ(state, kJobProcessing);

  const std::vector<BYTE> pages[] = {Pattern(3000, 1), Pattern(1777, 9)};
  for (DWORD k = 1; k <= 2; ++k) {
    ASSERT_EQ(Hex(SendPage(k, pages[k - 1])), Hex(S_OK)) << k;
    EXPECT_EQ(Hex(Job().HttpClientError()), Hex(S_OK));
    // The page's outcome is read only after a fresh poll; the getters below report what that poll
    // stored.
    ASSERT_EQ(Hex(job->CheckJobStatus(JobUrl())), Hex(S_OK));
    DovecastJobStatus status;
    job->get_DovecastJobStatus(status);
    EXPECT_EQ(status.m_nMachineStatus, kMachineTransmitting);
    EXPECT_EQ(status.m_nPageNumber, k);
    job->get_FaxTxPageState(ws);
    EXPECT_EQ(U8(ws), "Sent");
    job->get_FaxTxErrorStatus(ws);
    EXPECT_EQ(U8(ws), "OK");
  }
  const size_t before = device->LogLines().size();
  EXPECT_EQ(job->EndFax(), S_OK);
  EXPECT_EQ(device->LogLines().size(), before) << "EndFax sends nothing";
  // The state is still Processing here, so at least one poll is made. Five is the upper limit,
  // which keeps a job that never completes from hanging the test.
  for (int poll = 0; poll < 5 && state != kJobCompleted; ++poll) {
    ASSERT_EQ(Hex(job->CheckJobStatus(JobUrl())), Hex(S_OK));
    job->get_FaxJobState(state);
  }
  EXPECT_EQ(state, kJobCompleted);

  // The requests of the job, from its POST on: every other one is a GET of the job.
  const std::vector<Request> log = Requests(*device);
  // Opening the service has already filled the log with requests of its own, so the checks start
  // at the job's POST.
  size_t first = 0;
  while (first < log.size() && !(log[first].method == "POST" && log[first].uri == "/Dovecast/Jobs")) ++first;
  ASSERT_LT(first, log.size());
  const Request& post = log[first];
  EXPECT_EQ(post.status, 201);
  EXPECT_EQ(post.contentType.rfind("text/xml", 0), 0u) << post.contentType;
  // The order counts, as the vectors are compared element by element. It is the document's order
  // and not that of the setters: the machine name was set before the application but comes last.
  // TTI_Control was not set by the test and comes from the job itself.
  const std::vector<std::pair<std::string, std::string>> jobDoc = {{"FaxTxPhoneNumber", "5551234"},
                                                                   {"NumPages", "2"},
                                                                   {"TTI_Control", "TTI_Off"},
                                                                   {"UserName", "user"},
                                                                   {"UserDomain", "ZU"},
                                                                   {"Application", "Letters"},
                                                                   {"FileName", "letter.doc"},
                                                                   {"DriverType", "discrete"},
                                                                   {"MachineName", "pc-7"}};
  EXPECT_EQ(Leaves(zu::testing::ReadWholeFile(device->OutDir() + "/" + post.bodyFile)), jobDoc);
  // Consecutive GETs of the job are folded into one entry, because the number of polls between two
  // posts is not fixed. A configuration, three GETs and an image become "config 1", "GET", "image
  // 1".
  std::vector<std::string> shape;
  for (size_t i = first + 1; i < log.size(); ++i) {
    const Request& r = log[i];
    if (r.method == "GET" && r.uri == url) {
      if (shape.empty() || shape.back() != "GET") shape.push_back("GET");
      continue;
    }
    ASSERT_EQ(r.method, "POST") << r.uri;
    // Zero marks a URI that belongs to neither page. The assertion after it also keeps the index k
    // - 1 used below within the array.
    const DWORD k = r.uri == url + "/Pages/1" ? 1 : r.uri == url + "/Pages/2" ? 2 : 0;
    ASSERT_NE(k, 0u) << r.uri;
    EXPECT_EQ(r.status, 200) << r.uri;
    // Configuration and image are posted to the same page URI, so only the content type tells them
    // apart.
    if (r.contentType.rfind("text/xml", 0) == 0) {
      shape.push_back("config " + std::to_string(k));
      const std::vector<std::pair<std::string, std::string>> pageDoc = {
          {"PageNum", std::to_string(k)}, {"Width", "1728"},        {"Height", "2200"},    {"ImageType", "BW"},
          {"Compression", "mh"},          {"HorizontalDPI", "200"}, {"VerticalDPI", "200"}};
      EXPECT_EQ(Leaves(zu::testing::ReadWholeFile(device->OutDir() + "/" + r.bodyFile)), pageDoc) << k;
    } else {
      shape.push_back("image " + std::to_string(k));
      EXPECT_EQ(r.contentType, "application/octet-stream");
      EXPECT_EQ(r.contentLength, std::to_string(pages[k - 1].size()));
      EXPECT_EQ(r.bodySize, static_cast<long>(pages[k - 1].size()));
      EXPECT_EQ(r.md5, Md5(pages[k - 1]));
    }
  }
  // The first GET is StartFax's own poll. The last stands for the check after page 2 together with
  // the polls that waited for completion.
  const std::vector<std::string> expected = {"GET",      "config 1", "GET",     "image 1", "GET",
                                             "config 2", "GET",      "image 2", "GET"};
  EXPECT_EQ(shape, expected);
  // The device holds the fax, its pages byte for byte, and nothing unfinished.
  const std::string fax = device->OutDir() + "/fax-0001";
  for (DWORD k = 1; k <= 2; ++k) {
    const std::string page = zu::testing::ReadWholeFile(fax + "/page-0" + std::to_string(k) + ".mh");
    EXPECT_EQ(std::vector<BYTE>(page.begin(), page.end()), pages[k - 1]) << k;
  }
  EXPECT_FALSE(std::filesystem::exists(device->OutDir() + "/unfinished/job-" + url.substr(url.rfind('/') + 1)));
}

TEST_F(FaxJobDeviceTest, TheLocationBecomesTheJobPath) {
  const struct { const char* location; } cases[] = {{"relative"}, {"absolute"}};
  int n = 2;
  for (const auto& c : cases) {
    IFaxJob* job = Restart("127.0.38." + std::to_string(n++), std::string(R"({"location": ")") + c.location + "\"}");
    ASSERT_NE(job, nullptr);
    job->set_NumPages(1);
    ASSERT_EQ(Hex(job->StartFax()), Hex(S_OK)) << c.location;
    const std::string url = U8(JobUrl());
    // regex_match has to cover the whole text, so a scheme or host left over from an absolute
    // Location would fail here.
    EXPECT_TRUE(std::regex_match(url, std::regex("/Jobs/JobList/[0-9]+"))) << c.location << ": " << url;
    const std::vector<Request> log = Requests(*device);
    ASSERT_FALSE(log.empty());
    // The poll that ends StartFax must already use the path taken from the Location.
    EXPECT_EQ(log.back().method + " " + log.back().uri, "GET " + url) << c.location;
  }
}

// The state the device's job shows at StartFax's polls: Processing goes on, the ends and a state that never
// passes end it, each after as many reads as the case says (one a second).
TEST_F(FaxJobDeviceTest, StartFaxEndsOnTheJobsState) {
  // Lets the pauses between polls pass without real waiting; otherwise the Blocked case would take
  // the full poll limit.
  zu::VirtualClock clock;
  const struct {
    const char* state;
    HRESULT expected;
    size_t reads;
  } cases[] = {
      {"Processing", S_OK, 1}, {"Completed", ZU_E_FAXJOB_COMPLETED, 1},    {"Canceled", ZU_E_FAXJOB_CANCELED, 1},
      {"Failed", E_FAIL, 1},   {"Blocked", ZU_E_FAXJOB_POLL_TIMEOUT, 121},
  };
  int n = 10;
  for (const auto& c : cases) {
    const std::string script =
        std::string(R"({"rules": [{"name": "state", "method": "GET", "uri": "/Jobs/JobList/*",)") +
        R"( "job_state": ")" + c.state + R"(", "times": 0}]})";
    IFaxJob* job = Restart("127.0.38." + std::to_string(n++), script);
    ASSERT_NE(job, nullptr);
    job->set_NumPages(1);
    // Taken after Restart, so that opening the service does not count. The unsigned subtraction
    // below stays right even if the tick count wraps.
    const DWORD start = GetTickCount();
    EXPECT_EQ(Hex(job->StartFax()), Hex(c.expected)) << c.state;
    const DWORD elapsed = GetTickCount() - start;
    size_t reads = 0;
    for (const Request& r : Requests(*device))
      if (r.method == "GET" && r.uri == U8(JobUrl())) ++reads;
    if (c.reads == 1) {
      EXPECT_EQ(reads, 1u) << c.state;
      // Less than one interval means StartFax returned on the first answer without pausing first.
      EXPECT_LT(elapsed, CFaxJob::kPollInterval) << c.state;
    } else {
      // The pauses pass at once, each exchange with the device in real time.
      EXPECT_GE(elapsed, CFaxJob::kPollLimit) << c.state;
      EXPECT_LT(elapsed, CFaxJob::kPollLimit + CFaxJob::kPollInterval + 2000) << c.state;
      // The 121 reads are an upper bound: one at once and one after each of 120 pauses. The real
      // time of the exchanges also uses up the limit, so fewer may fit, and half of it, 60 in
      // whole numbers, is accepted as the lower bound.
      EXPECT_LE(reads, c.reads) << c.state;
      EXPECT_GE(reads, c.reads / 2) << c.state;
    }
  }
}

// What the device answers to a page's configuration and image: the image's exchange result, or the status for a
// refused page, reaches the caller; an empty page goes as an empty body.
TEST_F(FaxJobDeviceTest, APageTheDeviceDoesNotTakeFailsItsStep) {
  // With "after" set to 1 the rule lets the first POST below the job pass, which is the
  // configuration, and acts on the second, which is the image.
  const auto rule = [](const std::string& body) {
    return R"({"rules": [{"name": "page", "method": "POST", "uri": "/Jobs/JobList/*", "after": 1, )" + body + "}]}";
  };
  // The expected codes carry the HTTP status in their low 16 bits: 0x1F4 is 500 and 0x190 is 400.
  // The last case needs no script, since the emulator itself answers 400 when page 3 is the first
  // page sent.
  const struct {
    const char* name;
    std::string script;
    size_t bytes;
    DWORD page;
    HRESULT config, image;
    bool exchanged;  // the image's exchange took place
  } cases[] = {
      {"taken", "", 900, 1, S_OK, S_OK, true},
      {"empty", "", 0, 1, S_OK, S_OK, true},
      {"image refused", rule(R"("status": 500)"), 900, 1, S_OK, static_cast<HRESULT>(0x801901F4), true},
      {"cut mid-image", rule(R"("close_mid_upload": true)"), 40000, 1, S_OK, E_FAIL, false},
      {"configuration refused", "", 900, 3, static_cast<HRESULT>(0x80190190), E_FAIL, false},
  };
  int n = 20;
  for (const auto& c : cases) {
    IFaxJob* job = Restart("127.0.38." + std::to_string(n++), c.script);
    ASSERT_NE(job, nullptr);
    job->set_NumPages(3);
    ASSERT_EQ(Hex(job->StartFax()), Hex(S_OK)) << c.name;
    const std::vector<BYTE> image = Pattern(c.bytes, 3);
    // Starts as a failure, so a SendPage that forgot to store the configuration's result would not
    // pass for a success.
    HRESULT hrConfig = E_FAIL;
    const HRESULT hr = SendPage(c.page, image, &hrConfig);
    EXPECT_EQ(Hex(hrConfig), Hex(c.config)) << c.name;
    if (FAILED(c.config)) {
      EXPECT_EQ(Hex(hr), Hex(c.config)) << c.name;
      continue;
    }
    if (c.exchanged) {
      EXPECT_EQ(Hex(hr), Hex(c.image)) << c.name;
      // A refusal with status 500 is still a completed exchange: the status reaches the caller as
      // the result, while the client's own error stays S_OK.
      EXPECT_EQ(Hex(Job().HttpClientError()), Hex(S_OK)) << c.name;
    } else {
      EXPECT_TRUE(FAILED(hr)) << c.name << ": " << Hex(hr);
      // The exact code of a broken connection is left open. It only has to be a failure and the
      // same one the client recorded.
      EXPECT_EQ(Hex(hr), Hex(Job().HttpClientError())) << c.name;
    }
    // Copied by value, because the vector it comes from is gone at the end of this statement. It
    // being the image's POST also shows that SendPage sends nothing after the image.
    const Request last = Requests(*device).back();
    EXPECT_EQ(last.method + " " + last.uri, "POST " + U8(JobUrl()) + "/Pages/1") << c.name;
    EXPECT_EQ(last.contentType, "application/octet-stream") << c.name;
    // A cut upload has no dependable length, so sizes are compared only when the exchange took
    // place.
    if (c.exchanged) {
      EXPECT_EQ(last.contentLength, std::to_string(c.bytes)) << c.name;
      EXPECT_EQ(last.bodySize, static_cast<long>(c.bytes)) << c.name;
    }
  }
}

TEST_F(FaxJobDeviceTest, CheckJobStatusOfAnUnreadableUrl) {
  IFaxJob* job = Restart("127.0.38.30");
  ASSERT_NE(job, nullptr);
  job->set_NumPages(1);
  ASSERT_EQ(job->StartFax(), S_OK);
  DovecastJobStatus known;
  job->get_DovecastJobStatus(known);
  // One path lies where jobs live but names no job, the other does not exist at all; both must end
  // alike.
  for (const char16_t* url : {u"/Jobs/JobList/999", u"/NoSuchPlace"}) {
    const HRESULT hr = job->CheckJobStatus(url);
    EXPECT_EQ(Hex(hr), Hex(E_FAIL)) << U8(url) << ": the document cache's code for a 404";
    // Nine is a value the getter must overwrite. A failed read resets the job state to 0, while
    // the status with its resource URI survives.
    DWORD state = 9;
    job->get_FaxJobState(state);
    EXPECT_EQ(state, 0u) << U8(url);
    DovecastJobStatus status;
    job->get_DovecastJobStatus(status);
    EXPECT_EQ(U8(status.m_wsResourceURI), U8(known.m_wsResourceURI)) << "the last status stays";
  }
}

TEST_F(FaxJobDeviceTest, CancelFaxPutsCanceledToTheActiveJob) {
  IFaxJob* job = Restart("127.0.38.31");
  ASSERT_NE(job, nullptr);
  job->set_FaxTxPhoneNumber(u"5557654");
  job->set_NumPages(2);
  ASSERT_EQ(job->StartFax(), S_OK);
  const std::vector<BYTE> page = Pattern(1200, 5);
  ASSERT_EQ(Hex(SendPage(1, page)), Hex(S_OK));
  const size_t before = Requests(*device).size();
  EXPECT_EQ(Hex(job->CancelFax()), Hex(S_OK));
  const std::vector<Request> log = Requests(*device);
  ASSERT_GT(log.size(), before);
  // CancelFax first reads the job list to find the active job, so this GET must be its first
  // request.
  EXPECT_EQ(log[before].method + " " + log[before].uri, "GET /Jobs/JobList");
  // Without this flag the loop would also pass if no PUT had been sent at all.
  bool put = false;
  for (size_t i = before; i < log.size(); ++i) {
    if (log[i].method != "PUT") continue;
    EXPECT_EQ(log[i].uri, U8(JobUrl()));
    const std::string body = zu::testing::ReadWholeFile(device->OutDir() + "/" + log[i].bodyFile);
    EXPECT_NE(body.find(">Canceled<"), std::string::npos) << body;
    put = true;
  }
  EXPECT_TRUE(put);
  // Reading a canceled job is a success here and the state tells the outcome, whereas StartFax
  // turns the same state into an error code.
  ASSERT_EQ(job->CheckJobStatus(JobUrl()), S_OK);
  DWORD state = 0;
  job->get_FaxJobState(state);
  EXPECT_EQ(state, kJobCanceled);
  // The page that arrived is kept apart, never as a received fax.
  const std::string url = U8(JobUrl());
  char name[32];
  // The emulator's folder name pads the job number to four digits, so job 7 lies in job-0007.
  std::snprintf(name, sizeof name, "job-%04d", std::atoi(url.substr(url.rfind('/') + 1).c_str()));
  const std::string apart = device->OutDir() + "/unfinished/" + name;
  const std::string kept = zu::testing::ReadWholeFile(apart + "/page-01.mh");
  EXPECT_EQ(std::vector<BYTE>(kept.begin(), kept.end()), page);
  EXPECT_NE(zu::testing::ReadWholeFile(apart + "/job.json").find("\"Canceled\""), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(device->OutDir() + "/fax-0001"));
}

// A later StartFax never follows an earlier job: the URL goes first, and a 201 without Location fails at the
// first poll without a request to the earlier job.
TEST_F(FaxJobDeviceTest, A201WithoutLocationFailsAtTheFirstPoll) {
  // The rule skips the first POST, so the first StartFax gets a normal job and the second gets the
  // bare 201.
  IFaxJob* job = Restart(
      "127.0.38.32",
      R"({"rules": [{"name": "bare", "method": "POST", "uri": "/Dovecast/Jobs", "after": 1, "status": 201}]})");
  ASSERT_NE(job, nullptr);
  job->set_NumPages(1);
  ASSERT_EQ(job->StartFax(), S_OK);
  const std::string earlier = U8(JobUrl());
  const size_t before = Requests(*device).size();
  EXPECT_TRUE(FAILED(job->StartFax()));
  EXPECT_EQ(U8(JobUrl()), "");
  const std::vector<Request> log = Requests(*device);
  // Exactly one more request, the POST itself: with the URL empty, the poll fails before anything
  // is sent.
  ASSERT_EQ(log.size(), before + 1);
  EXPECT_EQ(log.back().method + " " + log.back().uri + " " + std::to_string(log.back().status),
            "POST /Dovecast/Jobs 201");
  EXPECT_EQ(log.back().rule, "bare");
  (void)earlier;
}

// The station: a configuration that lacks the company name or the number gives that text empty; only a read
// that fails fails.
TEST_F(FaxJobDeviceTest, StationInfo) {
  // The texts start as "kept", which separates the two outcomes: a missing value overwrites them
  // with an empty text, a failed read leaves both untouched.
  const struct {
    const char* name;
    const char* model;
    std::string script;
    HRESULT expected;
    const char* station;
    const char* number;
  } cases[] = {
      {"both", "xml", "", S_OK, "Zu Test Office", "5550100"},
      {"neither", "nostation", "", S_OK, "", ""},
      {"not read", "xml",
       R"({"rules": [{"name": "gone", "method": "GET", "uri": "/DevMgmt/FaxConfigDyn.xml", "status": 404, "times": 0}]})",
       E_FAIL, "kept", "kept"},
  };
  int n = 40;
  for (const auto& c : cases) {
    IFaxJob* job = Restart("127.0.38." + std::to_string(n++), c.script, c.model);
    ASSERT_NE(job, nullptr) << c.name;
    std::u16string wsName = u"kept", wsNumber = u"kept";
    EXPECT_EQ(Hex(job->get_StationInfo(wsName, wsNumber)), Hex(c.expected)) << c.name;
    EXPECT_EQ(U8(wsName), c.station) << c.name;
    EXPECT_EQ(U8(wsNumber), c.number) << c.name;
  }
}

}  // namespace
}  // namespace ZuDeviceModel
