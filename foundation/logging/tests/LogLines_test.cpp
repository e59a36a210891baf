// Trace objects and the lines they write: filtering, tags, indentation, entry and exit, error texts, prefix.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

#include "foundation/logging/Logging.h"
#include "foundation/testing/LogTestSupport.h"
#include "foundation/winapi/Win32Exception.h"
#include "platform/kernel/Kernel.h"

namespace ZuLogging::testing {
namespace {

// Checks traced output from end to end: registry values go in, a module and its function objects
// trace, and the log file is read back as UTF-8 lines for comparison. A function object writes its
// entry line when built and its exit line when destroyed, so inner blocks decide both the order of
// the lines and that they are complete before the read. Settings have to be in the registry before
// a module's first traced call. The last three tests need no file and check only how function and
// source-file names are shortened.
constexpr DWORD kEntryExit = kLogEntry | kLogExit;

// Gives a test its own folder and starts it without the root key. The shared block can outlive a
// test, so clearing also drops the source-file and log-file records that would send lines to an
// earlier test's file.
class LogLinesTest : public ::testing::Test {
 protected:
  void SetUp() override { ClearLogKey(); }

  // Module key values and a log file of the test's folder; the module is made afterwards so that its first
  // traced call reads them.
  void Configure(DWORD categories, DWORD options, DWORD detail) {
    // The qualifier is needed because this member hides the free function of the same name. Inside
    // this namespace it means ZuLogging::testing, which is why the test framework is written with
    // leading colons.
    testing::Configure(ModuleKey(u"LogTest"), categories, options, detail, folder.Windows(u"trace.log"));
  }
  std::vector<std::string> Lines() const { return ReadLines(folder.Linux("trace.log")); }

  TestFolder folder;
  CLogSourceFile file{"src/LogLines_test.cpp"};
};

TEST_F(LogLinesTest, WithoutRegistryKeyNothingIsWritten) {
  ZuLogging::testing::Configure(ModuleKey(u"LogTest"), 0x3FFFFFFF, 0, 15, folder.Windows(u"trace.log"));
  // Stands in for real time, so the test can pass the poll interval without sleeping.
  zu::VirtualClock clock;
  CLogModule module("LogTest", u"Apr 20 2021", u"11:14:08", 30);
  { CLogFunction f(&module, &file, u"ZuTest::CThing::First", 10); }
  // Entry and exit prove that tracing worked with the key in place; without this the unchanged
  // count at the end would mean nothing.
  ASSERT_EQ(2u, Lines().size()) << Join(Lines());
  ClearLogKey();
  // One millisecond more than the module's 30 seconds. Until the interval has passed the module
  // may go on with the values it read before the key was deleted.
  clock.Advance(30001);
  {
    CLogFunction f(&module, &file, u"ZuTest::CThing::Second", 20);
    f.Log(kLogError, 21, u"an error");
    module.TraceFormat(nullptr, kLogInfo, u"module line");
  }
  EXPECT_EQ(2u, Lines().size()) << Join(Lines());
}

// Which call-site lines pass for given categories and detail level.
TEST_F(LogLinesTest, CategoriesAndDetailLevelFilterLines) {
  struct Case {
    const char* name;
    DWORD categories;
    DWORD detail;
    std::vector<std::string> expected;
  };
  // The information category decides on level 0 alone; higher levels pass by the detail value, and
  // the category then only adds their tag. With 0x00000C00 and detail 1, "level one" is written
  // without "(I1)", while "level zero" is dropped because its category is off and "level two"
  // because 2 is above 1.
  const Case cases[] = {
      {"entry and exit only, detail 0", 0x00000C00, 0, {"(->) CThing::Run", "(<-) CThing::Run"}},
      {"level-1 line without its tag at detail 1", 0x00000C00, 1,
       {"(->) CThing::Run", "level one", "(<-) CThing::Run"}},
      {"information with tags, detail 1", 0x00000C10, 1,
       {"(->) CThing::Run", "(I0) level zero", "(I1) level one", "(<-) CThing::Run"}},
      {"errors and warnings, levels above 0 untagged", 0x000000C0, 2,
       {"level one", "level two", "(WN) a warning", "(##) an error"}},
      {"exception and debug", 0x00000220, 0, {"(EX) caught", "(DB) debug"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A case needs a cleared key and its own folder, or its lines would be mixed with those of the
    // case before.
    ClearLogKey();
    TestFolder caseFolder;
    ZuLogging::testing::Configure(ModuleKey(u"LogTest"), c.categories, 0, c.detail, caseFolder.Windows(u"t.log"));
    {
      CLogModule module("LogTest", u"Apr 20 2021", u"11:14:08", 30);
      // Destroyed before the module, as locals go in reverse order, so the exit line still has a
      // module to go through.
      CLogFunction f(&module, &file, u"ZuTest::CThing::Run", 10);
      f.Log(kLogInfo, 11, u"level zero");
      f.Log(kLogInfo1, 12, u"level one");
      // A detail level is passed as kLogInfo plus the level, here level 2.
      f.Log(kLogInfo + 2, 13, u"level two");
      f.Log(kLogWarning, 14, u"a warning");
      f.Log(kLogError, 15, u"an error");
      f.Log(kLogException, 16, u"caught");
      f.Log(kLogDebug, 17, u"debug");
    }
    // Comparing the whole list also catches extra lines and a wrong order.
    EXPECT_EQ(c.expected, ReadLines(caseFolder.Linux("t.log")));
  }
}

TEST_F(LogLinesTest, NestedCallsIndentWithOption) {
  // Indentation is two spaces for each open call and follows the tag. Entry and exit lines stand
  // at the depth of their caller, texts one step deeper: the inner entry has two spaces, the text
  // inside it four.
  Configure(kEntryExit | kLogInfo, kLogOptIndent, 0);
  {
    CLogModule module("LogTest", u"Apr 20 2021", u"11:14:08", 30);
    CLogFunction outer(&module, &file, u"ZuTest::COuter::Run", 10);
    outer.Log(kLogInfo, 11, u"before");
    {
      CLogFunction inner(&module, &file, u"ZuTest::CInner::Step", 20);
      inner.Log(kLogInfo, 21, u"inside");
    }
    outer.Log(kLogInfo, 12, u"after");
  }
  EXPECT_EQ((std::vector<std::string>{"(->) COuter::Run", "(I0)   before", "(->)   CInner::Step", "(I0)     inside",
                                      "(<-)   CInner::Step", "(I0)   after", "(<-) COuter::Run"}),
            Lines());
}

TEST_F(LogLinesTest, EntryShowsItsLineAndExitShowsLineZero) {
  // The counter option also brings the source line column, which is missing from the tests that
  // set only indentation or the thread id.
  Configure(kEntryExit | kLogInfo, kLogOptCounter, 0);
  {
    CLogModule module("LogTest", u"Apr 20 2021", u"11:14:08", 30);
    CLogFunction f(&module, &file, u"ZuTest::CThing::Run", 42);
    f.Log(kLogInfo, 7, u"inside");
  }
  std::vector<std::string> lines = Lines();
  ASSERT_EQ(3u, lines.size()) << Join(lines);
  // The counter column always has ten digits.
  EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(\d{10} 0042: \(->\) CThing::Run)"))) << lines[0];
  EXPECT_TRUE(std::regex_match(lines[1], std::regex(R"(\d{10} 0007: \(I0\) inside)"))) << lines[1];
  // The exit has blanks in place of a line number: one space after the counter and six for the
  // width of "0007: ", so the tags stay in one column.
  EXPECT_TRUE(std::regex_match(lines[2], std::regex(R"(\d{10}       \(<-\) CThing::Run)"))) << lines[2];
}

TEST_F(LogLinesTest, FullPrefixHasEveryColumnInOrder) {
  Configure(kEntryExit, 0x3F600000, 0);
  { CLogModule module("LogTest", u"Apr 20 2021", u"11:14:08", 30); CLogFunction f(&module, &file, u"A::f", 5); }
  std::vector<std::string> lines = Lines();
  ASSERT_EQ(2u, lines.size()) << Join(lines);
  // Goes into the patterns as plain text; it has only digits, so nothing needs escaping.
  std::string pid = std::to_string(GetCurrentProcessId());
  // The match covers the complete line, so a missing, additional or swapped column fails.
  std::regex entry(R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} \d{10} \(\d{6} ms\) \[)" + pid +
                   R"(\] \{tid: 0x[0-9A-F]{4,8}\} 0005: \(->\) A::f)");
  // Differs from the entry in two places: the line number is blank, and the duration follows the
  // name with a space after it.
  std::regex exit(R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} \d{10} \(\d{6} ms\) \[)" + pid +
                  R"(\] \{tid: 0x[0-9A-F]{4,8}\}       \(<-\) A::f \(Dur: \d+ us\) )");
  EXPECT_TRUE(std::regex_match(lines[0], entry)) << lines[0];
  EXPECT_TRUE(std::regex_match(lines[1], exit)) << lines[1];
}

TEST_F(LogLinesTest, CompactDateAndTime) {
  // Compact form drops the separators: eight digits of date and six of time make the 14 before the
  // colon, and the counter follows directly.
  Configure(kEntryExit, kLogOptCompact | kLogOptDate | kLogOptTime | kLogOptCounter, 0);
  { CLogModule module("LogTest", u"Apr 20 2021", u"11:14:08", 30); CLogFunction f(&module, &file, u"A::f", 5); }
  std::vector<std::string> lines = Lines();
  // Stops the test before the index below can reach into an empty list.
  ASSERT_EQ(2u, lines.size());
  EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(\d{14}:\d{10} 0005: \(->\) A::f)"))) << lines[0];
}

TEST_F(LogLinesTest, NonZeroErrorCodeWritesErrorTextAfterExit) {
  struct Case {
    const char* name;
    DWORD categories;
    DWORD lastError;
    std::string expected;
  };
  // The result 5 is always described. The last error is added after a comma only when it differs,
  // as with 2 in the second case. The error text category adds the "(**)" tag; the line itself
  // appears without it.
  const Case cases[] = {
      {"same last error", kEntryExit, 5, "[Err: 0x00000005] Access is denied."},
      {"other last error", kEntryExit, 2,
       "[Err: 0x00000005] Access is denied., [GLE: 0x00000002] The system cannot find the file specified."},
      {"tag with category", kEntryExit | kLogErrorText, 5, "(**) [Err: 0x00000005] Access is denied."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearLogKey();
    TestFolder caseFolder;
    ZuLogging::testing::Configure(ModuleKey(u"LogTest"), c.categories, 0, 0, caseFolder.Windows(u"t.log"));
    {
      CLogModule module("LogTest", u"Apr 20 2021", u"11:14:08", 30);
      CLogFunction f(&module, &file, u"ZuTest::CThing::Open", 10);
      f.SetResult(5);
      // Set as the last step before the function object ends, because its destructor compares this
      // value with the result.
      SetLastError(c.lastError);
    }
    std::vector<std::string> lines = ReadLines(caseFolder.Linux("t.log"));
    // Entry, exit and error text, in this order.
    ASSERT_EQ(3u, lines.size()) << Join(lines);
    EXPECT_EQ("(<-) CThing::Open", lines[1]);
    EXPECT_EQ(c.expected, lines[2]);
  }
}

TEST_F(LogLinesTest, BoolFunctionEndingFalseLogsReturnAndCodeOne) {
  Configure(kEntryExit | kLogResult, 0, 0);
  {
    CLogModule module("LogTest", u"Apr 20 2021", u"11:14:08", 30);
    {
      CLogFunctionT<bool> f(&module, &file, u"ZuTest::CThing::IsReady", 10);
      f.Return(false);
      // A false result counts as error code 1. Giving the last error the same value keeps a
      // second, "GLE" part out of the expected line.
      SetLastError(1);
    }
    {
      CLogFunctionT<bool> f(&module, &file, u"ZuTest::CThing::IsOpen", 20);
      // A true result writes no error line, although the test does not reset the last error of 1.
      f.Return(true);
    }
  }
  EXPECT_EQ((std::vector<std::string>{"(->) CThing::IsReady", "Return: FALSE", "(<-) CThing::IsReady",
                                      "[Err: 0x00000001] Incorrect function.", "(->) CThing::IsOpen", "Return: TRUE",
                                      "(<-) CThing::IsOpen"}),
            Lines());
}

TEST_F(LogLinesTest, EntryWithParametersAndPendingText) {
  Configure(kEntryExit | kLogInfo | kLogParameters, 0, 0);
  {
    CLogModule module("LogTest", u"Apr 20 2021", u"11:14:08", 30);
    CLogFunction f(&module, &file, u"ZuTest::CThing::Open", 10, u"name = %s, mode = %d", u"fax.tif", 3);
    // False leaves the line open. The next text is then joined to it without a second tag, and
    // both end up as one line.
    f.TraceText(kLogInfo, 11, u"first part, ", false);
    f.Log(kLogInfo, 12, u"second part");
  }
  EXPECT_EQ((std::vector<std::string>{"(->) (IP) CThing::Open, name = fax.tif, mode = 3",
                                      "(I0) first part, second part", "(<-) CThing::Open"}),
            Lines());
}

TEST_F(LogLinesTest, FilteredEntryWithParametersLeavesNothingPending) {
  // Entry and parameters are both off here. If the dropped entry left its parameter text waiting,
  // it would show up in front of "inside".
  Configure(kLogInfo, 0, 0);
  {
    CLogModule module("LogTest", u"Apr 20 2021", u"11:14:08", 30);
    CLogFunction f(&module, &file, u"ZuTest::CThing::Open", 10, u"mode = %d", 3);
    f.Log(kLogInfo, 11, u"inside");
  }
  EXPECT_EQ(std::vector<std::string>{"(I0) inside"}, Lines());
}

TEST_F(LogLinesTest, ExitWhileWin32ExceptionIsAliveIsMarked) {
  Configure(kEntryExit, 0, 0);
  {
    CLogModule module("LogTest", u"Apr 20 2021", u"11:14:08", 30);
    {
      EXCEPTION_RECORD record{};
      record.ExceptionCode = EXCEPTION_ACCESS_VIOLATION;
      // Nothing is thrown; that the object exists is enough for the mark. It has to be declared
      // before the function object so that it is destroyed after it and is still alive when the
      // exit line is written.
      ZuUtils::CAccessViolation pending(record);
      CLogFunction f(&module, &file, u"ZuTest::CThing::Crash", 10);
    }
    // The exception object is gone by now, so these two lines carry no mark.
    CLogFunction after(&module, &file, u"ZuTest::CThing::After", 20);
  }
  EXPECT_EQ((std::vector<std::string>{"(->) CThing::Crash", "(<-) CThing::Crash   *** UNHANDLED EXCEPTION PENDING ***",
                                      "(->) CThing::After", "(<-) CThing::After"}),
            Lines());
}

TEST_F(LogLinesTest, ModuleLinesWithoutFunctionObject) {
  // Detail 4 is the boundary: level 4 passes and shows its number in the tag, level 5 is dropped.
  Configure(kLogInfo | kLogError, 0, 4);
  {
    CLogModule module("LogTest", u"Apr 20 2021", u"11:14:08", 30);
    module.TraceFormat(nullptr, kLogInfo4, u"value %d", 7);
    module.TraceFormat(nullptr, kLogInfo + 5, u"too detailed");
    module.TraceFormat(nullptr, kLogError, u"failed: 0x%08X", 0x83E80001u);
    // Takes the text as it is, without formatting; the final true ends the line.
    module.Trace(nullptr, kLogInfo, u"plain", true);
  }
  EXPECT_EQ((std::vector<std::string>{"(I4) value 7", "(##) failed: 0x83E80001", "(I0) plain"}), Lines());
}

TEST_F(LogLinesTest, NullModuleTracesNothingAndNeverTouchesLastError) {
  CLogFunction f(nullptr, &file, u"ZuTest::CThing::Run", 1);
  // Set after construction, so the check covers the Log call alone.
  SetLastError(0xdeadbeef);
  f.Log(kLogInfo, 2, u"nothing");
  EXPECT_EQ(0xdeadbeefu, GetLastError());
}

TEST_F(LogLinesTest, TracingKeepsLastError) {
  // Many categories and prefix columns are switched on so that much of the tracing code runs and
  // has a chance to disturb the last error.
  Configure(0x3FFFFFFF, 0x3F680000, 15);
  CLogModule module("LogTest", u"Apr 20 2021", u"11:14:08", 30);
  SetLastError(0xdeadbeef);
  {
    CLogFunction f(&module, &file, u"ZuTest::CThing::Run", 1, u"%d", 1);
    EXPECT_EQ(0xdeadbeefu, GetLastError());
    f.Log(kLogError, 2, u"error %s", u"text");
    EXPECT_EQ(0xdeadbeefu, GetLastError());
    // Makes the destructor write an error text as well; the check after the block shows that even
    // this leaves the last error alone.
    f.SetResult(E_FAIL);
  }
  EXPECT_EQ(0xdeadbeefu, GetLastError());
  // Proves that something was traced; with no output the checks above would pass for nothing.
  EXPECT_FALSE(Lines().empty());
}

TEST_F(LogLinesTest, DebuggerGetsEveryLineWithOption) {
  Configure(kEntryExit, kLogOptDebugger | kLogOptIndent, 0);
  // Sends debugger output to standard error, where the test can capture it. It is removed again
  // afterwards so that later tests stay quiet.
  setenv("ZU_DEBUG_OUTPUT", "1", 1);
  ::testing::internal::CaptureStderr();
  {
    CLogModule module("LogTest", u"Apr 20 2021", u"11:14:08", 30);
    CLogFunction outer(&module, &file, u"A::f", 1);
    // Shares the scope with the outer object and is destroyed first, which gives the mirrored exit
    // order.
    CLogFunction inner(&module, &file, u"B::g", 2);
  }
  std::string err = ::testing::internal::GetCapturedStderr();
  unsetenv("ZU_DEBUG_OUTPUT");
  EXPECT_EQ("(->) A::f\r\n(->)   B::g\r\n(<-)   B::g\r\n(<-) A::f\r\n", err);
}

TEST_F(LogLinesTest, BadFormatGivesEmptyTextAndNoCrash) {
  Configure(kLogInfo, 0, 0);
  {
    CLogModule module("LogTest", u"Apr 20 2021", u"11:14:08", 30);
    // A %n would make a formatter write through an argument, and none is passed here.
    module.TraceFormat(nullptr, kLogInfo, u"refused %n");
    module.TraceFormat(nullptr, kLogInfo, nullptr);
    module.Trace(nullptr, kLogInfo, nullptr, true);
    // A valid text ends the line that the three empty ones left open, and shows that the module
    // still works.
    module.TraceFormat(nullptr, kLogInfo, u"after");
  }
  // Empty texts write the prefix and indentation without a line break.
  EXPECT_EQ(std::vector<std::string>{"(I0) (I0) (I0) (I0) after"}, Lines());
}

TEST(LogFunctionName, SplitsQualifiedNames) {
  struct Case {
    const char16_t* name;
    const char* cls;
    const char* display;
  };
  // Only a "::" outside angle brackets separates names, and template arguments are removed. In
  // "A::B<C<D>>::E<F>::G" the last two parts are "E<F>" and "G", which gives class "E" and display
  // name "E::G". Without a qualifier the class is empty.
  const Case cases[] = {
      {u"ZuUtils::CPrintUtils::GetMonitorNameFromPortName", "CPrintUtils", "CPrintUtils::GetMonitorNameFromPortName"},
      {u"IOemUni::QueryInterface", "IOemUni", "IOemUni::QueryInterface"},
      {u"DllMain", "", "DllMain"},
      {u"::GlobalFunction", "", "GlobalFunction"},
      {u"ZuDeviceModel::TServiceModelBase<ZuDeviceModel::IFaxService, std::map<int, int>>::Init",
       "TServiceModelBase", "TServiceModelBase::Init"},
      {u"A::B<C<D>>::E<F>::G", "E", "E::G"},
      {u"", "", ""},
  };
  for (const Case& c : cases) {
    std::u16string cls, display;
    CLogFunction::SplitQualifiedName(c.name, cls, display);
    EXPECT_EQ(c.cls, zu::ToUtf8(cls)) << zu::ToUtf8(c.name);
    EXPECT_EQ(c.display, zu::ToUtf8(display)) << zu::ToUtf8(c.name);
  }
}

TEST(LogFunctionName, LongNameIsCutTo255BeforeSplitting) {
  // 250 characters of namespace, then "::CClass::Method": the cut falls inside "CClass".
  std::u16string name(250, u'n');
  name += u"::CClass::Method";
  std::u16string cls, display;
  CLogFunction::SplitQualifiedName(name.c_str(), cls, display);
  // The cut removes the second "::", so the namespace is now the last qualifier and takes the
  // place of the class.
  EXPECT_EQ(std::string(250, 'n'), zu::ToUtf8(cls));
  // 250 characters, two colons and "CCl" make 255.
  EXPECT_EQ(std::string(250, 'n') + "::CCl", zu::ToUtf8(display));
}

TEST(LogSourceFileName, KeepsLowerCaseFileNameAfterEitherSeparator) {
  struct Case {
    const char* path;
    const char* name;
  };
  // The last separator of either kind counts, so a path may mix them. One at the very start is not
  // treated as a folder end and stays in the name.
  const Case cases[] = {
      {"/work/main/printpath/faxmanager/CorvoFax.cpp", "corvofax.cpp"},
      {"C:\\src\\FaxManager\\CorvoFax.CPP", "corvofax.cpp"},
      {"mixed/dir\\Sub/File.cpp", "file.cpp"},
      {"\\Leading.cpp", "\\leading.cpp"},
      {"/Leading.cpp", "/leading.cpp"},
      {"NoFolder.cpp", "nofolder.cpp"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.name, zu::ToUtf8(CLogSourceFile(c.path).GetName())) << c.path;
  }
  // The cast picks the narrow constructor; a bare nullptr would fit the wide one as well. Null
  // gives an empty name.
  EXPECT_EQ("", zu::ToUtf8(CLogSourceFile(static_cast<LPCSTR>(nullptr)).GetName()));
  EXPECT_EQ("wide.cpp", zu::ToUtf8(CLogSourceFile(u"Dir\\Wide.CPP").GetName()));
}

}  // namespace
}  // namespace ZuLogging::testing
