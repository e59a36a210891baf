/*
 * Checks the fax binding against sample documents on disk and against documents built in memory.
 * The fixture test walks a DOM tree and the binder's type and member rows side by side, so an
 * element without a row fails, and then compares the leaf texts with a stored list of paths and
 * values. The remaining tests use the typed accessors to cover reading, absent nodes, writing,
 * enumeration facets and appended elements.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "datamodel/documents/VedraFactories.h"
#include "faxmapping/faxxml/FaxXml.h"
#include "platform/base/Utf.h"
#include "platform/testing/RunTool.h"
#include "platform/testing/TestRoot.h"

namespace ZuFaxXml {
namespace {

using altova::XmlNode;
using altova::meta::kElementMember;
using altova::meta::kTextMember;

const char* const kDocumentRoots[] = {
    "FaxConfigCap", "FaxConfigDyn", "FaxTestCap", "FaxTestDyn", "DovecastDyn", "ConsumableConfigCap",
    "FaxBlockListCap", "FaxBlockListDyn", "FaxPhoneBookCap", "FaxPhoneBookDyn", "FaxPhoneBookEntry",
    "CallerIdList", "FaxActivityLogCap", "FaxActivityLogDyn", "FaxUploadCap", "FaxUploadDyn", "AddressBooks",
    "AddressBookEntries", "AddressBookGroup", "AddressBookContact", "AddressBooksCap", "AddressBookContactCap",
    "AddressBookEntriesCap", "AddressBookGroupCap"};
// These are not document roots: their fixtures hold a job, and the element of this name is its
// fifth child element.
const char* const kPayloads[] = {"DovecastStatus", "FaxTestStatus", "FaxUploadJob"};

std::string FixturePath(const std::string& name) { return zu::testing::SourceDir() + "/fixtures/" + name; }

std::string Read(const std::string& name) {
  const std::string bytes = zu::testing::ReadWholeFile(FixturePath(name));
  EXPECT_FALSE(bytes.empty()) << name;
  return bytes;
}

CZuFaxXml Load(const std::string& text) {
  CZuFaxXml doc;
  doc.LoadFromString(text);
  return doc;
}

// Only elements use up the skip count, because the type is tested first. Whitespace nodes in an
// indented file therefore do not shift the result, and skip 4 gives the fifth element in both
// forms. The result is a null node when there are too few.
XmlNode FirstElement(const XmlNode& parent, size_t skip = 0) {
  for (XmlNode c = parent.FirstChild(); c; c = c.NextSibling())
    if (c.Type() == altova::NodeType::Element && skip-- == 0) return c;
  return {};
}

// The root member of the document class that a global element binds to.
uint32_t RootMember(const std::u16string& local) {
  const auto& doc = types[CZuFaxXml::kTypeIndex];
  // A type's members are the half-open range from firstMember to endMember in the table shared by
  // all types.
  for (uint32_t m = doc.firstMember; m < doc.endMember; ++m)
    if (local == members[m].localName) return m;
  ADD_FAILURE() << "no root member " << zu::ToUtf8(local);
  // 0 is also a usable index, so only the failure recorded above shows that the name was not
  // found.
  return 0;
}

bool HasText(uint32_t type) {
  for (uint32_t m = types[type].firstMember; m < types[type].endMember; ++m)
    if (members[m].kind == kTextMember) return true;
  return false;
}

// Every element below the node must be bound by a member of its parent's type; leaves record their text.
void Walk(const XmlNode& node, uint32_t type, const std::string& path, std::map<std::string, std::string>& leaves) {
  bool anyElement = false;
  for (XmlNode c = node.FirstChild(); c; c = c.NextSibling()) {
    if (c.Type() != altova::NodeType::Element) continue;
    anyElement = true;
    const std::u16string local = c.LocalName();
    uint32_t bound = altova::meta::kNoIndex;
    // Members are matched by local name alone; the namespace is not compared.
    for (uint32_t m = types[type].firstMember; m < types[type].endMember; ++m)
      if (members[m].kind == kElementMember && local == members[m].localName) bound = m;
    const std::string here = path + "/" + zu::ToUtf8(local);
    if (bound == altova::meta::kNoIndex) {
      ADD_FAILURE() << here << " is not bound";
      // Skips the subtree of an unbound element, which has no type to walk it with, but still
      // checks its siblings.
      continue;
    }
    Walk(c, members[bound].dataType, here, leaves);
  }
  // An element with child elements is not recorded. A leaf whose type has no text member is
  // recorded as empty whatever it holds, and where a path repeats, the last text stays.
  if (!anyElement) leaves[path] = HasText(type) ? zu::ToUtf8(node.Text()) : "";
}

// Reads lines of a path, a tab and the value. The split is at the first tab, so a value may
// contain further ones; lines without a tab are skipped.
std::map<std::string, std::string> Expected(const std::string& name) {
  std::map<std::string, std::string> values;
  std::istringstream in(Read(name + ".values"));
  for (std::string line; std::getline(in, line);) {
    const size_t tab = line.find('\t');
    if (tab != std::string::npos) values[line.substr(0, tab)] = line.substr(tab + 1);
  }
  return values;
}

TEST(FaxXmlFixtures, EveryElementIsBoundAndReadsItsValueIndentedOrNot) {
  std::vector<std::string> names(std::begin(kDocumentRoots), std::end(kDocumentRoots));
  names.insert(names.end(), std::begin(kPayloads), std::end(kPayloads));
  for (const std::string& name : names) {
    const bool payload = std::find(std::begin(kPayloads), std::end(kPayloads), name) != std::end(kPayloads);
    const auto expected = Expected(name);
    ASSERT_FALSE(expected.empty()) << name;
    // Both forms are held to the same values, so indentation must neither add leaves nor change a
    // text.
    for (const char* form : {".xml", ".oneline.xml"}) {
      SCOPED_TRACE(name + form);
      CZuFaxXml doc = Load(Read(name + form));
      XmlNode root = doc.GetNode().DocumentElement();
      if (payload) root = FirstElement(root, 4);  // the job's fifth child
      ASSERT_FALSE(root.IsNull());
      ASSERT_EQ(zu::ToUtf8(root.LocalName()), name);
      std::map<std::string, std::string> leaves;
      // The walk starts from the type that the document class gives this element name, so payloads
      // need a root member there too, although they are nested in a job.
      Walk(root, members[RootMember(root.LocalName())].dataType, "/" + name, leaves);
      EXPECT_EQ(leaves, expected);
    }
  }
}

TEST(FaxXmlValues, TypedAccessorsReadTheFixtures) {
  CZuFaxXml cfg = Load(Read("FaxConfigDyn.oneline.xml"));
  ASSERT_TRUE(cfg.FaxConfigDyn.exists());
  faxcfgdyn::CFaxConfigDyn root = cfg.FaxConfigDyn.first();
  EXPECT_EQ(root.SystemSettings.first().CompanyName.first().GetValue(), u"CompanyName text");
  EXPECT_TRUE(root.SystemSettings.first().SystemSetupComplete.first().GetBoolValue());
  // The number is 2^32 + 5, so a read cut to 32 bits would give 5 and fail.
  EXPECT_EQ(root.ReceiveSettings.first().FaxRingsToAnswer.first().GetIntValue(), 4294967301LL);
  EXPECT_EQ(root.ReceiveSettings.first().DefaultTray.first().GetValue(), u"Tray15");
  const altova::DateTime start =
      root.ReceiveSettings.first().ForwardScheduleSettings.first().ForwardStartTime.first().TimeStamp.first()
          .GetDateTimeValue();
  EXPECT_EQ(start.Year(), 2026);
  EXPECT_EQ(start.Hour(), 10);
  EXPECT_EQ(start.Second(), 30);

  CZuFaxXml cap = Load(Read("FaxConfigCap.xml"));
  const auto name = cap.FaxConfigCap.first().SystemSettingsCap.first().SystemCompanyNameSupport.first();
  EXPECT_EQ(name.length.GetIntValue(), 32);
  const auto rings = cap.FaxConfigCap.first().ReceiveSettingsCap.first().ReceiveRingsToAnswerSupport.first();
  EXPECT_EQ(rings.min.GetValue(), u"1");
  EXPECT_EQ(rings.max.GetValue(), u"99");
  EXPECT_EQ(cap.FaxConfigCap.first().ReceiveSettingsCap.first().DefaultTraySupport.first().InputBin.count(), 1u);

  CZuFaxXml log = Load(Read("FaxActivityLogDyn.xml"));
  const auto entry = log.FaxActivityLogDyn.first().FaxLogEntry.first();
  EXPECT_EQ(entry.NumPages.first().GetIntValue(), 4294967301LL);
  EXPECT_EQ(entry.DownloadID.first().GetInt32Value(), 7);
  EXPECT_EQ(entry.ResultCode.first().GetValue(), u"storageFull");

  CZuFaxXml group = Load(Read("AddressBookGroup.xml"));
  const auto contact = group.AddressBookGroup.first().AddressBookContact.first();
  EXPECT_EQ(contact.Port.first().GetIntValue(), 8080);
  EXPECT_EQ(contact.DomainName.first().GetValue(), u"DomainName.example");
}

TEST(FaxXmlValues, BooleansAbsentElementsAndAttributes) {
  CZuFaxXml doc;
  doc.CreateDocument();
  auto settings = doc.FaxConfigDyn.append().SystemSettings.append();
  auto flag = settings.SystemSetupComplete.append();
  const std::pair<const char16_t*, bool> cases[] = {
      {u"1", true}, {u"true", true}, {u"yes", true}, {u"", true}, {u"false", false}, {u"0", false}};
  // The same element is rewritten for each case. Only "false" and "0" read as false, so an empty
  // flag counts as set.
  for (const auto& [text, expected] : cases) {
    flag.SetTextValue(text);
    EXPECT_EQ(flag.GetBoolValue(), expected) << zu::ToUtf8(text);
  }

  EXPECT_FALSE(settings.CompanyName.exists());
  EXPECT_EQ(settings.CompanyName.count(), 0u);
  // Asking for a missing element gives a null object and does not throw; the error, E_POINTER,
  // comes only when its value is read.
  EXPECT_TRUE(settings.CompanyName.first().IsNull());
  try {
    settings.CompanyName.first().GetValue();
    ADD_FAILURE() << "no error";
  } catch (const _com_error& e) {
    EXPECT_EQ(static_cast<uint32_t>(e.Error()), 0x80004003u);
  }

  CZuFaxXml cap;
  cap.CreateDocument();
  auto support = cap.FaxConfigCap.append().SystemSettingsCap.append().SystemCompanyNameSupport.append();
  EXPECT_FALSE(support.length.exists());
  try {
    // A missing attribute fails with a different exception type from a missing element, so a
    // caller that handles both must catch both.
    support.length.GetValue();
    ADD_FAILURE() << "no error";
  } catch (const altova::InvalidOperationException& e) {
    EXPECT_EQ(e.message(), u"Cannot read value of non-existent attribute.");
  }
}

// Setters store a name of 300 characters and an unknown driver type unchanged, so keeping to the
// schema is up to the caller.
TEST(FaxXmlValues, WritesAreNotCheckedAgainstFacets) {
  CZuFaxXml doc;
  doc.CreateDocument();
  auto source = doc.DovecastDyn.append().SourceInfo.append();
  const std::u16string longName(300, u'n');
  source.FileName.append().SetTextValue(longName);
  source.DriverType.append().SetTextValue(u"notAType");
  auto config = doc.DovecastDyn.first().DovecastConfig.append();
  config.NumPages.append().SetUIntValue(4294967301ULL);
  EXPECT_EQ(source.FileName.first().GetValue(), longName);
  EXPECT_EQ(source.DriverType.first().GetValue(), u"notAType");
  EXPECT_EQ(config.NumPages.first().GetIntValue(), 4294967301LL);
}

// The order matters because the enumeration helpers take a token's position plus one as its value.
TEST(FaxXmlFacets, TokenListsInSchemaOrder) {
  const struct {
    const altova::meta::TypeRow& type;
    size_t count;
    const char16_t* first;
    const char16_t* last;
  } cases[] = {
      {dd::CInputBin::StaticInfo(), 34, u"ADF", u"Tray15"},
      {fax::CResultCode::StaticInfo(), 24, u"archiveError", u"storageFull"},
      {fax::CSessionType::StaticInfo(), 10, u"send", u"unknown"},
      {fax::CBlockedFaxMatch::StaticInfo(), 3, u"matchCSID", u"matchAny"},
      {dd::CEnableDisableRemove::StaticInfo(), 3, u"enabled", u"removed"},
      {pf::CFaxTxErrorStatus::StaticInfo(), 13, u"Undefined", u"PcDisconnect"},
      {dd::CImageFileEnums::StaticInfo(), 15, u"bmp", u"xps"},
      {dd::CName::StaticInfo(), 0, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    std::vector<std::u16string> tokens;
    GetEnumerationFacets(c.type, tokens);
    ASSERT_EQ(tokens.size(), c.count) << zu::ToUtf8(c.type.localName);
    // A type without enumeration facets gives an empty list, on which front and back must not be
    // called.
    if (c.count == 0) continue;
    EXPECT_EQ(tokens.front(), c.first);
    EXPECT_EQ(tokens.back(), c.last);
  }
  std::vector<std::u16string> bins;
  GetEnumerationFacets(dd::CInputBin::StaticInfo(), bins);
  // Index 18 corresponds to the tray value 19.
  EXPECT_EQ(bins[18], u"TopFeedTray");
  EXPECT_EQ(bins[19], u"Tray1");
}

// A fax payload can arrive inside a job read through the common binding. The fax element class is
// then built straight on the DOM node, without loading a fax document.
TEST(FaxXmlNodes, ElementObjectOnAJobOfTheCommonBinding) {
  ZuVedraXml::CZuVedraXml jobs;
  jobs.LoadFromString(Read("DovecastStatus.xml"));
  ASSERT_TRUE(jobs.Job.exists());
  const ZuVedraXml::jobs::CJob job = jobs.Job.first();
  XmlNode fifth = FirstElement(job.GetNode(), 4);
  ASSERT_EQ(fifth.LocalName(), u"DovecastStatus");
  const pf::CDovecastStatus status(fifth);
  EXPECT_EQ(status.FaxTxMachineStatus.first().GetValue(), u"DoorOpen");
  EXPECT_EQ(status.FaxLogSequenceNumber.first().GetIntValue(), 4294967301LL);
  EXPECT_EQ(status.PageStatus.first().State.first().GetValue(), u"Allocated");
}

TEST(FaxXmlNodes, AppendedElementsKeepTheirNamespaceAndOrder) {
  CZuFaxXml doc;
  doc.CreateDocument();
  auto settings = doc.FaxConfigDyn.append().SystemSettings.append();
  settings.PhoneNumber.append().SetTextValue(u"555");
  settings.CompanyName.append().SetTextValue(u"Acme");
  const XmlNode company = settings.CompanyName.first().GetNode();
  // The namespace comes from the element's own schema, not its parent's: CompanyName lies in the
  // dictionaries namespace, while the root lies in that of the fax configuration.
  EXPECT_EQ(company.NamespaceUri(), std::u16string(ZuVedraXml::kSchemaRoot) + u"dictionaries/1.0/");
  // Elements stay in the order of the append calls, so a caller must append them in the order the
  // document needs.
  EXPECT_EQ(FirstElement(settings.GetNode(), 0).LocalName(), u"PhoneNumber");
  EXPECT_EQ(FirstElement(settings.GetNode(), 1).LocalName(), u"CompanyName");
  EXPECT_EQ(doc.FaxConfigDyn.first().GetNode().NamespaceUri(),
            std::u16string(ZuVedraXml::kSchemaRoot) + u"vedra/faxconfigdyn/2009/03/03");
}

}  // namespace
}  // namespace ZuFaxXml
