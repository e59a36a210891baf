// The lines the block-list and phone-book helpers write at the error (128) and exception (32) levels, written in
// a child of this executable whose log module is configured before its first traced call.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "faxmapping/helpers/FaxBlockListDataAdaptorHelper.h"
#include "faxmapping/helpers/FaxDataAdaptorFaxBlockListCapHelper.h"
#include "faxmapping/helpers/FaxDataAdaptorFaxBlockListDynHelper.h"
#include "faxmapping/helpers/FaxDataAdaptorFaxPhoneBookCapHelper.h"
#include "faxmapping/helpers/FaxDataAdaptorFaxPhoneBookDynHelper.h"
#include "faxmapping/helpers/FaxPhoneBookDataAdaptorHelper.h"
#include "faxservice/testing/HelperTestSupport.h"
#include "faxservice/factories/tests/LogLinesSupport.h"
#include "foundation/testing/ChildProcess.h"

namespace ZuDeviceModel {
namespace {

using namespace testing;

// Drives the helpers through their failures in the same order as the expected lines of the test
// below. Each block has a cache of its own, so a result code or text set for one failure can't
// leak into the next; a call added here needs its line at the matching place in the list.
void WriteTheLines() {
  FaxFactory factory;
  const std::string config = "<faxcfgdyn:FaxConfigDyn" + Xmlns({{"faxcfgdyn", ZuFaxXml::ns::k_faxcfgdyn}}) + "/>";
  std::vector<BlockedFaxNumberEntry> blocked;
  std::vector<FaxPhoneBookEntryInfo> book;
  {
    CacheHolder cache(factory.get());
    // A failing purge ends the read before the document is fetched, yet the helper still closes
    // the session. With the close failing too, each of the two list readers writes three lines:
    // the purge with its code, the resource that could not be retrieved, and the close.
    cache->hrPurge = static_cast<HRESULT>(0x83E8E8E8);
    cache->hrClose = E_FAIL;
    CFaxDataAdaptorFaxBlockListDynHelper(cache.cache).GetBlockedFaxNumbers(blocked);
    CFaxDataAdaptorFaxPhoneBookDynHelper(cache.cache).GetFaxPhoneBookEntries(book);
  }
  {
    CacheHolder cache(factory.get());
    // The fetch succeeds here but hands over no document. The two list readers stay silent about
    // it, while the capability reader reports E_ACCESSDENIED, so this block adds one expected
    // line.
    cache->bNoDocument = true;
    CFaxDataAdaptorFaxBlockListDynHelper(cache.cache).GetBlockedFaxNumbers(blocked);
    CFaxDataAdaptorFaxPhoneBookDynHelper(cache.cache).GetFaxPhoneBookEntries(book);
    FaxBlockListCapabilities caps;
    CFaxDataAdaptorFaxBlockListCapHelper(cache.cache).GetFaxBlockListCapabilities(&caps);
  }
  {
    CacheHolder cache(factory.get());
    // A failing fetch is reported by both capability helpers as a resource they can't access; the
    // code itself does not appear in their lines.
    cache->hrGet = static_cast<HRESULT>(0x83E8E8FA);
    FaxBlockListCapabilities caps;
    CFaxDataAdaptorFaxBlockListCapHelper(cache.cache).GetFaxBlockListCapabilities(&caps);
    FaxPhoneBookCapabilities bookCaps;
    CFaxDataAdaptorFaxPhoneBookCapHelper(cache.cache).GetFaxPhoneBookCapabilities(&bookCaps);
  }
  {
    CacheHolder cache(factory.get());
    // The text of a fax configuration is parsed as its own type and handed over under the two list
    // types, so parsing succeeds but the root the readers want is missing. The block list reports
    // this as information not supplied, the phone book as a caught exception.
    for (const char16_t* type : {u"vedra:corvoVedraFaxBlockListDyn", u"vedra:corvoVedraFaxPhoneBookDyn"}) {
      cache->texts[type] = config;
      cache->parseAs[type] = u"vedra:corvoVedraFaxConfigDyn";
    }
    CFaxDataAdaptorFaxBlockListDynHelper(cache.cache).GetBlockedFaxNumbers(blocked);
    CFaxDataAdaptorFaxPhoneBookDynHelper(cache.cache).GetFaxPhoneBookEntries(book);
    // The entry has a name length but none of the other limits, which is enough to make the reader
    // report information not supplied.
    cache->texts[u"vedra:corvoVedraFaxPhoneBookCap"] =
        "<fpbcap:FaxPhoneBookCap" + Xmlns({{"fpbcap", ZuFaxXml::ns::k_fpbcap}}) +
        "><fpbcap:FaxPhoneBookEntryCap><fpbcap:NameSupport length=\"20\"/></fpbcap:FaxPhoneBookEntryCap>"
        "</fpbcap:FaxPhoneBookCap>";
    FaxPhoneBookCapabilities bookCaps;
    CFaxDataAdaptorFaxPhoneBookCapHelper(cache.cache).GetFaxPhoneBookCapabilities(&bookCaps);
  }
  // None of the four calls below is expected to yield a document, so there is nothing to dispose
  // of. The first three lack a factory; the last has one but no place for the document.
  IXmlDocument* document = nullptr;
  CFaxBlockListDataAdaptorHelper().GetAddNewBlockedFaxNumberPayload(nullptr, u"1", &document);
  const FaxPhoneBookEntryInfo entry;
  CFaxPhoneBookDataAdaptorHelper phoneBook;
  phoneBook.GetAddNewPhoneBookEntryPayload(nullptr, &entry, &document);
  phoneBook.GetEditAPhoneBookEntryPayload(nullptr, &entry, &document);
  phoneBook.GetEditAPhoneBookEntryPayload(factory.get(), &entry, nullptr);
}

TEST(BlockListLogLines, ErrorAndExceptionLines) {
  using ZuUtils::testing::ChildCase;
  // The test runs twice: the parent skips this branch and starts the child, which finds a case
  // set, writes the lines and compares them.
  if (ChildCase()) {
    const std::vector<std::string> lines = testing::FaxLogLinesOf(WriteTheLines);
    // The texts are spelled exactly as the helpers write them, so a change of wording there must
    // be repeated here. The number at the end of the last one, -2147024891, is 0x80070005, the
    // E_ACCESSDENIED that CreateEmptyDocument returns for a null document pointer.
    const testing::ExpectedLogLine expected[] = {
        {"(##)", "Failed to purge FaxBlockListDyn from the documment cache, HR = 0x83E8E8E8"},
        {"(##)", "Unable to retrieve FaxBlockLisyDyn resource"},
        {"(##)", "CFaxDataAdaptorFaxBlockListDynHelper::GetBlockedFaxNumbers - m_pIXmlDocumentCache->CloseSession() failed."},
        {"(##)", "Failed to purge FaxPhoneBookDyn from the documment cache, HR = 0x83E8E8E8"},
        {"(##)", "Unable to retrieve FaxPhoneBookDyn resource"},
        {"(##)", "CFaxDataAdaptorFaxPhoneBookDynHelper::GetFaxPhoneBookEntries - m_pIXmlDocumentCache->CloseSession() failed."},
        {"(##)", "CFaxDataAdaptorFaxBlockListCapHelper::GetFaxBlockListMaxSize : E_ACCESSDENIED"},
        {"(##)", "CFaxDataAdaptorFaxBlockListCapHelper::GetFaxBlockListMaxSize : Unable to access FaxCaps resource"},
        {"(##)", "CFaxDataAdaptorFaxPhoneBookCapHelper::GetPhoneBookMaxEntries : Unable to access FaxPhoneBookEntryCap resource"},
        {"(##)", "CFaxDataAdaptorFaxBlockListDynHelper::GetBlockedFaxNumbers: E_SM_INFORMATIONNOTSUPPLIED"},
        {"(EX)", "CFaxDataAdaptorFaxPhoneBookDynHelper::GetFaxPhoneBookEntries caught an CXmlNotAccessibleException on "
                 "ZuFaxXml::fpbdyn::CFaxPhoneBookDyn"},
        {"(##)", "CFaxDataAdaptorFaxPhoneBookCapHelper::GetFaxPhoneBookCapabilities : E_SM_INFORMATIONNOTSUPPLIED"},
        {"(##)", "CFaxDataAdaptorFaxBlockListDynHelper::GetAddNewBlockedFaxNumberPayload::InitializeFactory failed 0"},
        {"(##)", "CFaxDataAdaptorFaxPhoneBookDynHelper::GetAddNewPhoneBookEntryPayload::InitializeFactory failed 0"},
        {"(##)", "CFaxDataAdaptorFaxPhoneBookDynHelper::GetAEditAPhoneBookEntryPayload::InitializeFactory failed 0"},
        {"(##)", "CFaxDataAdaptorFaxPhoneBookDynHelper::GetEditAPhoneBookEntryload::CreateEmptyDocument failed "
                 "-2147024891"},
    };
    // The list readers write no line of their own for a cache without the document.
    for (const std::string& line : lines) {
      EXPECT_EQ(line.find("GetBlockedFaxNumbers: E_ACCESSDENIED"), std::string::npos) << line;
      EXPECT_EQ(line.find("GetFaxPhoneBookEntries: E_ACCESSDENIED"), std::string::npos) << line;
    }
    testing::ExpectLogLines(lines, expected);
    // Without this return the child would go on to start a child of its own.
    return;
  }
  // The first argument must stay equal to the suite and test name above, as it selects the test
  // the child runs. A failed expectation in the child shows up here only as a non-zero exit code,
  // with its output as the message.
  const auto result = ZuUtils::testing::RunChild("BlockListLogLines.ErrorAndExceptionLines", "lines", {}, "");
  EXPECT_EQ(result.exitCode, 0) << result.output;
}

}  // namespace
}  // namespace ZuDeviceModel
