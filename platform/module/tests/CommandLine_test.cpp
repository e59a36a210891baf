/*
 * Checks both directions of command-line handling: splitting a line into arguments under the
 * shell's and the C runtime's rules, and quoting arguments into a line that splits back to the
 * same list. The splitters are driven by tables that give both expected results side by side, so a
 * difference between the rule sets is visible in one row. The later cases cover the exported
 * Windows calls, including who frees the result and what stands in for an empty line.
 */
#include "platform/module/CommandLine.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "platform/base/Utf.h"
#include "platform/kernel/Memory.h"
#include "platform/module/Library.h"

namespace {

using Args = std::vector<std::u16string>;

// The brackets make empty arguments and inner blanks visible in a failure message: "a b" and ""
// print as [a b][].
std::string Show(const Args& args) {
  std::string out;
  for (const auto& a : args) out += "[" + zu::ToUtf8(a) + "]";
  return out;
}

struct SplitCase {
  const char16_t* line;
  Args shell;    // CommandLineToArgvW
  Args runtime;  // the C runtime's argv
};

// Three backslashes before a quote give one backslash and a literal quote; two give one backslash,
// and the quote then opens or closes a quoted part. The row """a""" yields "a" under both rules by
// different routes: the shell leaves the quoted part after the first literal quote and has to open
// another, while the runtime stays inside until the last quote.
TEST(CommandLineTest, SplitsAsWindowsDoes) {
  const SplitCase cases[] = {
      {u"prog a b", {u"prog", u"a", u"b"}, {u"prog", u"a", u"b"}},
      {u"\"C:\\Program Files\\x.exe\" -a",
       {u"C:\\Program Files\\x.exe", u"-a"},
       {u"C:\\Program Files\\x.exe", u"-a"}},
      // Argument 0: the shell ends it at the closing quote, the runtime at the next blank outside quotes.
      {u"\"a b\"c d", {u"a b", u"c", u"d"}, {u"a bc", u"d"}},
      {u"\"C:\\dir\\\"x y", {u"C:\\dir\\", u"x", u"y"}, {u"C:\\dir\\x", u"y"}},
      {u"prog \"a b\" c", {u"prog", u"a b", u"c"}, {u"prog", u"a b", u"c"}},
      // Backslashes count only before a quote.
      {u"prog a\\\\b c\\", {u"prog", u"a\\\\b", u"c\\"}, {u"prog", u"a\\\\b", u"c\\"}},
      {u"prog a\\\"b", {u"prog", u"a\"b"}, {u"prog", u"a\"b"}},
      {u"prog a\\\\\"b c\"", {u"prog", u"a\\b c"}, {u"prog", u"a\\b c"}},
      {u"prog a\\\\\\\"b", {u"prog", u"a\\\"b"}, {u"prog", u"a\\\"b"}},
      {u"prog \"a\\\\\" b", {u"prog", u"a\\", u"b"}, {u"prog", u"a\\", u"b"}},
      // Empty arguments, blanks and tabs.
      {u"prog \"\" \"\"", {u"prog", u"", u""}, {u"prog", u"", u""}},
      {u"prog\ta\t\tb  ", {u"prog", u"a", u"b"}, {u"prog", u"a", u"b"}},
      {u" prog a", {u"", u"prog", u"a"}, {u"", u"prog", u"a"}},
      {u"prog \"a b", {u"prog", u"a b"}, {u"prog", u"a b"}},
      // "" inside quotes: a literal quote; the shell leaves the quoted part there, the runtime stays in it.
      {u"prog \"a\"\"b c\"", {u"prog", u"a\"b", u"c"}, {u"prog", u"a\"b c"}},
      {u"prog a\"b\"\" c d", {u"prog", u"ab\"", u"c", u"d"}, {u"prog", u"ab\" c d"}},
      {u"prog \"\"\"a\"\"\"", {u"prog", u"\"a\""}, {u"prog", u"\"a\""}},
      {u"prog a\"\"b", {u"prog", u"ab"}, {u"prog", u"ab"}},
  };
  for (const auto& c : cases) {
    Args shell = zu::SplitCommandLine(c.line, zu::SplitRules::Shell);
    Args runtime = zu::SplitCommandLine(c.line, zu::SplitRules::Runtime);
    EXPECT_EQ(shell, c.shell) << zu::ToUtf8(c.line) << " shell gave " << Show(shell);
    EXPECT_EQ(runtime, c.runtime) << zu::ToUtf8(c.line) << " runtime gave " << Show(runtime);
  }
}

// The arguments are chosen for what quoting can break: empty ones, blanks and tabs, embedded
// quotes, and backslashes at the end, where a closing quote may follow. One joined line must
// satisfy both splitters, so quoting may not rely on anything they read differently.
TEST(CommandLineTest, QuotingRoundTripsThroughBothSplitters) {
  const Args cases[] = {
      {u"prog", u"a b", u""},
      {u"C:\\Program Files\\x.exe", u"a\"b", u"c\\", u"d\\\\\"e", u"tab\there", u"end\\\\"},
      {u"p", u"\\\\server\\share\\", u"\"quoted\"", u"\"", u"\\\""},
      {u"RunDLL32.exe", u"C:\\x\\DovecastStatus.dll,RunDLLEntry", u"<Job a=\"1\" b='2'>x y</Job>"},
  };
  for (const auto& args : cases) {
    std::u16string line = zu::JoinCommandLine(args);
    EXPECT_EQ(zu::SplitCommandLine(line, zu::SplitRules::Shell), args) << zu::ToUtf8(line);
    EXPECT_EQ(zu::SplitCommandLine(line, zu::SplitRules::Runtime), args) << zu::ToUtf8(line);
  }
}

// In "a b\" the last backslash is doubled, because it would otherwise escape the closing quote. As
// the program, a"b loses its quote, since argument 0 has no escape for one.
TEST(CommandLineTest, QuotesOnlyWhatNeedsIt) {
  struct Case {
    const char16_t* in;
    bool first;
    const char16_t* out;
  } cases[] = {
      {u"plain\\path", false, u"plain\\path"},
      {u"a b", false, u"\"a b\""},
      {u"a b\\", false, u"\"a b\\\\\""},
      {u"a\"b", false, u"\"a\\\"b\""},
      {u"", false, u"\"\""},
      {u"C:\\Program Files\\x.exe", true, u"\"C:\\Program Files\\x.exe\""},
      {u"C:\\dir\\", true, u"C:\\dir\\"},
      {u"a\"b", true, u"ab"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(zu::QuoteArgument(c.in, c.first), c.out) << zu::ToUtf8(c.in) << (c.first ? " as program" : "");
}

TEST(CommandLineTest, ProgramToken) {
  EXPECT_EQ(zu::ProgramToken(u"\"C:\\a b\\x.exe\" y"), u"C:\\a b\\x.exe");
  // Leading blanks are skipped here, whereas SplitCommandLine turns them into an empty first
  // argument.
  EXPECT_EQ(zu::ProgramToken(u"  RunDLL32.exe a,b"), u"RunDLL32.exe");
  EXPECT_EQ(zu::ProgramToken(u"\"unterminated"), u"unterminated");
  EXPECT_EQ(zu::ProgramToken(u""), u"");
}

TEST(CommandLineTest, CommandLineToArgvWIsOneLocalBlock) {
  int n = -1;
  LPWSTR* argv = CommandLineToArgvW(u"prog \"a b\" \"\"", &n);
  ASSERT_NE(argv, nullptr);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(std::u16string(argv[0]), u"prog");
  EXPECT_EQ(std::u16string(argv[1]), u"a b");
  EXPECT_EQ(std::u16string(argv[2]), u"");
  // The array ends with a null pointer that the count does not include.
  EXPECT_EQ(argv[3], nullptr);
  // LocalFree answers null on success. This single call releases the array and its strings
  // together, so the strings must be read before it.
  EXPECT_EQ(LocalFree(argv), nullptr);
}

TEST(CommandLineTest, CommandLineToArgvWOfNothingIsTheExecutable) {
  WCHAR exe[MAX_PATH];
  ASSERT_GT(GetModuleFileNameW(nullptr, exe, MAX_PATH), 0u);
  // An empty line and a null one must behave alike: one argument, the full path of the executable.
  for (LPCWSTR line : {static_cast<LPCWSTR>(u""), static_cast<LPCWSTR>(nullptr)}) {
    int n = -1;
    LPWSTR* argv = CommandLineToArgvW(line, &n);
    ASSERT_NE(argv, nullptr);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(std::u16string(argv[0]), std::u16string(exe));
    LocalFree(argv);
  }
  // A marker that no call here sets, so the check below proves that the error was really written.
  SetLastError(0xdeadbeef);
  EXPECT_EQ(CommandLineToArgvW(u"a b", nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// Started without a Windows parent (by the test runner), the command line is the process's own argv, quoted.
TEST(CommandLineTest, OwnCommandLineFallsBackToArgv) {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Args argv;
  for (size_t start = 0; start < all.size();) {
    // The kernel ends each argument with a NUL, the last one too. For "ab\0c\0" the ends are 2 and
    // 4, and start then reaches 5, the size, which stops the loop.
    size_t end = all.find('\0', start);
    argv.push_back(zu::ToUtf16(all.substr(start, end - start)));
    start = end + 1;
  }
  EXPECT_EQ(zu::SplitCommandLine(GetCommandLineW(), zu::SplitRules::Runtime), argv) << zu::ToUtf8(GetCommandLineW());
  // This compares pointers, not text: repeated calls must hand out the same buffer.
  EXPECT_EQ(GetCommandLineW(), GetCommandLineW());
}

}  // namespace
