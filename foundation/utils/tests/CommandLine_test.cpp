/*
 * Pins down how CCommandLine splits a command line into program, first argument, raw argument text
 * and options, and how it looks options up as text or numbers. A token starting with "-" or "/"
 * opens an option, and the next token that is not an option becomes its value. Most tests pass
 * their own text; the last two cover a null and an empty text, where the result depends on the
 * running process.
 */
#include "foundation/utils/CommandLine.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "platform/module/CommandLine.h"

namespace {

using ZuUtils::CCommandLine;
using Options = CCommandLine::OptionMap;

TEST(CommandLine, SplittingTable) {
  // The program and first argument are expected with their quoting resolved, while the arguments
  // are the raw text and keep quotes and backslashes. The options are the complete map, so an
  // unexpected extra entry fails the row too.
  struct Case {
    const char* name;
    const char16_t* text;
    const char16_t* program;
    const char16_t* firstArgument;
    const char16_t* arguments;
    Options options;
  } cases[] = {
      {"option with value and option without",
       u"prog -app DovecastStatusUI.dll -x",
       u"prog",
       u"-app",
       u"-app DovecastStatusUI.dll -x",
       {{u"app", u"DovecastStatusUI.dll"}, {u"x", u""}}},
      {"pending option takes the next value",
       u"prog -a -b 5",
       u"prog",
       u"-a",
       u"-a -b 5",
       {{u"a", u""}, {u"b", u"5"}}},
      {"value without pending option is ignored", u"prog value -a", u"prog", u"value", u"value -a", {{u"a", u""}}},
      {"a repeated option replaces the value", u"prog -a 1 -a", u"prog", u"-a", u"-a 1 -a", {{u"a", u""}}},
      {"an option takes one value only", u"prog -a 1 2", u"prog", u"-a", u"-a 1 2", {{u"a", u"1"}}},
      {"slash option, no split at equals", u"prog /x=1", u"prog", u"/x=1", u"/x=1", {{u"x=1", u""}}},
      {"names keep their case",
       u"prog -App 1 -app 2",
       u"prog",
       u"-App",
       u"-App 1 -app 2",
       {{u"App", u"1"}, {u"app", u"2"}}},
      {"bare dash is skipped, the option stays pending",
       u"prog -a - 5 / 6",
       u"prog",
       u"-a",
       u"-a - 5 / 6",
       {{u"a", u"5"}}},
      {"quoted program and value",
       u"\"C:\\Program Files\\Zu\\Status.exe\" -cmd \"show all\"",
       u"C:\\Program Files\\Zu\\Status.exe",
       u"-cmd",
       u"-cmd \"show all\"",
       {{u"cmd", u"show all"}}},
      {"launcher's form",
       u"DOVECAST /printdriver \"Dovecast Fax\"",
       u"DOVECAST",
       u"/printdriver",
       u"/printdriver \"Dovecast Fax\"",
       {{u"printdriver", u"Dovecast Fax"}}},
      {"program only", u"prog", u"prog", u"", u"", {}},
      {"blanks after the program", u"prog   ", u"prog", u"", u"", {}},
      {"an option's value may look like a number",
       u"prog -langid 1031",
       u"prog",
       u"-langid",
       u"-langid 1031",
       {{u"langid", u"1031"}}},
      // The search for the first argument starts after the program, whose path may contain the same text.
      {"first argument also inside the program",
       u"C:\\fax\\prog.exe fax -a",
       u"C:\\fax\\prog.exe",
       u"fax",
       u"fax -a",
       {{u"a", u""}}},
      {"quoted first argument inside the quoted program",
       u"\"C:\\x y\\prog\" \"x y\"",
       u"C:\\x y\\prog",
       u"x y",
       u"x y\"",
       {}},
      {"first argument changed by its quoting", u"prog a\\\"b -c", u"prog", u"a\"b", u"a\\\"b -c", {{u"c", u""}}},
  };
  // The row's name is added to each check, because the loop would otherwise not show which text
  // failed.
  for (const auto& c : cases) {
    CCommandLine line(c.text);
    EXPECT_EQ(line.GetProgram(), c.program) << c.name;
    EXPECT_EQ(line.GetFirstArgument(), c.firstArgument) << c.name;
    EXPECT_EQ(line.GetArguments(), c.arguments) << c.name;
    EXPECT_EQ(line.GetOptions(), c.options) << c.name;
  }
}

TEST(CommandLine, LookupIsCaseSensitiveAndLeavesOutputsOnMiss) {
  CCommandLine line(u"prog -App DovecastStatusUI.dll -n 12");
  // The outputs start with recognisable values, so a failed lookup that wrote to them would be
  // noticed.
  std::u16string text = u"untouched";
  EXPECT_FALSE(line.GetValue(u"app", text));
  EXPECT_EQ(text, u"untouched");
  EXPECT_FALSE(line.HasOption(u"app"));
  EXPECT_TRUE(line.HasOption(u"App"));
  EXPECT_TRUE(line.GetValue(u"App", text));
  EXPECT_EQ(text, u"DovecastStatusUI.dll");

  DWORD u = 99;
  LONG s = 99;
  // The line does hold "n" with 12; only the letter case makes this lookup miss, in the unsigned
  // and the signed overload alike.
  EXPECT_FALSE(line.GetValue(u"N", u));
  EXPECT_FALSE(line.GetValue(u"N", s));
  EXPECT_EQ(u, 99u);
  EXPECT_EQ(s, 99);
}

TEST(CommandLine, NumberConversionTable) {
  struct Case {
    const char16_t* value;
    LONG expected;
  } cases[] = {
      {u"42", 42},
      {u"  -7", -7},
      {u"+5", 5},
      {u"12abc", 12},
      {u"abc", 0},
      {u"0x10", 0},
      {u"2147483647", INT32_MAX},
      {u"2147483648", INT32_MAX},
      {u" -2147483649", INT32_MIN},
      {u" -2147483648", INT32_MIN},
      {u"99999999999999999999", INT32_MAX},
  };
  for (const auto& c : cases) {
    // The quotes carry leading blanks through the splitting. " -2147483649" needs its blank:
    // starting with the dash, it would be read as an option and not as the value of n.
    std::u16string text = u"prog -n \"" + std::u16string(c.value) + u"\"";
    CCommandLine line(text.c_str());
    // No row expects 1, so an output that was never written cannot pass.
    LONG s = 1;
    DWORD u = 1;
    ASSERT_TRUE(line.GetValue(u"n", s)) << std::string(text.begin(), text.end());
    ASSERT_TRUE(line.GetValue(u"n", u));
    EXPECT_EQ(s, c.expected) << std::string(text.begin(), text.end());
    // For example, -7 must arrive as 0xFFFFFFF9.
    EXPECT_EQ(u, static_cast<DWORD>(c.expected)) << "the unsigned form takes the same bits";
  }
  CCommandLine empty(u"prog -n");
  LONG s = 5;
  EXPECT_TRUE(empty.GetValue(u"n", s)) << "an empty value is a number too";
  EXPECT_EQ(s, 0);
  DWORD u = 5;
  // Here n stays without a value and therefore reads as 0; the quoted form with a blank below does
  // deliver -1, which is 0xFFFFFFFF unsigned.
  CCommandLine minus(u"prog -n -1");
  EXPECT_TRUE(minus.GetValue(u"n", u)) << "-1 is an option, so n is empty";
  EXPECT_EQ(u, 0u);
  CCommandLine negative(u"prog -n \" -1\"");
  EXPECT_TRUE(negative.GetValue(u"n", u));
  EXPECT_EQ(u, 0xFFFFFFFFu);
}

TEST(CommandLine, NullMeansTheProcesssOwnCommandLine) {
  CCommandLine own(nullptr);
  // The test runner's command line differs from run to run, so the two objects are compared with
  // each other and not with fixed texts.
  CCommandLine explicitly(GetCommandLineW());
  EXPECT_FALSE(own.GetProgram().empty());
  EXPECT_EQ(own.GetProgram(), explicitly.GetProgram());
  EXPECT_EQ(own.GetArguments(), explicitly.GetArguments());
  EXPECT_EQ(own.GetOptions(), explicitly.GetOptions());
}

TEST(CommandLine, EmptyTextNamesThisProgram) {
  CCommandLine line(u"");
  // The name depends on the test binary, so only its presence is checked.
  EXPECT_FALSE(line.GetProgram().empty()) << "the splitter answers the executable's name";
  EXPECT_TRUE(line.GetFirstArgument().empty());
  EXPECT_TRUE(line.GetOptions().empty());
}

}  // namespace
