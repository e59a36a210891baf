// The lines the helpers write at the error (128) and exception (32) levels. The log module reads its settings at
// its first traced call, so the lines are written in a child of this executable configured before that.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datamodel/vedraxml/VedraXml.h"
#include "faxmapping/helpers/DovecastDataAdaptorHelper.h"
#include "faxmapping/helpers/DovecastJobDataAdaptorHelper.h"
#include "faxmapping/helpers/FaxDataAdaptorFaxActivityLogCapHelper.h"
#include "faxmapping/helpers/FaxDataAdaptorFaxActivityLogDynHelper.h"
#include "faxmapping/helpers/FaxDataAdaptorFaxConfigDynHelper.h"
#include "faxservice/testing/HelperTestSupport.h"
#include "faxservice/factories/tests/LogLinesSupport.h"
#include "foundation/testing/ChildProcess.h"

namespace ZuDeviceModel {
namespace {

using namespace testing;

// Drives the helpers into one failure after another so that each writes its log line, then looks
// for those lines in the log file. The test body runs twice: the parent starts this executable
// again for the same test, and the child configures the log, calls this function and checks the
// lines. The parent judges only the child's exit code. Results of the helper calls are ignored
// here, as only the log counts.
void WriteTheLines() {
  FaxFactory factory;
  {
    CacheHolder cache(factory.get());
    // Purge and close both fail, so a single call leaves the purge line, the line about the
    // resource and the CloseSession line.
    cache->hrPurge = static_cast<HRESULT>(0x83E8E8E8);
    cache->hrClose = E_FAIL;
    std::vector<FaxLogEntry> received, sent;
    CFaxDataAdaptorFaxActivityLogDynHelper(cache.cache).GetFaxLogEntries(&received, &sent);
  }
  {
    CacheHolder cache(factory.get());
    cache->texts[u"vedra:corvoVedraFaxActivityLogDyn"] =
        "<faxcfgdyn:FaxConfigDyn" + Xmlns({{"faxcfgdyn", ZuFaxXml::ns::k_faxcfgdyn}}) + "/>";
    // The text is parsed with the binding of its own root, so the fetch succeeds with a document
    // of the wrong kind. The helper's access to it then raises the CXmlNotAccessibleException that
    // is expected in the log.
    cache->parseAs[u"vedra:corvoVedraFaxActivityLogDyn"] = u"vedra:corvoVedraFaxConfigDyn";
    FaxLogEntry entry;
    CFaxDataAdaptorFaxActivityLogDynHelper(cache.cache).GetFaxLogEntry(1, 1, &entry);
  }
  {
    CacheHolder cache(factory.get());
    cache->hrGet = static_cast<HRESULT>(0x83E8E8FA);
    std::u16string text;
    CFaxDataAdaptorFaxConfigDynHelper(cache.cache).GetCompanyName(&text);
    FaxLogCapabilities caps;
    CFaxDataAdaptorFaxActivityLogCapHelper(cache.cache).GetFaxLogCapabilities(&caps);
    // The fetch must succeed again, otherwise the missing document set up next would be hidden
    // behind the earlier error code.
    cache->hrGet = S_OK;
    cache->bNoDocument = true;
    CFaxDataAdaptorFaxConfigDynHelper(cache.cache).GetPhoneNumber(&text);
    cache->bNoDocument = false;
    // A root without children makes the fetch and the access succeed, which leaves the company
    // name as the missing part.
    cache->texts[u"vedra:corvoVedraFaxConfigDyn"] =
        "<faxcfgdyn:FaxConfigDyn" + Xmlns({{"faxcfgdyn", ZuFaxXml::ns::k_faxcfgdyn}}) + "/>";
    CFaxDataAdaptorFaxConfigDynHelper(cache.cache).GetCompanyName(&text);
  }
  CDovecastDataAdaptorHelper payloads;
  DovecastJobInfo info;
  IXmlDocument* document = nullptr;
  payloads.GetDovecastPayload(nullptr, &info, &document);
  payloads.GetDovecastPayload(factory.get(), &info, nullptr);
  // "12x" is not a number, so converting the sequence number throws and the helper writes its
  // exception line.
  const std::string job = "<jobs:Job" + Xmlns({{"jobs", ZuVedraXml::ns::k_jobs}, {"pf", ZuFaxXml::ns::k_pf}}) +
                          "><jobs:JobUrl/><jobs:JobCategory/><jobs:JobState/><jobs:JobStateUpdate/><pf:DovecastStatus>"
                          "<pf:FaxLogSequenceNumber>12x</pf:FaxLogSequenceNumber></pf:DovecastStatus></jobs:Job>";
  // The document is valid, and has to be disposed, only when parsing succeeded.
  if (SUCCEEDED(factory.get()->DeserializeFromText(u"job:Job", job, &document))) {
    DovecastJobStatus status;
    CDovecastJobDataAdaptorHelper().GetDovecastJobStatus(document, &status);
    document->Dispose();
  }
}

TEST(HelperLogLines, ErrorAndExceptionLines) {
  using ZuUtils::testing::ChildCase;
  // True only in the child process; the parent falls through to RunChild.
  if (ChildCase()) {
    const std::vector<std::string> lines = testing::FaxLogLinesOf(WriteTheLines);
    // Each text is searched for as a substring anywhere in the log, so the order of this table is
    // not checked, but the wording and the tag must match the helper's message exactly.
    const testing::ExpectedLogLine expected[] = {
        {"(##)", "Failed to purge FaxActivityLogDyn from the documment cache, HR = 0x83E8E8E8"},
        {"(##)", "Unable to retrieve FaxActivityLogDyn resource"},
        {"(##)", "CFaxDataAdaptorFaxActivityLogDynHelper::GetFaxLogEntries - m_pIXmlDocumentCache->CloseSession() failed."},
        {"(EX)", "CFaxDataAdaptorFaxActivityLogDynHelper::GetFaxLogEntry caught an CXmlNotAccessibleException on "
                 "ZuFaxXml::faxactlgdyn::CFaxActivityLogDyn"},
        {"(##)", "CFaxDataAdaptorFaxConfigDynHelper::GetCompanyName: Unable to access FaxCaps resource"},
        {"(##)", "CFaxDataAdaptorFaxActivityLogCapHelper::GetFaxEntryIDMaxSize : Unable to access FaxActivityLogCap resource"},
        {"(##)", "CFaxDataAdaptorFaxConfigDynHelper::GetPhoneNumber: E_ACCESSDENIED"},
        {"(##)", "CFaxDataAdaptorFaxConfigDynHelper::GetCompanyName: E_SM_INFORMATIONNOTSUPPLIED"},
        {"(##)", "CDovecastDataAdaptorHelper::GetDovecastPayload::InitializeFactory failed 0"},
        {"(##)", "CDovecastDataAdaptorHelper::GetDovecastPayload::CreateEmptyDocument failed -2147024891"},
        {"(EX)", "CDovecastJobDataAdaptorHelper::GetDovecastJobStatus caught an exception: "},
    };
    testing::ExpectLogLines(lines, expected);
    return;
  }
  // The first argument selects the test to run in the child and must follow any renaming of this
  // test.
  const auto result = ZuUtils::testing::RunChild("HelperLogLines.ErrorAndExceptionLines", "lines", {}, "");
  EXPECT_EQ(result.exitCode, 0) << result.output;
}

}  // namespace
}  // namespace ZuDeviceModel
