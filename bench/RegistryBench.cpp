// A value set and a value query on a hive of 500 values, beside the plain file work they stand against: writing
// the hive's bytes once to a file of the same folder (the peer of a set) and reading them back (the peer of a
// query). The ratio table gives the plain file's time divided by the registry's. The process runs below a root
// of its own in the temporary folder (on disk, not in memory, where that folder is on disk), removed at the end.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchRatios.h"
#include "platform/registry/Registry.h"

namespace {

constexpr int kValues = 500;
HKEY g_key = nullptr;

std::string MakeRoot() {
  std::string base = std::filesystem::temp_directory_path().string() + "/zu-bench-XXXXXX";
  if (!mkdtemp(base.data())) return {};
  setenv("ZU_ROOT", base.c_str(), 1);
  return base;
}

std::u16string ValueName(int i) {
  std::u16string n = u"Value";
  for (char c : std::to_string(i)) n += static_cast<char16_t>(c);
  return n;
}

bool FillHive() {
  if (RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Bench\\Hive", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &g_key,
                      nullptr) != ERROR_SUCCESS)
    return false;
  const std::u16string text = u"C:\\ProgramData\\Bench\\a value of a typical length";
  for (int i = 0; i < kValues; ++i) {
    std::u16string name = ValueName(i);
    if (RegSetValueExW(g_key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>((text.size() + 1) * 2)) != ERROR_SUCCESS)
      return false;
  }
  return true;
}

std::string HivePath() {
  return std::string(std::getenv("ZU_ROOT")) + "/registry/HKCU.hive";
}

std::string HiveBytes() {
  std::string bytes;
  int fd = open(HivePath().c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return bytes;
  char buf[65536];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) bytes.append(buf, static_cast<size_t>(n));
  close(fd);
  return bytes;
}

void BM_Set(benchmark::State& state) {
  DWORD v = 0;
  for (auto _ : state) {
    ++v;
    if (RegSetValueExW(g_key, u"Value250", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v) !=
        ERROR_SUCCESS) {
      state.SkipWithError("set failed");
      break;
    }
  }
}

void BM_Query(benchmark::State& state) {
  BYTE data[512];
  for (auto _ : state) {
    DWORD type = 0, size = sizeof data;
    if (RegQueryValueExW(g_key, u"Value123", nullptr, &type, data, &size) != ERROR_SUCCESS) {
      state.SkipWithError("query failed");
      break;
    }
    benchmark::DoNotOptimize(data);
  }
}

// The peer of a set: the hive's bytes written once, whole, to a file beside it.
void BM_WriteBytes(benchmark::State& state) {
  const std::string bytes = HiveBytes();
  const std::string path = HivePath() + ".peer";
  for (auto _ : state) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
      state.SkipWithError("write failed");
      if (fd >= 0) close(fd);
      break;
    }
    close(fd);
  }
  unlink(path.c_str());
  state.counters["bytes"] = static_cast<double>(bytes.size());
}

// The peer of a query: the hive's bytes read once, whole.
void BM_ReadBytes(benchmark::State& state) {
  const std::string path = HivePath();
  std::string bytes;
  for (auto _ : state) {
    bytes.clear();
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      state.SkipWithError("open failed");
      break;
    }
    char buf[65536];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) bytes.append(buf, static_cast<size_t>(n));
    close(fd);
    benchmark::DoNotOptimize(bytes.data());
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const std::string root = MakeRoot();
  if (root.empty() || !FillHive()) {
    std::fprintf(stderr, "cannot set up the hive\n");
    return 1;
  }
  benchmark::RegisterBenchmark("Set/zu", BM_Set);
  benchmark::RegisterBenchmark("Set/file", BM_WriteBytes);
  benchmark::RegisterBenchmark("Query/zu", BM_Query);
  benchmark::RegisterBenchmark("Query/file", BM_ReadBytes);
  zubench::RatioReporter reporter("file");
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  RegCloseKey(g_key);
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  return 0;
}
