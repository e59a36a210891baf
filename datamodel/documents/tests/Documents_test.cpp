/*
 * Checks the factories and documents through the aggregator: which roots a type takes, which code
 * each failure gives, what an empty document contains, and who owns what. Most tests run over the
 * kTypes table, so a new common type needs a row there and, for a new root, an entry in Roots. The
 * Factories fixture gives each of its tests a freshly initialized aggregator; the later tests
 * build their own objects and count references by hand. Documents come back with one reference
 * that the test must release, mostly through DocRef.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>

#include "datamodel/documents/VedraFactories.h"
#include "datamodel/testing/TestBinding.h"
#include "platform/base/Utf.h"
#include "platform/testing/Hex.h"
#include "platform/testing/RunTool.h"
#include "platform/testing/TestRoot.h"

namespace ZuDeviceModel {
namespace {

using testing::CTestFaxFactory;
using testing::CTestFaxXml;
using ZuUtils::CDisposableSet;
using ZuVedraXml::CZuVedraXml;

using zu::testing::Hex;

// A missing or empty fixture is reported here by name but does not stop the test, so later
// failures may follow from it.
std::string Fixture(const std::string& name) {
  const std::string bytes =
      zu::testing::ReadWholeFile(zu::testing::SourceDir() + "/../../vedraxml/tests/fixtures/" + name + ".xml");
  EXPECT_FALSE(bytes.empty()) << name;
  return bytes;
}

// Builds the smallest document with a given root: a declaration, a line feed and one childless
// element that declares its own prefix. For "map" and "ResourceMap" the element is map:ResourceMap
// with an xmlns:map attribute.
std::string Wrap(const char* prefix, const std::u16string& uri, const char* root) {
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<") + prefix + ":" + root + " xmlns:" + prefix +
         "=\"" + zu::ToUtf8(uri) + "\"/>\n";
}

// One document of each root the common factories know.
std::map<std::string, std::string> Roots() {
  namespace ns = ZuVedraXml::ns;
  // ResourceMap is in no type's accepted list, so it must be refused by every factory in the
  // table.
  return {
      {"DiscoveryTree", Fixture("DiscoveryTree")},
      {"Manifest", Fixture("Manifest")},
      {"JobList", Fixture("JobList")},
      {"Job", Wrap("jobs", ns::k_jobs, "Job")},
      {"InternalPrintCap", Fixture("InternalPrintCap")},
      {"InternalPrintDyn", Wrap("ipdyn", ns::k_ipdyn, "InternalPrintDyn")},
      {"ProductConfigDyn", Fixture("ProductConfigDyn")},
      {"ProductStatusDyn", Fixture("ProductStatusDyn")},
      {"ResourceMap", Wrap("map", ns::k_map, "ResourceMap")},
  };
}

// One row of expectations per resource type. The two last fields go together: both are set for a
// type that can build an empty document, both are null for one that cannot.
struct Expected {
  const char16_t* type;
  std::vector<std::string> accepted;  // roots the type's factory takes
  const char16_t* xsd;                // null: no empty document (E_FAIL)
  const char* emptyRoot;
};

// The three manifest types share one root, so a manifest text is taken under each of them; the
// type named by the caller decides what the document reports. Only job:Job takes two roots, and
// its empty document starts with Job.
const Expected kTypes[] = {
    {u"vedra:corvoVedraDiscoveryTree", {"DiscoveryTree"}, nullptr, nullptr},
    {u"vedra:corvoVedraJobsIfc", {"Manifest"}, nullptr, nullptr},
    {u"vedra:corvoVedraDovecastManifest", {"Manifest"}, nullptr, nullptr},
    {u"vedra:corvoVedraAddressBookManifest", {"Manifest"}, nullptr, nullptr},
    {u"job:Job", {"Job", "JobList"}, u"Jobs.xsd", "Job"},
    {u"job:Jobs", {"JobList"}, nullptr, nullptr},
    {u"ipcap:InternalPrintCap", {"InternalPrintCap"}, nullptr, nullptr},
    {u"ipdyn:InternalPrintDyn", {"InternalPrintDyn"}, u"InternalPrintDyn.xsd", "InternalPrintDyn"},
    {u"vedra:corvoVedraProductConfigDyn", {"ProductConfigDyn"}, u"ProductConfigDyn.xsd", "ProductConfigDyn"},
    {u"vedra:corvoVedraProductStatusDyn", {"ProductStatusDyn"}, u"ProductStatusDyn.xsd", "ProductStatusDyn"},
};

// Releases a document at scope end.
struct DocRef {
  // Stays null when a call fails, since the aggregator clears the out pointer first; the
  // destructor then has nothing to release.
  IXmlDocument* p = nullptr;
  ~DocRef() {
    if (p) p->Dispose();
  }
  // Hands over the raw slot without releasing what it holds, so use one DocRef for one document.
  IXmlDocument** out() { return &p; }
};

class Factories : public ::testing::Test {
 protected:
  void SetUp() override {
    m_aggregator = new CTestXmlDocumentFactoryAggregator();
    // A new object starts without a reference; this one is given back in TearDown, which runs even
    // if the assertion below fails.
    m_aggregator->AddRef();
    ASSERT_EQ(m_aggregator->Initialize(), S_OK);
  }
  void TearDown() override { m_aggregator->Dispose(); }

  CXmlDocumentFactoryAggregator* m_aggregator = nullptr;
};

// Runs 10 types against 9 roots, 90 pairs in all. Eleven are accepted, one for each type and a
// second for job:Job; the other 79 must give the unexpected-root code and no document.
TEST_F(Factories, EachTypeTakesItsRootsAndRefusesTheOthers) {
  const auto roots = Roots();
  for (const Expected& e : kTypes) {
    for (const auto& [root, text] : roots) {
      const bool accepted = std::find(e.accepted.begin(), e.accepted.end(), root) != e.accepted.end();
      DocRef doc;
      const HRESULT hr = m_aggregator->DeserializeFromText(e.type, text, doc.out());
      const std::string what = zu::ToUtf8(e.type) + " with root " + root;
      EXPECT_EQ(Hex(hr), Hex(accepted ? S_OK : ZU_E_XML_UNEXPECTED_ROOT)) << what;
      EXPECT_EQ(doc.p != nullptr, accepted) << what;
      if (!doc.p) continue;
      // The document must report the type it was asked for, not one derived from its root: a
      // Manifest read as the jobs interface stays the jobs interface.
      std::u16string type;
      EXPECT_EQ(doc.p->GetResourceType(type), S_OK);
      EXPECT_EQ(type, e.type) << what;
    }
  }
}

// Load turns every exception of the binding into one code, so bad text, a refused URL and a
// missing file look alike to the caller. The root is never reached, which is why the result is the
// same for all types.
TEST_F(Factories, BadTextAndLocationsGiveNotWellFormedOnEveryType) {
  const std::string dir = zu::testing::MakeTempDir("with blank");
  const std::string good = dir + "/DiscoveryTree.xml";
  std::ofstream(good, std::ios::binary) << Fixture("DiscoveryTree");
  // The entity points to a local file. With the whole text refused, no document exists in which
  // that file's content could appear.
  const std::string doctype =
      "<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>\n"
      "<vedra:DiscoveryTree xmlns:vedra=\"x\">&e;</vedra:DiscoveryTree>";
  // The sixth text has a valid root but a DOCTYPE without entities, which is refused as well. Its
  // cut of 39 characters equals a declaration of 38 plus a line feed, as in Wrap. The last text
  // needs its explicit length of 8, because a plain literal would end at the zero character after
  // 3.
  const std::string texts[] = {
      "",
      "<vedra:DiscoveryTree xmlns:vedra=\"x\">",
      "<a><b></a></b>",
      "not xml at all",
      doctype,
      "<?xml version=\"1.0\"?>\n<!DOCTYPE vedra:DiscoveryTree>\n" + Fixture("DiscoveryTree").substr(39),
      std::string("<a>\0</a>", 8),
  };
  // The file URL names a file that exists and loads by its path at the end of the test, so here
  // the URL form itself is what gets refused.
  const std::u16string locations[] = {
      u"http://127.0.0.1:9/DevMgmt/DiscoveryTree.xml",
      u"https://127.0.0.1:9/x.xml",
      u"file:///" + zu::ToUtf16(good),
      u"Z:" + zu::ToUtf16(dir) + u"/missing.xml",
      u"",
  };
  for (const Expected& e : kTypes) {
    const std::string type = zu::ToUtf8(e.type);
    for (size_t n = 0; n < std::size(texts); ++n) {
      DocRef doc;
      EXPECT_EQ(Hex(m_aggregator->DeserializeFromText(e.type, texts[n], doc.out())), Hex(ZU_E_XML_NOT_WELL_FORMED))
          << type << " text " << n;
      EXPECT_EQ(doc.p, nullptr);
    }
    for (const std::u16string& location : locations) {
      DocRef doc;
      EXPECT_EQ(Hex(m_aggregator->Deserialize(e.type, location, doc.out())), Hex(ZU_E_XML_NOT_WELL_FORMED))
          << type << " " << zu::ToUtf8(location);
      EXPECT_EQ(doc.p, nullptr);
    }
  }
  // The file itself loads from its Windows path.
  DocRef doc;
  EXPECT_EQ(m_aggregator->Deserialize(u"vedra:corvoVedraDiscoveryTree", u"Z:" + zu::ToUtf16(good), doc.out()), S_OK);
  ASSERT_NE(doc.p, nullptr);
}

// A listener on loopback that no client reaches: a URL as location must not be fetched.
TEST_F(Factories, UrlLocationMakesNoRequest) {
  // Non-blocking, so that the accept below returns at once when no client has come instead of
  // waiting forever.
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  // The port is still 0 here, which lets the system choose a free one; getsockname then reads it
  // back for the URL.
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(listen(listener, 4), 0);
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len), 0);
  const std::u16string url =
      u"http://127.0.0.1:" + zu::ToUtf16(std::to_string(ntohs(addr.sin_port))) + u"/DevMgmt/DiscoveryTree.xml";
  DocRef doc;
  EXPECT_EQ(Hex(m_aggregator->Deserialize(u"vedra:corvoVedraDiscoveryTree", url, doc.out())),
            Hex(ZU_E_XML_NOT_WELL_FORMED));
  // A connection would be completed by the system and wait in the queue, so accept would return it
  // even after the load has ended. An empty queue gives EAGAIN or EWOULDBLOCK; another error would
  // mean a broken listener and prove nothing.
  EXPECT_LT(accept(listener, nullptr, nullptr), 0);
  EXPECT_TRUE(errno == EAGAIN || errno == EWOULDBLOCK) << errno;
  close(listener);
}

// The last two names differ from job:Job by case alone and must not match. The text is a valid job
// list and the path is never opened, because the lookup fails first.
TEST_F(Factories, UnregisteredTypeOnEveryOperation) {
  for (const std::u16string type : {u"vedra:corvoVedraFaxConfigDyn", u"", u"job:job", u"JOB:JOB"}) {
    // A non-null marker that is never dereferenced. It is set again before each call, so a null
    // afterwards shows that this very call cleared the pointer.
    IXmlDocument* sentinel = reinterpret_cast<IXmlDocument*>(0x1);
    IXmlDocument* doc = sentinel;
    EXPECT_EQ(Hex(m_aggregator->DeserializeFromText(type, Fixture("JobList"), &doc)), Hex(ZU_E_XML_NO_FACTORY));
    EXPECT_EQ(doc, nullptr);
    doc = sentinel;
    EXPECT_EQ(Hex(m_aggregator->Deserialize(type, u"Z:\\nothing.xml", &doc)), Hex(ZU_E_XML_NO_FACTORY));
    EXPECT_EQ(doc, nullptr);
    doc = sentinel;
    EXPECT_EQ(Hex(m_aggregator->CreateEmptyDocument(type, &doc)), Hex(ZU_E_XML_NO_FACTORY));
    EXPECT_EQ(doc, nullptr);
  }
}

TEST_F(Factories, EmptyDocumentsCarryRootAndSchemaLocation) {
  for (const Expected& e : kTypes) {
    const std::string type = zu::ToUtf8(e.type);
    DocRef doc;
    const HRESULT hr = m_aggregator->CreateEmptyDocument(e.type, doc.out());
    // These factories leave CreateRootElement to the base, whose E_FAIL comes through unchanged.
    if (!e.xsd) {
      EXPECT_EQ(Hex(hr), Hex(E_FAIL)) << type;
      EXPECT_EQ(doc.p, nullptr);
      continue;
    }
    ASSERT_EQ(Hex(hr), Hex(S_OK)) << type;
    ASSERT_NE(doc.p, nullptr);
    CZuVedraXml typed;
    // The typed copy gives access to the DOM, so root and attributes are checked there rather than
    // in the text.
    IXmlDocument::GetDocument(doc.p, typed);
    const altova::XmlNode root = typed.GetNode().DocumentElement();
    EXPECT_EQ(zu::ToUtf8(root.LocalName()), e.emptyRoot);
    EXPECT_EQ(root.ChildCount(), 0u) << type;
    // The value is a pair, namespace and schema file, with one blank between: for job:Job, the
    // jobs namespace and then Jobs.xsd.
    EXPECT_EQ(root.Attribute(u"xsi:schemaLocation"), root.NamespaceUri() + u" " + e.xsd) << type;
    EXPECT_FALSE(root.NamespaceUri().empty());
    // What the factory writes it reads back.
    std::string text;
    ASSERT_EQ(doc.p->Serialize(text), S_OK);
    DocRef again;
    EXPECT_EQ(m_aggregator->DeserializeFromText(e.type, text, again.out()), S_OK) << type << "\n" << text;
  }
}

// Spells out the whole value, whereas the table test takes the namespace from the document itself
// and would not notice a wrong one.
TEST_F(Factories, InternalPrintDynSchemaLocationIsExact) {
  DocRef doc;
  ASSERT_EQ(m_aggregator->CreateEmptyDocument(u"ipdyn:InternalPrintDyn", doc.out()), S_OK);
  std::string text;
  ASSERT_EQ(doc.p->Serialize(text), S_OK);
  EXPECT_NE(text.find("xsi:schemaLocation=\"http://www.corvo.example/schemas/imaging/con/vedra/internalprintdyn/"
                      "2008/03/21 InternalPrintDyn.xsd\""),
            std::string::npos)
      << text;
}

// The out pointer is checked last, in Wrap, after parsing and the root check. The parsed document
// has to be destroyed on that path too, which the count of live objects before and after confirms.
TEST_F(Factories, NullOutPointerIsInvalidArgAndLeaksNothing) {
  const size_t live = CDisposableSet::GetCount();
  EXPECT_EQ(Hex(m_aggregator->DeserializeFromText(u"job:Jobs", Fixture("JobList"), nullptr)), Hex(E_INVALIDARG));
  EXPECT_EQ(Hex(m_aggregator->CreateEmptyDocument(u"job:Job", nullptr)), Hex(E_INVALIDARG));
  // A wrong root is found before the missing out pointer.
  EXPECT_EQ(Hex(m_aggregator->DeserializeFromText(u"job:Jobs", Fixture("Manifest"), nullptr)),
            Hex(ZU_E_XML_UNEXPECTED_ROOT));
  EXPECT_EQ(CDisposableSet::GetCount(), live);
}

// Follows the reference counts through registration, replacement and the aggregator's end.
// Initialize is not called, so the map starts empty.
TEST(Aggregator, RegisteringReplacesAndReleases) {
  auto* aggregator = new CTestXmlDocumentFactoryAggregator();
  aggregator->AddRef();
  EXPECT_EQ(Hex(aggregator->RegisterXsdFactory(nullptr)), Hex(E_INVALIDARG));

  auto* first = new CTestFaxFactory();
  auto* second = new CTestFaxFactory();
  first->AddRef();
  second->AddRef();
  ASSERT_EQ(aggregator->RegisterXsdFactory(first), S_OK);
  // One reference is the test's, one the map's.
  EXPECT_EQ(first->GetRefCount(), 2);
  // The same factory again keeps one reference for its one entry.
  ASSERT_EQ(aggregator->RegisterXsdFactory(first), S_OK);
  EXPECT_EQ(first->GetRefCount(), 2);
  ASSERT_EQ(aggregator->RegisterXsdFactory(second), S_OK);
  // The replaced factory has lost the map's reference and lives on the test's alone, so the next
  // Dispose frees it.
  EXPECT_EQ(first->GetRefCount(), 1);
  EXPECT_EQ(second->GetRefCount(), 2);
  first->Dispose();

  // The fax factory's documents come through the aggregator; the common types stay unregistered.
  DocRef doc;
  EXPECT_EQ(aggregator->CreateEmptyDocument(u"fax:FaxConfigDyn", doc.out()), S_OK);
  DocRef none;
  EXPECT_EQ(Hex(aggregator->CreateEmptyDocument(u"job:Job", none.out())), Hex(ZU_E_XML_NO_FACTORY));

  // The aggregator's destructor releases its entry, which takes the second factory from 2 to 1.
  // The fax document in doc outlives the aggregator and is released at scope end.
  aggregator->Dispose();
  EXPECT_EQ(second->GetRefCount(), 1);
  second->Dispose();
}

// A typed copy and its document are two handles on one DOM: a change through the copy shows in the
// document's text, and either handle may go first.
TEST(Documents, TypedCopiesShareTheDom) {
  CFWJobXmlDocumentFactory* factory = new CFWJobXmlDocumentFactory();
  factory->AddRef();
  IXmlDocument* doc = nullptr;
  ASSERT_EQ(factory->DeserializeFromText(Fixture("JobList"), &doc), S_OK);
  factory->Dispose();  // the document does not need its factory

  CZuVedraXml typed;
  IXmlDocument::GetDocument(doc, typed);
  EXPECT_EQ(typed.JobList.first().Job.count(), 2u);
  // Adds a third job to the fixture's two through the copy; the document itself is not touched.
  typed.JobList.first().Job.append().JobUrl.append().SetTextValue(u"/Jobs/JobList/3");
  std::string text;
  ASSERT_EQ(doc->Serialize(text), S_OK);
  EXPECT_NE(text.find("/Jobs/JobList/3"), std::string::npos);
  EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u) << text;

  // The copy keeps the DOM alive past the document.
  doc->Dispose();
  // The document's destructor has called DestroyDocument on its own handle, yet the copy must
  // still read 2 + 1 = 3 jobs.
  EXPECT_EQ(typed.JobList.first().Job.count(), 3u);
}

// GetDocument finds the binding by dynamic_cast, so a wrong binding and a null document end in the
// same exception.
TEST(Documents, WrongBindingThrowsNotAccessible) {
  auto* fax = new CTestFaxFactory();
  fax->AddRef();
  IXmlDocument* faxDoc = nullptr;
  ASSERT_EQ(fax->CreateEmptyDocument(&faxDoc), S_OK);
  CZuVedraXml vedra;
  try {
    IXmlDocument::GetDocument(faxDoc, vedra);
    ADD_FAILURE() << "no exception";
  } catch (const CXmlNotAccessibleException& e) {
    EXPECT_STREQ(e.what(), "IXmlDocument::GetDocument: document not of expected type");
  }
  // The exception comes before the assignment, so the caller's object stays as it was, here null.
  EXPECT_TRUE(vedra.IsNull());
  CTestFaxXml typed;
  IXmlDocument::GetDocument(faxDoc, typed);
  EXPECT_EQ(typed.GetNode().DocumentElement().LocalName(), u"FaxConfigDyn");

  // And the other way round, and a null document.
  IXmlDocument* vedraDoc = nullptr;
  CProductStatusDynXmlDocumentFactory status;
  // The factory is on the stack, so reference counting must not delete it.
  status.SetNoAutoDelete(true);
  ASSERT_EQ(status.CreateEmptyDocument(&vedraDoc), S_OK);
  EXPECT_THROW(IXmlDocument::GetDocument(vedraDoc, typed), CXmlNotAccessibleException);
  EXPECT_THROW(IXmlDocument::GetDocument(static_cast<IXmlDocument*>(nullptr), typed), CXmlNotAccessibleException);

  vedraDoc->Dispose();
  faxDoc->Dispose();
  fax->Dispose();
}

// A failed save must give the code and an empty text, and leave the document usable for another
// try.
TEST(Documents, SaveFailureGivesSerializeCode) {
  CTestFaxFactory fax;
  fax.SetNoAutoDelete(true);
  IXmlDocument* doc = nullptr;
  ASSERT_EQ(fax.CreateEmptyDocument(&doc), S_OK);
  // The switch is static and holds for every document of this binding. Only EXPECT checks stand
  // between setting and resetting it, since an ASSERT could leave the test early with the switch
  // still on.
  CTestFaxXml::s_failSave = true;
  // Starts filled, to show that old content does not survive a failed call.
  std::string text = "stale";
  EXPECT_EQ(Hex(doc->Serialize(text)), Hex(ZU_E_XML_SERIALIZE));
  EXPECT_TRUE(text.empty());
  CTestFaxXml::s_failSave = false;
  EXPECT_EQ(doc->Serialize(text), S_OK);
  // The schema location is still there, so the failed save took nothing from the DOM.
  EXPECT_NE(text.find("FaxConfigDyn.xsd"), std::string::npos);
  doc->Dispose();
}

}  // namespace
}  // namespace ZuDeviceModel
