// JPEG coding of 1728 × 2200 letter pages against libjpeg-turbo (the linked library, with its SIMD unless
// JSIMD_FORCENONE=1 is set), both sides with the same quality-24 tables, 4:2:0 sampling and no smoothing:
//   Encode<Page>     YCbCr rows, as the pipeline gives them, into a file
//   EncodeRgb<Page>  RGB rows: our RGB → YCbCr rows and encoder beside libjpeg-turbo's own conversion
//   Decode<Page>     the file back to YCbCr rows, chrominance repeated (no fancy upsampling)
//   DecodeRgb<Page>  the file to RGB rows: our decoder converting straight from its planes (the colour-space
//                    stage's YCbCr → RGB) beside libjpeg-turbo's merged upsampling and conversion
// for a colour page (text, a gradient band, a photo patch), a photo (smooth gradients and noise all over) and a
// text page (white paper, black glyph strokes). "<case>/libjpeg" uses libjpeg-turbo's accurate DCT, its default;
// "<case>Ifast/libjpeg" its fast one, the AAN graph that ours is, against the same run of ours. Ours is driven as
// the pipeline drives it, a row per call; libjpeg-turbo gets the whole page per call. The table at the end gives
// libjpeg-turbo's time over ours.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/BenchRatios.h"
#include "printpath/imagepipeline/ConvertColorSpaceTransform.h"
#include "printpath/imagepipeline/JPEGDecodeTransform.h"
#include "printpath/imagepipeline/JPEGEncodeTransform.h"

#include <jpeglib.h>

namespace {

using namespace ZuImagePipeline;
using Bytes = std::vector<BYTE>;

constexpr int kWidth = 1728, kHeight = 2200;
constexpr size_t kRowBytes = static_cast<size_t>(kWidth) * 3;
constexpr size_t kPageBytes = kRowBytes * kHeight;
constexpr DWORD kQuality = 24;

enum class PageKind { kColour, kPhoto, kText };
constexpr PageKind kKinds[] = {PageKind::kColour, PageKind::kPhoto, PageKind::kText};
const char* KindName(PageKind k) { return k == PageKind::kColour ? "Colour" : k == PageKind::kPhoto ? "Photo" : "Text"; }

struct Rng {
  unsigned x = 2463534242u;
  unsigned operator()() {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
  }
};

BYTE Clip(double v) { return static_cast<BYTE>(std::clamp(v, 0.0, 255.0)); }

// Lines of glyph-like strokes, two pixels wide, in the colour given, from the top down to yEnd.
void DrawText(Bytes& p, int yEnd, int lineStep, Rng& rnd, bool coloured) {
  for (int ty = 40; ty + 14 < yEnd; ty += lineStep) {
    BYTE ink[3] = {0, 0, 0};
    if (coloured && (ty / lineStep) % 3 != 0) {
      ink[0] = static_cast<BYTE>(rnd() % 160);
      ink[1] = static_cast<BYTE>(rnd() % 160);
      ink[2] = static_cast<BYTE>(rnd() % 200);
    }
    for (int tx = 20; tx < kWidth - 30; tx += 16) {
      if (rnd() % 9 == 0) continue;
      const unsigned shape = rnd();
      for (int s = 0; s < 3; ++s) {
        if (!(shape >> s & 1)) continue;
        const bool vertical = (shape >> (s + 3)) & 1;
        const int sx = tx + static_cast<int>((shape >> (s * 4 + 6)) % 12);
        for (int i = 0; i < 12; ++i) {
          for (int w = 0; w < 2; ++w) {
            const int px = vertical ? sx + w : tx + i, py = vertical ? ty + i : ty + 6 + w;
            std::memcpy(&p[static_cast<size_t>(py) * kRowBytes + 3 * static_cast<size_t>(px)], ink, 3);
          }
        }
      }
    }
  }
}

// Smooth colour gradients with grain, over rows y0..y1 and columns x0..x1.
void DrawPhoto(Bytes& p, int x0, int x1, int y0, int y1, Rng& rnd) {
  for (int py = y0; py < y1; ++py) {
    for (int px = x0; px < x1; ++px) {
      BYTE* q = &p[static_cast<size_t>(py) * kRowBytes + 3 * static_cast<size_t>(px)];
      const double n = static_cast<double>(rnd() % 24) - 12;
      q[0] = Clip(120 + 70 * std::sin(px * 0.004 + py * 0.003) + 40 * std::sin(py * 0.011) + n);
      q[1] = Clip(110 + 60 * std::cos(px * 0.006 - py * 0.002) + n);
      q[2] = Clip(100 + 80 * std::sin((px + py) * 0.0025) + 30 * std::cos(px * 0.013) + n);
    }
  }
}

// An RGB page of the kind.
Bytes MakeRgbPage(PageKind kind) {
  Bytes p(kPageBytes + 64, 255);
  Rng rnd;
  switch (kind) {
    case PageKind::kColour:
      DrawText(p, kHeight * 3 / 4, 36, rnd, true);
      for (int py = kHeight * 3 / 4; py < kHeight; ++py) {
        for (int px = 0; px < kWidth / 2; ++px) {
          BYTE* q = &p[static_cast<size_t>(py) * kRowBytes + 3 * static_cast<size_t>(px)];
          q[0] = static_cast<BYTE>(255 * px / (kWidth / 2));
          q[1] = static_cast<BYTE>(255 - 255 * px / (kWidth / 2));
          q[2] = static_cast<BYTE>(128 + 100 * (py - kHeight * 3 / 4) / (kHeight / 4));
        }
      }
      DrawPhoto(p, kWidth / 2, kWidth, kHeight * 3 / 4, kHeight, rnd);
      break;
    case PageKind::kPhoto: DrawPhoto(p, 0, kWidth, 0, kHeight, rnd); break;
    case PageKind::kText: DrawText(p, kHeight - 60, 30, rnd, false); break;
  }
  return p;
}

// A colour-space stage driven a row at a time, as the pipeline drives it.
class CRowConverter {
 public:
  explicit CRowConverter(DWORD dwMode) {
    ImageInfo info;
    info.m_lWidth = kWidth;
    info.m_lHeight = kHeight;
    info.m_lBitsPerPixel = 24;
    info.m_lComponents = 3;
    m_t.SetInputImageInfo(info);
    ULONGLONG params[kParameterSlots] = {dwMode};
    m_t.SetParameters(params);
    DWORD consumed, next;
    ImageInfo in, out;
    if (m_t.Start(0, nullptr, &consumed, &next, &in, &out) & kStatusFatal) std::abort();
  }
  void Row(const BYTE* pbIn, BYTE* pbOut) {
    DWORD consumed, next, produced, pos;
    if (m_t.ProcessStrip(kRowBytes, pbIn, &consumed, &next, kRowBytes, pbOut, &produced, &pos) & kStatusFatal) {
      std::abort();
    }
  }

 private:
  CConvertColorSpaceTransform m_t;
};

struct Pages {
  Bytes rgb, ycc;
};

const Pages& Page(PageKind kind) {
  static Pages pages[3];
  Pages& p = pages[static_cast<int>(kind)];
  if (p.rgb.empty()) {
    p.rgb = MakeRgbPage(kind);
    p.ycc.assign(p.rgb.size(), 0);
    CRowConverter convert(CConvertColorSpaceTransform::kRgbToYCbCr);
    for (int y = 0; y < kHeight; ++y) convert.Row(&p.rgb[y * kRowBytes], &p.ycc[y * kRowBytes]);
  }
  return p;
}

ImageInfo PageInfo() {
  ImageInfo i;
  i.m_lWidth = kWidth;
  i.m_lBitsPerPixel = 24;
  i.m_lComponents = 3;
  i.m_lXResolution = i.m_lYResolution = 200 * kOneDpi;
  i.m_lHeight = kHeight;
  return i;
}

// Our encoder driven as the pipeline drives it: one row per call, 16 KB of output room; RGB rows go through the
// colour-space stage first.
Bytes EncodeOurs(const Bytes& page, bool bRgb) {
  CJPEGEncodeTransform t;
  t.SetInputImageInfo(PageInfo());
  ULONGLONG params[kParameterSlots] = {kQuality};
  t.SetParameters(params);
  DWORD consumed, next, produced, pos, inStrip, outStrip;
  ImageInfo in, out;
  t.Start(0, nullptr, &consumed, &next, &in, &out);
  t.GetBufferSizes(&inStrip, &outStrip);
  CRowConverter convert(CConvertColorSpaceTransform::kRgbToYCbCr);
  Bytes row(kRowBytes + 64);
  Bytes file;
  file.reserve(1 << 21);
  BYTE buf[16384];
  size_t at = 0;
  bool rowTaken = true;
  for (;;) {
    const bool flush = at >= kPageBytes;
    const BYTE* src = flush ? nullptr : &page[at];
    if (bRgb && !flush && rowTaken) convert.Row(src, row.data());
    if (bRgb && !flush) src = row.data();
    const TransformStatus s = flush ? t.ProcessStrip(0, nullptr, &consumed, &next, sizeof buf, buf, &produced, &pos)
                                    : t.ProcessStrip(inStrip, src, &consumed, &next, sizeof buf, buf, &produced, &pos);
    if (s & kStatusFatal) std::abort();
    if (file.size() < pos + produced) file.resize(pos + produced);
    std::memcpy(file.data() + pos, buf, produced);
    at += consumed;
    rowTaken = consumed != 0;
    if (s & kStatusDone) break;
  }
  return file;
}

// Our decoder driven as the pipeline drives it: 16 KB of input at a time, one row out per call; for RGB it gives
// the rows converted.
size_t DecodeOurs(const Bytes& file, bool bRgb, Bytes* rows) {
  CJPEGDecodeTransform t;
  t.SetInputImageInfo(PageInfo());
  ULONGLONG params[kParameterSlots] = {};
  params[CJPEGDecodeTransform::kSlotRgbOutput] = bRgb ? 1 : 0;
  t.SetParameters(params);
  DWORD consumed, next, produced, pos, inStrip, outStrip;
  ImageInfo in, out;
  if (t.Start(static_cast<DWORD>(file.size()), file.data(), &consumed, &next, &in, &out) != kStatusReady) {
    std::abort();
  }
  t.GetBufferSizes(&inStrip, &outStrip);
  size_t at = consumed, given = 0;
  for (;;) {
    const DWORD cb = static_cast<DWORD>(std::min<size_t>(file.size() - at, 16384));
    BYTE* dst = rows->data() + given;
    const TransformStatus s = cb == 0 ? t.ProcessStrip(0, nullptr, &consumed, &next, outStrip, dst, &produced, &pos)
                                      : t.ProcessStrip(cb, file.data() + at, &consumed, &next, outStrip, dst,
                                                       &produced, &pos);
    if (s & (kStatusFatal | kStatusInputError)) std::abort();
    at += consumed;
    given += produced;
    if (s & kStatusDone) break;
    if (cb == 0 && produced == 0) break;
  }
  return given;
}

struct LibjpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};

void ErrorExit(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<LibjpegError*>(cinfo->err)->jump, 1); }

// The quality-24 tables in natural order, as our encoder makes them.
void QualityTablesNatural(unsigned lum[64], unsigned chrom[64]) {
  BYTE l[64], c[64];
  CJPEGEncodeTransform::QualityTables(kQuality, l, c);
  for (int k = 0; k < 64; ++k) {
    lum[kJpegNaturalOrder[k]] = l[k];
    chrom[kJpegNaturalOrder[k]] = c[k];
  }
}

std::vector<JSAMPROW> RowPointers(const BYTE* page) {
  std::vector<JSAMPROW> rows(kHeight);
  for (int y = 0; y < kHeight; ++y) rows[y] = const_cast<BYTE*>(page + y * kRowBytes);
  return rows;
}

Bytes EncodeLibjpeg(const Bytes& page, bool bRgb, J_DCT_METHOD method) {
  jpeg_compress_struct cinfo;
  LibjpegError err;
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = ErrorExit;
  if (setjmp(err.jump) != 0) std::abort();
  jpeg_create_compress(&cinfo);
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &mem, &size);
  cinfo.image_width = kWidth;
  cinfo.image_height = kHeight;
  cinfo.input_components = 3;
  cinfo.in_color_space = bRgb ? JCS_RGB : JCS_YCbCr;
  jpeg_set_defaults(&cinfo);
  jpeg_set_colorspace(&cinfo, JCS_YCbCr);
  cinfo.comp_info[0].h_samp_factor = cinfo.comp_info[0].v_samp_factor = 2;
  cinfo.comp_info[1].h_samp_factor = cinfo.comp_info[1].v_samp_factor = 1;
  cinfo.comp_info[2].h_samp_factor = cinfo.comp_info[2].v_samp_factor = 1;
  unsigned lum[64], chrom[64];
  QualityTablesNatural(lum, chrom);
  jpeg_add_quant_table(&cinfo, 0, lum, 100, TRUE);
  jpeg_add_quant_table(&cinfo, 1, chrom, 100, TRUE);
  cinfo.dct_method = method;
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<JSAMPROW> rows = RowPointers(page.data());
  while (cinfo.next_scanline < cinfo.image_height) {
    jpeg_write_scanlines(&cinfo, &rows[cinfo.next_scanline], cinfo.image_height - cinfo.next_scanline);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  Bytes out(mem, mem + size);
  std::free(mem);
  return out;
}

size_t DecodeLibjpeg(const Bytes& file, bool bRgb, J_DCT_METHOD method, Bytes* out) {
  jpeg_decompress_struct cinfo;
  LibjpegError err;
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = ErrorExit;
  if (setjmp(err.jump) != 0) std::abort();
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
  jpeg_read_header(&cinfo, TRUE);
  cinfo.out_color_space = bRgb ? JCS_RGB : JCS_YCbCr;
  cinfo.do_fancy_upsampling = FALSE;
  cinfo.dct_method = method;
  jpeg_start_decompress(&cinfo);
  std::vector<JSAMPROW> rows = RowPointers(out->data());
  while (cinfo.output_scanline < cinfo.output_height) {
    jpeg_read_scanlines(&cinfo, &rows[cinfo.output_scanline], cinfo.output_height - cinfo.output_scanline);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return kPageBytes;
}

// Time is per page; items are pixels.
void SetCounters(benchmark::State& state, size_t bytes) {
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kWidth * kHeight);
  state.counters["file_bytes"] = static_cast<double>(bytes);
}

const Bytes& Input(PageKind kind, bool bRgb) { return bRgb ? Page(kind).rgb : Page(kind).ycc; }

// The file both decoders read: ours, from the YCbCr page.
const Bytes& File(PageKind kind) {
  static Bytes files[3];
  Bytes& f = files[static_cast<int>(kind)];
  if (f.empty()) f = EncodeOurs(Page(kind).ycc, false);
  return f;
}

void BM_EncodeOurs(benchmark::State& state, PageKind kind, bool bRgb) {
  const Bytes& page = Input(kind, bRgb);
  size_t bytes = 0;
  for (auto _ : state) bytes = EncodeOurs(page, bRgb).size();
  SetCounters(state, bytes);
}

void BM_EncodeLibjpeg(benchmark::State& state, PageKind kind, bool bRgb, J_DCT_METHOD method) {
  const Bytes& page = Input(kind, bRgb);
  size_t bytes = 0;
  for (auto _ : state) bytes = EncodeLibjpeg(page, bRgb, method).size();
  SetCounters(state, bytes);
}

void BM_DecodeOurs(benchmark::State& state, PageKind kind, bool bRgb) {
  const Bytes& file = File(kind);
  Bytes rows(kPageBytes + 64);
  for (auto _ : state) benchmark::DoNotOptimize(DecodeOurs(file, bRgb, &rows));
  SetCounters(state, file.size());
}

void BM_DecodeLibjpeg(benchmark::State& state, PageKind kind, bool bRgb, J_DCT_METHOD method) {
  const Bytes& file = File(kind);
  Bytes rows(kPageBytes + 64);
  for (auto _ : state) benchmark::DoNotOptimize(DecodeLibjpeg(file, bRgb, method, &rows));
  SetCounters(state, file.size());
}

void RegisterAll() {
  for (const bool decode : {false, true}) {
    for (const bool rgb : {false, true}) {
      for (const PageKind kind : kKinds) {
        const std::string base = std::string(decode ? "Decode" : "Encode") + (rgb ? "Rgb" : "") + KindName(kind);
        auto ms = [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond); };
        if (decode) {
          ms(benchmark::RegisterBenchmark((base + "/zu").c_str(), BM_DecodeOurs, kind, rgb));
          ms(benchmark::RegisterBenchmark((base + "/libjpeg").c_str(), BM_DecodeLibjpeg, kind, rgb, JDCT_ISLOW));
          ms(benchmark::RegisterBenchmark((base + "Ifast/libjpeg").c_str(), BM_DecodeLibjpeg, kind, rgb, JDCT_IFAST));
          ms(benchmark::RegisterBenchmark((base + "Ifast/zu").c_str(), BM_DecodeOurs, kind, rgb));
        } else {
          ms(benchmark::RegisterBenchmark((base + "/zu").c_str(), BM_EncodeOurs, kind, rgb));
          ms(benchmark::RegisterBenchmark((base + "/libjpeg").c_str(), BM_EncodeLibjpeg, kind, rgb, JDCT_ISLOW));
          ms(benchmark::RegisterBenchmark((base + "Ifast/libjpeg").c_str(), BM_EncodeLibjpeg, kind, rgb, JDCT_IFAST));
          ms(benchmark::RegisterBenchmark((base + "Ifast/zu").c_str(), BM_EncodeOurs, kind, rgb));
        }
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RegisterAll();
  zubench::RatioReporter reporter("libjpeg");
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
