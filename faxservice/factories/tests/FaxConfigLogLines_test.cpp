// The error (128) and exception (32) lines of the configuration helpers, written in a child of this executable
// whose log module is configured before its first traced call.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "faxmapping/helpers/FaxDataAdaptorCallerIdListHelper.h"
#include "faxmapping/helpers/FaxDataAdaptorConsumableConfigCapHelper.h"
#include "faxmapping/helpers/FaxDataAdaptorFaxConfigCapHelper.h"
#include "faxmapping/helpers/FaxDataAdaptorFaxConfigDynHelper.h"
#include "faxmapping/helpers/FaxForwardingDataAdaptorHelper.h"
#include "faxmapping/helpers/FaxSetupWizardSettingsDataAdaptorHelper.h"
#include "faxservice/testing/HelperTestSupport.h"
#include "faxservice/factories/tests/LogLinesSupport.h"
#include "foundation/testing/ChildProcess.h"

namespace ZuDeviceModel {
namespace {

using namespace testing;

const std::u16string kCap = u"vedra:corvoVedraFaxConfigCap";
const std::u16string kConsumable = u"vedra:corvoVedraConsumableConfigCap";
const std::u16string kCallers = u"vedra:corvoVedraCallerIdList";
const std::u16string kDyn = u"vedra:corvoVedraFaxConfigDyn";

// The helpers' results are ignored here because only the log lines matter. Each block gets its own
// cache, so a code set in one cannot leak into the next, and the calls run in the order in which
// the test lists the expected lines.
void WriteTheLines() {
  FaxFactory factory;
  // A FaxConfigDyn root is well formed but is not the root that the capability or caller-ID
  // helpers look for, so serving it under their names reaches the missing-root paths, not a parse
  // failure.
  const std::string other = "<faxcfgdyn:FaxConfigDyn" + Xmlns({{"faxcfgdyn", ZuFaxXml::ns::k_faxcfgdyn}}) + "/>";
  {
    CacheHolder cache(factory.get());
    cache->hrGet = static_cast<HRESULT>(0x83E8E8FA);
    DWORD n = 0;
    bool b = false;
    CFaxDataAdaptorFaxConfigCapHelper(cache.cache).GetMaxCompanyNameLength(&n);
    CFaxDataAdaptorFaxConfigDynHelper(cache.cache).IsFaxFromComputerEnabled(&b);
    // The failing code has to be cleared first. With S_OK and no document the helper gets past the
    // result check and logs E_ACCESSDENIED, a different line from the one for a failed get.
    cache->hrGet = S_OK;
    cache->bNoDocument = true;
    CFaxDataAdaptorFaxConfigCapHelper(cache.cache).GetMaxPickupRings(&n);
  }
  {
    // Rootless capability documents: no line for the operations that walk from the root.
    CacheHolder cache(factory.get());
    cache->texts[kConsumable] = other;
    cache->parseAs[kConsumable] = kDyn;
    cache->texts[kCap] = other;
    cache->parseAs[kCap] = kDyn;
    bool b = false;
    CFaxDataAdaptorConsumableConfigCapHelper(cache.cache).HasTALVEXDefaultFeature(&b);
    CFaxDataAdaptorFaxConfigCapHelper(cache.cache).HasSetupCompleteFeature(&b);
    // Of these three calls only this one has an expected line. The other two meet the same wrong
    // root and must stay silent, which the loop in the test checks by name.
    CFaxDataAdaptorFaxConfigCapHelper(cache.cache).HasJunkFaxBlockerFeature(&b);
  }
  {
    CacheHolder cache(factory.get());
    std::vector<FaxCallerIdEntry> entries;
    cache->hrPurge = static_cast<HRESULT>(0x83E8E8E8);
    CFaxDataAdaptorCallerIdListHelper(cache.cache).GetCallerIDLog(&entries);
    // Purging must succeed this time so that the call goes on to the rootless document. The
    // failing close then adds its own line after the exception line.
    cache->hrPurge = S_OK;
    cache->hrClose = E_FAIL;
    cache->texts[kCallers] = other;
    cache->parseAs[kCallers] = kDyn;
    CFaxDataAdaptorCallerIdListHelper(cache.cache).GetCallerIDLog(&entries);
  }
  IXmlDocument* document = nullptr;
  FaxForwardingData forwarding;
  CFaxForwardingDataAdaptorHelper().GetFaxForwardingPayload(nullptr, &forwarding, &document);
  CFaxSetupWizardSettingsDataAdaptorHelper().GetFaxSetupWizardSettingsPayload(nullptr, FaxSetupWizardSettings(),
                                                                             &document);
  // The factory is valid but there is nowhere to put the document, so creation fails. The logged
  // -2147024891 is 0x80070005, E_ACCESSDENIED, printed as a signed number.
  CFaxDataAdaptorFaxConfigDynHelper(nullptr).GetJunkFaxStatePayload(factory.get(), 1, nullptr);
}

TEST(FaxConfigLogLines, ErrorAndExceptionLines) {
  using ZuUtils::testing::ChildCase;
  // The test runs twice. The parent finds no child case and starts this same test again, and the
  // child writes and checks the lines, then returns before it could start another child.
  if (ChildCase()) {
    const std::vector<std::string> lines = testing::FaxLogLinesOf(WriteTheLines);
    const testing::ExpectedLogLine expected[] = {
        {"(##)", "CFaxDataAdaptorFaxConfigCapsHelper::GetMaxCompanyNameLength: Unable to access FaxCaps resource"},
        {"(##)", "CFaxDataAdaptorFaxConfigDynHelper::IsFaxFromComputerEnabled: Unable to access SystemSettings resource"},
        {"(##)", "CFaxDataAdaptorFaxConfigCapHelper::GetMaxPickupRings: E_ACCESSDENIED"},
        {"(##)", "CFaxDataAdaptorFaxConfigCapHelper::HasJunkFaxBlockerFeature: E_SM_INFORMATIONNOTSUPPLIED"},
        {"(##)", "Failed to purge CallerIdList from the documment cache, HR = 0x83E8E8E8"},
        {"(##)", "Unable to retrieve CallerIdList resource"},
        {"(EX)", "CFaxDataAdaptorCallerIdListHelper::GetCallerIDLog caught an CXmlNotAccessibleException on "
                 "ZuFaxXml::cid::CCallerIdList"},
        {"(##)", "CFaxDataAdaptorCallerIdListHelper::GetCallerIDLog - m_pIXmlDocumentCache->CloseSession() failed."},
        {"(##)", "CFaxForwardingDataAdaptorHelper:: GetFaxForwardingPayload::InitializeFactory failed 0"},
        {"(##)", "CFaxSetupWizardSettingsDataAdaptorHelper::GetFaxSetupWizardSettingsPayload::InitializeFactory failed 0"},
        {"(##)", "CFaxDataAdaptorFaxConfigDynHelper::GetJunkFaxStatePayload::CreateEmptyDocument failed -2147024891"},
    };
    for (const std::string& line : lines) {
      // The silence check covers error and exception lines only, so a line of another kind may
      // still name these operations.
      if (line.find("(##)") == std::string::npos && line.find("(EX)") == std::string::npos) continue;
      EXPECT_EQ(line.find("HasTALVEXDefaultFeature"), std::string::npos) << line;
      EXPECT_EQ(line.find("HasSetupCompleteFeature"), std::string::npos) << line;
    }
    testing::ExpectLogLines(lines, expected);
    return;
  }
  // The filter must match the suite and test names exactly. Failed expectations in the child reach
  // the parent through its exit code, with the child's output as the message.
  const auto result = ZuUtils::testing::RunChild("FaxConfigLogLines.ErrorAndExceptionLines", "lines", {}, "");
  EXPECT_EQ(result.exitCode, 0) << result.output;
}

}  // namespace
}  // namespace ZuDeviceModel
