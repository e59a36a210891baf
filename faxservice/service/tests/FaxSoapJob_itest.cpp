// The SOAP fax job over its client, against a loopback peer on the fixed port.
#include <gtest/gtest.h>

#include <fstream>

#include "devicemanager/testing/FakeDevice.h"
#include "faxservice/service/FaxSoapJob.h"
#include "faxservice/service/VEDRA1_0FaxJobFactory.h"
#include "faxservice/testing/SoapPeer.h"
#include "platform/base/Utf.h"
#include "platform/file/PathMap.h"
#include "platform/testing/TestRoot.h"

namespace {

using namespace ZuDeviceModel;
using zu::testing::CSoapPeer;

// Writes the bytes to a file in a fresh temporary directory and returns its Windows form, the kind
// of path the job is given. The stream is a temporary, so it is flushed and closed at the end of
// its statement, before the job can open the file.
std::u16string PageFile(const std::string& bytes) {
  const std::string path = zu::testing::MakeTempDir("page") + "/page.g4";
  std::ofstream(path, std::ios::binary) << bytes;
  return zu::ToWindowsPath(path);
}

class FaxSoapJobTest : public ::testing::Test {
 protected:
  // The peer is created before the job, so it is there for the first request. The job gets a plain
  // pointer to m_device, a member of the fixture; TearDown disposes the job while that member
  // still exists.
  void SetUp() override {
    m_address = zu::testing::TestLoopbackAddress();
    m_peer = std::make_unique<CSoapPeer>(m_address);
    m_device.ipAddress = zu::ToUtf16(m_address);
    m_job = new CFaxSoapJob(&m_device);
    m_job->AddRef();
    ASSERT_EQ(m_job->Initialize(nullptr, nullptr, nullptr), S_OK);
  }
  void TearDown() override {
    if (m_job) m_job->Dispose();
  }

  std::string m_address;
  std::unique_ptr<CSoapPeer> m_peer;
  ZuIOStack::fakes::CFakeNetworkDevice m_device;
  CFaxSoapJob* m_job = nullptr;
};

// Walks one fax through start, page and end. Five calls after StartFax lead to only two more
// requests: the job URI, the job status and the page configuration are handled locally, and the
// configuration travels with the next page image.
TEST_F(FaxSoapJobTest, ARecipientAsThePrintPathSendsIt) {
  m_job->set_FaxTxPhoneNumber(u"5551234");
  m_job->set_NumPages(1);
  m_job->set_FaxResolution(2);
  ASSERT_EQ(m_job->StartFax(), S_OK);
  std::u16string wsUri;
  m_job->get_JobUri(wsUri);
  // The URI of a SOAP job is its 36-character id rather than a path. The same text must appear as
  // the jobId of the start request, which is checked below.
  EXPECT_EQ(wsUri.size(), 36u);
  FaxPageConfig config;
  config.m_nHeight = 3300;
  config.m_nHorizontalDPI = config.m_nVerticalDPI = 200;
  DovecastJobStatus status;
  EXPECT_EQ(m_job->get_DovecastJobStatus(status), S_OK);
  EXPECT_EQ(m_job->SendFaxPageConfig(status.m_wsResourceURI, &config), S_OK);
  EXPECT_EQ(m_job->SendFaxPageImage(PageFile("G4 bytes"), nullptr, 0), S_OK);
  EXPECT_EQ(m_job->EndFax(), S_OK);
  const auto reqs = m_peer->Requests();
  ASSERT_EQ(reqs.size(), 3u);
  // The needles begin at the ">" that ends the opening tag, so a prefix or attributes on that tag
  // do not matter, while the value must match in full. The 2 set above arrives as FINE.
  EXPECT_TRUE(reqs[0].Has(">FINE</resolution>") && reqs[0].Has(">" + zu::ToUtf8(wsUri) + "</jobId>"));
  // The height set through SendFaxPageConfig and the bytes of the file are in the same request.
  EXPECT_TRUE(reqs[1].Has(">3300</height>") && reqs[1].Has("G4 bytes"));
  EXPECT_TRUE(reqs[2].Has("<Fax:EndJob"));
  // The context went with EndFax: no job is left to end.
  EXPECT_EQ(m_job->EndFax(), E_FAIL);
}

// Only 2, 3 and 4 raise the resolution, and 3 and 4 share one text. Other values tried here, 5
// among them, fall back to STANDARD rather than failing.
TEST_F(FaxSoapJobTest, ResolutionSettingsOfTheTicket) {
  const struct {
    DWORD setting;
    const char* text;
  } cases[] = {{0, "STANDARD"}, {1, "STANDARD"}, {2, "FINE"}, {3, "SUPERFINE"}, {4, "SUPERFINE"}, {5, "STANDARD"}};
  m_job->set_FaxTxPhoneNumber(u"1");
  for (const auto& c : cases) {
    m_job->set_FaxResolution(c.setting);
    ASSERT_EQ(m_job->StartFax(), S_OK);
    // The last request is the start only because it is read before EndFax sends its own.
    EXPECT_TRUE(m_peer->Requests().back().Has(std::string(">") + c.text + "</resolution>")) << c.setting;
    // Ends the job so that the next round starts a new one on the same object.
    m_job->EndFax();
  }
}

// Both directions have to agree: 300x300 gives 2 and 200x200 gives 1, but 300x200 gives 0 even
// though each number is known on its own. These values are not the ticket settings of the test
// above, where 2 means FINE.
TEST(FaxSoapJobPages, ResolutionOfAPage) {
  const struct {
    DWORD x, y, value;
  } cases[] = {{300, 300, 2}, {200, 200, 1}, {300, 200, 0}, {200, 100, 0}, {0, 0, 0}};
  for (const auto& c : cases) {
    FaxPageConfig config;
    config.m_nHorizontalDPI = c.x;
    config.m_nVerticalDPI = c.y;
    EXPECT_EQ(SoapResolutionOfPage(config), c.value) << c.x << "x" << c.y;
  }
}

TEST_F(FaxSoapJobTest, BusyAndOtherFaultsAtStart) {
  m_job->set_FaxTxPhoneNumber(u"5551234");
  // The fault text is compared exactly. "Device busy" becomes E_ACCESSDENIED, while the same text
  // with one blank after it, queued below, counts as some other fault and gives the refusal base
  // plus 500, the HTTP status that SOAP uses for faults.
  m_peer->QueueFault("Device busy");
  EXPECT_EQ(m_job->StartFax(), E_ACCESSDENIED);
  // Any other fault: the device answered and refused the job.
  m_peer->QueueFault("Device busy ");
  EXPECT_EQ(m_job->StartFax(), ZU_E_FAXJOB_REFUSED_BASE + 500);
  // No number: nothing is sent.
  const size_t before = m_peer->Requests().size();
  m_job->set_FaxTxPhoneNumber(u"");
  EXPECT_EQ(m_job->StartFax(), E_FAIL);
  EXPECT_EQ(m_peer->Requests().size(), before);
}

// A page that cannot be read fails the call and also tells the device to drop the job, so the
// caller is not left with a half-sent one. CancelFax may still be called afterwards.
TEST_F(FaxSoapJobTest, AFailedPageCancelsTheDeviceJob) {
  m_job->set_FaxTxPhoneNumber(u"5551234");
  ASSERT_EQ(m_job->StartFax(), S_OK);
  EXPECT_EQ(m_job->SendFaxPageImage(u"Z:\\no such\\page.g4", nullptr, 0), E_FAIL);
  EXPECT_TRUE(m_peer->Requests().back().Has("<Fax:CancelJob"));
  EXPECT_EQ(m_job->CancelFax(), S_OK);
  // The queued fault turns up as the result of the next CancelFax, which shows that a cancel still
  // goes to the device when the job was cancelled before.
  m_peer->QueueFault("Unknown job");
  EXPECT_EQ(m_job->CancelFax(), ZuFaxSoap::ZU_E_SOAP_CANCEL_FAILED);
}

// These operations report success without doing anything, so a caller can use them on either kind
// of job. One string goes through the three getters after both setters, and the single check at
// the end covers them together.
TEST_F(FaxSoapJobTest, OperationsOfTheXmlProtocolChangeNothing) {
  std::u16string ws = u"kept";
  EXPECT_EQ(m_job->get_FaxUserName(ws), S_OK);
  EXPECT_EQ(m_job->set_FaxUserName(u"anything"), S_OK);
  EXPECT_EQ(m_job->set_FaxDriverType(u"<x>"), S_OK);
  EXPECT_EQ(m_job->get_FaxDriverType(ws), S_OK);
  EXPECT_EQ(m_job->get_FaxApplicationName(ws), S_OK);
  EXPECT_EQ(ws, u"kept");
  // Not a USB device: the address stays.
  EXPECT_EQ(m_job->set_DeviceAddress(u"127.0.0.9:80"), 1);
  EXPECT_EQ(m_job->GetSoapClient()->GetEndpoint(), "http://" + m_address + ":8295");
  EXPECT_EQ(m_job->set_DeviceAddress(u""), 1);
  EXPECT_EQ(m_peer->Connections(), 0);
}

// With no device, Initialize is the call that says so. StartFax and SendFaxPageImage still return
// S_OK, even for a file that does not exist, so a caller that ignores the result of Initialize
// learns of the problem only at EndFax.
TEST(FaxSoapJobNoDevice, NothingIsSent) {
  CFaxSoapJob* job = new CFaxSoapJob(nullptr);
  job->AddRef();
  EXPECT_EQ(job->Initialize(nullptr, nullptr, nullptr), ZU_E_FAXJOB_NO_DEVICE);
  EXPECT_EQ(job->StartFax(), S_OK);
  EXPECT_EQ(job->SendFaxPageImage(u"Z:\\x", nullptr, 0), S_OK);
  EXPECT_EQ(job->EndFax(), E_FAIL);
  EXPECT_EQ(job->CancelFax(), S_OK);
  EXPECT_EQ(job->set_DeviceAddress(u"a:b"), 1);
  std::u16string ws = u"as it was";
  EXPECT_EQ(job->get_JobUri(ws), S_OK);
  // S_OK from get_JobUri does not mean that the string was written; without a job it is left as it
  // was.
  EXPECT_EQ(ws, u"as it was");
  job->Dispose();
}

// The job factory gives the SOAP job for type 2 alone, a service job of type 2 with the caller's one reference;
// one whose Initialize fails is destroyed.
TEST(FaxSoapJobFactory, TypeTwoIsTheSoapJob) {
  ZuIOStack::fakes::CFakeNetworkDevice device;
  device.ipAddress = u"127.0.0.5";
  IFaxJobFactory* pFactory = Create_VEDRA_Fax_JobFactory(&device);
  ASSERT_NE(pFactory, nullptr);
  ASSERT_EQ(pFactory->Initialize(nullptr, nullptr, nullptr), S_OK);
  IFaxJob* pJob = nullptr;
  ASSERT_EQ(pFactory->CreateFaxJob(&pJob, kFaxJobSoap), S_OK);
  auto* pSoap = dynamic_cast<CFaxSoapJob*>(pJob);
  ASSERT_NE(pSoap, nullptr);
  // A cast across the object from one interface to the other, which works because the job
  // implements both.
  auto* pServiceJob = dynamic_cast<IServiceJob*>(pJob);
  ASSERT_NE(pServiceJob, nullptr);
  EXPECT_EQ(pServiceJob->Type(), 2u);
  EXPECT_EQ(std::u16string(pServiceJob->Name()), u"VEDRA_FaxJob");
  EXPECT_EQ(pServiceJob->JobResult(), 0u);
  EXPECT_EQ(pSoap->GetSoapClient()->GetEndpoint(), "http://127.0.0.5:8295");
  EXPECT_EQ(pSoap->GetDataAdaptor(), nullptr);
  // Zero is the count left after the release: the factory kept no reference of its own.
  EXPECT_EQ(pJob->Dispose(), 0);

  IFaxJobFactory* pNoDevice = Create_VEDRA_Fax_JobFactory(nullptr);
  ASSERT_NE(pNoDevice, nullptr);
  // A non-null dummy, so the check below proves that the factory clears the output pointer on
  // failure. It is never dereferenced.
  pJob = reinterpret_cast<IFaxJob*>(1);
  EXPECT_EQ(pNoDevice->CreateFaxJob(&pJob, kFaxJobSoap), ZU_E_FAXJOB_NO_DEVICE);
  EXPECT_EQ(pJob, nullptr);
  pNoDevice->Dispose();
  pFactory->Dispose();
}

// Without a document cache the job has no adaptor: the state and the station answer E_UNEXPECTED, nothing read.
TEST_F(FaxSoapJobTest, NoDataAdaptorWithoutACache) {
  std::u16string wsName = u"name", wsNumber = u"number";
  EXPECT_EQ(m_job->get_StationInfo(wsName, wsNumber), E_UNEXPECTED);
  EXPECT_EQ(wsName, u"name");
  EXPECT_EQ(m_job->CheckJobStatus(u"/Jobs/JobList/1"), E_UNEXPECTED);
  // Starts at another value than the expected one only if kJobProcessing is not 0; what counts
  // here is that the failed CheckJobStatus has not moved the job out of processing.
  DWORD state = 0;
  m_job->get_FaxJobState(state);
  EXPECT_EQ(state, kJobProcessing);
  std::u16string ws = u"x";
  EXPECT_EQ(m_job->get_FaxTxErrorStatus(ws), S_OK);
  // Unlike the getters that leave the string alone, this one overwrites it, here with an empty
  // text.
  EXPECT_EQ(ws, u"");
  EXPECT_EQ(m_peer->Connections(), 0);
}

}  // namespace
