// Fax coding speed: MH, MR and MMR of four 1728 × 2200 pages by our encoder and by libtiff (Group 3 1-D, 2-D and
// Group 4, into memory), and a whole one-bit bitmap → MH conversion through the chain driver. The table at the end
// gives libtiff's time over ours per case.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchRatios.h"
#include "printpath/imagepipeline/BitmapDecodeTransform.h"
#include "printpath/imagepipeline/FaxEncodeTransform.h"
#include "printpath/imagepipeline/LittleEndian.h"
#include "printpath/imagepipeline/TransformChain.h"
#include "printpath/testing/FaxPages.h"
#include "printpath/testing/LibtiffFax.h"

namespace {

using namespace ZuImagePipeline;
using faxtest::Coding;
using faxtest::Page;

constexpr uint32_t kWidth = 1728;
constexpr uint32_t kHeight = 2200;

// A photograph as the page conversion's error diffusion leaves it: a smooth grey field with hard-edged shapes and
// a little grain, diffused to one bit (Floyd-Steinberg weights). Unlike the ordered dither its changes have no
// period, so neither row coding nor the reference row finds a pattern.
Page PhotoPage(const std::string& name, uint32_t width, uint32_t height) {
  Page p = faxtest::BlankPage(name, width, height);
  p.SetPadBits(false);
  std::mt19937 rng(11);
  std::vector<int> errors(width + 2, 0), next(width + 2, 0);
  for (uint32_t y = 0; y < height; ++y) {
    std::fill(next.begin(), next.end(), 0);
    for (uint32_t x = 0; x < width; ++x) {
      const double dx = x - 0.6 * width, dy = y - 0.4 * height;
      const bool disc = dx * dx + dy * dy < 0.09 * width * width;
      const bool band = (x + y / 2) % 700 < 90;
      double level = 128 + 70 * std::sin(x * 0.006) * std::cos(y * 0.004) + (disc ? 60 : 0) - (band ? 50 : 0);
      level += static_cast<int>(rng() % 17) - 8;
      const int want = static_cast<int>(level) + errors[x + 1] / 16;
      const bool black = want < 128;  // a dark level leaves more black pixels
      const int err = want - (black ? 0 : 255);
      errors[x + 2] += 7 * err;
      next[x] += 3 * err;
      next[x + 1] += 5 * err;
      next[x + 2] += err;
      p.Set(x, y, black);
    }
    errors.swap(next);
  }
  return p;
}

const std::vector<Page>& Pages() {
  static const std::vector<Page> pages = [] {
    std::vector<Page> p;
    p.push_back(faxtest::BlankPage("blank", kWidth, kHeight).Masked());
    p.push_back(faxtest::TextPage("text", kWidth, kHeight).Masked());
    p.push_back(faxtest::HalftonePage("halftone", kWidth, kHeight).Masked());
    p.push_back(PhotoPage("photo", kWidth, kHeight));
    return p;
  }();
  return pages;
}

BYTE CodingValue(Coding coding) {
  switch (coding) {
    case Coding::kMH:
      return kFaxCodingMH;
    case Coding::kMR:
      return kFaxCodingMR;
    case Coding::kMMR:
      return kFaxCodingMMR;
  }
  return 0xFF;
}

ImageInfo PageInfo(LONG yResolution) {
  ImageInfo info;
  info.m_lWidth = kWidth;
  info.m_lBitsPerPixel = 1;
  info.m_lComponents = 1;
  info.m_lXResolution = 200 * kOneDpi;
  info.m_lYResolution = yResolution;
  info.m_lHeight = kUnknownHeight;
  return info;
}

// Our encoder, called row by row as the driver calls it, into a strip sized as the chain sizes its last stage's;
// the page's bytes are summed into `out`.
size_t EncodeOurs(const Page& page, Coding coding, std::vector<BYTE>& out) {
  CFaxEncodeTransform t;
  // MR at 200 dpi (K = 4), as libtiff's 2-D coding uses K = 4 at fine resolution.
  const ULONGLONG params[kParameterSlots] = {CodingValue(coding), 0, 16};
  DWORD consumed = 0, next = 0, produced = 0, pos = 0, cbIn = 0, cbOut = 0;
  ImageInfo in, outInfo;
  t.SetInputImageInfo(PageInfo(200 * kOneDpi));
  t.SetParameters(params);
  t.Start(0, nullptr, &consumed, &next, &in, &outInfo);
  t.GetBufferSizes(&cbIn, &cbOut);
  cbOut = std::max(cbOut, kMinStagingSize);
  if (out.size() < cbOut) out.resize(cbOut);
  size_t total = 0;
  for (uint32_t y = 0; y < page.height; ++y) {
    t.ProcessStrip(cbIn, page.Row(y), &consumed, &next, cbOut, out.data(), &produced, &pos);
    total += produced;
  }
  t.ProcessStrip(0, nullptr, &consumed, &next, cbOut, out.data(), &produced, &pos);
  return total + produced;
}

void BM_Ours(benchmark::State& state, const Page* page, Coding coding) {
  std::vector<BYTE> out;
  size_t bytes = 0;
  for (auto _ : state) {
    bytes = EncodeOurs(*page, coding, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page->rows.size()));
  state.counters["coded_bytes"] = static_cast<double>(bytes);
}

void BM_Libtiff(benchmark::State& state, const Page* page, Coding coding) {
  faxtest::MemoryFile file;
  for (auto _ : state) {
    if (!faxtest::EncodeWithLibtiff(page->rows.data(), coding, page->width, page->height, file)) {
      state.SkipWithError("libtiff failed");
      break;
    }
    benchmark::DoNotOptimize(file.Bytes().data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page->rows.size()));
  state.counters["tiff_bytes"] = static_cast<double>(file.Bytes().size());
}

// A one-bit bitmap file of the page.
std::vector<BYTE> BitmapFile(const Page& page) {
  const DWORD cbStored = (static_cast<DWORD>(page.RowBytes()) + 3) & ~3u;
  const DWORD dataStart = 14 + 40 + 8;
  std::vector<BYTE> file(dataStart + cbStored * page.height, 0);
  BYTE* p = file.data();
  p[0] = 'B';
  p[1] = 'M';
  WriteLE32(p + 2, static_cast<DWORD>(file.size()));
  WriteLE32(p + 10, dataStart);
  WriteLE32(p + 14, 40);
  WriteLE32(p + 18, page.width);
  WriteLE32(p + 22, page.height);
  WriteLE16(p + 26, 1);
  WriteLE16(p + 28, 1);
  WriteLE32(p + 38, 7874);
  WriteLE32(p + 42, 3937);
  WriteLE32(p + 46, 2);
  WriteLE32(p + 58, 0x00FFFFFF);
  for (uint32_t y = 0; y < page.height; ++y) std::memcpy(p + dataStart + y * cbStored, page.Row(y), page.RowBytes());
  return file;
}

// The page conversion's pump over a file in memory: 16 KB chunks in, up to 16 KB out per call.
size_t PumpBitmapToMH(const std::vector<BYTE>& file, std::vector<BYTE>& out) {
  TransformChain chain;
  chain.Append(std::make_unique<CBitmapDecodeTransform>());
  CTransform* encoder = chain.Append(std::make_unique<CFaxEncodeTransform>());
  encoder->m_aqwParameters[0] = kFaxCodingMH;
  encoder->m_aqwParameters[2] = 16;
  chain.SetDefaultInputInfo(PageInfo(100 * kOneDpi));
  DWORD pos = 0;
  size_t total = 0;
  BYTE chunk[kChunkSize];
  for (;;) {
    const DWORD cb = pos < file.size() ? std::min<DWORD>(kChunkSize, static_cast<DWORD>(file.size() - pos)) : 0;
    DWORD consumed = 0, next = 0, delivered = 0, outPos = 0;
    const TransformStatus status = RunTransformChain(&chain, cb, cb ? file.data() + pos : nullptr, &consumed, &next,
                                                     0, chunk, &delivered, &outPos);
    if (status & (kStatusInputError | kStatusFatal)) return 0;
    if (outPos + delivered > out.size()) out.resize(outPos + delivered);
    std::memcpy(out.data() + outPos, chunk, delivered);
    total = std::max<size_t>(total, outPos + delivered);
    if (status & kStatusDone) return total;
    pos = next;
  }
}

void BM_BitmapToMH(benchmark::State& state, const Page* page) {
  const std::vector<BYTE> file = BitmapFile(*page);
  std::vector<BYTE> out;
  size_t bytes = 0;
  for (auto _ : state) {
    bytes = PumpBitmapToMH(file, out);
    if (bytes == 0) {
      state.SkipWithError("the chain failed");
      break;
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
  state.counters["coded_bytes"] = static_cast<double>(bytes);
}

void RegisterAll() {
  for (const Page& page : Pages()) {
    for (Coding coding : {Coding::kMH, Coding::kMR, Coding::kMMR}) {
      const std::string base = std::string(faxtest::CodingName(coding)) + "/" + page.name;
      benchmark::RegisterBenchmark((base + "/zu").c_str(), BM_Ours, &page, coding)->Unit(benchmark::kMicrosecond);
      benchmark::RegisterBenchmark((base + "/libtiff").c_str(), BM_Libtiff, &page, coding)
          ->Unit(benchmark::kMicrosecond);
    }
  }
  for (const Page& page : Pages()) {
    benchmark::RegisterBenchmark(("BMP-to-MH chain/" + page.name).c_str(), BM_BitmapToMH, &page)
        ->Unit(benchmark::kMicrosecond);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RegisterAll();
  zubench::RatioReporter reporter("libtiff");
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
