// The log file: name resolution, header, size limit and roll-over, lines queued while the file is held, the
// spooler-side confinement, and the external monitor.
#include <gtest/gtest.h>

#include <cstdlib>
#include <numeric>
#include <regex>

#include "foundation/logging/ExtMonitorSettings.h"
#include "foundation/logging/Logging.h"
#include "foundation/logging/SpoolerProcess.h"
#include "foundation/testing/LogTestSupport.h"
#include "foundation/winapi/Win32Exception.h"
#include "platform/base/WideText.h"
#include "platform/com/Com.h"
#include "platform/file/Environment.h"
#include "platform/file/FileIo.h"
#include "platform/file/FileSystem.h"
#include "platform/file/Find.h"
#include "platform/file/Paths.h"
#include "platform/kernel/Kernel.h"

namespace ZuLogging::testing {
namespace {

// Drives the logging classes inside the test process and reads back the files they write. A test
// puts its settings in the registry, builds a CLogModule, traces through CLogFunction objects or
// TraceFormat, and compares the file's bytes or lines. The settings have to be there before the
// module is built, and inner blocks end the function and then the module before the file is read.
// The later tests register a COM class as external monitor and compare the calls it records.
// Registry, environment, spooler flag and the monitor's static members are shared by the process,
// so the fixtures reset what their tests depend on.
constexpr DWORD kEntryExit = kLogEntry | kLogExit;


// Counts lines that begin with the prefix; the same text further on in a line does not count. A
// line shorter than the prefix compares unequal.
size_t Count(const std::vector<std::string>& lines, const std::string& prefix) {
  return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
    return l.compare(0, prefix.size(), prefix) == 0;
  }));
}

class LogFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ClearLogKey(); }
  // The flag belongs to the process, so it is reset here, which also happens when a test stops
  // early at an ASSERT.
  void TearDown() override { SetSpoolerProcess(false); }

  void Configure(DWORD categories, DWORD options, const std::u16string& file) {
    // Qualified because the member of the same name hides the free function.
    testing::Configure(ModuleKey(u"LogTest"), categories, options, 0, file);
  }

  TestFolder folder;
  // The function objects get its address, so it has to outlive them; as a member it lives until
  // the test is over.
  CLogSourceFile file{"src/LogFile_test.cpp"};
};

TEST_F(LogFileTest, FileIsUtf16WithoutBomWithCrLf) {
  Configure(kEntryExit, 0, folder.Windows(u"t.log"));
  {
    // Declared before the function object and so destroyed after it: the exit line is written
    // while the module still exists.
    CLogModule module("LogTest", u"Apr 20 2021", u"11:14:08", 30);
    CLogFunction f(&module, &file, u"A::\u00e9t\u00e9", 1);
  }
  std::string bytes = ReadBytes(folder.Linux("t.log"));
  // The accented letters show the encoding: U+00E9 must be stored as the bytes E9 00. Comparing
  // the whole file also rules out a byte-order mark.
  std::u16string expected = u"(->) A::\u00e9t\u00e9\r\n(<-) A::\u00e9t\u00e9\r\n";
  EXPECT_EQ(zu::Utf16ToLeBytes(expected), bytes);
}

TEST_F(LogFileTest, BareNameLandsInCurrentDirectoryAndHeaderShowsItsPath) {
  // Changes the directory of the whole process; the log name below has no folder and is resolved
  // against it.
  ASSERT_TRUE(SetCurrentDirectoryW(folder.windowsDir.c_str()));
  Configure(kEntryExit | kLogHeader, 0, u"Fax.log");
  {
    CLogModule module("LogTest", u"Apr 20 2021", u"11:14:08", 30);
    { CLogFunction f(&module, &file, u"A::first", 1); }
    { CLogFunction f(&module, &file, u"A::second", 2); }
  }
  std::vector<std::string> lines = ReadLines(folder.Linux("Fax.log"));
  // Six header lines and an entry and an exit for each of the two functions.
  ASSERT_EQ(10u, lines.size()) << Join(lines);
  EXPECT_EQ(6u, Count(lines, "(++) ")) << "the header is written once";
  EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(\(\+\+\) Module File Name: .*\\foundation_logging_tests\.exe \(\d+ bytes\))"))) << lines[0];
  // The 23 characters are the label; what follows depends on how the tests were started.
  EXPECT_EQ("(++)     Command Line: ", lines[1].substr(0, 23));
  EXPECT_EQ("(++)     File Version: 1.0.0.0", lines[2]);
  EXPECT_EQ("(++)       Process ID: [" + std::to_string(GetCurrentProcessId()) + "] ", lines[3]);
  EXPECT_EQ("(++)         Built on: Apr 20 2021 11:14:08", lines[4]);
  EXPECT_EQ("(++)    Log File Name: <" + zu::ToUtf8(folder.Windows(u"Fax.log")) + ">", lines[5]);
  EXPECT_EQ("(->) A::first", lines[6]);
}

TEST_F(LogFileTest, UniqueNameInExpandedTempFolder) {
  // The variable is set in this process, where the log expands %TEMP%, so the file lands in the
  // test's own folder.
  ASSERT_TRUE(SetEnvironmentVariableW(u"TEMP", folder.windowsDir.c_str()));
  Configure(kEntryExit, kLogOptUniqueName, u"%TEMP%\\fax.log");
  {
    CLogModule module("LogTest", u"Apr 20 2021", u"11:14:08", 30);
    CLogFunction f(&module, &file, u"A::f", 1);
  }
  std::vector<std::u16string> names = FilesIn(folder.windowsDir, u"*");
  ASSERT_EQ(1u, names.size());
  // The name keeps "fax" from fax.log, then has a hexadecimal number and the ending .tmp.
  EXPECT_TRUE(std::regex_match(zu::ToUtf8(names[0]), std::regex(R"(fax[0-9A-F]+\.tmp)"))) << zu::ToUtf8(names[0]);
  EXPECT_EQ((std::vector<std::string>{"(->) A::f", "(<-) A::f"}), ReadLines(folder.Linux(zu::ToUtf8(names[0]))));
}

TEST_F(LogFileTest, TruncateEmptiesAnExistingFile) {
  struct Case {
    const char* name;
    DWORD options;
    size_t lines;
  };
  // The file starts with one old line and the function adds two, so appending gives 3 lines and
  // truncating 2.
  const Case cases[] = {{"appends", 0, 3}, {"truncates", kLogOptTruncate, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearLogKey();
    TestFolder caseFolder;
    {
      HANDLE h = CreateFileW(caseFolder.Windows(u"t.log").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
      DWORD written = 0;
      // 10 is a count of bytes: three letters, CR and LF make five UTF-16 units.
      WriteFile(h, u"old\r\n", 10, &written, nullptr);
      // The handle was opened with share mode 0, so the log could not open the file before this
      // close.
      CloseHandle(h);
    }
    testing::Configure(ModuleKey(u"LogTest"), kEntryExit, c.options, 0, caseFolder.Windows(u"t.log"));
    {
      CLogModule module("LogTest", u"Apr 20 2021", u"11:14:08", 30);
      CLogFunction f(&module, &file, u"A::f", 1);
    }
    EXPECT_EQ(c.lines, ReadLines(caseFolder.Linux("t.log")).size());
  }
}

TEST_F(LogFileTest, SizeLimitStopsLoggingWithTheLimitText) {
  Configure(kEntryExit | kLogInfo, 0x0001, folder.Windows(u"t.log"));
  {
    CLogModule module("LogTest", u"Apr 20 2021", u"11:14:08", 30);
    // A turn writes an entry, a text and an exit, roughly 110 bytes, so 40 turns go far beyond the
    // limit of 1024 bytes.
    for (int i = 0; i < 40; ++i) {
      CLogFunction f(&module, &file, u"ZuTest::CThing::Repeat", 1);
      f.Log(kLogInfo, 2, u"line %d", i);
    }
  }
  std::string bytes = ReadBytes(folder.Linux("t.log"));
  std::u16string limit = u"*** FILE SIZE LIMIT REACHED, LOGGING DISABLED FOR LogTest MODULE ***";
  ASSERT_GE(bytes.size(), 1024u + limit.size() * 2);
  EXPECT_EQ(zu::Utf16ToLeBytes(limit), bytes.substr(bytes.size() - limit.size() * 2));
  // The line before the text is the one that reached 1024 bytes.
  EXPECT_LT(bytes.size() - limit.size() * 2 - 40 * 2, 1024u);
}

TEST_F(LogFileTest, RollOverStartsANewUniqueFileWithItsHeader) {
  Configure(kEntryExit | kLogInfo | kLogHeader, kLogOptRollOver | 0x0001, folder.Windows(u"fax.log"));
  {
    CLogModule module("LogTest", u"Apr 20 2021", u"11:14:08", 30);
    for (int i = 0; i < 40; ++i) {
      CLogFunction f(&module, &file, u"ZuTest::CThing::Repeat", 1);
      f.Log(kLogInfo, 2, u"line %d", i);
    }
  }
  std::vector<std::u16string> names = FilesIn(folder.windowsDir, u"fax*.tmp");
  ASSERT_GE(names.size(), 3u);
  size_t total = 0;
  for (const std::u16string& name : names) {
    std::vector<std::string> lines = ReadLines(folder.Linux(zu::ToUtf8(name)));
    SCOPED_TRACE(zu::ToUtf8(name));
    // Six header lines and at least one line of the run, so no file is opened just for its header.
    ASSERT_GE(lines.size(), 7u);
    EXPECT_EQ(6u, Count(lines, "(++) "));
    // The header shows the unique name that was really made, not the configured fax.log.
    EXPECT_EQ("(++)    Log File Name: <" + zu::ToUtf8(folder.Windows(name)) + ">", lines[5]);
    total += Count(lines, "(I0) line ");
  }
  // Files are ordered by their hexadecimal numbers, which need not follow the order of making; the last one
  // made is the one that has not reached the limit yet.
  EXPECT_EQ(40u, total);
}

// The limit counts from the end of the header: a header longer than the limit still leaves every file its
// lines, and a line that follows the one reaching the limit outside any function (the error text of an exit)
// opens the next file instead of being lost.
TEST_F(LogFileTest, RollOverKeepsEveryLineWhateverTheHeaderLength) {
  // Passed as the build date, which the header prints: 1500 characters are 3000 bytes, well over
  // the limit of 1024.
  const std::u16string longStamp(1500, u'7');
  const std::u16string stamps[] = {u"Apr 20 2021", longStamp};
  for (const std::u16string& stamp : stamps) {
    SCOPED_TRACE(stamp.size());
    ClearLogKey();
    TestFolder caseFolder;
    testing::Configure(ModuleKey(u"LogTest"), kEntryExit | kLogInfo | kLogHeader | kLogErrorText,
                       kLogOptRollOver | 0x0001, 0, caseFolder.Windows(u"fax.log"));
    {
      CLogModule module("LogTest", stamp.c_str(), u"11:14:08", 30);
      for (int i = 0; i < 40; ++i) {
        CLogFunction f(&module, &file, u"ZuTest::CThing::Repeat", 1);
        f.Log(kLogInfo, 2, u"line %d", i);
        // Makes each function end with error 5, so that an error text line is written besides the
        // exit line.
        f.SetResult(static_cast<HRESULT>(ERROR_ACCESS_DENIED));
      }
    }
    std::vector<std::u16string> names = FilesIn(caseFolder.windowsDir, u"fax*.tmp");
    ASSERT_GE(names.size(), 3u);
    std::vector<int> numbers;
    size_t errors = 0, exits = 0;
    for (const std::u16string& name : names) {
      SCOPED_TRACE(zu::ToUtf8(name));
      std::vector<std::string> lines = ReadLines(caseFolder.Linux(zu::ToUtf8(name)));
      ASSERT_GT(lines.size(), 6u) << "more than a header";
      EXPECT_EQ(6u, Count(lines, "(++) "));
      // Together with the count above: the six header lines are the first six of the file, and no
      // others follow.
      EXPECT_EQ(6u, Count(std::vector<std::string>(lines.begin(), lines.begin() + 6), "(++) "));
      for (const std::string& line : lines) {
        if (line.rfind("(I0) line ", 0) == 0) numbers.push_back(std::stoi(line.substr(10)));
      }
      errors += Count(lines, "(**) [Err: 0x00000005]");
      exits += Count(lines, "(<-) CThing::Repeat");
    }
    // The files are read in the order of their names, so the numbers arrive in mixed order. After
    // sorting they must equal 0 to 39, which shows a lost and a doubled line alike.
    std::sort(numbers.begin(), numbers.end());
    std::vector<int> all(40);
    std::iota(all.begin(), all.end(), 0);
    EXPECT_EQ(all, numbers) << "each line once";
    EXPECT_EQ(40u, exits);
    EXPECT_EQ(40u, errors);
  }
}

TEST_F(LogFileTest, LinesWaitWhileAnotherWriterHoldsTheFile) {
  Configure(kEntryExit | kLogInfo, 0, folder.Windows(u"t.log"));
  zu::VirtualClock clock;  // the 120 ms of retries pass at once
  // Not in an inner block as in the tests above: the same module has to live through the hold to
  // write its waiting lines afterwards.
  CLogModule module("LogTest", u"Apr 20 2021", u"11:14:08", 30);
  { CLogFunction f(&module, &file, u"A::before", 1); }
  // Share mode 0 keeps the log from opening the file until this handle is closed.
  HANDLE holder = CreateFileW(folder.Windows(u"t.log").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, holder);
  // Sends the debug output to stderr, where the test can capture it.
  setenv("ZU_DEBUG_OUTPUT", "1", 1);
  ::testing::internal::CaptureStderr();
  {
    CLogFunction f(&module, &file, u"A::held", 2);
    f.Log(kLogInfo, 3, u"while held");
  }
  std::string err = ::testing::internal::GetCapturedStderr();
  unsetenv("ZU_DEBUG_OUTPUT");
  // Has to come before the next function, whose first line finds the file free and brings the
  // waiting lines out ahead of itself.
  CloseHandle(holder);
  { CLogFunction f(&module, &file, u"A::after", 4); }
  EXPECT_EQ((std::vector<std::string>{"(->) A::before", "(<-) A::before", "--- Queued Lines Start ---", "(->) A::held",
                                      "(I0) while held", "(<-) A::held", "--- Queued Lines End ---", "(->) A::after",
                                      "(<-) A::after"}),
            ReadLines(folder.Linux("t.log")));
  // 0x20 is the Windows error for a sharing violation, the result of the exclusive handle.
  std::string expected = "Unable to open log file:\r\n<" + zu::ToUtf8(folder.Windows(u"t.log")) +
                         ">\r\n[Err: 0x00000020] The process cannot access the file because it is being used by "
                         "another process.\r\n";
  // Position 0: the message opens the output, and further output may follow it.
  EXPECT_EQ(0u, err.find(expected)) << err;
}

TEST_F(LogFileTest, QueueKeepsTheNewestLinesAndCountsTheDropped) {
  Configure(kLogInfo, 0, folder.Windows(u"t.log"));
  // The retries run on virtual time; at up to 120 ms for each of 1005 lines they could otherwise
  // take about two minutes.
  zu::VirtualClock clock;
  CLogModule module("LogTest", u"Apr 20 2021", u"11:14:08", 30);
  module.TraceFormat(nullptr, kLogInfo, u"first");
  HANDLE holder = CreateFileW(folder.Windows(u"t.log").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, holder);
  // Five more than the queue holds, so the oldest, 0 to 4, are dropped.
  for (int i = 0; i < 1005; ++i) module.TraceFormat(nullptr, kLogInfo, u"queued %d", i);
  CloseHandle(holder);
  module.TraceFormat(nullptr, kLogInfo, u"last");
  std::vector<std::string> lines = ReadLines(folder.Linux("t.log"));
  // In order: the first line, the start mark, the count of dropped lines, 1000 kept lines, the end
  // mark and the last line. Queued line n stands at index n - 2, so 5 is at 3 and 1004 at 1002.
  ASSERT_EQ(1u + 1 + 1 + 1000 + 1 + 1, lines.size());
  EXPECT_EQ("--- Queued Lines Start ---", lines[1]);
  EXPECT_EQ("--- 5 Queued Lines Dropped ---", lines[2]);
  EXPECT_EQ("(I0) queued 5", lines[3]);
  EXPECT_EQ("(I0) queued 1004", lines[1002]);
  EXPECT_EQ("--- Queued Lines End ---", lines[1003]);
  EXPECT_EQ("(I0) last", lines[1004]);
}

TEST_F(LogFileTest, UnopenableFileQueuesAtOnce) {
  // The folder does not exist yet, so opening fails for a reason other than another writer. No
  // virtual clock is needed here.
  Configure(kLogInfo, 0, folder.Windows(u"missing\\t.log"));
  CLogModule module("LogTest", u"Apr 20 2021", u"11:14:08", 30);
  module.TraceFormat(nullptr, kLogInfo, u"lost for now");
  EXPECT_FALSE(FileExists(folder.Linux("missing/t.log")));
  // The log does not make the folder itself, as the check above shows. Once it exists, the next
  // line opens the file and the waiting line goes in first.
  ASSERT_TRUE(CreateDirectoryW(folder.Windows(u"missing").c_str(), nullptr));
  module.TraceFormat(nullptr, kLogInfo, u"found");
  EXPECT_EQ((std::vector<std::string>{"--- Queued Lines Start ---", "(I0) lost for now", "--- Queued Lines End ---",
                                      "(I0) found"}),
            ReadLines(folder.Linux("missing/t.log")));
}

TEST_F(LogFileTest, SpoolerSideHostConfinesTheLogFileToTheLogFolder) {
  // Files that other tests of the process left in the log folder.
  const std::vector<std::u16string> before = FilesIn(LogFolder(), u"*");
  // Set before a module is built; TearDown takes it back.
  SetSpoolerProcess(true);
  struct Case {
    const char* name;
    std::u16string configured;
    std::u16string expected;  // below the log folder; empty: no file at all
  };
  // Of the configured path just the last part counts, whichever slash is used: the climbing path
  // ends as x.log in the log folder. A last part of ".." or one with a colon gives no file.
  const Case cases[] = {
      {"other folder", folder.Windows(u"evil.log"), u"evil.log"},
      {"climbing", u"C:\\Windows\\..\\..\\Corvo\\Logs\\..\\x.log", u"x.log"},
      {"forward slashes", u"C:/Windows/System32/drivers.log", u"drivers.log"},
      {"no file name", folder.windowsDir + u"\\..", u""},
      {"stream name", u"C:\\Logs\\fax.log:stream", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearLogKey();
    Configure(kEntryExit, 0, c.configured);
    {
      CLogModule module("LogTest", u"Apr 20 2021", u"11:14:08", 30);
      CLogFunction f(&module, &file, u"A::f", 1);
    }
    EXPECT_TRUE(FilesIn(folder.windowsDir, u"*").empty());
    if (!c.expected.empty()) {
      std::string path = zu::ToLinuxPath(LogFolder() + u"\\" + c.expected);
      EXPECT_EQ((std::vector<std::string>{"(->) A::f", "(<-) A::f"}), ReadLines(path));
      // Leaves the folder as it was found, which the comparison after the loop relies on.
      DeleteFileW((LogFolder() + u"\\" + c.expected).c_str());
    }
  }
  // Covers the two cases without a file as well: they must leave nothing in the log folder.
  EXPECT_EQ(before, FilesIn(LogFolder(), u"*"));
}

// Records every call it gets. The monitor block is process-wide and may outlive a test (the system's modules
// keep it), so each test registers a class of its own and records only the calls of its own monitors.
class CTestMonitor final : public ILogExtMonitor {
 public:
  // Number of the current monitor class. A monitor copies it when it is made and records calls
  // only while the two are equal, so a late call to an older monitor does not reach the running
  // test.
  static inline int generation = 0;
  static inline std::vector<std::string> calls;
  // Counted by the class factory, so it also shows a monitor that was made but not called.
  static inline int created = 0;
  // What FunctionEntered does besides recording: nothing, trace through this module, or fault.
  static inline CLogModule* traceThrough = nullptr;
  static inline bool fault = false;

  virtual ~CTestMonitor() = default;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    return zu::com::QueryAnswers<zu::com::Answer<ILogExtMonitor, IID_IDispatch, IID_ILogExtMonitor>>(this, riid, ppv);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is kept in a local variable because the object may be gone when it is returned.
    ULONG refs = --m_refs;
    if (refs == 0) {
      if (m_generation == generation) calls.push_back("released");
      delete this;
    }
    return refs;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Start(BSTR a, BSTR b) override { return Record("Start", a, b); }
  HRESULT STDMETHODCALLTYPE End(BSTR a) override { return Record("End", a); }
  HRESULT STDMETHODCALLTYPE ClassEntered(BSTR a) override { return Record("ClassEntered", a); }
  // The order matters: tracing comes first, and a fault leaves before Record, so a faulting call
  // does not show in the list.
  HRESULT STDMETHODCALLTYPE FunctionEntered(BSTR a) override {
    if (traceThrough != nullptr) traceThrough->TraceFormat(nullptr, kLogEntry, u"from the monitor");
    if (fault) {
      EXCEPTION_RECORD record{};
      record.ExceptionCode = EXCEPTION_ACCESS_VIOLATION;
      zu::RaiseStructuredException(record);
    }
    return Record("FunctionEntered", a);
  }
  HRESULT STDMETHODCALLTYPE FunctionLeft(BSTR a) override { return Record("FunctionLeft", a); }

 private:
  // Writes a call as its name and arguments, such as "FunctionEntered A::f". The second argument
  // is left out when it is null.
  HRESULT Record(const char* what, BSTR a, BSTR b = nullptr) {
    if (m_generation != generation) return S_OK;
    std::string call = std::string(what) + " " + zu::ToUtf8(a);
    if (b != nullptr) call += " " + zu::ToUtf8(b);
    calls.push_back(call);
    return S_OK;
  }
  // Starts at 0, so whoever makes a monitor has to call AddRef before anything may call Release.
  ULONG m_refs = 0;
  int m_generation = generation;
};

class LogMonitorTest : public LogFileTest {
 protected:
  void SetUp() override {
    // Must run first: it clears the log key, and the settings written below would be lost if it
    // came later.
    LogFileTest::SetUp();
    CTestMonitor::calls.clear();
    CTestMonitor::created = 0;
    CTestMonitor::traceThrough = nullptr;
    CTestMonitor::fault = false;
    UseNewMonitorClass();
    Configure(kEntryExit, 0, folder.Windows(u"t.log"));
    SetString(ProcessKey(), u"ExtMonitorParmFile", u"");
  }
  void TearDown() override {
    zu::com::RevokeClassFactory(m_cookie);
    LogFileTest::TearDown();
  }

  // A class of its own, named in the registry; calls of earlier monitors are no longer recorded.
  void UseNewMonitorClass() {
    // A cookie of 0 means that nothing is registered yet, as on the call from SetUp.
    if (m_cookie != 0) zu::com::RevokeClassFactory(m_cookie);
    CTestMonitor::calls.clear();
    CTestMonitor::created = 0;
    // From here on older monitors are silent; the monitors made by the factory below take the new
    // number.
    ++CTestMonitor::generation;
    ASSERT_EQ(S_OK, CoCreateGuid(&m_clsid));
    // A class id in braces has 38 characters and a terminating zero, so 40 is enough.
    WCHAR szClsid[40] = {};
    StringFromGUID2(m_clsid, szClsid, 40);
    m_wsClsid = szClsid;
    // The extra reference holds the monitor during QueryInterface. The Release after it leaves the
    // caller's reference on success and deletes the monitor on failure.
    m_cookie = zu::com::RegisterClassInstances(m_clsid, [](REFIID riid, void** ppv) {
      ++CTestMonitor::created;
      auto* monitor = new CTestMonitor;
      monitor->AddRef();
      HRESULT hr = monitor->QueryInterface(riid, ppv);
      monitor->Release();
      return hr;
    });
    SetString(ProcessKey(), u"ExtMonitorCLSID", m_wsClsid);
  }

  // Two functions of one class and one without a class, so a change of class happens twice: to
  // CFirst and to none.
  void TraceTwoOfOneClassAndOneOfAnother(CLogModule& module) {
    { CLogFunction f(&module, &file, u"ZuTest::CFirst::One", 1); }
    { CLogFunction f(&module, &file, u"ZuTest::CFirst::Two", 2); }
    { CLogFunction f(&module, &file, u"Free", 3); }
  }

  DWORD m_cookie = 0;
  CLSID m_clsid{};
  std::u16string m_wsClsid;
};

TEST_F(LogMonitorTest, FlagsChooseTheCalls) {
  struct Case {
    const char* name;
    DWORD flags;
    std::vector<std::string> calls;
  };
  // Bit 0x1 reports classes, and 0x6 reports entering and leaving. CFirst is reported once for its
  // two functions, and Free, which has no class, as <unknown>.
  const Case cases[] = {
      {"entered and left, no classes", 0x6,
       {"FunctionEntered CFirst::One", "FunctionLeft CFirst::One", "FunctionEntered CFirst::Two",
        "FunctionLeft CFirst::Two", "FunctionEntered Free", "FunctionLeft Free"}},
      {"classes once per change", 0x1, {"ClassEntered CFirst", "ClassEntered <unknown>"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A monitor of the case before may still be alive, so each case gets a class and an empty list
    // of its own.
    UseNewMonitorClass();
    SetDword(ProcessKey(), u"ExtMonitorFlags", c.flags);
    {
      CLogModule module("LogTest", u"Apr 20 2021", u"11:14:08", 30);
      TraceTwoOfOneClassAndOneOfAnother(module);
    }
    // Start comes first whatever the flags are.
    std::vector<std::string> expected = {"Start <unknown> <unknown>"};
    expected.insert(expected.end(), c.calls.begin(), c.calls.end());
    // The monitor goes with the block, which the system's modules may keep beyond this test.
    std::vector<std::string> calls = CTestMonitor::calls;
    if (!calls.empty() && calls.back() == "released") calls.pop_back();
    EXPECT_EQ(expected, calls);
  }
}

TEST_F(LogMonitorTest, NewClassIdEndsTheMonitorAndStartsTheNext) {
  // 0x2 reports entering alone, so no FunctionLeft appears in the expected list.
  SetDword(ProcessKey(), u"ExtMonitorFlags", 0x2);
  SetString(ProcessKey(), u"ExtMonitorParmFile", u"C:\\monitor.ini");
  zu::VirtualClock clock;
  CLogModule module("LogTest", u"Apr 20 2021", u"11:14:08", 30);
  { CLogFunction f(&module, &file, u"A::one", 1); }
  // The lower-case text differs from the old value but names the same class id, so the registered
  // factory can still serve it.
  std::u16string wsLower = m_wsClsid;
  for (WCHAR& c : wsLower) c = towlower(c);
  SetString(ProcessKey(), u"ExtMonitorCLSID", wsLower);
  // Just over 30 seconds, enough for the next function to see the changed value.
  clock.Advance(30001);
  { CLogFunction f(&module, &file, u"A::two", 2); }
  EXPECT_EQ(2, CTestMonitor::created);
  // The old monitor gets End and is released before the next one starts. The module is still alive
  // here, so the second monitor has no End yet.
  EXPECT_EQ((std::vector<std::string>{"Start C:\\monitor.ini C:\\monitor.ini", "FunctionEntered A::one",
                                      "End " + zu::ToUtf8(ExecutableName()), "released",
                                      "Start C:\\monitor.ini C:\\monitor.ini", "FunctionEntered A::two"}),
            CTestMonitor::calls);
}

TEST_F(LogMonitorTest, TracingFromTheMonitorIsDroppedNotRecursed) {
  SetDword(ProcessKey(), u"ExtMonitorFlags", 0x2);
  {
    CLogModule module("LogTest", u"Apr 20 2021", u"11:14:08", 30);
    // The monitor now traces through the module that is calling it. Its line must not reach the
    // file, and FunctionEntered must come once.
    CTestMonitor::traceThrough = &module;
    CLogFunction f(&module, &file, u"A::f", 1);
  }
  EXPECT_EQ((std::vector<std::string>{"(->) A::f", "(<-) A::f"}), ReadLines(folder.Linux("t.log")));
  EXPECT_EQ(1u, std::count(CTestMonitor::calls.begin(), CTestMonitor::calls.end(), "FunctionEntered A::f"));
}

TEST_F(LogMonitorTest, StructuredExceptionWhileWritingIsReportedAndSwallowed) {
  SetDword(ProcessKey(), u"ExtMonitorFlags", 0x2);
  CTestMonitor::fault = true;
  setenv("ZU_DEBUG_OUTPUT", "1", 1);
  ::testing::internal::CaptureStderr();
  {
    CLogModule module("LogTest", u"Apr 20 2021", u"11:14:08", 30);
    CLogFunction f(&module, &file, u"A::f", 1);
    // Checked while the function object is still alive: the exception raised during its entry must
    // already be destroyed.
    EXPECT_EQ(0, ZuUtils::CWin32Exception::GetLiveCount());
  }
  std::string err = ::testing::internal::GetCapturedStderr();
  unsetenv("ZU_DEBUG_OUTPUT");
  // The exact text proves a single report: the flags ask for a call on entering, so the exit does
  // not fault again.
  EXPECT_EQ("Exception Exit: InternalLogSimpleString (Access violation)\r\n", err);
  // The fault in the monitor costs no line of the file.
  EXPECT_EQ((std::vector<std::string>{"(->) A::f", "(<-) A::f"}), ReadLines(folder.Linux("t.log")));
}

TEST_F(LogMonitorTest, BadClassIdMakesNoMonitor) {
  // Overwrites the valid class id from SetUp with text that is no class id; a file is still
  // configured, so the function is traced as usual.
  SetString(ProcessKey(), u"ExtMonitorCLSID", u"not a class id");
  {
    CLogModule module("LogTest", u"Apr 20 2021", u"11:14:08", 30);
    CLogFunction f(&module, &file, u"A::f", 1);
  }
  EXPECT_EQ(0, CTestMonitor::created);
}

TEST_F(LogMonitorTest, SpoolerSideHostNeverMakesTheMonitor) {
  SetSpoolerProcess(true);
  // Asks for the three kinds of calls, and SetUp has registered a working class, so the missing
  // monitor is due to the spooler flag.
  SetDword(ProcessKey(), u"ExtMonitorFlags", 0x7);
  {
    CLogModule module("LogTest", u"Apr 20 2021", u"11:14:08", 30);
    CLogFunction f(&module, &file, u"A::f", 1);
  }
  EXPECT_EQ(0, CTestMonitor::created);
  EXPECT_TRUE(CTestMonitor::calls.empty());
}

}  // namespace
}  // namespace ZuLogging::testing
