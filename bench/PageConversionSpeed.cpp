// Speed of the page conversion: one 300-dpi page (letter 2550 x 3300 and legal 2550 x 4200, as captured; text,
// photo-like colour or a screened halftone) through every pipe type in process, at 300 dpi and, for the MH and
// colour pipes, at fine resolution (scaled to 1728 columns), against the standard tools doing the same work as
// whole processes in the same run:
//   MH:     bmptopnm | pnmscale | ppmtopgm | pgmtopbm | pnmtotiff, then tiffcp -c g3:1d
//   T.6:    the same with tiffcp -c g4
//   colour: bmptopnm | pnmscale | cjpeg
// "<page>/zu" is our whole conversion (the T.6 page includes the header removal and the T.6 coding), "<page>/chain"
// the tools; "PagePad/<page>" puts the MH pages against the MH chain with pnmpad in place of pnmscale, since at
// 300 dpi our conversion only pads the page to its 2592 columns. The table at the end gives the chain's time over
// ours. After it, one conversion per page is replayed stage by stage with the time and the bytes each stage read
// and wrote.
//
// BM_ColourTransform compares the RGB-to-YCbCr rows of the colour-space transform with the scalar table
// conversion that libjpeg-turbo uses when it has no SIMD path (the standard JFIF fixed-point form, written here),
// on the rows of the same page.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchRatios.h"
#include "bench/BenchPages.h"
#include "platform/base/Utf.h"
#include "platform/file/PathMap.h"
#include "printpath/faxmanager/FaxImagePipe.h"
#include "printpath/faxmanager/FaxPageConverter.h"
#include "printpath/faxmanager/PageStages.h"
#include "printpath/imagepipeline/ConvertColorSpaceTransform.h"

namespace {

using namespace ZuFax;
using Clock = std::chrono::steady_clock;

enum class Content { kText, kPhoto, kHalftone };
enum class Kind { kMH, kT6, kColour, kGrayMH, kLaserGray };

struct PageCase {
  Kind kind;
  DWORD media;
  Content content;
  DWORD resolution = 3;  // the record's value: 3 300 dpi, 2 fine (the page scaled to 1728 columns)
};

const char16_t* PipeOf(Kind kind) {
  switch (kind) {
    case Kind::kMH: return kPipeQdBW;
    case Kind::kT6: return kPipeLaserBW;
    case Kind::kColour: return kPipeQdColor;
    case Kind::kGrayMH: return kPipeQdGray;
    case Kind::kLaserGray: return kPipeLaserGray;
  }
  return kPipeQdBW;
}

std::string CaseName(const PageCase& c) {
  const char* kind = c.kind == Kind::kMH       ? "MH"
                     : c.kind == Kind::kT6     ? "T6"
                     : c.kind == Kind::kColour ? "colour"
                     : c.kind == Kind::kGrayMH ? "grayMH"
                                               : "laserGray";
  return std::string(kind) + (c.resolution == 2 ? "_fine" : "") + (c.media == kMediaLegal ? "_legal" : "_letter") +
         (c.content == Content::kText ? "_text" : c.content == Content::kPhoto ? "_photo" : "_halftone");
}

// A 300-dpi captured page, top row first: lines of black text-like strokes, or a photo-like page (smooth colour
// ramps, a hue field, noise) with a few text lines at its top.
bool WritePage(const std::string& path, uint32_t width, uint32_t height, Content content) {
  const uint32_t stride = (width * 3 + 3) & ~3u;
  std::FILE* f = zubench::CreatePageBitmap(path.c_str(), width, height);
  if (f == nullptr) return false;
  std::vector<unsigned char> row(stride, 0);
  uint32_t noise = 1;
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      unsigned char* px = &row[3 * x];
      const bool text = (y % 60) < 30 && ((x * 7 + y * 3) % 23) < 9 && x > 150 && x < width - 150;
      if (content == Content::kHalftone) {
        // A screened gray ramp: 4-pixel cells alternating with the ramp's level.
        const unsigned char level = static_cast<unsigned char>(255 * x / width);
        px[0] = px[1] = px[2] = ((x / 4 + y / 4) % 2) != 0 ? (level > 127 ? 255 : 0) : level;
      } else if (content == Content::kText || y < height / 8) {
        px[0] = px[1] = px[2] = text ? 0 : 255;
      } else if (y < height * 5 / 8) {
        px[0] = static_cast<unsigned char>(255 * x / width);
        px[1] = static_cast<unsigned char>(255 * y / height);
        px[2] = static_cast<unsigned char>((x / 3 + y / 5) & 0xFF);
      } else {
        noise = noise * 1664525u + 1013904223u;
        const unsigned base = 128 + (x % 200) / 2;
        px[0] = static_cast<unsigned char>(base - 20 + ((noise >> 24) & 31));
        px[1] = static_cast<unsigned char>(base - 40 + ((noise >> 16) & 63));
        px[2] = static_cast<unsigned char>(base - 10 + ((noise >> 8) & 15));
      }
    }
    std::fwrite(row.data(), 1, row.size(), f);
  }
  return std::fclose(f) == 0;
}

unsigned long long SizeOf(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? static_cast<unsigned long long>(st.st_size) : 0;
}

struct Folder {
  Folder() {
    char dir[] = "/tmp/zu-speed-XXXXXX";
    if (mkdtemp(dir) != nullptr) path = dir;
    setenv("ZU_ROOT", (path + "/root").c_str(), 1);
  }
  ~Folder() {
    if (!path.empty()) std::filesystem::remove_all(path);
  }
  std::string path;
};

CCorvoAiOPageInfo PageRecord(Kind kind, DWORD media, DWORD resolution, const std::string& file) {
  CCorvoAiOPageInfo page;
  page.m_strPipeType = PipeOf(kind);
  page.m_strStage2Ext = kind == Kind::kColour ? u".jpg" : u".pcx";
  page.m_strStage3Ext = kind == Kind::kColour ? u".jpg" : IsLaserPipe(page.m_strPipeType) ? u".pbm" : u".mh";
  page.m_nResolution = resolution;
  page.m_nMediaSize = media;
  page.m_nContrast = 50;
  page.m_nJpegQuality = 5170;
  page.m_nPageNumber = 2;
  page.m_strFileName = zu::ToWindowsPath(file);
  return page;
}

// One stage's figures of a replayed conversion.
struct StageFigure {
  std::string name;
  double ms = 0;
  unsigned long long read = 0, written = 0;
};

// The whole-file steps, timed one by one, with the sizes of what each read and wrote.
class TimedSteps : public IPageFileSteps {
 public:
  TimedSteps() : m_pReal(MakePageFileSteps()) {}

  std::vector<StageFigure> figures;

  template <class F>
  auto Time(const char* name, const std::u16string& in, const std::u16string& out, F f) {
    const unsigned long long read = SizeOf(zu::ToLinuxPath(in));
    const auto start = Clock::now();
    auto result = f();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    figures.push_back({name, ms, read, SizeOf(zu::ToLinuxPath(out))});
    return result;
  }

  // A step on the page in memory: the bytes it took and gave.
  template <class F>
  auto TimeInMemory(const char* name, unsigned long long read, const CPageImage& out, F f) {
    const auto start = Clock::now();
    auto result = f();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    figures.push_back({name, ms, read, out.Size()});
    return result;
  }

  HRESULT PerformRotation(DWORD nKind, const std::u16string& wsPath) override {
    return Time("rotate", wsPath, wsPath, [&] { return m_pReal->PerformRotation(nKind, wsPath); });
  }
  HRESULT AdjustTheBmpRasterPage(DWORD nKind, const std::u16string& wsSource, CPageImage& target, DWORD& nHeight,
                                 DWORD& nWidth) override {
    const unsigned long long read = SizeOf(zu::ToLinuxPath(wsSource));
    return TimeInMemory("stage 1 adjust", read, target,
                        [&] { return m_pReal->AdjustTheBmpRasterPage(nKind, wsSource, target, nHeight, nWidth); });
  }
  bool ResizeImageToBmp(CPageImage& source, CPageImage& destination, DWORD nWidth, DWORD nHeight) override {
    return TimeInMemory(nHeight == 0xFFFFFFFF ? "width pass" : "height pass", source.Size(), destination,
                        [&] { return m_pReal->ResizeImageToBmp(source, destination, nWidth, nHeight); });
  }
  bool OpenStageOnePage(const std::u16string& wsSource, DWORD nWidth, DWORD nHeight, CPageImage& target) override {
    // The passes run later, as stage 2 reads the page: their time is in the chain stages' figure.
    const unsigned long long read = SizeOf(zu::ToLinuxPath(wsSource));
    return TimeInMemory("stage 1 opened", read, target,
                        [&] { return m_pReal->OpenStageOnePage(wsSource, nWidth, nHeight, target); });
  }
  HRESULT DitherToBilevelBmp(const std::u16string& wsInput, std::u16string& wsOutput) override {
    std::u16string wsOut = wsOutput.substr(0, wsOutput.size() - 4) + u".bmp1";
    return Time("dither", wsInput, wsOut, [&] { return m_pReal->DitherToBilevelBmp(wsInput, wsOutput); });
  }
  HRESULT RemovePBMHeader(const std::u16string& wsSource, std::u16string& wsTarget, DWORD nHeight,
                          DWORD nWidth) override {
    const size_t dot = wsSource.rfind(u'.');
    const std::u16string wsOut = wsSource.substr(0, dot) + u"_Modified" + wsSource.substr(dot);
    return Time("remove PBM header", wsSource, wsOut,
                [&] { return m_pReal->RemovePBMHeader(wsSource, wsTarget, nHeight, nWidth); });
  }
  bool EncodeRawFileToT6(const std::u16string& wsInput, const std::u16string& wsOutput, DWORD nWidth,
                         DWORD nHeight) override {
    return Time("T.6", wsInput, wsOutput,
                [&] { return m_pReal->EncodeRawFileToT6(wsInput, wsOutput, nWidth, nHeight); });
  }

 private:
  std::unique_ptr<IPageFileSteps> m_pReal;
};

// The SOAP laser line's T.6 stage, which the conversion runs only for a queue of that line: the same two steps.
bool T6Stage(IPageFileSteps& steps, const std::string& folder, DWORD width, DWORD height) {
  std::u16string wsTarget;
  const std::u16string wsPbm = zu::ToWindowsPath(folder + "/CL2PG001_stage3.pbm");
  if (FAILED(steps.RemovePBMHeader(wsPbm, wsTarget, height, width))) return false;
  return steps.EncodeRawFileToT6(wsTarget, zu::ToWindowsPath(folder + "/CL2PG001_stage3.g4f"), width, height);
}

// Our conversion of a fresh copy of the page; the steps' figures when asked for.
bool ConvertOnce(const PageCase& c, const std::string& folder, const std::string& source,
                 std::vector<StageFigure>* pFigures) {
  const std::string file = folder + "/CL2PG001.bmp";
  std::filesystem::copy_file(source, file, std::filesystem::copy_options::overwrite_existing);
  CCorvoAiOPageInfo page = PageRecord(c.kind, c.media, c.resolution, file);
  auto pSteps = std::make_unique<TimedSteps>();
  TimedSteps* steps = pSteps.get();
  HRESULT hr = E_FAIL;
  std::vector<StageFigure> figures;
  {
    CFaxImagePipe store(std::make_unique<CFaxPageConverter>(std::move(pSteps)));
    store.AddFaxPage(page);
    hr = store.ConvertSourceFaxPages(u"Corvo Fax", u"Corvo Office", u"+1 555 0100");
    if (SUCCEEDED(hr)) store.GetFaxPage(1, page);
    figures = steps->figures;  // the steps go with the store
  }
  if (FAILED(hr)) return false;
  if (c.kind == Kind::kT6) {
    TimedSteps timed;
    if (!T6Stage(timed, folder, page.m_nWidth, page.m_nHeight)) return false;
    figures.insert(figures.end(), timed.figures.begin(), timed.figures.end());
  }
  if (pFigures != nullptr) *pFigures = figures;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    if (e.is_regular_file()) std::filesystem::remove(e.path());
  return true;
}

const std::string& SourcePage(const PageCase& c, const std::string& folder) {
  static std::map<std::string, std::string> pages;
  const std::string key =
      std::to_string(c.media) + (c.content == Content::kText ? "t" : c.content == Content::kPhoto ? "p" : "h");
  auto it = pages.find(key);
  if (it == pages.end()) {
    const std::string path = folder + "/source-" + key + ".bmp";
    WritePage(path, 2550, c.media == kMediaLegal ? 4200 : 3300, c.content);
    it = pages.emplace(key, path).first;
  }
  return it->second;
}

Folder& Work() {
  static Folder folder;
  return folder;
}

void BM_Ours(benchmark::State& state, PageCase c) {
  const std::string folder = Work().path + "/" + CaseName(c);
  std::filesystem::create_directories(folder);
  const std::string& source = SourcePage(c, Work().path);
  for (auto _ : state) {
    if (!ConvertOnce(c, folder, source, nullptr)) {
      state.SkipWithError("the conversion failed");
      return;
    }
  }
}

std::string Quote(const std::string& s) { return "'" + s + "'"; }

// bPadOnly: the page is only padded to the 2592 columns (pnmpad), as our 300-dpi conversion does, instead of
// scaled to them.
void BM_Chain(benchmark::State& state, PageCase c, bool bPadOnly) {
  const std::string folder = Work().path + "/" + CaseName(c) + (bPadOnly ? "-padchain" : "-chain");
  std::filesystem::create_directories(folder);
  const std::string& source = SourcePage(c, Work().path);
  const std::string size = c.resolution == 2
                               ? (c.media == kMediaLegal ? "-width 1728 -height 2800" : "-width 1728 -height 2200")
                               : (c.media == kMediaLegal ? "-width 2592 -height 4200" : "-width 2592 -height 3300");
  const std::string tif = Quote(folder + "/page.tif"), out = Quote(folder + "/out.tif");
  const std::string fit = bPadOnly ? "pnmpad -white -left 21 -right 21" : "pnmscale " + size;
  std::string command = "bmptopnm " + Quote(source) + " 2>/dev/null | " + fit + " 2>/dev/null | ";
  if (c.kind == Kind::kColour) {
    command += "cjpeg -quality 75 > " + Quote(folder + "/out.jpg");
  } else {
    command += "ppmtopgm | pgmtopbm -threshold 2>/dev/null | pnmtotiff > " + tif + " 2>/dev/null && tiffcp -c " +
               (c.kind == Kind::kT6 ? "g4 " : "g3:1d ") + tif + " " + out;
  }
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError(("the chain failed: " + command).c_str());
      return;
    }
  }
}

// The standard JFIF RGB-to-YCbCr in 16-bit fixed point through eight 256-entry tables, as libjpeg's scalar path
// does it; the rounding of Cb and Cr is folded into their constant.
struct JfifTables {
  int32_t t[8][256];
  JfifTables() {
    constexpr int kBits = 16;
    auto fix = [](double v) { return static_cast<int32_t>(v * (1 << kBits) + 0.5); };
    const int32_t half = 1 << (kBits - 1), cbias = (128 << kBits) + half - 1;
    for (int i = 0; i < 256; ++i) {
      t[0][i] = fix(0.29900) * i;
      t[1][i] = fix(0.58700) * i;
      t[2][i] = fix(0.11400) * i + half;
      t[3][i] = -fix(0.16874) * i;
      t[4][i] = -fix(0.33126) * i;
      t[5][i] = fix(0.50000) * i + cbias;  // B into Cb, R into Cr
      t[6][i] = -fix(0.41869) * i;
      t[7][i] = -fix(0.08131) * i;
    }
  }
};

void JfifRow(const JfifTables& j, const uint8_t* in, uint8_t* out, size_t width) {
  for (size_t x = 0; x < width; ++x, in += 3, out += 3) {
    const int r = in[0], g = in[1], b = in[2];
    out[0] = static_cast<uint8_t>((j.t[0][r] + j.t[1][g] + j.t[2][b]) >> 16);
    out[1] = static_cast<uint8_t>((j.t[3][r] + j.t[4][g] + j.t[5][b]) >> 16);
    out[2] = static_cast<uint8_t>((j.t[5][r] + j.t[6][g] + j.t[7][b]) >> 16);
  }
}

// The rows of the colour page after stage 1 (2592 wide), red first as the chain gives them.
const std::vector<uint8_t>& ColourRows(DWORD media) {
  static std::map<DWORD, std::vector<uint8_t>> rows;
  auto it = rows.find(media);
  if (it != rows.end()) return it->second;
  const std::string path = Work().path + "/colour-rows.bmp";
  const uint32_t height = media == kMediaLegal ? 4200 : 3300;
  WritePage(path, 2592, height, Content::kPhoto);
  std::vector<uint8_t> bytes(size_t{2592} * 3 * height);
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f != nullptr) {
    std::fseek(f, 54, SEEK_SET);
    if (std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) bytes.clear();
    std::fclose(f);
  }
  for (size_t i = 0; i + 2 < bytes.size(); i += 3) std::swap(bytes[i], bytes[i + 2]);
  return rows.emplace(media, std::move(bytes)).first->second;
}

void BM_ColourTransform(benchmark::State& state, bool ours, DWORD media) {
  const std::vector<uint8_t>& rows = ColourRows(media);
  const DWORD width = 2592, cbRow = width * 3, height = static_cast<DWORD>(rows.size() / cbRow);
  std::vector<uint8_t> out(cbRow);
  const JfifTables jfif;
  for (auto _ : state) {
    if (!ours) {
      for (DWORD y = 0; y < height; ++y) JfifRow(jfif, rows.data() + size_t{cbRow} * y, out.data(), width);
      benchmark::DoNotOptimize(out.data());
      continue;
    }
    ZuImagePipeline::CConvertColorSpaceTransform t;
    ZuImagePipeline::ImageInfo info;
    info.m_lWidth = width;
    info.m_lBitsPerPixel = 24;
    info.m_lComponents = 3;
    info.m_lHeight = static_cast<LONG>(height);
    ULONGLONG slots[ZuImagePipeline::kParameterSlots] = {ZuImagePipeline::CConvertColorSpaceTransform::kRgbToYCbCr};
    ZuImagePipeline::ImageInfo inInfo, outInfo;
    DWORD consumed = 0, next = 0, produced = 0, outPos = 0;
    t.SetInputImageInfo(info);
    t.SetParameters(slots);
    t.Start(0, nullptr, &consumed, &next, &inInfo, &outInfo);
    for (DWORD y = 0; y < height; ++y) {
      t.ProcessStrip(cbRow, rows.data() + size_t{cbRow} * y, &consumed, &next, cbRow, out.data(), &produced, &outPos);
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(rows.size()));
}

std::vector<PageCase> Cases() {
  std::vector<PageCase> cases;
  for (Kind kind : {Kind::kMH, Kind::kT6, Kind::kColour, Kind::kGrayMH, Kind::kLaserGray})
    for (DWORD media : {kMediaLetter, kMediaLegal})
      for (Content content : {Content::kText, Content::kPhoto, Content::kHalftone}) {
        if (kind != Kind::kColour && kind != Kind::kMH && content != Content::kText) continue;
        cases.push_back({kind, media, content});
        // The fine pages of the monochrome and colour pipes: the resize passes at work.
        if (kind == Kind::kMH || kind == Kind::kColour) cases.push_back({kind, media, content, 2});
      }
  return cases;
}

// Per page, one conversion stage by stage; the chain stages are the time between the steps around them.
void PrintStages() {
  std::printf("\nStages of one conversion per page (ms, bytes read -> written):\n");
  for (const PageCase& c : Cases()) {
    const std::string folder = Work().path + "/" + CaseName(c) + "-stages";
    std::filesystem::create_directories(folder);
    const std::string& source = SourcePage(c, Work().path);
    std::vector<StageFigure> figures;
    const auto start = Clock::now();
    if (!ConvertOnce(c, folder, source, &figures)) {
      std::printf("  %s: the conversion failed\n", CaseName(c).c_str());
      continue;
    }
    const double total = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    double steps = 0;
    std::printf("  %s (%.1f ms in all)\n", CaseName(c).c_str(), total);
    for (const StageFigure& f : figures) {
      steps += f.ms;
      std::printf("    %-20s %8.1f ms %12llu -> %llu\n", f.name.c_str(), f.ms, f.read, f.written);
    }
    std::printf("    %-20s %8.1f ms\n", "chain stages 2 and 3", total - steps);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // The whole-process bench (bench/convert) takes its source pages from here, so both measure the same pages.
  if (argc >= 2 && std::string(argv[1]) == "--write-page") {
    const std::string content = argc == 5 ? argv[2] : "", media = argc == 5 ? argv[3] : "";
    const bool known = (content == "text" || content == "photo" || content == "halftone") &&
                       (media == "letter" || media == "legal");
    if (!known) {
      std::fprintf(stderr, "usage: bench_page_speed --write-page text|photo|halftone letter|legal FILE\n");
      return 2;
    }
    const Content kind = content == "text" ? Content::kText : content == "photo" ? Content::kPhoto : Content::kHalftone;
    if (!WritePage(argv[4], 2550, media == "legal" ? 4200 : 3300, kind)) {
      std::fprintf(stderr, "bench_page_speed: cannot write %s\n", argv[4]);
      return 1;
    }
    return 0;
  }
  for (const PageCase& c : Cases()) {
    const std::string name = "Page/" + CaseName(c);
    // Fixed counts: the chain's time is its children's, which the CPU clock of this process does not see.
    benchmark::RegisterBenchmark((name + "/zu").c_str(), BM_Ours, c)->Unit(benchmark::kMillisecond)->Iterations(3);
    if (c.kind == Kind::kMH || c.kind == Kind::kT6 || c.kind == Kind::kColour) {
      benchmark::RegisterBenchmark((name + "/chain").c_str(), BM_Chain, c, false)
          ->Unit(benchmark::kMillisecond)
          ->Iterations(3);
    }
    if (c.kind == Kind::kMH && c.resolution == 3) {
      const std::string pad = "PagePad/" + CaseName(c);
      benchmark::RegisterBenchmark((pad + "/zu").c_str(), BM_Ours, c)->Unit(benchmark::kMillisecond)->Iterations(3);
      benchmark::RegisterBenchmark((pad + "/chain").c_str(), BM_Chain, c, true)
          ->Unit(benchmark::kMillisecond)
          ->Iterations(3);
    }
  }
  for (DWORD media : {kMediaLetter, kMediaLegal}) {
    const std::string name = std::string("ColourTransform/") + (media == kMediaLegal ? "legal" : "letter");
    benchmark::RegisterBenchmark((name + "/zu").c_str(), BM_ColourTransform, true, media)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((name + "/chain").c_str(), BM_ColourTransform, false, media)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  zubench::RatioReporter reporter("chain");
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (benchmark::GetBenchmarkFilter() == "." || benchmark::GetBenchmarkFilter().empty() ||
      benchmark::GetBenchmarkFilter() == "all") {
    PrintStages();  // not for a chosen few
  }
  benchmark::Shutdown();
  return 0;
}
