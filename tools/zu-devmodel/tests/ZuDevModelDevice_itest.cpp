// zu-devmodel against the device emulator: documents sent with PUT and POST and what the device received, the
// discovery walk over the emulator's edge-case trees, and manifests read from it.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "datamodel/vedraxml/NamespaceBase.h"
#include "platform/testing/Emulator.h"
#include "platform/testing/RunTool.h"
#include "platform/testing/TestRoot.h"
#include "tools/zu-devmodel/tests/DevModelTestUtil.h"

namespace {

using namespace zu::devmodel_testing;
using zu::testing::CDeviceEmulator;
using zu::testing::RunTool;
using zu::testing::ToolOutcome;

// One emulator serves the whole test and its log keeps growing, so each request count includes the
// earlier sends to that URI. A new step that reuses a URI shifts the counts after it.
TEST(ZuDevModelDevice, SendsDocumentsAsTheDeviceExpects) {
  CDeviceEmulator device(
      "127.0.29.11", "xml", "",
      Script("{\"method\": \"PUT\", \"uri\": \"/DevMgmt/ProductConfigDyn.xml\", \"no_content\": true},"
             "{\"method\": \"PUT\", \"uri\": \"/DevMgmt/FaxConfigDyn.xml\", \"status\": 503, \"times\": 3},"
             "{\"method\": \"PUT\", \"uri\": \"/DevMgmt/FaxBlockListDyn.xml\", \"status\": 500, \"times\": 0}"));
  // Non-ASCII text in a document of another encoding arrives as UTF-8.
  const std::string config =
      WriteFile("config.xml", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n" +
                                  Document("ProductConfigDyn", "vedra/productconfigdyn/2009/03/16",
                                           "<p:ProductSettings><p:Name>Caf\xE9</p:Name></p:ProductSettings>"));

  // The file declares ISO-8859-1 and holds the accented letter as the single byte E9, so a tool
  // that passed the file through untouched would fail the body checks below.
  ToolOutcome r = Devmodel(device, {"put", config, "/DevMgmt/ProductConfigDyn.xml"});
  auto f = Fields(r.out);
  EXPECT_EQ(0, r.exit) << r.out << r.err;
  EXPECT_EQ("0x00000000", f["hr"]);
  EXPECT_TRUE(f["location"].empty());
  EXPECT_FALSE(f["etag"].empty()) << "the 204's ETag";
  auto puts = Requests(device, "PUT", "/DevMgmt/ProductConfigDyn.xml");
  // ASSERT rather than EXPECT, because puts[0] is read next and indexing an empty vector is
  // undefined.
  ASSERT_EQ(1u, puts.size());
  EXPECT_NE(puts[0].find("\"status\": 204"), std::string::npos) << puts[0];
  EXPECT_NE(puts[0].find("\"Content-Type\": \"text/xml\""), std::string::npos) << puts[0];
  EXPECT_EQ(puts[0].find("If-None-Match"), std::string::npos) << "no ETag given, none sent";
  // The log line holds only the name of the body's file; the bytes themselves lie in the
  // emulator's output directory.
  const std::string body = device.OutDir() + "/" + JsonField(puts[0], "body_file");
  const std::string bytes = zu::testing::ReadWholeFile(body);
  // rfind with position 0 can match only at the start, so a result of 0 means the body opens with
  // the UTF-8 declaration.
  EXPECT_EQ(0u, bytes.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0)) << bytes;
  // E9 is 00011 101001 in bits, which UTF-8 spreads over two bytes: 110 00011 is C3 and 10 101001
  // is A9.
  EXPECT_NE(bytes.find("Caf\xC3\xA9"), std::string::npos) << bytes;
  // A second parser has its say: exit 0 means the body is well formed, and --nonet keeps xmllint
  // off the network.
  EXPECT_EQ(0, RunTool("/usr/bin/xmllint", {"--noout", "--nonet", body}).exit) << body;

  // A non-empty ETag goes out as If-None-Match; the device takes the PUT all the same.
  r = Devmodel(device, {"put", config, "/DevMgmt/ProductConfigDyn.xml", "--etag", "\"abc\""});
  EXPECT_EQ("0x00000000", Fields(r.out)["hr"]) << r.out << r.err;
  puts = Requests(device, "PUT", "/DevMgmt/ProductConfigDyn.xml");
  ASSERT_EQ(2u, puts.size());
  // The log is JSON, so the quotes that belong to the ETag itself appear escaped in it.
  EXPECT_NE(puts[1].find("\"If-None-Match\": \"\\\"abc\\\"\""), std::string::npos) << puts[1];

  // POST of a job: 201 and its Location.
  const std::string job =
      WriteFile("job.xml", Document("DovecastDyn", "vedra/printtofaxdyn/2008/11/24",
                                    "<p:DovecastConfig><p:NumPages>1</p:NumPages><p:FaxTxPhoneNumber>5550123"
                                    "</p:FaxTxPhoneNumber></p:DovecastConfig>"));
  r = Devmodel(device, {"post", job, "/Dovecast/Jobs"});
  f = Fields(r.out);
  EXPECT_EQ("0x00000000", f["hr"]) << r.out << r.err;
  // Only the job list's path is matched; whatever stands before or after it in the Location is
  // left open.
  EXPECT_NE(std::string::npos, f["location"].find("/Jobs/JobList/")) << r.out;

  // POST without a document: no body, no type.
  r = Devmodel(device, {"post", "-", "/TestFaxSetup/Jobs"});
  EXPECT_EQ("0x00000000", Fields(r.out)["hr"]) << r.out << r.err;
  const auto posts = Requests(device, "POST", "/TestFaxSetup/Jobs");
  ASSERT_EQ(1u, posts.size());
  EXPECT_NE(posts[0].find("\"body_size\": 0"), std::string::npos) << posts[0];
  EXPECT_EQ(posts[0].find("Content-Type"), std::string::npos) << posts[0];

  // 503 three times, then the device takes it: four PUTs.
  const std::string fax = WriteFile("fax.xml", Document("FaxConfigDyn", "vedra/faxconfigdyn/2009/03/03", ""));
  r = Devmodel(device, {"put", fax, "/DevMgmt/FaxConfigDyn.xml"});
  EXPECT_EQ("0x00000000", Fields(r.out)["hr"]) << r.out << r.err;
  EXPECT_EQ(4u, Requests(device, "PUT", "/DevMgmt/FaxConfigDyn.xml").size());

  // 500 is not retried; 404 is the status as a result.
  r = Devmodel(device, {"put", fax, "/DevMgmt/FaxBlockListDyn.xml"});
  EXPECT_EQ(1, r.exit);
  // The HTTP status sits in the low 16 bits of the HRESULT: 0x1F4 is 500, and 0x194 below is 404.
  // The upper half, 0x8019, is the failure bit with the HTTP facility.
  EXPECT_EQ("0x801901F4", Fields(r.out)["hr"]);
  EXPECT_EQ(1u, Requests(device, "PUT", "/DevMgmt/FaxBlockListDyn.xml").size());
  r = Devmodel(device, {"put", fax, "/Nowhere/Thing.xml"});
  EXPECT_EQ("0x80190194", Fields(r.out)["hr"]);

  // What the tool refuses before any request.
  EXPECT_EQ(2, Devmodel(device, {"put", "-", "/DevMgmt/FaxConfigDyn.xml"}).exit);
  r = Devmodel(device, {"put", WriteFile("bad.xml", "<a><b></a>"), "/DevMgmt/FaxConfigDyn.xml"});
  EXPECT_EQ(1, r.exit);
  EXPECT_EQ("0x83E8EEFF", Fields(r.out)["hr"]);
  // Still the four PUTs from the 503 step, so neither refused call reached the device at this URI.
  EXPECT_EQ(4u, Requests(device, "PUT", "/DevMgmt/FaxConfigDyn.xml").size());
}

TEST(ZuDevModelDevice, ServiceUnavailableUntilTheBudgetIsSpent) {
  CDeviceEmulator device("127.0.29.12", "xml", "",
                         Script("{\"method\": \"PUT\", \"uri\": \"*\", \"status\": 503, \"times\": 0}"));
  const std::string fax = WriteFile("fax.xml", Document("FaxConfigDyn", "vedra/faxconfigdyn/2009/03/03", ""));
  const ToolOutcome r = Devmodel(device, {"put", fax, "/DevMgmt/FaxConfigDyn.xml", "--retry-budget", "0"});
  // 0x1F7 is 503: with no budget left to retry, the status becomes the result, in the same form as
  // the 500 and 404 above.
  EXPECT_EQ("0x801901F7", Fields(r.out)["hr"]) << r.out << r.err;
  EXPECT_EQ(1u, Requests(device, "PUT", "/DevMgmt/FaxConfigDyn.xml").size()) << "a budget of 0 sends once";
}

// The lines of one service's output, from its "service=N" line to the next.
std::vector<std::string> ServiceLines(const std::string& out, int n) {
  std::vector<std::string> lines;
  std::istringstream in(out);
  // False until the wanted header is seen, so anything printed before the first "service=" line is
  // dropped.
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("service=", 0) == 0) {
      // Comparing the whole line keeps service=1 from matching service=10. Another service's
      // header switches collecting off again.
      inside = line == "service=" + std::to_string(n);
      continue;
    }
    if (inside) lines.push_back(line);
  }
  return lines;
}

bool Has(const std::vector<std::string>& lines, const std::string& want) {
  // The whole line must match, so a changed revision or flag at its end fails the check too.
  for (const std::string& l : lines)
    if (l == want) return true;
  return false;
}

bool HasPrefix(const std::vector<std::string>& lines, const std::string& prefix) {
  // Serves lines whose tail is left open, and proofs of absence: no line for a type, whatever its
  // URI.
  for (const std::string& l : lines)
    if (l.rfind(prefix, 0) == 0) return true;
  return false;
}

// The two models must lead to the same registrations, so one set of checks runs against each, and
// the raw output is kept for a last comparison.
TEST(ZuDevModelDevice, DiscoveryEdgeCases) {
  std::string outputs[2];
  int i = 0;
  for (const char* model : {"discovery-edges", "discovery-edges-indented"}) {
    CDeviceEmulator device(std::string("127.0.29.") + std::to_string(13 + i), model);
    const ToolOutcome r = Devmodel(device, {"discover"});
    ASSERT_EQ(0, r.exit) << r.out << r.err;
    const auto lines = ServiceLines(r.out, 1);
    EXPECT_TRUE(Has(lines, "discovery=0x00000000")) << r.out;
    // An entry line gives the type, the URI, a number and the revision. The number is 0 where the
    // checks below speak of dynamic and 2 where they speak of static.
    EXPECT_TRUE(Has(lines, "entry vedra:corvoVedraFaxConfigDyn /Fax/ConfigDyn.xml 0 2.0")) << r.out;
    EXPECT_TRUE(Has(lines, "descriptor vedra:corvoVedraFaxConfigDyn /Fax/ConfigDyn.xml anonymous=0")) << r.out;
    EXPECT_TRUE(Has(lines, "entry zu:corvoUnknownThing /Zu/Unknown.xml 0 5")) << "unknown: dynamic";
    // A type the tool does not know gets an entry but no descriptor. The prefix stops after the
    // type name, so a descriptor with another URI would be caught as well.
    EXPECT_FALSE(HasPrefix(lines, "descriptor zu:corvoUnknownThing"));
    EXPECT_TRUE(Has(lines, "descriptor vedra:corvoVedraFaxConfigCap /Fax/ConfigCap.xml anonymous=0"))
        << "default before anonymous";
    EXPECT_TRUE(Has(lines, "descriptor vedra:corvoVedraFaxTestCap /Fax/TestCap.xml anonymous=0")) << "Anonymous";
    EXPECT_TRUE(Has(lines, "descriptor vedra:corvoVedraFaxUploadCap /Fax/UploadCap.xml anonymous=1"));
    EXPECT_FALSE(HasPrefix(lines, "entry vedra:corvoVedraFaxBlockListCap")) << "no revision: skipped";
    // A type listed twice splits: the entry keeps the first URI, Book1, while the descriptor below
    // takes the last, Book2.
    EXPECT_TRUE(Has(lines, "entry vedra:corvoVedraFaxPhoneBookCap /Fax/Book1.xml 2 1")) << "first listing";
    EXPECT_TRUE(Has(lines, "descriptor vedra:corvoVedraFaxPhoneBookCap /Fax/Book2.xml anonymous=1"))
        << "last URI, and the anonymous listing marks it";
    EXPECT_TRUE(Has(lines, "entry vedra:corvoVedraDovecastManifest /Dovecast/Manifest.xml 2 3.0"))
        << "a dynamic manifest is registered static";
    EXPECT_TRUE(Requests(device, "GET", "/Dovecast/Manifest.xml").empty()) << "the walk reads no manifest";
    outputs[i++] = r.out;
  }
  // The raw text is compared, order of lines included, so the output must not carry anything that
  // differs between the runs, such as the device's address.
  EXPECT_EQ(outputs[0], outputs[1]) << "indented and on one line, the same registrations";
}

TEST(ZuDevModelDevice, TheTreesOwnTypeMovesForTheNextService) {
  CDeviceEmulator device("127.0.29.15", "discovery-moved");
  // Both services run within one call of the tool, so the second can start from what the first one
  // learned.
  const ToolOutcome r = Devmodel(device, {"discover", "--services", "2"});
  ASSERT_EQ(0, r.exit) << r.out << r.err;
  const auto first = ServiceLines(r.out, 1), second = ServiceLines(r.out, 2);
  // The entry shows where this service read the tree, the descriptor where the next one will look.
  // The prefix ends with the space after the 2, which leaves the revision open.
  EXPECT_TRUE(Has(first, "entry vedra:corvoVedraDiscoveryTree /DevMgmt/DiscoveryTree.xml 2 ")) << r.out;
  EXPECT_TRUE(Has(first, "descriptor vedra:corvoVedraDiscoveryTree /DevMgmt/Tree2.xml anonymous=0")) << r.out;
  EXPECT_TRUE(Has(first, "entry vedra:corvoVedraProductStatusDyn /DevMgmt/ProductStatusDyn.xml 0 1.0"))
      << "no SupportedIfc: the trees alone";
  EXPECT_TRUE(Has(second, "discovery=0x00000000")) << r.out;
  EXPECT_TRUE(Has(second, "entry vedra:corvoVedraDiscoveryTree /DevMgmt/Tree2.xml 2 ")) << r.out;
  // A count of 1 shows that the second service did not go back to the old address.
  EXPECT_EQ(1u, Requests(device, "GET", "/DevMgmt/DiscoveryTree.xml").size());
  EXPECT_EQ(1u, Requests(device, "GET", "/DevMgmt/Tree2.xml").size()) << "the next service reads the tree there";

  const ToolOutcome m = Devmodel(device, {"manifest", "vedra:corvoVedraAddressBookManifest", "x"});
  EXPECT_EQ(1, m.exit);
  EXPECT_EQ("0x83E8E8E8", Fields(m.out)["hr"]) << "an interface the tree did not list";
  // 0x80004005 is E_FAIL. The lookup's result is printed as a field of its own, apart from the
  // command's hr.
  EXPECT_EQ("0x80004005", Fields(m.out)["lookup"]);
  // Falling back to a fixed address for a manifest the tree does not list would show up here as a
  // GET.
  EXPECT_TRUE(Requests(device, "GET", "/AddressBook/AddressBookManifest.xml").empty());
}

// The same manifest is read in two ways: the tool fetches it from the emulator, and a Python
// script opens the file in the model's directory. Both resolve the same key, so a mistake in the
// tool's own parsing cannot confirm itself.
TEST(ZuDevModelDevice, ManifestUrisAgreeWithAnIndependentReader) {
  const std::string models = zu::testing::SourceDir() + "/../../../sim/device/models";
  const std::string key = "dvcdyn:DovecastResourceType/DovecastConfig";
  // In each case uri and file must name the same document: file is the model's tree directory
  // followed by uri.
  struct Case {
    const char* model;
    const char* address;
    const char* uri;
    const char* file;
  } const cases[] = {
      {"xml", "127.0.29.16", "/DevMgmt/DovecastManifest.xml", "/xml/tree/DevMgmt/DovecastManifest.xml"},
      {"discovery-edges", "127.0.29.17", "/Dovecast/Manifest.xml", "/discovery-edges/tree/Dovecast/Manifest.xml"},
  };
  for (const Case& c : cases) {
    CDeviceEmulator device(c.address, c.model);
    // Two reads in one run let the request count at the end tell a kept manifest from one fetched
    // again.
    const ToolOutcome r = Devmodel(device, {"manifest", "vedra:corvoVedraDovecastManifest", key, "--reads", "2"});
    ASSERT_EQ(0, r.exit) << r.out << r.err;
    auto f = Fields(r.out);
    const ToolOutcome peer =
        RunTool("/usr/bin/python3", {zu::testing::SourceDir() + "/resource_map_uri.py", models + c.file, key});
    ASSERT_EQ(0, peer.exit) << peer.err;
    // The script's output is cut at its first newline; without one, find gives npos and substr
    // keeps the whole text.
    EXPECT_EQ(peer.out.substr(0, peer.out.find('\n')), f["uri"]) << c.model;
    // The fixed value catches what the comparison cannot: both readers wrong in the same way, or
    // both giving nothing.
    EXPECT_EQ("/Dovecast/Jobs", f["uri"]);
    EXPECT_EQ("Post", f["verbs"]);
    EXPECT_EQ("DovecastDyn", f["element"]);
    EXPECT_EQ(1u, Requests(device, "GET", c.uri).size()) << "static: the second read comes from disk";
  }
}

}  // namespace
