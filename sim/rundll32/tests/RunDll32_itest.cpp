// The runner as CreateProcessW starts it for "RunDLL32.exe": the entry gets the rest of the line unchanged.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/base/Utf.h"
#include "platform/file/PathMap.h"
#include "platform/kernel/Kernel.h"
#include "platform/module/Process.h"
#include "platform/module/StandIn.h"
#include "platform/testing/BadInputs.h"
#include "platform/testing/TestRoot.h"

namespace {

// The exit code starts at a value the runner does not return, so a process that never started
// cannot pass for one that ended with 0, 1 or 2.
struct RunResult {
  DWORD exitCode = 0xFFFFFFFF;
  std::string recorded;
};

// Runs one command line to its end and returns the exit code with the bytes the probe wrote. The
// probe learns its output path from the environment, so the variable has to be set before the
// process is created.
RunResult Start(const std::u16string& commandLine) {
  RunResult run;
  const std::string out = std::string(std::getenv("ZU_ROOT")) + "/probe.out";
  // Without this, a run whose entry is never called would show the output of the run before it.
  std::remove(out.c_str());
  setenv("ZU_RUNDLL_PROBE_OUT", out.c_str(), 1);
  zu::RegisterStandIn(u"RunDLL32.exe", ZU_RUNDLL32);
  // CreateProcessW takes a writable, null-terminated command line, hence the copy.
  std::vector<WCHAR> line(commandLine.begin(), commandLine.end());
  line.push_back(0);
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    ADD_FAILURE() << "CreateProcessW failed: " << GetLastError();
    return run;
  }
  // EXPECT lets the handles below be closed even when the wait runs out after 30 seconds.
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 30000), WAIT_OBJECT_0);
  GetExitCodeProcess(pi.hProcess, &run.exitCode);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  // Binary, since the wide text is raw UTF-16. If the probe wrote no file, recorded stays empty.
  std::ifstream f(out, std::ios::binary);
  run.recorded.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  return run;
}

std::u16string ProbePath() {
  return zu::ToUtf16(std::string("Z:") + ZU_RUNDLL_PROBE);
}

// The units as they lie in memory, two bytes each, which is also how the probe writes them.
std::string Utf16Bytes(const std::u16string& text) {
  return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
}

// The text holds what a command-line splitter would change: newlines, escaped quotes, a tab,
// doubled backslashes and blanks. The 1 in the expected header is SW_SHOWNORMAL, which the runner
// passes as show.
TEST(RunDll32Test, TheWideEntryGetsTheTextByteForByte) {
  const std::u16string text = u"3\n\"Ann \\\"Q\\\" O'Neil\"\tAcme\\ Ltd\\\\  x \xE9\x263A\n";
  const RunResult run = Start(u"RunDLL32.exe " + ProbePath() + u",Probe " + text);
  EXPECT_EQ(run.exitCode, 0u);
  EXPECT_EQ(run.recorded, "wide 1\n" + Utf16Bytes(text));
}

// The probe has no AnsiOnlyW, so the runner falls back to the plain name. The text is ASCII, so
// its bytes do not depend on the code page.
TEST(RunDll32Test, AnAnsiEntryGetsTheTextInTheAnsiCodePage) {
  const RunResult run = Start(u"RunDLL32.exe " + ProbePath() + u",AnsiOnly a \"b\" \\c");
  EXPECT_EQ(run.exitCode, 0u);
  EXPECT_EQ(run.recorded, "ansi 1\na \"b\" \\c");
}

// In order: the library loads but lacks the entry, the library is missing, and the line has no
// ",ENTRY".
TEST(RunDll32Test, FailuresHaveTheirExitCodes) {
  EXPECT_EQ(Start(u"RunDLL32.exe " + ProbePath() + u",NoSuchEntry x").exitCode, 1u);
  EXPECT_EQ(Start(u"RunDLL32.exe Z:\\no\\such\\library.dll,Probe x").exitCode, 1u);
  EXPECT_EQ(Start(u"RunDLL32.exe " + ProbePath()).exitCode, 2u);
}

// The library from the bad-input table (reached through links whose names hold no blank, as a rundll32 line
// takes them): it cannot be loaded, and the runner says so with the error's text.
TEST(RunDll32Test, TheBadInputTableCannotBeLoadedAndSaysWhy) {
  const std::string links = zu::testing::MakeTempDir("rundll32");
  int i = 0;
  for (const zu::testing::BadInput& bad : zu::testing::MakeBadInputs()) {
    SCOPED_TRACE(bad.what);
    // The counter gives each input its own link name, free of blanks whatever the input's real
    // path holds.
    const std::string link = links + "/case" + std::to_string(i++) + ".dll";
    ASSERT_EQ(symlink(bad.path.c_str(), link.c_str()), 0);
    const zu::testing::ToolOutcome r = zu::testing::RunToolWithoutOverride(ZU_RUNDLL32, {"Z:" + link + ",Probe", "x"});
    EXPECT_EQ(r.exit, 1);
    // The message is matched in pieces, as the error's number and text differ from input to input.
    EXPECT_NE(r.err.find("zu-rundll32: cannot load Z:" + link + ": error "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(" ("), std::string::npos) << "the error's text: " << r.err;
  }
  const zu::testing::ToolOutcome help = zu::testing::RunTool(ZU_RUNDLL32, {"--help"});
  EXPECT_EQ(help.exit, 0);
  EXPECT_NE(help.out.find("usage: zu-rundll32 DLL,ENTRY [TEXT]"), std::string::npos) << help.out;
}

}  // namespace
