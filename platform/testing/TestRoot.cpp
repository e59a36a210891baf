#include "platform/testing/TestRoot.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>

namespace zu::testing {
namespace {

// Never destroyed: the root is removed after the static destructors have run.
std::string& RootStorage() {
  static std::string* root = new std::string;
  return *root;
}

// Runs after main's thread-local and static destructors (the executable's finalisers come after every exit
// handler). Those destructors may still reach the root (a thread's message queue ends at exit and wakes the
// root's waiters, which maps the root's kernel segment), and a root removed before them is made again.
__attribute__((destructor)) void RemoveRootAtExit() {
  std::string& root = RootStorage();
  if (root.empty() || getenv("ZU_KEEP_ROOT")) return;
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

std::string MakeTempDir(const std::string& hint) {
  static std::atomic<int> counter{0};
  std::string dir = Root() + "/tmp/" + hint + std::to_string(counter++);
  std::filesystem::create_directories(dir);
  return dir;
}

}  // namespace zu::testing
