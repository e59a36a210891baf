// The built zu-reg against the registry calls of this process: both sides see each other's changes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/registry/Registry.h"
#include "platform/testing/BadInputs.h"
#include "platform/testing/RunTool.h"
#include "platform/testing/TestRoot.h"

namespace {

using Outcome = zu::testing::ToolOutcome;
using zu::testing::ReadWholeFile;

// Runs the built zu-reg as a child process and checks its effects against registry calls made in
// the test process, in both directions. ZuReg starts the tool and returns its exit code, stdout
// and stderr; Query reads a value back as raw bytes, so the stored form is compared and not a
// printed one. Further tests send keys through export and import files, links and a pipe, and
// check messages and refused input. Steps within a test build on the registry state left by
// earlier steps.
Outcome ZuReg(std::vector<std::string> args) {
  static const std::string tool = zu::testing::BinaryDir() + "/tools/zu-reg/zu-reg";
  return zu::testing::RunTool(tool, std::move(args));
}

// Gives an empty vector on any failure, which includes data longer than the 256 bytes of buf. type
// is cleared first so that a value left by an earlier call is not taken for a result.
std::vector<BYTE> Query(HKEY root, const char16_t* path, const char16_t* name, DWORD& type) {
  BYTE buf[256];
  DWORD cb = sizeof buf;
  type = 0;
  // RRF_NOEXPAND keeps a REG_EXPAND_SZ text as stored, so %TEMP% comes back as those six
  // characters and not as a directory.
  if (RegGetValueW(root, path, name, RRF_RT_ANY | RRF_NOEXPAND, &type, buf, &cb) != ERROR_SUCCESS) return {};
  return std::vector<BYTE>(buf, buf + cb);
}

TEST(ZuReg, SetInTheToolIsReadByTheRegistryCalls) {
  const char* key = "HKCU\\Software\\Corvo\\Zu\\Logging";
  struct Case {
    const char* what;
    std::vector<std::string> args;
    const char16_t* name;
    DWORD type;
    std::vector<BYTE> data;
  };
  // Numbers are little-endian and strings are UTF-16 with their terminator: fax.log is 7
  // characters plus the zero, 16 bytes. The list a, b has a zero after each item and one more at
  // the end, 10 bytes. 4294967296 is 2 to the 32nd, so its 1 lands in the fifth byte.
  const Case cases[] = {
      {"dword", {"LogCategories", "dword", "0x0f"}, u"LogCategories", REG_DWORD, {0x0f, 0, 0, 0}},
      {"string",
       {"LogFileName", "sz", "fax.log"},
       u"LogFileName",
       REG_SZ,
       {'f', 0, 'a', 0, 'x', 0, '.', 0, 'l', 0, 'o', 0, 'g', 0, 0, 0}},
      {"expand string",
       {"Dir", "expand_sz", "%TEMP%"},
       u"Dir",
       REG_EXPAND_SZ,
       {'%', 0, 'T', 0, 'E', 0, 'M', 0, 'P', 0, '%', 0, 0, 0}},
      {"list of two", {"List", "multi_sz", "a", "b"}, u"List", REG_MULTI_SZ, {'a', 0, 0, 0, 'b', 0, 0, 0, 0, 0}},
      {"qword", {"Big", "qword", "4294967296"}, u"Big", REG_QWORD, {0, 0, 0, 0, 1, 0, 0, 0}},
      {"binary", {"Blob", "binary", "00ff"}, u"Blob", REG_BINARY, {0, 0xff}},
      {"default value", {"", "sz", "d"}, u"", REG_SZ, {'d', 0, 0, 0}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"set", key};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Outcome r = ZuReg(args);
    ASSERT_EQ(r.exit, 0) << c.what << ": " << r.err;
    DWORD type = 0;
    EXPECT_EQ(Query(HKEY_CURRENT_USER, u"Software\\Corvo\\Zu\\Logging", c.name, type), c.data) << c.what;
    EXPECT_EQ(type, c.type) << c.what;
  }
  // A later change by the tool is seen by the next call here.
  ASSERT_EQ(ZuReg({"set", key, "LogCategories", "dword", "1024"}).exit, 0);
  DWORD type = 0;
  // 1024 is 0x400, so the second byte is 4.
  EXPECT_EQ(Query(HKEY_CURRENT_USER, u"Software\\Corvo\\Zu\\Logging", u"LogCategories", type),
            (std::vector<BYTE>{0, 4, 0, 0}));
}

TEST(ZuReg, ChangesHereAreSeenByTheTool) {
  HKEY h = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Seen\\Child", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h,
                            nullptr),
            ERROR_SUCCESS);
  RegCloseKey(h);
  // This handle stays open while the tool runs, so the last checks show what a deletion by another
  // process does to a handle already held.
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Seen", 0, KEY_ALL_ACCESS, &h), ERROR_SUCCESS);
  DWORD v = 42;
  ASSERT_EQ(RegSetValueExW(h, u"Answer", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), ERROR_SUCCESS);
  // The long root name and the lower-case value name must still find Answer.
  Outcome get = ZuReg({"get", "HKEY_LOCAL_MACHINE\\Software\\Seen", "answer"});
  EXPECT_EQ(get.exit, 0) << get.err;
  EXPECT_EQ(get.out, "42\n");
  Outcome list = ZuReg({"list", "HKLM\\Software\\Seen"});
  // list prints data in the notation of the export file, so 42 appears as 0000002a, while get
  // prints it in decimal.
  EXPECT_EQ(list.out, "Child\\\n\"Answer\"=dword:0000002a\n");
  // The tool deletes; this process's handle sees it at once.
  ASSERT_EQ(ZuReg({"delete", "HKLM\\Software\\Seen", "Answer"}).exit, 0);
  // Without type and data pointers the call just tells whether the value exists. The key is still
  // there, hence ERROR_FILE_NOT_FOUND; once the key itself is gone the same call gives
  // ERROR_KEY_DELETED.
  EXPECT_EQ(RegQueryValueExW(h, u"Answer", nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
  ASSERT_EQ(ZuReg({"delete", "HKLM\\Software\\Seen"}).exit, 0);
  EXPECT_EQ(RegQueryValueExW(h, u"Answer", nullptr, nullptr, nullptr, nullptr), ERROR_KEY_DELETED);
  RegCloseKey(h);
}

TEST(ZuReg, ExportAndImportThroughFiles) {
  std::string dir = zu::testing::MakeTempDir("files");
  ASSERT_EQ(ZuReg({"set", "HKCU\\Software\\Moved", "A", "dword", "1"}).exit, 0);
  ASSERT_EQ(ZuReg({"set", "HKCU\\Software\\Moved\\Sub", "B", "multi_sz", "x", "y z"}).exit, 0);
  Outcome exp = ZuReg({"export", "HKCU\\Software\\Moved", dir + "/moved.reg"});
  ASSERT_EQ(exp.exit, 0) << exp.err;
  EXPECT_EQ(ReadWholeFile(dir + "/moved.reg"),
            "ZuRegistry 1\n"
            "\n[HKEY_CURRENT_USER\\Software\\Moved]\n\"A\"=dword:00000001\n"
            "\n[HKEY_CURRENT_USER\\Software\\Moved\\Sub]\n\"B\"=multi:\"x\",\"y z\"\n");
  // The key must be gone before the import, or the last check would pass on the values set at the
  // start.
  ASSERT_EQ(ZuReg({"delete", "HKCU\\Software\\Moved"}).exit, 0);
  HKEY h = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Moved", 0, KEY_READ, &h), ERROR_FILE_NOT_FOUND);
  Outcome imp = ZuReg({"import", dir + "/moved.reg"});
  ASSERT_EQ(imp.exit, 0) << imp.err;
  DWORD type = 0;
  EXPECT_EQ(Query(HKEY_CURRENT_USER, u"Software\\Moved\\Sub", u"B", type),
            (std::vector<BYTE>{'x', 0, 0, 0, 'y', 0, ' ', 0, 'z', 0, 0, 0, 0, 0}));
}

// Export goes where FILE leads: a link stays a link and its target (existing or not yet) gets the text, "-" is
// standard output, a pipe is written as it is; a failed export leaves the old file as it was.
TEST(ZuReg, ExportWritesThroughLinksAndToStandardOutput) {
  namespace fs = std::filesystem;
  const std::string dir = zu::testing::MakeTempDir("export");
  ASSERT_EQ(ZuReg({"set", "HKCU\\Software\\Linked", "A", "dword", "7"}).exit, 0);
  const std::string expected = "ZuRegistry 1\n\n[HKEY_CURRENT_USER\\Software\\Linked]\n\"A\"=dword:00000007\n";

  struct Case {
    const char* what;
    std::string target;   // what the link points at, as written in it
    std::string written;  // the file that must hold the export
  };
  // A relative target is resolved from the directory of the link, so relative.reg must land in dir
  // and not in the tool's working directory.
  const Case cases[] = {
      {"link to an existing file", dir + "/existing.reg", dir + "/existing.reg"},
      {"link to a file not yet there", dir + "/new.reg", dir + "/new.reg"},
      {"relative link", "relative.reg", dir + "/relative.reg"},
  };
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The first case alone starts with a file to replace. The stream is a temporary, so it is
    // closed and its text written before the tool starts.
    if (std::string(c.what) == "link to an existing file") std::ofstream(c.written) << "old";
    const std::string link = dir + "/link" + std::to_string(i++);
    fs::create_symlink(c.target, link);
    Outcome r = ZuReg({"export", "HKCU\\Software\\Linked", link});
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_TRUE(fs::is_symlink(link)) << "the link stays";
    EXPECT_EQ(fs::read_symlink(link).string(), c.target);
    EXPECT_EQ(ReadWholeFile(c.written), expected);
  }

  // A link to a pipe (as /dev/stdout is): the pipe gets the text, nothing replaces it.
  const std::string fifo = dir + "/pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // O_NONBLOCK makes the read below return at once if the tool wrote nothing, where a blocking
  // read would hang the test.
  int reader = open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);  // keeps the pipe open for the writer
  ASSERT_GE(reader, 0);
  fs::create_symlink(fifo, dir + "/to-pipe");
  Outcome piped = ZuReg({"export", "HKCU\\Software\\Linked", dir + "/to-pipe"});
  EXPECT_EQ(piped.exit, 0) << piped.err;
  char buf[4096];
  // The tool has already exited; its text, under 100 bytes, waits in the pipe because reader holds
  // the pipe open.
  ssize_t n = read(reader, buf, sizeof buf);
  close(reader);
  // A failed read gives -1, which becomes an empty string here and fails the comparison; cast
  // directly it would be a huge length.
  EXPECT_EQ(std::string(buf, n > 0 ? static_cast<size_t>(n) : 0), expected);
  EXPECT_TRUE(fs::is_fifo(fifo));

  Outcome out = ZuReg({"export", "HKCU\\Software\\Linked", "-"});
  ASSERT_EQ(out.exit, 0) << out.err;
  EXPECT_EQ(out.out, expected);
  EXPECT_FALSE(fs::exists("-"));

  // A key that is not there: the old file stays whole, nothing is left beside it.
  std::ofstream(dir + "/kept.reg") << "old";
  Outcome missing = ZuReg({"export", "HKCU\\Software\\NotThere", dir + "/kept.reg"});
  EXPECT_EQ(missing.exit, 1);
  EXPECT_EQ(ReadWholeFile(dir + "/kept.reg"), "old");
  size_t files = 0;
  // find gives npos for a name without .tmp, so each leftover adds 1. The exports above used the
  // same directory, so their leftovers would count too.
  for (const auto& e : fs::directory_iterator(dir))
    files += e.path().filename().string().find(".tmp") != std::string::npos;
  EXPECT_EQ(files, 0u) << "no temporary file left";
}

TEST(ZuReg, ExitCodesAndMessages) {
  std::string dir = zu::testing::MakeTempDir("bad");
  {
    // The inner block closes the stream, so the file is complete before the tool reads it. Its
    // first two lines are well formed; the fault is the zz on the third.
    std::ofstream bad(dir + "/bad.reg");
    bad << "ZuRegistry 1\n[HKCU\\Software\\Bad]\n\"V\"=dword:zz\n";
  }
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int exit;
    const char* err;
  };
  // Exit 2 is for a command line of the wrong shape, 1 for a well-shaped one whose command fails.
  // err is a piece of text that must occur somewhere in stderr.
  const Case cases[] = {
      {"no command", {}, 2, "usage"},
      {"unknown command", {"frob", "x"}, 2, "usage"},
      {"get with too many arguments", {"get", "HKCU", "a", "b"}, 2, "usage"},
      {"missing value", {"get", "HKCU\\Software", "Missing"}, 1, "does not exist"},
      {"unknown root", {"list", "HKXX\\Software"}, 1, "unknown root"},
      {"bad number", {"set", "HKCU\\Software\\T", "V", "dword", "many"}, 1, "dword"},
      {"unknown type", {"set", "HKCU\\Software\\T", "V", "text", "x"}, 1, "unknown type"},
      {"malformed import", {"import", dir + "/bad.reg"}, 1, "line 3"},
      {"deleting a root", {"delete", "HKLM"}, 1, "root"},
  };
  for (const auto& c : cases) {
    Outcome r = ZuReg(c.args);
    EXPECT_EQ(r.exit, c.exit) << c.what << ": " << r.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << c.what << ": " << r.err;
    EXPECT_TRUE(r.out.empty()) << c.what;
  }
  HKEY h = nullptr;
  // The section header in bad.reg comes before the faulty line, so an import that applied lines as
  // it read them would have created this key.
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Bad", 0, KEY_READ, &h), ERROR_FILE_NOT_FOUND);
  Outcome help = ZuReg({"--help"});
  EXPECT_EQ(help.exit, 0);
  EXPECT_NE(help.out.find("multi_sz"), std::string::npos);
}

// import FILE from the bad-input table: refused in words, nothing imported.
TEST(ZuReg, ImportRefusesTheBadInputTable) {
  for (const zu::testing::BadInput& bad : zu::testing::MakeBadInputs()) {
    SCOPED_TRACE(bad.what);
    const Outcome r = zu::testing::RunToolWithoutOverride(zu::testing::BinaryDir() + "/tools/zu-reg/zu-reg",
                                                          {"import", bad.path});
    EXPECT_EQ(r.exit, 1);
    // An entry with a text in says must show its path, a space and that text; one without must
    // show its path followed by a colon and a space.
    EXPECT_NE(r.err.find(bad.path + (*bad.says ? std::string(" ") + bad.says : std::string(": "))), std::string::npos)
        << r.err;
  }
}

}  // namespace
