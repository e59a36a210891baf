// The fax phone book and its limits read through a recording document cache, and the entry documents.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "faxmapping/helpers/FaxDataAdaptorFaxPhoneBookCapHelper.h"
#include "faxmapping/helpers/FaxDataAdaptorFaxPhoneBookDynHelper.h"
#include "faxmapping/helpers/FaxPhoneBookDataAdaptorHelper.h"
#include "faxservice/testing/HelperTestSupport.h"

namespace ZuDeviceModel {
namespace {

using namespace testing;

// Checks the phone book in both directions: entries and limits read from XML through a recording
// cache, and single entries written as documents. The reading tests share a fixture whose Read()
// stores a text, runs the helper and verifies that the count of live disposable objects is
// unchanged. The writing tests send the same inputs through the add and the edit operation by way
// of a member pointer and inspect the serialized text by XPath. The last test puts a substitute
// factory in place to reach the failures of document creation.
const std::u16string kBook = u"vedra:corvoVedraFaxPhoneBookDyn";
const std::u16string kBookCap = u"vedra:corvoVedraFaxPhoneBookCap";

// Cuts line ends only, so that XPath results compare exactly; blanks at the end of a value stay
// visible.
std::string Trim(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

// Content goes directly under the root, so an empty argument gives a document without a
// FaxPhoneBook element, which is an error. Book("") has the element but no entries and is a valid
// empty book.
std::string BookText(const std::string& book) {
  return "<?xml version=\"1.0\"?>\n<fpbdyn:FaxPhoneBookDyn" +
         Xmlns({{"fpbdyn", ZuFaxXml::ns::k_fpbdyn}, {"dd", ZuFaxXml::ns::k_dd}}) + ">" + book + "</fpbdyn:FaxPhoneBookDyn>";
}
std::string Book(const std::string& entries) { return BookText("<fpbdyn:FaxPhoneBook>" + entries + "</fpbdyn:FaxPhoneBook>"); }

std::string Contact(const std::string& id, const std::string& name, const std::string& number) {
  return "<fpbdyn:FaxPhoneBookEntry><dd:IDNumber>" + id + "</dd:IDNumber><dd:Name>" + name +
         "</dd:Name><dd:PhoneNumber>" + number + "</dd:PhoneNumber></fpbdyn:FaxPhoneBookEntry>";
}
// A group differs from a contact by its FaxPhoneBookGroupEntry element, which is written even for
// an empty member list. It has no PhoneNumber.
std::string Group(const std::string& id, const std::string& name, const std::vector<std::string>& members) {
  std::string s = "<fpbdyn:FaxPhoneBookEntry><dd:IDNumber>" + id + "</dd:IDNumber><dd:Name>" + name +
                  "</dd:Name><fpbdyn:FaxPhoneBookGroupEntry>";
  for (const auto& m : members) s += "<dd:IDNumber>" + m + "</dd:IDNumber>";
  return s + "</fpbdyn:FaxPhoneBookGroupEntry></fpbdyn:FaxPhoneBookEntry>";
}

// An empty argument leaves out the entry capability as a whole.
std::string CapText(const std::string& entryCap) {
  return "<fpbcap:FaxPhoneBookCap" + Xmlns({{"fpbcap", ZuFaxXml::ns::k_fpbcap}}) + ">" + entryCap +
         "</fpbcap:FaxPhoneBookCap>";
}

class PhoneBook : public ::testing::Test {
 protected:
  FaxFactory factory;
  CacheHolder cache{factory.get()};
  // An old entry is present from the start, so a read that did not clear the list would be
  // noticed.
  std::vector<FaxPhoneBookEntryInfo> entries{FaxPhoneBookEntryInfo{9, u"old", u"1", false, {}}};

  HRESULT Read(const std::string& text) {
    cache->texts[kBook] = text;
    return Read();
  }
  // Reads whatever text and failure codes the cache holds at the moment; the failure test sets
  // these itself and calls this overload directly.
  HRESULT Read() {
    // Taken before the helper exists and compared after its block has ended, so everything the
    // helper holds must have been released by then.
    const size_t live = ZuUtils::CDisposableSet::GetCount();
    HRESULT hr;
    {
      CFaxDataAdaptorFaxPhoneBookDynHelper helper(cache.cache);
      hr = helper.GetFaxPhoneBookEntries(entries);
    }
    EXPECT_EQ(ZuUtils::CDisposableSet::GetCount(), live) << "a document or reference left behind";
    return hr;
  }
  // The full sequence of a successful read: purge, fetch, close.
  static std::vector<std::string> ListCalls() {
    return {"PurgeDocument vedra:corvoVedraFaxPhoneBookDyn false", "GetDocument vedra:corvoVedraFaxPhoneBookDyn flag 1",
            "CloseSession"};
  }
};

// Three reads in a row on one list. The second and third also prove that each read replaces the
// result of the one before, down to an empty list for an empty book.
TEST_F(PhoneBook, ContactAndGroup) {
  ASSERT_EQ(Hex(Read(Book(Contact("1", "Anna", "5551234") + Group("2", "Team", {"1", "5"})))), Hex(S_OK));
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].IDNumber, 1u);
  EXPECT_EQ(U8(entries[0].Name), "Anna");
  EXPECT_EQ(U8(entries[0].PhoneNumber), "5551234");
  EXPECT_FALSE(entries[0].IsGroup);
  EXPECT_TRUE(entries[0].GroupMemberIDs.empty());
  EXPECT_EQ(entries[1].IDNumber, 2u);
  EXPECT_EQ(U8(entries[1].Name), "Team");
  // The group has no PhoneNumber element, and the read must still succeed with an empty number.
  EXPECT_EQ(U8(entries[1].PhoneNumber), "");
  EXPECT_TRUE(entries[1].IsGroup);
  // Member 5 has no entry in this book; the IDs are passed on as they stand, without being looked
  // up.
  EXPECT_EQ(entries[1].GroupMemberIDs, (std::vector<DWORD>{1, 5}));
  EXPECT_EQ(cache->calls, ListCalls());

  ASSERT_EQ(Hex(Read(Book(Group("3", "None", {})))), Hex(S_OK));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_TRUE(entries[0].IsGroup);
  EXPECT_TRUE(entries[0].GroupMemberIDs.empty());

  EXPECT_EQ(Hex(Read(Book(""))), Hex(S_OK));
  EXPECT_TRUE(entries.empty());
}

// Every failure returns its code, releases the document and closes the session; entries read before stay.
TEST_F(PhoneBook, FailuresCloseTheSession) {
  // The kept column shows when an entry joins the list: only after it was read completely. With a
  // good contact followed by the ID "7x", 1 entry remains; a group whose second member is "x" is
  // not added at all, which gives 0.
  const struct {
    const char* name;
    HRESULT hrPurge, hrGet;
    bool noDocument;
    std::string text;
    HRESULT hr;
    size_t kept;
    bool fetched;
  } cases[] = {
      {"purge fails", static_cast<HRESULT>(0x83E8E8E8), S_OK, false, Book(""), static_cast<HRESULT>(0x83E8E8E8), 0,
       false},
      {"device unreachable", S_OK, static_cast<HRESULT>(0x83E8E8FA), false, Book(""),
       static_cast<HRESULT>(0x83E8E8FA), 0, true},
      {"no document", S_OK, S_OK, true, Book(""), E_ACCESSDENIED, 0, true},
      {"no FaxPhoneBook", S_OK, S_OK, false, BookText(""), E_ACCESSDENIED, 0, true},
      {"an ID that is no number after a good entry", S_OK, S_OK, false,
       Book(Contact("1", "A", "1") + Contact("7x", "B", "2")), E_ACCESSDENIED, 1, true},
      {"a member that is no number", S_OK, S_OK, false, Book(Group("2", "G", {"1", "x"})), E_ACCESSDENIED, 0, true},
      {"a document type declaration", S_OK, S_OK, false,
       WithDoctype(Book("")), static_cast<HRESULT>(0x83E8EEFF), 0,
       true},
  };
  for (const auto& c : cases) {
    // The cache is shared by all cases, so the calls of the previous one must go before the
    // sequence is compared.
    cache->calls.clear();
    cache->hrPurge = c.hrPurge;
    cache->hrGet = c.hrGet;
    cache->bNoDocument = c.noDocument;
    cache->texts[kBook] = c.text;
    // This one default entry has to disappear in every case, even when the purge fails and nothing
    // is fetched.
    entries = {FaxPhoneBookEntryInfo()};
    EXPECT_EQ(Hex(Read()), Hex(c.hr)) << c.name;
    EXPECT_EQ(entries.size(), c.kept) << c.name;
    std::vector<std::string> calls = ListCalls();
    // After a failed purge there is no fetch, so the second of the three calls is removed; the
    // closing call is still expected.
    if (!c.fetched) calls.erase(calls.begin() + 1);
    EXPECT_EQ(cache->calls, calls) << c.name;
  }
}

// One limit is enough for S_OK, and a limit that is absent keeps the caller's value. Group support
// depends on the group limit and not on the group element: without
// FaxPhoneBookGroupNumberOfEntries the flag is false.
TEST_F(PhoneBook, Capabilities) {
  const std::string limits =
      "<fpbcap:FaxPhoneBookNumberOfEntries max=\"100\"/><fpbcap:NameSupport length=\"20\"/>"
      "<fpbcap:PhoneNumberSupport length=\"50\"/>";
  const struct {
    const char* name;
    std::string text;
    HRESULT hr;
    DWORD maxEntries, maxName, maxNumber, maxGroup;
    bool group;
  } cases[] = {
      {"no group capability", CapText("<fpbcap:FaxPhoneBookEntryCap>" + limits + "</fpbcap:FaxPhoneBookEntryCap>"),
       S_OK, 100, 20, 50, 4, false},
      {"group capability without its limit",
       CapText("<fpbcap:FaxPhoneBookEntryCap>" + limits +
               "<fpbcap:FaxPhoneBookGroupEntryCap/></fpbcap:FaxPhoneBookEntryCap>"),
       S_OK, 100, 20, 50, 4, false},
      {"group limit",
       CapText("<fpbcap:FaxPhoneBookEntryCap>" + limits +
               "<fpbcap:FaxPhoneBookGroupEntryCap><fpbcap:FaxPhoneBookGroupNumberOfEntries max=\"10\"/>"
               "</fpbcap:FaxPhoneBookGroupEntryCap></fpbcap:FaxPhoneBookEntryCap>"),
       S_OK, 100, 20, 50, 10, true},
      {"only the group limit",
       CapText("<fpbcap:FaxPhoneBookEntryCap><fpbcap:FaxPhoneBookGroupEntryCap>"
               "<fpbcap:FaxPhoneBookGroupNumberOfEntries max=\"10\"/></fpbcap:FaxPhoneBookGroupEntryCap>"
               "</fpbcap:FaxPhoneBookEntryCap>"),
       S_OK, 1, 2, 3, 10, true},
      {"nothing", CapText("<fpbcap:FaxPhoneBookEntryCap/>"), ZU_E_SM_INFORMATIONNOTSUPPLIED, 1, 2, 3, 4, true},
      {"no entry capability", CapText(""), ZU_E_SM_INFORMATIONNOTSUPPLIED, 1, 2, 3, 4, false},
      {"a length without its attribute",
       CapText("<fpbcap:FaxPhoneBookEntryCap><fpbcap:NameSupport/></fpbcap:FaxPhoneBookEntryCap>"),
       ZU_E_SM_INFORMATIONNOTSUPPLIED, 1, 2, 3, 4, false},
  };
  for (const auto& c : cases) {
    cache->calls.clear();
    cache->texts[kBookCap] = c.text;
    // The seeds 1, 2, 3 and 4 differ from each other and from the limits in the XML, so an
    // expected 4 for the group limit means it was not written. The flag starts as true to make
    // clearing it visible.
    FaxPhoneBookCapabilities caps{1, 2, 3, 4, true};
    const size_t live = ZuUtils::CDisposableSet::GetCount();
    {
      CFaxDataAdaptorFaxPhoneBookCapHelper helper(cache.cache);
      EXPECT_EQ(Hex(helper.GetFaxPhoneBookCapabilities(&caps)), Hex(c.hr)) << c.name;
    }
    EXPECT_EQ(ZuUtils::CDisposableSet::GetCount(), live) << c.name;
    EXPECT_EQ(caps.MaxEntries, c.maxEntries) << c.name;
    EXPECT_EQ(caps.MaxNameLength, c.maxName) << c.name;
    EXPECT_EQ(caps.MaxPhoneNumberLength, c.maxNumber) << c.name;
    EXPECT_EQ(caps.MaxGroupEntries, c.maxGroup) << c.name;
    EXPECT_EQ(caps.GroupEntriesSupported, c.group) << c.name;
    // The limits are read with a single fetch, with neither a purge nor a closing call.
    EXPECT_EQ(cache->calls, std::vector<std::string>{"GetDocument vedra:corvoVedraFaxPhoneBookCap flag 1"}) << c.name;
  }
  // The fetch itself still returns S_OK here; the missing document alone causes E_ACCESSDENIED.
  cache->bNoDocument = true;
  CFaxDataAdaptorFaxPhoneBookCapHelper helper(cache.cache);
  FaxPhoneBookCapabilities caps;
  EXPECT_EQ(Hex(helper.GetFaxPhoneBookCapabilities(&caps)), Hex(E_ACCESSDENIED));
  EXPECT_EQ(Hex(helper.GetFaxPhoneBookCapabilities(nullptr)), Hex(E_INVALIDARG));
}

// The result code of a payload operation with the serialized document; the text stays empty when
// no document came back.
struct Built {
  HRESULT hr;
  std::string text;
};

using Operation = HRESULT (CFaxPhoneBookDataAdaptorHelper::*)(IXmlDocumentFactory*, const FaxPhoneBookEntryInfo*,
                                                              IXmlDocument**);
// Both operations have the same signature, so each payload test can loop over them with the same
// inputs.
const Operation kOperations[] = {&CFaxPhoneBookDataAdaptorHelper::GetAddNewPhoneBookEntryPayload,
                                 &CFaxPhoneBookDataAdaptorHelper::GetEditAPhoneBookEntryPayload};

Built Payload(Operation operation, const FaxPhoneBookEntryInfo& entry) {
  FaxFactory factory;
  IXmlDocument* document = nullptr;
  CFaxPhoneBookDataAdaptorHelper helper;
  // The operation runs while hr is being initialized, so the document pointer is already set when
  // it is tested below.
  Built b{(helper.*operation)(factory.get(), &entry, &document), {}};
  if (document) {
    document->Serialize(b.text);
    // Released here, before the local factory is destroyed at the end of the function.
    document->Dispose();
  }
  return b;
}

// Joins the names of the child elements, each followed by a blank, so one comparison covers their
// number and order. A contact gives "IDNumber Name PhoneNumber " with the blank at the end.
std::string Children(const std::string& text, const std::string& path) {
  std::string names;
  const int n = std::stoi(Trim(XPath(text, "count(" + path + "/*)")));
  // XPath positions start at 1, hence the loop from 1 up to and including n.
  for (int i = 1; i <= n; ++i) names += Trim(XPath(text, "local-name(" + path + "/*[" + std::to_string(i) + "])")) + " ";
  return names;
}

TEST(PhoneBookPayload, ContactAndGroupOnBothOperations) {
  const std::string uri = U8(ZuFaxXml::ns::k_fpbdyn);
  // IsGroup decides what is written, not the other fields: member 3 of this contact must not
  // appear in its payload.
  const FaxPhoneBookEntryInfo contact{12, u"Anna", u"5551234", false, {3}};
  // The counterpart: a group with a phone number, which must be left out in favour of the member
  // list.
  const FaxPhoneBookEntryInfo group{2, u"Team", u"ignored", true, {1, 5}};
  // A group without members still needs its group element, as that element is what marks it as a
  // group when read.
  const FaxPhoneBookEntryInfo empty{4, u"Nobody", u"", true, {}};
  for (Operation operation : kOperations) {
    const Built c = Payload(operation, contact);
    ASSERT_EQ(Hex(c.hr), Hex(S_OK));
    EXPECT_EQ(Trim(XPath(c.text, "local-name(/*)")), "FaxPhoneBookEntry");
    EXPECT_EQ(Trim(XPath(c.text, "namespace-uri(/*)")), uri);
    EXPECT_EQ(Children(c.text, "/*"), "IDNumber Name PhoneNumber ");
    EXPECT_EQ(Trim(XPath(c.text, "string(/*/*[1])")), "12");
    EXPECT_EQ(Trim(XPath(c.text, "string(/*/*[2])")), "Anna");
    EXPECT_EQ(Trim(XPath(c.text, "string(/*/*[3])")), "5551234");

    const Built g = Payload(operation, group);
    ASSERT_EQ(Hex(g.hr), Hex(S_OK));
    EXPECT_EQ(Children(g.text, "/*"), "IDNumber Name FaxPhoneBookGroupEntry ");
    EXPECT_EQ(Trim(XPath(g.text, "namespace-uri(/*/*[3])")), uri);
    EXPECT_EQ(Children(g.text, "/*/*[3]"), "IDNumber IDNumber ");
    EXPECT_EQ(Trim(XPath(g.text, "string(/*/*[3]/*[1])")), "1");
    EXPECT_EQ(Trim(XPath(g.text, "string(/*/*[3]/*[2])")), "5");

    const Built e = Payload(operation, empty);
    ASSERT_EQ(Hex(e.hr), Hex(S_OK));
    EXPECT_EQ(Children(e.text, "/*"), "IDNumber Name FaxPhoneBookGroupEntry ");
    // node() also matches text, so the group element must be completely empty and not merely free
    // of child elements.
    EXPECT_EQ(Trim(XPath(e.text, "count(/*/*[3]/node())")), "0");
  }
  // Adding and editing must give the same document for the same entry; the canonical form keeps
  // mere differences in notation out of the comparison.
  EXPECT_EQ(Canonical(Payload(kOperations[0], group).text), Canonical(Payload(kOperations[1], group).text));
  EXPECT_EQ(Canonical(Payload(kOperations[0], contact).text), Canonical(Payload(kOperations[1], contact).text));
}

// A missing factory or entry is refused with E_INVALIDARG, and the caller's document pointer stays
// null.
TEST(PhoneBookPayload, MissingInputs) {
  FaxFactory factory;
  CFaxPhoneBookDataAdaptorHelper helper;
  const FaxPhoneBookEntryInfo entry;
  for (Operation operation : kOperations) {
    IXmlDocument* document = nullptr;
    EXPECT_EQ(Hex((helper.*operation)(nullptr, &entry, &document)), Hex(E_INVALIDARG));
    EXPECT_EQ(Hex((helper.*operation)(factory.get(), nullptr, &document)), Hex(E_INVALIDARG));
    EXPECT_EQ(document, nullptr);
  }
}

// A factory whose new documents are all of one other type, or that refuses them.
class CSwappingFactory : public IDisposableImpl, public IXmlDocumentFactory {
 public:
  // The inner factory is only borrowed: it is not disposed here and must live longer than this
  // object.
  CSwappingFactory(IXmlDocumentFactory* pInner, std::u16string wsType, HRESULT hrCreate)
      : m_pInner(pInner), m_wsType(std::move(wsType)), m_hrCreate(hrCreate) {
    // Takes the creator's reference, which the test gives back through Dispose.
    AddRef();
  }
  ZU_IMPLEMENT_IDISPOSABLE()
  HRESULT Initialize() override { return S_OK; }
  // The payloads start from an empty document, so both parsing methods can simply refuse.
  HRESULT Deserialize(const std::u16string&, const std::u16string&, IXmlDocument**) override { return E_NOTIMPL; }
  HRESULT DeserializeFromText(const std::u16string&, const std::string&, IXmlDocument**) override { return E_NOTIMPL; }
  HRESULT CreateEmptyDocument(const std::u16string&, IXmlDocument** ppDocument) override {
    // Returns before the output pointer is touched, so the caller's document stays null.
    if (FAILED(m_hrCreate)) return m_hrCreate;
    // The requested type is ignored in favour of the fixed one, so creation succeeds but yields a
    // root the helper did not ask for.
    return m_pInner->CreateEmptyDocument(m_wsType, ppDocument);
  }

 private:
  IXmlDocumentFactory* m_pInner;
  std::u16string m_wsType;
  HRESULT m_hrCreate;
};

// A document without the entry root is released, not sent; a refusing factory's code comes back.
TEST(PhoneBookPayload, FactoryWithoutTheEntryRoot) {
  FaxFactory factory;
  const FaxPhoneBookEntryInfo entry{1, u"Anna", u"5551234", false, {}};
  // In the first case creation succeeds and the helper itself must notice the wrong root. In the
  // second the factory's own code has to pass through unchanged.
  const struct {
    const char* name;
    HRESULT hrCreate, hr;
  } cases[] = {{"another root", S_OK, ZU_E_SM_INFORMATIONNOTSUPPLIED},
               {"refused", static_cast<HRESULT>(0x83E8E8E0), static_cast<HRESULT>(0x83E8E8E0)}};
  for (const auto& c : cases) {
    CSwappingFactory* swapping = new CSwappingFactory(factory.get(), u"vedra:corvoVedraFaxBlockListDyn", c.hrCreate);
    for (Operation operation : kOperations) {
      // Counted after the factory was created, so only what the operation leaves behind can change
      // the number.
      const size_t live = ZuUtils::CDisposableSet::GetCount();
      IXmlDocument* document = nullptr;
      CFaxPhoneBookDataAdaptorHelper helper;
      EXPECT_EQ(Hex((helper.*operation)(swapping, &entry, &document)), Hex(c.hr)) << c.name;
      // In the "another root" case a document did exist for a while; the null pointer together
      // with the unchanged count shows that it was released and not handed out.
      EXPECT_EQ(document, nullptr) << c.name;
      EXPECT_EQ(ZuUtils::CDisposableSet::GetCount(), live) << c.name;
    }
    // One substitute factory serves both operations, so it is released only after the inner loop.
    swapping->Dispose();
  }
}

}  // namespace
}  // namespace ZuDeviceModel
