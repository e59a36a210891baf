// The cost of finding names without regard to case: a Windows path mapped to its Linux place (MapToLinuxPath) for
// a file written as it is on disk, the same file written in other case, and a new file in a folder of 1000
// entries (the folder is read once for a name missing as written), beside the peer of each: stat() of the Linux
// path. The ratio table gives the peer's time divided by the mapping's. The process runs below a root of its own
// in the temporary folder, removed at the end.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/BenchRatios.h"
#include "platform/file/PathMap.h"

namespace {

constexpr int kEntries = 1000;
std::string g_root;

std::string MakeRoot() {
  std::string base = std::filesystem::temp_directory_path().string() + "/zu-bench-XXXXXX";
  if (!mkdtemp(base.data())) return {};
  setenv("ZU_ROOT", base.c_str(), 1);
  return base;
}

bool FillFolder() {
  const std::filesystem::path folder = std::filesystem::path(g_root) / "c" / "Bench" / "Folder";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  for (int i = 0; i < kEntries; ++i) std::ofstream(folder / ("Entry" + std::to_string(i) + ".txt")) << "x";
  return std::filesystem::exists(folder / "Entry500.txt");
}

void Map(benchmark::State& state, const char16_t* path) {
  std::string out;
  for (auto _ : state) {
    if (zu::MapToLinuxPath(path, out) != 0) {
      state.SkipWithError("mapping failed");
      break;
    }
    benchmark::DoNotOptimize(out.data());
  }
}

void Stat(benchmark::State& state, const char* rel) {
  const std::string path = g_root + rel;
  struct stat st {};
  for (auto _ : state) benchmark::DoNotOptimize(stat(path.c_str(), &st));
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  g_root = MakeRoot();
  if (g_root.empty() || !FillFolder()) {
    std::fprintf(stderr, "cannot set up the folder of %d entries\n", kEntries);
    return 1;
  }
  benchmark::RegisterBenchmark("Exact/zu", Map, u"C:\\Bench\\Folder\\Entry500.txt");
  benchmark::RegisterBenchmark("Exact/stat", Stat, "/c/Bench/Folder/Entry500.txt");
  benchmark::RegisterBenchmark("OtherCase/zu", Map, u"C:\\BENCH\\folder\\ENTRY500.TXT");
  benchmark::RegisterBenchmark("OtherCase/stat", Stat, "/c/Bench/Folder/Entry500.txt");
  benchmark::RegisterBenchmark("NewName/zu", Map, u"C:\\Bench\\Folder\\New.txt");
  benchmark::RegisterBenchmark("NewName/stat", Stat, "/c/Bench/Folder/New.txt");
  zubench::RatioReporter reporter("stat");
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::error_code ec;
  std::filesystem::remove_all(g_root, ec);
  return 0;
}
