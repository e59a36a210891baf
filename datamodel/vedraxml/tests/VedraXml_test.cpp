/*
 * Tests the binding at three levels: the generated tables and their enumeration lists, the
 * accessors on small inline documents, and whole fixture files read, saved and read again.
 * Documents come in through LoadFromString, or through CreateDocument and append(), and are then
 * read through the same accessors the application uses. Failures are checked by exception type
 * and, where it matters, by error code or message. The fixture tests reduce a document to one text
 * with Digest, so that differently formatted or encoded forms can be compared.
 */
#include "datamodel/vedraxml/VedraXml.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <set>

#include "datamodel/vedraxml/ConfigXml.h"
#include "datamodel/vedraxml/EnumerationMap.h"
#include "platform/base/Utf.h"
#include "platform/testing/RunTool.h"
#include "platform/testing/TestRoot.h"

namespace ZuVedraXml {
namespace {

using altova::meta::TypeRow;

std::string Utf8(const std::u16string& s) {
  return zu::ToUtf8(s);
}

std::string Fixture(const std::string& name) {
  return zu::testing::ReadWholeFile(zu::testing::SourceDir() + "/fixtures/" + name);
}

// The returned object carries a handle to the loaded DOM, so elements taken from it keep working
// on that same document.
CZuVedraXml Load(const std::string& bytes) {
  CZuVedraXml doc;
  doc.LoadFromString(bytes);
  return doc;
}

// The tables are flat arrays cut into consecutive runs: a namespace owns the types from firstType
// up to but not including endType, and a type owns its members likewise. Each run must start where
// the one before ended, which the running values next and member check.
TEST(VedraTables, NamespacesAndLayout) {
  ASSERT_EQ(kNamespaceCount, 30u);
  EXPECT_EQ(std::u16string(namespaces[0].prefix), u"");
  EXPECT_EQ(std::u16string(namespaces[0].uri), u"");
  EXPECT_EQ(std::u16string(namespaces[10].prefix), u"ipdyn");
  EXPECT_EQ(std::u16string(namespaces[10].uri),
            u"http://www.corvo.example/schemas/imaging/con/vedra/internalprintdyn/2008/03/21");
  EXPECT_EQ(std::u16string(namespaces[2].uri), std::u16string(kSchemaRoot) + u"dictionaries/1.0/");
  EXPECT_EQ(std::u16string(namespaces[29].prefix), u"xs");
  EXPECT_EQ(std::u16string(namespaces[29].uri), u"http://www.w3.org/2001/XMLSchema");
  std::set<std::u16string> prefixes;
  uint32_t next = 0;
  for (uint32_t n = 0; n < kNamespaceCount; ++n) {
    prefixes.insert(namespaces[n].prefix);
    EXPECT_EQ(namespaces[n].binder, &binder);
    EXPECT_EQ(namespaces[n].firstType, next) << n;
    // Checks the link in the other direction: a type inside the run names the namespace that owns
    // it.
    for (uint32_t t = namespaces[n].firstType; t < namespaces[n].endType; ++t) EXPECT_EQ(types[t].namespaceIndex, n);
    next = namespaces[n].endType;
  }
  // The set drops duplicates, so 30 entries mean that no two namespaces share a prefix, the empty
  // one included.
  EXPECT_EQ(prefixes.size(), 30u);
  // With gapless runs, ending exactly at kTypeCount shows that no type lies outside a namespace.
  EXPECT_EQ(next, kTypeCount);
  // Type 0 is the document type; every type's members point back to it, in one run after another.
  EXPECT_EQ(CZuVedraXml::kTypeIndex, 0u);
  uint32_t member = 0;
  for (uint32_t t = 0; t < kTypeCount; ++t) {
    EXPECT_EQ(types[t].firstMember, member) << Utf8(types[t].localName);
    for (uint32_t m = types[t].firstMember; m < types[t].endMember; ++m) {
      EXPECT_EQ(members[m].containingType, t);
      EXPECT_LT(members[m].dataType, kTypeCount);
      // Only a text member has an empty local name. MatchesMember decides by kind first and
      // compares the name for the other members.
      EXPECT_EQ(members[m].kind == altova::meta::kTextMember, std::u16string(members[m].localName).empty());
    }
    member = types[t].endMember;
    // A type has a formatter exactly when its first member is the text member. The test for an
    // empty run comes first because firstMember of a type without members isn't an index of its
    // own and may lie past the end of the array.
    EXPECT_EQ(types[t].formatter == nullptr, types[t].firstMember == types[t].endMember ||
                                                 members[types[t].firstMember].kind != altova::meta::kTextMember)
        << Utf8(types[t].localName);
  }
  EXPECT_EQ(member, kMemberCount);
  EXPECT_EQ(altova::meta::EffectiveWhitespace(dd::CRevision::StaticInfo()), altova::Whitespace::Preserve);
  EXPECT_EQ(altova::meta::EffectiveWhitespace(jobs::CJobState::StaticInfo()), altova::Whitespace::Collapse);
  EXPECT_EQ(types[dd::CTimeStamp::kTypeIndex].formatter, &altova::kDateTimeFormatter);
  EXPECT_EQ(types[xs::ChexBinary::kTypeIndex].formatter, &altova::kHexBinaryFormatter);
}

// One expected list: its length and both ends. A lost or added token shows in the count; a change
// of order between the ends doesn't, which is why the test also looks up single positions.
struct EnumCase {
  const char* what;
  const TypeRow* type;
  size_t count;
  const char16_t* first;
  const char16_t* last;
};

TEST(VedraTables, EnumerationLists) {
  const EnumCase cases[] = {
      {"Base", &map::CBase::StaticInfo(), 2, u"Root", u"Child"},
      {"Verb", &map::CVerb::StaticInfo(), 4, u"Get", u"Delete"},
      {"EnableDisable", &dd::CEnableDisable::StaticInfo(), 2, u"enabled", u"disabled"},
      {"Fax", &dd::CFax::StaticInfo(), 2, u"Yes", u"No"},
      {"PasswordStatus", &dd::CPasswordStatus::StaticInfo(), 2, u"set", u"notSet"},
      {"ControlPanelAccess", &dd::CControlPanelAccess::StaticInfo(), 5, u"mostlyOpen", u"storedJobsOnly"},
      {"StatusCategory", &pscat::CStatusCategory::StaticInfo(), 248, u"adfKitLow", u"waitingForSupplyAssessment"},
      {"ProductStatusAlertID", &ad::CProductStatusAlertID::StaticInfo(), 225, u"adfKitLow",
       u"waitingForSupplyAssessment"},
      {"Severity", &ad::CSeverity::StaticInfo(), 4, u"Error", u"Info"},
      {"MarkerColor", &dd::CMarkerColor::StaticInfo(), 54, u"Black", u"Yellow"},
      {"LocationTypeEnum", &dd::CLocationTypeEnum::StaticInfo(), 11, u"bottom", u"top"},
      {"AlertDetailsOutputBin", &ad::CAlertDetailsOutputBin::StaticInfo(), 8, u"Auto", u"OutputBin2"},
      {"AlertDetailsInputBin", &ad::CAlertDetailsInputBin::StaticInfo(), 20, u"ADF", u"Tray6"},
      {"AlertDetailsMediaType", &ad::CAlertDetailsMediaType::StaticInfo(), 61, u"auto",
       u"genericNaturalTracingPaperEraseResistant"},
      {"AlertDetailsMediaSize", &ad::CAlertDetailsMediaSize::StaticInfo(), 127, u"10x15", u"b5"},
      {"AlertDetailsDoorCoverLocation", &ad::CAlertDetailsDoorCoverLocation::StaticInfo(), 16, u"ADFCover",
       u"jamDoorDrawer3"},
      {"AlertDetailsJamLocation", &ad::CAlertDetailsJamLocation::StaticInfo(), 22, u"adf", u"unknownJamLocation"},
      {"AlertDetailsJamClearAccessLocation", &ad::CAlertDetailsJamClearAccessLocation::StaticInfo(), 20, u"ADFCover",
       u"leftDoorAndDuplexer"},
      {"AlertDetailsUserAction", &ad::CAlertDetailsUserAction::StaticInfo(), 6, u"acknowledgeConsumableState",
       u"powerCycle"},
      {"ConsumableTypeEnum (configuration)", &ZuConfigXml::types[ZuConfigXml::dd::kConsumableTypeEnum], 33,
       u"adfMaintKit", u"rechargeableToner"},
      {"JobState", &jobs::CJobState::StaticInfo(), 8, u"Processing", u"Stored"},
      {"JobCategory", &jobs::CJobCategory::StaticInfo(), 18, u"Print", u"RemoteScan"},
      {"JobType", &ipdyn::CJobType::StaticInfo(), 57, u"calibrationPage", u"wifiDirectGuide"},
  };
  // Keeps a case from being dropped from the table unnoticed.
  ASSERT_EQ(sizeof cases / sizeof cases[0], 23u);
  for (const EnumCase& c : cases) {
    std::vector<std::u16string> values;
    GetEnumerationFacets(*c.type, values);
    // An assertion and not an expectation, because front() and back() below are undefined on an
    // empty vector.
    ASSERT_EQ(values.size(), c.count) << c.what;
    EXPECT_EQ(values.front(), c.first) << c.what;
    EXPECT_EQ(values.back(), c.last) << c.what;
  }
  std::vector<std::u16string> none;
  GetEnumerationFacets(dd::CRevision::StaticInfo(), none);  // a maxLength facet alone
  EXPECT_TRUE(none.empty());
  GetEnumerationFacets(jobs::CJob::StaticInfo(), none);  // no facets at all
  EXPECT_TRUE(none.empty());

  // Tokens from inside the lists with their 1-based positions, looked up through EnumerationMap.
  // With mostlyOpen at 1 in the control panel list, for example, mostlyRestricted has to come out
  // as 2.
  struct {
    const TypeRow* type;
    uint64_t count;
    const char16_t* token;
    uint32_t position;
  } positions[] = {
      {&ad::CProductStatusAlertID::StaticInfo(), 225, u"cartridgeLow", 27},
      {&ad::CAlertDetailsMediaType::StaticInfo(), 61, u"glossy", 19},
      {&ad::CAlertDetailsMediaType::StaticInfo(), 61, u"vellum", 45},
      {&pscat::CStatusCategory::StaticInfo(), 248, u"inPowerSave", 84},
      {&pscat::CStatusCategory::StaticInfo(), 248, u"faxSending", 66},
      {&ipdyn::CJobType::StaticInfo(), 57, u"faxActivityLog", 17},
      {&ipdyn::CJobType::StaticInfo(), 57, u"faxPhoneBookReport", 26},
      {&ZuConfigXml::types[ZuConfigXml::dd::kConsumableTypeEnum], 33, u"toner", 29},
      {&dd::CControlPanelAccess::StaticInfo(), 5, u"mostlyRestricted", 2},
  };
  for (const auto& p : positions) {
    // Preset to a value that no case expects, so that a lookup which leaves the index unwritten
    // fails.
    uint32_t index = 99;
    EXPECT_EQ(ZuDeviceModel::EnumerationMap(*p.type, p.count).GetIndex(p.token, index), S_OK) << Utf8(p.token);
    EXPECT_EQ(index, p.position) << Utf8(p.token);
  }
}

// Matching is exact: another case or a leading blank makes a token unknown. The index must be
// reset to 0 on failure and not keep the caller's 77.
TEST(EnumerationMap, Lookups) {
  const ZuDeviceModel::EnumerationMap verbs(map::CVerb::StaticInfo(), 4);
  struct {
    const char16_t* value;
    HRESULT hr;
    uint32_t index;
  } cases[] = {{u"Get", S_OK, 1},      {u"Delete", S_OK, 4},        {u"get", E_INVALIDARG, 0},
               {u"", E_INVALIDARG, 0}, {u"Patch", E_INVALIDARG, 0}, {u" Get", E_INVALIDARG, 0}};
  for (const auto& c : cases) {
    uint32_t index = 77;
    EXPECT_EQ(verbs.GetIndex(c.value, index), c.hr) << Utf8(c.value);
    EXPECT_EQ(index, c.index) << Utf8(c.value);
  }
  uint32_t index = 77;
  // The type has 4 tokens but 5 are expected, so even a listed token fails, and with E_FAIL in
  // place of E_INVALIDARG.
  EXPECT_EQ(ZuDeviceModel::EnumerationMap(map::CVerb::StaticInfo(), 5).GetIndex(u"Get", index), E_FAIL);
  EXPECT_EQ(index, 0u);
  // An expected count of 0 agrees with the empty list, so the length is not the reason for the
  // failure here; the empty list itself gives E_INVALIDARG.
  EXPECT_EQ(ZuDeviceModel::EnumerationMap(std::vector<std::u16string>{}, 0).GetIndex(u"Get", index), E_INVALIDARG);
}

// The two SupportedTree elements lie in different namespaces, urn:x and urn:other, and a comment
// stands between them. Both must be found, since only the local name is compared and only element
// children can match.
TEST(VedraBinding, MembersMatchByLocalNameInDocumentOrder) {
  const CZuVedraXml doc = Load(
      "<DiscoveryTree xmlns='urn:other' xmlns:x='urn:x'><x:SupportedTree><ResourceType>a</ResourceType>"
      "</x:SupportedTree><!-- c --><SupportedTree><ResourceType>b</ResourceType></SupportedTree>"
      "<SupportedIfc/></DiscoveryTree>");
  ASSERT_TRUE(doc.DiscoveryTree.exists());
  EXPECT_FALSE(doc.Manifest.exists());
  // Asking an existing document for an absent member gives a null element and doesn't raise; the
  // error comes only when its value is read.
  EXPECT_TRUE(doc.Manifest.first().IsNull());
  const vedra::CDiscoveryTree tree = doc.DiscoveryTree.first();
  EXPECT_EQ(tree.SupportedTree.count(), 2u);
  EXPECT_EQ(tree.SupportedTree.first().ResourceType.first().GetValue(), u"a");
  EXPECT_EQ(tree.SupportedTree.at(1).ResourceType.first().GetValue(), u"b");
  // Index 2 asks for a third match where there are two, so the search runs off the end and returns
  // a null node.
  EXPECT_TRUE(tree.SupportedTree.at(2).IsNull());
  std::vector<std::u16string> seen;
  for (const vedra::CSupportedTree& t : tree.SupportedTree.all()) seen.push_back(t.ResourceType.first().GetValue());
  EXPECT_EQ(seen, (std::vector<std::u16string>{u"a", u"b"}));
  // all() already stands on the first match, so the first MoveNext goes to the second element, b,
  // and the next one ends the walk.
  auto it = tree.SupportedTree.all();
  EXPECT_TRUE(it.MoveNext());
  EXPECT_EQ(it->ResourceType.first().GetValue(), u"b");
  EXPECT_FALSE(it.MoveNext());
  EXPECT_TRUE(it.GetCurrentNode().IsNull());
  EXPECT_FALSE(tree.SupportedFeature.exists());
  EXPECT_EQ(tree.SupportedFeature.count(), 0u);
  size_t none = 0;
  for (const auto& f : tree.SupportedFeature.all()) none += !f.IsNull();
  EXPECT_EQ(none, 0u);
  EXPECT_TRUE(tree.SupportedIfc.exists());
}

TEST(VedraBinding, ValuesOfAbsentMembersAreCOMPointerErrors) {
  const CZuVedraXml doc = Load("<Job><JobUrl>/Jobs/1</JobUrl></Job>");
  const jobs::CJob job = doc.Job.first();
  EXPECT_EQ(job.JobUrl.first().GetValue(), u"/Jobs/1");
  try {
    // first() succeeds with a null element; GetValue is what raises the error.
    job.JobState.first().GetValue();
    FAIL() << "no exception";
  } catch (const _com_error& e) {
    // HRESULT is signed, so the code is cast before it is compared with the unsigned literal,
    // which is E_POINTER.
    EXPECT_EQ(static_cast<uint32_t>(e.Error()), 0x80004003u);
  }
}

// GetValue returns text exactly as it stands, blanks and CDATA content included, while the typed
// reads convert it: " 12 " becomes 12, and 12x is refused and not cut down to 12.
TEST(VedraBinding, TextAsWrittenTypedValuesConverted) {
  const CZuVedraXml doc = Load(
      "<prdcfgdyn2:ProductConfigDyn xmlns:prdcfgdyn2='urn:p' xmlns:dd='urn:d'><ProductInformation>"
      "<dd:MakeAndModel><![CDATA[ Corvo <8600> ]]></dd:MakeAndModel>"
      "<dd:RegionInformation><dd:SuccessfulAttemptsRemaining> 12 </dd:SuccessfulAttemptsRemaining>"
      "<dd:FailedAttemptsRemaining>12x</dd:FailedAttemptsRemaining></dd:RegionInformation>"
      "<dd:FirmwareDownloadID>0A1B</dd:FirmwareDownloadID></ProductInformation>"
      "<ProductSettings><dd:TimeStamp>2024-03-09T07:05:41.75-05:30</dd:TimeStamp></ProductSettings>"
      "</prdcfgdyn2:ProductConfigDyn>");
  const auto info = doc.ProductConfigDyn.first().ProductInformation.first();
  EXPECT_EQ(info.MakeAndModel.first().GetValue(), u" Corvo <8600> ");
  const auto region = info.RegionInformation.first();
  EXPECT_EQ(region.SuccessfulAttemptsRemaining.first().GetValue(), u" 12 ");
  EXPECT_EQ(region.SuccessfulAttemptsRemaining.first().GetIntValue(), 12);
  EXPECT_THROW(region.FailedAttemptsRemaining.first().GetIntValue(), altova::ParseException);
  // Two hex digits make one byte: 0A and 1B.
  EXPECT_EQ(info.FirmwareDownloadID.first().GetValue(), (std::vector<uint8_t>{0x0A, 0x1B}));
  const altova::DateTime t =
      doc.ProductConfigDyn.first().ProductSettings.first().TimeStamp.first().GetDateTimeValue();
  // The text has 41.75 seconds; Second() gives the whole seconds only.
  EXPECT_EQ(t.Second(), 41);
  // The offset is kept in signed minutes: -05:30 is -(5 * 60 + 30) = -330.
  EXPECT_EQ(t.timezone, -330);
}

TEST(VedraBinding, AttributesAndBadHexBinary) {
  const CZuVedraXml doc = Load(Fixture("InternalPrintCap.xml"));
  const auto support = doc.InternalPrintCap.first().JobTypesSupport.first();
  EXPECT_TRUE(support.access.exists());
  EXPECT_EQ(support.access.GetValue(), u"readOnly");
  const auto status = Load(Fixture("ProductStatusDyn.xml")).ProductStatusDyn.first().Status.first();
  // The attribute is written xml:lang in the document, but the accessor looks it up by its local
  // name.
  EXPECT_EQ(status.LocString.first().lang.GetValue(), u"de");
  EXPECT_EQ(status.LocString.first().GetValue(), u"Energiesparmodus");
  // Attributes written back: the XML namespace keeps its prefix.
  CZuVedraXml created;
  created.CreateDocument();
  auto line = created.ProductStatusDyn.append().Status.append().LocString.append();
  line.lang.SetValue(u"fr");
  line.SetTextValue(u"Veille");
  std::string saved;
  created.SaveToString(saved, false, u"UTF-8");
  // The prefix xml needs no declaration, and LocString shows no xmlns because it shares its
  // parent's default namespace. Both are part of the expected text.
  EXPECT_NE(saved.find("<LocString xml:lang=\"fr\">Veille</LocString>"), std::string::npos) << saved;
  EXPECT_EQ(Load(saved).ProductStatusDyn.first().Status.first().LocString.first().lang.GetValue(), u"fr");
  const auto none = Load("<JobTypesSupport/>");
  // An element class can wrap a node directly, without a path from the document class; here the
  // root itself is the JobTypesSupport element.
  const ipcap::CJobTypesSupport bare(none.GetNode().DocumentElement());
  EXPECT_FALSE(bare.access.exists());
  try {
    bare.access.GetValue();
    FAIL();
  } catch (const altova::InvalidOperationException& e) {
    EXPECT_EQ(e.message(), u"Cannot read value of non-existent attribute.");
  }
  const auto odd = Load("<ProductInformation><FirmwareDownloadID>0A1</FirmwareDownloadID></ProductInformation>");
  const prdcfgdyn::CProductInformation info(odd.GetNode().DocumentElement());
  // 0A1 has three digits, and the last one makes no whole byte, so the read throws and doesn't
  // return a shortened value.
  EXPECT_THROW(info.FirmwareDownloadID.first().GetValue(), altova::ParseException);
}

TEST(VedraDocument, CreateAppendSchemaLocationAndSharing) {
  CZuVedraXml doc;
  doc.CreateDocument();
  try {
    doc.SetSchemaLocation(u"InternalPrintDyn.xsd");
    FAIL();
  } catch (const altova::InvalidOperationException& e) {
    EXPECT_EQ(e.message(), u"You have to add a root element before setting schema location.");
  }
  // Taken while the document is still empty. Copying an object copies the node handle and not the
  // tree, so what is added later through one is visible through the other.
  CZuVedraXml copy(doc);
  ipdyn::CInternalPrintDyn root = doc.InternalPrintDyn.append();
  root.JobType.append().SetTextValue(u"faxActivityLog");
  // The copy shares the DOM: it sees the root and its child.
  EXPECT_TRUE(copy.InternalPrintDyn.exists());
  EXPECT_EQ(copy.InternalPrintDyn.first().JobType.first().GetValue(), u"faxActivityLog");
  copy.SetSchemaLocation(u"InternalPrintDyn.xsd");
  std::string saved;
  // The location was set through the copy and is looked for in what doc saves, which shows the
  // sharing in the other direction.
  doc.SaveToString(saved, false, u"UTF-8");
  EXPECT_NE(saved.find("xsi:schemaLocation=\"http://www.corvo.example/schemas/imaging/con/vedra/internalprintdyn/"
                       "2008/03/21 InternalPrintDyn.xsd\""),
            std::string::npos)
      << saved;
  // A child in another namespace declares its own default namespace.
  root.Version.append().Revision.append().SetTextValue(u"1.0");
  // The encoding name is given in lower case here and has to be accepted like the upper-case form.
  doc.SaveToString(saved, false, u"utf-8");
  EXPECT_NE(saved.find("<Version xmlns=\"http://www.corvo.example/schemas/imaging/con/dictionaries/1.0/\">"),
            std::string::npos)
      << saved;

  // Only the copy lets go of its handle; the DOM lives on as long as doc holds it.
  copy.DestroyDocument();
  EXPECT_TRUE(copy.IsNull());
  EXPECT_TRUE(doc.InternalPrintDyn.exists());  // the other holder keeps the document
  try {
    copy.DestroyDocument();
    FAIL();
  } catch (const _com_error& e) {
    EXPECT_EQ(static_cast<uint32_t>(e.Error()), 0x80004003u);
  }
  try {
    (void)copy.InternalPrintDyn.exists();
    // exists() doesn't answer false for an owner without a node: the accessor's Owner() raises
    // E_POINTER first. False is reserved for a live owner that lacks the member.
    FAIL();
  } catch (const _com_error& e) {
    EXPECT_EQ(static_cast<uint32_t>(e.Error()), 0x80004003u);
  }

  CZuVedraXml bare;
  bare.CreateDocument();
  // The empty namespace URI leads SetSchemaLocation to the form without a namespace.
  bare.GetNode().AppendElement(u"", u"Plain");
  bare.SetSchemaLocation(u"Plain.xsd");
  bare.SaveToString(saved, false, u"UTF-8");
  EXPECT_NE(saved.find("xsi:noNamespaceSchemaLocation=\"Plain.xsd\""), std::string::npos) << saved;
}

TEST(VedraDocument, WritesTimeStampsAndChecksRanges) {
  CZuVedraXml doc;
  doc.CreateDocument();
  auto settings = doc.ProductConfigDyn.append().ProductSettings.append();
  // The offset goes in as -330 minutes and is written as -05:30; the month, day and time parts are
  // padded to two digits.
  settings.TimeStamp.append().SetDateTimeValue(altova::DateTime::FromParts(2024, 3, 9, 7, 5, 41, 0, -330));
  EXPECT_EQ(settings.TimeStamp.first().GetValue(), u"2024-03-09T07:05:41-05:30");
  // Month 13 is refused while the value is being built, so it never reaches a document.
  EXPECT_THROW(altova::DateTime::FromParts(2024, 13, 9, 7, 5, 41, 0, 0), altova::ConversionException);
  // A location that can't be fetched has to raise the same exception type as malformed XML, so
  // callers need only one handler for a failed load.
  EXPECT_THROW(doc.LoadDocument(u"http://127.0.0.1:1/DevMgmt/DiscoveryTree.xml"), altova::ParseException);
  EXPECT_TRUE(doc.ProductConfigDyn.exists());  // a failed load leaves the object as it was
}

// Reads the parts of each document that the system uses into one text, so that two forms can be compared.
std::u16string Digest(const std::string& name, const CZuVedraXml& doc) {
  std::u16string out;
  // The bar after each value keeps neighbours apart; without it "ab", "c" and "a", "bc" would give
  // the same digest.
  auto add = [&](const std::u16string& s) { out += s + u"|"; };
  // Each fixture name has its own branch. An unknown name yields an empty digest, which the
  // caller's length check turns into a failure.
  if (name == "DiscoveryTree.xml") {
    const auto tree = doc.DiscoveryTree.first();
    for (const auto& t : tree.SupportedTree.all()) {
      add(t.ResourceURI.first().GetValue());
      add(t.ResourceType.first().GetValue());
      add(t.Revision.first().GetValue());
      // Checked first because not each tree entry need have the element, and reading the value of
      // an absent one would raise E_POINTER.
      if (t.PrivacySupported.exists()) add(t.PrivacySupported.first().Privacy.first().GetValue());
    }
    for (const auto& i : tree.SupportedIfc.all()) add(i.ManifestURI.first().GetValue());
  } else if (name == "Manifest.xml") {
    const CManifestType manifest = doc.Manifest.first();
    for (const auto& n : manifest.InterfaceNamespaces.first().InterfaceNamespace.all()) add(n.GetValue());
    // The resource map is taken by its position among the manifest's children and not by name.
    // Blanks between tags therefore mustn't shift the index, or the indented and the one-line form
    // would disagree.
    const map::CResourceMap rmap(manifest.GetNode().Child(2));
    add(rmap.ResourceLink.first().ResourceURI.first().GetValue());
    const auto node = rmap.ResourceNode.first();
    add(node.ResourceLink.first().Base.first().GetValue());
    // ResourceType holds an element of another schema here, so the child's name is recorded and
    // not a text value.
    add(node.ResourceType.first().GetNode().FirstChild().Name());
    for (const auto& m : node.Methods.first().Method.all()) add(m.Verb.first().GetValue());
    add(node.XmlElement.first().ElementName.first().GetValue());
  } else if (name == "ProductConfigDyn.xml") {
    const auto info = doc.ProductConfigDyn.first().ProductInformation.first();
    add(info.Manufacturer.first().Name.first().GetValue());
    add(info.MakeAndModel.first().GetValue());
    // Parsing and formatting again checks the conversion in both directions; text that isn't a
    // valid date throws and fails the test.
    add(altova::FormatDate(altova::ParseDate(info.Version.first().Date.first().GetValue())));
    add(altova::FormatInteger(info.RegionInformation.first().SuccessfulAttemptsRemaining.first().GetIntValue()));
    add(altova::FormatHexBinary(info.FirmwareDownloadID.first().GetValue()));
    const auto settings = doc.ProductConfigDyn.first().ProductSettings.first();
    add(altova::FormatDateTime(settings.TimeStamp.first().GetDateTimeValue()));
    for (const auto& u : settings.EWS.first().ResourceURI.all()) add(u.GetValue());
    add(settings.ControlPanelAccess.first().GetValue());
  } else if (name == "ProductStatusDyn.xml") {
    const auto status = doc.ProductStatusDyn.first();
    for (const auto& s : status.Status.all()) {
      add(s.StatusCategory.first().GetValue());
      add(s.LocString.first().lang.GetValue());
    }
    const auto alert = status.AlertTable.first().Alert.first();
    add(alert.ProductStatusAlertID.first().GetValue());
    for (const auto& c : alert.AlertDetails.first().AlertDetailsMarkerColor.all()) add(c.GetValue());
  } else if (name == "JobList.xml") {
    for (const auto& j : doc.JobList.first().Job.all()) {
      add(j.JobUrl.first().GetValue());
      add(j.JobState.first().GetValue());
      add(j.JobCategory.first().GetValue());
    }
  } else if (name == "InternalPrintCap.xml") {
    const auto cap = doc.InternalPrintCap.first();
    add(cap.JobUrl.first().GetValue());
    for (const auto& j : cap.JobTypesSupport.first().JobType.all()) add(j.GetValue());
  }
  return out;
}

// The document with the blanks between its tags removed.
std::string OneLine(const std::string& xml) {
  std::string out;
  for (size_t i = 0; i < xml.size(); ++i) {
    out.push_back(xml[i]);
    // Blanks are dropped only when they start right after a tag's end and run up to the next tag.
    // In "<a>\n  <b>" the '>' is at 2 and the next '<' at 6, so i is set to 5 and the loop goes on
    // at 6. Blanks in front of text stay, as does a line end closing the file, since no tag
    // follows.
    if (xml[i] != '>') continue;
    size_t j = i + 1;
    while (j < xml.size() && std::isspace(static_cast<unsigned char>(xml[j]))) ++j;
    if (j < xml.size() && xml[j] == '<') i = j - 1;
  }
  return out;
}

// The fixtures that both tests below run through; a new name also needs its branch in Digest.
const char* const kFixtures[] = {"DiscoveryTree.xml",    "Manifest.xml", "ProductConfigDyn.xml",
                                 "ProductStatusDyn.xml", "JobList.xml",  "InternalPrintCap.xml"};

TEST(VedraFixtures, IndentedAndOneLineReadAlike) {
  for (const char* name : kFixtures) {
    const std::string indented = Fixture(name);
    ASSERT_FALSE(indented.empty()) << name;
    const std::string oneLine = OneLine(indented);
    // The first line break must be the very last character. This needs fixtures that end in a line
    // break and have none inside a text, comment or tag, where OneLine wouldn't remove it.
    ASSERT_EQ(oneLine.find('\n'), oneLine.size() - 1) << name;
    const std::u16string a = Digest(name, Load(indented)), b = Digest(name, Load(oneLine));
    // Two empty digests would compare equal, so a minimum length makes sure that something was
    // read.
    EXPECT_GT(a.size(), 10u) << name;
    EXPECT_EQ(a, b) << name << ": " << Utf8(a) << " / " << Utf8(b);
    // And the same after a save in each encoding.
    for (const char16_t* encoding : {u"UTF-8", u"UTF-16", u"UTF-16BE"}) {
      std::string saved;
      // Saved with indenting and parsed again, so the digest also has to withstand the blanks and
      // the encoding that the writer adds.
      Load(indented).SaveToString(saved, true, encoding);
      EXPECT_EQ(Digest(name, Load(saved)), a) << name << " " << Utf8(encoding);
    }
  }
}

TEST(VedraFixtures, EveryCutFailsToParse) {
  for (const char* name : kFixtures) {
    const std::string whole = Fixture(name);
    // Trailing blanks are left out because a cut among them would still leave a complete document.
    // The longest cut tried thus lacks only the final character of the last tag, and the shortest
    // is the empty string.
    size_t end = whole.size();
    while (end && std::isspace(static_cast<unsigned char>(whole[end - 1]))) --end;
    for (size_t cut = 0; cut < end; ++cut) {
      // A fresh object for each cut, so that the null check afterwards shows that a failed load
      // stored no partial document.
      CZuVedraXml doc;
      EXPECT_THROW(doc.LoadFromString(whole.substr(0, cut)), altova::ParseException) << name << " cut at " << cut;
      EXPECT_TRUE(doc.IsNull());
    }
  }
}

}  // namespace
}  // namespace ZuVedraXml
