// zu-devmodel against nginx: a static read with its cache file, a conditional dynamic read, usage errors.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "platform/testing/BadInputs.h"
#include "platform/testing/Peers.h"
#include "platform/testing/RunTool.h"
#include "platform/testing/TestRoot.h"

namespace {

namespace fs = std::filesystem;
namespace peers = ZuIOStack::peers;

// The tool's "key=value" lines.
std::map<std::string, std::string> Fields(const std::string& out) {
  // A line is split at its first '=', so "a=b=c" gives a the value "b=c". Lines without '=' are
  // skipped, and a key that comes again replaces the earlier value. A last line without a newline
  // still counts: end becomes out.size(), and start then passes it and ends the loop.
  std::map<std::string, std::string> fields;
  size_t start = 0;
  while (start < out.size()) {
    size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    const std::string line = out.substr(start, end - start);
    const size_t eq = line.find('=');
    if (eq != std::string::npos) fields[line.substr(0, eq)] = line.substr(eq + 1);
    start = end + 1;
  }
  return fields;
}

TEST(ZuDevModelTool, ReadsThroughTheCaches) {
  // mkdtemp writes the chosen name over the X's, so this has to be an array and not a pointer to a
  // literal.
  char pattern[] = "/tmp/zu-devmodel-docs-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string docs = pattern;
  // mkdtemp gives the folder mode 0700. nginx workers can run under another account, as they do
  // when root starts nginx, and then need read and search permission for the group or others.
  fs::permissions(docs, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
  const std::string fixtures = zu::testing::SourceDir() + "/../../../datamodel/vedraxml/tests/fixtures/";
  fs::create_directories(docs + "/DevMgmt");
  fs::copy_file(fixtures + "InternalPrintCap.xml", docs + "/DevMgmt/InternalPrintCap.xml");
  fs::copy_file(fixtures + "ProductStatusDyn.xml", docs + "/DevMgmt/ProductStatusDyn.xml");
  const int port = peers::FreePort();
  {
    // The inner block ends the server's lifetime before its document root is deleted below.
    peers::Nginx nginx("  server {\n    listen 127.0.0.1:" + std::to_string(port) + ";\n    root " + docs +
                       ";\n  }\n");
    ASSERT_TRUE(nginx.Running()) << nginx.ErrorLog();
    const std::string device = "127.0.0.1:" + std::to_string(port);

    zu::testing::ToolOutcome r = zu::testing::RunTool(
        ZU_DEVMODEL_TOOL, {"--device", device, "--model", "Model 1", "--serial", "SN123", "get", "ipcap:InternalPrintCap"});
    EXPECT_EQ(r.exit, 0) << r.out << r.err;
    auto f = Fields(r.out);
    EXPECT_EQ(f["hr"], "0x00000000");
    EXPECT_FALSE(f["etag"].empty());
    // A static document is kept in a file under the model and the serial number. The space of
    // "Model 1" is written as %20, and the path uses backslashes. Only the tail is compared, since
    // the folder in front depends on where the test runs.
    EXPECT_NE(f["file"].find("\\Model%201\\XmlFileCache\\SN123\\DevMgmt\\InternalPrintCap.xml"), std::string::npos)
        << f["file"];
    EXPECT_EQ(f["size"], std::to_string(fs::file_size(docs + "/DevMgmt/InternalPrintCap.xml")));

    r = zu::testing::RunTool(ZU_DEVMODEL_TOOL, {"--device", device, "--model", "M", "--serial", "S", "get",
                                                "vedra:corvoVedraProductStatusDyn"});
    EXPECT_EQ(r.exit, 0) << r.out << r.err;
    f = Fields(r.out);
    // A dynamic document has no cache file, so its ETag is all that a later read can use. Sent
    // back with --etag while the file is unchanged, it makes nginx answer 304, which the tool
    // reports as 0x83E8EEEC with exit code 1.
    EXPECT_TRUE(f["file"].empty());
    const std::string tag = f["etag"];
    ASSERT_FALSE(tag.empty());
    r = zu::testing::RunTool(ZU_DEVMODEL_TOOL, {"--device", device, "--model", "M", "--serial", "S", "get",
                                                "vedra:corvoVedraProductStatusDyn", "--etag", tag});
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(Fields(r.out)["hr"], "0x83E8EEEC");

    // Another URI for a known type; an unknown type needs one.
    r = zu::testing::RunTool(ZU_DEVMODEL_TOOL, {"--device", device, "--model", "M", "--serial", "S", "get",
                                                "vedra:corvoVedraProductStatusDyn", "--uri", "/missing.xml"});
    EXPECT_EQ(Fields(r.out)["hr"], "0x80004005");
    EXPECT_EQ(zu::testing::RunTool(ZU_DEVMODEL_TOOL, {"--device", device, "--model", "M", "--serial", "S", "get",
                                                      "t:unknown"})
                  .exit,
              2);
  }
  // The error_code overload keeps a failed cleanup from throwing out of a test that has otherwise
  // finished.
  std::error_code ec;
  fs::remove_all(docs, ec);
}

// Help is a success. No command, get without model and serial, an unknown command and an option
// without its value must each end with 2, the code for wrong arguments.
TEST(ZuDevModelTool, Usage) {
  EXPECT_EQ(zu::testing::RunTool(ZU_DEVMODEL_TOOL, {"--help"}).exit, 0);
  EXPECT_EQ(zu::testing::RunTool(ZU_DEVMODEL_TOOL, {}).exit, 2);
  EXPECT_EQ(zu::testing::RunTool(ZU_DEVMODEL_TOOL, {"get", "x"}).exit, 2);
  EXPECT_EQ(zu::testing::RunTool(ZU_DEVMODEL_TOOL, {"--model", "M", "--serial", "S", "frob"}).exit, 2);
  EXPECT_EQ(zu::testing::RunTool(ZU_DEVMODEL_TOOL, {"--model"}).exit, 2);
}

TEST(ZuDevModelTool, HoldFailsWhenItsMarkerCannotBeWritten) {
  // The marker's parent folder is never created, so opening the file fails. The arguments
  // themselves are well formed, hence exit code 1 and not 2.
  const std::string marker = zu::testing::MakeTempDir("hold") + "/no such folder/marker";
  zu::testing::ToolOutcome r = zu::testing::RunTool(
      ZU_DEVMODEL_TOOL, {"--model", "M", "--serial", "S", "hold", "--marker", marker, "--ms", "0"});
  EXPECT_EQ(r.exit, 1) << r.err;
}

// put FILE from the bad-input table is refused before any request; a device that refuses the connection is named
// on stderr with the code's text.
TEST(ZuDevModelTool, BadInputsAndARefusedConnectionAreSaidInWords) {
  // Finds a port where nothing listens: binding to port 0 lets the kernel pick one, getsockname
  // reads it back into the same structure, and close gives it up. No listen was ever called, so a
  // connection to it is refused.
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
  close(fd);
  const std::string device = "127.0.0.1:" + std::to_string(ntohs(a.sin_port));
  for (const zu::testing::BadInput& bad : zu::testing::MakeBadInputs()) {
    SCOPED_TRACE(bad.what);
    const zu::testing::ToolOutcome r = zu::testing::RunToolWithoutOverride(
        ZU_DEVMODEL_TOOL, {"--device", device, "--model", "M", "--serial", "S", "put", bad.path, "/x"});
    EXPECT_EQ(r.exit, 1);
    // An entry whose says is empty expects the general message, and the others expect their own
    // words after the path. The discovery= line must be missing too, as it would show that the
    // device had been contacted.
    EXPECT_NE(r.err.find(*bad.says ? bad.path + " " + bad.says : bad.path + " is not a readable XML document"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.out.find("discovery="), std::string::npos) << "no request: " << r.out;
  }
  // The arguments are valid here, so the tool gets as far as the discovery walk, its first contact
  // with the device. The message must name both the address and the likely cause.
  const zu::testing::ToolOutcome r = zu::testing::RunTool(
      ZU_DEVMODEL_TOOL, {"--device", device, "--model", "M", "--serial", "S", "get", "ipcap:InternalPrintCap"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_NE(r.err.find("zu-devmodel: the discovery walk at " + device + " failed: 0x"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("(is the device listening there?)"), std::string::npos) << r.err;
}

}  // namespace
