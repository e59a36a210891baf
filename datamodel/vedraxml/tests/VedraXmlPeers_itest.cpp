// Documents the binding writes, read back by peers nobody here wrote: xmllint and Python's ElementTree.
#include <gtest/gtest.h>

#include <fstream>

#include "datamodel/vedraxml/VedraXml.h"
#include "platform/base/Utf.h"
#include "platform/testing/RunTool.h"
#include "platform/testing/TestRoot.h"

namespace ZuVedraXml {
namespace {

using zu::testing::RunTool;
using zu::testing::ToolOutcome;

// Peers are found on PATH through env; a missing one fails the test (exit 127).
ToolOutcome Peer(std::vector<std::string> args) {
  // The first argument names the tool, which env looks up; the rest go to the tool unchanged.
  return RunTool("/usr/bin/env", std::move(args));
}

std::string Write(const std::string& dir, const std::string& name, const std::string& bytes) {
  const std::string path = dir + "/" + name;
  // Binary mode keeps the UTF-16 bytes free of line-end translation. The temporary stream closes
  // at the end of the statement, so the file is complete before a peer opens it.
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// ElementTree spells a namespaced name as the URI in braces followed by the local name; this
// prefix plus an attribute's local name is the key the script looks up.
constexpr char kXsi[] = "{http://www.w3.org/2001/XMLSchema-instance}";

// Prints the root's tag and the value of the attribute named on the command line.
constexpr char kRootScript[] =
    "import sys, xml.etree.ElementTree as ET\n"
    "r = ET.parse(sys.argv[1]).getroot()\n"
    "print(r.tag)\n"
    "print(r.get(sys.argv[2]))\n"
    "print(len(r), r[0].tag if len(r) else '', r[0].text if len(r) else '')\n";

// Compares two documents as trees: tags, attributes, stripped texts, children in order.
constexpr char kSameTreeScript[] =
    "import sys, xml.etree.ElementTree as ET\n"
    "def t(e): return (e.tag, sorted(e.attrib.items()), (e.text or '').strip(), [t(c) for c in e])\n"
    "a, b = (t(ET.parse(p).getroot()) for p in sys.argv[1:3])\n"
    "print('same' if a == b else 'different')\n";

TEST(VedraPeers, InternalPrintDynInEveryEncoding) {
  const std::string dir = zu::testing::MakeTempDir("peer dir");
  CZuVedraXml doc;
  doc.CreateDocument();
  doc.InternalPrintDyn.append().JobType.append().SetTextValue(u"faxActivityLog");
  // Has to follow the append above, since SetSchemaLocation throws while there is no root element.
  doc.SetSchemaLocation(u"InternalPrintDyn.xsd");
  const std::string uri = zu::ToUtf8(ns::k_ipdyn);
  std::string canonical;
  for (const char* encoding : {"UTF-8", "UTF-16", "UTF-16BE"}) {
    std::string bytes;
    doc.SaveToString(bytes, true, zu::ToUtf16(encoding));
    const std::string path = Write(dir, std::string("ipdyn-") + encoding + ".xml", bytes);
    const ToolOutcome lint = Peer({"xmllint", "--noout", path});
    EXPECT_EQ(lint.exit, 0) << encoding << ": " << lint.err;
    // Canonical XML is UTF-8 without a declaration whatever the input's encoding, so the three
    // outputs can be compared byte for byte; the first one becomes the reference.
    const ToolOutcome c14n = Peer({"xmllint", "--c14n", path});
    ASSERT_EQ(c14n.exit, 0) << encoding << ": " << c14n.err;
    if (canonical.empty()) canonical = c14n.out;
    EXPECT_EQ(c14n.out, canonical) << encoding;
    const ToolOutcome et = Peer({"python3", "-c", kRootScript, path, std::string(kXsi) + "schemaLocation"});
    ASSERT_EQ(et.exit, 0) << encoding << ": " << et.err;
    // The script's last line holds the child count, the first child's tag and its text, here 1,
    // JobType and faxActivityLog.
    EXPECT_EQ(et.out, "{" + uri + "}InternalPrintDyn\n" + uri + " InternalPrintDyn.xsd\n1 {" + uri +
                          "}JobType faxActivityLog\n")
        << encoding;
  }
  // Without this, three equally empty canonical outputs would pass.
  EXPECT_NE(canonical.find("faxActivityLog"), std::string::npos);

  CZuVedraXml plain;
  plain.CreateDocument();
  plain.GetNode().AppendElement(u"", u"Plain");
  plain.SetSchemaLocation(u"Plain.xsd");
  std::string bytes;
  plain.SaveToString(bytes, false, u"UTF-8");
  const ToolOutcome et = Peer({"python3", "-c", kRootScript, Write(dir, "plain.xml", bytes),
                               std::string(kXsi) + "noNamespaceSchemaLocation"});
  ASSERT_EQ(et.exit, 0) << et.err;
  // A root without children prints 0 and two empty strings, which leaves two blanks after the 0.
  EXPECT_EQ(et.out, "Plain\nPlain.xsd\n0  \n");
}

TEST(VedraPeers, FixturesSavedKeepTheirTree) {
  const std::string dir = zu::testing::MakeTempDir("fixture dir");
  for (const char* name : {"DiscoveryTree.xml", "Manifest.xml", "ProductConfigDyn.xml", "ProductStatusDyn.xml",
                           "JobList.xml", "InternalPrintCap.xml"}) {
    const std::string original = zu::testing::SourceDir() + "/fixtures/" + name;
    // One loaded document serves all four saves, so a save that altered the DOM would show up in
    // the later comparisons.
    CZuVedraXml doc;
    doc.LoadDocument(zu::ToUtf16(original));
    for (const char* encoding : {"UTF-8", "UTF-16"}) {
      for (bool indent : {true, false}) {
        std::string bytes;
        doc.SaveToString(bytes, indent, zu::ToUtf16(encoding));
        const std::string saved = Write(dir, std::string(encoding) + (indent ? "-i-" : "-") + name, bytes);
        const ToolOutcome lint = Peer({"xmllint", "--noout", saved});
        EXPECT_EQ(lint.exit, 0) << name << ": " << lint.err;
        // The script strips each element's text and ignores what follows its end tag, so the
        // blanks added by indenting don't count as a difference. For the same reason it can't
        // detect lost blanks at the ends of a value.
        const ToolOutcome et = Peer({"python3", "-c", kSameTreeScript, original, saved});
        ASSERT_EQ(et.exit, 0) << name << ": " << et.err;
        EXPECT_EQ(et.out, "same\n") << name << " " << encoding << " indent " << indent;
      }
    }
  }
}

}  // namespace
}  // namespace ZuVedraXml
