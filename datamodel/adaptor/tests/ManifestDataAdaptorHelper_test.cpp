// Manifests and their resource maps from a table of small documents: keys, URIs, verbs, media types, element
// names, failures and what stays stored before them; the wildcard wrappers on their own.
#include <gtest/gtest.h>

#include "datamodel/adaptor/ElementWithUnknownWildcard.h"
#include "datamodel/adaptor/ElementWithXsAnyWildcard.h"
#include "datamodel/adaptor/ManifestDataAdaptorHelper.h"
#include "datamodel/resources/VedraResourceDescriptor.h"
#include "datamodel/testing/AdaptorTestUtil.h"
#include "datamodel/testing/TestBinding.h"

namespace ZuDeviceModel {
namespace {

using testing::CacheStack;
using testing::Hex;
using testing::Ns;
namespace R = Resources;

// The interface type under which Parse registers its document and which Run asks for by default.
const char kType[] = "vedra:corvoVedraDovecastManifest";
// A key has two parts: the qualified name of the element under ResourceType, prefix included, then
// a slash and that element's text.
const char kKey[] = "dvcdyn:DovecastResourceType/DovecastConfig";

// Both dvcdyn and other are bound to the same URI, so a case that swaps them shows that keys
// follow the prefix as written and not the namespace. The namespaces argument lands between
// Version and afterVersion; its default makes two InterfaceNamespace entries, the two that the
// Manifests tests count.
std::string Manifest(const std::string& afterVersion, const std::string& namespaces =
                                                          "<man:InterfaceNamespaces>"
                                                          "<man:InterfaceNamespace>urn:a</man:InterfaceNamespace>"
                                                          "<man:InterfaceNamespace>urn:b</man:InterfaceNamespace>"
                                                          "</man:InterfaceNamespaces>") {
  return Ns("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<man:Manifest xmlns:man=\"@NS@vedra/manifest/2009/03/24\" xmlns:dd=\"@NS@dictionaries/1.0/\" "
            "xmlns:map=\"@NS@vedra/resourcemap/2009/01/27\" xmlns:dvcdyn=\"@NS@vedra/printtofaxdyn/2008/11/24\" "
            "xmlns:other=\"@NS@vedra/printtofaxdyn/2008/11/24\" xmlns:f=\"urn:foreign\">"
            "<dd:Version><dd:Revision>1.0</dd:Revision></dd:Version>" +
            namespaces + afterVersion + "</man:Manifest>");
}

// An empty base writes no Base element at all, which keeps "no Base" and an explicit "Child" apart
// as separate inputs.
std::string Link(const std::string& uri, const std::string& base = "") {
  std::string s = "<map:ResourceLink><dd:ResourceURI>" + uri + "</dd:ResourceURI>";
  if (!base.empty()) s += "<map:Base>" + base + "</map:Base>";
  return s + "</map:ResourceLink>";
}

// Typed("K") inside a node is expected to give the key "dvcdyn:DovecastResourceType/K"; another
// element name changes the part before the slash.
std::string Typed(const std::string& value, const std::string& element = "dvcdyn:DovecastResourceType") {
  return "<map:ResourceType><" + element + ">" + value + "</" + element + "></map:ResourceType>";
}

// Node and Map may be nested in one another: a Map placed in a Node's content becomes that node's
// nested map.
std::string Node(const std::string& content) { return "<map:ResourceNode>" + content + "</map:ResourceNode>"; }
std::string Map(const std::string& content) { return "<map:ResourceMap>" + content + "</map:ResourceMap>"; }

// Every key with the URIs of its descriptions, in order.
std::string Dump(const ResourceDescriptionMap& map) {
  // Each key ends in a semicolon and its URIs are joined by commas, so two descriptions under K
  // read "K=/1,/2;" and a result with nothing stored is the empty string.
  std::string out;
  for (const auto& [key, list] : map) {
    out += zu::ToUtf8(key) + "=";
    for (size_t i = 0; i < list.size(); ++i) out += (i ? "," : "") + zu::ToUtf8(list[i].wsUri);
    out += ";";
  }
  return out;
}

// Serves one manifest text at /m.xml and parses it through the document cache. The info member
// outlives a single Run, so a test can look at what a failed parse left behind or parse twice into
// the same object.
struct Parse : CacheStack {
  explicit Parse(const std::string& manifest) {
    files->texts[u"/m.xml"] = manifest;
    documents->RegisterResource(zu::ToUtf16(kType), u"/m.xml", kStaticResource, u"1");
  }
  // The helper is new for every call, so whatever carries over from one Run to the next sits in
  // info. The type parameter lets a test ask for an interface that was not registered.
  HRESULT Run(const char* type = kType) {
    CManifestDataAdaptorHelper helper(documents);
    return helper.ParseManifest(zu::ToUtf16(type), &info, nullptr);
  }
  CManifestInformation info;
};

// Pins how URIs are joined, how keys are formed and how far a walk gets before it fails. In the
// nested case /A and /b give B the URI /A/b; the inner map starts there, adds /c, and its node
// adds /d, so D ends at /A/b/c/d.
TEST(ResourceMaps, TableOfMaps) {
  struct Case {
    const char* name;
    std::string map;
    // The two bad-verb rows belong together. With a nested map the node itself is lost but the
    // walk goes on and the result is S_OK; without one the same kind of error ends the map, and Z
    // after it is not stored.
    HRESULT hr;
    // Compared for failing cases too, because descriptions stored before the error are kept. With
    // "root" in the second of three nodes, One=/1 remains while Two and Three are absent.
    std::string dump;
  } const cases[] = {
      {"a map link and a node link are joined without a separator",
       Map(Link("/Dovecast") + Node(Link("/Jobs") + Typed("DovecastConfig"))), S_OK, std::string(kKey) + "=/Dovecast/Jobs;"},
      {"Root restarts the URI",
       Map(Link("/Dovecast") + Node(Link("/Jobs/JobList", "Root") + Typed("JobList"))), S_OK,
       "dvcdyn:DovecastResourceType/JobList=/Jobs/JobList;"},
      {"Child appends as no Base does",
       Map(Link("/A", "Root") + Node(Link("/b", "Child") + Typed("B"))), S_OK, "dvcdyn:DovecastResourceType/B=/A/b;"},
      {"a nested map starts from its node's URI",
       Map(Link("/A") + Node(Link("/b") + Typed("B") + Map(Link("/c") + Node(Link("/d") + Typed("D"))))), S_OK,
       "dvcdyn:DovecastResourceType/B=/A/b;dvcdyn:DovecastResourceType/D=/A/b/c/d;"},
      {"a node with neither type nor element is not stored, its nested map is walked",
       Map(Node(Link("/x") + Map(Node(Link("/y") + Typed("Y"))))), S_OK, "dvcdyn:DovecastResourceType/Y=/x/y;"},
      {"lower-case root fails the map, earlier nodes stay",
       Map(Node(Link("/1") + Typed("One")) + Node(Link("/2", "root") + Typed("Two")) + Node(Link("/3") + Typed("Three"))),
       E_INVALIDARG, "dvcdyn:DovecastResourceType/One=/1;"},
      {"a map link with a bad base fails before its nodes",
       Map(Link("/m", "Parent") + Node(Link("/1") + Typed("One"))), E_INVALIDARG, ""},
      {"another prefix gives another key",
       Map(Node(Link("/o") + Typed("DovecastConfig", "other:DovecastResourceType"))), S_OK,
       "other:DovecastResourceType/DovecastConfig=/o;"},
      {"an empty foreign element gives no key; ElementName then does",
       Map(Node(Link("/e") + "<map:ResourceType><dvcdyn:DovecastResourceType/></map:ResourceType>"
                              "<map:XmlElement><map:ElementName>DovecastDyn</map:ElementName></map:XmlElement>")),
       S_OK, "DovecastDyn=/e;"},
      {"one foreign element under XmlElement names the element",
       Map(Node(Link("/f") + "<map:XmlElement><f:Thing/></map:XmlElement>")), S_OK, "f:Thing=/f;"},
      {"two foreign elements give no name",
       Map(Node(Link("/g") + "<map:XmlElement><f:One/><f:Two/></map:XmlElement>")), S_OK, ""},
      {"a bad verb drops the node, its nested map is walked and the map goes on",
       Map(Node(Link("/v") + Typed("V") + "<map:Methods><map:Method><map:Verb>Patch</map:Verb></map:Method></map:Methods>" +
                Map(Node(Link("/w") + Typed("W")))) +
           Node(Link("/z") + Typed("Z"))),
       S_OK, "dvcdyn:DovecastResourceType/W=/v/w;dvcdyn:DovecastResourceType/Z=/z;"},
      {"a bad verb without a nested map fails the map",
       Map(Node(Link("/v") + Typed("V") + "<map:Methods><map:Method><map:Verb>get</map:Verb></map:Method></map:Methods>") +
           Node(Link("/z") + Typed("Z"))),
       E_INVALIDARG, ""},
      {"one key twice gives two descriptions in order",
       Map(Node(Link("/1") + Typed("K")) + Node(Link("/2") + Typed("K"))), S_OK, "dvcdyn:DovecastResourceType/K=/1,/2;"},
      {"a link without ResourceURI", Map(Node("<map:ResourceLink/>" + Typed("K"))), ZU_E_LINK_WITHOUT_URI, ""},
      {"a map without nodes", Map(Link("/only")), ZU_E_MAP_WITHOUT_NODES, ""},
      {"a nested map without nodes", Map(Node(Link("/1") + Typed("K") + Map(""))), ZU_E_MAP_WITHOUT_NODES,
       "dvcdyn:DovecastResourceType/K=/1;"},
      {"a node without a link", Map(Node(Typed("K"))), ZU_E_NODE_WITHOUT_LINK, ""},
  };
  for (const Case& c : cases) {
    // A new Parse per row keeps descriptions of one case out of the next, since info accumulates.
    Parse p(Manifest(c.map));
    EXPECT_EQ(Hex(c.hr), Hex(p.Run())) << c.name;
    EXPECT_EQ(c.dump, Dump(p.info.ResourceDescriptions())) << c.name;
  }
}

// The first node fills every field at once, which shows which source wins where two could supply a
// value; the second has an XmlElement and no type, to reach the fallback for the namespace.
TEST(ResourceMaps, DescriptionFields) {
  Parse p(Manifest(Map(
      Link("/Dovecast") +
      Node(Link("/Jobs") + Typed("DovecastConfig") +
           "<map:Methods><map:Method><map:Verb>Post</map:Verb></map:Method><map:Method><map:Verb>Get</map:Verb>"
           "</map:Method><map:Method/><map:Method><map:Verb>Post</map:Verb></map:Method></map:Methods>"
           "<map:IanaTypes><map:IanaType>text/xml</map:IanaType><map:IanaType>image/tiff</map:IanaType>"
           "<map:IanaType>text/xml</map:IanaType></map:IanaTypes>"
           "<map:XmlElement><map:ElementName>DovecastDyn</map:ElementName></map:XmlElement>") +
      Node(Link("/x") + "<map:XmlElement><f:Thing/></map:XmlElement>"))));
  ASSERT_EQ(S_OK, p.Run());
  std::vector<ResourceDescription> list;
  ASSERT_EQ(S_OK, p.info.GetResourceDescription(zu::ToUtf16(kKey), list));
  // Stops the test here if the count is wrong, because list[0] is read next.
  ASSERT_EQ(1u, list.size());
  const ResourceDescription& d = list[0];
  EXPECT_EQ(u"/Dovecast/Jobs", d.wsUri);
  EXPECT_EQ(u"dvcdyn:DovecastResourceType", d.wsResourceTypeElement);
  EXPECT_EQ(u"DovecastConfig", d.wsResourceTypeValue);
  // This is the URI bound to the dvcdyn prefix of the type element. The node's ElementName adds
  // wsElementName but changes neither the key nor the namespace.
  EXPECT_EQ(zu::ToUtf16(Ns("@NS@vedra/printtofaxdyn/2008/11/24")), d.wsNamespaceUri);
  EXPECT_EQ(u"DovecastDyn", d.wsElementName);
  // Four Method elements go in: Post, Get, one without a Verb, and Post again. The one without a
  // Verb adds nothing and does not fail the node, and the repeated Post collapses in the set.
  EXPECT_EQ((std::set<DWORD>{kVerbGet, kVerbPost}), d.verbs) << "verbs once each";
  // Unlike the verbs, media types keep document order and repeats, so text/xml appears twice.
  EXPECT_EQ((std::vector<std::u16string>{u"text/xml", u"image/tiff", u"text/xml"}), d.ianaTypes);
  ASSERT_EQ(S_OK, p.info.GetResourceDescription(u"f:Thing", list));
  EXPECT_EQ(u"urn:foreign", list[0].wsNamespaceUri) << "the element's namespace when no type gave one";
}

// Covers what a caller can rely on after a parse: exact key lookup, results that add up over
// repeated parses, and namespaces that are stored before the map is looked for.
TEST(Manifests, NamespacesLookupsAndRepeatedParses) {
  const std::string map = Map(Link("/Dovecast") + Node(Link("/Jobs") + Typed("DovecastConfig")));
  Parse p(Manifest(map));
  ASSERT_EQ(S_OK, p.Run());
  EXPECT_EQ((std::vector<std::u16string>{u"urn:a", u"urn:b"}), p.info.SchemaNamespaces());
  // Three blank entries make both outcomes visible: a failed lookup must leave all three, and a
  // successful one must replace them with the single match instead of appending to make four.
  std::vector<ResourceDescription> list(3);
  // The key differs from the stored one in letter case alone, so this fixes lookup as
  // case-sensitive.
  EXPECT_EQ(E_FAIL, p.info.GetResourceDescription(u"dvcdyn:dovecastresourcetype/dovecastconfig", list));
  EXPECT_EQ(3u, list.size()) << "a failed lookup leaves the output";
  ASSERT_EQ(S_OK, p.info.GetResourceDescription(zu::ToUtf16(kKey), list));
  EXPECT_EQ(1u, list.size());
  // A second parse into the same info adds to it and clears nothing: two namespaces become four,
  // and the one key now lists its URI twice. A caller that wants one manifest's content needs a
  // fresh CManifestInformation.
  ASSERT_EQ(S_OK, p.Run());
  EXPECT_EQ(4u, p.info.SchemaNamespaces().size());
  EXPECT_EQ(std::string(kKey) + "=/Dovecast/Jobs,/Dovecast/Jobs;", Dump(p.info.ResourceDescriptions()));

  Parse empty(Manifest(map, "<man:InterfaceNamespaces/>"));
  EXPECT_EQ(S_OK, empty.Run());
  EXPECT_TRUE(empty.info.SchemaNamespaces().empty());
  EXPECT_EQ(1u, empty.info.ResourceDescriptions().size()) << "an empty namespace list still has its map parsed";

  // The namespaces are there but no ResourceMap follows them, so the error comes after the first
  // half of the work is done.
  Parse noMap(Manifest(""));
  EXPECT_EQ(Hex(ZU_E_MANIFEST_NO_RESOURCE_MAP), Hex(noMap.Run()));
  EXPECT_EQ(2u, noMap.info.SchemaNamespaces().size()) << "namespaces added before the missing map stay";
}

// Separates the ways a manifest can fail to arrive, since callers see a different code for an
// unregistered type, a wrong root, a foreign binding, malformed text and an empty read.
TEST(Manifests, ReadFailures) {
  Parse p(Manifest(Map(Node(Link("/1") + Typed("K")))));
  EXPECT_EQ(Hex(ZU_E_RESOURCE_NOT_REGISTERED), Hex(p.Run("vedra:corvoVedraAddressBookManifest")));
  // The registration lookup has to come before the file is touched; an unlisted type must cost no
  // read.
  EXPECT_TRUE(p.files->reads.empty()) << "an interface the tree did not list is never asked for";
  std::vector<ResourceDescription> list;
  EXPECT_EQ(E_FAIL, p.info.GetResourceDescription(u"dvcdyn:DovecastResourceType/K", list));

  Parse notManifest(Ns("<?xml version=\"1.0\"?><vedra:DiscoveryTree xmlns:vedra=\"@NS@vedra/2007/09/21\"/>"));
  EXPECT_EQ(Hex(ZU_E_XML_UNEXPECTED_ROOT), Hex(notManifest.Run())) << "the manifest factory refuses another root";
  Parse otherRoot("<?xml version=\"1.0\"?><Other/>");
  // With this setting the expected code moves from the factory's ZU_E_XML_UNEXPECTED_ROOT to the
  // helper's own ZU_E_MANIFEST_NOT_ACCESSIBLE, which shows that the helper checks for a Manifest
  // element itself.
  otherRoot.AcceptAnyRoot<ZuVedraXml::CZuVedraXml>(zu::ToUtf16(kType));
  EXPECT_EQ(Hex(ZU_E_MANIFEST_NOT_ACCESSIBLE), Hex(otherRoot.Run())) << "no Manifest root";
  // The text is a valid manifest, so the failure can come only from the document being of the
  // CTestFaxXml binding, and nothing may be stored from it.
  Parse otherBinding(Manifest(Map(Node(Link("/1") + Typed("K")))));
  otherBinding.AcceptAnyRoot<testing::CTestFaxXml>(zu::ToUtf16(kType));
  EXPECT_EQ(Hex(ZU_E_MANIFEST_NOT_ACCESSIBLE), Hex(otherBinding.Run())) << "a document of another binding";
  EXPECT_TRUE(otherBinding.info.ResourceDescriptions().empty());
  Parse broken("<man:Manifest");
  EXPECT_EQ(Hex(ZU_E_XML_NOT_WELL_FORMED), Hex(broken.Run()));
  // For empty text CXmlDocumentCache::GetDocument passes on the read's success code with a null
  // document, so the helper has to test the pointer as well as the result.
  Parse empty("");
  EXPECT_EQ(Hex(E_POINTER), Hex(empty.Run())) << "a read without a document";

  // A helper may be built without a document cache; the error appears when it is used. A null
  // output is refused separately, with E_POINTER.
  CManifestDataAdaptorHelper none(nullptr);
  CManifestInformation info;
  EXPECT_EQ(E_UNEXPECTED, none.ParseManifest(zu::ToUtf16(kType), &info, nullptr));
  CManifestDataAdaptorHelper helper(p.documents);
  EXPECT_EQ(E_POINTER, helper.ParseManifest(zu::ToUtf16(kType), nullptr, nullptr));
}

// Parses text straight into the binding, without cache or factory. The tests that call it end with
// DestroyDocument on the result.
ZuVedraXml::CZuVedraXml Load(const std::string& text) {
  ZuVedraXml::CZuVedraXml doc;
  doc.LoadFromString(text);
  return doc;
}

// The wrapper looks for the map from child index 2 onwards, whatever the first two children are. A
// map at index 0 or 1 is therefore missed, while one at index 2, or at index 4 after other
// elements, is found.
TEST(Wildcards, TheResourceMapIsSoughtAfterTheRequiredChildren) {
  struct Case {
    const char* name;
    std::string body;
    // The last row is true although f is bound to another namespace than the real map, so the
    // match is by local name alone.
    bool found;
  } const cases[] = {
      {"map first", Map(Node(Link("/1") + Typed("K"))) + "<dd:Version/><man:InterfaceNamespaces/>", false},
      {"map second", "<dd:Version/>" + Map(Node(Link("/1") + Typed("K"))) + "<man:InterfaceNamespaces/>", false},
      {"map third", "<dd:Version/><man:InterfaceNamespaces/>" + Map(Node(Link("/1") + Typed("K"))), true},
      {"map later after anything", "<dd:Version/><f:X/><f:Y/>" + Map(Node(Link("/1") + Typed("K"))), true},
      {"another prefix, same local name", "<a/><b/><f:ResourceMap/>", true},
  };
  for (const Case& c : cases) {
    ZuVedraXml::CZuVedraXml doc = Load(
        Ns("<man:Manifest xmlns:man=\"@NS@vedra/manifest/2009/03/24\" xmlns:dd=\"@NS@dictionaries/1.0/\" "
           "xmlns:map=\"@NS@vedra/resourcemap/2009/01/27\" xmlns:dvcdyn=\"urn:d\" xmlns:f=\"urn:f\">") +
        c.body + "</man:Manifest>");
    CManifestWithResourceMapElement wrapper(doc.Manifest.first());
    EXPECT_EQ(2, wrapper.StartIndex());
    EXPECT_EQ(u"ResourceMap", wrapper.WildcardName());
    EXPECT_EQ(c.found, wrapper.HasXsAnyElement()) << c.name;
    // Comes after the wrapper's last use in the pass, because the wrapper was built on a node of
    // this document.
    doc.DestroyDocument();
  }
}

TEST(Wildcards, AMissingMapRaisesTheRuntimesException) {
  ZuVedraXml::CZuVedraXml doc = Load(Manifest(""));
  // Building the wrapper on a manifest without a map is allowed; the exception comes from
  // GetXsAnyElement. Code that wants to avoid it can ask HasXsAnyElement first.
  CManifestWithResourceMapElement wrapper(doc.Manifest.first());
  try {
    wrapper.GetXsAnyElement();
    ADD_FAILURE() << "no exception";
  } catch (const altova::DataSourceUnavailableException& e) {
    // The name in the message is the wrapper's WildcardName, without a prefix.
    EXPECT_EQ(u"Unable to access xs:any element named \"ResourceMap\"", e.message());
  }
  doc.DestroyDocument();
}

// Checks which children count as unknown and what is recorded for them, with a comment node, mixed
// content and an empty element in the input.
TEST(Wildcards, UnknownElementsWithPositionsNamesAndTexts) {
  ZuVedraXml::CZuVedraXml doc =
      Load(Ns("<map:XmlElement xmlns:map=\"@NS@vedra/resourcemap/2009/01/27\" xmlns:f=\"urn:f\">"
              "<!--c--><map:ElementName>N</map:ElementName><f:A>text</f:A><B><x/></B><f:C>t<y/></f:C><f:D/>"
              "</map:XmlElement>"));
  ZuVedraXml::map::CXmlElement element(doc.GetNode().DocumentElement());
  // Starts with one blank entry, so the expected size of four also proves that the old content is
  // replaced.
  std::vector<UnknownElementInfo> list(1);
  ASSERT_EQ(S_OK, CElementWithUnknownWildcard<ZuVedraXml::map::CXmlElement>(element).GetUnknownElements(list));
  ASSERT_EQ(4u, list.size()) << "ElementName is known and skipped";
  struct Want {
    DWORD position;
    const char16_t* name;
    const char16_t* ns;
    DWORD children;
    // The skipped ElementName still takes a position, so the list starts at 2. Child counts
    // include text nodes: f:A has 1 for its text, f:C has 2 for "t" and y. Text is reported for
    // f:A, which holds nothing but text; the mixed f:C gives an empty string.
    const char16_t* text;
  } const want[] = {{2, u"f:A", u"urn:f", 1, u"text"}, {3, u"B", u"", 1, u""}, {4, u"f:C", u"urn:f", 2, u""},
                    {5, u"f:D", u"urn:f", 0, u""}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(want[i].position, list[i].ulPosition) << i;
    EXPECT_EQ(want[i].name, list[i].wsQualifiedName) << i;
    EXPECT_EQ(want[i].ns, list[i].wsNamespaceUri) << i;
    EXPECT_EQ(want[i].children, list[i].ulChildCount) << i;
    EXPECT_EQ(want[i].text, list[i].wsText) << i;
  }
  std::vector<UnknownElementInfo> all;
  // Known names come from the template argument and not from the element. Read as
  // CResourceTypeType, the same node yields ElementName plus the other four, and the XML comment
  // is still left out.
  CElementWithUnknownWildcard<ZuVedraXml::CResourceTypeType>(element).GetUnknownElements(all);
  EXPECT_EQ(5u, all.size()) << "a type without known children lists every element";
  doc.DestroyDocument();
}

// The cut is made after the first colon and nowhere else, so "a:b:c" keeps "b:c". A trailing colon
// leaves an empty name, and a name without a colon is unchanged.
TEST(Wildcards, RemoveNamespacePrefix) {
  struct Case {
    std::u16string in, out;
  } const cases[] = {{u"map:ResourceMap", u"ResourceMap"}, {u"ResourceMap", u"ResourceMap"}, {u"a:b:c", u"b:c"},
                     {u":x", u"x"}, {u"x:", u""}, {u"", u""}};
  for (Case c : cases) {
    // RemoveNamespacePrefix edits its argument in place, so it gets a copy and c.in stays whole
    // for the failure message.
    std::u16string s = c.in;
    RemoveNamespacePrefix(s);
    EXPECT_EQ(c.out, s) << zu::ToUtf8(c.in);
  }
}

}  // namespace
}  // namespace ZuDeviceModel
