/*
 * Checks the limit of 256 attributes per element and the refusal of encodings the scan does not
 * read. Small builders make the documents in memory, so a case differs from its neighbour by a
 * count, a prefix or a byte order. Most tests go through XmlDocument::LoadBytes and compare the
 * reason ReasonOf returns; the last two drive AttributeScan directly, to compare its readings and
 * to feed it in pieces.
 */
#include "platform/xml/AttributeScan.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/xml/XmlException.h"
#include "platform/xml/XmlNode.h"

namespace {

using altova::AttributeScan;
using altova::XmlDocument;

// One element with `count` attributes written by `attribute(i)`.
template <typename F>
std::string Element(size_t count, F attribute) {
  // Valued(2) gives <r a0='1' a1='1'/>. The tests cut this text by position: substr(2) drops "<r"
  // and substr(3) the blank after it too, so a change to this shape breaks their cases.
  std::string s = "<r";
  for (size_t i = 0; i < count; ++i) s += " " + attribute(i);
  return s + "/>";
}

std::string Valued(size_t count) {
  return Element(count, [](size_t i) { return "a" + std::to_string(i) + "='1'"; });
}

// The document as UTF-16 in either byte order, with or without a byte-order mark.
std::string Utf16(const std::string& ascii, bool bigEndian, bool mark) {
  // Each character becomes two bytes, one of them zero, so the input has to be ASCII: "<" is 3C 00
  // in little-endian order and 00 3C in big-endian.
  std::string out;
  auto put = [&](char c) {
    out.push_back(bigEndian ? '\0' : c);
    out.push_back(bigEndian ? c : '\0');
  };
  if (mark) out += bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (char c : ascii) put(c);
  return out;
}

// An empty result stands for a document that loaded. Exceptions other than ParseException pass
// through and fail the calling test.
std::u16string ReasonOf(const std::string& bytes) {
  try {
    XmlDocument::LoadBytes(bytes, u"fixture");
  } catch (const altova::ParseException& e) {
    return e.reason();
  }
  return {};
}

// Compared in full, so the wording and the number have to match what the loader reports.
constexpr char16_t kTooMany[] = u"an element has more than 256 attributes";

TEST(AttributeScan, ElementsWithTooManyAttributesAreRefusedBeforeTheParse) {
  const std::string many = Valued(100000);
  // Rows that start with a hand-written "<r v=..." append Valued(300) without its own "<r ", so
  // the 300 attributes continue the tag already open. They check that a "<", ">" or foreign quote
  // inside a value does not end the count early.
  struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"100,000 attributes", many},
      {"257 attributes", Valued(257)},
      {"257 namespace declarations",
       Element(257, [](size_t i) { return "xmlns:p" + std::to_string(i) + "='urn:" + std::to_string(i) + "'"; })},
      {"names without values, as gSOAP takes them", Element(100000, [](size_t i) { return "a" + std::to_string(i); })},
      {"unquoted values", Element(300, [](size_t i) { return "a" + std::to_string(i) + "=1"; })},
      {"names after a \"<\" in a value", "<r v=\"<x\" " + Valued(300).substr(3)},
      {"names after a \">\" in a value", "<r v='>' " + Valued(300).substr(3)},
      {"names after a quote in a value", "<r v=\"'\" " + Valued(300).substr(3)},
      {"after a comment and CDATA", "<!-- -- > --><![CDATA[ ]] > ]]>" + Valued(300)},
      {"a deeper element", "<a><b>text</b>" + Valued(300) + "</a>"},
      {"an end tag", "<r></r " + Element(300, [](size_t i) { return "a" + std::to_string(i); }).substr(2)},
      {"a declaration", "<!X " + Element(300, [](size_t i) { return "a" + std::to_string(i); }).substr(2)},
      {"UTF-16LE with its mark", Utf16(many, false, true)},
      {"UTF-16BE with its mark", Utf16(many, true, true)},
      {"UTF-16LE without a mark", Utf16("<?xml version='1.0'?>" + many, false, false)},
      {"UTF-16BE without a mark", Utf16("<?xml version='1.0' encoding='UTF-16BE'?>" + many, true, false)},
      {"UTF-8 with its mark", "\xEF\xBB\xBF" + many},
  };
  for (const auto& c : cases) EXPECT_EQ(ReasonOf(c.bytes), kTooMany) << c.what;
}

TEST(AttributeScan, EncodingsTheScanCannotReadAreRefused) {
  struct {
    const char* what;
    // The UCS-4 row gives its length, 16, because its literal holds zero bytes and would otherwise
    // end at the first one.
    std::string bytes;
    // The reason quotes the encoding in capitals even where the document writes it in small
    // letters, as with "utf-16le".
    std::u16string reason;
  } cases[] = {
      {"UTF-7", "<?xml version='1.0' encoding='UTF-7'?><r/>", u"the encoding \"UTF-7\" is not read"},
      {"UTF-16LE named in bytes", "<?xml version='1.0' encoding=\"utf-16le\"?><r/>",
       u"the encoding \"UTF-16LE\" is not read"},
      {"a second name further on", "<?xml version='1.0' encoding='UTF-8'   encoding = 'ISO-2022-JP'?><r/>",
       u"the encoding \"ISO-2022-JP\" is not read"},
      {"a name after many blanks", "<?xml version='1.0'" + std::string(10000, ' ') + "encoding='UTF-7'?><r/>",
       u"the encoding \"UTF-7\" is not read"},
      {"UTF-16 switched to bytes", Utf16("<?xml version='1.0' encoding='ISO-8859-1'?><r/>", false, true),
       u"the encoding \"ISO-8859-1\" is not read"},
      {"UTF-16BE named in UTF-16LE", Utf16("<?xml version='1.0' encoding='UTF-16BE'?><r/>", false, false),
       u"the encoding \"UTF-16BE\" is not read"},
      {"UCS-4", std::string("\0\0\0<\0\0\0r\0\0\0/\0\0\0>", 16), u"documents in UCS-4 or EBCDIC are not read"},
      {"EBCDIC", "\x4C\x6F\xA7\x94", u"documents in UCS-4 or EBCDIC are not read"},
  };
  for (const auto& c : cases) EXPECT_EQ(ReasonOf(c.bytes), c.reason) << c.what;
}

// What device documents hold stays readable: many names and "=" outside tags, and the encodings they are sent in.
TEST(AttributeScan, DocumentsWithinTheLimitLoad) {
  std::string words;
  // Yields " w0=0 w1=1 ...", 2000 pairs that look like attributes and would pass the limit if they
  // were counted outside a tag.
  for (int i = 0; i < 2000; ++i) words += " w" + std::to_string(i) + "=" + std::to_string(i);
  struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"256 attributes", Valued(256)},
      {"text", "<r>" + words + "</r>"},
      {"a value", "<r v='" + words + "'/>"},
      {"a comment", "<r><!--" + words + "--></r>"},
      {"CDATA", "<r><![CDATA[" + words + "]]></r>"},
      {"a processing instruction", "<r><?pi " + words + "?></r>"},
      {"many elements of 200 attributes", "<r>" + [] {
         std::string s;
         // 100 elements of 200 attributes make 20,000 in the document, yet it loads: the count
         // starts again with each element.
         for (int i = 0; i < 100; ++i) s += Valued(200);
         return s;
       }() + "</r>"},
      {"ISO-8859-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r a='\xE9'/>"},
      {"windows-1252", "<?xml version=\"1.0\" encoding=\"windows-1252\"?><r/>"},
      {"UTF-16 as saved", XmlDocument::Save(XmlDocument::LoadBytes(Valued(256)), altova::Encoding::Utf16LE, true)},
      {"UTF-16BE as saved", XmlDocument::Save(XmlDocument::LoadBytes(Valued(256)), altova::Encoding::Utf16BE, true)},
  };
  // The empty reason means the document loaded.
  for (const auto& c : cases) EXPECT_EQ(ReasonOf(c.bytes), u"") << c.what;
}

// A "<" inside a value ends the value for libxml2, not for gSOAP: what follows a comment's opening there is
// markup to gSOAP, and only the lax reading counts it.
TEST(AttributeScan, TheLaxReadingCountsWhatGsoapTakesForAttributes) {
  // The inner substr drops "<r" and "/>" from Valued(300), which leaves <r v="<!-- " a0='1' ...
  // a299='1' "-->"/>. Read one way, the 300 names lie inside a comment; read the other way, v ends
  // at its second quote and they are attributes.
  const std::string doc = "<r v=\"<!-- \"" + Valued(300).substr(2, Valued(300).size() - 4) + " \"-->\"/>";
  AttributeScan strict(AttributeScan::Readings::Strict), both(AttributeScan::Readings::Both);
  // Feed returns true while the count is within the limit and false once it is exceeded.
  EXPECT_TRUE(strict.Feed(doc.data(), doc.size()));
  EXPECT_FALSE(both.Feed(doc.data(), doc.size()));
  // libxml2 stops at the "<" itself.
  EXPECT_NE(ReasonOf(doc), u"");
  // The load fails for another reason than the count, so the loader does not apply the lax
  // reading.
  EXPECT_NE(ReasonOf(doc), kTooMany);
}

// The SOAP client feeds the scan as the bytes arrive: every cut gives the verdict of the whole.
TEST(AttributeScan, AnyCutGivesTheVerdictOfTheWhole) {
  struct {
    std::string bytes;
    // Bytes per code unit: 1 for the byte encodings, 2 for UTF-16, where bigEndian then gives the
    // order.
    unsigned unit;
    bool bigEndian;
    bool refused;
  } cases[] = {
      {"<!--c--><![CDATA[x]]><?p?>" + Valued(256), 1, false, false},
      {"<!--c--><![CDATA[x]]><?p?>" + Valued(257), 1, false, true},
      {Utf16(Valued(256), false, false), 2, false, false},
      {Utf16(Valued(257), true, false), 2, true, true},
  };
  for (const auto& c : cases) {
    // Cut 7 splits the closing of the comment before its ">", and cut 14 falls inside "<![CDATA[".
    // As 7 is odd, every second cut in the UTF-16 rows separates the two bytes of a unit.
    for (size_t cut = 0; cut <= c.bytes.size(); cut += 7) {
      AttributeScan scan(AttributeScan::Readings::Both, c.unit, c.bigEndian);
      scan.Feed(c.bytes.data(), cut);
      // The second part is fed whatever the first call returned, so a refusal reached early has to
      // last until Exceeded is asked.
      scan.Feed(c.bytes.data() + cut, c.bytes.size() - cut);
      EXPECT_EQ(scan.Exceeded(), c.refused) << "cut " << cut << " of " << c.bytes.substr(0, 40);
    }
  }
}

}  // namespace
