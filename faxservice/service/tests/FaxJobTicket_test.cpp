// The ticket both fax jobs share: what each answers for the fields the print path sets and reads.
#include "faxservice/service/FaxJobTicket.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "faxservice/service/FaxJob.h"
#include "faxservice/service/FaxSoapJob.h"
#include "faxservice/service/tests/ServiceFakes.h"

namespace ZuDeviceModel {
namespace {

using testing::U8;

// Runs one set of expectations over both fax job classes through the shared IFaxJob interface.
// kJobs pairs each class with a factory and a flag; the test makes each job, sets and reads back
// its text fields through a table of member pointers, then checks the page count and the status
// getters of a job that was not started. Outputs are filled with stale values beforehand, so a
// getter that clears its argument can be told from one that leaves it alone.
struct Job {
  const char* name;
  std::unique_ptr<CFaxJobTicket> (*make)();
  bool keepsSenderFields;  // the SOAP ticket has no place for the prefix and the sender's fields
};

template <class T>
std::unique_ptr<CFaxJobTicket> Make() {
  auto job = std::make_unique<T>(nullptr);
  // Set before the job is handed out, because the unique_ptr is to be its only owner and deletes
  // it at the end of a loop pass.
  job->SetNoAutoDelete(true);
  return job;
}

const Job kJobs[] = {
    {"XML", &Make<CFaxJob>, true},
    {"SOAP", &Make<CFaxSoapJob>, false},
};

TEST(FaxJobTicketTest, EachJobKeepsTheTicketAsBefore) {
  using Get = HRESULT (IFaxJob::*)(std::u16string&);
  using Set = HRESULT (IFaxJob::*)(const std::u16string&);
  const struct {
    const char* name;
    Get get;
    Set set;
    bool sender;
  } fields[] = {
      {"FaxTxPhoneNumber", &IFaxJob::get_FaxTxPhoneNumber, &IFaxJob::set_FaxTxPhoneNumber, false},
      {"FaxPrefix", &IFaxJob::get_FaxPrefix, &IFaxJob::set_FaxPrefix, true},
      {"FaxUserName", &IFaxJob::get_FaxUserName, &IFaxJob::set_FaxUserName, true},
      {"FaxUserDomain", &IFaxJob::get_FaxUserDomain, &IFaxJob::set_FaxUserDomain, true},
      {"FaxMachineName", &IFaxJob::get_FaxMachineName, &IFaxJob::set_FaxMachineName, true},
      {"FaxApplicationName", &IFaxJob::get_FaxApplicationName, &IFaxJob::set_FaxApplicationName, true},
      {"FaxFileName", &IFaxJob::get_FaxFileName, &IFaxJob::set_FaxFileName, true},
      {"FaxDriverType", &IFaxJob::get_FaxDriverType, &IFaxJob::set_FaxDriverType, true},
  };
  for (const Job& j : kJobs) {
    SCOPED_TRACE(j.name);
    const auto job = j.make();
    IFaxJob& i = *job;
    for (const auto& f : fields) {
      // A sender field on the SOAP ticket still answers S_OK to both calls, but its getter leaves
      // the string untouched, so "stale" must survive; a kept field reads back as, say,
      // "v-FaxPrefix".
      const bool kept = !f.sender || j.keepsSenderFields;
      const std::u16string value = u"v-" + zu::ToUtf16(f.name);
      EXPECT_EQ((i.*f.set)(value), S_OK) << f.name;
      std::u16string ws = u"stale";
      EXPECT_EQ((i.*f.get)(ws), S_OK) << f.name;
      EXPECT_EQ(U8(ws), kept ? U8(value) : "stale") << f.name;
    }
    // 7 only has to differ from 0, to show that the getter of a fresh job really writes its
    // result.
    DWORD n = 7;
    EXPECT_EQ(i.get_NumPages(n), S_OK);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(i.set_NumPages(12), S_OK);
    EXPECT_EQ(i.get_NumPages(n), S_OK);
    EXPECT_EQ(n, 12u);
    EXPECT_EQ(i.set_FaxResolution(4), S_OK);
    n = 9;
    EXPECT_EQ(i.get_FaxJobState(n), S_OK);
    EXPECT_EQ(n, 0u);
    DovecastJobStatus status;
    status.m_wsResourceURI = u"stale";
    EXPECT_EQ(i.get_DovecastJobStatus(status), S_OK);
    EXPECT_EQ(U8(status.m_wsResourceURI), "");
    std::u16string ws = u"stale";
    EXPECT_EQ(i.get_FaxTxPageState(ws), S_OK);
    EXPECT_EQ(U8(ws), "") << "page state 0 has no token";
    ws = u"stale";
    EXPECT_EQ(i.get_FaxTxErrorStatus(ws), S_OK);
    EXPECT_EQ(U8(ws), "") << "error status 0 has no token";
  }
}

}  // namespace
}  // namespace ZuDeviceModel
