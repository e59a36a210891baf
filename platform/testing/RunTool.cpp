/*
 * Runs a program to its end and returns its exit code, stdout and stderr. Output goes to files in
 * a new folder rather than through pipes, so a tool that writes a lot cannot block on a full pipe
 * while the parent waits.
 */
#include "platform/testing/RunTool.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/testing/TestRoot.h"

extern char** environ;

namespace zu::testing {

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

ToolOutcome RunTool(const std::string& program, std::vector<std::string> args) {
  std::string dir = MakeTempDir("run");
  std::string outPath = dir + "/out", errPath = dir + "/err";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Must precede taking the pointers below, since inserting moves the strings.
  args.insert(args.begin(), program);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  ToolOutcome r;
  pid_t pid = 0;
  // Returns the error number itself instead of setting errno, and does not search PATH.
  int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    r.err = "cannot start " + program + ": " + std::strerror(rc);
    return r;
  }
  return CollectOutcome(pid, outPath, errPath);
}

ToolOutcome CollectOutcome(int pid, const std::string& outPath, const std::string& errPath) {
  ToolOutcome r;
  int status = 0;
  waitpid(pid, &status, 0);
  // A tool ended by a signal reports 128 plus its number: SIGSEGV, 11, gives 139.
  r.exit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.out = ReadWholeFile(outPath);
  r.err = ReadWholeFile(errPath);
  return r;
}

}  // namespace zu::testing
