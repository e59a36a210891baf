// Product status from small documents: status lines, the alert table and its details, the colour bits of every
// marker colour, and device values that do not parse.
#include <gtest/gtest.h>

#include "datamodel/productinfo/ProductStatusDynDataAdaptorHelper.h"
#include "datamodel/productinfo/tests/ProductTestUtil.h"
#include "datamodel/resources/VedraResourceDescriptor.h"

namespace ZuDeviceModel {
namespace {

using testing::CacheStack;
using testing::Hex;
using testing::Ns;
namespace R = Resources;

// The root declares every prefix used by the fragments below; a fragment from another namespace
// needs its declaration added here.
std::string Doc(const std::string& body) {
  return Ns(
      "<?xml version=\"1.0\"?><psdyn:ProductStatusDyn xmlns:psdyn=\"@NS@vedra/productstatusdyn/2007/10/31\" "
      "xmlns:pscat=\"@NS@vedra/productstatuscategories/2007/10/31\" "
      "xmlns:ad=\"@NS@vedra/alertdetails/2007/10/31\" xmlns:locid=\"@NS@vedra/localizationids/2007/10/31\" "
      "xmlns:dd=\"@NS@dictionaries/1.0/\">" +
      body + "</psdyn:ProductStatusDyn>");
}
// The category goes first and more after it, so a bad value passed in more follows a category that
// is valid on its own.
std::string Status(const std::string& category, const std::string& more = "") {
  return "<psdyn:Status><pscat:StatusCategory>" + category + "</pscat:StatusCategory>" + more + "</psdyn:Status>";
}
// Apart from the id and the details, the values are fixed: string id 5, sequence number 2,
// severity Warning, priority 9 and URI /r. AlertTableAndDetails checks these numbers, so a change
// here has to be repeated there.
std::string Alert(const std::string& details, const std::string& id = "cartridgeLow") {
  return "<psdyn:Alert><ad:ProductStatusAlertID>" + id +
         "</ad:ProductStatusAlertID><locid:StringId>5</locid:StringId><dd:SequenceNumber>2</dd:SequenceNumber>"
         "<ad:Severity>Warning</ad:Severity><ad:AlertPriority>9</ad:AlertPriority><ad:AlertDetails>" +
         details + "</ad:AlertDetails><dd:ResourceURI>/r</dd:ResourceURI></psdyn:Alert>";
}
std::string Table(const std::string& alerts) {
  return Doc("<psdyn:AlertTable><dd:ModificationNumber>17</dd:ModificationNumber>" + alerts + "</psdyn:AlertTable>");
}

struct Device : testing::CResourceDevice {
  explicit Device(const std::string& text) : CResourceDevice(R::VedraProductStatusDyn, text) {}
};

TEST(ProductStatus, StatusLines) {
  // An unknown category keeps its line with code 0 and gives E_INVALIDARG. A missing category, or
  // a StringId that is no number, gives 0x83E8E8EA and adds no line, even if the category was
  // good: a line joins the result only once it is wholly read. No lines at all is a success, a
  // wrong root is not.
  struct Case {
    std::string doc;
    HRESULT hr;
    std::vector<uint32_t> categories;
  } const cases[] = {
      {Doc(Status("inPowerSave") + Status("faxSending")), S_OK, {84, 66}},
      {Doc(Status("inPowerSave") + Status("faxSending") + Status("notACategory")), E_INVALIDARG, {84, 66, 0}},
      {Doc(Status("inPowerSave") + "<psdyn:Status><psdyn:EnglishString>x</psdyn:EnglishString></psdyn:Status>"),
       static_cast<HRESULT>(0x83E8E8EA),
       {84}},
      {Doc(Status("inPowerSave", "<locid:StringId>abc</locid:StringId>")), static_cast<HRESULT>(0x83E8E8EA), {}},
      {Doc(""), S_OK, {}},
      {Ns("<?xml version=\"1.0\"?><psdyn:Other xmlns:psdyn=\"@NS@vedra/productstatusdyn/2007/10/31\"/>"),
       static_cast<HRESULT>(0x83E8E8EA),
       {}},
  };
  for (const Case& c : cases) {
    Device d(c.doc);
    d.stack.AcceptAnyRoot<ZuVedraXml::CZuVedraXml>(R::VedraProductStatusDyn.TypeName());
    CProductStatusDynDataAdaptorHelper helper(d.stack.documents);
    // Three blank records go in, so a list that was not cleared would show up as extra zeros in
    // the comparison below.
    std::vector<ProductStatusRecord> lines(3);
    EXPECT_EQ(Hex(c.hr), Hex(helper.GetStatus(lines, nullptr))) << c.doc;
    std::vector<uint32_t> got;
    for (const auto& l : lines) got.push_back(l.ulCategory);
    EXPECT_EQ(c.categories, got) << c.doc;
  }
}

TEST(ProductStatus, FirstLocStringAndItsLanguage) {
  // With several LocString elements the first one supplies both text and language, here "Bereit"
  // and "de"; the French one is ignored. The string id 65536 is the first value that does not fit
  // in 16 bits, so it catches any narrowing on the way.
  Device d(Doc(Status("ready",
                      "<psdyn:LocString lang=\"de\">Bereit</psdyn:LocString><psdyn:LocString lang=\"fr\">Prêt"
                      "</psdyn:LocString><psdyn:EnglishString>Ready</psdyn:EnglishString>"
                      "<locid:StringId>65536</locid:StringId>")));
  CProductStatusDynDataAdaptorHelper helper(d.stack.documents);
  std::vector<ProductStatusRecord> lines;
  ASSERT_EQ(S_OK, helper.GetStatus(lines, nullptr));
  ASSERT_EQ(1u, lines.size());
  EXPECT_EQ(158u, lines[0].ulCategory);
  EXPECT_EQ(u"Bereit", lines[0].wsLocalizedText);
  EXPECT_EQ(u"de", lines[0].wsLanguage);
  EXPECT_EQ(u"Ready", lines[0].wsEnglishText);
  EXPECT_EQ(65536u, lines[0].ulStringId);
}

TEST(ProductStatus, AlertTableAndDetails) {
  {
    Device d(Doc("<psdyn:AlertTable><dd:ModificationNumber>17</dd:ModificationNumber></psdyn:AlertTable>"));
    CProductStatusDynDataAdaptorHelper helper(d.stack.documents);
    ProductAlertTable table;
    EXPECT_EQ(S_OK, helper.GetAlerts(table, nullptr));
    EXPECT_EQ(17u, table.ulModificationNumber);
    EXPECT_TRUE(table.alerts.empty());
  }
  {
    // A table without ModificationNumber is no error. The number is then left alone, so a caller
    // who reuses a table sees the earlier value.
    Device d(Doc("<psdyn:AlertTable/>"));
    CProductStatusDynDataAdaptorHelper helper(d.stack.documents);
    ProductAlertTable table;
    table.ulModificationNumber = 4;
    EXPECT_EQ(S_OK, helper.GetAlerts(table, nullptr));
    EXPECT_EQ(4u, table.ulModificationNumber) << "the caller's value stays";
  }
  // The first alert mixes values found in the lists with others that are not plain tokens; the
  // second has an unknown id and an unknown colour. In the second, the colour stands after the
  // media type in the document, which matters for the result checked below.
  Device d(Table(Alert("<ad:AlertDetailsMarkerColor>Cyan</ad:AlertDetailsMarkerColor>"
                       "<ad:AlertDetailsMarkerColor>Magenta+Cyan</ad:AlertDetailsMarkerColor>"
                       "<ad:AlertDetailsMarkerColor>Sepia</ad:AlertDetailsMarkerColor>"
                       "<ad:AlertDetailsMarkerLocation>2</ad:AlertDetailsMarkerLocation>"
                       "<ad:AlertDetailsMarkerLocation>front</ad:AlertDetailsMarkerLocation>"
                       "<ad:AlertDetailsMediaType>glossy</ad:AlertDetailsMediaType>"
                       "<ad:AlertDetailsConsumableTypeEnum>toner</ad:AlertDetailsConsumableTypeEnum>"
                       "<ad:AlertDetailsConsumableTypeEnum>fuser</ad:AlertDetailsConsumableTypeEnum>") +
                 Alert("<ad:AlertDetailsMediaType>vellum</ad:AlertDetailsMediaType>"
                       "<ad:AlertDetailsErrorCode>E7</ad:AlertDetailsErrorCode>"
                       "<ad:AlertDetailsMarkerColor>Chartreuse</ad:AlertDetailsMarkerColor>",
                       "nothingKnown")));
  CProductStatusDynDataAdaptorHelper helper(d.stack.documents);
  ProductAlertTable table;
  std::vector<ProductStatusRecord> lines;
  // The unknown colour and alert id do not show in the result, because a later lookup succeeds. As
  // the colour comes last in its alert, details are evidently looked up by kind and not in
  // document order; changing the order of the lookups can change the returned code.
  EXPECT_EQ(S_OK, helper.GetStatusAndAlerts(lines, table, nullptr)) << "the media type is looked up after the colour";
  ASSERT_EQ(2u, table.alerts.size());
  const ProductAlertRecord& a = table.alerts[0];
  EXPECT_EQ(27u, a.ulAlertId);
  EXPECT_EQ(3u, a.ulSeverity);
  EXPECT_EQ(5u, a.ulStringId);
  EXPECT_EQ(2u, a.ulSequenceNumber);
  EXPECT_EQ(9u, a.ulPriority);
  EXPECT_EQ(u"/r", a.wsResourceURI);
  // Three colours, two locations, one media type and one consumable, grouped by kind.
  ASSERT_EQ(7u, a.details.size());
  EXPECT_EQ(kDetailMarkerColor, a.details[0].ulKind);
  EXPECT_EQ(0x8u, a.details[0].ulMarkerColor);
  // The union of Magenta, 0x8000, and Cyan, 0x8.
  EXPECT_EQ(0x8008u, a.details[1].ulMarkerColor);
  // A colour without bits still gets its record, with 0, whereas Chartreuse in the second alert
  // gets none.
  EXPECT_EQ(0u, a.details[2].ulMarkerColor) << "Sepia";
  EXPECT_EQ(kDetailMarkerLocation, a.details[3].ulKind);
  // A location fills one of two fields: "2" is a number, so it goes to lMarkerLocationNumber and
  // the code stays 0, while "front" becomes code 4 and leaves the number at -1.
  EXPECT_EQ(0u, a.details[3].ulMarkerLocation);
  EXPECT_EQ(2, a.details[3].lMarkerLocationNumber);
  EXPECT_EQ(4u, a.details[4].ulMarkerLocation);
  EXPECT_EQ(-1, a.details[4].lMarkerLocationNumber);
  EXPECT_EQ(kDetailMediaType, a.details[5].ulKind);
  EXPECT_EQ(19u, a.details[5].ulMediaType);
  EXPECT_EQ(kDetailConsumableType, a.details[6].ulKind);
  EXPECT_EQ(29u, a.details[6].ulConsumableType);
  const ProductAlertRecord& b = table.alerts[1];
  // An alert with an unknown id is kept, with code 0, and its details are still read.
  EXPECT_EQ(0u, b.ulAlertId);
  ASSERT_EQ(2u, b.details.size()) << "no record for a colour outside the list";
  EXPECT_EQ(45u, b.details[0].ulMediaType);
  EXPECT_EQ(u"E7", b.details[1].wsText);
}

TEST(ProductStatus, EveryMarkerColourHasItsBits) {
  // No device is needed, since the colour list is already in place once the helper is constructed.
  CacheStack stack;
  CProductStatusDynDataAdaptorHelper helper(stack.documents);
  const auto& colours = helper.MarkerColorMap().Values();
  ASSERT_EQ(54u, colours.size());
  int single = 0, combined = 0, zero = 0;
  uint32_t all = 0;
  for (const std::u16string& c : colours) {
    const uint32_t bits = MarkerColorBits(c);
    // Zero has to be tested first, because it would also pass the single-bit test. That test
    // clears the lowest set bit: 0x8 & 0x7 is 0, so one bit, but 0x8008 & 0x8007 leaves 0x8000, so
    // more than one.
    if (bits == 0)
      ++zero;
    else if ((bits & (bits - 1)) == 0)
      ++single, all |= bits;
    else
      ++combined;
  }
  EXPECT_EQ(28, single);
  EXPECT_EQ(11, combined);
  EXPECT_EQ(15, zero);
  // 28 single colours that together fill 28 bits cannot share one, so this check and the count of
  // singles prove the bits distinct. A new colour changes the counts and possibly this mask.
  EXPECT_EQ(0x0FFFFFFFu, all) << "each of the 28 bits once";
  EXPECT_EQ(0x1u, MarkerColorBits(u"Black"));
  EXPECT_EQ(0x8000000u, MarkerColorBits(u"Yellow"));
  // 0x8000000 for Yellow, 0x8000 for Magenta, 0x8 for Cyan and 0x1 for Black. Names run together
  // and names joined by plus signs both give a union; the next line adds PhotoBlack, 0x100000.
  EXPECT_EQ(0x8008009u, MarkerColorBits(u"BlackCyanMagentaYellow"));
  EXPECT_EQ(0x8108009u, MarkerColorBits(u"PhotoBlack+Magenta+Cyan+Yellow+Black"));
  // Contains the letters "Black" but not the colour: 0x100000 + 0x8000 + 0x8, with bit 0x1 clear.
  // A plain substring search for Black would set it.
  EXPECT_EQ(0x108008u, MarkerColorBits(u"PhotoBlackCyanMagenta"));
}

TEST(ProductStatus, NoDocumentAndCacheFailures) {
  {
    // An empty text leaves no document to read, which gives E_POINTER and not the code for a value
    // that does not parse; the two old lines are still removed.
    Device d("");
    CProductStatusDynDataAdaptorHelper helper(d.stack.documents);
    std::vector<ProductStatusRecord> lines(2);
    EXPECT_EQ(E_POINTER, helper.GetStatus(lines, nullptr));
    EXPECT_TRUE(lines.empty());
  }
  // A stack with no device behind it: the cache itself fails, and its code has to reach the caller
  // unchanged.
  CacheStack stack;
  CProductStatusDynDataAdaptorHelper helper(stack.documents);
  ProductAlertTable table;
  EXPECT_EQ(Hex(0x83E8E8E8), Hex(helper.GetAlerts(table, nullptr))) << "the cache's code";
}

}  // namespace
}  // namespace ZuDeviceModel
