// The discovery walk over trees given as texts: registrations in the document cache, descriptor URIs and marks,
// skipped entries, and the failures of the read.
#include <gtest/gtest.h>

#include "datamodel/adaptor/DataAdaptor.h"
#include "datamodel/resources/VedraResourceDescriptor.h"
#include "datamodel/testing/AdaptorTestUtil.h"
#include "datamodel/testing/TestBinding.h"

namespace ZuDeviceModel {
namespace {

using testing::CacheStack;
using testing::Hex;
using testing::Ns;
namespace R = Resources;

// Wraps the entries in a complete tree, root element and version included, so that a test only
// spells out the entries it is about.
std::string Tree(const std::string& entries) {
  return Ns("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<vedra:DiscoveryTree xmlns:vedra=\"@NS@vedra/2007/09/21\" xmlns:dd=\"@NS@dictionaries/1.0/\">"
            "<dd:Version><dd:Revision>1.0</dd:Revision></dd:Version>" +
            entries + "</vedra:DiscoveryTree>");
}

// An empty argument leaves its element out altogether instead of writing an empty one; this is how
// the tests make incomplete entries. The privacy argument is ready markup, as built by Privacy(),
// and goes in unchanged.
std::string Supported(const std::string& type, const std::string& uri, const std::string& revision = "1.0",
                      const std::string& privacy = "") {
  std::string s = "<vedra:SupportedTree>";
  if (!uri.empty()) s += "<dd:ResourceURI>" + uri + "</dd:ResourceURI>";
  if (!type.empty()) s += "<dd:ResourceType>" + type + "</dd:ResourceType>";
  if (!revision.empty()) s += "<dd:Revision>" + revision + "</dd:Revision>";
  if (!privacy.empty()) s += "<vedra:PrivacySupported>" + privacy + "</vedra:PrivacySupported>";
  return s + "</vedra:SupportedTree>";
}

// The counterpart of Supported for an interface: the address is a ManifestURI here, and there is
// no privacy part. Empty arguments drop their elements in the same way.
std::string Ifc(const std::string& type, const std::string& uri, const std::string& revision = "1.0") {
  std::string s = "<vedra:SupportedIfc>";
  if (!uri.empty()) s += "<vedra:ManifestURI>" + uri + "</vedra:ManifestURI>";
  if (!type.empty()) s += "<dd:ResourceType>" + type + "</dd:ResourceType>";
  if (!revision.empty()) s += "<dd:Revision>" + revision + "</dd:Revision>";
  return s + "</vedra:SupportedIfc>";
}

// Writes one element per value in the order given, which matters because the walk goes by the
// first one.
std::string Privacy(std::initializer_list<const char*> values) {
  std::string s;
  for (const char* v : values) s += std::string("<vedra:Privacy>") + v + "</vedra:Privacy>";
  return s;
}

// A cache stack that serves the given text as the discovery tree, with an adaptor on top.
// CacheStack is the base class, so documents exists before the adaptor member is initialised from
// it, and the destructor releases the adaptor before the stack goes away.
struct Walk : CacheStack {
  explicit Walk(const std::string& tree) {
    files->texts[u"/DevMgmt/DiscoveryTree.xml"] = tree;
    adaptor->AddRef();
  }
  ~Walk() { adaptor->Dispose(); }
  // Opens a session around the walk and closes it even when Initialize returns a failure, so the
  // failure cases can use it as well. The checks are EXPECT because gtest's ASSERT macros can't be
  // used in a function that returns a value.
  HRESULT Run() {
    EXPECT_EQ(S_OK, adaptor->OpenSession(nullptr, 1000));
    const HRESULT hr = adaptor->Initialize(nullptr);
    EXPECT_EQ(S_OK, adaptor->CloseSession());
    return hr;
  }
  // Puts a cache entry into one string, "uri volatile revision", so that one comparison covers all
  // three; a type that was not registered gives "none". A static resource shows 2 as the middle
  // number, a dynamic one 0.
  std::string Entry(const std::u16string& type) const {
    const CXmlDocumentCacheEntry* e = documents->FindEntry(type);
    if (!e) return "none";
    return zu::ToUtf8(e->ResourceURI()) + " " + std::to_string(e->Volatile()) + " " + zu::ToUtf8(e->Revision());
  }
  CDataAdaptorImpl* adaptor = new CDataAdaptorImpl(documents, nullptr);
};

TEST(DataAdaptor, RegistersTreesAndInterfaces) {
  // The tree mixes a dynamic type, a static one, one that has no descriptor and an interface, so
  // each way of choosing the cache class is taken once.
  Walk w(Tree(Supported("vedra:corvoVedraDiscoveryTree", "/DevMgmt/DiscoveryTree.xml") +
              Supported("vedra:corvoVedraFaxConfigDyn", "/Fax/Config.xml", "2.1") +
              Supported("x:unknownType", "/x.xml", "3") + Supported("vedra:corvoVedraFaxConfigCap", "/Fax/Cap.xml") +
              Ifc("vedra:corvoVedraDovecastManifest", "/Dovecast/Manifest.xml", "4")));
  ASSERT_EQ(S_OK, w.Run());
  EXPECT_EQ("/Fax/Config.xml 0 2.1", w.Entry(R::VedraFaxConfigDyn.TypeName()));
  EXPECT_EQ(u"/Fax/Config.xml", R::VedraFaxConfigDyn.Uri()) << "the default is no longer used";
  EXPECT_EQ("/Fax/Cap.xml 2 1.0", w.Entry(R::VedraFaxConfigCap.TypeName()));
  EXPECT_EQ("/x.xml 0 3", w.Entry(u"x:unknownType")) << "an unknown type is dynamic";
  EXPECT_EQ(nullptr, FindResource(u"x:unknownType"));
  // The descriptor itself says dynamic, yet the entry below shows 2: for an interface the walk
  // does not go by the descriptor's class.
  EXPECT_EQ(kDynamicResource, R::VedraDovecastManifest.CacheClass());
  EXPECT_EQ("/Dovecast/Manifest.xml 2 4", w.Entry(R::VedraDovecastManifest.TypeName())) << "a manifest is static";
  EXPECT_EQ(u"/Dovecast/Manifest.xml", R::VedraDovecastManifest.Uri());
  // The single read is that of the tree itself.
  EXPECT_EQ(1u, w.files->reads.size()) << "no manifest is read by the walk";
}

TEST(DataAdaptor, OnlyTheFirstPrivacyOfAnEntryMarksIt) {
  // The value has to be first and spelled exactly: "/a" has anonymous only in second place and
  // stays 0, "/b" fails on its capital letter, "/c" is marked. The unknown type has no descriptor
  // to mark and must not disturb the walk.
  Walk w(Tree(Supported("vedra:corvoVedraFaxConfigCap", "/a", "1", Privacy({"default", "anonymous"})) +
              Supported("vedra:corvoVedraFaxTestCap", "/b", "1", Privacy({"Anonymous"})) +
              Supported("vedra:corvoVedraFaxUploadCap", "/c", "1", Privacy({"anonymous", "default"})) +
              Supported("vedra:corvoVedraFaxBlockListCap", "/d", "1", "") +
              Supported("x:unknown", "/e", "1", Privacy({"anonymous"}))));
  ASSERT_EQ(S_OK, w.Run());
  EXPECT_EQ(0u, R::VedraFaxConfigCap.Anonymous());
  EXPECT_EQ(0u, R::VedraFaxTestCap.Anonymous());
  EXPECT_EQ(1u, R::VedraFaxUploadCap.Anonymous());
  EXPECT_EQ(0u, R::VedraFaxBlockListCap.Anonymous());
}

TEST(DataAdaptor, IncompleteEntriesAreSkippedWhole) {
  // Descriptors are shared by the whole process and an earlier test may have moved this one, so
  // the URI is taken just before the walk and not written as a literal.
  const std::u16string defaultUri = R::VedraFaxTestCap.Uri();
  // Each entry but one lacks its revision, type or URI. The complete one, "/ok.xml", stands among
  // them to show that a skipped entry does not end the walk.
  Walk w(Tree(Supported("vedra:corvoVedraFaxTestCap", "/NoRevision.xml", "") + Supported("", "/NoType.xml") +
              Supported("vedra:corvoVedraFaxUploadCap", "") + Supported("vedra:corvoVedraFaxConfigCap", "/ok.xml") +
              Ifc("", "/m1.xml") + Ifc("vedra:corvoVedraJobsIfc", "") +
              Ifc("vedra:corvoVedraAddressBookManifest", "/m3.xml", "")));
  ASSERT_EQ(S_OK, w.Run());
  EXPECT_EQ("none", w.Entry(R::VedraFaxTestCap.TypeName()));
  EXPECT_EQ(defaultUri, R::VedraFaxTestCap.Uri());
  EXPECT_EQ("none", w.Entry(R::VedraFaxUploadCap.TypeName()));
  EXPECT_EQ("/ok.xml 2 1.0", w.Entry(R::VedraFaxConfigCap.TypeName())) << "the walk goes on";
  EXPECT_EQ("none", w.Entry(R::VedraJobsIfc.TypeName()));
  EXPECT_EQ("none", w.Entry(R::VedraAddressBookManifest.TypeName()));
}

TEST(DataAdaptor, ATypeListedTwiceKeepsItsFirstRegistrationAndItsLastUri) {
  // The cache keeps the first registration, "/first.xml" with revision 1, while the descriptor's
  // URI is overwritten by each entry and ends at "/third.xml". The mark set by the second entry
  // survives the third, which has no privacy part.
  Walk w(Tree(Supported("vedra:corvoVedraFaxConfigCap", "/first.xml", "1") +
              Supported("vedra:corvoVedraFaxConfigCap", "/second.xml", "2", Privacy({"anonymous"})) +
              Supported("vedra:corvoVedraFaxConfigCap", "/third.xml", "3")));
  ASSERT_EQ(S_OK, w.Run());
  EXPECT_EQ("/first.xml 2 1", w.Entry(R::VedraFaxConfigCap.TypeName()));
  EXPECT_EQ(u"/third.xml", R::VedraFaxConfigCap.Uri());
  EXPECT_EQ(1u, R::VedraFaxConfigCap.Anonymous());
}

TEST(DataAdaptor, TheTreesOwnTypeMovesForTheNextService) {
  const std::string tree = Tree(Supported("vedra:corvoVedraDiscoveryTree", "/Moved/Tree.xml"));
  {
    Walk w(tree);
    ASSERT_EQ(S_OK, w.Run());
    // The tree's type was in the cache before the walk, with an empty revision, hence the trailing
    // space. As the first registration wins, the entry of the tree itself changes only the
    // descriptor.
    EXPECT_EQ("/DevMgmt/DiscoveryTree.xml 2 ", w.Entry(R::VedraDiscoveryTree.TypeName()));
    EXPECT_EQ(u"/Moved/Tree.xml", R::VedraDiscoveryTree.Uri());
  }
  // This stack is built after the descriptor has moved, so its registration takes the new URI. The
  // constructor still puts the text at the old path as well; the list of reads shows which of the
  // two was used.
  Walk next(tree);
  next.files->texts[u"/Moved/Tree.xml"] = tree;
  ASSERT_EQ(S_OK, next.Run());
  ASSERT_EQ(1u, next.files->reads.size());
  EXPECT_EQ(u"/Moved/Tree.xml", next.files->reads[0]);
  // The registry is the process's: later cases of a run in one process read the tree where devices keep it.
  SetResourceUri(R::VedraDiscoveryTree.TypeName(), u"/DevMgmt/DiscoveryTree.xml");
}

TEST(DataAdaptor, ReadFailures) {
  {
    Walk w("");
    // With no text at the path the read fails like a missing page: 0x194, the low part of the
    // result, is 404.
    w.files->texts.clear();
    EXPECT_EQ("0x80190194", Hex(w.Run()));
  }
  {
    Walk w("");
    EXPECT_EQ(Hex(ZU_E_DISCOVERY_NO_DOCUMENT), Hex(w.Run())) << "an empty body gives no document";
  }
  {
    Walk w("<?xml version=\"1.0\"?><Tree/>");
    EXPECT_EQ(Hex(ZU_E_XML_UNEXPECTED_ROOT), Hex(w.Run())) << "another root is refused by the tree's factory";
  }
  {
    Walk w(Tree(""));
    EXPECT_EQ(S_OK, w.Run()) << "nothing registered: the read's result";
  }
  {
    Walk w("<?xml version=\"1.0\"?><Tree/>");
    // Lifts the factory's check of the root, so that the same text now gets as far as the
    // adaptor's own check and gives another error than in the case before.
    w.AcceptAnyRoot<ZuVedraXml::CZuVedraXml>(R::VedraDiscoveryTree.TypeName());
    EXPECT_EQ(Hex(ZU_E_DISCOVERY_NO_ROOT), Hex(w.Run()));
  }
  {
    // A document of another binding: the exception goes on to the caller, the document is released.
    Walk w("<?xml version=\"1.0\"?><Tree/>");
    w.AcceptAnyRoot<testing::CTestFaxXml>(R::VedraDiscoveryTree.TypeName());
    // Initialize is called directly here, since an exception passing through Run would skip its
    // CloseSession.
    EXPECT_THROW(w.adaptor->Initialize(nullptr), CXmlNotAccessibleException);
  }
  // Without a document cache each of the three calls has to report E_UNEXPECTED instead of using
  // the null pointer.
  auto* none = new CDataAdaptorImpl(nullptr, nullptr);
  none->AddRef();
  EXPECT_EQ(E_UNEXPECTED, none->Initialize(nullptr));
  EXPECT_EQ(E_UNEXPECTED, none->OpenSession(nullptr, 0));
  EXPECT_EQ(E_UNEXPECTED, none->CloseSession());
  none->Dispose();
}

TEST(DataAdaptor, IndentedAndOneLineTreesRegisterAlike) {
  const std::string oneLine = Tree(Supported("vedra:corvoVedraFaxConfigCap", "/a.xml", "7") +
                                   Ifc("vedra:corvoVedraJobsIfc", "/j.xml", "8"));
  std::string indented;
  for (char c : oneLine) {
    // A break goes in only where one tag directly follows another, so the values stay as they
    // were: "<a>7</a><b>" is split before "<b>" but not around the 7.
    if (c == '<' && !indented.empty() && indented.back() == '>') indented += "\n    ";
    indented += c;
  }
  std::string results[2];
  int i = 0;
  for (const std::string& text : {oneLine, indented}) {
    Walk w(text);
    ASSERT_EQ(S_OK, w.Run());
    results[i++] = w.Entry(R::VedraFaxConfigCap.TypeName()) + "|" + w.Entry(R::VedraJobsIfc.TypeName());
  }
  // The first result is compared with a literal as well, because two walks that both registered
  // nothing would also be equal.
  EXPECT_EQ("/a.xml 2 7|/j.xml 2 8", results[0]);
  EXPECT_EQ(results[0], results[1]);
}

}  // namespace
}  // namespace ZuDeviceModel
