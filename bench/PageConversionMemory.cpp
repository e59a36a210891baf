// Peak memory of the page conversion: one 300-dpi page (letter 2550 x 3300 and legal 2550 x 4200, 24 bits, as
// captured, portrait or landscape) through all three stages, per pipe type. Each conversion runs in a child
// process of its own, so that the figure (the child's peak resident set, counter peak_rss_MB) holds that
// conversion and nothing else; the test page is written row by row and never held whole. The budget is 64 MB.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchPages.h"
#include "platform/base/Utf.h"
#include "platform/file/PathMap.h"
#include "printpath/faxmanager/FaxImagePipe.h"
#include "printpath/faxmanager/FaxPageConverter.h"
#include "printpath/faxmanager/PageStages.h"

namespace {

using namespace ZuFax;

const char16_t* const kPipes[] = {kPipeQdBW, kPipeQdGray, kPipeQdColor, kPipeLaserBW, kPipeLaserGray};

// A white page with black text-like bars, top row first under a positive height.
bool WritePage(const std::string& path, uint32_t width, uint32_t height) {
  const uint32_t stride = (width * 3 + 3) & ~3u;
  std::FILE* f = zubench::CreatePageBitmap(path.c_str(), width, height);
  if (f == nullptr) return false;
  std::vector<unsigned char> row(stride);
  for (uint32_t y = 0; y < height; ++y) {
    const bool line = (y / 40) % 3 == 0;
    for (uint32_t x = 0; x < width; ++x) {
      const unsigned char v = line && (x / 25) % 4 != 3 && x > 150 && x < width - 150 ? 0 : 255;
      row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = v;
    }
    std::fwrite(row.data(), 1, row.size(), f);
  }
  return std::fclose(f) == 0;
}

// The child: converts the page and exits 0 on success.
[[noreturn]] void ConvertInChild(const std::string& folder, const char16_t* pipe, DWORD media, bool landscape) {
  setenv("ZU_ROOT", (folder + "/root").c_str(), 1);
  const std::string file = folder + "/CL2PG001.bmp";
  const uint32_t length = media == kMediaLegal ? 4200 : 3300;
  if (!WritePage(file, landscape ? length : 2550, landscape ? 2550 : length)) _exit(3);
  CCorvoAiOPageInfo page;
  page.m_strPipeType = pipe;
  page.m_strStage2Ext = page.m_strPipeType == kPipeQdColor ? u".jpg" : u".pcx";
  page.m_strStage3Ext = page.m_strPipeType == kPipeQdColor ? u".jpg" : IsLaserPipe(pipe) ? u".pbm" : u".mh";
  page.m_nResolution = 3;
  page.m_nMediaSize = media;
  page.m_nContrast = 50;
  page.m_nJpegQuality = 5170;
  page.m_nPageNumber = 1;
  page.m_bLandscape = landscape ? 1 : 0;
  page.m_strFileName = zu::ToWindowsPath(file);
  HRESULT hr = E_FAIL;
  {
    CFaxImagePipe store(std::make_unique<CFaxPageConverter>());
    store.AddFaxPage(page);
    hr = store.ConvertSourceFaxPages(u"Corvo Fax", u"Corvo Office", u"+1 555 0100");
  }
  _exit(SUCCEEDED(hr) ? 0 : 4);
}

void BM_PageConversionPeakMemory(benchmark::State& state) {
  const char16_t* pipe = kPipes[state.range(0)];
  const DWORD media = static_cast<DWORD>(state.range(1));
  const bool landscape = state.range(2) != 0;
  state.SetLabel(zu::ToUtf8(pipe) + (media == kMediaLegal ? " legal" : " letter") + (landscape ? " landscape" : ""));
  double peakMB = 0;
  for (auto _ : state) {
    char dir[] = "/tmp/zu-bench-XXXXXX";
    if (mkdtemp(dir) == nullptr) {
      state.SkipWithError("no temporary folder");
      return;
    }
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) ConvertInChild(dir, pipe, media, landscape);
    int status = 0;
    struct rusage usage = {};
    wait4(pid, &status, 0, &usage);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    std::filesystem::remove_all(dir);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("the conversion failed");
      return;
    }
    peakMB = std::max(peakMB, usage.ru_maxrss / 1024.0);  // kilobytes on Linux
  }
  state.counters["peak_rss_MB"] = peakMB;
  state.counters["within_64MB"] = peakMB < 64.0 ? 1 : 0;
}

BENCHMARK(BM_PageConversionPeakMemory)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {kMediaLetter, kMediaLegal}, {0, 1}})
    ->ArgNames({"pipe", "media", "landscape"})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
