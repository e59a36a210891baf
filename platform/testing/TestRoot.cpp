#include "platform/testing/TestRoot.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>

namespace zu::testing {
namespace {

std::string& RootStorage() {
  static std::string root;
  return root;
}

}  // namespace

void InitRoot() {
  std::string base = std::filesystem::temp_directory_path().string() + "/zu-test-XXXXXX";
  if (!mkdtemp(base.data())) throw std::runtime_error("cannot create the test root");
  RootStorage() = base;
  setenv("ZU_ROOT", base.c_str(), 1);
}

void RemoveRoot() {
  if (RootStorage().empty() || getenv("ZU_KEEP_ROOT")) return;
  std::error_code ec;
  std::filesystem::remove_all(RootStorage(), ec);
}

const std::string& Root() { return RootStorage(); }

std::string MakeTempDir(const std::string& hint) {
  static std::atomic<int> counter{0};
  std::string dir = Root() + "/tmp/" + hint + std::to_string(counter++);
  std::filesystem::create_directories(dir);
  return dir;
}

}  // namespace zu::testing
