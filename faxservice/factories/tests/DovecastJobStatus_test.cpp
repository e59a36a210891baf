// The status child of a fax job from the computer read into the job's status record.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "datamodel/vedraxml/VedraXml.h"
#include "faxmapping/helpers/DovecastJobDataAdaptorHelper.h"
#include "faxmapping/helpers/JobWithDovecastStatusElement.h"
#include "faxservice/testing/HelperTestSupport.h"

namespace ZuDeviceModel {
namespace {

using namespace testing;

// Ties references rather than copies, so the record must live until the comparison ends; a
// temporary such as Reused() does, within one full expression. The four text fields are included
// although the tests set none of them, so a read that touched them would fail the comparison.
auto Fields(const DovecastJobStatus& s) {
  return std::tie(s.m_wsText1, s.m_wsText2, s.m_wsText3, s.m_wsText4, s.m_wsStationName, s.m_wsLocalPhoneNumber,
                  s.m_nLogSequenceNumber, s.m_nMachineStatus, s.m_nErrorStatus, s.m_nPageNumber, s.m_nPageState,
                  s.m_wsResourceURI);
}

// A record the caller reuses: every field holds an earlier value.
DovecastJobStatus Reused() {
  DovecastJobStatus s;
  s.m_wsStationName = u"OLD STATION";
  s.m_wsLocalPhoneNumber = u"5550000";
  s.m_nLogSequenceNumber = 9;
  s.m_nMachineStatus = 4;
  s.m_nErrorStatus = 2;
  s.m_nPageNumber = 3;
  s.m_nPageState = 5;
  s.m_wsResourceURI = u"/Jobs/JobList/1/Pages/3";
  return s;
}

// The texts map to the numbers the first test expects: Transmitting to 4, OK to 2 and Buffering to
// 5. Page number and state sit one level deeper, inside PageStatus, and the resource URI is in the
// dd namespace while the rest are in pf.
const std::string kFullStatus =
    "<pf:FaxStationName>ZU TEST OFFICE</pf:FaxStationName><pf:FaxLocalPhoneNum>5550100</pf:FaxLocalPhoneNum>"
    "<pf:FaxLogSequenceNumber>17</pf:FaxLogSequenceNumber><pf:FaxTxMachineStatus>Transmitting</pf:FaxTxMachineStatus>"
    "<pf:FaxTxErrorStatus>OK</pf:FaxTxErrorStatus><pf:PageStatus><pf:PageNumber>2</pf:PageNumber>"
    "<pf:State>Buffering</pf:State></pf:PageStatus><dd:ResourceURI>/Jobs/JobList/7/Pages/2</dd:ResourceURI>";

// A jobs:Job with the four job children and the status child at the given position among them (4: fifth), on
// one line or indented.
std::string JobText(const std::string& status, size_t position = 4, bool indented = false,
                    const std::string& statusName = "pf:DovecastStatus") {
  std::vector<std::string> children = {"<jobs:JobUrl>/Jobs/JobList/7</jobs:JobUrl>",
                                       "<jobs:JobCategory>Print</jobs:JobCategory>",
                                       "<jobs:JobState>Processing</jobs:JobState>",
                                       "<jobs:JobStateUpdate>42-1</jobs:JobStateUpdate>"};
  // The position counts from zero and may be at most 4, which is end() and so appends. Position 2
  // puts the status between JobCategory and JobState.
  children.insert(children.begin() + static_cast<long>(position),
                  "<" + statusName + ">" + status + "</" + statusName + ">");
  // Indenting puts whitespace text between the children, which must not shift the position at
  // which the status is found.
  const std::string sep = indented ? "\n  " : "";
  // Both pf and q are bound to the same namespace, so a test can change the prefix of the status
  // child without changing its meaning.
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + std::string(indented ? "\n" : "") + "<jobs:Job" +
                     Xmlns({{"jobs", ZuVedraXml::ns::k_jobs},
                            {"pf", ZuFaxXml::ns::k_pf},
                            {"q", ZuFaxXml::ns::k_pf},
                            {"dd", ZuFaxXml::ns::k_dd}}) +
                     ">";
  for (const auto& c : children) text += sep + c;
  return text + (indented ? "\n" : "") + "</jobs:Job>";
}

struct Read {
  HRESULT hr;
  DovecastJobStatus status;
};

// Parses the text with the binding that the type selects and runs the helper on a copy of the
// start record, so the caller can tell written fields from untouched ones. If parsing fails, the
// result keeps E_FAIL and the start record.
Read ReadStatus(const std::string& text, const DovecastJobStatus& start, const char16_t* type = u"job:Job") {
  FaxFactory factory;
  IXmlDocument* document = nullptr;
  Read r{E_FAIL, start};
  const HRESULT hrParse = factory.get()->DeserializeFromText(type, text, &document);
  // A non-fatal check, because the fatal kind cannot be used in a function that returns a value;
  // the return below stops the work instead.
  EXPECT_EQ(Hex(hrParse), Hex(S_OK)) << text;
  if (FAILED(hrParse)) return r;
  CDovecastJobDataAdaptorHelper helper;
  r.hr = helper.GetDovecastJobStatus(document, &r.status);
  document->Dispose();
  return r;
}

TEST(DovecastJobStatus, FifthChildIsReadOnOneLineAndIndented) {
  for (bool indented : {false, true}) {
    SCOPED_TRACE(indented ? "indented" : "one line");
    const Read r = ReadStatus(JobText(kFullStatus, 4, indented), DovecastJobStatus());
    ASSERT_EQ(Hex(r.hr), Hex(S_OK));
    DovecastJobStatus expected;
    expected.m_wsStationName = u"ZU TEST OFFICE";
    expected.m_wsLocalPhoneNumber = u"5550100";
    expected.m_nLogSequenceNumber = 17;
    expected.m_nMachineStatus = 4;
    expected.m_nErrorStatus = 2;
    expected.m_nPageNumber = 2;
    expected.m_nPageState = 5;
    expected.m_wsResourceURI = u"/Jobs/JobList/7/Pages/2";
    EXPECT_TRUE(Fields(r.status) == Fields(expected));
    // Third child: not searched.
    const Read third = ReadStatus(JobText(kFullStatus, 2, indented), Reused());
    // With the status in third place the helper reports it as not supplied and leaves the reused
    // record as it was, although the element itself is complete.
    EXPECT_EQ(Hex(third.hr), Hex(ZU_E_SM_INFORMATIONNOTSUPPLIED));
    EXPECT_TRUE(Fields(third.status) == Fields(Reused()));
  }
}

// The local name must match in full and in case: a trailing X or a small d is enough to miss,
// while either prefix of the namespace is accepted.
TEST(DovecastJobStatus, ChildIsFoundByItsLocalNameBehindAnyPrefix) {
  const struct {
    const char* name;
    HRESULT hr;
  } cases[] = {{"q:DovecastStatus", S_OK}, {"pf:DovecastStatus", S_OK}, {"pf:DovecastStatusX", ZU_E_SM_INFORMATIONNOTSUPPLIED},
               {"pf:dovecastStatus", ZU_E_SM_INFORMATIONNOTSUPPLIED}};
  for (const auto& c : cases) {
    const Read r = ReadStatus(JobText("<pf:FaxTxMachineStatus>Idle</pf:FaxTxMachineStatus>", 4, false, c.name),
                              DovecastJobStatus());
    EXPECT_EQ(Hex(r.hr), Hex(c.hr)) << c.name;
    // Idle maps to 1. The record starts with defaults, so a status that was not found leaves 0.
    EXPECT_EQ(r.status.m_nMachineStatus, c.hr == S_OK ? 1u : 0u) << c.name;
  }
}

TEST(DovecastJobStatus, AbsentElementsKeepTheReusedRecord) {
  const struct {
    const char* name;
    std::string status;
    // Applies to a copy of the reused record just what the status text should alter. The lambdas
    // capture nothing, which lets them convert to this plain function pointer.
    void (*change)(DovecastJobStatus&);
  } cases[] = {
      {"Dialing alone", "<pf:FaxTxMachineStatus>Dialing</pf:FaxTxMachineStatus>",
       [](DovecastJobStatus& s) { s.m_nMachineStatus = 2; }},
      {"error status OK", "<pf:FaxTxMachineStatus>Idle</pf:FaxTxMachineStatus><pf:FaxTxErrorStatus>OK</pf:FaxTxErrorStatus>",
       [](DovecastJobStatus& s) {
         s.m_nMachineStatus = 1;
         s.m_nErrorStatus = 2;
       }},
      {"error status in lower case", "<pf:FaxTxMachineStatus>Idle</pf:FaxTxMachineStatus><pf:FaxTxErrorStatus>ok</pf:FaxTxErrorStatus>",
       [](DovecastJobStatus& s) {
         s.m_nMachineStatus = 1;
         // An element that is present with an unknown text writes 0 over the earlier 2, whereas an
         // absent element keeps the earlier value. The match is case-sensitive, so "ok" counts as
         // unknown; the page state "Lost" further down follows the same rule.
         s.m_nErrorStatus = 0;
       }},
      {"page status without state", "<pf:PageStatus><pf:PageNumber>4</pf:PageNumber></pf:PageStatus>",
       [](DovecastJobStatus& s) { s.m_nPageNumber = 4; }},
      {"unknown page state", "<pf:PageStatus><pf:State>Lost</pf:State></pf:PageStatus>",
       [](DovecastJobStatus& s) { s.m_nPageState = 0; }},
      {"empty status", "", [](DovecastJobStatus&) {}},
  };
  for (const auto& c : cases) {
    const Read r = ReadStatus(JobText(c.status), Reused());
    // Even a status without children is a success, since none of its elements is required.
    EXPECT_EQ(Hex(r.hr), Hex(S_OK)) << c.name;
    DovecastJobStatus expected = Reused();
    c.change(expected);
    EXPECT_TRUE(Fields(r.status) == Fields(expected)) << c.name;
  }
}

TEST(DovecastJobStatus, DocumentsWithoutAStatus) {
  CDovecastJobDataAdaptorHelper helper;
  DovecastJobStatus status = Reused();
  EXPECT_EQ(Hex(helper.GetDovecastJobStatus(nullptr, &status)), Hex(E_INVALIDARG));
  EXPECT_TRUE(Fields(status) == Fields(Reused()));

  // A job list has no jobs:Job root.
  const std::string list = "<jobs:JobList" + Xmlns({{"jobs", ZuVedraXml::ns::k_jobs}}) + "/>";
  Read r = ReadStatus(list, Reused());
  // A document without the job root is no error for the helper: it succeeds and writes nothing.
  EXPECT_EQ(Hex(r.hr), Hex(S_OK));
  EXPECT_TRUE(Fields(r.status) == Fields(Reused()));

  // A number the binding cannot read: no exception, what was read before stays.
  r = ReadStatus(JobText("<pf:FaxStationName>NEW</pf:FaxStationName><pf:FaxLogSequenceNumber>12x</pf:FaxLogSequenceNumber>"
                         "<pf:FaxTxMachineStatus>Dialing</pf:FaxTxMachineStatus>"),
                 Reused());
  // Fields are written as they are read. The station name comes before the bad number and stays,
  // while the machine status after it is not reached and remains 4 instead of becoming 2 for
  // Dialing.
  EXPECT_EQ(Hex(r.hr), Hex(ZU_E_SM_INFORMATIONNOTSUPPLIED));
  DovecastJobStatus expected = Reused();
  expected.m_wsStationName = u"NEW";
  EXPECT_TRUE(Fields(r.status) == Fields(expected));

  // A document of the fax binding instead of the jobs binding.
  const std::string fax = "<pf:DovecastDyn" + Xmlns({{"pf", ZuFaxXml::ns::k_pf}}) + "/>";
  r = ReadStatus(fax, Reused(), u"vedra:corvoVedraDovecastDyn");
  // Here the document parses, but under the wrong binding, which the helper reports as not
  // supplied, unlike the job list above, which succeeds.
  EXPECT_EQ(Hex(r.hr), Hex(ZU_E_SM_INFORMATIONNOTSUPPLIED));
  EXPECT_TRUE(Fields(r.status) == Fields(Reused()));
}

TEST(DovecastJobStatus, XsAnyElementOfTheJob) {
  FaxFactory factory;
  IXmlDocument* document = nullptr;
  // Position 1 makes the status the second child, so a search from the start finds it and one from
  // index 4 does not.
  ASSERT_EQ(Hex(factory.get()->DeserializeFromText(u"job:Job", JobText(kFullStatus, 1), &document)), Hex(S_OK));
  ZuVedraXml::CZuVedraXml typed;
  IXmlDocument::GetDocument(document, typed);
  {
    // The inner blocks end the wrappers before the document they look into is disposed.
    CJobWithDovecastStatusElement job(typed.Job.first());
    EXPECT_EQ(job.GetXsAnyName(), u"DovecastStatus");
    // The argument is where the search starts, not an exact position: 4 begins past the status,
    // while 0 finds it at index 1. Until a search has succeeded, asking for the element throws.
    EXPECT_EQ(job.FindXsAnyElement(4), E_FAIL);
    EXPECT_THROW(job.GetXsAnyElement(), altova::DataSourceUnavailableException);
    EXPECT_EQ(job.FindXsAnyElement(0), S_OK);
    // Once known, it is not searched again.
    EXPECT_EQ(job.FindXsAnyElement(4), S_OK);
    EXPECT_EQ(U8(job.GetXsAnyElement().FaxStationName.first().GetValue()), "ZU TEST OFFICE");
  }
  {
    // A null name is taken as an empty one. It matches no child, so even a search from the start
    // fails.
    CJobWithXsAnyElement<ZuFaxXml::pf::CDovecastStatus> unnamed(typed.Job.first(), nullptr);
    EXPECT_EQ(unnamed.GetXsAnyName(), u"");
    EXPECT_EQ(unnamed.FindXsAnyElement(0), E_FAIL);
    // Caught by hand because the message is checked too; it quotes the name, here an empty pair of
    // quotes.
    try {
      unnamed.GetXsAnyElement();
      ADD_FAILURE() << "no exception";
    } catch (const altova::DataSourceUnavailableException& e) {
      EXPECT_STREQ(e.what(), "Unable to access xs:any element named \"\"");
    }
  }
  document->Dispose();
}

}  // namespace
}  // namespace ZuDeviceModel
