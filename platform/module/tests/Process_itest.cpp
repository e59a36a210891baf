/*
 * Starts a real helper program through CreateProcessW and checks what the process, wait, exit-code
 * and terminate calls report about it. A case sets ZU_CHILD_* variables, calls Start, then Finish
 * to wait for the exit and close the handles, and last Read to parse the report the child wrote.
 * That order matters: the report is known to be complete only once the child has ended. Cases
 * about processes started outside the layer use posix_spawn and waitpid instead. The variables and
 * the current folder belong to the whole test process, so the fixture restores them after each
 * case.
 */
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/base/Utf.h"
#include "platform/file/PathMap.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/Wait.h"
#include "platform/module/CommandLine.h"
#include "platform/module/Process.h"
#include "platform/module/PsApi.h"
#include "platform/module/StandIn.h"
#include "platform/testing/TestRoot.h"

namespace fs = std::filesystem;

extern char** environ;

namespace {

// Resolved from the running test binary rather than the current folder, which one case changes
// before the child would be looked up again.
std::string ChildPath() {
  return (fs::read_symlink("/proc/self/exe").parent_path() / "zu-module-child").string();
}
// The file on disk has no extension, so each start with this path also checks that
// "zu-module-child.exe" is mapped back to "zu-module-child".
std::u16string ChildWindowsPath() {
  return zu::ToWindowsPath(ChildPath()) + u".exe";
}

// One field per line of the child's report, in the order the child prints them; Read depends on
// that order.
struct Report {
  std::string commandLine, cwd, var, passedVariable, argv, root;
};

// Runs the child with the variables the case sets (ZU_CHILD_*), each case with its own report file.
class ProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = zu::testing::MakeTempDir("proc");
    m_out = m_dir + "/report.txt";
    setenv("ZU_CHILD_OUT", m_out.c_str(), 1);
    m_cwd = fs::current_path().string();
  }
  // A leftover mode would change the next case: with "pause" still set, a child that is expected
  // to exit would wait for a signal and Finish would block.
  void TearDown() override {
    for (const char* v : {"ZU_CHILD_OUT", "ZU_CHILD_MODE", "ZU_CHILD_EXIT", "ZU_CHILD_VAR", "ZU_CHILD_SLEEP_MS"})
      unsetenv(v);
    fs::current_path(m_cwd);
  }

  // CreateProcessW with everything else at its default; the handles land in m_pi.
  BOOL Start(LPCWSTR app, std::u16string line, DWORD flags = 0, LPVOID env = nullptr, LPCWSTR cwd = nullptr) {
    STARTUPINFOW si{};
    si.cb = sizeof si;
    // Cleared before each start so that a failed call can be checked for leaving hProcess null,
    // with no handle left from an earlier child.
    m_pi = {};
    // An empty line becomes a null pointer, which makes the application name stand alone. The line
    // is taken by value because CreateProcessW wants a writable buffer.
    return CreateProcessW(app, line.empty() ? nullptr : line.data(), nullptr, nullptr, FALSE, flags, env, cwd, &si,
                          &m_pi);
  }
  // Call it once for each successful Start: it closes both handles, and the next Start overwrites
  // them. The initial code matches no expected exit code, so a query that fills in nothing is
  // noticed.
  DWORD Finish() {
    EXPECT_EQ(WaitForSingleObject(m_pi.hProcess, INFINITE), WAIT_OBJECT_0);
    DWORD code = 0xdeadbeef;
    EXPECT_TRUE(GetExitCodeProcess(m_pi.hProcess, &code));
    EXPECT_TRUE(CloseHandle(m_pi.hProcess));
    EXPECT_TRUE(CloseHandle(m_pi.hThread));
    return code;
  }
  // A missing report gives empty fields, not an error, so a comparison with a non-empty text
  // fails.
  Report Read() {
    Report r;
    std::ifstream in(m_out);
    std::getline(in, r.commandLine);
    std::getline(in, r.cwd);
    std::getline(in, r.var);
    std::getline(in, r.passedVariable);
    std::getline(in, r.argv);
    std::getline(in, r.root);
    return r;
  }

  std::string m_dir, m_out, m_cwd;
  PROCESS_INFORMATION m_pi{};
};

TEST_F(ProcessTest, ExitCodeThroughWaitAndHandles) {
  setenv("ZU_CHILD_EXIT", "7", 1);
  ASSERT_TRUE(Start(nullptr, u"\"" + ChildWindowsPath() + u"\" a b")) << GetLastError();
  EXPECT_NE(m_pi.hProcess, nullptr);
  EXPECT_NE(m_pi.hThread, nullptr);
  EXPECT_EQ(GetProcessId(m_pi.hProcess), m_pi.dwProcessId);
  // The main thread's handle must be signalled by the end of the process too, and waiting on it
  // must not use up the exit code that Finish reads afterwards.
  EXPECT_EQ(WaitForSingleObject(m_pi.hThread, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(Finish(), 7u);
  EXPECT_EQ(Read().root, zu::testing::Root());
}

TEST_F(ProcessTest, ChildSeesItsExactCommandLine) {
  // Covers runs of blanks, backslashes before a quote, doubled quotes, an empty argument, a tab, a
  // character outside the basic plane and a line of more than 20000 characters. None holds a line
  // break or "|", which would upset the report's format.
  const std::u16string tails[] = {
      u"a b",
      u"  \"a b\"   c  ",
      u"a\\\\\"b c\" d\\",
      u"\"a\"\"b c\" x \"\" y",
      u"C:\\x\\DovecastStatus.dll,RunDLLEntry <Job name=\"a b\" v='1'>\tt</Job>",
      u"\u00e9 \u20ac \U0001D11E",
      std::u16string(20000, u'x') + u" end",
  };
  for (const auto& tail : tails) {
    std::u16string line = u"\"" + ChildWindowsPath() + u"\" " + tail;
    ASSERT_TRUE(Start(nullptr, line)) << GetLastError();
    EXPECT_EQ(Finish(), 0u);
    Report r = Read();
    EXPECT_EQ(r.commandLine, zu::ToUtf8(line)) << zu::ToUtf8(tail).substr(0, 80);
    std::string argv;
    // The expected arguments come from the layer's own splitter, so this proves that the child's
    // argv agrees with it, not that the splitter itself is right. The separator test works because
    // the first argument, the program path, is never empty.
    for (const auto& a : zu::SplitCommandLine(line, zu::SplitRules::Runtime))
      argv += (argv.empty() ? "" : "|") + zu::ToUtf8(a);
    EXPECT_EQ(r.argv, argv) << zu::ToUtf8(tail).substr(0, 80);
    // The variable that carries the command line must be gone by the time the child reports, or
    // programs the child starts would inherit a line that is not theirs.
    EXPECT_EQ(r.passedVariable, "absent");
  }
}

TEST_F(ProcessTest, ApplicationNameAloneIsTheCommandLine) {
  std::u16string app = ChildWindowsPath();
  ASSERT_TRUE(Start(app.c_str(), u"")) << GetLastError();
  EXPECT_EQ(Finish(), 0u);
  EXPECT_EQ(Read().commandLine, zu::ToUtf8(app));
}

TEST_F(ProcessTest, RunningThenTerminated) {
  // The child sits in pause() and cannot end by itself, so the checks for a running process below
  // do not race with its exit.
  setenv("ZU_CHILD_MODE", "pause", 1);
  ASSERT_TRUE(Start(nullptr, u"\"" + ChildWindowsPath() + u"\""));
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(m_pi.hProcess, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  EXPECT_EQ(WaitForSingleObject(m_pi.hProcess, 0), WAIT_TIMEOUT);
  EXPECT_TRUE(TerminateProcess(m_pi.hProcess, 42));
  // The first termination may or may not have finished by now: success and ERROR_ACCESS_DENIED are
  // both right here. After the wait below only the refusal is.
  EXPECT_TRUE(TerminateProcess(m_pi.hProcess, 43) || GetLastError() == ERROR_ACCESS_DENIED);
  EXPECT_EQ(WaitForSingleObject(m_pi.hProcess, INFINITE), WAIT_OBJECT_0);
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(TerminateProcess(m_pi.hProcess, 44));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  // The first code stays: 42, not the 43 or 44 of the later calls.
  EXPECT_EQ(Finish(), 42u);
}

TEST_F(ProcessTest, FatalSignalGivesTheWindowsCode) {
  setenv("ZU_CHILD_MODE", "abort", 1);
  ASSERT_TRUE(Start(nullptr, u"\"" + ChildWindowsPath() + u"\""));
  // The child ends by SIGABRT, which must appear as 3, the exit code abort() gives a Windows
  // program.
  EXPECT_EQ(Finish(), 3u);
}

// Under the virtual clock a wait on a running child must not jump to its time-out: the exit comes from outside.
TEST_F(ProcessTest, VirtualClockWaitsForARunningChild) {
  zu::VirtualClock clock;
  setenv("ZU_CHILD_MODE", "sleep", 1);
  setenv("ZU_CHILD_SLEEP_MS", "300", 1);
  setenv("ZU_CHILD_EXIT", "5", 1);
  ASSERT_TRUE(Start(nullptr, u"\"" + ChildWindowsPath() + u"\""));
  // The child sleeps 300 ms of real time against a limit of 10000. A clock that jumped to the
  // limit would return WAIT_TIMEOUT while the child still ran.
  EXPECT_EQ(WaitForSingleObject(m_pi.hProcess, 10000), WAIT_OBJECT_0);
  EXPECT_EQ(Finish(), 5u);
}

TEST_F(ProcessTest, FolderAndEnvironmentBlock) {
  std::string folder = zu::testing::Root() + "/c/Work Dir";
  fs::create_directories(folder);
  // Each entry ends with a zero and one more zero ends the block. The zeros are appended as
  // characters because a literal would be cut at the first one. ZU_CHILD_OUT is repeated here so
  // that the child finds its report file, and the "=C:" entry has the form Windows uses for a
  // drive's current folder.
  std::u16string block = u"ZU_CHILD_OUT=" + zu::ToUtf16(m_out) + u'\0' + u"ZU_CHILD_VAR=h\u00e9llo w\u00f6rld" +
                         u'\0' + u"=C:=C:\\Work" + u'\0' + u'\0';
  ASSERT_TRUE(Start(nullptr, u"\"" + ChildWindowsPath() + u"\"", CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW,
                    block.data(), u"C:\\Work Dir"))
      << GetLastError();
  EXPECT_EQ(Finish(), 0u);
  Report r = Read();
  EXPECT_EQ(r.cwd, folder);
  EXPECT_EQ(r.var, "h\u00e9llo w\u00f6rld");
  EXPECT_EQ(r.root, zu::testing::Root()) << "the block had no ZU_ROOT: the parent's is kept";

  // Without CREATE_UNICODE_ENVIRONMENT the same kind of block is read as narrow characters.
  std::string ansi = "ZU_CHILD_OUT=" + m_out + '\0' + "ZU_CHILD_VAR=narrow" + '\0' + '\0';
  ASSERT_TRUE(Start(nullptr, u"\"" + ChildWindowsPath() + u"\"", 0, ansi.data()));
  EXPECT_EQ(Finish(), 0u);
  EXPECT_EQ(Read().var, "narrow");
}

TEST_F(ProcessTest, StartFailures) {
  fs::create_directories(m_dir + "/folder");
  std::ofstream(m_dir + "/plain") << "not a program";
  std::u16string dir = zu::ToWindowsPath(m_dir);
  std::u16string child = u"\"" + ChildWindowsPath() + u"\"";
  // The paths ending in "plain.exe" and "folder" exist but cannot be run, hence access denied and
  // not file not found. In the "too long" case the filler alone has 32767 characters, so the
  // program and the blank push the line over the limit.
  struct Case {
    const char* what;
    std::u16string line;
    DWORD flags;
    LPCWSTR cwd;
    DWORD err;
  } cases[] = {
      {"no such program", u"NoSuchProgram.exe x", 0, nullptr, ERROR_FILE_NOT_FOUND},
      {"no such path", u"C:\\nowhere\\x.exe", 0, nullptr, ERROR_FILE_NOT_FOUND},
      {"a folder", u"\"" + dir + u"\\folder\"", 0, nullptr, ERROR_ACCESS_DENIED},
      {"not executable", u"\"" + dir + u"\\plain.exe\"", 0, nullptr, ERROR_ACCESS_DENIED},
      {"suspended", child, CREATE_SUSPENDED, nullptr, ERROR_CALL_NOT_IMPLEMENTED},
      {"no such folder", child, 0, u"C:\\does\\not\\exist", ERROR_DIRECTORY},
      {"too long", child + u" " + std::u16string(32767, u'x'), 0, nullptr, ERROR_INVALID_PARAMETER},
      {"empty", u"\"\"", 0, nullptr, ERROR_FILE_NOT_FOUND},
  };
  for (auto& c : cases) {
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(Start(nullptr, c.line, c.flags, nullptr, c.cwd)) << c.what;
    EXPECT_EQ(GetLastError(), c.err) << c.what;
    EXPECT_EQ(m_pi.hProcess, nullptr) << c.what;
  }
  // Start always passes its own structures and so cannot produce these null arguments; the two
  // calls go to CreateProcessW directly.
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(CreateProcessW(nullptr, nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &m_pi));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  std::u16string line = child;
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(fs::exists(m_out)) << "no case may have started the child";
}

TEST_F(ProcessTest, BareProgramNameIsLookedForBesideTheExecutableOnly) {
  ASSERT_TRUE(Start(nullptr, u"zu-module-child.exe x")) << GetLastError();
  EXPECT_EQ(Finish(), 0u);
  EXPECT_EQ(Read().commandLine, "zu-module-child.exe x");

  // The copy keeps its execute permission, so the failure below can only come from the search: the
  // current folder is not looked in.
  fs::copy_file(ChildPath(), m_dir + "/copied-child");
  fs::current_path(m_dir);
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(Start(nullptr, u"copied-child.exe"));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(ProcessTest, StandInPlaysAWindowsProgram) {
  zu::RegisterStandIn(u"RunDLL32.exe", ChildPath());
  std::u16string line = u"RunDLL32.exe C:\\Program Files\\X\\DovecastStatus.dll,RunDLLEntry <Job/>";
  ASSERT_TRUE(Start(nullptr, line)) << GetLastError();
  EXPECT_EQ(Finish(), 0u);
  EXPECT_EQ(Read().commandLine, zu::ToUtf8(line));
  ASSERT_TRUE(Start(u"C:\\Windows\\System32\\rundll32.exe", u"rundll32 y")) << GetLastError();
  EXPECT_EQ(Finish(), 0u);
  EXPECT_EQ(Read().commandLine, "rundll32 y");
  // An empty path removes the registration, which would otherwise last for the rest of the test
  // process.
  zu::RegisterStandIn(u"RunDLL32.exe", "");
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(Start(nullptr, line));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(ProcessTest, OpenProcessOfAChildSharesItsEnd) {
  setenv("ZU_CHILD_MODE", "pause", 1);
  ASSERT_TRUE(Start(nullptr, u"\"" + ChildWindowsPath() + u"\""));
  HANDLE opened = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, m_pi.dwProcessId);
  ASSERT_NE(opened, nullptr) << GetLastError();
  EXPECT_EQ(GetProcessId(opened), m_pi.dwProcessId);
  WCHAR name[MAX_PATH];
  ASSERT_GT(GetModuleFileNameExW(opened, nullptr, name, MAX_PATH), 0u);
  EXPECT_EQ(std::u16string(name), ChildWindowsPath());
  ASSERT_GT(GetModuleBaseNameW(opened, nullptr, name, MAX_PATH), 0u);
  EXPECT_EQ(std::u16string(name), u"zu-module-child.exe");
  HMODULE module = nullptr;
  DWORD needed = 0;
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(EnumProcessModules(opened, &module, sizeof module, &needed));
  EXPECT_EQ(GetLastError(), ERROR_CALL_NOT_IMPLEMENTED);

  // Room for 65536 ids keeps the list from being cut short; needed comes back in bytes, so it is
  // divided by the size of one id.
  std::vector<DWORD> pids(65536);
  ASSERT_TRUE(EnumProcesses(pids.data(), static_cast<DWORD>(pids.size() * sizeof(DWORD)), &needed));
  pids.resize(needed / sizeof(DWORD));
  EXPECT_NE(std::find(pids.begin(), pids.end(), m_pi.dwProcessId), pids.end());
  EXPECT_NE(std::find(pids.begin(), pids.end(), static_cast<DWORD>(getpid())), pids.end());

  // Ended through one handle and observed through the other: both must report 9, and closing the
  // opened one must leave the original usable for Finish.
  EXPECT_TRUE(TerminateProcess(m_pi.hProcess, 9));
  EXPECT_EQ(WaitForSingleObject(opened, INFINITE), WAIT_OBJECT_0);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(opened, &code));
  EXPECT_EQ(code, 9u);
  EXPECT_TRUE(CloseHandle(opened));
  EXPECT_EQ(Finish(), 9u);
}

TEST_F(ProcessTest, OpenProcessOfOthers) {
  HANDLE self = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, static_cast<DWORD>(getpid()));
  ASSERT_NE(self, nullptr);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(self, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  EXPECT_EQ(WaitForSingleObject(self, 0), WAIT_TIMEOUT);
  EXPECT_TRUE(CloseHandle(self));
  EXPECT_TRUE(GetExitCodeProcess(GetCurrentProcess(), &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  EXPECT_EQ(GetProcessId(GetCurrentProcess()), static_cast<DWORD>(getpid()));

  // A process this one did not start: followed until it ends.
  pid_t pid = 0;
  char* argv[] = {const_cast<char*>("sleep"), const_cast<char*>("30"), nullptr};
  ASSERT_EQ(posix_spawn(&pid, "/bin/sleep", nullptr, nullptr, argv, environ), 0);
  HANDLE other = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, static_cast<DWORD>(pid));
  ASSERT_NE(other, nullptr) << GetLastError();
  EXPECT_EQ(WaitForSingleObject(other, 0), WAIT_TIMEOUT);
  EXPECT_TRUE(TerminateProcess(other, 1));
  // This process is the parent and started the program without the layer, so it must collect it
  // here; until then the killed program remains as a zombie.
  waitpid(pid, nullptr, 0);
  EXPECT_EQ(WaitForSingleObject(other, INFINITE), WAIT_OBJECT_0);
  EXPECT_TRUE(CloseHandle(other));

  // No process can have these ids. Taken as a signed pid, the last is -1, which like 0 means a
  // group of processes to kill().
  for (DWORD bad : {0u, 0x7FFFFFF0u, 0xFFFFFFFFu}) {
    SetLastError(0xdeadbeef);
    EXPECT_EQ(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, bad), nullptr) << bad;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << bad;
  }
  DWORD session = 0;
  EXPECT_TRUE(ProcessIdToSessionId(static_cast<DWORD>(getpid()), &session));
  EXPECT_EQ(session, 1u);
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(ProcessIdToSessionId(0x7FFFFFF0u, &session));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  SetLastError(0xdeadbeef);
  EXPECT_EQ(GetProcessId(reinterpret_cast<HANDLE>(0x7ff0)), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(GetExitCodeProcess(GetCurrentProcess(), nullptr));
}

// Started by something outside the layer, with a stale command line in the environment: the child ignores it
// and quotes its own argv.
TEST_F(ProcessTest, CommandLineOfAProcessStartedOutsideTheLayer) {
  std::string exe = ChildPath();
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  env.push_back(std::string(zu::kCommandLineVariable) + "=stale.exe other arguments");
  std::vector<char*> envp;
  // Pointers are taken only after the last push_back, since growing the vector moves the strings.
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  char* argv[] = {exe.data(), const_cast<char*>("a b"), const_cast<char*>("c\"d"), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, envp.data()), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  Report r = Read();
  // The program is quoted like any argument when it holds a blank (a checkout below a folder with spaces).
  const std::string program = exe.find(' ') == std::string::npos ? exe : "\"" + exe + "\"";
  // The argument a b becomes "a b", and c"d becomes "c\"d": a quote inside forces quoting even
  // without a blank.
  EXPECT_EQ(r.commandLine, program + " \"a b\" \"c\\\"d\"");
  EXPECT_EQ(r.passedVariable, "absent");
}

}  // namespace
