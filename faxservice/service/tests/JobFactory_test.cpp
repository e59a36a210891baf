// The job factory's export and job steps with test jobs, the service job base, the activity-log object without
// a device, and the data adaptor's open time-out.
#include <gtest/gtest.h>

#include "faxservice/servicemodellib/FaxTest.h"

#include "datamodel/testing/CacheTestUtil.h"
#include "deviceio/httpclient/HTTPClient.h"
#include "datamodel/vedraxml/VedraXml.h"
#include "faxservice/service/FaxJob.h"
#include "faxservice/service/FaxLogInfo.h"
#include "faxservice/service/FaxService.h"
#include "faxservice/service/IServiceJobImpl.h"
#include "faxservice/service/VEDRA1_0FaxJobFactory.h"
#include "faxservice/service/tests/ServiceFakes.h"

namespace ZuDeviceModel {

// Checks how the job factory builds a job step by step, and that the jobs it hands out carry one
// reference. The test jobs count themselves in g_liveJobs and CTestJob returns g_initialize from
// Initialize, so a table of cases can make a chosen step fail and then see whether the job was
// destroyed. CTestJobFactory opens the factory's job template to these classes. The other tests
// use the job base, CFaxLogInfo and CFaxDataAdaptor on their own, mostly with null caches and
// clients, to fix what they answer without a device.
class ITestJob : public virtual IDisposable {
 public:
  virtual int Answer() = 0;
};

namespace {

using testing::Hex;
using testing::U8;

// Raised by each test job's constructor and lowered by its destructor, so 0 after a case means
// that no job leaked.
int g_liveJobs = 0;
// What CTestJob::Initialize returns. It is global because the factory makes the job itself, and it
// keeps its value until the next case sets it.
HRESULT g_initialize = S_OK;

// A job with the service job base and the test interface.
class CTestJob : public IServiceJobImpl, public ITestJob, public IDisposableImpl {
 public:
  explicit CTestJob(ZuDeviceManager::IDevice*) : IServiceJobImpl(3, kFaxJobName) { ++g_liveJobs; }
  ~CTestJob() override { --g_liveJobs; }
  HRESULT Initialize(IXmlDocumentFactory*, IXmlDocumentCache*, ZuIOStack::IHTTPClient*) override {
    return g_initialize;
  }
  HRESULT Start(ZuUtils::IProgress*) override { return S_OK; }
  HRESULT Terminate() override { return S_OK; }
  int Answer() override { return 42; }
};

// Without IServiceJob.
class CBareJob : public ITestJob, public IDisposableImpl {
 public:
  explicit CBareJob(ZuDeviceManager::IDevice*) { ++g_liveJobs; }
  ~CBareJob() override { --g_liveJobs; }
  int Answer() override { return 0; }
};

// Without the job interface asked for.
class CServiceOnlyJob : public IServiceJobImpl, public IDisposableImpl {
 public:
  explicit CServiceOnlyJob(ZuDeviceManager::IDevice*) : IServiceJobImpl(4, kFaxJobName) { ++g_liveJobs; }
  ~CServiceOnlyJob() override { --g_liveJobs; }
  HRESULT Initialize(IXmlDocumentFactory*, IXmlDocumentCache*, ZuIOStack::IHTTPClient*) override { return S_OK; }
  HRESULT Start(ZuUtils::IProgress*) override { return S_OK; }
  HRESULT Terminate() override { return S_OK; }
};

// Binds ITestJob as the interface asked for, which gives Make the same signature for all job
// classes and lets a table hold it as a member pointer.
class CTestJobFactory : public CVEDRA1_0FaxJobFactory {
 public:
  CTestJobFactory() : CVEDRA1_0FaxJobFactory(nullptr) {}
  template <class TJob>
  HRESULT Make(ITestJob** pp) {
    return CreateJob<TJob, ITestJob>(pp, u"CTestJob did not support ITestJob", u"Unable to alloc memory: %S");
  }
};

TEST(JobFactoryTest, TheExportHandsOutOneReference) {
  IFaxJobFactory* pFactory = Create_VEDRA_Fax_JobFactory(nullptr);
  ASSERT_NE(pFactory, nullptr);
  EXPECT_EQ(dynamic_cast<ZuUtils::CDisposable*>(pFactory)->GetRefCount(), 1);
  EXPECT_EQ(pFactory->Initialize(nullptr, nullptr, nullptr), S_OK);
  IFaxJob* pJob = reinterpret_cast<IFaxJob*>(1);
  for (DWORD type : {0u, 1u, 3u}) {
    // Every type but the SOAP job's is the XML job.
    ASSERT_EQ(Hex(pFactory->CreateFaxJob(&pJob, type)), Hex(S_OK)) << type;
    ASSERT_NE(pJob, nullptr);
    EXPECT_NE(dynamic_cast<CFaxJob*>(pJob), nullptr) << type;
    auto* pServiceJob = dynamic_cast<IServiceJob*>(pJob);
    ASSERT_NE(pServiceJob, nullptr);
    EXPECT_EQ(pServiceJob->Type(), 1u);
    EXPECT_EQ(U8(pServiceJob->Name()), "VEDRA_FaxJob");
    EXPECT_EQ(dynamic_cast<ZuUtils::CDisposable*>(pJob)->GetRefCount(), 1) << type;
    // 0 is the count left, so the job is gone here and the next round passes in a stale pointer to
    // be overwritten.
    EXPECT_EQ(pJob->Dispose(), 0);
  }
  // The test job is built: one reference for the caller, none kept by the factory.
  IFaxTestJob* pTest = nullptr;
  EXPECT_EQ(pFactory->CreateFaxTestJob(&pTest), S_OK);
  ASSERT_NE(pTest, nullptr);
  EXPECT_EQ(pTest->Dispose(), 0);
  EXPECT_EQ(pFactory->Dispose(), 0);
}

TEST(JobFactoryTest, JobStepsWithTestJobs) {
  CTestJobFactory factory;
  // The factory lives on the stack, so its reference count must not delete it.
  factory.SetNoAutoDelete(true);
  struct Case {
    const char* name;
    HRESULT (CTestJobFactory::*make)(ITestJob**);
    HRESULT initialize;
    HRESULT expected;
  };
  // E_NOINTERFACE comes from either missing interface, while the code 0xE8F9 from Initialize has
  // to reach the caller unchanged.
  const Case cases[] = {
      {"a job", &CTestJobFactory::Make<CTestJob>, S_OK, S_OK},
      {"no IServiceJob", &CTestJobFactory::Make<CBareJob>, S_OK, E_NOINTERFACE},
      {"Initialize fails", &CTestJobFactory::Make<CTestJob>, ZU_HRESULT(0xE8F9), ZU_HRESULT(0xE8F9)},
      {"no job interface", &CTestJobFactory::Make<CServiceOnlyJob>, S_OK, E_NOINTERFACE},
  };
  for (const Case& c : cases) {
    g_initialize = c.initialize;
    // Starts non-null, so that the null check after a failure proves that the factory cleared it.
    ITestJob* pJob = reinterpret_cast<ITestJob*>(1);
    EXPECT_EQ(Hex((factory.*c.make)(&pJob)), Hex(c.expected)) << c.name;
    if (SUCCEEDED(c.expected)) {
      ASSERT_NE(pJob, nullptr);
      EXPECT_EQ(pJob->Answer(), 42);
      EXPECT_EQ(dynamic_cast<ZuUtils::CDisposable*>(pJob)->GetRefCount(), 1) << c.name;
      pJob->Dispose();
    } else {
      EXPECT_EQ(pJob, nullptr) << c.name;
    }
    // Holds on both paths for different reasons: after a success the Dispose above ended the job,
    // after a failure the factory had to end it itself.
    EXPECT_EQ(g_liveJobs, 0) << c.name;
  }
  // The last case left g_initialize at S_OK, so the null output pointer alone causes this error.
  EXPECT_EQ(factory.Make<CTestJob>(nullptr), E_INVALIDARG);
}

TEST(ServiceJobTest, Accessors) {
  CTestJob job(nullptr);
  job.SetNoAutoDelete(true);
  IServiceJob& base = job;
  EXPECT_EQ(base.Type(), 3u);
  EXPECT_EQ(U8(base.Name()), "VEDRA_FaxJob");
  EXPECT_EQ(base.ProgressCallback(), nullptr);
  EXPECT_EQ(base.JobResult(), 0u);
  // An empty name must come back as a pointer to an empty text; U8 builds a string from it, which
  // a null pointer would break.
  base.Name(u"");
  ASSERT_NE(base.Name(), nullptr);
  EXPECT_EQ(U8(base.Name()), "");
  base.JobResult(0x80000001u);
  EXPECT_EQ(base.JobResult(), 0x80000001u);
  int callback = 0;
  base.ProgressCallback(&callback);
  EXPECT_EQ(base.ProgressCallback(), &callback);
  base.Type(7);
  EXPECT_EQ(base.Type(), 7u);
}

TEST(FaxLogInfoTest, WithoutAnAdaptor) {
  CFaxLogInfo info;
  info.SetNoAutoDelete(true);
  // Sizes 2 and 3 mark the lists, so a failed call that cleared or filled them would show.
  std::vector<FaxLogEntry> received(2), sent(3);
  EXPECT_EQ(Hex(info.GetFaxLogEntries(received, sent, 0)), Hex(E_UNEXPECTED));
  EXPECT_EQ(received.size(), 2u);
  EXPECT_EQ(sent.size(), 3u);
  FaxLogEntry entry;
  EXPECT_EQ(Hex(info.GetFaxLogEntry(1, 1, &entry)), Hex(E_UNEXPECTED));
  ZuFaxEnums::EnumTable table;
  EXPECT_EQ(Hex(info.GetResultCodeDisplayPatterns(table)), Hex(E_UNEXPECTED));
  EXPECT_EQ(Hex(info.Initialize(nullptr)), Hex(E_INVALIDARG));

  // The result-code texts need no device: an adaptor without a cache answers them.
  auto* pAdaptor = new CFaxDataAdaptor(nullptr, nullptr);
  pAdaptor->AddRef();
  ASSERT_EQ(info.Initialize(pAdaptor), S_OK);
  // A new adaptor starts at 0: the AddRef above makes 1, and the reference info takes makes 2.
  EXPECT_EQ(dynamic_cast<ZuUtils::CDisposable*>(pAdaptor)->GetRefCount(), 2);
  EXPECT_EQ(Hex(info.GetResultCodeDisplayPatterns(table)), Hex(S_OK));
  EXPECT_EQ(table.size(), 24u);
  pAdaptor->Dispose();
}

TEST(FaxDataAdaptorTest, OpenTimeoutWhileTheAdaptorLives) {
  struct Case {
    DWORD before, during;
  };
  // The adaptor raises a time-out below 3000 and leaves a longer one: 1000 becomes 3000 and
  // returns to 1000, 5000 stays 5000. The cases 2999 and 3000 test the limit itself, and 0 counts
  // as short, not as unlimited.
  for (const Case c : {Case{1000, 3000}, Case{0, 3000}, Case{2999, 3000}, Case{3000, 3000}, Case{5000, 5000}}) {
    ZuIOStack::IDeviceConnection* pConnection = ZuIOStack::CreateNewConnection(false, u"127.0.0.1:9");
    ASSERT_NE(pConnection, nullptr);
    ZuIOStack::IHTTPClient* pClient = ZuIOStack::CHTTPClientFactory::CreateHTTPClient(pConnection);
    pConnection->SetOpenTimeout(c.before);
    auto* pAdaptor = new CFaxDataAdaptor(nullptr, pClient);
    pAdaptor->AddRef();
    EXPECT_EQ(pConnection->GetOpenTimeout(), c.during) << c.before;
    // This was the last reference. The old time-out comes back as the adaptor ends, so the client
    // and the connection must still be alive here.
    pAdaptor->Dispose();
    EXPECT_EQ(pConnection->GetOpenTimeout(), c.before) << c.before;
    pClient->Dispose();
    pConnection->Dispose();
  }
}

TEST(FaxDataAdaptorTest, FaxTestsAndArchiveBeforeInitialize) {
  auto* pAdaptor = new CFaxDataAdaptor(nullptr, nullptr);
  pAdaptor->AddRef();
  FaxTestSupportData data;
  EXPECT_EQ(pAdaptor->GetFaxTestSupportInfo(&data), S_OK);
  for (bool flag : {data.SelfTest, data.PortTest, data.JackTest, data.WireTest, data.LineTest, data.DialToneTest,
                    data.LineNoiseTest})
    EXPECT_TRUE(flag);
  // Starts at the opposite of the expected answer, which proves that the call wrote it.
  bool bHas = true;
  EXPECT_EQ(pAdaptor->HasLaserFaxArchiveFeature(&bHas), S_OK);
  EXPECT_FALSE(bHas);
  bool bSupported = false;
  EXPECT_EQ(Hex(pAdaptor->IsVedraAddressBookSupported(&bSupported)), Hex(E_UNEXPECTED));
  EXPECT_EQ(Hex(pAdaptor->Initialize(nullptr)), Hex(E_UNEXPECTED));
  pAdaptor->Dispose();
}

std::string JobText(const std::string& children) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><jobs:JobList xmlns:jobs=\"" + U8(ZuVedraXml::ns::k_jobs) +
         "\">" + children + "</jobs:JobList>";
}

TEST(FaxDataAdaptorTest, JobStatesOfJobDocuments) {
  auto* pFactory = new CFaxXmlDocumentFactoryAggregator();
  pFactory->AddRef();
  pFactory->Initialize();
  auto* pAdaptor = new CFaxDataAdaptor(nullptr, nullptr);
  pAdaptor->AddRef();
  const std::string job = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><jobs:Job xmlns:jobs=\"" +
                          U8(ZuVedraXml::ns::k_jobs) +
                          "\"><jobs:JobUrl>/Jobs/JobList/7</jobs:JobUrl><jobs:JobCategory>Print</jobs:JobCategory>"
                          "<jobs:JobState>Completed</jobs:JobState></jobs:Job>";
  struct Case {
    const char16_t* type;
    std::string text;
    DWORD state;
  };
  // A completed job gives state 6 and an empty list gives 0. The type text chooses how the
  // document is read and uses the prefix job, whatever prefix the XML itself declares.
  const Case cases[] = {{u"job:Job", job, 6}, {u"job:Jobs", JobText(""), 0}};
  for (const Case& c : cases) {
    IXmlDocument* pDocument = nullptr;
    ASSERT_EQ(Hex(pFactory->DeserializeFromText(c.type, c.text, &pDocument)), Hex(S_OK)) << c.text;
    // 99 is no expected state, so a call that writes nothing fails the next check.
    DWORD state = 99;
    EXPECT_EQ(Hex(pAdaptor->EvaluateFaxTestJobState(pDocument, &state)), Hex(S_OK)) << c.text;
    EXPECT_EQ(state, c.state) << c.text;
    DovecastJobStatus status;
    state = 99;
    pAdaptor->EvaluateFaxJobStateAndDovecastStatus(pDocument, &state, &status);
    EXPECT_EQ(state, c.state) << c.text;
    pDocument->Dispose();
  }
  DWORD state = 99;
  EXPECT_EQ(Hex(pAdaptor->EvaluateFaxTestJobState(nullptr, &state)), Hex(S_OK));
  EXPECT_EQ(state, 0u);
  // This call has to fetch the document by its URL, which an adaptor without a cache cannot do.
  EXPECT_EQ(Hex(pAdaptor->GetFaxTestJobState(u"/Jobs/JobList/7", &state, nullptr)), Hex(E_UNEXPECTED));
  pAdaptor->Dispose();
  pFactory->Dispose();
}

}  // namespace
}  // namespace ZuDeviceModel
