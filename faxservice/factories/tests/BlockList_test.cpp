// The block list and its limits read through a recording document cache, and the document that adds a number.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datamodel/vedraxml/NamespaceBase.h"
#include "faxmapping/helpers/FaxBlockListDataAdaptorHelper.h"
#include "faxmapping/helpers/FaxDataAdaptorFaxBlockListCapHelper.h"
#include "faxmapping/helpers/FaxDataAdaptorFaxBlockListDynHelper.h"
#include "faxservice/testing/HelperTestSupport.h"

namespace ZuDeviceModel {
namespace {

using namespace testing;

const std::u16string kList = u"vedra:corvoVedraFaxBlockListDyn";
const std::u16string kListCap = u"vedra:corvoVedraFaxBlockListCap";

// Removes the line ends that follow an XPath result, so that it can be compared with the bare
// expected value.
std::string Trim(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

// Declares the three prefixes that the entries made by Blocked rely on; an entry placed in a root
// without them would not parse.
std::string ListText(const std::string& entries) {
  return "<?xml version=\"1.0\"?>\n<faxblklistdyn:FaxBlockListDyn" +
         Xmlns({{"faxblklistdyn", ZuFaxXml::ns::k_faxblklistdyn}, {"fax", ZuFaxXml::ns::k_fax}, {"dd", ZuFaxXml::ns::k_dd}}) +
         ">" + entries + "</faxblklistdyn:FaxBlockListDyn>";
}

// An empty match or id leaves its element out altogether, so the default arguments give an entry
// with a number only.
std::string Blocked(const std::string& number, const std::string& match = "", const std::string& id = "") {
  std::string s = "<faxblklistdyn:BlockedFaxNumbers><dd:BlockedFaxNumber>" + number + "</dd:BlockedFaxNumber>";
  if (!match.empty()) s += "<fax:BlockedFaxMatch>" + match + "</fax:BlockedFaxMatch>";
  if (!id.empty()) s += "<dd:IDNumber>" + id + "</dd:IDNumber>";
  return s + "</faxblklistdyn:BlockedFaxNumbers>";
}

std::string CapText(const std::string& children) {
  return "<faxblklistcap:FaxBlockListCap" + Xmlns({{"faxblklistcap", ZuFaxXml::ns::k_faxblklistcap}}) + ">" +
         children + "</faxblklistcap:FaxBlockListCap>";
}

// Stands for whatever the caller had in the list before the read. If it turns up in a result, the
// helper has appended without clearing first.
BlockedFaxNumberEntry Marked() { return {u"caller's", 9, 99}; }

class BlockList : public ::testing::Test {
 protected:
  FaxFactory factory;
  CacheHolder cache{factory.get()};
  std::vector<BlockedFaxNumberEntry> entries{Marked()};

  // Puts the text in the cache and reads it. Tests that prepare the cache themselves call the
  // overload without a text.
  HRESULT Read(const std::string& text) {
    cache->texts[kList] = text;
    return Read();
  }
  HRESULT Read() {
    // The count is taken before the helper exists and compared after the inner block has destroyed
    // it, so a reference still held by the helper's members is not mistaken for a leak.
    const size_t live = ZuUtils::CDisposableSet::GetCount();
    HRESULT hr;
    {
      CFaxDataAdaptorFaxBlockListDynHelper helper(cache.cache);
      hr = helper.GetBlockedFaxNumbers(entries);
    }
    EXPECT_EQ(ZuUtils::CDisposableSet::GetCount(), live) << "a document or reference left behind";
    return hr;
  }
  // The purge has to come first, or the fetch could return an older cached list; the close follows
  // last, on success and on failure alike.
  static std::vector<std::string> ListCalls() {
    return {"PurgeDocument vedra:corvoVedraFaxBlockListDyn false", "GetDocument vedra:corvoVedraFaxBlockListDyn flag 1",
            "CloseSession"};
  }
};

TEST_F(BlockList, EntriesInDocumentOrderWithTheirMatch) {
  // The match names map to numbers: matchCSID is 1, matchCID 2 and matchAny 3. A missing match
  // gives 0, and so does MatchAny with a capital M, since the comparison is case-sensitive. The
  // last ID, 4294967295, is the largest a DWORD holds and must not be cut or turned negative.
  ASSERT_EQ(Hex(Read(ListText(Blocked("5551234", "matchCSID", "7") + Blocked("5559876") +
                              Blocked("123", "matchAny", "12") + Blocked("456", "MatchAny", "13") +
                              Blocked("789", "matchCID", "4294967295")))),
            Hex(S_OK));
  const struct {
    const char* number;
    DWORD match, id;
  } expected[] = {{"5551234", 1, 7}, {"5559876", 0, 0}, {"123", 3, 12}, {"456", 0, 13}, {"789", 2, 4294967295u}};
  ASSERT_EQ(entries.size(), std::size(expected));
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(U8(entries[i].Number), expected[i].number) << i;
    EXPECT_EQ(entries[i].Match, expected[i].match) << i;
    EXPECT_EQ(entries[i].IDNumber, expected[i].id) << i;
  }
  EXPECT_EQ(cache->calls, ListCalls());
}

TEST_F(BlockList, EmptyListAndEntryWithoutNumber) {
  EXPECT_EQ(Hex(Read(ListText(""))), Hex(S_OK));
  EXPECT_TRUE(entries.empty());
  // An entry element without children still counts as an entry, with an empty number and zeros,
  // and is no error.
  ASSERT_EQ(Hex(Read(ListText("<faxblklistdyn:BlockedFaxNumbers/>"))), Hex(S_OK));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(U8(entries[0].Number), "");
  EXPECT_EQ(entries[0].Match, 0u);
  EXPECT_EQ(entries[0].IDNumber, 0u);
}

// Every failure returns its code, releases the document and closes the session; entries read before stay.
TEST_F(BlockList, FailuresCloseTheSession) {
  const std::string other = "<faxcfgdyn:FaxConfigDyn" + Xmlns({{"faxcfgdyn", ZuFaxXml::ns::k_faxcfgdyn}}) + "/>";
  const struct {
    const char* name;
    HRESULT hrPurge, hrGet;
    bool noDocument;
    std::string text;
    bool otherType;
    // The last three members are the expected code, the number of entries left in the list, and
    // whether the document was asked for at all.
    HRESULT hr;
    size_t kept;
    bool fetched;
  } cases[] = {
      {"purge fails", static_cast<HRESULT>(0x83E8E8E8), S_OK, false, ListText(Blocked("1")), false,
       static_cast<HRESULT>(0x83E8E8E8), 0, false},
      {"device unreachable", S_OK, static_cast<HRESULT>(0x83E8E8FA), false, ListText(Blocked("1")), false,
       static_cast<HRESULT>(0x83E8E8FA), 0, true},
      {"no document", S_OK, S_OK, true, ListText(Blocked("1")), false, E_ACCESSDENIED, 0, true},
      {"another document", S_OK, S_OK, false, other, true, ZU_E_SM_INFORMATIONNOTSUPPLIED, 0, true},
      {"an ID that is no number after a good entry", S_OK, S_OK, false,
       ListText(Blocked("1", "", "3") + Blocked("2", "", "7x")), false, ZU_E_SM_INFORMATIONNOTSUPPLIED, 1, true},
      {"a document type declaration", S_OK, S_OK, false,
       WithDoctype(ListText(Blocked("1"))), false,
       static_cast<HRESULT>(0x83E8EEFF), 0, true},
  };
  for (const auto& c : cases) {
    // The cache is shared by all cases, so what an earlier one set is reset here; a parseAs entry
    // left over from the case with another document would spoil those after it.
    cache->calls.clear();
    cache->parseAs.clear();
    cache->hrPurge = c.hrPurge;
    cache->hrGet = c.hrGet;
    cache->bNoDocument = c.noDocument;
    cache->texts[kList] = c.text;
    if (c.otherType) cache->parseAs[kList] = u"vedra:corvoVedraFaxConfigDyn";
    // The marker is put back for each case. Even the failed purge expects 0 entries, so the list
    // is cleared before anything can go wrong.
    entries = {Marked()};
    EXPECT_EQ(Hex(Read()), Hex(c.hr)) << c.name;
    EXPECT_EQ(entries.size(), c.kept) << c.name;
    std::vector<std::string> calls = ListCalls();
    // Removes GetDocument, the middle call: after a failed purge only the purge and the close
    // remain.
    if (!c.fetched) calls.erase(calls.begin() + 1);
    EXPECT_EQ(cache->calls, calls) << c.name;
  }
}

// Either limit alone is enough for S_OK, and a limit the document lacks keeps the caller's value.
// The markers 66 and 77 show this: with only the size given, the result is 30 and 77. The max of
// 12ab is read as 12, unlike an ID of 7x in the list, which fails the read.
TEST_F(BlockList, Capabilities) {
  const struct {
    const char* name;
    std::string children;
    HRESULT hr;
    DWORD maxEntries, maxLength;
  } cases[] = {
      {"only the size", "<faxblklistcap:FaxBlockListMaxSize max=\"30\"/>", S_OK, 30, 77},
      {"both", "<faxblklistcap:BlockedFaxNumberSupport length=\"20\"/><faxblklistcap:FaxBlockListMaxSize max=\"12ab\"/>",
       S_OK, 12, 20},
      {"neither", "", ZU_E_SM_INFORMATIONNOTSUPPLIED, 66, 77},
      {"a length without its attribute", "<faxblklistcap:BlockedFaxNumberSupport/>", ZU_E_SM_INFORMATIONNOTSUPPLIED,
       66, 77},
  };
  for (const auto& c : cases) {
    cache->calls.clear();
    cache->texts[kListCap] = CapText(c.children);
    FaxBlockListCapabilities caps{66, 77};
    const size_t live = ZuUtils::CDisposableSet::GetCount();
    {
      CFaxDataAdaptorFaxBlockListCapHelper helper(cache.cache);
      EXPECT_EQ(Hex(helper.GetFaxBlockListCapabilities(&caps)), Hex(c.hr)) << c.name;
    }
    EXPECT_EQ(ZuUtils::CDisposableSet::GetCount(), live) << c.name;
    EXPECT_EQ(caps.MaxEntries, c.maxEntries) << c.name;
    EXPECT_EQ(caps.MaxNumberLength, c.maxLength) << c.name;
    // Unlike the list, the capabilities are fetched without a purge before or a close after.
    EXPECT_EQ(cache->calls, std::vector<std::string>{"GetDocument vedra:corvoVedraFaxBlockListCap flag 1"}) << c.name;
  }
  CFaxDataAdaptorFaxBlockListCapHelper helper(cache.cache);
  cache->bNoDocument = true;
  FaxBlockListCapabilities caps;
  EXPECT_EQ(Hex(helper.GetFaxBlockListCapabilities(&caps)), Hex(E_ACCESSDENIED));
  // The cache still has no document at this point, so E_INVALIDARG shows that the null pointer is
  // reported ahead of the missing document.
  EXPECT_EQ(Hex(helper.GetFaxBlockListCapabilities(nullptr)), Hex(E_INVALIDARG));
}

TEST_F(BlockList, BlockedStatusDisplay) {
  CFaxDataAdaptorFaxBlockListCapHelper helper(cache.cache);
  // The old row must be gone afterwards: the table is replaced, not extended. It gets rows for 1
  // and 2 only, in that order, and no document is fetched for them.
  ZuFaxEnums::EnumTable table{{9, u"old"}};
  ASSERT_EQ(Hex(helper.GetBlockedStatusDisplayPatterns(table)), Hex(S_OK));
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(table[0].first, 1u);
  EXPECT_EQ(table[1].first, 2u);
  EXPECT_TRUE(cache->calls.empty());
}

struct Built {
  HRESULT hr;
  std::string text;
};

// Builds the payload and returns it as text with the result code. The document is disposed of here
// once serialized; when none was built, the text stays empty.
Built AddPayload(const std::u16string& number) {
  FaxFactory factory;
  IXmlDocument* document = nullptr;
  CFaxBlockListDataAdaptorHelper helper;
  Built b{helper.GetAddNewBlockedFaxNumberPayload(factory.get(), number, &document), {}};
  if (document) {
    document->Serialize(b.text);
    document->Dispose();
  }
  return b;
}

TEST(BlockListPayload, OneNumberAndNothingElse) {
  const std::string uri = U8(ZuFaxXml::ns::k_faxblklistdyn);
  const std::string dd = U8(ZuFaxXml::ns::k_dd);
  // The empty number is accepted too and gives a BlockedFaxNumber element without text.
  for (const std::string number : {"5551234", ""}) {
    // Each char is widened to one char16_t, which is correct for plain digits.
    const Built b = AddPayload(std::u16string(number.begin(), number.end()));
    ASSERT_EQ(Hex(b.hr), Hex(S_OK)) << number;
    // The counts of 1 on each level, and of 0 below the number, prove that no match or ID element
    // is added. The number element lies in the dd namespace, its two ancestors in that of the
    // list.
    const struct {
      const char* xpath;
      std::string expected;
    } cases[] = {
        {"local-name(/*)", "FaxBlockListDyn"},
        {"namespace-uri(/*)", uri},
        {"count(/*/*)", "1"},
        {"local-name(/*/*)", "BlockedFaxNumbers"},
        {"namespace-uri(/*/*)", uri},
        {"count(/*/*/*)", "1"},
        {"local-name(/*/*/*)", "BlockedFaxNumber"},
        {"namespace-uri(/*/*/*)", dd},
        {"string(/*/*/*)", number},
        {"count(/*/*/*/*)", "0"},
    };
    for (const auto& c : cases) EXPECT_EQ(Trim(XPath(b.text, c.xpath)), c.expected) << c.xpath << "\n" << b.text;
  }
  IXmlDocument* document = nullptr;
  CFaxBlockListDataAdaptorHelper helper;
  // Without a factory the call is refused and the output pointer stays null, so the caller has
  // nothing to release.
  EXPECT_EQ(Hex(helper.GetAddNewBlockedFaxNumberPayload(nullptr, u"1", &document)), Hex(E_INVALIDARG));
  EXPECT_EQ(document, nullptr);
}

}  // namespace
}  // namespace ZuDeviceModel
