/*
 * Checks loading, reading, changing and saving XML through XmlDocument and XmlNode. Documents come
 * from literals in memory or from files the tests write to temporary directories. Changes are
 * mostly checked by saving the document and either comparing the bytes or loading them again, so
 * both directions are covered together. The refusal tests also check what the exception says, and
 * a listener on loopback shows whether a load opened a connection.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/base/Utf.h"
#include "platform/com/ComError.h"
#include "platform/testing/TestRoot.h"
#include "platform/xml/XmlException.h"
#include "platform/xml/XmlNode.h"

namespace {

using altova::NodeType;
using altova::XmlDocument;
using altova::XmlNode;

// Used for failure messages only.
std::string Utf8(const std::u16string& s) {
  return zu::ToUtf8(s);
}

TEST(XmlLoad, IndentedElementKeepsOnlyElementsAndTheTextAsWritten) {
  const XmlNode doc = XmlDocument::LoadBytes("<a>\n  <b/>\n  <c>  x  </c>\n</a>\n");
  const XmlNode a = doc.DocumentElement();
  ASSERT_FALSE(a.IsNull());
  // The line feeds and blanks between the elements make no nodes, so b and c are the only two
  // children. Code that walks by index relies on this.
  EXPECT_EQ(a.ChildCount(), 2u);
  EXPECT_EQ(a.Child(0).LocalName(), u"b");
  EXPECT_EQ(a.Child(1).LocalName(), u"c");
  // An index past the end gives a null handle, not an exception.
  EXPECT_TRUE(a.Child(2).IsNull());
  // Blanks around other characters are kept; only text made of nothing but blanks is dropped.
  EXPECT_EQ(a.Child(1).Text(), u"  x  ");
  EXPECT_EQ(a.Child(1).FirstChild().Type(), NodeType::Text);
  EXPECT_EQ(doc.Type(), NodeType::Document);
}

TEST(XmlLoad, CDataAndCommentsStayNodes) {
  const XmlNode a = XmlDocument::LoadBytes("<a><![CDATA[ <x> ]]><!--c--><b> </b></a>").DocumentElement();
  ASSERT_EQ(a.ChildCount(), 3u);
  EXPECT_EQ(a.Child(0).Type(), NodeType::CData);
  EXPECT_EQ(a.Child(0).Text(), u" <x> ");
  EXPECT_EQ(a.Child(1).Type(), NodeType::Comment);
  // A blank-only text node goes even inside an element that has nothing else.
  EXPECT_EQ(a.Child(2).ChildCount(), 0u);
}

TEST(XmlLoad, NamesNamespacesAndAttributes) {
  const XmlNode root =
      XmlDocument::LoadBytes("<p:r xmlns:p='urn:p' xmlns='urn:d' xml:lang='de' a='1' p:b='2'><c/><p:d/></p:r>")
          .DocumentElement();
  EXPECT_EQ(root.Name(), u"p:r");
  EXPECT_EQ(root.LocalName(), u"r");
  EXPECT_EQ(root.Prefix(), u"p");
  EXPECT_EQ(root.NamespaceUri(), u"urn:p");
  // An element without a prefix takes the default namespace, urn:d, not that of its parent.
  EXPECT_EQ(root.Child(0).NamespaceUri(), u"urn:d");
  EXPECT_EQ(root.Child(0).Name(), u"c");
  EXPECT_EQ(root.Child(1).Name(), u"p:d");
  // Two handles reached by different ways compare equal when they refer to the same node.
  EXPECT_EQ(root.Child(0).NextSibling(), root.Child(1));
  EXPECT_TRUE(root.Child(1).NextSibling().IsNull());
  EXPECT_EQ(root.Child(0).Parent(), root);
  // A name without a prefix matches the local name whatever the attribute's prefix, so "b" finds
  // p:b. With a prefix both parts have to match, so "q:b" finds nothing. A missing attribute reads
  // as empty text, so only HasAttribute tells it from an empty one.
  struct {
    const char16_t* name;
    bool present;
    const char16_t* value;
  } cases[] = {{u"lang", true, u"de"}, {u"xml:lang", true, u"de"}, {u"a", true, u"1"}, {u"b", true, u"2"},
               {u"p:b", true, u"2"},   {u"q:b", false, u""},       {u"x", false, u""}};
  for (const auto& c : cases) {
    EXPECT_EQ(root.HasAttribute(c.name), c.present) << Utf8(c.name);
    EXPECT_EQ(root.Attribute(c.name), c.value) << Utf8(c.name);
  }
}

TEST(XmlDom, DocumentsAreSharedByReference) {
  // Declared outside the block so that it outlives the document handle, which goes at the closing
  // brace.
  XmlNode child;
  {
    XmlNode doc = XmlDocument::LoadBytes("<a><b>t</b></a>");
    child = doc.DocumentElement().FirstChild();
  }
  // The document lives while any handle into it does.
  EXPECT_EQ(child.Text(), u"t");
  XmlNode copy = child;
  // Copying a handle does not copy the node, so the change shows through child as well. The
  // argument is plain text, not markup: "&" and "<v>" come back as they were given.
  copy.SetText(u"u & <v>");
  EXPECT_EQ(child.Text(), u"u & <v>");
  EXPECT_EQ(child.OwnerDocument().DocumentElement().LocalName(), u"a");
}

TEST(XmlDom, NullHandleIsAPointerError) {
  XmlNode none;
  try {
    none.Text();
    FAIL() << "no exception";
  } catch (const _com_error& e) {
    // 0x80004003 is E_POINTER. HRESULT is signed, hence the cast before the comparison.
    EXPECT_EQ(static_cast<uint32_t>(e.Error()), 0x80004003u);
  }
}

TEST(XmlDom, AppendUsesThePrefixInScopeOrDeclaresADefault) {
  XmlNode doc = XmlDocument::Create();
  EXPECT_TRUE(doc.DocumentElement().IsNull());
  XmlNode root = doc.AppendElement(u"urn:a", u"Root");
  // A document holds one root element; a second is refused.
  EXPECT_THROW(doc.AppendElement(u"urn:a", u"Second"), altova::InvalidOperationException);
  // urn:a is already the default namespace here, so Same is written without a declaration.
  XmlNode same = root.AppendElement(u"urn:a", u"Same");
  XmlNode other = root.AppendElement(u"urn:b", u"Other");
  // Other has made urn:b the default, which hides urn:a, so Inner has to declare urn:a again.
  XmlNode inner = other.AppendElement(u"urn:a", u"Inner");
  // No namespace is a choice of its own: under a default it needs xmlns="", or Bare would be read
  // back in urn:a.
  XmlNode bare = root.AppendElement(u"", u"Bare");
  bare.AppendText(u"1 < 2");
  const std::string saved = XmlDocument::Save(doc, altova::Encoding::Utf8, false);
  // With false as its last argument, Save adds no indentation, so the output can be compared byte
  // for byte.
  EXPECT_EQ(saved,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<Root xmlns=\"urn:a\"><Same/><Other xmlns=\"urn:b\"><Inner xmlns=\"urn:a\"/></Other>"
            "<Bare xmlns=\"\">1 &lt; 2</Bare></Root>\n");
  // Read back, every element is where it was put.
  const XmlNode back = XmlDocument::LoadBytes(saved).DocumentElement();
  EXPECT_EQ(back.Child(0).NamespaceUri(), u"urn:a");
  EXPECT_EQ(back.Child(1).NamespaceUri(), u"urn:b");
  EXPECT_EQ(back.Child(1).Child(0).NamespaceUri(), u"urn:a");
  EXPECT_EQ(back.Child(2).NamespaceUri(), u"");
  EXPECT_EQ(back.Child(2).Text(), u"1 < 2");

  XmlNode prefixed = XmlDocument::LoadBytes("<p:r xmlns:p='urn:p'/>");
  XmlNode kid = prefixed.DocumentElement().AppendElement(u"urn:p", u"k");
  // Where a prefix for the namespace is in scope, it is used instead of a new default declaration.
  EXPECT_EQ(kid.Name(), u"p:k");
  // An XML name cannot start with a digit.
  EXPECT_THROW(prefixed.DocumentElement().AppendElement(u"urn:p", u"1bad"), altova::InvalidOperationException);
}

TEST(XmlDom, NamespacedAttributes) {
  XmlNode doc = XmlDocument::Create();
  XmlNode root = doc.AppendElement(u"urn:a", u"R");
  // The prefix xsi is not bound yet, so setting the attribute also writes its xmlns:xsi
  // declaration.
  root.SetAttribute(u"http://www.w3.org/2001/XMLSchema-instance", u"xsi:schemaLocation", u"urn:a R.xsd");
  // An empty namespace URI gives an attribute without a prefix.
  root.SetAttribute(u"", u"plain", u"v");
  const std::string saved = XmlDocument::Save(doc, altova::Encoding::Utf8, false);
  EXPECT_NE(saved.find("xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""), std::string::npos) << saved;
  EXPECT_NE(saved.find("xsi:schemaLocation=\"urn:a R.xsd\""), std::string::npos) << saved;
  EXPECT_EQ(root.Attribute(u"schemaLocation"), u"urn:a R.xsd");
  // A prefix bound to another URI is not reused.
  XmlNode taken = XmlDocument::LoadBytes("<r xmlns:xsi='urn:other'/>");
  taken.DocumentElement().SetAttribute(u"urn:real", u"xsi:t", u"1");
  const XmlNode back = XmlDocument::LoadBytes(XmlDocument::Save(taken, altova::Encoding::Utf8, false));
  // xsi still stands for urn:other, and the new attribute was saved under some other prefix. Only
  // the lookup by local name below finds it.
  EXPECT_EQ(back.DocumentElement().Attribute(u"xsi:t"), u"");
  EXPECT_EQ(back.DocumentElement().Attribute(u"t"), u"1");
}

TEST(XmlSave, EncodingsAndIndentation) {
  // The three characters take two, three and four bytes in UTF-8, and the last one needs a
  // surrogate pair in UTF-16, so the round trip covers each of these lengths.
  XmlNode doc = XmlDocument::LoadBytes("<a><b>\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80</b><c/></a>");
  struct {
    const char16_t* name;
    altova::Encoding encoding;
    // UTF-16LE is saved with the mark FF FE, UTF-16BE without one. Both literals hold zero bytes
    // and so give their length, 6 and 4.
    std::string start;
  } cases[] = {
      {u"utf-8", altova::Encoding::Utf8, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"},
      {u"UTF-16", altova::Encoding::Utf16LE, std::string("\xFF\xFE<\0?\0", 6)},
      {u"utf-16be", altova::Encoding::Utf16BE, std::string("\0<\0?", 4)},
  };
  for (const auto& c : cases) {
    // Names are matched without regard to case, and plain "UTF-16" means little-endian.
    ASSERT_EQ(XmlDocument::EncodingFromName(c.name), c.encoding) << Utf8(c.name);
    const std::string bytes = XmlDocument::Save(doc, c.encoding, true);
    EXPECT_EQ(bytes.substr(0, c.start.size()), c.start) << Utf8(c.name);
    const XmlNode back = XmlDocument::LoadBytes(bytes);
    EXPECT_EQ(back.DocumentElement().Child(0).Text(), u"\u00E9\u20AC\U0001F600") << Utf8(c.name);
    // The document was saved with indentation; the blanks this added are gone again after the
    // load, so the count stays at 2.
    EXPECT_EQ(back.DocumentElement().ChildCount(), 2u) << Utf8(c.name);
  }
  EXPECT_EQ(XmlDocument::Save(doc, altova::Encoding::Utf8, true).find("\n  <c/>") != std::string::npos, true);
  EXPECT_THROW(XmlDocument::EncodingFromName(u"EBCDIC"), altova::InvalidOperationException);
}

// A listener on loopback that must never see a connection.
struct Listener {
  // Owned by the struct, closed in the destructor.
  int fd = -1;
  int port = 0;
  Listener() {
    fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port in the zeroed address is 0, so the system picks a free one; getsockname below reads
    // back which.
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    // From here the system completes connections by itself, so one made during a load waits in the
    // queue until Connected looks.
    listen(fd, 4);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    // Without this, accept would block for as long as nobody connects, which is the outcome the
    // test wants.
    fcntl(fd, F_SETFL, O_NONBLOCK);
  }
  // Takes one waiting connection off the queue and closes it, so a second call reports the next
  // one and not the same again.
  bool Connected() const {
    const int c = accept(fd, nullptr, nullptr);
    if (c >= 0) close(c);
    return c >= 0;
  }
  ~Listener() { close(fd); }
};

// Nested(2) gives <e><e></e></e>.
std::string Nested(int depth) {
  std::string s;
  for (int i = 0; i < depth; ++i) s += "<e>";
  for (int i = 0; i < depth; ++i) s += "</e>";
  return s;
}

TEST(XmlLoad, HostileInputFailsToParse) {
  const std::string dir = zu::testing::MakeTempDir("dtd");
  const std::string secret = dir + "/secret.txt";
  // The temporary stream closes at the end of the statement, so the content is on disk before any
  // load.
  std::ofstream(secret) << "secret";
  Listener listener;
  // Each entity repeats the one before ten times: a is 10 characters, b 100, and so on up to f
  // with 1,000,000. The three references in the element would expand to 3,000,000 characters from
  // a few hundred bytes.
  const std::string laughs =
      "<?xml version='1.0'?><!DOCTYPE l [<!ENTITY a 'aaaaaaaaaa'><!ENTITY b '&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;'>"
      "<!ENTITY c '&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;'><!ENTITY d '&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;'>"
      "<!ENTITY e '&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;'><!ENTITY f '&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;'>]><l>&f;&f;&f;</l>";
  // The first rows reach for a file or the listener through a doctype, but a plain doctype is
  // refused as well. The row with 257 nested elements and the 17 MiB one lie just past limits
  // whose accepted side is checked after the loop.
  struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"doctype naming a file", "<!DOCTYPE r [<!ENTITY x SYSTEM 'file://" + secret + "'>]><r>&x;</r>"},
      {"external subset on loopback",
       "<!DOCTYPE r SYSTEM 'http://127.0.0.1:" + std::to_string(listener.port) + "/r.dtd'><r/>"},
      {"parameter entity on loopback",
       "<!DOCTYPE r [<!ENTITY % p SYSTEM 'http://127.0.0.1:" + std::to_string(listener.port) + "/p'>%p;]><r/>"},
      {"plain doctype", "<!DOCTYPE r><r/>"},
      {"billion laughs", laughs},
      {"10000 nested elements", Nested(10000)},
      {"257 nested elements", Nested(257)},
      {"17 MiB", "<r>" + std::string(17u << 20, 'x') + "</r>"},
      {"undeclared entity", "<r>&x;</r>"},
      {"two roots", "<a/><b/>"},
      {"empty", ""},
      {"text only", "hello"},
      {"unbound prefix", "<p:a/>"},
      {"bad UTF-8", "<a>\xC3\x28</a>"},
  };
  for (const auto& c : cases) {
    try {
      XmlDocument::LoadBytes(c.bytes, u"fixture");
      // Records the failure and goes on, so one run reports every row that loads.
      ADD_FAILURE() << c.what << ": loaded";
    } catch (const altova::ParseException& e) {
      // The message carries only the name passed to LoadBytes; the cause is in reason().
      EXPECT_EQ(e.message(), u"Parse error while loading: fixture") << c.what;
      EXPECT_FALSE(e.reason().empty()) << c.what;
      // The word is both the content of the file and part of its name, so the reason may show
      // neither.
      EXPECT_EQ(e.reason().find(u"secret") == std::u16string::npos, true) << c.what;
    }
  }
  // Asked after all the loads, so a connection made by any of them would show.
  EXPECT_FALSE(listener.Connected());
  // Within the limits the same shapes load.
  EXPECT_NO_THROW(XmlDocument::LoadBytes(Nested(256)));
  // The tags take 3 + 4 = 7 bytes, so the whole document is exactly 16 MiB, the largest size shown
  // to load.
  EXPECT_NO_THROW(XmlDocument::LoadBytes("<r>" + std::string((16u << 20) - 7, 'x') + "</r>"));
}

TEST(XmlLoad, EveryPrefixOfADocumentFailsCleanly) {
  const std::string fixture =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<j:JobList xmlns:j=\"urn:j\" xmlns:dd=\"urn:dd\">\n"
      "  <j:Job a=\"1\"><j:JobUrl>/Jobs/1</j:JobUrl><dd:X><![CDATA[c]]></dd:X><!-- n --></j:Job>\n</j:JobList>\n";
  // If the whole fixture did not load, the refusals of its prefixes would prove nothing.
  ASSERT_NO_THROW(XmlDocument::LoadBytes(fixture));
  size_t loaded = 0;
  // Runs from the empty prefix to the one that lacks only the last byte. Another exception type
  // than ParseException is not caught and fails the test.
  for (size_t cut = 0; cut < fixture.size(); ++cut) {
    try {
      XmlDocument::LoadBytes(fixture.substr(0, cut));
      ++loaded;
    } catch (const altova::ParseException&) {
    }
  }
  // Only cuts in the trailing line feed leave a whole document.
  EXPECT_EQ(loaded, 1u);
}

TEST(XmlLoad, FilesByPathOnly) {
  const std::string dir = zu::testing::MakeTempDir("load dir");
  std::ofstream(dir + "/d.xml") << "<r>\n <k>v</k>\n</r>";
  const XmlNode doc = XmlDocument::LoadFile(zu::ToUtf16(dir + "/d.xml"));
  EXPECT_EQ(doc.DocumentElement().Child(0).Text(), u"v");
  const char16_t* refused[] = {u"http://127.0.0.1:1/d.xml", u"file:///etc/passwd", u"ftp://127.0.0.1/x", u""};
  for (const char16_t* location : refused) {
    try {
      XmlDocument::LoadFile(location);
      ADD_FAILURE() << Utf8(location);
    } catch (const altova::ParseException& e) {
      // The location is repeated in the message as given; for the empty one the message ends after
      // the colon and blank.
      EXPECT_EQ(e.message(), u"Parse error while loading: " + std::u16string(location));
    }
  }
  // A missing file raises the same exception type as a malformed one, so callers need one handler.
  EXPECT_THROW(XmlDocument::LoadFile(zu::ToUtf16(dir + "/missing.xml")), altova::ParseException);
  // Windows paths resolve below the root, as every file of the system does.
  const std::string programData = zu::testing::Root() + "/c/ProgramData";
  std::filesystem::create_directories(programData);
  std::ofstream(programData + "/w.xml") << "<w/>";
  EXPECT_EQ(XmlDocument::LoadFile(u"C:\\ProgramData\\w.xml").DocumentElement().LocalName(), u"w");
  // The size limit holds for files as it does for bytes in memory.
  std::ofstream(dir + "/big.xml") << "<r>" << std::string(17u << 20, 'x') << "</r>";
  EXPECT_THROW(XmlDocument::LoadFile(zu::ToUtf16(dir + "/big.xml")), altova::ParseException);
}

}  // namespace
