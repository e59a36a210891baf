/*
 * Checks that the fax and address book XML factories parse fixture documents, refuse foreign or
 * malformed input and create empty documents, and that the aggregator holding them picks a factory
 * by resource type key. A table drives two tests with one row per factory and fixture; the tests
 * after them take single factories with rules of their own. Held keeps factories and Doc keeps the
 * documents they hand out, so references are dropped at scope end even after a failed assertion.
 * The aggregator tests use a subclass that records and replaces single registration steps, whose
 * numbers index a key list in the same order.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "faxservice/factories/FaxXmlDocumentFactoryAggregator.h"
#include "faxservice/factories/FaxXsdFactories.h"
#include "platform/base/Utf.h"
#include "platform/testing/Hex.h"
#include "platform/testing/RunTool.h"
#include "platform/testing/TestRoot.h"

namespace ZuDeviceModel {
namespace {

using zu::testing::Hex;

std::string FixturePath(const std::string& name) {
  // Three levels up from this directory leads to faxmapping, whose test fixtures are used here as
  // well, so moving or renaming them there breaks these tests.
  return zu::testing::SourceDir() + "/../../../faxmapping/faxxml/tests/fixtures/" + name;
}

std::string Fixture(const std::string& name) {
  const std::string bytes = zu::testing::ReadWholeFile(FixturePath(name));
  // Not fatal: the empty string is still returned, but the report carries the fixture's name, so
  // the parse failure that follows can be traced to its input.
  EXPECT_FALSE(bytes.empty()) << name;
  return bytes;
}

// Holds one reference to a factory or document for the scope.
template <class T>
struct Held {
  // Takes a reference of its own, so a factory fresh from new can be passed straight in. The
  // destructor gives back just that one.
  explicit Held(T* p = nullptr) : ptr(p) {
    if (ptr) ptr->AddRef();
  }
  ~Held() {
    if (ptr) ptr->Dispose();
  }
  // A copy would call Dispose a second time without a matching AddRef.
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  T* operator->() const { return ptr; }
  T* ptr;
};

// A document handed out by a factory, released at scope end.
struct Doc {
  // Unlike Held there is no AddRef before this Dispose: the factory has already passed a reference
  // to the caller. A pointer still null after a refused call needs no release.
  ~Doc() {
    if (ptr) ptr->Dispose();
  }
  // The factory writes its result through this address. An earlier document is not released first,
  // so a Doc can be passed again only while the earlier calls have yielded none.
  IXmlDocument** out() { return &ptr; }
  IXmlDocument* ptr = nullptr;
};

std::string Serialized(IXmlDocument* doc) {
  std::string text;
  // On failure the test goes on with whatever text holds, so a caller's later comparison may fail
  // too.
  EXPECT_EQ(Hex(doc->Serialize(text)), Hex(S_OK));
  return text;
}

std::string WriteTemp(const std::string& name, const std::string& text) {
  const std::string path = zu::testing::MakeTempDir("fax dir") + "/" + name;
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before a caller opens it. Binary mode keeps the bytes as given.
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// Expectations for one factory. The fixture is a base name to which the tests add ".xml" or
// ".oneline.xml", and the resource type must be reported by the factory and by the documents it
// parses.
struct Row {
  const char* fixture;
  // A function and not a pointer, so that each test builds a fresh factory and owns its lifetime.
  std::function<IXsdFactory*()> make;
  const char16_t* resourceType;
  // Whether CreateEmptyDocument yields a document; false means it fails and leaves the pointer
  // null.
  bool writable;
};

// A factory added here needs both fixture files. The upload job list is left to its own test,
// because its fixture holds a single job, which that factory refuses as root. Read-only is not
// limited to the names ending in Cap: CallerIdList creates no empty document either.
std::vector<Row> Rows() {
  return {
      {"FaxConfigCap", [] { return new CFaxConfigCapXmlDocumentFactory; }, u"vedra:corvoVedraFaxConfigCap", false},
      {"FaxConfigDyn", [] { return new CFaxConfigDynXmlDocumentFactory; }, u"vedra:corvoVedraFaxConfigDyn", true},
      {"FaxTestCap", [] { return new CFaxTestCapXmlDocumentFactory; }, u"vedra:corvoVedraFaxTestCap", false},
      {"FaxTestDyn", [] { return new CFaxTestDynXmlDocumentFactory; }, u"vedra:corvoVedraFaxTestDyn", true},
      {"DovecastDyn", [] { return new CDovecastXmlDocumentFactory; }, u"vedra:corvoVedraDovecastDyn", true},
      {"ConsumableConfigCap", [] { return new CConsumableConfigCapXmlDocumentFactory; },
       u"vedra:corvoVedraConsumableConfigCap", false},
      {"FaxBlockListCap", [] { return new CFaxBlockListCapXmlDocumentFactory; }, u"vedra:corvoVedraFaxBlockListCap",
       false},
      {"FaxBlockListDyn", [] { return new CFaxBlockListDynXmlDocumentFactory; }, u"vedra:corvoVedraFaxBlockListDyn",
       true},
      {"FaxPhoneBookCap", [] { return new CFaxPhoneBookCapXmlDocumentFactory; }, u"vedra:corvoVedraFaxPhoneBookCap",
       false},
      {"FaxPhoneBookDyn", [] { return new CFaxPhoneBookDynXmlDocumentFactory; }, u"vedra:corvoVedraFaxPhoneBookDyn",
       true},
      {"CallerIdList", [] { return new CCallerIdListXmlDocumentFactory; }, u"vedra:corvoVedraCallerIdList", false},
      {"FaxActivityLogCap", [] { return new CFaxActivityLogCapXmlDocumentFactory; },
       u"vedra:corvoVedraFaxActivityLogCap", false},
      {"FaxActivityLogDyn", [] { return new CFaxActivityLogDynXmlDocumentFactory; },
       u"vedra:corvoVedraFaxActivityLogDyn", true},
      {"FaxUploadCap", [] { return new CFaxUploadCapXmlDocumentFactory; }, u"vedra:corvoVedraFaxUploadCap", false},
      {"FaxUploadDyn", [] { return new CFaxUploadDynXmlDocumentFactory; }, u"vedra:corvoVedraFaxUploadDyn", true},
      {"AddressBooks", [] { return new CVedraAddressBooksXmlDocumentFactory; }, u"addr:AddressBooks", true},
      {"AddressBookEntries", [] { return new CVedraAddressBookEntriesDocumentFactory; }, u"addr:AddressBookEntries",
       true},
      {"AddressBookGroup", [] { return new CVedraAddressBookGroupsDocumentFactory; }, u"addr:AddressBookGroup", true},
      {"AddressBookContact", [] { return new CVedraAddressBookContactsXmlDocumentFactory; },
       u"addr:AddressBookContact", true},
      {"AddressBooksCap", [] { return new CVedraAddressBooksCapXmlDocumentFactory; }, u"addr:AddressBooksCap", false},
      {"AddressBookContactCap", [] { return new CVedraAddressBookContactCapXmlDocumentFactory; },
       u"addr:AddressBookContactCap", false},
      {"AddressBookEntriesCap", [] { return new CVedraAddressBookEntriesCapXmlDocumentFactory; },
       u"addr:AddressBookEntriesCap", false},
      {"AddressBookGroupCap", [] { return new CVedraAddressBookGroupCapXmlDocumentFactory; },
       u"addr:AddressBookGroupCap", false},
  };
}

TEST(FaxFactories, EveryFixtureParsesFromTextAndFileUnderItsResourceType) {
  for (const Row& row : Rows()) {
    SCOPED_TRACE(row.fixture);
    Held<IXsdFactory> factory(row.make());
    std::u16string key;
    // Fatal, unlike the checks after it: a factory that can't name its type ends the whole test,
    // including the rows still to come.
    ASSERT_EQ(factory->GetResourceType(key), S_OK);
    EXPECT_EQ(key, row.resourceType);
    // Both layouts of the same fixture must parse, so whitespace between elements must not matter
    // to the factory.
    for (const char* form : {".xml", ".oneline.xml"}) {
      Doc fromText;
      ASSERT_EQ(Hex(factory->DeserializeFromText(Fixture(std::string(row.fixture) + form), fromText.out())),
                Hex(S_OK));
      std::u16string name;
      fromText.ptr->GetResourceType(name);
      EXPECT_EQ(name, row.resourceType);
      ZuFaxXml::CZuFaxXml typed;
      // GetDocument throws when the document belongs to another binding, so this line also shows
      // that the factory built a fax document. The check after it shows that the typed view is
      // attached to a root element.
      IXmlDocument::GetDocument(fromText.ptr, typed);
      EXPECT_FALSE(typed.GetNode().DocumentElement().IsNull());
    }
    Doc fromFile;
    // The file route takes a UTF-16 path, and is tried with the ".xml" form alone.
    EXPECT_EQ(Hex(factory->Deserialize(zu::ToUtf16(FixturePath(std::string(row.fixture) + ".xml")), fromFile.out())),
              Hex(S_OK));
  }
}

TEST(FaxFactories, RootChecksAndFailures) {
  for (const Row& row : Rows()) {
    SCOPED_TRACE(row.fixture);
    Held<IXsdFactory> factory(row.make());
    // The expected local name in a namespace of another date passes.
    std::string text = Fixture(std::string(row.fixture) + ".xml");
    // Each pass replaces one match with text of the same length that can't match again, so the
    // loop ends. A namespace part such as "/2009/03/03" becomes "/1909/03/03", while the local
    // names stay as they were.
    for (size_t at; (at = text.find("/20")) != std::string::npos;) text.replace(at, 3, "/19");
    Doc otherDate;
    EXPECT_EQ(Hex(factory->DeserializeFromText(text, otherDate.out())), Hex(S_OK));

    Doc wrongRoot, broken, doctype;
    // The two refusals have different codes: well-formed text with a foreign root gives
    // 0x83E8EEDB, text that isn't well-formed gives 0x83E8EEFF. Later tests use the codes to tell
    // how far a document got.
    EXPECT_EQ(Hex(factory->DeserializeFromText("<a:Other xmlns:a=\"urn:x\"/>", wrongRoot.out())), "0x83E8EEDB");
    EXPECT_EQ(wrongRoot.ptr, nullptr);
    EXPECT_EQ(Hex(factory->DeserializeFromText("<root><unclosed></root>", broken.out())), "0x83E8EEFF");
    EXPECT_EQ(broken.ptr, nullptr);

    Doc none;
    // A null out pointer is E_INVALIDARG on both parse routes even though the input is good.
    EXPECT_EQ(Hex(factory->DeserializeFromText(Fixture(std::string(row.fixture) + ".xml"), nullptr)), "0x80070057");
    EXPECT_EQ(Hex(factory->Deserialize(zu::ToUtf16(FixturePath(std::string(row.fixture) + ".xml")), nullptr)),
              "0x80070057");
    // Creating has another code for the null pointer, E_ACCESSDENIED, and it is the same for
    // writable and read-only factories.
    EXPECT_EQ(Hex(factory->CreateEmptyDocument(nullptr)), "0x80070005");
    Doc empty;
    const HRESULT created = factory->CreateEmptyDocument(empty.out());
    // Read-only factories answer E_FAIL to a valid pointer, so the row's flag decides which
    // outcome is right.
    if (row.writable) {
      EXPECT_EQ(Hex(created), Hex(S_OK));
      EXPECT_NE(empty.ptr, nullptr);
    } else {
      EXPECT_EQ(Hex(created), "0x80004005");
      EXPECT_EQ(empty.ptr, nullptr);
    }
  }
}

TEST(FaxFactories, DoctypeFailsAndNamesNoFileThatIsRead) {
  const std::string secret = WriteTemp("secret.txt", "SECRET");
  Held<IXsdFactory> factory(new CFaxConfigDynXmlDocumentFactory);
  // Two ways for a document type declaration to name an outside file: as the external DTD, and as
  // an entity used in the content. The named file exists, so the failure can't come from a missing
  // one.
  const std::string texts[] = {
      "<?xml version=\"1.0\"?><!DOCTYPE FaxConfigDyn SYSTEM \"" + secret + "\"><FaxConfigDyn/>",
      "<?xml version=\"1.0\"?><!DOCTYPE FaxConfigDyn [<!ENTITY x SYSTEM \"file://" + secret +
          "\">]><FaxConfigDyn><x>&x;</x></FaxConfigDyn>",
  };
  for (const std::string& text : texts) {
    Doc doc;
    // The code is the one for text that isn't well-formed, although the first text is well-formed
    // XML: the declaration itself is refused.
    EXPECT_EQ(Hex(factory->DeserializeFromText(text, doc.out())), "0x83E8EEFF");
    EXPECT_EQ(doc.ptr, nullptr);
    const std::string path = WriteTemp("doctype.xml", text);
    // The same Doc can be passed again because the text route has just left its pointer null.
    EXPECT_EQ(Hex(factory->Deserialize(zu::ToUtf16(path), doc.out())), "0x83E8EEFF");
  }
}

// This factory creates one kind of root and parses another: a new document is a single
// FaxPhoneBookEntry, while parsing wants the whole phone book.
TEST(FaxFactories, PhoneBookDocumentsAreCreatedAsEntries) {
  Held<IXsdFactory> factory(new CFaxPhoneBookDynXmlDocumentFactory);
  Doc entry;
  ASSERT_EQ(factory->CreateEmptyDocument(entry.out()), S_OK);
  ZuFaxXml::CZuFaxXml typed;
  IXmlDocument::GetDocument(entry.ptr, typed);
  EXPECT_TRUE(typed.FaxPhoneBookEntry.exists());
  const std::string text = Serialized(entry.ptr);
  Doc parsed;
  // The factory's own new document, written out and read back, is therefore refused with the
  // wrong-root code, so a round trip through one factory can't be assumed.
  EXPECT_EQ(Hex(factory->DeserializeFromText(text, parsed.out())), "0x83E8EEDB");
  Doc book;
  EXPECT_EQ(Hex(factory->DeserializeFromText(Fixture("FaxPhoneBookDyn.xml"), book.out())), Hex(S_OK));
}

// The factory for job events parses a jobs:JobList whose content is read through CZuVedraXml and
// not through the fax binding.
TEST(FaxFactories, UploadListIsAJobListOfTheCommonBinding) {
  Held<IXsdFactory> factory(new CFaxUploadJobsXmlDocumentFactory);
  std::u16string key;
  factory->GetResourceType(key);
  EXPECT_EQ(key, u"vedra:corvoVedraJobEvent");
  std::string job = Fixture("FaxUploadJob.xml");
  Doc single;
  // The fixture's root is one job, which this factory refuses; the test then wraps the same job in
  // a list.
  EXPECT_EQ(Hex(factory->DeserializeFromText(job, single.out())), "0x83E8EEDB");
  const std::string uri = "http://www.corvo.example/schemas/imaging/con/vedra/jobs/2009/04/30";
  // Cutting from the first job tag drops the XML declaration, which may stand only at the very
  // start of a document and would make the wrapped text malformed.
  const size_t body = job.find("<jobs:Job");
  const std::string list = "<?xml version=\"1.0\"?><jobs:JobList xmlns:jobs=\"" + uri + "\">" + job.substr(body) +
                           "</jobs:JobList>";
  Doc listed;
  ASSERT_EQ(Hex(factory->DeserializeFromText(list, listed.out())), Hex(S_OK));
  ZuVedraXml::CZuVedraXml typed;
  IXmlDocument::GetDocument(listed.ptr, typed);
  EXPECT_EQ(typed.JobList.first().Job.count(), 1u);
  Doc none;
  EXPECT_EQ(Hex(factory->CreateEmptyDocument(none.out())), "0x80004005");
}

// A typed view must match the binding the document was built with. The discovery tree belongs to
// the common one, so asking for a fax view has to throw and not give an empty view.
TEST(FaxFactories, GetDocumentRefusesADocumentOfTheCommonBinding) {
  Held<IXsdFactory> factory(new CDiscoveryTreeXmlDocumentFactory);
  Doc tree;
  ASSERT_EQ(factory->DeserializeFromText(
                "<vedra:DiscoveryTree xmlns:vedra=\"http://www.corvo.example/schemas/imaging/con/vedra/2007/09/21\"/>",
                tree.out()),
            S_OK);
  ZuFaxXml::CZuFaxXml typed;
  try {
    IXmlDocument::GetDocument(tree.ptr, typed);
    // Reached only when nothing was thrown. An exception of another type isn't caught here and
    // fails the test through the framework.
    ADD_FAILURE() << "no exception";
  } catch (const CXmlNotAccessibleException& e) {
    EXPECT_STREQ(e.what(), "IXmlDocument::GetDocument: document not of expected type");
  }
}

// New documents saved at once: a declaration, well-formed, the root in its namespace with its schema location.
TEST(FaxFactories, NewDocumentsSerialiseWithRootAndSchemaLocation) {
  const std::string base = "http://www.corvo.example/schemas/imaging/con/";
  const struct {
    std::function<IXsdFactory*()> make;
    std::string uri, root, xsd;
  } cases[] = {
      {[] { return new CFaxConfigDynXmlDocumentFactory; }, base + "vedra/faxconfigdyn/2009/03/03", "FaxConfigDyn",
       "FaxConfigDyn.xsd"},
      {[] { return new CDovecastXmlDocumentFactory; }, base + "vedra/printtofaxdyn/2008/11/24", "DovecastDyn",
       "DovecastDyn.xsd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.root);
    Held<IXsdFactory> factory(c.make());
    Doc doc;
    ASSERT_EQ(factory->CreateEmptyDocument(doc.out()), S_OK);
    const std::string bare = Serialized(doc.ptr);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test:
    // nothing may come before the declaration.
    EXPECT_EQ(bare.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u) << bare;
    if (c.root == "FaxConfigDyn") {
      ZuFaxXml::CZuFaxXml typed;
      // The typed view works on the document's own tree: the elements appended through it must
      // show up when doc is serialised again below.
      IXmlDocument::GetDocument(doc.ptr, typed);
      auto settings = typed.FaxConfigDyn.first().SystemSettings.append();
      settings.CompanyName.append().SetTextValue(u"Acme");
      settings.PhoneNumber.append().SetTextValue(u"555");
    }
    const std::string text = Serialized(doc.ptr);
    const std::string path = WriteTemp(c.root + ".xml", text);
    // Without a schema option the tool checks well-formedness alone. The path is an argument of
    // its own, so the space in the directory name does no harm.
    const auto lint = zu::testing::RunTool("/usr/bin/xmllint", {"--noout", path});
    EXPECT_EQ(lint.exit, 0) << lint.err;
    // ElementTree reports names as {namespace}local, so the comparison doesn't depend on the
    // prefixes the serialiser picks. The script prints the root, its schema location and the tags
    // below the root, one line for each.
    const std::string script =
        "import sys, xml.etree.ElementTree as E\n"
        "r = E.parse(sys.argv[1]).getroot()\n"
        "print(r.tag)\n"
        "print(r.get('{http://www.w3.org/2001/XMLSchema-instance}schemaLocation'))\n"
        "print(' '.join(e.tag for e in r.iter() if e is not r))\n";
    const auto py = zu::testing::RunTool("/usr/bin/python3", {"-c", script, path});
    ASSERT_EQ(py.exit, 0) << py.err;
    // The schema location is a pair, namespace then file, joined by one space. In the fax
    // configuration SystemSettings is in the root's namespace, but CompanyName and PhoneNumber are
    // in the dictionary namespace. The other document has no elements below its root, so its third
    // line is empty.
    std::string expected = "{" + c.uri + "}" + c.root + "\n" + c.uri + " " + c.xsd + "\n";
    if (c.root == "FaxConfigDyn")
      expected += "{" + c.uri + "}SystemSettings {" + base + "dictionaries/1.0/}CompanyName {" + base +
                  "dictionaries/1.0/}PhoneNumber\n";
    else
      expected += "\n";
    EXPECT_EQ(py.out, expected);
  }
}

// Records the factories the aggregator creates and the error lines it traces; can replace one step's outcome.
class CProbeAggregator : public CFaxXmlDocumentFactoryAggregator {
 public:
  // Takes the step number. Returning null hands the aggregator a null factory, throwing simulates
  // a failed allocation, and the pointer value 1 asks for the real factory. When unset, real
  // factories are made throughout.
  std::function<IXsdFactory*(size_t)> replace;
  // Plain pointers without references of their own: use them only while the aggregator that
  // registered them is alive.
  std::vector<IXsdFactory*> created;
  size_t calls = 0;
  std::vector<std::u16string> lines;

 protected:
  IXsdFactory* CreateFactory(size_t step) override {
    // Counted before the replacement runs, so a step that throws is included in calls, though it
    // adds nothing to created.
    ++calls;
    IXsdFactory* f = replace ? replace(step) : nullptr;
    // The value 1 is a marker that is compared and never dereferenced. It leaves null free to mean
    // a null factory.
    if (!replace || f == reinterpret_cast<IXsdFactory*>(1)) f = CFaxXmlDocumentFactoryAggregator::CreateFactory(step);
    created.push_back(f);
    return f;
  }
  // The lines are kept here and not passed on to the base class.
  void TraceError(const std::u16string& line) override { lines.push_back(line); }
};

// The position is the step number, so the order matters: step 9 is the fax configuration and step
// 20 DovecastDyn, and the out-of-memory cases below rely on these numbers.
const char16_t* const kKeys[] = {
    u"vedra:corvoVedraDiscoveryTree", u"vedra:corvoVedraJobsIfc", u"vedra:corvoVedraDovecastManifest",
    u"vedra:corvoVedraFaxConfigCap", u"vedra:corvoVedraFaxTestCap", u"vedra:corvoVedraFaxUploadCap",
    u"vedra:corvoVedraFaxUploadDyn", u"vedra:corvoVedraFaxBlockListCap", u"vedra:corvoVedraFaxBlockListDyn",
    u"vedra:corvoVedraFaxConfigDyn", u"vedra:corvoVedraFaxTestDyn", u"vedra:corvoVedraFaxActivityLogCap",
    u"vedra:corvoVedraFaxActivityLogDyn", u"vedra:corvoVedraFaxPhoneBookCap", u"vedra:corvoVedraFaxPhoneBookDyn",
    u"vedra:corvoVedraCallerIdList", u"ipcap:InternalPrintCap", u"vedra:corvoVedraProductConfigDyn",
    u"ipdyn:InternalPrintDyn", u"vedra:corvoVedraConsumableConfigCap", u"vedra:corvoVedraDovecastDyn",
    u"vedra:corvoVedraProductStatusDyn", u"vedra:corvoVedraJobEvent", u"job:Job", u"job:Jobs",
    u"vedra:corvoVedraAddressBookManifest", u"addr:AddressBooks", u"addr:AddressBookEntries",
    u"addr:AddressBookGroup", u"addr:AddressBookContact", u"addr:AddressBooksCap", u"addr:AddressBookContactCap",
    u"addr:AddressBookEntriesCap", u"addr:AddressBookGroupCap"};

TEST(FaxAggregator, InitializeRegistersTheThirtyFourFactoriesInOrder) {
  Held<CProbeAggregator> agg(new CProbeAggregator);
  ASSERT_EQ(Hex(agg->Initialize()), Hex(S_OK));
  // Fatal, because the loop below indexes created, kKeys and Steps() up to 33.
  ASSERT_EQ(agg->created.size(), 34u);
  EXPECT_TRUE(agg->lines.empty());
  for (size_t i = 0; i < 34; ++i) {
    std::u16string key;
    agg->created[i]->GetResourceType(key);
    EXPECT_EQ(key, kKeys[i]) << i;
    // The class name comes from another base than IXsdFactory, hence the cast; a factory that
    // doesn't derive from IDisposableImpl would give null here.
    EXPECT_STREQ(dynamic_cast<IDisposableImpl*>(agg->created[i])->GetTypeName(), CFaxXmlDocumentFactoryAggregator::Steps()[i].className) << i;
    Doc doc;
    // Found: the factory answers (not well-formed), not the aggregator (no factory).
    EXPECT_EQ(Hex(agg->DeserializeFromText(kKeys[i], "not xml", doc.out())), "0x83E8EEFF") << i;
  }
  // The three manifest keys have three factories of one class.
  EXPECT_NE(agg->created[1], agg->created[2]);
  // They must be separate objects, since each reports a different key: steps 1, 2 and 25.
  EXPECT_NE(agg->created[2], agg->created[25]);
  EXPECT_NE(agg->created[1], agg->created[25]);
  EXPECT_STREQ(dynamic_cast<IDisposableImpl*>(agg->created[25])->GetTypeName(), "CVedraManifestXmlDocumentFactory");

  // A single job parses as "job:Job" but not as the upload list.
  const std::string job = Fixture("FaxUploadJob.xml");
  Doc asJob, asEvent;
  EXPECT_EQ(Hex(agg->DeserializeFromText(u"job:Job", job, asJob.out())), Hex(S_OK));
  EXPECT_EQ(Hex(agg->DeserializeFromText(u"vedra:corvoVedraJobEvent", job, asEvent.out())), "0x83E8EEDB");
  std::u16string name;
  asJob.ptr->GetResourceType(name);
  EXPECT_EQ(name, u"job:Job");

  Doc none;
  // An unknown key has its own code, distinct from the parse errors. The next call spells a
  // registered key in lower case and gets the same code, so keys are matched with regard to case.
  EXPECT_EQ(Hex(agg->DeserializeFromText(u"vedra:corvoVedraNoSuchThing", job, none.out())), "0x83E8E8E9");
  EXPECT_EQ(Hex(agg->CreateEmptyDocument(u"vedra:corvoVedrafaxconfigdyn", none.out())), "0x83E8E8E9");
}

TEST(FaxAggregator, AKeyRegisteredTwiceReleasesTheFirstFactory) {
  // Adds one to the caller's counter when destroyed, which makes the release visible from outside.
  struct Counted : CFaxConfigCapXmlDocumentFactory {
    explicit Counted(int* gone) : gone(gone) {}
    ~Counted() override { ++*gone; }
    int* gone;
  };
  // Declared before the aggregator so that it outlives it: the second factory may still write to
  // the counter when the aggregator is released.
  int gone = 0;
  Held<CXmlDocumentFactoryAggregator> agg(new CFaxXmlDocumentFactoryAggregator);
  ASSERT_EQ(agg->RegisterXsdFactory(new Counted(&gone)), S_OK);
  ASSERT_EQ(agg->RegisterXsdFactory(new Counted(&gone)), S_OK);
  // Checked while the aggregator is alive: the first factory went when its key was taken over, and
  // the second is still registered.
  EXPECT_EQ(gone, 1);
  EXPECT_EQ(Hex(agg->RegisterXsdFactory(nullptr)), "0x80070057");
}

// Three outcomes exist. A null factory is traced and makes Initialize return E_FAIL after the
// other steps have run. A std::bad_alloc at steps 20 and 33 is traced, and the result stays S_OK.
// At steps 16, 1 and 2 it leaves Initialize, and only step 2 writes a line first.
TEST(FaxAggregator, OutOfMemoryInEachKindOfStep) {
  const struct {
    size_t step;
    bool nullFactory;  // else std::bad_alloc
    HRESULT result;    // S_OK or E_FAIL; E_OUTOFMEMORY: the exception leaves Initialize
    // Compared character for character, so a changed trace text needs the same change here. The
    // 0x80070057 in the null cases is what RegisterXsdFactory returns for null.
    const char* line;  // empty: none
  } cases[] = {
      {9, true, E_FAIL,
       "CFaxXmlDocumentFactoryAggregator::Initialize -- failed to register CFaxConfigDynXmlDocumentFactory, HR = "
       "0x80070057"},
      {1, true, E_FAIL,
       "CFaxXmlDocumentFactoryAggregator::Initialize -- failed to register CVedraManifestXmlDocumentFactory, HR = "
       "0x80070057"},
      {20, false, S_OK,
       "CFaxXmlDocumentFactoryAggregator::Initialize -- failed to allocate CDovecastXmlDocumentFactory, HR = "
       "0x8007000E"},
      {33, false, S_OK,
       "CFaxXmlDocumentFactoryAggregator::Initialize -- failed to allocate "
       "CVedraAddressBookGroupCapXmlDocumentFactory, HR = 0x8007000E"},
      {16, false, E_OUTOFMEMORY, ""},
      {1, false, E_OUTOFMEMORY, ""},
      {2, false, E_OUTOFMEMORY,
       "CFaxXmlDocumentFactoryAggregator::Initializ -- failed to allocateCVedraManifestXmlDocumentFactory("
       "DovecastManifest), std::bad_alloc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    Held<CProbeAggregator> agg(new CProbeAggregator);
    agg->replace = [&](size_t step) -> IXsdFactory* {
      // Steps other than the chosen one get the marker and so their real factory.
      if (step != c.step) return reinterpret_cast<IXsdFactory*>(1);
      if (c.nullFactory) return nullptr;
      throw std::bad_alloc();
    };
    HRESULT hr = S_OK;
    try {
      hr = agg->Initialize();
    } catch (const std::bad_alloc&) {
      // Stands for an exception that got out, so that one HRESULT column can describe the three
      // outcomes.
      hr = E_OUTOFMEMORY;
    }
    EXPECT_EQ(Hex(hr), Hex(c.result));
    // Every step runs unless the exception left Initialize.
    EXPECT_EQ(agg->calls, c.result == E_OUTOFMEMORY ? c.step + 1 : 34u);
    if (*c.line) {
      ASSERT_EQ(agg->lines.size(), 1u);
      EXPECT_EQ(zu::ToUtf8(agg->lines[0]), c.line);
    } else {
      EXPECT_TRUE(agg->lines.empty());
    }
  }
}

}  // namespace
}  // namespace ZuDeviceModel
