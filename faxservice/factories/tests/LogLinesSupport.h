#pragma once
// The helpers' log-line tests: the lines a piece of code leaves in the fax module's log at the fullest level, and
// the check that each expected line is there with its tag.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "foundation/testing/LogTestSupport.h"

namespace ZuDeviceModel::testing {

struct ExpectedLogLine {
  const char* tag;  // "(##)" for an error line, "(EX)" for an exception line
  const char* text;
};

// Runs `write` with the fax module's log configured into a fresh folder; the lines it wrote.
template <class Write>
std::vector<std::string> FaxLogLinesOf(Write&& write) {
  ZuLogging::testing::TestFolder folder;
  ZuLogging::testing::Configure(ZuLogging::testing::ModuleKey(u"VEDRA_Fax"), 0x3FFFFFFF, 0, 15,
                                folder.Windows(u"fax.log"));
  write();
  return ZuLogging::testing::ReadLines(folder.Linux("fax.log"));
}

// Each expected line is in the log with its tag; when anything failed, the whole log goes to standard error.
template <size_t N>
void ExpectLogLines(const std::vector<std::string>& lines, const ExpectedLogLine (&expected)[N]) {
  for (const ExpectedLogLine& e : expected) {
    bool found = false;
    for (const std::string& line : lines)
      if (line.find(e.tag) != std::string::npos && line.find(e.text) != std::string::npos) found = true;
    EXPECT_TRUE(found) << e.tag << " " << e.text;
  }
  if (!::testing::Test::HasFailure()) return;
  for (const std::string& line : lines) std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace ZuDeviceModel::testing
