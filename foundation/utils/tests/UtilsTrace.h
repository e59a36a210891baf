#pragma once
// The trace lines the Utils module writes while a test action runs. The module traces into one log file for the
// whole test process; whichever test file configured it first (the settings are read on first use) names the
// file in the registry, so the file is looked up there at each call rather than remembered.
#include "foundation/logging/LogKinds.h"
#include "foundation/testing/LogTestSupport.h"
#include "platform/file/PathMap.h"
#include "platform/registry/Registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace ZuUtilsTest {

inline std::u16string UtilsLogFile() {
  WCHAR szPath[MAX_PATH] = {};
  DWORD cb = sizeof szPath;
  if (RegGetValueW(HKEY_CURRENT_USER, ZuLogging::testing::ModuleKey(u"Utils").c_str(), u"LogFileName",
                   RRF_RT_REG_SZ, nullptr, szPath, &cb) != ERROR_SUCCESS)
    return std::u16string();
  return szPath;
}

class UtilsTraceLog : public ::testing::Environment {
 public:
  void SetUp() override {
    if (!UtilsLogFile().empty()) return;
    ZuLogging::testing::Configure(ZuLogging::testing::ModuleKey(u"Utils"),
                                  ZuLogging::kLogInfo | ZuLogging::kLogError, 0, 15,
                                  zu::ToWindowsPath(zu::testing::MakeTempDir("log")) + u"\\utils.log");
  }
};
inline ::testing::Environment* const g_pUtilsTraceLog = ::testing::AddGlobalTestEnvironment(new UtilsTraceLog);

// Lines of the log written while `action` ran.
inline std::vector<std::string> TraceOf(const std::function<void()>& action) {
  const std::string linux = zu::ToLinuxPath(UtilsLogFile());
  const size_t before = ZuLogging::testing::ReadLines(linux).size();
  action();
  std::vector<std::string> lines = ZuLogging::testing::ReadLines(linux);
  return std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(std::min(before, lines.size())),
                                  lines.end());
}

inline bool HasLine(const std::vector<std::string>& lines, const std::string& text) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != l.npos; });
}

}  // namespace ZuUtilsTest
