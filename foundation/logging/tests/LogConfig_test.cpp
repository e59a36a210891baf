// The log configuration: key precedence, defaults, polling, source-file keys, shared log-file records.
#include <gtest/gtest.h>

#include "foundation/logging/Logging.h"
#include "foundation/testing/LogTestSupport.h"
#include "platform/kernel/Kernel.h"

namespace ZuLogging::testing {
namespace {

// Without kLogInfo, so calls traced with these categories leave just their "(->)" and "(<-)"
// lines.
constexpr DWORD kEntryExit = kLogEntry | kLogExit;

// Each test writes its keys before the first traced call, because a module reads the registry on
// that call and then keeps the answer until its poll interval has passed.
class LogConfigTest : public ::testing::Test {
 protected:
  void SetUp() override { ClearLogKey(); }

  // One traced call with one information line of each level 0 to 2.
  void TraceOnce(CLogModule& module, CLogSourceFile& source, LPCWSTR name = u"ZuTest::CThing::Run") {
    // The entry line is written here and the exit line when f is destroyed, so the three
    // information lines stand between them. The log shows the default name as "CThing::Run",
    // without the leading "ZuTest::".
    CLogFunction f(&module, &source, name, 10);
    f.Log(kLogInfo, 11, u"level 0");
    f.Log(kLogInfo1, 12, u"level 1");
    // The level is added to the kind, so this line appears as "(I2)" and needs a detail level of
    // at least 2.
    f.Log(kLogInfo + 2, 13, u"level 2");
  }

  TestFolder folder;
  // Its key is "logconfig_test.cpp". No test configures a source-file key of that name, so lines
  // traced through it follow the module's settings.
  CLogSourceFile file{"src/LogConfig_test.cpp"};
};

TEST_F(LogConfigTest, PollTimeGivesTheReadInterval) {
  struct Case {
    const char* name;
    bool present;
    DWORD seconds;
    DWORD expectedMs;
  };
  const Case cases[] = {{"absent keeps 30 s", false, 0, 30000},
                        {"0 means 30 s", true, 0, 30000},
                        {"5 s", true, 5, 5000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearLogKey();
    Configure(RootKey(), kEntryExit, 0, 0, u"");
    if (c.present) SetDword(RootKey(), u"LogParmsPollTime", c.seconds);
    CLogModule module("LogTest", u"Apr 20 2021", u"11:14:08", 12);
    // The last constructor argument is in seconds: 12 gives 12000 ms, which holds until the first
    // traced call reads the root key.
    EXPECT_EQ(12000u, module.GetPollInterval());
    { CLogFunction f(&module, &file, u"A::f", 1); }
    // A missing value leaves the constructor's 12000 ms in force, while a stored 0 gives 30000 ms
    // and a stored 5 gives 5000 ms.
    EXPECT_EQ(c.present ? c.expectedMs : 12000u, module.GetPollInterval());
  }
}

TEST_F(LogConfigTest, ChangesAreReadOncePerPollInterval) {
  Configure(RootKey(), kEntryExit, 0, 0, folder.Windows(u"t.log"));
  SetDword(RootKey(), u"LogParmsPollTime", 5);
  zu::VirtualClock clock;
  CLogModule module("LogTest", u"Apr 20 2021", u"11:14:08", 30);
  { CLogFunction f(&module, &file, u"A::first", 1); }
  // Changed right after the first read: the call at 4000 ms must still log with the old
  // categories.
  SetDword(RootKey(), u"LogCategories", 0);
  clock.Advance(4000);
  { CLogFunction f(&module, &file, u"A::within", 2); }
  // 4000 + 1001 = 5001 ms, just past the 5 s from the registry. Had the constructor's 30 s stayed
  // in force, the old categories would still apply and A::after would be logged.
  clock.Advance(1001);
  { CLogFunction f(&module, &file, u"A::after", 3); }
  EXPECT_EQ((std::vector<std::string>{"(->) A::first", "(<-) A::first", "(->) A::within", "(<-) A::within"}),
            ReadLines(folder.Linux("t.log")));
}

// Tracing that is off (no root key, or values that let nothing through) reads the registry once per poll
// interval like any other configuration, not on every traced call.
TEST_F(LogConfigTest, ConfigurationThatLeavesTracingOffIsReadOncePerPollInterval) {
  struct Case {
    const char* name;
    bool rootKey;
  };
  const Case cases[] = {{"no root key", false}, {"root key with every value 0", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearLogKey();
    if (c.rootKey) Configure(RootKey(), 0, 0, 0, u"");
    // A folder for each case, so that lines from the first case cannot satisfy the check of the
    // second.
    TestFolder caseFolder;
    zu::VirtualClock clock;
    CLogModule module("LogTest", u"Apr 20 2021", u"11:14:08", 30);
    { CLogFunction f(&module, &file, u"A::off", 1); }
    // Tracing is switched on only after A::off has read the silent configuration; a line from
    // A::withinInterval would therefore show that the registry was read again too early.
    Configure(RootKey(), kEntryExit, 0, 0, caseFolder.Windows(u"t.log"));
    clock.Advance(29000);
    { CLogFunction f(&module, &file, u"A::withinInterval", 2); }
    // 29000 + 1001 = 30001 ms, just past the 30 s given to the constructor.
    clock.Advance(1001);
    { CLogFunction f(&module, &file, u"A::afterInterval", 3); }
    EXPECT_EQ((std::vector<std::string>{"(->) A::afterInterval", "(<-) A::afterInterval"}),
              ReadLines(caseFolder.Linux("t.log")));
  }
}

// What one module's read adds (here a source-file record) counts for the others of the image at once, even while
// their own settings are current and let nothing through.
// The source file is this test's own: its record stays in the image's block while any module lives (a static
// one of another test), and would catch the lines of the tests after it.
TEST_F(LogConfigTest, AnotherModulesReadAppliesAtOnce) {
  Configure(RootKey(), 0, 0, 0, u"");
  // The key lies below Second, yet its record is found by the file name alone, so it also governs
  // what First traces from ReadByAnother.cpp.
  Configure(ModuleKey(u"Second") + u"\\ReadByAnother.cpp", kEntryExit, 0, 0, folder.Windows(u"t.log"));
  CLogSourceFile readByAnother("src/ReadByAnother.cpp");
  // Has no key of its own and falls back to the silent root settings: tracing it makes Second read
  // its keys without adding a line to the log.
  CLogSourceFile other("src/Other.cpp");
  // First reads its own keys in the next call and keeps a negative answer for ReadByAnother.cpp.
  // No time is advanced afterwards, so only Second's read can overturn that answer before the 30 s
  // are over.
  CLogModule first("First", u"Apr 20 2021", u"11:14:08", 30);
  { CLogFunction f(&first, &readByAnother, u"A::beforeSecondRead", 1); }
  CLogModule second("Second", u"Apr 20 2021", u"11:14:08", 30);
  { CLogFunction f(&second, &other, u"B::readsItsKeys", 2); }
  { CLogFunction f(&first, &readByAnother, u"A::afterSecondRead", 3); }
  EXPECT_EQ((std::vector<std::string>{"(->) A::afterSecondRead", "(<-) A::afterSecondRead"}),
            ReadLines(folder.Linux("t.log")));
}

TEST_F(LogConfigTest, RootKeyWithoutCategoriesLetsLevelsAboveZeroThrough) {
  SetDword(RootKey(), u"LogInfoDetailLevel", 1);
  SetString(RootKey(), u"LogFileName", folder.Windows(u"t.log"));
  {
    CLogModule module("LogTest", u"Apr 20 2021", u"11:14:08", 30);
    TraceOnce(module, file);
  }
  // Level 0 and the entry and exit lines need their category, which no key gives here. Level 2 is
  // above the detail level of 1, which leaves one line.
  EXPECT_EQ(std::vector<std::string>{"level 1"}, ReadLines(folder.Linux("t.log")));
}

TEST_F(LogConfigTest, LaterKeysWin) {
  Configure(RootKey(), kLogInfo, 0, 0, folder.Windows(u"root.log"));
  // Names no log file, so the root key's root.log stays in force for modules that have no key of
  // their own.
  Configure(ProcessKey(), kLogInfo | kLogEntry, 0, 1, u"");
  Configure(ModuleKey(u"LogTest"), kLogInfo | kEntryExit, 0, 2, folder.Windows(u"module.log"));
  {
    CLogModule module("LogTest", u"Apr 20 2021", u"11:14:08", 30);
    TraceOnce(module, file);
    // Another module of the process has no key of its own: the process key applies.
    CLogModule other("OtherModule", u"Apr 20 2021", u"11:14:08", 30);
    TraceOnce(other, file);
  }
  // The module key replaces categories, detail level and file together: exit lines and level 2
  // appear, and nothing of this module goes to root.log.
  EXPECT_EQ((std::vector<std::string>{"(->) CThing::Run", "(I0) level 0", "(I1) level 1", "(I2) level 2",
                                      "(<-) CThing::Run"}),
            ReadLines(folder.Linux("module.log")));
  // The process key gives entry lines and detail level 1 but no exit lines; the file still comes
  // from the root key.
  EXPECT_EQ((std::vector<std::string>{"(->) CThing::Run", "(I0) level 0", "(I1) level 1"}),
            ReadLines(folder.Linux("root.log")));
}

TEST_F(LogConfigTest, ModuleNamedLikeTheExecutableUsesTheProcessKey) {
  std::u16string exe = ExecutableName();
  // For a name without a dot, find_last_of gives npos and substr keeps the whole name.
  std::u16string base = exe.substr(0, exe.find_last_of(u'.'));
  Configure(ProcessKey(), kEntryExit, 0, 0, folder.Windows(u"t.log"));
  // A decoy: if this key were read as the module's, its 0 would silence both expected lines.
  SetDword(ProcessKey() + u"\\" + base, u"LogCategories", 0);
  {
    CLogModule module(base.c_str(), u"Apr 20 2021", u"11:14:08", 30);
    CLogFunction f(&module, &file, u"A::f", 1);
  }
  EXPECT_EQ((std::vector<std::string>{"(->) A::f", "(<-) A::f"}), ReadLines(folder.Linux("t.log")));
}

TEST_F(LogConfigTest, WrongValueTypeIsIgnored) {
  Configure(ProcessKey(), kEntryExit, 0, 0, folder.Windows(u"t.log"));
  // Both values have the wrong registry type. Taken as a number, the text "0" would switch tracing
  // off; since it is skipped, the categories and file of the process key remain.
  SetString(ModuleKey(u"LogTest"), u"LogCategories", u"0");
  SetDword(ModuleKey(u"LogTest"), u"LogFileName", 7);
  {
    CLogModule module("LogTest", u"Apr 20 2021", u"11:14:08", 30);
    CLogFunction f(&module, &file, u"A::f", 1);
  }
  EXPECT_EQ((std::vector<std::string>{"(->) A::f", "(<-) A::f"}), ReadLines(folder.Linux("t.log")));
}

TEST_F(LogConfigTest, SourceFileKeyInAnyLetterCaseApplies) {
  const std::u16string names[] = {u"CorvoFax.cpp", u"CORVOFAX.CPP", u"corvofax.cpp", u"cOrVoFaX.CpP"};
  for (const std::u16string& name : names) {
    SCOPED_TRACE(zu::ToUtf8(name));
    ClearLogKey();
    TestFolder caseFolder;
    Configure(ModuleKey(u"LogTest"), kEntryExit, 0, 0, caseFolder.Windows(u"t.log"));
    // The source-file key's categories replace the module's and are not added to them, so
    // CorvoFax.cpp loses its entry and exit lines. The log file is still the module's.
    Configure(ModuleKey(u"LogTest") + u"\\" + name, kLogInfo, 0, 0, u"");
    // Lets far more through than the other keys, so that extra lines would appear if it were
    // applied to a source file with another name.
    Configure(ModuleKey(u"LogTest") + u"\\Unrelated.cpp", 0xFFFF, 0, 15, u"");
    {
      CLogModule module("LogTest", u"Apr 20 2021", u"11:14:08", 30);
      // The folders are dropped and the rest lower-cased to "corvofax.cpp"; each spelling of the
      // registry key has to match that.
      CLogSourceFile fax("/work/main/printpath/faxmanager/CorvoFax.cpp");
      TraceOnce(module, fax, u"ZuFax::CCorvoFax::StartDoc");
      TraceOnce(module, file, u"ZuTest::COther::Run");
    }
    EXPECT_EQ((std::vector<std::string>{"(I0) level 0", "(->) COther::Run", "(<-) COther::Run"}),
              ReadLines(caseFolder.Linux("t.log")));
  }
}

TEST_F(LogConfigTest, SourceFileKeyWithItsOwnLogFile) {
  Configure(ModuleKey(u"LogTest"), kEntryExit, 0, 0, folder.Windows(u"module.log"));
  Configure(ModuleKey(u"LogTest") + u"\\Own.cpp", kEntryExit, 0, 0, folder.Windows(u"own.log"));
  // Gives categories but no file: A::shared logs its exit only, into the module's file.
  Configure(ModuleKey(u"LogTest") + u"\\Shared.cpp", kLogExit, 0, 0, u"");
  {
    CLogModule module("LogTest", u"Apr 20 2021", u"11:14:08", 30);
    CLogSourceFile own("dir/Own.cpp"), shared("dir/Shared.cpp");
    { CLogFunction f(&module, &own, u"A::own", 1); }
    { CLogFunction f(&module, &shared, u"A::shared", 2); }
  }
  EXPECT_EQ((std::vector<std::string>{"(->) A::own", "(<-) A::own"}), ReadLines(folder.Linux("own.log")));
  EXPECT_EQ(std::vector<std::string>{"(<-) A::shared"}, ReadLines(folder.Linux("module.log")));
}

// A module key's change applies at the next read; a source-file key is read again only when its own last-write
// time changes, so a deleted value of it keeps its old effect.
TEST_F(LogConfigTest, SourceFileKeysAreReadAgainWhenTheyChange) {
  Configure(ModuleKey(u"LogTest"), kEntryExit, 0, 0, folder.Windows(u"t.log"));
  const std::u16string sourceKey = ModuleKey(u"LogTest") + u"\\Watched.cpp";
  Configure(sourceKey, kLogEntry, 0, 0, u"");
  zu::VirtualClock clock;
  CLogModule module("LogTest", u"Apr 20 2021", u"11:14:08", 30);
  CLogSourceFile watched("dir/Watched.cpp");
  // Both objects live until the lambda returns and are destroyed in reverse order, so the lines of
  // B::other fall between the entry and the exit of the watched call.
  auto trace = [&](LPCWSTR name) {
    CLogFunction a(&module, &watched, name, 1);
    CLogFunction b(&module, &file, u"B::other", 2);
  };
  trace(u"W::one");
  // The two keys get opposite categories, so the lines after the poll tell which key was read
  // again: the watched file turns to exit only, B::other to entry only.
  SetDword(sourceKey, u"LogCategories", kLogExit);
  SetDword(ModuleKey(u"LogTest"), u"LogCategories", kLogEntry);
  trace(u"W::beforePoll");
  clock.Advance(30001);
  trace(u"W::afterPoll");
  DeleteValue(sourceKey, u"LogCategories");
  // No key supplies categories for the module any more, so B::other falls silent at the next read,
  // unlike the watched file.
  DeleteValue(ModuleKey(u"LogTest"), u"LogCategories");
  clock.Advance(30001);
  trace(u"W::afterDelete");
  EXPECT_EQ((std::vector<std::string>{"(->) W::one", "(->) B::other", "(<-) B::other",  // first read
                                      "(->) W::beforePoll", "(->) B::other", "(<-) B::other",
                                      "(->) B::other", "(<-) W::afterPoll",  // both keys read again
                                      "(<-) W::afterDelete"}),                // source key keeps kLogExit
            ReadLines(folder.Linux("t.log")));
}

TEST_F(LogConfigTest, CreateKeysCategoryMakesProcessAndModuleKeys) {
  SetDword(RootKey(), u"LogCategories", kLogCreateKeys);
  // Shows that the process key is not there beforehand, so the keys must come from the module's
  // own work.
  EXPECT_FALSE(KeyExists(ProcessKey()));
  CLogModule module("LogTest", u"Apr 20 2021", u"11:14:08", 30);
  { CLogFunction f(&module, &file, u"A::f", 1); }
  EXPECT_TRUE(KeyExists(ModuleKey(u"LogTest")));
}

TEST_F(LogConfigTest, ModulesNamingOneFileShareItsRecord) {
  Configure(ProcessKey(), kEntryExit | kLogInfo, kLogOptIndent | kLogOptSizeLimitKB, 0, folder.Windows(u"Shared.log"));
  // Differs from the process key's file name in letter case only. Records are found by the
  // lower-case configured name, so both modules get the same one.
  SetString(ModuleKey(u"Second"), u"LogFileName", folder.Windows(u"SHARED.LOG"));
  {
    CLogModule first("First", u"Apr 20 2021", u"11:14:08", 30);
    CLogModule second("Second", u"Apr 20 2021", u"11:14:08", 30);
    // Each open function indents what follows by two spaces: B::inner is shifted by two and its
    // information line by four, although two modules write them.
    CLogFunction outer(&first, &file, u"A::outer", 1);
    CLogFunction inner(&second, &file, u"B::inner", 2);
    inner.Log(kLogInfo, 3, u"inside");
  }
  // One indentation for both modules, one file (the first configured spelling), nothing in a second one.
  EXPECT_EQ((std::vector<std::string>{"(->) A::outer", "(->)   B::inner", "(I0)     inside", "(<-)   B::inner",
                                      "(<-) A::outer"}),
            ReadLines(folder.Linux("Shared.log")));
  // The spellings are separate files where the file system respects case, so a second record would
  // show up here.
  EXPECT_FALSE(FileExists(folder.Linux("SHARED.LOG")));
}

}  // namespace
}  // namespace ZuLogging::testing
