#pragma once
// Runs a built program of the project from a test, without a shell, with this process's environment (and so its
// ZU_ROOT), and gives back its exit code and what it printed.
#include <string>
#include <vector>

namespace zu::testing {

struct ToolOutcome {
  int exit = -1;  // 128 + the signal when it was killed; -1 when it could not start (err says why)
  std::string out, err;
};

ToolOutcome RunTool(const std::string& program, std::vector<std::string> args);

// Waits for the started child `pid` and gives its exit code and the outputs it wrote to outPath and errPath.
ToolOutcome CollectOutcome(int pid, const std::string& outPath, const std::string& errPath);

// The whole file, or empty when it cannot be read.
std::string ReadWholeFile(const std::string& path);

}  // namespace zu::testing
