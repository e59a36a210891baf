#include "platform/testing/TestRoot.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

namespace zu::testing {
namespace {

// Never destroyed: the root is removed after the static destructors have run.
std::string& RootStorage() {
  static std::string* root = new std::string;
  return *root;
}

// The NUL-separated contents of a /proc file, empty when it cannot be read.
std::string ProcFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The other processes whose environment holds "ZU_ROOT=root".
std::vector<pid_t> ProcessesOfRoot(const std::string& root) {
  std::vector<pid_t> found;
  const std::string entry = "ZU_ROOT=" + root;
  std::error_code ec;
  for (const auto& d : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = d.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = static_cast<pid_t>(std::stol(name));
    if (pid == getpid()) continue;
    const std::string env = ProcFile(d.path() / "environ");
    for (size_t at = 0; at < env.size();) {
      const size_t end = env.find('\0', at);
      const size_t len = (end == std::string::npos ? env.size() : end) - at;
      if (env.compare(at, len, entry) == 0) {
        found.push_back(pid);
        break;
      }
      if (end == std::string::npos) break;
      at = end + 1;
    }
  }
  return found;
}

// Runs after main's thread-local and static destructors (the executable's finalisers come after every exit
// handler). Those destructors may still reach the root (a thread's message queue ends at exit and wakes the
// root's waiters, which maps the root's kernel segment), and a root removed before them is made again.
__attribute__((destructor)) void RemoveRootAtExit() {
  std::string& root = RootStorage();
  if (root.empty() || getenv("ZU_KEEP_ROOT")) return;
  EndProcessesOfRoot();
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  root.clear();
}

// Before the program's own static initialisers (priority 101 comes first): some of them already open named kernel
// objects (a log module's shared block), which would otherwise land in the default root below HOME.
__attribute__((constructor(101))) void InitRootAtLoad() { InitRoot(); }

}  // namespace

void InitRoot() {
  if (!RootStorage().empty()) return;
  std::string base = std::filesystem::temp_directory_path().string() + "/zu-test-XXXXXX";
  if (!mkdtemp(base.data())) throw std::runtime_error("cannot create the test root");
  RootStorage() = base;
  setenv("ZU_ROOT", base.c_str(), 1);
}

const std::string& Root() { return RootStorage(); }

std::vector<std::string> EndProcessesOfRoot() {
  std::vector<std::string> ended;
  if (Root().empty()) return ended;
  std::vector<pid_t> pids = ProcessesOfRoot(Root());
  for (pid_t pid : pids) {
    std::string line = ProcFile("/proc/" + std::to_string(pid) + "/cmdline");
    for (char& c : line)
      if (c == '\0') c = ' ';
    if (kill(pid, SIGTERM) == 0) ended.push_back(std::to_string(pid) + " " + line);
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (!pids.empty() && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    pids = ProcessesOfRoot(Root());
  }
  for (pid_t pid : pids) kill(pid, SIGKILL);
  return ended;
}

std::string MakeTempDir(const std::string& hint) {
  static std::atomic<int> counter{0};
  std::string dir = Root() + "/tmp/" + hint + std::to_string(counter++);
  std::filesystem::create_directories(dir);
  return dir;
}

}  // namespace zu::testing
