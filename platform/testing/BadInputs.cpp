/*
 * Builds a folder of inputs that a tool should refuse, and runs a tool so that file permissions
 * bind it even under root. The run forks, and the child sends its output to two files, drops two
 * capabilities if it is root, and then becomes the tool. The parent leaves waiting and reading
 * those files back to CollectOutcome.
 */
#include "platform/testing/BadInputs.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <linux/capability.h>

#include "platform/testing/TestRoot.h"

extern char** environ;

namespace zu::testing {

std::vector<BadInput> MakeBadInputs(const std::string& garbage) {
  const std::string dir = MakeTempDir("bad input");
  std::vector<BadInput> cases;
  cases.push_back({"missing", dir + "/missing.file", "does not exist"});
  mkdir((dir + "/a directory").c_str(), 0755);
  cases.push_back({"a directory", dir + "/a directory", "is a directory"});
  std::ofstream(dir + "/empty.file").flush();
  cases.push_back({"empty", dir + "/empty.file", "is empty"});
  // The text goes in before the mode drops to 0, as a caller bound by permissions could not open
  // the file for writing afterwards.
  std::ofstream(dir + "/unreadable.file") << garbage;
  chmod((dir + "/unreadable.file").c_str(), 0);
  cases.push_back({"unreadable", dir + "/unreadable.file", "cannot be read (access denied)"});
  std::ofstream(dir + "/garbage.file", std::ios::binary) << garbage;
  cases.push_back({"garbage", dir + "/garbage.file", ""});
  return cases;
}

ToolOutcome RunToolWithoutOverride(const std::string& program, std::vector<std::string> args) {
  const std::string dir = MakeTempDir("run");
  const std::string outPath = dir + "/out", errPath = dir + "/err";
  args.insert(args.begin(), program);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  ToolOutcome r;
  // A plain fork leaves room to run prctl in the child before the tool starts; argv is built
  // beforehand, so the child need not allocate.
  const pid_t pid = fork();
  if (pid == 0) {
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The redirection comes first so that the message below lands in the err file. Exit code 126
    // means the setup failed, 127 that the program could not be executed.
    if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(126);
    // Out of the bounding set, the two are not given back when root's program starts.
    if (geteuid() == 0 &&
        (prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0) != 0 ||
         prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0) != 0)) {
      const char text[] = "cannot give up the file-permission override\n";
      (void)!write(2, text, sizeof text - 1);
      _exit(126);
    }
    execve(program.c_str(), argv.data(), environ);
    _exit(127);
  }
  if (pid < 0) {
    r.err = std::string("cannot start ") + program + ": " + std::strerror(errno);
    return r;
  }
  return CollectOutcome(pid, outPath, errPath);
}

}  // namespace zu::testing
