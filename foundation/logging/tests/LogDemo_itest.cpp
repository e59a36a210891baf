// A traced program configured through the registry tool writes its log file as the users of the log read it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <regex>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include "foundation/testing/LogTestSupport.h"
#include "platform/file/FileIo.h"
#include "platform/file/Find.h"
#include "platform/kernel/Kernel.h"

// Runs the demo program as a real child process and checks the log files it leaves behind. A test
// first writes settings with Reg, which starts the registry tool, and then starts the program,
// either to its end through RunProgram or phase by phase through CPhasedDemo. Two named events
// shared with the program hold it between phases, so a test can change a setting or lock the log
// file at a known point. The registry is shared state that outlives a run, so the fixture clears
// the log key before each test.
extern char** environ;

namespace ZuLogging::testing {
namespace {

// Settings of the module Utils in the demo program. A key below it, named after a source file,
// holds settings for that file alone.
const std::u16string kModuleKey = u"HKCU\\Software\\Corvo\\Zu\\Logging\\zu-log-demo.exe\\Utils";

// The argument array points into the strings of args, so args must stay alive until posix_spawn
// returns. posix_spawn does not search PATH, so args[0] has to be a path.
pid_t Start(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawn returns the error number itself instead of setting errno, so 0 is the success
  // value.
  EXPECT_EQ(0, posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ)) << args[0];
  return pid;
}

// Collects the child and returns its exit code, 0 to 255. A failed wait or a death by signal gives
// -1, so comparing with 0 also catches a crash.
int Wait(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int RunProgram(const std::vector<std::string>& args) { return Wait(Start(args)); }

// A failed ASSERT leaves just this function, not the test that called it; the test goes on with
// the value unset and the failure recorded.
void Reg(const std::u16string& key, const std::string& value, const std::string& type, const std::string& data) {
  ASSERT_EQ(0, RunProgram({ZU_REG_TOOL, "set", zu::ToUtf8(key), value, type, data})) << value;
}

// Matches the text anywhere in a line, which lets the checks skip the time and thread prefix. A
// line holding the text twice still counts once.
size_t Count(const std::vector<std::string>& lines, const std::string& text) {
  size_t n = 0;
  for (const std::string& line : lines) n += line.find(text) != std::string::npos;
  return n;
}

// The program in phases, with the test's action between two of them.
class CPhasedDemo {
 public:
  // Both events are auto-reset and start unsignalled, so one signal releases one wait. They exist
  // before the program starts, because members are initialised in the order of their declaration
  // and m_pid comes last.
  explicit CPhasedDemo(int phases)
      : m_ready(u"zu-log-demo-ready"), m_go(u"zu-log-demo-go"),
        m_hReady(CreateEventW(nullptr, FALSE, FALSE, m_ready.c_str())),
        m_hGo(CreateEventW(nullptr, FALSE, FALSE, m_go.c_str())),
        m_pid(Start({ZU_LOG_DEMO, std::to_string(phases), zu::ToUtf8(m_ready), zu::ToUtf8(m_go)})) {}
  // A test that stops early leaves no program waiting for its go.
  ~CPhasedDemo() {
    // Finish leaves 0 here. Without this test kill would get pid 0, which signals the whole
    // process group, the test itself included.
    if (m_pid > 0) {
      kill(m_pid, SIGKILL);
      Wait(m_pid);
    }
    CloseHandle(m_hReady);
    CloseHandle(m_hGo);
  }
  // Gives up after 60 seconds and returns false. A successful wait resets the event, so the next
  // call waits for the end of the next phase.
  bool WaitReady() { return WaitForSingleObject(m_hReady, 60000) == WAIT_OBJECT_0; }
  void Go() { SetEvent(m_hGo); }
  // Clears the pid once the child is collected, so that the destructor does not signal a process
  // number that may belong to another process by then.
  int Finish() {
    int rc = Wait(m_pid);
    m_pid = 0;
    return rc;
  }

 private:
  // Keep this order of declaration: the events are made from the names, and starting the program
  // needs both.
  std::u16string m_ready, m_go;
  HANDLE m_hReady, m_hGo;
  pid_t m_pid;
};

class LogDemoTest : public ::testing::Test {
 protected:
  void SetUp() override { ClearLogKey(); }
  TestFolder folder;
};

// Reads the whole log of a two-phase run twice over: line by line against a pattern, with a stack
// that pairs entries with exits, and then by counting known texts.
TEST_F(LogDemoTest, LogFileHasTheLineFormatAndPairsEntryWithExit) {
  Reg(kModuleKey, "LogCategories", "dword", "0x7E000FFF");
  Reg(kModuleKey, "LogInfoDetailLevel", "dword", "1");
  Reg(kModuleKey, "LogOptions", "dword", "0x3F600000");
  Reg(kModuleKey, "LogFileName", "sz", zu::ToUtf8(folder.Windows(u"demo.log")));
  ASSERT_EQ(0, RunProgram({ZU_LOG_DEMO, "2"}));

  std::string bytes = ReadBytes(folder.Linux("demo.log"));
  ASSERT_GE(bytes.size(), 4u);
  EXPECT_FALSE(bytes[0] == '\xFF' && bytes[1] == '\xFE') << "no byte-order mark";
  // The length 4 is given because the literal contains zero bytes; without it the string would end
  // after the first character.
  EXPECT_EQ(std::string("\r\0\n\0", 4), bytes.substr(bytes.size() - 4)) << "CRLF at the end";
  std::vector<std::string> lines = ReadLines(folder.Linux("demo.log"));

  // Group 1 is the time and process prefix, group 2 the source line number or six blanks, group 3
  // the run of tags, group 4 the indentation and group 5 the text. In "(->) (IP)
  // CDemo::OpenThing" the tags are "(->) (IP) " and the indentation is two blanks.
  const std::regex prefix(R"((\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} \d{10} \(\d{6,} ms\) \[\d+\] \{tid: 0x[0-9A-F]{4,}\} )"
                          R"((\d{4}: |      ))((?:\([A-Z#*+\->0-9<]{2}\) )*)( *)(.*))");
  // Stack of functions entered but not yet left, with indentation and name. An exit must match the
  // top in both, and the stack must be empty at the end.
  std::vector<std::pair<size_t, std::string>> open;
  size_t header = 0, entries = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[i], m, prefix)) << "line " << i << ": " << lines[i];
    std::string line = m[2], tags = m[3], indent = m[4], text = m[5];
    if (tags == "(++) ") ++header;
    // Searched for rather than compared, since an entry can carry a second tag such as (IP).
    if (tags.find("(->) ") != std::string::npos) {
      EXPECT_NE("      ", line) << lines[i];
      // Cuts the parameters off: "CDemo::OpenThing, pszName = fax.tif" gives "CDemo::OpenThing".
      // Without a comma find returns npos and the whole text is the name.
      std::string name = text.substr(0, text.find(','));
      open.emplace_back(indent.size(), name);
      ++entries;
    } else if (tags == "(<-) ") {
      EXPECT_EQ("      ", line) << "exit lines show line 0: " << lines[i];
      ASSERT_FALSE(open.empty()) << lines[i];
      EXPECT_EQ(open.back().first, indent.size()) << lines[i];
      EXPECT_EQ(0u, text.rfind(open.back().second + " (Dur: ", 0)) << lines[i];
      EXPECT_TRUE(std::regex_match(text, std::regex(R"(.* \(Dur: \d+ us\) )"))) << lines[i];
      open.pop_back();
    }
  }
  EXPECT_TRUE(open.empty());
  EXPECT_EQ(6u, header) << "one header block";
  // Four entries in each of the two phases, plus the constructor and the destructor of the static
  // object.
  EXPECT_EQ(8u + 2, entries);
  EXPECT_EQ(1u, Count(lines, "(++)     File Version: 1.0.0.0"));
  EXPECT_EQ(1u, Count(lines, "(++)    Log File Name: <" + zu::ToUtf8(folder.Windows(u"demo.log")) + ">"));
  EXPECT_EQ(2u, Count(lines, "(->) (IP)   CDemo::OpenThing, pszName = fax.tif"));
  EXPECT_EQ(2u, Count(lines, "(**)   [Err: 0x00000005] Access is denied."));
  EXPECT_EQ(2u, Count(lines, "    Return: FALSE"));
  EXPECT_EQ(2u, Count(lines, "(**)   [Err: 0x00000001] Incorrect function."));
  EXPECT_EQ(2u, Count(lines, "(##)   an error: 0x83E80001"));
  EXPECT_EQ(2u, Count(lines, "(WN)   a warning"));
  EXPECT_EQ(1u, Count(lines, "(I1)   phase 2 starts"));
  // Static objects trace before main and after it while the module lives; one left after it traces nothing.
  EXPECT_EQ(1u, Count(lines, "(I0)   traced from a static constructor"));
  EXPECT_EQ(1u, Count(lines, "(->) CStaticUser::~CStaticUser"));
  EXPECT_EQ(1u, Count(lines, "(I0)   traced from a static destructor"));
}

// The worker's key is written in capitals and its categories change while the program waits
// between its two phases.
TEST_F(LogDemoTest, SourceFileKeyInAnyCaseHasItsOwnFileAndIsReadAgain) {
  const std::u16string workerKey = kModuleKey + u"\\DEMOWORKER.CPP";
  Reg(kModuleKey, "LogCategories", "dword", "0x00000C00");
  Reg(kModuleKey, "LogFileName", "sz", zu::ToUtf8(folder.Windows(u"demo.log")));
  Reg(workerKey, "LogCategories", "dword", "0x00000410");
  Reg(workerKey, "LogFileName", "sz", zu::ToUtf8(folder.Windows(u"worker.log")));
  CPhasedDemo demo(2);
  ASSERT_TRUE(demo.WaitReady());
  // Written after the ready signal and before the go, so phase 1 runs with the old value and phase
  // 2 with the new one.
  Reg(workerKey, "LogCategories", "dword", "0x00000810");
  demo.Go();
  ASSERT_EQ(0, demo.Finish());
  // 0x410 lets the entry and the information line through, 0x810 the information line and the
  // exit. So phase 1 shows no exit and phase 2 no entry.
  EXPECT_EQ((std::vector<std::string>{"(->) CWorker::Work", "(I0) working in phase 1", "(I0) working in phase 2",
                                      "(<-) CWorker::Work"}),
            ReadLines(folder.Linux("worker.log")));
  std::vector<std::string> demoLines = ReadLines(folder.Linux("demo.log"));
  EXPECT_EQ(0u, Count(demoLines, "CWorker")) << Join(demoLines);
  EXPECT_EQ(2u, Count(demoLines, "(->) CDemo::Run"));
}

TEST_F(LogDemoTest, SizeLimitAndFileOptions) {
  struct Case {
    const char* name;
    std::string options;
    std::u16string pattern;
    bool rollOver;
    bool limited;
  };
  // The unique names start with the first three letters of demo.log and end in .tmp, hence the
  // pattern dem*.tmp.
  const Case cases[] = {
      {"limit 2 KB", "0x00000002", u"demo.log", false, true},
      {"unique name", "0x00020000", u"dem*.tmp", false, false},
      {"roll-over at 2 KB", "0x00030002", u"dem*.tmp", true, true},
  };
  // Kept as UTF-16 bytes because it is compared with the raw end of the file, where no line end
  // follows it.
  const std::string limit =
      zu::Utf16ToLeBytes(u"*** FILE SIZE LIMIT REACHED, LOGGING DISABLED FOR Utils MODULE ***");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Values of the case before would otherwise stay in the registry and mix with this one.
    ClearLogKey();
    TestFolder caseFolder;
    Reg(kModuleKey, "LogCategories", "dword", "0x40001FFF");
    Reg(kModuleKey, "LogOptions", "dword", c.options);
    Reg(kModuleKey, "LogFileName", "sz", zu::ToUtf8(caseFolder.Windows(u"demo.log")));
    ASSERT_EQ(0, RunProgram({ZU_LOG_DEMO, "4"}));
    std::vector<std::u16string> names = FilesIn(caseFolder.windowsDir, c.pattern);
    ASSERT_EQ(names.size(), FilesIn(caseFolder.windowsDir, u"*").size()) << "no other file";
    if (c.rollOver) {
      ASSERT_GE(names.size(), 2u);
    } else {
      ASSERT_EQ(1u, names.size());
    }
    size_t withLimit = 0;
    for (const std::u16string& name : names) {
      SCOPED_TRACE(zu::ToUtf8(name));
      std::string bytes = ReadBytes(caseFolder.Linux(zu::ToUtf8(name)));
      EXPECT_EQ(6u, Count(ReadLines(caseFolder.Linux(zu::ToUtf8(name))), "(++) "));
      // The size is tested first, since the unsigned subtraction would wrap for a file shorter
      // than the text.
      bool ends = bytes.size() >= limit.size() && bytes.compare(bytes.size() - limit.size(), limit.size(), limit) == 0;
      if (ends) {
        ++withLimit;
        // With roll-over the limit counts from the end of the header.
        size_t base = c.rollOver ? LinesEnd(bytes, 6) : 0;
        ASSERT_NE(std::string::npos, base);
        // The text has 66 characters, 132 bytes. Without roll-over a limited file is therefore
        // 2180 to 2579 bytes long: the line that crosses 2048 may overshoot by less than 400
        // bytes.
        EXPECT_GE(bytes.size(), base + 2048u + limit.size());
        EXPECT_LT(bytes.size(), base + 2048u + limit.size() + 400) << "the limit follows the line that reached it";
      }
    }
    if (c.limited) {
      // Only the newest file of a roll-over may still be below the limit.
      EXPECT_GE(withLimit, std::max<size_t>(1, names.size() - 1));
    } else {
      EXPECT_EQ(0u, withLimit);
    }
  }
}

// A header longer than the limit (the command line of a job is the whole job text): every line of the run is
// in exactly one of the roll-over files, each behind its own header.
TEST_F(LogDemoTest, RollOverWithAHeaderLongerThanTheLimitKeepsEveryLine) {
  const std::string limit = zu::ToUtf8(u"*** FILE SIZE LIMIT REACHED, LOGGING DISABLED FOR Utils MODULE ***");
  // Ends up in the command line of the header, 6000 bytes in UTF-16 against a limit of 1 KB.
  const std::string padding(3000, 'x');
  // The lines of the run, without the header: once in one file without a limit, then in the roll-over files.
  auto run = [&](const std::string& options, size_t& files) {
    ClearLogKey();
    TestFolder caseFolder;
    Reg(kModuleKey, "LogCategories", "dword", "0x40001FFF");
    Reg(kModuleKey, "LogOptions", "dword", options);
    Reg(kModuleKey, "LogFileName", "sz", zu::ToUtf8(caseFolder.Windows(u"demo.log")));
    // EXPECT is used throughout this lambda because ASSERT returns without a value and the lambda
    // returns the lines.
    EXPECT_EQ(0, RunProgram({ZU_LOG_DEMO, "4", padding}));
    std::vector<std::string> all;
    std::vector<std::u16string> names = FilesIn(caseFolder.windowsDir, u"dem*.tmp");
    files = names.size();
    for (const std::u16string& name : names) {
      SCOPED_TRACE(zu::ToUtf8(name));
      std::vector<std::string> lines = ReadLines(caseFolder.Linux(zu::ToUtf8(name)));
      EXPECT_GT(lines.size(), 6u) << "a file holds more than its header";
      for (size_t i = 0; i < lines.size(); ++i) {
        if (i < 6) {
          EXPECT_EQ(0u, lines[i].rfind("(++) ", 0)) << "the file starts with its header: " << lines[i];
          continue;
        }
        EXPECT_NE(0u, lines[i].rfind("(++) ", 0)) << "one header a file";
        // Left out of the result, as the run without a limit has no such line to compare with.
        if (lines[i] == limit) {
          EXPECT_EQ(lines.size() - 1, i) << "the limit text ends the file";
          continue;
        }
        all.push_back(lines[i]);
      }
    }
    EXPECT_EQ(1u, Count(ReadLines(caseFolder.Linux(zu::ToUtf8(names.at(0)))), padding)) << "the command line";
    // Files come in the order of their names, not of their making, so both runs are sorted before
    // they are compared. This also needs options that keep times and thread numbers out of the
    // lines.
    std::sort(all.begin(), all.end());
    return all;
  };
  size_t unlimitedFiles = 0, files = 0;
  std::vector<std::string> expected = run("0x00030000", unlimitedFiles);
  std::vector<std::string> got = run("0x00030001", files);
  ASSERT_EQ(1u, unlimitedFiles);
  // Keeps two nearly empty runs from passing as equal.
  ASSERT_GE(expected.size(), 40u);
  EXPECT_EQ(expected, got);
  // Each file holds at least 1 KB of lines but the last; lines are below 200 bytes.
  EXPECT_GE(files, 3u);
  EXPECT_LE(files, expected.size());
  std::printf("%zu lines in %zu files\n", got.size(), files);
}

TEST_F(LogDemoTest, FileHeldByAnotherProcessGetsItsLinesLater) {
  Reg(kModuleKey, "LogCategories", "dword", "0x00000C00");
  Reg(kModuleKey, "LogFileName", "sz", zu::ToUtf8(folder.Windows(u"demo.log")));
  CPhasedDemo demo(3);
  ASSERT_TRUE(demo.WaitReady());
  // Share mode 0 asks for the file exclusively. The open succeeds only if the program has closed
  // the log after phase 1, and it then keeps the program out during phase 2.
  HANDLE holder = CreateFileW(folder.Windows(u"demo.log").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, holder);
  demo.Go();
  // This second signal comes after phase 2, so its lines have met the held file before the handle
  // is closed.
  ASSERT_TRUE(demo.WaitReady());
  CloseHandle(holder);
  demo.Go();
  ASSERT_EQ(0, demo.Finish());
  std::vector<std::string> lines = ReadLines(folder.Linux("demo.log"));
  // The static object's two lines, ten lines a phase (four entries, four exits, two error texts) with phase 2
  // waiting in the queue, and the static object's two lines at exit.
  ASSERT_EQ(2 + 3u * 10 + 2 + 2, lines.size()) << Join(lines);
  EXPECT_EQ("(->) CStaticUser::CStaticUser", lines[0]);
  EXPECT_EQ("(->) CDemo::Run, nPhase = 1", lines[2]);
  EXPECT_EQ("--- Queued Lines Start ---", lines[12]);
  EXPECT_EQ("(->) CDemo::Run, nPhase = 2", lines[13]);
  EXPECT_EQ("(<-) CDemo::Run", lines[22]);
  EXPECT_EQ("--- Queued Lines End ---", lines[23]);
  EXPECT_EQ("(->) CDemo::Run, nPhase = 3", lines[24]);
  EXPECT_EQ("(<-) CStaticUser::~CStaticUser", lines[35]);
}

}  // namespace
}  // namespace ZuLogging::testing
