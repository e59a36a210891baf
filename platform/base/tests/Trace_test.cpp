/*
 * Checks channel tracing end to end: Configure takes a list of channel names and a log path, Line
 * and NotBuilt write through those settings, and the tests read the log back as text. The settings
 * belong to the process, not to an object, so the fixture gives every test its own path and resets
 * them afterwards. NotBuilt also remembers across calls which entries it has reported, so a test
 * that expects a line from it needs an entry name no earlier call has used. One test leaves the
 * log unopenable and captures stderr instead.
 */
#include "platform/base/Trace.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/NotBuilt.h"
#include "platform/testing/TestRoot.h"
#include "platform/testing/TraceFile.h"

using zu::trace::Channel;

namespace {

using zu::testing::CountOf;
using zu::testing::ReadText;

class TraceTest : public ::testing::Test {
 protected:
  void SetUp() override { m_path = zu::testing::MakeTempDir("trace") + "/trace.log"; }
  // Without this reset, the channels and path of one test would still be in force when the next
  // one starts.
  void TearDown() override { zu::trace::Configure(nullptr, nullptr); }
  std::string m_path;
};

TEST_F(TraceTest, OnlyTheNamedChannelsAreOn) {
  struct Case {
    const char* spec;
    std::vector<Channel> on;
    std::vector<Channel> off;
  };
  const Case cases[] = {
      {"", {}, {Channel::Module, Channel::File, Channel::Kernel}},
      {"module,file", {Channel::Module, Channel::File}, {Channel::Kernel, Channel::Registry}},
      {"kernel registry", {Channel::Kernel, Channel::Registry}, {Channel::File}},
      {"nosuch,,setupapi", {Channel::SetupApi}, {Channel::Shell}},
      {"Module", {}, {Channel::Module}},
      {"all", {Channel::Advapi, Channel::Net, Channel::Spooler, Channel::WinUsb}, {}},
  };
  for (const Case& c : cases) {
    // Each row configures again without a reset, so it also proves that the new list replaces the
    // old one: File is on after "module,file" and must be off after "kernel registry".
    zu::trace::Configure(c.spec, m_path.c_str());
    for (Channel ch : c.on) EXPECT_TRUE(zu::trace::Enabled(ch)) << '"' << c.spec << "\" " << zu::trace::ChannelName(ch);
    for (Channel ch : c.off) EXPECT_FALSE(zu::trace::Enabled(ch)) << '"' << c.spec << "\" " << zu::trace::ChannelName(ch);
  }
}

TEST_F(TraceTest, ALineNamesItsChannelAndProcessAndKeepsErrnoAndTheLastError) {
  zu::trace::Configure("file", m_path.c_str());
  errno = EBUSY;
  SetLastError(0xdeadbeef);
  zu::trace::Line(Channel::File, "opened %s", "x.txt");
  zu::trace::Line(Channel::Kernel, "not shown");
  // Both error values are checked before the log is read, since file access could change them. The
  // calls above cover a channel that is on and one that is off.
  EXPECT_EQ(errno, EBUSY);
  EXPECT_EQ(GetLastError(), 0xdeadbeefu);
  const std::string expected = "zu:file:" + std::to_string(getpid()) + ":" + std::to_string(gettid()) + ": opened x.txt\n";
  EXPECT_EQ(ReadText(m_path), expected);
}

TEST_F(TraceTest, LongTextIsCutToOneLine) {
  zu::trace::Configure("file", m_path.c_str());
  zu::trace::Line(Channel::File, "%s", std::string(5000, 'x').c_str());
  const std::string text = ReadText(m_path);
  EXPECT_EQ(CountOf(text, "\n"), 1u);
  EXPECT_EQ(text.back(), '\n');
  // The bounds leave room for the prefix: at least 1000 of the 5000 characters survive, and the
  // whole line with its newline stays under 1100.
  EXPECT_GE(CountOf(text, "x"), 1000u);
  EXPECT_LT(text.size(), 1100u);
}

TEST_F(TraceTest, NotBuiltFailsWith120AndTracesEachEntryOncePerProcess) {
  zu::trace::Configure("shell", m_path.c_str());
  for (int i = 0; i < 3; ++i) {
    // The marker is set again before each call; otherwise the error code left by the previous call
    // would satisfy the check.
    SetLastError(0xdeadbeef);
    EXPECT_EQ(zu::NotBuilt<HANDLE>(Channel::Shell, "FirstEntryW", INVALID_HANDLE_VALUE), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_CALL_NOT_IMPLEMENTED);
    SetLastError(0xdeadbeef);
    EXPECT_EQ(zu::NotBuilt(Channel::Shell, "SecondEntryW", FALSE), FALSE);
    EXPECT_EQ(GetLastError(), ERROR_CALL_NOT_IMPLEMENTED);
  }
  // A channel that is off still fails the call, and traces nothing.
  SetLastError(0xdeadbeef);
  EXPECT_EQ(zu::NotBuilt<DWORD>(Channel::Advapi, "QuietEntryW", 7), 7u);
  EXPECT_EQ(GetLastError(), ERROR_CALL_NOT_IMPLEMENTED);
  const std::string text = ReadText(m_path);
  EXPECT_EQ(CountOf(text, ": not built: FirstEntryW\n"), 1u) << text;
  EXPECT_EQ(CountOf(text, ": not built: SecondEntryW\n"), 1u) << text;
  EXPECT_EQ(CountOf(text, "QuietEntryW"), 0u) << text;
  EXPECT_EQ(CountOf(text, "zu:shell:"), 2u) << text;
}

TEST_F(TraceTest, LinesOfManyThreadsNeverMix) {
  zu::trace::Configure("all", m_path.c_str());
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < 200; ++i) zu::trace::Line(Channel::Kernel, "thread %d line %d %s", t, i, std::string(300, 'y').c_str());
    });
  for (auto& th : threads) th.join();
  std::ifstream in(m_path);
  std::string line;
  int lines = 0;
  while (std::getline(in, line)) {
    ++lines;
    // A torn line would lack the prefix at its start or hold a second one further in; the final
    // count of 1600 catches lost or joined lines.
    EXPECT_EQ(line.rfind("zu:kernel:", 0), 0u) << line.substr(0, 80);
    EXPECT_EQ(CountOf(line, "zu:"), 1u) << line.substr(0, 80);
  }
  EXPECT_EQ(lines, 8 * 200);
}

TEST_F(TraceTest, AFileThatCannotBeOpenedFallsBackToStderr) {
  // The parent folders "missing/folder" do not exist, so the log cannot be created there.
  zu::trace::Configure("file", (zu::testing::MakeTempDir("x") + "/missing/folder/trace.log").c_str());
  ::testing::internal::CaptureStderr();
  zu::trace::Line(Channel::File, "to stderr");
  EXPECT_NE(::testing::internal::GetCapturedStderr().find(": to stderr\n"), std::string::npos);
}

}  // namespace
