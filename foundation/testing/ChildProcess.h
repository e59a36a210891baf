#pragma once
// Runs one test of this executable again in a child process, for behaviour that is fixed once per process
// (process-wide caches, the command line, the report at exit). The child's test body finds its case in the
// environment variable kChildCaseVariable and does the child's part instead of starting another child.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/testing/TestRoot.h"

extern char** environ;

namespace ZuUtils::testing {

inline constexpr const char* kChildCaseVariable = "ZU_UTILS_CHILD_CASE";

// The case this process runs as a child, or null in the parent.
inline const char* ChildCase() {
  return std::getenv(kChildCaseVariable);
}

struct ChildResult {
  int exitCode = -1;
  std::string output;
};

// The test named "Suite.Name" of this executable in a child with the given environment changes (an empty value
// removes the variable), current directory (empty: this one) and further arguments after the test filter. The child's
// own test root lies inside this process's root and is kept to its end, so that what the child writes while it ends
// is still there; this root's removal takes it.
inline ChildResult RunChild(const std::string& testName, const std::string& childCase,
                            std::map<std::string, std::string> environment, const std::string& directory,
                            std::vector<std::string> arguments = {}) {
  ChildResult result;
  char exe[4096] = {};
  const ssize_t length = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
  if (length <= 0) return result;
  const std::string outputFile = zu::testing::MakeTempDir("child") + "/output.txt";
  environment[kChildCaseVariable] = childCase;
  environment["TMPDIR"] = zu::testing::MakeTempDir("childroot");
  environment["ZU_KEEP_ROOT"] = "1";

  std::vector<std::string> envStrings;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    if (environment.count(text.substr(0, text.find('='))) == 0) envStrings.push_back(text);
  }
  for (const auto& [name, value] : environment)
    if (!value.empty()) envStrings.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (std::string& text : envStrings) envp.push_back(text.data());
  envp.push_back(nullptr);

  std::string filter = "--gtest_filter=" + testName;
  std::vector<char*> argv = {exe, filter.data()};
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  if (!directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, exe, &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return result;
  int status = 0;
  if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  std::ifstream in(outputFile);
  result.output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return result;
}

}  // namespace ZuUtils::testing
