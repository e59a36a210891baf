// The job and page-configuration documents of a fax sent from the computer, read back with xmllint.
#include <gtest/gtest.h>

#include <string>

#include "datamodel/vedraxml/NamespaceBase.h"
#include "faxmapping/helpers/DovecastDataAdaptorHelper.h"
#include "faxservice/testing/HelperTestSupport.h"
#include "platform/testing/RunTool.h"

namespace ZuDeviceModel {
namespace {

using namespace testing;

// The tool ends its output with a line break, which would spoil an exact comparison. Only the end
// is cut, so line breaks inside a value survive.
std::string Trim(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

struct Built {
  HRESULT hr;
  std::string text;
};

// One payload operation of the helper over the fax aggregator, its document as text.
template <class Record>
Built Build(HRESULT (CDovecastDataAdaptorHelper::*operation)(IXmlDocumentFactory*, const Record*, IXmlDocument**),
            const Record& record) {
  // The factory is declared first, so it is destroyed last, after the document it made has been
  // disposed.
  FaxFactory factory;
  IXmlDocument* document = nullptr;
  CDovecastDataAdaptorHelper helper;
  // The helper runs while the result is being initialised, with the text left empty. The
  // parentheses around the member pointer are needed, since the call would otherwise bind first.
  Built b{(helper.*operation)(factory.get(), &record, &document), {}};
  // Tests the pointer and not the result code, so a document is serialized and released whenever
  // one was handed out.
  if (document) {
    document->Serialize(b.text);
    document->Dispose();
  }
  return b;
}

// The record type is deduced from the operation and the argument together, so each wrapper only
// has to name its operation.
Built Job(const DovecastJobInfo& info) { return Build(&CDovecastDataAdaptorHelper::GetDovecastPayload, info); }
Built Page(const FaxPageConfig& config) { return Build(&CDovecastDataAdaptorHelper::GetFaxImageConfigPayload, config); }

// Each value is different, so two swapped fields would show up in the document.
DovecastJobInfo Discrete() {
  DovecastJobInfo info;
  info.m_wsFaxNumber = u"5551234";
  info.m_nNumPages = 3;
  info.m_wsUserName = u"anna";
  info.m_wsUserDomain = u"OFFICE";
  info.m_wsMachineName = u"PC-7";
  info.m_wsApplication = u"Writer";
  info.m_wsFileName = u"letter.odt";
  info.m_wsDriverType = u"discrete";
  return info;
}

FaxPageConfig FirstPage() {
  FaxPageConfig page;
  page.m_nPageNumber = 1;
  page.m_nWidth = 1728;
  page.m_nHeight = 2200;
  page.m_wsColorMode = u"BW";
  page.m_wsCompression = u"mh";
  page.m_nHorizontalDPI = 200;
  page.m_nVerticalDPI = 200;
  return page;
}

std::string Golden(const std::string& name) {
  std::string text = zu::testing::ReadWholeFile(zu::testing::SourceDir() + "/fixtures/" + name);
  const std::string marker = "@BASE@";
  // Puts the namespace base of this build into the stored text. The search restarts at the
  // beginning after every replacement, so it ends only because the base does not itself contain
  // the marker.
  for (size_t at; (at = text.find(marker)) != std::string::npos;) text.replace(at, marker.size(), ZU_NAMESPACE_BASE_UTF8);
  return text;
}

TEST(DovecastPayload, JobDocumentOfADiscreteDriver) {
  const Built b = Job(Discrete());
  ASSERT_EQ(Hex(b.hr), Hex(S_OK));
  // The same URI is expected twice: as the namespace of the root, and as the first half of the
  // schemaLocation pair.
  const std::string uri = std::string(ZU_NAMESPACE_BASE_UTF8) + "/schemas/imaging/con/vedra/printtofaxdyn/2008/11/24";
  // The paths go by position and local name, so they need no prefix bindings. TTI_Off has no
  // counterpart in the record; the helper supplies it. The machine name is expected sixth, after
  // the driver type.
  const struct {
    const char* xpath;
    std::string expected;
  } cases[] = {
      {"string(/*/*[1]/*[1])", "5551234"},
      {"string(/*/*[1]/*[2])", "3"},
      {"string(/*/*[1]/*[3])", "TTI_Off"},
      {"local-name(/*/*[1])", "DovecastConfig"},
      {"local-name(/*/*[2])", "SourceInfo"},
      {"local-name(/*/*[2]/*[6])", "MachineName"},
      {"string(/*/*[2]/*[6])", "PC-7"},
      {"string(/*/*[2]/*[5])", "discrete"},
      {"count(/*/*)", "2"},
      {"namespace-uri(/*)", uri},
      {"local-name(/*)", "DovecastDyn"},
      {"string(/*/@*[local-name()='schemaLocation'])", uri + " DovecastDyn.xsd"},
  };
  for (const auto& c : cases) EXPECT_EQ(Trim(XPath(b.text, c.xpath)), c.expected) << c.xpath << "\n" << b.text;
  // Compares the whole document as well, which catches additions that the paths above do not look
  // at.
  EXPECT_EQ(Canonical(b.text), Canonical(Golden("DovecastJob.xml")));
}

// Unset strings still give their elements, empty but in their fixed order, and the page count is
// written as 0 rather than left out.
TEST(DovecastPayload, EmptyRecordGivesEmptyElementsInOrder) {
  const Built b = Job(DovecastJobInfo());
  ASSERT_EQ(Hex(b.hr), Hex(S_OK));
  EXPECT_EQ(Trim(XPath(b.text, "count(/*/*[1]/*)")), "3");
  EXPECT_EQ(Trim(XPath(b.text, "string(/*/*[1]/*[1])")), "");
  EXPECT_EQ(Trim(XPath(b.text, "string(/*/*[1]/*[2])")), "0");
  EXPECT_EQ(Trim(XPath(b.text, "string(/*/*[1]/*[3])")), "TTI_Off");
  EXPECT_EQ(Trim(XPath(b.text, "count(/*/*[2]/*)")), "6");
  const char* order[] = {"UserName", "UserDomain", "Application", "FileName", "DriverType", "MachineName"};
  for (int i = 0; i < 6; ++i) {
    // XPath positions start at 1, the array at 0.
    const std::string at = "/*/*[2]/*[" + std::to_string(i + 1) + "]";
    EXPECT_EQ(Trim(XPath(b.text, "local-name(" + at + ")")), order[i]) << i;
    EXPECT_EQ(Trim(XPath(b.text, "string-length(" + at + ")")), "0") << i;
  }
}

TEST(DovecastPayload, PageConfigurationAlone) {
  const Built b = Page(FirstPage());
  ASSERT_EQ(Hex(b.hr), Hex(S_OK));
  // A page document has the page configuration as its single child, without the job and source
  // parts of the job document.
  EXPECT_EQ(Trim(XPath(b.text, "count(/*/*)")), "1");
  EXPECT_EQ(Trim(XPath(b.text, "local-name(/*/*[1])")), "PageConfig");
  const struct {
    const char* name;
    const char* value;
  } children[] = {{"PageNum", "1"},     {"Width", "1728"},        {"Height", "2200"},     {"ImageType", "BW"},
                  {"Compression", "mh"}, {"HorizontalDPI", "200"}, {"VerticalDPI", "200"}};
  // The count comes first, because the loop looks at seven positions and would not notice an
  // eighth child.
  EXPECT_EQ(Trim(XPath(b.text, "count(/*/*[1]/*)")), "7");
  for (int i = 0; i < 7; ++i) {
    const std::string at = "/*/*[1]/*[" + std::to_string(i + 1) + "]";
    EXPECT_EQ(Trim(XPath(b.text, "local-name(" + at + ")")), children[i].name) << i;
    EXPECT_EQ(Trim(XPath(b.text, "string(" + at + ")")), children[i].value) << i;
  }
  EXPECT_EQ(Canonical(b.text), Canonical(Golden("DovecastPage.xml")));
}

TEST(DovecastPayload, FailuresLeaveNoDocument) {
  FaxFactory factory;
  CDovecastDataAdaptorHelper helper;
  const DovecastJobInfo info = Discrete();
  const FaxPageConfig page = FirstPage();
  // A made-up address that is never dereferenced. If it is still there after a call, the helper
  // did not write to the output, not even null.
  auto* const sentinel = reinterpret_cast<IXmlDocument*>(0x1234);
  IXmlDocument* document = sentinel;
  EXPECT_EQ(Hex(helper.GetDovecastPayload(nullptr, &info, &document)), Hex(E_INVALIDARG));
  EXPECT_EQ(document, sentinel);
  EXPECT_EQ(Hex(helper.GetFaxImageConfigPayload(nullptr, &page, &document)), Hex(E_INVALIDARG));
  EXPECT_EQ(document, sentinel);
  // The factory refuses a payload without a place for it.
  EXPECT_EQ(Hex(helper.GetDovecastPayload(factory.get(), &info, nullptr)), Hex(E_ACCESSDENIED));
  EXPECT_EQ(Hex(helper.GetFaxImageConfigPayload(factory.get(), &page, nullptr)), Hex(E_ACCESSDENIED));
  // Cleared because this call gets a valid factory and a null record, and the output must then be
  // null rather than the leftover marker.
  document = nullptr;
  EXPECT_EQ(Hex(helper.GetDovecastPayload(factory.get(), nullptr, &document)), Hex(E_INVALIDARG));
  EXPECT_EQ(document, nullptr);
}

TEST(DovecastPayload, FileNameIsCutToTheSchemasLength) {
  const std::u16string ascii(300, u'a');
  // With 254 letters in front, the pair takes up units 255 and 256, and the whole name has 260
  // units. A plain cut at 255 would keep half of the pair, so the expected length is 254.
  std::u16string pair(254, u'b');
  pair += u"\U0001F4E0";  // a surrogate pair across units 255 and 256
  pair += u"tail";
  const std::u16string exact(255, u'c');
  const struct {
    const char* name;
    std::u16string in;
    size_t units;
  } cases[] = {{"300 characters", ascii, 255}, {"pair on the limit", pair, 254}, {"exactly 255", exact, 255},
               {"short", u"a.txt", 5}};
  for (const auto& c : cases) {
    // The limit counts UTF-16 units. Names of up to 255 units pass unchanged, and longer ones are
    // cut to 255, or to 254 where a pair straddles the limit.
    EXPECT_EQ(CutDovecastFileName(c.in).size(), c.units) << c.name;
    // The same name then goes through the full payload, which shows that the helper applies the
    // cut itself and the caller need not.
    DovecastJobInfo info = Discrete();
    info.m_wsFileName = c.in;
    const Built b = Job(info);
    ASSERT_EQ(Hex(b.hr), Hex(S_OK)) << c.name;
    // xmllint counts characters: a whole pair is one.
    EXPECT_EQ(Trim(XPath(b.text, "string-length(/*/*[2]/*[4])")), std::to_string(c.units)) << c.name;
  }
}

}  // namespace
}  // namespace ZuDeviceModel
