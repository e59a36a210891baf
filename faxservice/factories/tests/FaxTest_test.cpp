// The fax line test: which checks the device reports, and the results read from the test's job document.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "datamodel/vedraxml/VedraXml.h"
#include "faxmapping/helpers/FaxDataAdaptorFaxTestCapHelper.h"
#include "faxmapping/helpers/FaxTestJobDataAdaptorHelper.h"
#include "faxservice/testing/HelperTestSupport.h"

namespace ZuDeviceModel {
namespace {

using namespace testing;

// The tuple holds references, so the data passed in must outlive it.
auto Flags(const FaxTestSupportData& s) {
  return std::tie(s.SelfTest, s.PortTest, s.JackTest, s.WireTest, s.LineTest, s.DialToneTest, s.LineNoiseTest);
}

// Copies the values in the order the expected tuples below use: overall, self, port, jack, wire,
// line, dial tone, line noise.
auto Results(const FaxTestStatusData& s) {
  return std::make_tuple(s.OverallResult, s.SelfTestResult, s.PortTestResult, s.JackTestResult, s.WireTestResult,
                         s.LineTestResult, s.DialToneTestResult, s.LineNoiseTestResult);
}

// Wraps the given elements in a root that declares the faxtestcap prefix, so they must use exactly
// that prefix.
std::string CapText(const std::string& inner) {
  return "<?xml version=\"1.0\"?><faxtestcap:FaxTestCap" + Xmlns({{"faxtestcap", ZuFaxXml::ns::k_faxtestcap}}) + ">" +
         inner + "</faxtestcap:FaxTestCap>";
}

// A flag follows from the presence of its element and not from the content: line noise contains
// "false" and still comes out true. The helper clears nothing, so WireTest, set beforehand, is
// true in all three expectations, even where the support element is missing and an error is
// returned.
TEST(FaxTestCap, FlagsOnlyEverSet) {
  const struct {
    const char* name;
    std::string text;
    HRESULT hr;
    FaxTestSupportData expected;
  } cases[] = {
      {"port and line noise",
       CapText("<faxtestcap:FaxTestStatusSupport><faxtestcap:FaxPortTestStatusSupport/>"
               "<faxtestcap:FaxLineNoiseTestStatusSupport>false</faxtestcap:FaxLineNoiseTestStatusSupport>"
               "</faxtestcap:FaxTestStatusSupport>"),
       S_OK, {false, true, false, true, false, false, true}},
      {"empty support", CapText("<faxtestcap:FaxTestStatusSupport/>"), S_OK, {false, false, false, true, false, false, false}},
      {"no support", CapText(""), ZU_E_SM_INFORMATIONNOTSUPPLIED, {false, false, false, true, false, false, false}},
  };
  for (const auto& c : cases) {
    FaxFactory factory;
    CacheHolder cache(factory.get());
    // Keyed by resource type, this is the text the helper gets to read in place of a device's
    // answer.
    cache->texts[u"vedra:corvoVedraFaxTestCap"] = c.text;
    FaxTestSupportData support;
    support.WireTest = true;  // the caller's value stays
    CFaxDataAdaptorFaxTestCapHelper helper(cache.cache);
    EXPECT_EQ(Hex(helper.GetFaxTestSupportInfo(&support)), Hex(c.hr)) << c.name;
    EXPECT_TRUE(Flags(support) == Flags(c.expected)) << c.name;
  }
}

// A test job: JobUrl, JobCategory, JobState, optionally JobStateUpdate, and the status child at a position.
std::string JobText(const std::string& status, bool update = true, size_t position = 99,
                    const std::string& name = "faxtestdyn:FaxTestStatus") {
  std::vector<std::string> children = {"<jobs:JobUrl>/Jobs/JobList/5</jobs:JobUrl>",
                                       "<jobs:JobCategory>FaxTest</jobs:JobCategory>",
                                       "<jobs:JobState>Completed</jobs:JobState>"};
  if (update) children.push_back("<jobs:JobStateUpdate>3-1</jobs:JobStateUpdate>");
  const std::string child = "<" + name + ">" + status + "</" + name + ">";
  // The position is limited to the number of children, so the default 99 appends at the end, and 2
  // puts the status between JobCategory and JobState.
  children.insert(children.begin() + static_cast<long>(std::min(position, children.size())), child);
  // Both faxtestdyn and t are bound to the same namespace, which lets a test change the prefix
  // without changing the element's meaning.
  std::string text = "<?xml version=\"1.0\"?><jobs:Job" +
                     Xmlns({{"jobs", ZuVedraXml::ns::k_jobs}, {"faxtestdyn", ZuFaxXml::ns::k_faxtestdyn},
                            {"t", ZuFaxXml::ns::k_faxtestdyn}}) +
                     ">";
  for (const auto& c : children) text += c;
  return text + "</jobs:Job>";
}

// The value goes in unescaped, so it must not contain markup characters.
std::string S(const char* element, const char* value) {
  return std::string("<faxtestdyn:") + element + ">" + value + "</faxtestdyn:" + element + ">";
}

struct Read {
  HRESULT hr;
  FaxTestStatusData status;
};

// The start value is copied into the result before the helper runs, so a test can see which
// earlier results survive a read.
Read ReadStatus(const std::string& text, const FaxTestStatusData& start = FaxTestStatusData()) {
  FaxFactory factory;
  IXmlDocument* document = nullptr;
  // E_FAIL stays in place if parsing yields no document, and the caller's check of hr then fails
  // too.
  Read r{E_FAIL, start};
  EXPECT_EQ(Hex(factory.get()->DeserializeFromText(u"job:Job", text, &document)), Hex(S_OK)) << text;
  if (!document) return r;
  CFaxTestJobDataAdaptorHelper helper;
  r.hr = helper.GetFaxTestStatus(document, &r.status);
  document->Dispose();
  return r;
}

// In the expected values 1 is passed, 2 failed, 3 not reported and 0 a token that isn't
// recognised. Overall is 2 when port, jack, line, dial tone or line noise failed, otherwise 1.
// Failed self and wire tests thus give R{1, 2, 1, 1, 2, 1, 1, 1}, and the device's own overall
// status has no influence.
TEST(FaxTestStatus, OverallCountsOnlyTheFiveChecksReadNow) {
  const std::string allPassed = S("FaxPortTestStatus", "passed") + S("FaxJackTestStatus", "passed") +
                                S("FaxLineTestStatus", "passed") + S("FaxDialToneTestStatus", "passed") +
                                S("FaxLineNoiseTestStatus", "passed");
  using R = std::tuple<DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD>;
  const struct {
    const char* name;
    std::string status;
    R expected;
  } cases[] = {
      {"self and wire failed", S("FaxSelfTestStatus", "failed") + S("FaxWireTestStatus", "failed") + allPassed,
       R{1, 2, 1, 1, 2, 1, 1, 1}},
      {"dial tone failed alone", S("FaxDialToneTestStatus", "failed"), R{2, 3, 3, 3, 3, 3, 2, 3}},
      {"device overall failed", S("FaxOverallTestStatus", "failed") + allPassed, R{1, 3, 1, 1, 3, 1, 1, 1}},
      {"capitalised token", S("FaxPortTestStatus", "Passed"), R{1, 3, 0, 3, 3, 3, 3, 3}},
      {"line noise failed", S("FaxLineNoiseTestStatus", "failed"), R{2, 3, 3, 3, 3, 3, 3, 2}},
  };
  for (const auto& c : cases) {
    const Read r = ReadStatus(JobText(c.status));
    EXPECT_EQ(Hex(r.hr), Hex(S_OK)) << c.name;
    EXPECT_TRUE(Results(r.status) == c.expected) << c.name;
  }
}

TEST(FaxTestStatus, EarlierFailureTheDeviceNowLeavesOutDoesNotCarryOver) {
  FaxTestStatusData earlier;
  earlier.PortTestResult = 2;
  earlier.OverallResult = 2;
  const Read r = ReadStatus(JobText(S("FaxLineTestStatus", "passed")), earlier);
  ASSERT_EQ(Hex(r.hr), Hex(S_OK));
  // An element the device leaves out doesn't touch its field, so the old port failure stays, yet
  // overall is worked out from this document alone and becomes 1.
  EXPECT_EQ(r.status.PortTestResult, 2u);
  EXPECT_EQ(r.status.OverallResult, 1u);
}

// The status is found only after JobState, whether or not JobStateUpdate comes between. It is
// matched by namespace and full local name: the prefix t works, a name with an added X doesn't.
TEST(FaxTestStatus, WhereTheChildIsSearched) {
  const std::string status = S("FaxPortTestStatus", "failed");
  const struct {
    const char* name;
    std::string text;
    HRESULT hr;
  } cases[] = {
      {"after JobStateUpdate", JobText(status, true), S_OK},
      {"fourth child without JobStateUpdate", JobText(status, false), S_OK},
      {"before JobState", JobText(status, true, 2), ZU_E_SM_INFORMATIONNOTSUPPLIED},
      {"other prefix", JobText(status, true, 99, "t:FaxTestStatus"), S_OK},
      {"no child", JobText(status, true, 99, "faxtestdyn:FaxTestStatusX"), ZU_E_SM_INFORMATIONNOTSUPPLIED},
  };
  for (const auto& c : cases) {
    const Read r = ReadStatus(c.text);
    EXPECT_EQ(Hex(r.hr), Hex(c.hr)) << c.name;
    // When nothing was read the port keeps its default of 3.
    EXPECT_EQ(r.status.PortTestResult, c.hr == S_OK ? 2u : 3u) << c.name;
  }
}

TEST(FaxTestStatus, DocumentsWithoutAJob) {
  CFaxTestJobDataAdaptorHelper helper;
  FaxTestStatusData status;
  // The cast gives the null pointer the document type for the call.
  EXPECT_EQ(Hex(helper.GetFaxTestStatus(static_cast<IXmlDocument*>(nullptr), &status)), Hex(E_INVALIDARG));
  // A job list holds no jobs:Job root: nothing read, no error.
  FaxFactory factory;
  IXmlDocument* document = nullptr;
  const std::string list = "<?xml version=\"1.0\"?><jobs:JobList" + Xmlns({{"jobs", ZuVedraXml::ns::k_jobs}}) + "/>";
  ASSERT_EQ(Hex(factory.get()->DeserializeFromText(u"job:Jobs", list, &document)), Hex(S_OK));
  EXPECT_EQ(Hex(helper.GetFaxTestStatus(document, &status)), Hex(S_OK));
  document->Dispose();
  // A fax document is not of the common binding: refused, not thrown.
  const std::string fax = "<?xml version=\"1.0\"?><faxtestcap:FaxTestCap" +
                          Xmlns({{"faxtestcap", ZuFaxXml::ns::k_faxtestcap}}) + "/>";
  ASSERT_EQ(Hex(factory.get()->DeserializeFromText(u"vedra:corvoVedraFaxTestCap", fax, &document)), Hex(S_OK));
  EXPECT_EQ(Hex(helper.GetFaxTestStatus(document, &status)), Hex(ZU_E_SM_INFORMATIONNOTSUPPLIED));
  document->Dispose();
  // None of the three calls above has changed a field: the error results and the S_OK for the job
  // list alike leave the defaults in place.
  EXPECT_TRUE(Results(status) == Results(FaxTestStatusData()));
  ZuFaxEnums::EnumTable table;
  EXPECT_EQ(Hex(helper.GetFaxTestResultDisplay(table)), Hex(S_OK));
  EXPECT_EQ(table.size(), 3u);
}

}  // namespace
}  // namespace ZuDeviceModel
