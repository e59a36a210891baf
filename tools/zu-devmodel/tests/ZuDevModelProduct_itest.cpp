// zu-devmodel's product, status, job and internal-print commands against the device emulator: what they read
// from fixture documents, and what the device received (read back with ElementTree and xmllint).
#include <gtest/gtest.h>

#include <filesystem>

#include "tools/zu-devmodel/tests/DevModelTestUtil.h"

namespace {

using namespace zu::devmodel_testing;

// A model of the test's own: a file per URI, "@NS@" for the namespace root; no discovery tree unless given.
std::string Models(const std::string& name, const std::map<std::string, std::string>& files) {
  // The path returned is the folder above the model's own, so a caller hands the emulator the same
  // name next to it. Each URI must start with a slash, because it is appended straight to "tree".
  const std::string models = zu::testing::MakeTempDir("models");
  const std::string folder = models + "/" + name;
  std::filesystem::create_directories(folder + "/tree");
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before an emulator opens it.
  std::ofstream(folder + "/model.json") << "{\"road\": \"xml\"}";
  for (const auto& [uri, text] : files) {
    const std::string path = folder + "/tree" + uri;
    // An ofstream does not create folders. Without this a URI such as
    // /DevMgmt/ProductConfigDyn.xml could not be opened, and the write would be lost without an
    // error.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << text;
  }
  return models;
}

// Wraps the body in a root that binds prdcfgdyn2, prdcfgdyn and dd. A body may use just these
// prefixes unless it declares more itself; an unbound one would make the document fail for a
// reason the test did not intend.
std::string Config(const std::string& body) {
  return "<?xml version=\"1.0\"?><prdcfgdyn2:ProductConfigDyn "
         "xmlns:prdcfgdyn2=\"@NS@vedra/productconfigdyn/2009/03/16\" "
         "xmlns:prdcfgdyn=\"@NS@vedra/productconfigdyn/2007/11/05\" xmlns:dd=\"@NS@dictionaries/1.0/\">" +
         body + "</prdcfgdyn2:ProductConfigDyn>";
}

// Does the same for a status document, with pscat for categories, ad for alert details, locid for
// string identifiers and dd for the shared dictionary.
std::string Status(const std::string& body) {
  return "<?xml version=\"1.0\"?><psdyn:ProductStatusDyn xmlns:psdyn=\"@NS@vedra/productstatusdyn/2007/10/31\" "
         "xmlns:pscat=\"@NS@vedra/productstatuscategories/2007/10/31\" "
         "xmlns:ad=\"@NS@vedra/alertdetails/2007/10/31\" "
         "xmlns:locid=\"@NS@vedra/localizationids/2007/10/31\" xmlns:dd=\"@NS@dictionaries/1.0/\">" +
         body + "</psdyn:ProductStatusDyn>";
}

// Takes one line of the emulator's request log, finds the body file it names and reads that file
// twice: xmllint checks that it is well formed, then device_body.py prints the values for the
// given kind as key=value lines. The checks are EXPECT because ASSERT can only be used in a
// function that returns void, so after a failure the caller still gets a map, possibly without the
// key it looks up.
std::map<std::string, std::string> Body(const CDeviceEmulator& device, const std::string& line,
                                        const std::string& kind) {
  const std::string body = device.OutDir() + "/" + JsonField(line, "body_file");
  EXPECT_EQ(0, RunTool("/usr/bin/xmllint", {"--noout", "--nonet", body}).exit) << body;
  const ToolOutcome r =
      RunTool("/usr/bin/python3", {zu::testing::SourceDir() + "/device_body.py", kind, body, ZU_NAMESPACE_BASE_UTF8});
  EXPECT_EQ(0, r.exit) << r.err;
  return Fields(r.out);
}

// rfind with position 0 tests just the start of the line. Callers end the prefix with a space
// where a longer key could start the same way: "job " takes the listed jobs and leaves out a
// "job=" line.
std::vector<std::string> Lines(const std::string& out, const std::string& prefix) {
  std::vector<std::string> found;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(prefix, 0) == 0) found.push_back(line);
  return found;
}

// The one document has product settings but no product information. The product-info command must
// then fail and still print its fields with their defaults: -1 for the region, 1601-01-01 (the day
// Windows file times count from) for the firmware date.
TEST(ZuDevModelProduct, ProductInformationFromFixtures) {
  CDeviceEmulator device(
      "127.0.30.11", "p",
      Models("p", {{"/DevMgmt/ProductConfigDyn.xml", Config("<prdcfgdyn2:ProductSettings><dd:Fax>No</dd:Fax>"
                                                            "</prdcfgdyn2:ProductSettings>")}}));
  ToolOutcome r = Devmodel(device, {"product-info"});
  auto f = Fields(r.out);
  EXPECT_EQ("0x83E8E8EA", f["hr"]) << r.out << r.err;
  EXPECT_EQ("-1", f["region-setup-code"]);
  EXPECT_EQ("1601-01-01", f["firmware-date"]);
  EXPECT_EQ("", f["make-and-model"]);
  EXPECT_EQ("0x83E8E8EA", f["firmware-download-id-hr"]);
  EXPECT_EQ(1, r.exit);

  // The same document is enough for product-settings: Fax "No" gives 0, and the embedded web
  // server entry, which the fixture leaves out, also reads as 0 without failing the command.
  r = Devmodel(device, {"product-settings"});
  f = Fields(r.out);
  EXPECT_EQ("0x00000000", f["hr"]) << r.out;
  EXPECT_EQ("0", f["fax-enabled"]);
  EXPECT_EQ("0", f["ews-present"]);
  r = Devmodel(device, {"gettime"});
  EXPECT_EQ("", Fields(r.out)["time"]) << "no TimeStamp";
}

// 100,000 attributes on one element (1.09 MB) are refused before the parse, as any element past 256 is.
TEST(ZuDevModelProduct, AnElementWithTooManyAttributesIsRefused) {
  // The names run from a0 to a99999 and are all different. A repeated attribute name would make
  // the document malformed, and it would be refused for that instead of for the count.
  std::string attributes;
  for (int i = 0; i < 100000; ++i) attributes += " a" + std::to_string(i) + "=\"1\"";
  CDeviceEmulator device("127.0.30.14", "p",
                         Models("p", {{"/DevMgmt/ProductConfigDyn.xml",
                                       Config("<prdcfgdyn2:ProductSettings" + attributes +
                                              "><dd:Fax>No</dd:Fax></prdcfgdyn2:ProductSettings>")}}));
  // No particular error code is expected, just a failure. The make-and-model= line shows that the
  // tool reached its normal output and did not die on the document.
  const ToolOutcome r = Devmodel(device, {"product-info"});
  EXPECT_NE("0x00000000", Fields(r.out)["hr"]) << r.out;
  EXPECT_NE(r.exit, 0);
  EXPECT_NE(r.out.find("make-and-model="), std::string::npos) << r.out << r.err;
}

// The steps share one emulator and depend on their order: the reads expect the fixture's clock,
// and settime then changes it. This model's tree puts the configuration at
// /DevMgmt/ProductConfig.xml, so a PUT to ProductConfigDyn.xml would mean that the tree was not
// followed.
TEST(ZuDevModelProduct, ClockReadAndSetAtTheTreesUri) {
  CDeviceEmulator device("127.0.30.12", "product");
  ToolOutcome r = Devmodel(device, {"product-info"});
  auto f = Fields(r.out);
  EXPECT_EQ("0x00000000", f["hr"]) << r.out << r.err;
  EXPECT_EQ("Corvo Dovecast 4200 MFP", f["make-and-model"]);
  EXPECT_EQ("Corvo", f["manufacturer"]);
  EXPECT_EQ("2026-01-01", f["firmware-date"]);
  EXPECT_EQ("0a0b0c0d", f["firmware-download-id"]);

  r = Devmodel(device, {"product-settings"});
  f = Fields(r.out);
  EXPECT_EQ("2024-03-09T07:05:41", f["device-time"]) << r.out;
  // The zone is in minutes: 5 hours 30 minutes behind UTC is -(5 * 60 + 30) = -330. The gettime
  // text below has a fixed plus sign and then signed hours and signed minutes, hence "+-5:-30".
  EXPECT_EQ("-330", f["time-zone"]);
  EXPECT_EQ("1", f["fax-enabled"]);
  r = Devmodel(device, {"gettime"});
  EXPECT_EQ("2024-03-09T07:05:41+-5:-30", Fields(r.out)["time"]) << r.out;

  // Each case pairs the text given to settime with the timestamp expected in the PUT. The tool's
  // own gettime form and the usual offset form both come out as -05:30, and a text without an
  // offset is written as UTC. The UTC case has to stay last, because the gettime after the loop
  // reads back what it set.
  struct Case {
    const char* text;
    const char* written;
  } const cases[] = {{"2024-03-09T07:05:41+-5:-30", "2024-03-09T07:05:41-05:30"},
                     {"2024-03-09T07:05:41-05:30", "2024-03-09T07:05:41-05:30"},
                     {"2024-03-09T07:05:41", "2024-03-09T07:05:41Z"}};
  // The emulator's log keeps growing over the loop, so the expected number of PUTs goes up by one
  // per case and the last entry is the one the current case sent.
  size_t puts = 0;
  for (const Case& c : cases) {
    r = Devmodel(device, {"settime", c.text});
    EXPECT_EQ("0x00000000", Fields(r.out)["hr"]) << c.text << r.out << r.err;
    EXPECT_EQ(0u, Requests(device, "PUT", "/DevMgmt/ProductConfigDyn.xml").size()) << "never the default URI";
    const auto sent = Requests(device, "PUT", "/DevMgmt/ProductConfig.xml");
    // This has to be an ASSERT, since sent.back() below is undefined on an empty list.
    ASSERT_EQ(++puts, sent.size()) << c.text;
    EXPECT_EQ(c.written, Body(device, sent.back(), "clock")["timestamp"]) << c.text;
  }
  r = Devmodel(device, {"gettime"});
  EXPECT_EQ("2024-03-09T07:05:41+00:00", Fields(r.out)["time"]) << "the device took the last clock";
  // The first text has a space where the T belongs, and the second has month 13. Both must give
  // E_INVALIDARG.
  for (const char* bad : {"2024-03-09 07:05:41", "2024-13-09T07:05:41"}) {
    r = Devmodel(device, {"settime", bad});
    EXPECT_EQ("0x80070057", Fields(r.out)["hr"]) << bad << r.out;
    EXPECT_EQ(1, r.exit);
  }
  EXPECT_EQ(puts, Requests(device, "PUT", "/DevMgmt/ProductConfig.xml").size()) << "nothing sent for a bad text";
}

TEST(ZuDevModelProduct, StatusLinesAndAlerts) {
  // The first alert holds two colors, two locations and a media type; the second has no severity
  // and one media type. That makes 2 + 2 + 1 + 1 = 6 detail lines, expected below in document
  // order.
  const std::string alert =
      "<psdyn:AlertTable><dd:ModificationNumber>17</dd:ModificationNumber><psdyn:Alert>"
      "<ad:ProductStatusAlertID>cartridgeLow</ad:ProductStatusAlertID><ad:Severity>Warning</ad:Severity>"
      "<ad:AlertDetails><ad:AlertDetailsMarkerColor>Cyan</ad:AlertDetailsMarkerColor>"
      "<ad:AlertDetailsMarkerColor>Magenta+Cyan</ad:AlertDetailsMarkerColor>"
      "<ad:AlertDetailsMarkerLocation>2</ad:AlertDetailsMarkerLocation>"
      "<ad:AlertDetailsMarkerLocation>front</ad:AlertDetailsMarkerLocation>"
      "<ad:AlertDetailsMediaType>glossy</ad:AlertDetailsMediaType></ad:AlertDetails></psdyn:Alert>"
      "<psdyn:Alert><ad:ProductStatusAlertID>cartridgeLow</ad:ProductStatusAlertID><ad:AlertDetails>"
      "<ad:AlertDetailsMediaType>vellum</ad:AlertDetailsMediaType></ad:AlertDetails></psdyn:Alert>"
      "</psdyn:AlertTable>";
  // Two valid status entries that come first in each document here, so every case has at least
  // these two lines to print.
  const std::string lines =
      "<psdyn:Status><pscat:StatusCategory>inPowerSave</pscat:StatusCategory></psdyn:Status>"
      "<psdyn:Status><pscat:StatusCategory>faxSending</pscat:StatusCategory></psdyn:Status>";
  {
    CDeviceEmulator device("127.0.30.13", "s",
                           Models("s", {{"/DevMgmt/ProductStatusDyn.xml", Status(lines + alert)}}));
    const ToolOutcome r = Devmodel(device, {"status"});
    EXPECT_EQ("0x00000000", Fields(r.out)["hr"]) << r.out << r.err;
    const auto status = Lines(r.out, "status ");
    ASSERT_EQ(2u, status.size()) << r.out;
    // The space after the number is part of the search, so that 84 does not also match a longer
    // number such as 840.
    EXPECT_NE(std::string::npos, status[0].find("category=84 "));
    EXPECT_NE(std::string::npos, status[1].find("category=66 "));
    EXPECT_EQ("17", Fields(r.out)["modification-number"]);
    const auto alerts = Lines(r.out, "alert ");
    ASSERT_EQ(2u, alerts.size());
    EXPECT_NE(std::string::npos, alerts[0].find("id=27 ")) << alerts[0];
    EXPECT_NE(std::string::npos, alerts[0].find("severity=3 ")) << alerts[0];
    const auto details = Lines(r.out, "detail ");
    ASSERT_EQ(6u, details.size()) << r.out;
    // Colors are bits that add up: Cyan alone is 0x8, and Magenta+Cyan is 0x8008, so Magenta
    // contributes 0x8000. A location given as digits fills number and leaves location at 0, while
    // a word such as "front" fills location and leaves number at -1.
    EXPECT_NE(std::string::npos, details[0].find("kind=1 color=0x8 "));
    EXPECT_NE(std::string::npos, details[1].find("kind=1 color=0x8008 "));
    EXPECT_NE(std::string::npos, details[2].find("kind=2 color=0x0 location=0 number=2 "));
    EXPECT_NE(std::string::npos, details[3].find("kind=2 color=0x0 location=4 number=-1 "));
    EXPECT_NE(std::string::npos, details[4].find("media-type=19 "));
    EXPECT_NE(std::string::npos, details[5].find("media-type=45 "));
  }
  // Two ways for a third entry to go wrong. A category that is not known fails the command, yet
  // its line is printed with category 0, which makes three lines. A StringId that is not a number
  // fails with another code, and the entry is not printed, which leaves two.
  struct Case {
    std::string doc;
    const char* hr;
    size_t lines;
  } const cases[] = {
      {Status(lines + "<psdyn:Status><pscat:StatusCategory>unlisted</pscat:StatusCategory></psdyn:Status>"),
       "0x80070057", 3},
      {Status(lines + "<psdyn:Status><pscat:StatusCategory>ready</pscat:StatusCategory>"
                      "<locid:StringId>abc</locid:StringId></psdyn:Status>"),
       "0x83E8E8EA", 2},
  };
  int n = 14;
  for (const Case& c : cases) {
    CDeviceEmulator device("127.0.30." + std::to_string(n++), "s",
                           Models("s", {{"/DevMgmt/ProductStatusDyn.xml", c.doc}}));
    const ToolOutcome r = Devmodel(device, {"status"});
    EXPECT_EQ(c.hr, Fields(r.out)["hr"]) << r.out << r.err;
    const auto status = Lines(r.out, "status ");
    EXPECT_EQ(c.lines, status.size()) << r.out;
    if (c.lines == 3) {
      EXPECT_NE(std::string::npos, status[2].find("category=0 ")) << status[2];
    }
  }
}

// The script's four jobs differ only in state, so that cancel can be checked to pick by state. The
// list is read twice first, to see that the token of the first answer goes out with the second
// request.
TEST(ZuDevModelProduct, JobListTokenAndCancel) {
  CDeviceEmulator device("127.0.30.21", "xml", "",
                         WriteFile("script.json",
                                   "{\"rules\": [], \"jobs\": ["
                                   "{\"category\": \"Dovecast\", \"state\": \"Processing\"},"
                                   "{\"category\": \"Dovecast\", \"state\": \"Failed\"},"
                                   "{\"category\": \"Dovecast\", \"state\": \"Stored\"},"
                                   "{\"category\": \"Dovecast\", \"state\": \"Blocked\"}]}"));
  ToolOutcome r = Devmodel(device, {"jobs", "--reads", "2"});
  EXPECT_EQ(0, r.exit) << r.out << r.err;
  EXPECT_EQ(2u, Lines(r.out, "hr=0x00000000").size()) << r.out;
  const auto jobs = Lines(r.out, "job ");
  ASSERT_GE(jobs.size(), 4u) << "a list answered not modified keeps the jobs";
  auto lists = Requests(device, "GET", "/Jobs/JobList");
  ASSERT_EQ(2u, lists.size());
  // Skips the 7 characters of "update=" and takes the rest of the line, so the token has to be the
  // last field of a job line. The second GET must carry it in If-None-Match, and the emulator then
  // answers 304.
  const std::string last = jobs.back().substr(jobs.back().find("update=") + 7);
  EXPECT_NE(std::string::npos, lists[1].find("\"If-None-Match\": \"" + last + "\"")) << lists[1];
  EXPECT_NE(std::string::npos, lists[1].find("\"status\": 304")) << lists[1];

  // In a job line the URL starts at column 8 and ends at the next space. Filtering on category 8
  // leaves the script's four jobs, in the script's order, which the index test below relies on.
  std::vector<std::string> urls;
  for (const std::string& j : jobs)
    if (j.find("category=8 ") != std::string::npos) urls.push_back(j.substr(8, j.find(' ', 8) - 8));
  ASSERT_EQ(4u, urls.size());
  r = Devmodel(device, {"cancel", "8"});
  EXPECT_EQ("0x00000000", Fields(r.out)["hr"]) << r.out << r.err;
  for (size_t i = 0; i < urls.size(); ++i) {
    const auto puts = Requests(device, "PUT", urls[i]);
    // Index 0 is the Processing job and 3 the Blocked one, which get one PUT each. Failed (1) and
    // Stored (2) must get none.
    const bool cancellable = i == 0 || i == 3;
    ASSERT_EQ(cancellable ? 1u : 0u, puts.size()) << urls[i] << " Failed and Stored stay";
    if (!cancellable) continue;
    auto f = Body(device, puts[0], "cancel");
    EXPECT_EQ(urls[i], f["url"]);
    EXPECT_EQ("Canceled", f["state"]);
  }
}

// Both cases have two jobs with the trouble in the first. The command must report that job's
// failure and still cancel the second.
TEST(ZuDevModelProduct, CancelGivesTheFirstFailure) {
  // 0x801901F4 is the HRESULT for an HTTP status: 0x8019 in the upper half and 0x1F4 = 500 in the
  // lower. 0x80004005 is E_FAIL, for a PUT that is accepted while the job does not end.
  struct Case {
    std::string script;
    const char* hr;
  } const cases[] = {
      // The first job's PUT fails; the second is still cancelled.
      {"{\"rules\": [{\"method\": \"PUT\", \"uri\": \"/Jobs/JobList/@1\", \"status\": 500, \"times\": 0}], \"jobs\": "
       "[{\"category\": \"Dovecast\"}, {\"category\": \"Dovecast\"}]}",
       "0x801901F4"},
      // A job that stays active after its cancel.
      {"{\"rules\": [], \"jobs\": [{\"category\": \"Dovecast\", \"cancel\": \"ignore\"}, {\"category\": "
       "\"Dovecast\"}]}",
       "0x80004005"},
  };
  int n = 22;
  // The case is copied, not referenced, because its script is edited below.
  for (Case c : cases) {
    // The xml model's inbox holds the first jobs; the script's come after them.
    CDeviceEmulator probe("127.0.30." + std::to_string(n), "xml");
    // A first emulator without a script is asked how many jobs the model has by itself. With 3 of
    // them the script's jobs would be /Jobs/JobList/4 and /Jobs/JobList/5.
    const auto before = Lines(Devmodel(probe, {"jobs"}).out, "job ");
    const std::string first = "/Jobs/JobList/" + std::to_string(before.size() + 1);
    const std::string second = "/Jobs/JobList/" + std::to_string(before.size() + 2);
    // "/Jobs/JobList/@1" is a placeholder of 16 characters, replaced by the first job's real URI.
    // The second script does not contain it and is used as it stands.
    const size_t at = c.script.find("/Jobs/JobList/@1");
    if (at != std::string::npos) c.script.replace(at, 16, first);
    // The probe lives until the end of the loop body, so this emulator needs an address of its
    // own. That is why n goes up by two for each case.
    CDeviceEmulator device("127.0.30." + std::to_string(n + 1), "xml", "", WriteFile("script.json", c.script));
    n += 2;
    const ToolOutcome r = Devmodel(device, {"cancel", "8"});
    EXPECT_EQ(c.hr, Fields(r.out)["hr"]) << r.out << r.err;
    EXPECT_EQ(1u, Requests(device, "PUT", first).size());
    const auto puts = Requests(device, "PUT", second);
    ASSERT_EQ(1u, puts.size()) << "every job is tried";
    EXPECT_NE(std::string::npos, puts[0].find("\"status\": 200"));
  }
}

// The hr field tells whether the print was accepted, and wait tells how its job ended. The first
// block checks the request itself: print 17 must be sent as faxActivityLog, and the job's URL must
// have been read at least once while waiting.
TEST(ZuDevModelProduct, InternalPrintFollowsItsJob) {
  {
    CDeviceEmulator device("127.0.30.31", "xml");
    const ToolOutcome r = Devmodel(device, {"internal-print", "17", "--wait", "20000"});
    auto f = Fields(r.out);
    EXPECT_EQ("0x00000000", f["hr"]) << r.out << r.err;
    EXPECT_EQ("0x00000000", f["wait"]);
    EXPECT_EQ(0u, f["job"].rfind("/Jobs/JobList/", 0)) << "the absolute Location's path";
    const auto posts = Requests(device, "POST", "/DevMgmt/InternalPrintDyn.xml");
    ASSERT_EQ(1u, posts.size());
    EXPECT_EQ("faxActivityLog", Body(device, posts[0], "print")["jobtype"]);
    EXPECT_FALSE(Requests(device, "GET", f["job"]).empty());
  }
  // An empty wait means that no outcome is expected, because the command stopped earlier. With
  // posts at 0 the refusal comes before any POST: an active print job, or the numbers 0 and 58. A
  // job that fails or is canceled leaves hr at success and shows in wait alone. The 404 case gives
  // 0x80190194, as 0x194 is 404.
  struct Case {
    std::string script;
    std::vector<std::string> args;
    const char* hr;
    const char* wait;
    size_t posts;
  } const cases[] = {
      {"{\"rules\": [], \"internal_print_location\": \"relative\"}",
       {"17", "--wait", "20000"},
       "0x00000000",
       "0x00000000",
       1},
      {"{\"rules\": [], \"jobs\": [{\"category\": \"Print\", \"state\": \"Processing\"}]}",
       {"17"},
       "0x83E8EED0",
       "",
       0},
      {"{\"rules\": []}", {"0"}, "0x80070057", "", 0},
      {"{\"rules\": []}", {"58"}, "0x80070057", "", 0},
      {"{\"rules\": [], \"print_job\": \"fail\"}", {"17", "--wait", "20000"}, "0x00000000", "0x83E8EEE8", 1},
      {"{\"rules\": [], \"print_job\": \"Canceled\"}", {"17", "--wait", "20000"}, "0x00000000", "0x83E8FFFD", 1},
      {"{\"rules\": [{\"method\": \"POST\", \"uri\": \"/DevMgmt/InternalPrintDyn.xml\", \"status\": 404}]}",
       {"17"},
       "0x80190194",
       "",
       1},
  };
  int n = 32;
  for (const Case& c : cases) {
    CDeviceEmulator device("127.0.30." + std::to_string(n++), "xml", "", WriteFile("script.json", c.script));
    std::vector<std::string> args = {"internal-print"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ToolOutcome r = Devmodel(device, args);
    auto f = Fields(r.out);
    EXPECT_EQ(c.hr, f["hr"]) << c.script << r.out << r.err;
    EXPECT_EQ(c.wait, f["wait"]) << c.script;
    EXPECT_EQ(c.posts, Requests(device, "POST", "/DevMgmt/InternalPrintDyn.xml").size()) << c.script;
    // A job path is expected only once the print was accepted; the relative Location must give the
    // same kind of path as the absolute one. The conversion to std::string makes this compare text
    // and not pointers.
    if (c.posts && std::string(c.hr) == "0x00000000") {
      EXPECT_EQ(0u, f["job"].rfind("/Jobs/JobList/", 0)) << r.out;
    }
  }
}

TEST(ZuDevModelProduct, UsageErrors) {
  // Counts and categories outside the range (cancel 0 and 19, --reads 0, --wait -1), missing
  // operands and a word where a number belongs. In contrast, internal-print 0 gets past the
  // argument check and is refused with an HRESULT in the test above.
  const std::vector<std::vector<std::string>> cases = {
      {"cancel", "0"}, {"cancel", "19"}, {"cancel"}, {"settime"}, {"internal-print"}, {"internal-print", "x"},
      {"internal-print", "17", "--wait", "-1"}, {"jobs", "--reads", "0"}};
  for (const auto& args : cases) {
    // This test starts no emulator. Exit code 2 therefore has to come from the arguments alone.
    std::vector<std::string> all = {"--device", "127.0.30.99:1", "--model", "M", "--serial", "S"};
    all.insert(all.end(), args.begin(), args.end());
    // Some cases consist of the command alone, so args[1] is read only after the size check.
    EXPECT_EQ(2, RunTool(ZU_DEVMODEL_TOOL, all).exit) << args[0] << (args.size() > 1 ? " " + args[1] : "");
  }
}

}  // namespace
