// The runner as CreateProcessW starts it for "RunDLL32.exe": the entry gets the rest of the line unchanged.
#include <gtest/gtest.h>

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

namespace {

struct RunResult {
  DWORD exitCode = 0xFFFFFFFF;
  std::string recorded;
};

RunResult Start(const std::u16string& commandLine) {
  RunResult run;
  const std::string out = std::string(std::getenv("ZU_ROOT")) + "/probe.out";
  std::remove(out.c_str());
  setenv("ZU_RUNDLL_PROBE_OUT", out.c_str(), 1);
  zu::RegisterStandIn(u"RunDLL32.exe", ZU_RUNDLL32);
  std::vector<WCHAR> line(commandLine.begin(), commandLine.end());
  line.push_back(0);
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    ADD_FAILURE() << "CreateProcessW failed: " << GetLastError();
    return run;
  }
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 30000), WAIT_OBJECT_0);
  GetExitCodeProcess(pi.hProcess, &run.exitCode);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  std::ifstream f(out, std::ios::binary);
  run.recorded.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  return run;
}

std::u16string ProbePath() {
  return zu::ToUtf16(std::string("Z:") + ZU_RUNDLL_PROBE);
}

std::string Utf16Bytes(const std::u16string& text) {
  return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
}

TEST(RunDll32Test, TheWideEntryGetsTheTextByteForByte) {
  const std::u16string text = u"3\n\"Ann \\\"Q\\\" O'Neil\"\tAcme\\ Ltd\\\\  x \xE9\x263A\n";
  const RunResult run = Start(u"RunDLL32.exe " + ProbePath() + u",Probe " + text);
  EXPECT_EQ(run.exitCode, 0u);
  EXPECT_EQ(run.recorded, "wide 1\n" + Utf16Bytes(text));
}

TEST(RunDll32Test, AnAnsiEntryGetsTheTextInTheAnsiCodePage) {
  const RunResult run = Start(u"RunDLL32.exe " + ProbePath() + u",AnsiOnly a \"b\" \\c");
  EXPECT_EQ(run.exitCode, 0u);
  EXPECT_EQ(run.recorded, "ansi 1\na \"b\" \\c");
}

TEST(RunDll32Test, FailuresHaveTheirExitCodes) {
  EXPECT_EQ(Start(u"RunDLL32.exe " + ProbePath() + u",NoSuchEntry x").exitCode, 1u);
  EXPECT_EQ(Start(u"RunDLL32.exe Z:\\no\\such\\library.dll,Probe x").exitCode, 1u);
  EXPECT_EQ(Start(u"RunDLL32.exe " + ProbePath()).exitCode, 2u);
}

}  // namespace
