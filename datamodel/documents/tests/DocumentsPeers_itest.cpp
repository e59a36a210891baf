// Every empty document the factories write, read back by xmllint.
#include <gtest/gtest.h>

#include <fstream>

#include "datamodel/documents/VedraFactories.h"
#include "datamodel/testing/TestBinding.h"
#include "platform/base/Utf.h"
#include "platform/testing/RunTool.h"
#include "platform/testing/TestRoot.h"

namespace ZuDeviceModel {
namespace {

using zu::testing::RunTool;
using zu::testing::ToolOutcome;

constexpr char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// The types below are those whose factories append a root; for the others CreateEmptyDocument
// returns E_FAIL and there is nothing to lint.
TEST(DocumentsPeers, EmptyDocumentsPassXmllint) {
  auto* aggregator = new CTestXmlDocumentFactoryAggregator();
  aggregator->AddRef();
  ASSERT_EQ(aggregator->Initialize(), S_OK);
  auto* fax = new testing::CTestFaxFactory();
  fax->AddRef();
  ASSERT_EQ(aggregator->RegisterXsdFactory(fax), S_OK);
  // The aggregator's own reference keeps the fax factory alive through the loop.
  fax->Dispose();

  const std::string dir = zu::testing::MakeTempDir("peer dir");
  const char16_t* types[] = {u"job:Job", u"ipdyn:InternalPrintDyn", u"vedra:corvoVedraProductConfigDyn",
                             u"vedra:corvoVedraProductStatusDyn", u"fax:FaxConfigDyn"};
  for (const char16_t* type : types) {
    const std::string name = zu::ToUtf8(type);
    IXmlDocument* doc = nullptr;
    ASSERT_EQ(aggregator->CreateEmptyDocument(type, &doc), S_OK) << name;
    std::string text;
    EXPECT_EQ(doc->Serialize(text), S_OK) << name;
    doc->Dispose();
    // A search backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(text.rfind(kDeclaration, 0), 0u) << name << "\n" << text;
    // The colon of the type name is replaced for the file name: job:Job becomes job_Job.xml.
    std::string file = name;
    for (char& c : file)
      if (c == ':') c = '_';
    const std::string path = dir + "/" + file + ".xml";
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // xmllint opens it.
    std::ofstream(path, std::ios::binary) << text;
    // A missing xmllint fails here (exit 127), it never skips.
    const ToolOutcome lint = RunTool("/usr/bin/env", {"xmllint", "--noout", path});
    EXPECT_EQ(lint.exit, 0) << name << ": " << lint.err;
    // Warnings count as failures too: xmllint may print them and still exit with 0.
    EXPECT_EQ(lint.err, "") << name;
  }
  aggregator->Dispose();
}

}  // namespace
}  // namespace ZuDeviceModel
