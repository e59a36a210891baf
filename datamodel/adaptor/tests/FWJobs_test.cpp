// Firmware jobs from small documents: job paths, job records, idle categories, the wait on the virtual clock
// and the page names of internal print.
#include <gtest/gtest.h>

#include "datamodel/adaptor/FWJobsHelper.h"
#include "datamodel/adaptor/InternalPrintBase.h"
#include "datamodel/adaptor/InternalPrintDynDataAdaptorHelper.h"
#include "datamodel/resources/VedraResourceDescriptor.h"
#include "datamodel/testing/AdaptorTestUtil.h"
#include "datamodel/testing/FakeClient.h"
#include "foundation/utils/ProgressAggregator.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/Time.h"

namespace ZuDeviceModel {
namespace {

using testing::CacheStack;
using testing::Hex;
using testing::Ns;
namespace R = Resources;

// Gives a bare Job without a namespace declaration; Root adds that to whichever element comes
// first.
std::string JobXml(const std::string& url, const std::string& state, const std::string& category = "Print",
                   const std::string& update = "1") {
  return "<jobs:Job><jobs:JobUrl>" + url + "</jobs:JobUrl><jobs:JobCategory>" + category +
         "</jobs:JobCategory><jobs:JobState>" + state + "</jobs:JobState><jobs:JobStateUpdate>" + update +
         "</jobs:JobStateUpdate></jobs:Job>";
}
// Declares the jobs prefix on the first jobs element, so "<jobs:JobList>" becomes "<jobs:JobList
// xmlns:jobs=...>". The search starts at "<jobs:" and not at the beginning, as the XML declaration
// has a '>' of its own. Text without a jobs element makes insert throw std::out_of_range.
std::string Root(const std::string& inner) {
  // A lone Job is the document's root; a list holds several.
  std::string s = Ns("<?xml version=\"1.0\"?>" + inner);
  const std::string ns = " xmlns:jobs=\"" + Ns("@NS@vedra/jobs/2009/04/30") + "\"";
  s.insert(s.find('>', s.find("<jobs:")), ns);
  return s;
}

// A cache stack that knows the job list and the single job. The latter is registered with an empty
// URI, because each job's path is given with the call.
struct Device {
  Device() {
    stack.documents->RegisterResource(R::JobJobs.TypeName(), R::JobJobs.Uri(), kDynamicResource, u"");
    stack.documents->RegisterResource(R::JobJob.TypeName(), u"", kDynamicResource, u"");
  }
  CacheStack stack;
};

// A full URL loses its scheme and host, and a path that starts with a slash is kept, whatever its
// first segment. Without such a path the call fails and must leave the string as it was, which the
// third column checks.
TEST(FWJobs, ExtractJobPath) {
  struct Case {
    const char16_t* in;
    HRESULT hr;
    const char16_t* out;
  } const cases[] = {
      {u"http://127.0.0.1:8080/Jobs/JobList/7", S_OK, u"/Jobs/JobList/7"},
      {u"/Jobs/JobList/7", S_OK, u"/Jobs/JobList/7"},
      {u"/Other/7", S_OK, u"/Other/7"},
      {u"http://host", E_FAIL, u"http://host"},
      {u"", E_FAIL, u""},
      {u"Jobs/JobList", E_FAIL, u"Jobs/JobList"},
  };
  for (const Case& c : cases) {
    std::u16string path = c.in;
    EXPECT_EQ(Hex(c.hr), Hex(ExtractJobPath(path))) << zu::ToUtf8(c.in);
    EXPECT_EQ(std::u16string(c.out), path);
  }
}

// State and category are treated differently: an unknown or wrongly cased state fails the call and
// leaves both numbers 0, while an unknown category such as Teleport succeeds with category 0.
TEST(FWJobs, JobRecords) {
  struct Case {
    std::string state, category;
    HRESULT hr;
    uint32_t wantState, wantCategory;
  } const cases[] = {
      {"Processing", "Print", S_OK, 1, 1},         {"Stored", "RemoteScan", S_OK, 8, 18},
      {"processing", "Print", E_INVALIDARG, 0, 0}, {"", "Print", E_INVALIDARG, 0, 0},
      {"Completed", "Teleport", S_OK, 6, 0},       {"Canceled", "Dovecast", S_OK, 5, 8},
  };
  for (const Case& c : cases) {
    // A new stack for each case, so that no document cached for the previous one can answer.
    Device d;
    d.stack.files->texts[u"/Jobs/JobList/1"] = Root(JobXml("/Jobs/JobList/1", c.state, c.category));
    CFWJobsHelper helper(d.stack.documents, nullptr, kJobCategoryPrint, true);
    CFWJobInfo job;
    EXPECT_EQ(Hex(c.hr), Hex(helper.GetJob(u"/Jobs/JobList/1", job))) << c.state << " " << c.category;
    EXPECT_EQ(c.wantState, job.JobState) << c.state;
    EXPECT_EQ(c.wantCategory, job.JobCategory) << c.category;
  }
}

// Only finished jobs leave the category idle. Failed and Stored still count as busy, Canceled and
// Completed do not, and a list without print jobs is idle.
TEST(FWJobs, IdleCategoryAndLockedJobs) {
  struct Case {
    std::vector<std::string> states;
    bool idle;
  } const cases[] = {{{"Failed"}, false}, {{"Stored"}, false}, {{"Canceled", "Completed"}, true}, {{}, true}};
  for (const Case& c : cases) {
    Device d;
    std::string list = "<jobs:JobList>";
    int n = 0;
    for (const std::string& s : c.states) {
      ++n;
      list += JobXml("/Jobs/JobList/" + std::to_string(n), s, "Print", std::to_string(n));
    }
    // A scan job is in progress in every list. It must neither make the print category busy nor
    // turn up among the locked jobs.
    list += JobXml("/Jobs/JobList/9", "Processing", "Scan", "9") + "</jobs:JobList>";
    d.stack.files->texts[R::JobJobs.Uri()] = Root(list);
    CFWJobsHelper helper(d.stack.documents, nullptr, kJobCategoryPrint, true);
    ASSERT_EQ(S_OK, helper.RefreshData(nullptr));
    EXPECT_EQ(c.idle, helper.IsJobCategoryIdle());
    helper.LockActiveJobs();
    EXPECT_EQ(c.idle ? 0u : 1u, helper.LockedJobs().size()) << "a job of another category is not locked";
  }
  Device d;
  d.stack.files->texts[R::JobJobs.Uri()] = Root("<jobs:Other></jobs:Other>");
  // Lets the foreign root past the factory, so that the error comes from RefreshData's own search
  // for a JobList.
  d.stack.AcceptAnyRoot<ZuVedraXml::CZuVedraXml>(R::JobJobs.TypeName());
  CFWJobsHelper helper(d.stack.documents, nullptr, kJobCategoryPrint, true);
  EXPECT_EQ(Hex(0x83E8EEFB), Hex(helper.RefreshData(nullptr))) << "no JobList root";
}

// The completion flag chooses what is waited for. With true, Completed ends the wait at once and
// Processing runs into the limit; with false it is the other way round, and the time-out has a
// different code. Canceled and ProcessingError end the wait without delay, each with its own
// error.
TEST(FWJobs, WaitOnTheVirtualClock) {
  struct Case {
    std::string state;
    bool completion;
    DWORD limit;
    HRESULT hr;
    DWORD elapsed;
  } const cases[] = {
      {"Processing", true, 2000, static_cast<HRESULT>(0x83E8EEEA), 2000},
      {"Completed", false, 1000, static_cast<HRESULT>(0x83E8EEE9), 1000},
      {"Completed", true, 2000, S_OK, 0},
      {"Canceled", true, 2000, static_cast<HRESULT>(0x83E8FFFD), 0},
      {"ProcessingError", true, 2000, static_cast<HRESULT>(0x83E8EEE8), 0},
      {"Processing", false, 2000, S_OK, 0},
  };
  for (const Case& c : cases) {
    // Declared ahead of the objects that wait, so it outlives them; GetTickCount reads it too, and
    // the elapsed time can be compared exactly.
    zu::VirtualClock clock;
    Device d;
    d.stack.files->texts[u"/Jobs/JobList/3"] = Root(JobXml("/Jobs/JobList/3", c.state));
    CFWJobsHelper helper(d.stack.documents, nullptr, kJobCategoryPrint, true);
    const DWORD start = GetTickCount();
    EXPECT_EQ(Hex(c.hr), Hex(helper.WaitUntilJobState(u"/Jobs/JobList/3", c.completion, c.limit, nullptr)))
        << c.state;
    EXPECT_EQ(c.elapsed, GetTickCount() - start) << c.state;
    // The job is read at the start and after each pause: 2000 ms give 2000 / 500 + 1 = 5 reads, an
    // immediate result gives 0 + 1 = 1.
    EXPECT_EQ(c.elapsed / 500 + 1, d.stack.files->reads.size()) << "one read every 500 ms, " << c.state;
  }
}

TEST(FWJobs, WaitStepsAndCancelThroughProgress) {
  // Records each percentage and refuses the report whose number equals cancelAfter. With 3, two
  // reports are accepted and the third one returns false; the default of 1000 is beyond what these
  // waits reach.
  struct Counting : ZuUtils::CProgress {
    int reports = 0;
    int cancelAfter = 1000;
    std::vector<double> percents;
    bool OnProgress(double percent, DWORD, va_list) override {
      percents.push_back(percent);
      return ++reports < cancelAfter;
    }
  };
  {
    // 2000 ms make (2000 / 500) * 2 + 2 = 10 steps; the time-out ends after the ninth.
    zu::VirtualClock clock;
    Device d;
    d.stack.files->texts[u"/Jobs/JobList/3"] = Root(JobXml("/Jobs/JobList/3", "Processing"));
    CFWJobsHelper helper(d.stack.documents, nullptr, kJobCategoryPrint, true);
    Counting steps;
    EXPECT_EQ(Hex(0x83E8EEEA), Hex(helper.WaitUntilJobState(u"/Jobs/JobList/3", true, 2000, &steps)));
    ASSERT_GE(steps.percents.size(), 9u);
    // With ten steps each one is worth 10 percent: the first report is 10 and the ninth, at index
    // 8, is 90. The wait that timed out never gets to report its last step.
    EXPECT_NEAR(10.0, steps.percents[0], 0.01);
    EXPECT_NEAR(90.0, steps.percents[8], 0.01);
  }
  zu::VirtualClock clock;
  Device d;
  d.stack.files->texts[u"/Jobs/JobList/3"] = Root(JobXml("/Jobs/JobList/3", "Processing"));
  CFWJobsHelper helper(d.stack.documents, nullptr, kJobCategoryPrint, true);
  Counting progress;
  progress.cancelAfter = 3;
  EXPECT_EQ(Hex(0x83E8FFFE), Hex(helper.WaitUntilJobState(u"/Jobs/JobList/3", true, 2000, &progress)));
  // In this argument order the check means at most two reads, against the five that a full wait of
  // 2000 ms takes.
  EXPECT_GE(2u, d.stack.files->reads.size()) << "the wait ends at the refused step";
}

TEST(InternalPrintPages, NamesAndCodes) {
  CacheStack stack;
  CInternalPrintDynDataAdaptorHelper helper(stack.factory);
  std::u16string name;
  EXPECT_EQ(S_OK, helper.MapCapabilitiesPage(17, name));
  EXPECT_EQ(u"faxActivityLog", name);
  // Numbers just outside the range: 57 is still accepted below. The name holds "faxActivityLog"
  // from the call before, so the check for an empty string shows that a failure clears the output.
  for (uint32_t bad : {0u, 58u}) {
    EXPECT_EQ(E_INVALIDARG, helper.MapCapabilitiesPage(bad, name));
    EXPECT_EQ(u"", name);
    IXmlDocument* document = nullptr;
    EXPECT_EQ(E_INVALIDARG, helper.GetInternalPrintCmd(bad, &document));
    EXPECT_EQ(nullptr, document);
  }
  uint32_t code = 0;
  EXPECT_EQ(S_OK, helper.MapCapabilitiesPage(std::u16string(u"faxPhoneBookReport"), code));
  EXPECT_EQ(26u, code);
  EXPECT_EQ(S_OK, helper.MapCapabilitiesPage(std::u16string(u"wifiDirectGuide"), code));
  EXPECT_EQ(57u, code);
  // Names compare case-sensitively. The code was 57 from the call before, and the failed one has
  // to reset it to 0.
  EXPECT_EQ(E_INVALIDARG, helper.MapCapabilitiesPage(std::u16string(u"FaxActivityLog"), code));
  EXPECT_EQ(0u, code);
  IXmlDocument* document = nullptr;
  ASSERT_EQ(S_OK, helper.GetInternalPrintCmd(17, &document));
  std::string text;
  document->Serialize(text);
  // The search begins at the '>' of the opening tag, so the test does not depend on the attributes
  // of that element.
  EXPECT_NE(std::string::npos, text.find(">faxActivityLog</JobType>")) << text;
  document->Dispose();
}

TEST(InternalPrint, EndlessServiceUnavailableOnTheVirtualClock) {
  zu::VirtualClock clock;
  Device d;
  d.stack.files->texts[R::JobJobs.Uri()] = Root("<jobs:JobList></jobs:JobList>");
  d.stack.documents->RegisterResource(R::IpdynInternalPrintDyn.TypeName(), R::IpdynInternalPrintDyn.Uri(),
                                      kDynamicResource, u"");
  auto* client = new testing::CFakeClient();
  client->AddRef();
  // A standing reply answers every request, so the device never stops returning 503 and only the
  // wait time can end the start.
  client->standing = testing::Reply{S_OK, 503, {}, {}, {}};
  {
    // The print object lives in a scope of its own, so it is gone before the requests are counted
    // and the client is released.
    CInternalPrintBase print({17});
    ASSERT_EQ(S_OK, print.Initialize(nullptr, d.stack.factory, d.stack.documents, client));
    EXPECT_EQ(Hex(0x83E8EECF), Hex(print.StartInternalPrint(17, nullptr)));
    EXPECT_FALSE(print.SessionOpen()) << "a failed start closes the session";
  }
  // One request at the start and one after each pause: 20000 / 500 + 1 = 41, which puts the last
  // exactly 20000 ms after the first.
  ASSERT_EQ(41u, client->requests.size()) << "resent every 500 ms for the 20000 ms of the wait time";
  EXPECT_EQ(20000u, client->requests.back().tick - client->requests.front().tick);
  EXPECT_EQ(R::IpdynInternalPrintDyn.Uri(), client->requests.front().uri);
  client->Dispose();
}

}  // namespace
}  // namespace ZuDeviceModel
