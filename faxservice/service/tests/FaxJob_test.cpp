// The XML fax job without a device: its fields, the tokens of an empty status, and the device operations of a
// job that was given nothing to reach a device with.
#include "faxservice/service/FaxJob.h"

#include <gtest/gtest.h>

#include <string>

#include "datamodel/testing/CacheTestUtil.h"
#include "faxservice/service/tests/ServiceFakes.h"

namespace ZuDeviceModel {
namespace {

using testing::Hex;
using testing::U8;

// Exercises a CFaxJob that has no document cache, so its answers can be checked without a device.
// SetUp turns auto-delete off first, since the job is a plain member of the fixture, and then
// initialises it with nulls. gtest builds a new fixture for each test, so no test sees fields or
// state left by another. The tests cover the fields, the texts for status values of 0, and the
// error codes of the device operations.
class FaxJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    job.SetNoAutoDelete(true);
    ASSERT_EQ(job.Initialize(nullptr, nullptr, nullptr), S_OK) << "no document cache: nothing more to do";
  }
  CFaxJob job{nullptr};
};

TEST_F(FaxJobTest, TheFieldsGoBackAsTheyWereSet) {
  using Get = HRESULT (IFaxJob::*)(std::u16string&);
  using Set = HRESULT (IFaxJob::*)(const std::u16string&);
  const struct {
    const char* name;
    Get get;
    Set set;
  } fields[] = {
      {"FaxTxPhoneNumber", &IFaxJob::get_FaxTxPhoneNumber, &IFaxJob::set_FaxTxPhoneNumber},
      {"FaxPrefix", &IFaxJob::get_FaxPrefix, &IFaxJob::set_FaxPrefix},
      {"FaxUserName", &IFaxJob::get_FaxUserName, &IFaxJob::set_FaxUserName},
      {"FaxUserDomain", &IFaxJob::get_FaxUserDomain, &IFaxJob::set_FaxUserDomain},
      {"FaxMachineName", &IFaxJob::get_FaxMachineName, &IFaxJob::set_FaxMachineName},
      {"FaxApplicationName", &IFaxJob::get_FaxApplicationName, &IFaxJob::set_FaxApplicationName},
      {"FaxFileName", &IFaxJob::get_FaxFileName, &IFaxJob::set_FaxFileName},
      {"FaxDriverType", &IFaxJob::get_FaxDriverType, &IFaxJob::set_FaxDriverType},
  };
  IFaxJob& i = job;
  for (const auto& f : fields) {
    // Unlike a getter that does nothing, one that answers for an unset field must replace "stale"
    // with an empty string.
    std::u16string ws = u"stale";
    EXPECT_EQ((i.*f.get)(ws), S_OK);
    EXPECT_EQ(U8(ws), "") << f.name << " starts empty";
    const std::u16string value = u"v-" + zu::ToUtf16(f.name);
    EXPECT_EQ((i.*f.set)(value), S_OK);
    EXPECT_EQ((i.*f.get)(ws), S_OK);
    EXPECT_EQ(ws, value) << f.name;
  }
  DWORD n = 7;
  EXPECT_EQ(i.get_NumPages(n), S_OK);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(i.set_NumPages(12), S_OK);
  EXPECT_EQ(i.get_NumPages(n), S_OK);
  EXPECT_EQ(n, 12u);
  EXPECT_EQ(i.set_FaxResolution(4), S_OK);
  // The address is not the XML job's business: nothing it reports changes.
  EXPECT_EQ(i.set_DeviceAddress(u"127.0.0.9:8080"), S_OK);
  std::u16string ws = u"stale";
  // Read after the address was set, to show that the job URI stays empty and the phone number
  // stays as the loop left it.
  EXPECT_EQ(i.get_JobUri(ws), S_OK);
  EXPECT_EQ(U8(ws), "");
  EXPECT_EQ(i.get_FaxTxPhoneNumber(ws), S_OK);
  EXPECT_EQ(U8(ws), "v-FaxTxPhoneNumber");
  // A job that has sent no page reports this code as its client error, not S_OK.
  EXPECT_EQ(Hex(job.HttpClientError()), Hex(ZU_E_FAXJOB_NO_PAGE_SENT));
}

TEST_F(FaxJobTest, AnEmptyStatusHasNoTokens) {
  std::u16string ws = u"stale";
  EXPECT_EQ(job.get_FaxTxErrorStatus(ws), S_OK);
  EXPECT_EQ(U8(ws), "") << "error status 0";
  ws = u"stale";
  EXPECT_EQ(job.get_FaxTxPageState(ws), S_OK);
  EXPECT_EQ(U8(ws), "") << "page state 0";
  // Only the resource URI is filled beforehand and checked; the getter must overwrite it even
  // though there is no job status to report.
  DovecastJobStatus status;
  status.m_wsResourceURI = u"stale";
  EXPECT_EQ(job.get_DovecastJobStatus(status), S_OK);
  EXPECT_EQ(U8(status.m_wsResourceURI), "");
  DWORD state = 9;
  EXPECT_EQ(job.get_FaxJobState(state), S_OK);
  EXPECT_EQ(state, 0u);
}

// Without the service's objects the device operations fail without a request; the polls' state ends at 0.
TEST_F(FaxJobTest, DeviceOperationsOfAJobWithoutItsObjects) {
  FaxPageConfig config;
  EXPECT_EQ(Hex(job.StartFax()), Hex(E_FAIL)) << "no document factory";
  EXPECT_EQ(Hex(job.SendFaxPageConfig(u"/Jobs/JobList/1/Pages/1", &config)), Hex(E_FAIL));
  EXPECT_EQ(Hex(job.CheckJobStatus(u"/Jobs/JobList/1")), Hex(E_UNEXPECTED));
  // The failed CheckJobStatus just above must leave the job state at 0; 9 shows that the getter
  // wrote it.
  DWORD state = 9;
  job.get_FaxJobState(state);
  EXPECT_EQ(state, 0u);
  // On failure get_StationInfo must not touch the name, so a caller keeps what it had.
  std::u16string name = u"kept", number = u"kept";
  EXPECT_EQ(Hex(job.get_StationInfo(name, number)), Hex(E_UNEXPECTED));
  EXPECT_EQ(U8(name), "kept");
  const BYTE page[] = {1, 2, 3};
  EXPECT_EQ(Hex(job.SendFaxPageImage(u"/Jobs/JobList/1/Pages/1", page, sizeof page)), Hex(E_INVALIDARG))
      << "no HTTP client: the sender's initialisation";
  // A null page with a length of 3 is refused with the same code as the missing client, so the
  // code alone does not tell a caller which argument was at fault.
  EXPECT_EQ(Hex(job.SendFaxPageImage(u"/Jobs/JobList/1/Pages/1", nullptr, 3)), Hex(E_INVALIDARG));
  // A URI that could split a request line is never sent.
  EXPECT_EQ(Hex(job.SendFaxPageImage(u"/Pages/1\r\nX: y", page, sizeof page)), Hex(E_INVALIDARG));
  // Ending is accepted even though StartFax failed earlier on this job, so a caller can end a job
  // whatever became of its start.
  EXPECT_EQ(job.EndFax(), S_OK);
}

}  // namespace
}  // namespace ZuDeviceModel
