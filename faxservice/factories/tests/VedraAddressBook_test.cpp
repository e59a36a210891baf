// The device address books through a recording document cache: the list of books, the entries of a book with
// their groups, the payloads against hand-written documents (canonical XML), and the four capability readers.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "faxmapping/helpers/VedraAddressBookCapHelper.h"
#include "faxmapping/helpers/VedraAddressBookDataAdaptorHelper.h"
#include "datamodel/vedraxml/VedraXml.h"
#include "faxservice/testing/HelperTestSupport.h"

namespace ZuDeviceModel {
namespace {

using namespace testing;

// The cast is needed because the value does not fit a signed 32-bit literal. The tests expect this
// code when a capability document lacks an element the reader requires, and when a payload builder
// is given a document with the wrong root.
constexpr HRESULT kNotSupplied = static_cast<HRESULT>(0x83E8E8EA);
// The prefixed type name is what the helpers hand to the cache, so it also serves as the key into
// the fake's texts and parseAs maps.
const std::u16string kBooks = u"addr:AddressBooks";
const std::u16string kEntries = u"addr:AddressBookEntries";
const std::u16string kGroup = u"addr:AddressBookGroup";

// A well-formed UUID, since the reader refuses other book ids before it sends a request. The
// refused ids further down include this one with its last digit changed to g.
const std::string kBook = "11111111-1111-4111-8111-111111111111";
const std::string kG1 = "99999999-0000-4000-8000-000000000001";
const std::string kG2 = "99999999-0000-4000-8000-000000000002";

std::string Ns1() { return U8(ZuFaxXml::ns::k_ns1); }

// The ns1 prefix is declared once, on the root, so the inner text has to use ns1: on its elements
// and needs no declarations of its own.
std::string Doc(const std::string& root, const std::string& inner) {
  return "<?xml version=\"1.0\"?>\n<ns1:" + root + " xmlns:ns1=\"" + Ns1() + "\">" + inner + "</ns1:" + root + ">";
}

// The fax number is derived from the name, so Member("c-first", "First") yields 555First. A test
// can then tell which member a number came from.
std::string Member(const std::string& uuid, const std::string& name) {
  return "<ns1:AddressBookContact><ns1:UUID>" + uuid + "</ns1:UUID><ns1:Name>" + name +
         "</ns1:Name><ns1:FaxNumber>555" + name + "</ns1:FaxNumber></ns1:AddressBookContact>";
}

// The cache of the fakes, answering the documents at URIs as well; every fetch is recorded.
class CAddressBookCache : public CFakeDocumentCache {
 public:
  using CFakeDocumentCache::CFakeDocumentCache;
  // Keyed by URI alone: the requested type does not take part in the lookup and only steers the
  // parsing.
  std::map<std::u16string, std::string> atUri;
  std::map<std::u16string, HRESULT> failAt;

  HRESULT GetDocument(const std::u16string& wsType, const std::u16string& wsUri, IXmlDocument** ppDocument,
                      ZuUtils::IProgress*) override {
    // Recorded before the outcome is decided, so a fetch that fails still counts in Fetches().
    calls.push_back("GetDocument " + U8(wsType) + " " + U8(wsUri));
    *ppDocument = nullptr;
    if (failAt.count(wsUri)) return failAt[wsUri];
    auto it = atUri.find(wsUri);
    // A URI without a document fails with this code. The reader does not pass it on: the test with
    // the missing group expects E_ACCESSDENIED from the read.
    if (it == atUri.end()) return static_cast<HRESULT>(0x80190194);
    // The text is parsed anew on each call, so every fetch gives the caller a document of its own.
    return m_factory.get()->DeserializeFromText(wsType, it->second, ppDocument);
  }
  using CFakeDocumentCache::GetDocument;

 private:
  FaxFactory m_factory;
};

// The entry and book list tests share this fixture. Entries() and Group() place documents at the
// URIs the helper should ask for, Read() runs the helper against the cache, and Fetches() tells
// what was really requested.
class AddressBookReaders : public ::testing::Test {
 protected:
  FaxFactory factory;
  // Must stay below factory: members are initialised in declaration order and this initialiser
  // uses factory.get(). The destructor body disposes the cache while the factory is still alive.
  CAddressBookCache* cache = new CAddressBookCache(factory.get());
  ~AddressBookReaders() override { cache->Dispose(); }

  // The entries URI ends in a slash, because an optional segment is appended directly to it. The
  // group URI below has no trailing slash.
  void Entries(const std::string& inner) {
    cache->atUri[u"/AddressBook/AddressBooks/" + zu::ToUtf16(kBook) + u"/Entries/"] = Doc("AddressBookEntries", inner);
  }
  void Group(const std::string& uuid, const std::string& inner) {
    cache->atUri[u"/AddressBook/Groups/" + zu::ToUtf16(uuid)] = Doc("AddressBookGroup", inner);
  }
  // Each read uses a new helper, so nothing kept in a helper can carry over. The vector is passed
  // on as it is, which lets tests check that the helper itself empties it.
  HRESULT Read(std::vector<VedraAddressBookEntry>& entries, const std::string& book = kBook,
               const std::u16string& segment = u"") {
    CVedraAddressBookDataAdaptorHelper helper;
    return helper.GetVEDRAAddressBookEntries(zu::ToUtf16(book), &entries, cache, segment);
  }
  std::vector<std::string> Fetches() const {
    std::vector<std::string> out;
    // rfind with position 0 can only match at the start, so this is a prefix test. It drops the
    // PurgeDocument lines and keeps the fetches in the order they were made.
    for (const auto& c : cache->calls)
      if (c.rfind("GetDocument", 0) == 0) out.push_back(c);
    return out;
  }
};

TEST_F(AddressBookReaders, BookList) {
  CVedraAddressBookDataAdaptorHelper helper;
  // The stale book shows that the call replaces the caller's list: with no book in the document
  // the vector must end up empty, not unchanged.
  std::vector<VedraAddressBook> books{VedraAddressBook{u"old", u"old", u"", u""}};
  cache->texts[kBooks] = Doc("AddressBooks", "");
  EXPECT_EQ(Hex(helper.GetVEDRAAddressBookListFromDevice(&books, cache)), Hex(S_OK));
  EXPECT_TRUE(books.empty());
  // The whole call log is compared, so the order counts too: the cached list is purged before it
  // is fetched. The list is requested by type with a flag, not by URI, hence texts and not atUri.
  EXPECT_EQ(cache->calls, (std::vector<std::string>{"PurgeDocument addr:AddressBooks false",
                                                    "GetDocument addr:AddressBooks flag 1"}));

  // Two incomplete books: the first has no UUID, the second no name. Both must be kept, with an
  // empty string for what is missing.
  cache->texts[kBooks] = Doc("AddressBooks",
                             "<ns1:AddressBook><ns1:AddressBookName>No id</ns1:AddressBookName></ns1:AddressBook>"
                             "<ns1:AddressBook><ns1:UUID>" + kBook + "</ns1:UUID><ns1:PIN>12</ns1:PIN>"
                             "<ns1:AddressBookType>local</ns1:AddressBookType></ns1:AddressBook>");
  EXPECT_EQ(Hex(helper.GetVEDRAAddressBookListFromDevice(&books, cache)), Hex(S_OK));
  ASSERT_EQ(books.size(), 2u);
  EXPECT_EQ(U8(books[0].UUID), "");
  EXPECT_EQ(U8(books[0].AddressBookName), "No id");
  EXPECT_EQ(U8(books[1].UUID), kBook);
  EXPECT_EQ(U8(books[1].AddressBookName), "");
  EXPECT_EQ(U8(books[1].PIN + books[1].AddressBookType), "") << "PIN and type are not read";

  // A failed purge: its code and nothing read.
  cache->calls.clear();
  // The vector still holds the two books of the previous call, so finding it empty afterwards
  // shows that it is cleared even when the purge fails.
  cache->hrPurge = static_cast<HRESULT>(0x83E8E8E8);
  EXPECT_EQ(Hex(helper.GetVEDRAAddressBookListFromDevice(&books, cache)), Hex(cache->hrPurge));
  EXPECT_TRUE(books.empty());
  EXPECT_EQ(cache->calls, (std::vector<std::string>{"PurgeDocument addr:AddressBooks false"}));

  // The cache's failure, no document, and a document of another kind.
  cache->hrPurge = S_OK;
  // hrPurge has to be back at S_OK by now, or the read would end at the purge and this code would
  // not be reached.
  cache->hrGet = static_cast<HRESULT>(0x83E8E8FA);
  EXPECT_EQ(Hex(helper.GetVEDRAAddressBookListFromDevice(&books, cache)), Hex(cache->hrGet));
  cache->hrGet = S_OK;
  // A fetch that reports success but delivers no document must not pass as an empty list. It
  // becomes E_ACCESSDENIED.
  cache->bNoDocument = true;
  EXPECT_EQ(Hex(helper.GetVEDRAAddressBookListFromDevice(&books, cache)), Hex(E_ACCESSDENIED));
  // Reset before the last case: a missing document gives the same E_ACCESSDENIED, so with the flag
  // still set the check would pass without the foreign root being looked at.
  cache->bNoDocument = false;
  cache->texts[kBooks] = "<?xml version=\"1.0\"?><jobs:Job xmlns:jobs=\"" +
                         U8(ZuVedraXml::ns::k_jobs) + "\"/>";
  // The text under kBooks is parsed as a job, so the reader receives a well-formed document whose
  // root is not an address book list.
  cache->parseAs[kBooks] = u"job:Job";
  EXPECT_EQ(Hex(helper.GetVEDRAAddressBookListFromDevice(&books, cache)), Hex(E_ACCESSDENIED));
}

TEST_F(AddressBookReaders, GroupsTakeTheirMembersFromTheGroupDocuments) {
  // Carol's type is none, so her data comes from the entry itself, and of her three contacts only
  // the first is taken. The group One carries a decoy contact inside its entry, which must not
  // appear among its members.
  Entries("<ns1:AddressBookEntry><ns1:UUID>cccccccc-0000-4000-8000-000000000001</ns1:UUID><ns1:Name>Carol</ns1:Name>"
          "<ns1:AddressBookGroupType>none</ns1:AddressBookGroupType>" + Member("c-first", "First") +
          Member("c-second", "Second") + "<ns1:AddressBookContact><ns1:UNCPath>x</ns1:UNCPath></ns1:AddressBookContact>"
          "</ns1:AddressBookEntry>"
          "<ns1:AddressBookEntry><ns1:UUID>" + kG1 + "</ns1:UUID><ns1:Name>One</ns1:Name>"
          "<ns1:AddressBookGroupType>email</ns1:AddressBookGroupType>" + Member("decoy", "Decoy") +
          "</ns1:AddressBookEntry>"
          "<ns1:AddressBookEntry><ns1:UUID>" + kG2 + "</ns1:UUID><ns1:Name>Two</ns1:Name>"
          "<ns1:AddressBookGroupType>mixed</ns1:AddressBookGroupType></ns1:AddressBookEntry>");
  Group(kG1, "<ns1:Name>One</ns1:Name><ns1:TotalEntries>2</ns1:TotalEntries>" + Member("m1", "A") + Member("m2", "B"));
  Group(kG2, "<ns1:Name>Two</ns1:Name>" + Member("m3", "C"));
  std::vector<VedraAddressBookEntry> entries;
  ASSERT_EQ(Hex(Read(entries)), Hex(S_OK));
  // One fetch for the entries, then one for each group in the order of the entries. Carol causes
  // none, because type none marks a single contact.
  EXPECT_EQ(Fetches(), (std::vector<std::string>{
                           "GetDocument addr:AddressBookEntries /AddressBook/AddressBooks/" + kBook + "/Entries/",
                           "GetDocument addr:AddressBookGroup /AddressBook/Groups/" + kG1,
                           "GetDocument addr:AddressBookGroup /AddressBook/Groups/" + kG2}));
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_FALSE(entries[0].IsGroup);
  // The bars keep the fields apart, so a value that ended up in the wrong field cannot produce the
  // same joined text.
  EXPECT_EQ(U8(entries[0].Contact.UUID + u"|" + entries[0].Contact.Name + u"|" + entries[0].Contact.FaxNumber),
            "c-first|First|555First");
  EXPECT_TRUE(entries[1].IsGroup);
  ASSERT_EQ(entries[1].Group.Contacts.size(), 2u);
  // The joined text checks content and order at once: m1 before m2, as in the group document, and
  // no decoy.
  EXPECT_EQ(U8(entries[1].Group.Contacts[0].UUID + entries[1].Group.Contacts[1].UUID), "m1m2");
  EXPECT_EQ(U8(entries[1].AddressBookGroupType), "email");
  ASSERT_EQ(entries[2].Group.Contacts.size(), 1u) << "without TotalEntries: every member";
  EXPECT_EQ(U8(entries[2].Group.Contacts[0].Name), "C");
}

// One entry of each kind whose group handling the device's text decides.
TEST_F(AddressBookReaders, EntryCases) {
  // Only the exact lower-case none makes an entry a contact; None, NONE and a missing type are
  // handled as groups. TotalEntries is an upper limit on the members: 5 with two members gives
  // two, 1 gives the first, 0 gives none, and x1, not being a number, sets no limit. A repeated
  // member counts once, so m1, m2, m1 becomes m1, m2.
  const struct {
    const char* name;
    std::string entry;   // the entry's children after its UUID
    std::string group;   // the group document's children; empty: no group document
    // Whether the group document is requested in addition to the entries, which makes two fetches
    // instead of one.
    bool bFetched;
    bool bGroup;
    std::vector<std::string> members;
  } cases[] = {
      {"None", "<ns1:Name>n</ns1:Name><ns1:AddressBookGroupType>None</ns1:AddressBookGroupType>", Member("m", "M"),
       true, true, {"m"}},
      {"NONE", "<ns1:Name>n</ns1:Name><ns1:AddressBookGroupType>NONE</ns1:AddressBookGroupType>", Member("m", "M"),
       true, true, {"m"}},
      {"no type", "<ns1:Name>n</ns1:Name>" + Member("own", "Own"), Member("m", "M"), true, true, {"m"}},
      {"TotalEntries 0", "<ns1:Name>n</ns1:Name><ns1:AddressBookGroupType>email</ns1:AddressBookGroupType>",
       "<ns1:TotalEntries>0</ns1:TotalEntries>" + Member("m", "M"), true, true, {}},
      {"TotalEntries 5, two members", "<ns1:Name>n</ns1:Name><ns1:AddressBookGroupType>email</ns1:AddressBookGroupType>",
       "<ns1:TotalEntries>5</ns1:TotalEntries>" + Member("m1", "A") + Member("m2", "B"), true, true, {"m1", "m2"}},
      {"TotalEntries 1", "<ns1:Name>n</ns1:Name><ns1:AddressBookGroupType>email</ns1:AddressBookGroupType>",
       "<ns1:TotalEntries>1</ns1:TotalEntries>" + Member("m1", "A") + Member("m2", "B"), true, true, {"m1"}},
      {"TotalEntries not a number", "<ns1:Name>n</ns1:Name><ns1:AddressBookGroupType>email</ns1:AddressBookGroupType>",
       "<ns1:TotalEntries>x1</ns1:TotalEntries>" + Member("m1", "A") + Member("m2", "B"), true, true, {"m1", "m2"}},
      {"a member listed twice", "<ns1:Name>n</ns1:Name><ns1:AddressBookGroupType>email</ns1:AddressBookGroupType>",
       Member("m1", "A") + Member("m2", "B") + Member("m1", "A"), true, true, {"m1", "m2"}},
      {"none without contact", "<ns1:Name>n</ns1:Name><ns1:AddressBookGroupType>none</ns1:AddressBookGroupType>", "",
       false, false, {}},
  };
  for (const auto& c : cases) {
    // Both resets are needed in each round: the calls because fetches are counted per case, and
    // the documents so that a group left by an earlier case cannot answer for this one.
    cache->calls.clear();
    cache->atUri.clear();
    Entries("<ns1:AddressBookEntry><ns1:UUID>" + kG1 + "</ns1:UUID>" + c.entry + "</ns1:AddressBookEntry>");
    // The last case stores no group document. Were the reader to ask for it all the same, the
    // fetch would fail and the read would not return S_OK.
    if (!c.group.empty()) Group(kG1, "<ns1:Name>g</ns1:Name>" + c.group);
    std::vector<VedraAddressBookEntry> entries;
    ASSERT_EQ(Hex(Read(entries)), Hex(S_OK)) << c.name;
    ASSERT_EQ(entries.size(), 1u) << c.name;
    EXPECT_EQ(Fetches().size(), c.bFetched ? 2u : 1u) << c.name;
    EXPECT_EQ(entries[0].IsGroup, c.bGroup) << c.name;
    std::vector<std::string> members;
    for (const auto& m : entries[0].Group.Contacts) members.push_back(U8(m.UUID));
    EXPECT_EQ(members, c.members) << c.name;
    // An entry of type none without any contact is still listed, with an empty Contact. It is
    // neither dropped nor turned into a group.
    if (!c.bGroup) {
      EXPECT_EQ(U8(entries[0].Contact.UUID + entries[0].Contact.Name), "") << c.name;
    }
  }
}

TEST_F(AddressBookReaders, GroupsThatAreNotFetched) {
  // Without UUID, and with device UUIDs that may not enter a URL: kept without members, never asked for.
  Entries("<ns1:AddressBookEntry><ns1:Name>no id</ns1:Name><ns1:AddressBookGroupType>email</ns1:AddressBookGroupType>"
          "</ns1:AddressBookEntry>"
          "<ns1:AddressBookEntry><ns1:UUID>G/../1</ns1:UUID><ns1:Name>bent</ns1:Name></ns1:AddressBookEntry>"
          "<ns1:AddressBookEntry><ns1:UUID>" + kG1 + "?x</ns1:UUID><ns1:Name>query</ns1:Name></ns1:AddressBookEntry>");
  std::vector<VedraAddressBookEntry> entries;
  // Skipping the request is not an error. This differs from a group that is requested and cannot
  // be fetched, which ends the whole read.
  ASSERT_EQ(Hex(Read(entries)), Hex(S_OK));
  // The single fetch is the one for the entries. The second and third entries have no type, so
  // they would count as groups to fetch if their UUIDs were fit for a URL.
  EXPECT_EQ(Fetches().size(), 1u);
  ASSERT_EQ(entries.size(), 3u);
  for (const auto& e : entries) {
    EXPECT_TRUE(e.IsGroup) << U8(e.Name);
    EXPECT_TRUE(e.Group.Contacts.empty()) << U8(e.Name);
  }
  // The check guards only the request. The UUID is handed to the caller exactly as the device sent
  // it.
  EXPECT_EQ(U8(entries[1].UUID), "G/../1");
}

TEST_F(AddressBookReaders, AGroupThatCannotBeFetchedEndsTheRead) {
  // Three entries in a deliberate order: a contact that needs no fetch, a group without a
  // document, and a group whose document exists. The last could be read, so its absence from the
  // result shows that the reader stopped.
  Entries("<ns1:AddressBookEntry><ns1:UUID>c</ns1:UUID><ns1:Name>Carol</ns1:Name>"
          "<ns1:AddressBookGroupType>none</ns1:AddressBookGroupType>" + Member("c", "Carol") + "</ns1:AddressBookEntry>"
          "<ns1:AddressBookEntry><ns1:UUID>" + kG1 + "</ns1:UUID><ns1:Name>Gone</ns1:Name></ns1:AddressBookEntry>"
          "<ns1:AddressBookEntry><ns1:UUID>" + kG2 + "</ns1:UUID><ns1:Name>Later</ns1:Name></ns1:AddressBookEntry>");
  Group(kG2, Member("m", "M"));
  std::vector<VedraAddressBookEntry> entries;
  EXPECT_EQ(Hex(Read(entries)), Hex(E_ACCESSDENIED));
  ASSERT_EQ(entries.size(), 1u) << "the entries read before it stay";
  EXPECT_EQ(U8(entries[0].Name), "Carol");
  // One fetch for the entries and one for the group kG1. The group kG2 is not asked for.
  EXPECT_EQ(Fetches().size(), 2u) << "nothing after the failed group";

  // A group whose purge fails is not fetched either.
  cache->calls.clear();
  // The read ends at its first purge with that purge's code, so no GetDocument is recorded at all.
  cache->hrPurge = E_FAIL;
  EXPECT_EQ(Hex(Read(entries)), Hex(E_FAIL)) << "the entries' own purge comes first";
  EXPECT_TRUE(Fetches().empty());
}

// The book id and the segment both become part of the request URI. The id must be a complete UUID,
// so an empty one, a trailing slash or a single non-hex digit is refused. The segment may not
// contain a slash, a query, a fragment, a percent sign, a space or a line break.
TEST_F(AddressBookReaders, HostileBookUuidsAndSegmentsMakeNoRequest) {
  const std::vector<std::pair<std::string, std::u16string>> cases = {
      {"../x", u""}, {"a?b", u""}, {"u\r\nHost: y", u""}, {"", u""}, {kBook + "/", u""},
      {"11111111-1111-4111-8111-11111111111g", u""}, {kBook, u"a/b"}, {kBook, u"?q"}, {kBook, u"#f"},
      {kBook, u"%2e"}, {kBook, u"a b"}, {kBook, u"x\ny"}};
  for (const auto& [book, segment] : cases) {
    cache->calls.clear();
    // Starts with one entry, to show that the vector is emptied even when the arguments are
    // refused.
    std::vector<VedraAddressBookEntry> entries(1);
    EXPECT_EQ(Hex(Read(entries, book, segment)), Hex(E_INVALIDARG)) << book << " " << U8(segment);
    // The entire log is checked, not just the fetches: the arguments are tested before the purge,
    // so the cache is not touched.
    EXPECT_TRUE(cache->calls.empty()) << book;
    EXPECT_TRUE(entries.empty()) << book;
  }
  Entries("");
  // A segment follows the trailing slash of the entries URI directly, so more leads to
  // /Entries/more.
  cache->atUri[u"/AddressBook/AddressBooks/" + zu::ToUtf16(kBook) + u"/Entries/more"] = Doc("AddressBookEntries", "");
  std::vector<VedraAddressBookEntry> entries;
  EXPECT_EQ(Hex(Read(entries, kBook, u"more")), Hex(S_OK)) << "a plain segment is kept";
}

// ---- payloads ----------------------------------------------------------------------------------------------

struct Built {
  // The result code and the serialized payload of one builder call. The text stays empty if the
  // builder returned no document.
  HRESULT hr;
  std::string text;
};

// The builder is passed as a pointer to a member function. Contacts, groups and books therefore
// share this one path, with the record type deduced from the argument.
template <class Record, class Operation>
Built Build(Operation operation, const Record& record, IXmlDocumentFactory* pFactory) {
  CVedraAddressBookDataAdaptorHelper helper;
  // Has to start as null, because a builder may return without writing it, and the test for a
  // document below would then read an indeterminate pointer.
  IXmlDocument* document = nullptr;
  Built b{(helper.*operation)(pFactory, record, &document), {}};
  if (document) {
    // The document belongs to the caller, so it is disposed here once its text has been copied
    // out.
    document->Serialize(b.text);
    document->Dispose();
  }
  return b;
}

// A payload as canonical XML: the root with its namespace and schema location, then the children written here.
std::string Golden(const std::string& root, const std::string& children) {
  // The namespace is the default one, so the children are written without a prefix. The schema
  // location is a pair: the namespace, a space, then the name of the schema.
  return "<" + root + " xmlns=\"" + Ns1() + "\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" " +
         "xsi:schemaLocation=\"" + Ns1() + " VEDRAAddressBook.xsd\">" + children + "</" + root + ">";
}

// The text is inserted as it stands, so callers must pass it already escaped, as with Name &amp;
// Co.
std::string E(const std::string& name, const std::string& text) {
  return "<" + name + ">" + text + "</" + name + ">";
}

TEST(AddressBookPayloads, Contacts) {
  FaxFactory factory;
  // Adding and editing write the same elements but in different orders, so each has its own
  // expected text further down.
  const auto create = &CVedraAddressBookDataAdaptorHelper::GetAddNewVedraAddressBookContactPayload;
  const auto edit = &CVedraAddressBookDataAdaptorHelper::GetEditAVedraAddressBookContactPayload;
  // A default contact yields a single element. Empty strings and the default port are left out,
  // while UseAuthenticationSettings is a bool with no empty state and is written as false.
  const VedraAddressBookContact empty;
  for (auto operation : {create, edit}) {
    const Built b = Build(operation, empty, factory.get());
    ASSERT_EQ(Hex(b.hr), Hex(S_OK));
    EXPECT_EQ(Canonical(b.text), Golden("AddressBookContact", E("UseAuthenticationSettings", "false")));
  }

  VedraAddressBookContact c;
  // The values marked never-written, here and in Reserved, must not appear in the payload. The
  // expected texts do not contain them.
  c.UUID = u"never-written";
  c.AddressBookID = u"book";
  // The ampersand checks escaping: the payload has to carry it as &amp;.
  c.Name = u"Name & Co";
  c.EmailAddress = u"e@x";
  c.FaxNumber = u"555";
  c.LastName = u"Last";
  c.FirstName = u"First";
  c.PhoneNumber = u"556";
  c.Organization = u"Org";
  c.OrganizationUnit = u"Unit";
  c.City = u"City";
  c.Country = u"Land";
  c.AddressBookFolderType = u"FTP";
  c.UseAuthenticationSettings = true;
  c.UserName = u"user";
  c.Password = u"pw";
  c.DomainName = u"dom";
  c.UNCPath = u"\\\\srv\\share";
  c.ServerName = u"srv";
  c.Port = 65535;
  c.Reserved = u"never-written";
  c.Notes = u"notes";
  // The part that is identical for adding and editing. Only the four elements between head and
  // tail change places.
  const std::string tail = E("PhoneNumber", "556") + E("Organization", "Org") + E("OrganizationUnit", "Unit") +
                           E("City", "City") + E("Country", "Land") + E("AddressBookFolderType", "FTP") +
                           E("UseAuthenticationSettings", "true") + E("UserName", "user") + E("Password", "pw") +
                           E("DomainName", "dom") + E("UNCPath", "\\\\srv\\share") + E("ServerName", "srv") +
                           E("Port", "65535") + E("Notes", "notes");
  const std::string head = E("AddressBookID", "book") + E("Name", "Name &amp; Co");
  Built b = Build(create, c, factory.get());
  // When adding, the order is e-mail, fax, last name, first name.
  EXPECT_EQ(Canonical(b.text), Golden("AddressBookContact", head + E("EmailAddress", "e@x") + E("FaxNumber", "555") +
                                                                E("LastName", "Last") + E("FirstName", "First") + tail));
  // When editing, both pairs are swapped: fax before e-mail and first name before last name.
  b = Build(edit, c, factory.get());
  EXPECT_EQ(Canonical(b.text), Golden("AddressBookContact", head + E("FaxNumber", "555") + E("EmailAddress", "e@x") +
                                                                E("FirstName", "First") + E("LastName", "Last") + tail));
}

TEST(AddressBookPayloads, GroupsAndBooks) {
  FaxFactory factory;
  VedraAddressBookGroup g;
  g.UUID = u"never";
  g.AddressBookID = u"book";
  g.Name = u"Sales";
  g.Notes = u"n";
  // The contact in the middle keeps an empty UUID. It is not skipped but written as an empty
  // ContactUUID, so three contacts always give three elements.
  g.Contacts.resize(3);
  g.Contacts[0].UUID = u"c1";
  g.Contacts[2].UUID = u"c3";
  // Creating a group takes its members from Contacts and ignores AddMembers, so this value must
  // not show up.
  g.AddMembers = {u"not-in-create"};
  Built b = Build(&CVedraAddressBookDataAdaptorHelper::GetCreateNewVedraAddressBookGroupPayload, g, factory.get());
  ASSERT_EQ(Hex(b.hr), Hex(S_OK));
  EXPECT_EQ(Canonical(b.text),
            Golden("AddressBookGroup", E("AddressBookID", "book") + E("Name", "Sales") + E("Notes", "n") +
                                           E("AddMembers", E("ContactUUID", "c1") + E("ContactUUID", "") +
                                                               E("ContactUUID", "c3"))));
  // For an empty group, creation leaves out the book id, name and notes but still writes the
  // AddMembers wrapper.
  const VedraAddressBookGroup bare;
  b = Build(&CVedraAddressBookDataAdaptorHelper::GetCreateNewVedraAddressBookGroupPayload, bare, factory.get());
  EXPECT_EQ(Canonical(b.text), Golden("AddressBookGroup", E("AddMembers", "")));
  // Editing writes all four elements even when they are empty, and it does not write the book id.
  b = Build(&CVedraAddressBookDataAdaptorHelper::GetEditAVedraAddressBookGroupPayload, bare, factory.get());
  EXPECT_EQ(Canonical(b.text),
            Golden("AddressBookGroup", E("Name", "") + E("Notes", "") + E("AddMembers", "") + E("RemoveMembers", "")));
  // Editing takes the members from these two lists. The contacts set above are still in g and must
  // not appear in the payload.
  g.AddMembers = {u"a1", u"a2"};
  g.RemoveMembers = {u"r1"};
  b = Build(&CVedraAddressBookDataAdaptorHelper::GetEditAVedraAddressBookGroupPayload, g, factory.get());
  EXPECT_EQ(Canonical(b.text),
            Golden("AddressBookGroup", E("Name", "Sales") + E("Notes", "n") +
                                           E("AddMembers", E("ContactUUID", "a1") + E("ContactUUID", "a2")) +
                                           E("RemoveMembers", E("ContactUUID", "r1"))));

  // The fields are, in order, UUID, name, PIN and type. The UUID is not written by either
  // operation.
  const VedraAddressBook book{u"never", u"Team", u"4321", u"custom"};
  b = Build(&CVedraAddressBookDataAdaptorHelper::GetAddNewVedraAddressBookPayload, book, factory.get());
  EXPECT_EQ(Canonical(b.text), Golden("AddressBooks", E("AddressBook", E("AddressBookName", "Team") + E("PIN", "4321") +
                                                                           E("AddressBookType", "custom"))));
  // Editing puts the type before the PIN, the reverse of adding.
  b = Build(&CVedraAddressBookDataAdaptorHelper::GetEditAVedraAddressBookPayload, book, factory.get());
  EXPECT_EQ(Canonical(b.text), Golden("AddressBooks", E("AddressBook", E("AddressBookName", "Team") +
                                                                           E("AddressBookType", "custom") +
                                                                           E("PIN", "4321"))));
  // An empty book leaves out its three elements but keeps the AddressBook wrapper inside the root.
  b = Build(&CVedraAddressBookDataAdaptorHelper::GetEditAVedraAddressBookPayload, VedraAddressBook{}, factory.get());
  EXPECT_EQ(Canonical(b.text), Golden("AddressBooks", E("AddressBook", "")));
}

// A factory that hands out documents of another root, or none.
class CWrongRootFactory : public IDisposableImpl, public IXmlDocumentFactory {
 public:
  // The arguments select one of three behaviours: by default a document with an unsuitable root,
  // with a failing hr that code and no document, and with bNone success without a document.
  explicit CWrongRootFactory(IXmlDocumentFactory* pReal, HRESULT hr = S_OK, bool bNone = false)
      : m_pReal(pReal), m_hr(hr), m_bNone(bNone) {}
  ZU_IMPLEMENT_IDISPOSABLE()
  HRESULT Initialize() override { return S_OK; }
  HRESULT Deserialize(const std::u16string&, const std::u16string&, IXmlDocument**) override { return E_NOTIMPL; }
  HRESULT DeserializeFromText(const std::u16string&, const std::string&, IXmlDocument**) override { return E_NOTIMPL; }
  HRESULT CreateEmptyDocument(const std::u16string&, IXmlDocument** pp) override {
    // Returns without writing *pp, so the caller sees whatever its pointer held before.
    if (FAILED(m_hr) || m_bNone) return m_hr;
    // The requested type is ignored. The payload roots are AddressBookContact, AddressBookGroup
    // and AddressBooks, so an entries document suits none of the builders.
    return m_pReal->CreateEmptyDocument(u"addr:AddressBookEntries", pp);
  }

 private:
  IXmlDocumentFactory* m_pReal;
  HRESULT m_hr;
  bool m_bNone;
};

TEST(AddressBookPayloads, Failures) {
  FaxFactory factory;
  CWrongRootFactory wrong(factory.get());
  // The three factories are local variables, so reference counting must not delete them.
  wrong.SetNoAutoDelete(true);
  CWrongRootFactory failing(factory.get(), static_cast<HRESULT>(0x83E8E8E9));
  failing.SetNoAutoDelete(true);
  CWrongRootFactory none(factory.get(), S_OK, true);
  none.SetNoAutoDelete(true);
  // Counted after the factories exist, so that a difference at the end can only come from objects
  // the calls below left alive.
  const size_t live = ZuUtils::CDisposableSet::GetCount();
  // A marker that is compared and never dereferenced. It shows that the builder rejects a null
  // factory before it writes its output.
  IXmlDocument* sentinel = reinterpret_cast<IXmlDocument*>(0x1);
  IXmlDocument* document = sentinel;
  CVedraAddressBookDataAdaptorHelper helper;
  EXPECT_EQ(Hex(helper.GetAddNewVedraAddressBookContactPayload(nullptr, VedraAddressBookContact{}, &document)),
            Hex(E_INVALIDARG));
  EXPECT_EQ(document, sentinel) << "untouched without factory";
  document = nullptr;
  // The factory did create a document here, so the builder has to dispose it on finding the wrong
  // root, and the output must stay null.
  EXPECT_EQ(Hex(helper.GetEditAVedraAddressBookGroupPayload(&wrong, VedraAddressBookGroup{}, &document)),
            Hex(kNotSupplied));
  EXPECT_EQ(document, nullptr);
  // The factory's own error code reaches the caller unchanged.
  EXPECT_EQ(Hex(helper.GetAddNewVedraAddressBookPayload(&failing, VedraAddressBook{}, &document)), Hex(0x83E8E8E9));
  // Success without a document is reported as E_ACCESSDENIED, the same code the readers use when
  // the cache delivers nothing.
  EXPECT_EQ(Hex(helper.GetEditAVedraAddressBookPayload(&none, VedraAddressBook{}, &document)), Hex(E_ACCESSDENIED));
  EXPECT_EQ(ZuUtils::CDisposableSet::GetCount(), live) << "no document left behind";
}

// ---- capabilities ------------------------------------------------------------------------------------------

std::string CapDoc(const std::string& root, const std::string& inner) {
  // Built like Doc, but the capability documents use the second namespace, so the inner text needs
  // the ns2: prefix.
  return "<?xml version=\"1.0\"?>\n<ns2:" + root + " xmlns:ns2=\"" + U8(ZuFaxXml::ns::k_ns2) + "\">" + inner +
         "</ns2:" + root + ">";
}

class AddressBookCaps : public ::testing::Test {
 protected:
  FaxFactory factory;
  CacheHolder cache{factory.get()};
  template <class Info, class Read>
  HRESULT Get(const std::u16string& type, const std::string& text, Info& info, Read read) {
    // substr(5) removes the prefix addr:, so addr:AddressBooksCap gives the root AddressBooksCap.
    // Types passed here must start with that five-character prefix.
    cache->texts[type] = CapDoc(zu::ToUtf8(type.substr(5)), text);
    CVedraAddressBookCapHelper helper(cache.cache);
    return (helper.*read)(&info);
  }
};

TEST_F(AddressBookCaps, Books) {
  const auto read = &CVedraAddressBookCapHelper::GetVedraAddressBookCapabilities;
  VedraAddressBooksCapInfo info;
  // Preset because the document has no PIN element. An absent limit must leave the caller's value
  // alone, not reset it to zero.
  info.PIN = 77;
  EXPECT_EQ(Hex(Get(u"addr:AddressBooksCap",
                    "<ns2:SupportCustomAddressBook>false</ns2:SupportCustomAddressBook>"
                    "<ns2:AddressBookNumberOfEntries min=\"0\" max=\"500\"/>"
                    "<ns2:AddressBook><ns2:UUID length=\"36\"/><ns2:AddressBookName length=\"32\"/>"
                    "<ns2:AddressBookType length=\"6\"/></ns2:AddressBook>",
                    info, read)),
            Hex(S_OK));
  // Counts are read from the max attribute, while the text fields below take theirs from length.
  EXPECT_EQ(info.AddressBookNumberOfEntries, 500u);
  EXPECT_EQ(info.UUID, 36u);
  EXPECT_EQ(info.AddressBookName, 32u);
  EXPECT_EQ(info.PIN, 77u) << "absent: the caller's value";
  EXPECT_EQ(info.AddressBookType, 6u);
  EXPECT_FALSE(info.SupportCustomAddressBook);

  // Without ns2:AddressBook: not supplied, with what was read before it written.
  const struct {
    const char* max;
    // The expected values follow a lenient conversion: leading blanks are skipped, reading stops
    // at the first character that is not a digit, and text without digits gives 0. A negative
    // number wraps in the unsigned 32-bit field, so -3 becomes 0xFFFFFFFD.
    DWORD expected;
  } maxima[] = {{"500", 500}, {"abc", 0}, {"12x", 12}, {" 7", 7}, {"-3", 0xFFFFFFFD}};
  for (const auto& m : maxima) {
    VedraAddressBooksCapInfo bare;
    // Preset to 9 so that the 0 expected for abc is seen to be written, not left over.
    bare.AddressBookNumberOfEntries = 9;
    EXPECT_EQ(Hex(Get(u"addr:AddressBooksCap",
                      std::string("<ns2:AddressBookNumberOfEntries max=\"") + m.max + "\"/>", bare, read)),
              Hex(kNotSupplied))
        << m.max;
    EXPECT_EQ(bare.AddressBookNumberOfEntries, m.expected) << m.max;
  }
}

TEST_F(AddressBookCaps, EntriesFlagsAndTheirLimit) {
  const auto read = &CVedraAddressBookCapHelper::GetVedraAddressBookEntriesCapabilities;
  const struct {
    const char* text;
    bool expected;
  } flags[] = {{"0", false}, {"false", false}, {"1", true}, {"true", true}, {"yes", true}, {"", true}};
  // Only 0 and false switch a flag off. Any other text tried here counts as true, including yes
  // and an empty element.
  for (const auto& f : flags) {
    VedraAddressBookEntriesCapInfo info;
    // Starts as the opposite of the expected value, so a flag that is not written fails the check.
    info.SupportFax = !f.expected;
    EXPECT_EQ(Hex(Get(u"addr:AddressBookEntriesCap",
                      std::string("<ns2:SupportFax>") + f.text + "</ns2:SupportFax>", info, read)),
              Hex(S_OK))
        << f.text;
    EXPECT_EQ(info.SupportFax, f.expected) << "\"" << f.text << "\"";
  }
  VedraAddressBookEntriesCapInfo info;
  EXPECT_EQ(Hex(Get(u"addr:AddressBookEntriesCap", "<ns2:TotalEntries max=\"1000\"/><ns2:SupportEmail>1</ns2:SupportEmail>",
                    info, read)),
            Hex(S_OK));
  EXPECT_EQ(info.TotalEntries, 1000u);
  EXPECT_TRUE(info.SupportEmail);
  // TotalEntries without its max: the runtime's error ends the read as the helpers end it, nothing else read.
  const size_t live = ZuUtils::CDisposableSet::GetCount();
  // SupportEmail is present and true in this document. It stays false because the read ends at
  // TotalEntries, which comes before it.
  VedraAddressBookEntriesCapInfo broken;
  EXPECT_EQ(Hex(Get(u"addr:AddressBookEntriesCap",
                    "<ns2:TotalEntries min=\"0\"/><ns2:SupportEmail>true</ns2:SupportEmail>", broken, read)),
            Hex(kNotSupplied));
  EXPECT_FALSE(broken.SupportEmail);
  EXPECT_EQ(ZuUtils::CDisposableSet::GetCount(), live) << "the document is released";
  // An empty capability document is an error, although a single known element, such as SupportFax
  // above, is enough for S_OK.
  VedraAddressBookEntriesCapInfo none;
  EXPECT_EQ(Hex(Get(u"addr:AddressBookEntriesCap", "", none, read)), Hex(kNotSupplied));
}

TEST_F(AddressBookCaps, ContactsAndGroups) {
  // The four different values make an unwanted write visible. They add up to 10, and without the 4
  // that Notes replaces the other three must still give 6.
  VedraAddressBookGroupCapInfo group{1, 2, 3, 4};
  EXPECT_EQ(Hex(Get(u"addr:AddressBookGroupCap", "<ns2:Notes length=\"256\"/>", group,
                    &CVedraAddressBookCapHelper::GetVedraAddressBookGroupCapabilities)),
            Hex(S_OK));
  EXPECT_EQ(group.Notes, 256u);
  EXPECT_EQ(group.Name + group.AddressBookID + group.AddressBookGroupType, 6u) << "only Notes written";

  VedraAddressBookContactCapInfo contact;
  // No limit in the document belongs to the reserved fields, so their sum must remain 3 times 5,
  // that is 15.
  contact.Reserved1 = contact.Reserved2 = contact.Reserved3 = 5;
  EXPECT_EQ(Hex(Get(u"addr:AddressBookContactCap",
                    "<ns2:Name length=\"40\"/><ns2:Password length=\"64\"/><ns2:Port min=\"1\" max=\"65535\"/>"
                    "<ns2:Notes length=\"9\"/>",
                    contact, &CVedraAddressBookCapHelper::GetVedraAddressBookContactCapabilities)),
            Hex(S_OK));
  EXPECT_EQ(contact.Name, 40u);
  EXPECT_EQ(contact.Password, 64u);
  // The port limit is the max attribute; the min of 1 is not what ends up in the field.
  EXPECT_EQ(contact.Port, 65535u);
  EXPECT_EQ(contact.Notes, 9u);
  EXPECT_EQ(contact.Reserved1 + contact.Reserved2 + contact.Reserved3, 15u);

  // A failure of the cache is returned as it is, without being turned into one of the reader's own
  // codes.
  cache->hrGet = static_cast<HRESULT>(0x83E8E8FA);
  EXPECT_EQ(Hex(Get(u"addr:AddressBookGroupCap", "", group,
                    &CVedraAddressBookCapHelper::GetVedraAddressBookGroupCapabilities)),
            Hex(0x83E8E8FA));
  // Has to be cleared first, or the previous failure would end the read before the case without a
  // document is reached.
  cache->hrGet = S_OK;
  cache->bNoDocument = true;
  EXPECT_EQ(Hex(Get(u"addr:AddressBookGroupCap", "", group,
                    &CVedraAddressBookCapHelper::GetVedraAddressBookGroupCapabilities)),
            Hex(E_ACCESSDENIED));
}

}  // namespace
}  // namespace ZuDeviceModel
