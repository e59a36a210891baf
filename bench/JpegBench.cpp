// JPEG coding of a 1728 × 2200 colour page (YCbCr rows, 4:2:0, the quality-24 tables of the stage-2 page): our
// encoder and decoder beside libjpeg-turbo coding the same page with the same tables and sampling, with no colour
// conversion and no smoothing on either side. libjpeg-turbo's SIMD path is measured by default; run a second time
// with JSIMD_FORCENONE=1 for its scalar path. The table at the end gives libjpeg-turbo's time over ours.
#include <benchmark/benchmark.h>

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/BenchRatios.h"
#include "printpath/imagepipeline/JPEGDecodeTransform.h"
#include "printpath/imagepipeline/JPEGEncodeTransform.h"

#include <jpeglib.h>

namespace {

using namespace ZuImagePipeline;
using Bytes = std::vector<BYTE>;

constexpr int kWidth = 1728, kHeight = 2200;
constexpr DWORD kQuality = 24;

// A letter page in YCbCr: white paper, lines of glyph strokes, a gradient band and a photo-like patch.
Bytes MakePage() {
  Bytes p(static_cast<size_t>(kWidth) * kHeight * 3);
  for (size_t i = 0; i < p.size(); i += 3) {
    p[i] = 255;
    p[i + 1] = p[i + 2] = 128;
  }
  unsigned x = 2463534242u;
  auto rnd = [&x]() {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
  };
  auto y = [&](int px, int py) -> BYTE& { return p[(static_cast<size_t>(py) * kWidth + px) * 3]; };
  for (int ty = 40; ty < kHeight * 3 / 4; ty += 36) {
    for (int tx = 20; tx < kWidth - 30; tx += 16) {
      if (rnd() % 9 == 0) continue;
      const unsigned shape = rnd();
      for (int s = 0; s < 3; ++s) {
        if (!(shape >> s & 1)) continue;
        const bool vertical = (shape >> (s + 3)) & 1;
        const int sx = tx + static_cast<int>((shape >> (s * 4 + 6)) % 12);
        for (int i = 0; i < 12; ++i) {
          for (int w = 0; w < 2; ++w) y(vertical ? sx + w : tx + i, vertical ? ty + i : ty + 6 + w) = 0;
        }
      }
    }
  }
  for (int py = kHeight * 3 / 4; py < kHeight; ++py) {
    for (int px = 0; px < kWidth; ++px) {
      BYTE* q = &y(px, py);
      if (px < kWidth / 2) {
        q[0] = static_cast<BYTE>(255 * px / (kWidth / 2));
      } else {
        q[0] = static_cast<BYTE>(128 + 60 * std::sin(px * 0.11 + py * 0.05) + rnd() % 30);
        q[1] = static_cast<BYTE>(100 + 40 * std::sin(py * 0.02));
        q[2] = static_cast<BYTE>(150 + 30 * std::cos(px * 0.03));
      }
    }
  }
  return p;
}

const Bytes& Page() {
  static const Bytes page = MakePage();
  return page;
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

// Our encoder driven as the pipeline drives it: one row per call, 16 KB of output room.
Bytes EncodeOurs() {
  CJPEGEncodeTransform t;
  t.SetInputImageInfo(PageInfo());
  ULONGLONG params[kParameterSlots] = {kQuality};
  t.SetParameters(params);
  DWORD consumed, next, produced, pos, inStrip, outStrip;
  ImageInfo in, out;
  t.Start(0, nullptr, &consumed, &next, &in, &out);
  t.GetBufferSizes(&inStrip, &outStrip);
  Bytes file;
  file.reserve(1 << 20);
  BYTE buf[16384];
  const Bytes& page = Page();
  size_t at = 0;
  for (;;) {
    const bool flush = at >= page.size();
    const TransformStatus s =
        flush ? t.ProcessStrip(0, nullptr, &consumed, &next, sizeof buf, buf, &produced, &pos)
              : t.ProcessStrip(inStrip, &page[at], &consumed, &next, sizeof buf, buf, &produced, &pos);
    if (s & kStatusFatal) std::abort();
    if (file.size() < pos + produced) file.resize(pos + produced);
    std::memcpy(file.data() + pos, buf, produced);
    at += consumed;
    if (s & kStatusDone) break;
  }
  return file;
}

// Our decoder driven as the pipeline drives it: 16 KB of input at a time, one row out per call.
size_t DecodeOurs(const Bytes& file, Bytes* rows) {
  CJPEGDecodeTransform t;
  t.SetInputImageInfo(PageInfo());
  ULONGLONG params[kParameterSlots] = {};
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
    const TransformStatus s =
        cb == 0 ? t.ProcessStrip(0, nullptr, &consumed, &next, outStrip, rows->data() + given, &produced, &pos)
                : t.ProcessStrip(cb, file.data() + at, &consumed, &next, outStrip, rows->data() + given, &produced,
                                 &pos);
    if (s & (kStatusFatal | kStatusInputError)) std::abort();
    at += consumed;
    given += produced;
    if (s & kStatusDone) break;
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

Bytes EncodeLibjpeg(J_DCT_METHOD method) {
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
  cinfo.in_color_space = JCS_YCbCr;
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
  const Bytes& page = Page();
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<BYTE*>(&page[static_cast<size_t>(cinfo.next_scanline) * kWidth * 3]);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  Bytes out(mem, mem + size);
  std::free(mem);
  return out;
}

size_t DecodeLibjpeg(const Bytes& file, J_DCT_METHOD method, Bytes* rows) {
  jpeg_decompress_struct cinfo;
  LibjpegError err;
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = ErrorExit;
  if (setjmp(err.jump) != 0) std::abort();
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
  jpeg_read_header(&cinfo, TRUE);
  cinfo.out_color_space = JCS_YCbCr;
  cinfo.do_fancy_upsampling = FALSE;
  cinfo.dct_method = method;
  jpeg_start_decompress(&cinfo);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = rows->data() + static_cast<size_t>(cinfo.output_scanline) * kWidth * 3;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return static_cast<size_t>(kWidth) * kHeight * 3;
}

// Time is per page; items are pixels.
void SetCounters(benchmark::State& state, size_t bytes) {
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kWidth * kHeight);
  state.counters["file_bytes"] = static_cast<double>(bytes);
}

void BM_JpegEncodeOurs(benchmark::State& state) {
  Page();
  size_t bytes = 0;
  for (auto _ : state) bytes = EncodeOurs().size();
  SetCounters(state, bytes);
}

void BM_JpegEncodeLibjpeg(benchmark::State& state, bool ifast) {
  Page();
  const J_DCT_METHOD method = ifast ? JDCT_IFAST : JDCT_ISLOW;
  size_t bytes = 0;
  for (auto _ : state) bytes = EncodeLibjpeg(method).size();
  SetCounters(state, bytes);
}

void BM_JpegDecodeOurs(benchmark::State& state) {
  const Bytes file = EncodeOurs();
  Bytes rows(static_cast<size_t>(kWidth) * kHeight * 3 + 16);
  for (auto _ : state) benchmark::DoNotOptimize(DecodeOurs(file, &rows));
  SetCounters(state, file.size());
}

void BM_JpegDecodeLibjpeg(benchmark::State& state, bool ifast) {
  const Bytes file = EncodeOurs();  // the same file for both decoders
  const J_DCT_METHOD method = ifast ? JDCT_IFAST : JDCT_ISLOW;
  Bytes rows(static_cast<size_t>(kWidth) * kHeight * 3 + 16);
  for (auto _ : state) benchmark::DoNotOptimize(DecodeLibjpeg(file, method, &rows));
  SetCounters(state, file.size());
}

// "<case>/zu" beside "<case>/libjpeg": libjpeg-turbo's accurate integer DCT (the one our coders match), and its
// fast one as the "...Ifast" cases, against the same run of ours.
void RegisterAll() {
  for (const char* suffix : {"", "Ifast"}) {
    const bool ifast = *suffix != 0;
    const std::string encode = std::string("Encode") + suffix, decode = std::string("Decode") + suffix;
    benchmark::RegisterBenchmark((encode + "/zu").c_str(), BM_JpegEncodeOurs)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((encode + "/libjpeg").c_str(), BM_JpegEncodeLibjpeg, ifast)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((decode + "/zu").c_str(), BM_JpegDecodeOurs)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((decode + "/libjpeg").c_str(), BM_JpegDecodeLibjpeg, ifast)
        ->Unit(benchmark::kMillisecond);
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
