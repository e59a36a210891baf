// zu-settings as a user runs it: writing a record from fields, printing records, exit codes, no partial output.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/base/CodePage.h"
#include "platform/testing/BadInputs.h"
#include "platform/testing/TestRoot.h"

namespace {

// Runs the built zu-settings, mostly through the shell, and checks its exit codes, output files
// and listings. Each test gets its own directory, in which Run collects stdout in the file out and
// stderr in err. Both are overwritten by the next Run, so a test that needs a record later must
// Read it first. Several inputs are made by the tool's own write command and then joined, cut or
// altered.
class ZuSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { m_dir = zu::testing::MakeTempDir("zusettings"); }
  std::string Path(const std::string& name) const { return m_dir + "/" + name; }
  // Runs the tool with stdout and stderr into files; the exit code.
  int Run(const std::string& args, const std::string& input = "") {
    // args goes into the shell line as it is, so callers must put single quotes round paths,
    // spaces and the bars of a recipient.
    std::string line = "'" + zu::testing::BinaryDir() + "/tools/zu-settings/zu-settings' " + args + " > '" +
                       Path("out") + "' 2> '" + Path("err") + "'";
    if (!input.empty()) line += " < '" + input + "'";
    const int rc = std::system(line.c_str());
    // system returns a wait status, not the exit code itself; -1 stands for a run that did not
    // exit normally, which no test expects.
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  }
  static std::string Read(const std::string& path) {
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  static void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  bool Exists(const std::string& name) const {
    struct stat st;
    return stat(Path(name).c_str(), &st) == 0;
  }
  std::string m_dir;
};

TEST_F(ZuSettingsTest, WritesARecordAndPrintsItBack) {
  // The empty part between the two bars is the company, and recipient.status has to follow the
  // recipient it changes.
  ASSERT_EQ(0, Run("write -o '" + Path("job.txt") +
                   "' printer='Fax Queue' job-id=42 current-page=-1 'recipient=Smith, John||555-1234'"
                   " recipient.status=8 recipient.retry-delay=60 'scan=C:\\Scans\\a.bmp' 'scan=C:\\Scans\\b.bmp'"))
      << Read(Path("err"));
  const std::u16string text = zu::LeBytesToUtf16(Read(Path("job.txt")).data(), Read(Path("job.txt")).size());
  EXPECT_EQ(0u, text.find(u"Fax Queue\n")) << "UTF-16LE, printer name first";
  EXPECT_EQ(23 + 13 + 3, std::count(text.begin(), text.end(), u'\n'));

  ASSERT_EQ(0, Run("print '" + Path("job.txt") + "'")) << Read(Path("err"));
  const std::string out = Read(Path("out"));
  for (const char* expected : {"printer: Fax Queue\n", "job-id: 42\n", "current-page: -1\n", "recipients: 1\n",
                               "    name: Smith, John\n", "    company: \n", "    status: 8 (waiting to retry)\n",
                               "scanned files: 2\n", "  C:\\Scans\\b.bmp\n", "cover page files: 0\n"})
    EXPECT_NE(std::string::npos, out.find(expected)) << expected << " in\n" << out;
}

TEST_F(ZuSettingsTest, PrintsEveryRecordOfStdin) {
  ASSERT_EQ(0, Run("write job-id=1"));
  // Kept now because the second write reuses the file out. The two records are then joined with
  // nothing between them.
  const std::string first = Read(Path("out"));
  ASSERT_EQ(0, Run("write job-id=2"));
  Write(Path("two.txt"), first + Read(Path("out")));
  ASSERT_EQ(0, Run("print", Path("two.txt"))) << Read(Path("err"));
  const std::string out = Read(Path("out"));
  EXPECT_NE(std::string::npos, out.find("record 1\n"));
  EXPECT_NE(std::string::npos, out.find("record 2\n"));
  EXPECT_NE(std::string::npos, out.find("job-id: 2\n"));
}

TEST_F(ZuSettingsTest, RefusesBadArgumentsWithoutOutput) {
  // 2147483648 is one more than the largest 32-bit signed number.
  const char* cases[] = {
      "",                                      // no command
      "frobnicate",                            // unknown command
      "write -o OUT colour",                   // not NAME=VALUE
      "write -o OUT nosuchfield=1",            // unknown field
      "write -o OUT job-id=-1",                // unsigned field
      "write -o OUT contrast=2147483648",      // out of range
      "write -o OUT contrast=4x",              // not a number
      "write -o OUT recipient.status=2",       // no recipient yet
      "write -o OUT 'recipient=only|two'",     // not three parts
      "write -o",                              // no output name
      "print a b",                             // two inputs
  };
  for (std::string c : cases) {
    // Puts the quoted path in place of OUT. The search is case-sensitive, so out.txt in the new
    // text is not found again.
    for (size_t at; (at = c.find("OUT")) != std::string::npos;) c.replace(at, 3, "'" + Path("out.txt") + "'");
    EXPECT_EQ(2, Run(c)) << c;
    EXPECT_FALSE(Read(Path("err")).empty()) << c;
    EXPECT_FALSE(Exists("out.txt")) << c;
  }
}

TEST_F(ZuSettingsTest, BadTextsFailToPrint) {
  ASSERT_EQ(0, Run("write printer=P"));
  const std::string good = Read(Path("out"));
  // Two bytes are one UTF-16 unit, so the length stays even and the parser has to find the fault;
  // the x added below makes the length odd, which is refused before parsing.
  Write(Path("cut.txt"), good.substr(0, good.size() - 2));  // the last line feed missing
  Write(Path("odd.txt"), good + "x");
  struct Case {
    const char* name;
    std::string args;
  } cases[] = {
      {"final count line without its line feed", "print '" + Path("cut.txt") + "'"},
      {"odd length", "print '" + Path("odd.txt") + "'"},
      {"missing file", "print '" + Path("missing.txt") + "'"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(1, Run(c.args)) << c.name;
    EXPECT_FALSE(Read(Path("err")).empty()) << c.name;
  }
}

TEST_F(ZuSettingsTest, PrintsAStringWithAZeroCharacterWholeAndEveryLaterRecord) {
  ASSERT_EQ(0, Run("write printer=AXB 'recipient=Smith|Acme|555' 'cover=C:\\Covers\\cX.bmp'"));
  std::string first = Read(Path("out"));
  // A command argument cannot hold a zero character, so X is written in its place and zeroed here:
  // in AXB the bytes 58 00 become 00 00. The length 2 keeps the zero in the search text, and each
  // pass removes an X, so the loop ends.
  for (size_t at; (at = first.find(std::string("X\0", 2))) != std::string::npos;) first.replace(at, 2, std::string(2, '\0'));
  ASSERT_EQ(0, Run("write job-id=2 printer=Second"));
  Write(Path("zero.txt"), first + Read(Path("out")));
  ASSERT_EQ(0, Run("print '" + Path("zero.txt") + "'")) << Read(Path("err"));
  const std::string out = Read(Path("out"));
  // A zero character must not end a string or shift what follows: the B, the .bmp and the second
  // record all have to appear.
  for (const char* expected : {"printer: A\\u0000B\n", "    name: Smith\n", "  C:\\Covers\\c\\u0000.bmp\n",
                               "record 2\n", "printer: Second\n", "job-id: 2\n"})
    EXPECT_NE(std::string::npos, out.find(expected)) << expected << " in\n" << out;
  EXPECT_EQ(std::string::npos, out.find('\0')) << "no raw zero byte in the listing";
}

TEST_F(ZuSettingsTest, RefusesAnEmptyText) {
  Write(Path("empty.txt"), "");
  EXPECT_EQ(1, Run("print '" + Path("empty.txt") + "'"));
  EXPECT_NE(std::string::npos, Read(Path("err")).find("empty")) << Read(Path("err"));
  EXPECT_TRUE(Read(Path("out")).empty());
  // The path is passed as input so that stdin is redirected from the empty file; Run leaves stdin
  // alone when input is empty.
  EXPECT_EQ(1, Run("print", Path("empty.txt"))) << "from stdin";
  EXPECT_FALSE(Read(Path("err")).empty());
}

TEST_F(ZuSettingsTest, PrintRefusesTheBadInputTable) {
  for (const zu::testing::BadInput& bad : zu::testing::MakeBadInputs()) {
    SCOPED_TRACE(bad.what);
    const zu::testing::ToolOutcome r = zu::testing::RunToolWithoutOverride(
        zu::testing::BinaryDir() + "/tools/zu-settings/zu-settings", {"print", bad.path});
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.out, "");
    // An entry without a text in says is expected to fail on Print's odd-length check, whose
    // message does not name the file.
    EXPECT_NE(r.err.find(*bad.says ? bad.path + " " + bad.says : std::string("not UTF-16LE text")), std::string::npos)
        << r.err;
  }
}

}  // namespace
