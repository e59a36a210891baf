/*
 * Builds repeatable test pages, sends them through the project's transforms or through libjpeg,
 * and measures how far the results differ. Raster carries the pixels between all these steps, with
 * components interleaved and no record of their colour space, so callers must track whether they
 * hold RGB or YCbCr. The libjpeg helpers share one error structure that turns fatal errors into a
 * jump back and counts warnings. The marker helpers walk the header segments of a finished file up
 * to the scan, so tests can check tables and offsets without decoding.
 */
#pragma once
// Helpers of the JPEG tests: deterministic pages, our encoder and decoder run through a chain, libjpeg as an
// in-process peer (raw components, no colour conversion, no smoothing), and marker parsing of our files.
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <string>
#include <vector>

// Our Win32 types first: libjpeg's headers then leave TRUE and FALSE alone.
#include "printpath/imagepipeline/ConvertColorSpaceTransform.h"
#include "printpath/imagepipeline/JPEGDecodeTransform.h"
#include "printpath/imagepipeline/JPEGEncodeTransform.h"
#include "printpath/testing/PipelineTestUtil.h"

#include <jpeglib.h>

namespace ZuImagePipeline::jpegtest {

using pipetest::Bytes;

struct Raster {
  int width = 0, height = 0, comps = 0;
  Bytes pixels;  // rows of width × comps bytes, components interleaved
  BYTE At(int x, int y, int c) const { return pixels[(static_cast<size_t>(y) * width + x) * comps + c]; }
};

// The length of pixel sets the component count, so one byte gives a gray page and three give a
// colour page.
inline Raster Flat(int width, int height, Bytes pixel) {
  Raster r{width, height, static_cast<int>(pixel.size()), {}};
  for (int i = 0; i < width * height; ++i) r.pixels.insert(r.pixels.end(), pixel.begin(), pixel.end());
  return r;
}

// A page like a faxed letter, in RGB: white paper, lines of glyph-like black strokes, a coloured logo, a gray
// gradient band and a photo-like patch.
inline Raster TextPage(int width, int height, int comps, unsigned seed = 7) {
  Raster r{width, height, comps, Bytes(static_cast<size_t>(width) * height * comps, 255)};
  unsigned x = seed * 2654435761u + 12345;
  // A xorshift generator: the same seed gives the same page on each run. Adding, removing or
  // reordering a draw changes everything drawn afterwards, and with it the checksums the tests
  // pin.
  auto rnd = [&x]() {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
  };
  auto put = [&](int px, int py, BYTE cr, BYTE cg, BYTE cb) {
    if (px < 0 || py < 0 || px >= width || py >= height) return;
    BYTE* p = &r.pixels[(static_cast<size_t>(py) * width + px) * comps];
    if (comps == 1) {
      // The weights add up to 16, so the shift by 4 keeps white at 255 and black at 0.
      p[0] = static_cast<BYTE>((5 * cr + 9 * cg + 2 * cb) >> 4);
    } else {
      p[0] = cr;
      p[1] = cg;
      p[2] = cb;
    }
  };
  // Text scales with the page: height 2200 gives lines of 36 rows and glyphs of 12 pixels, while
  // the minimums of 8 and 4 keep strokes drawable on small pages.
  const int line = std::max(8, height / 60), glyph = std::max(4, line / 3);
  for (int ty = line; ty + line < height * 3 / 4; ty += line) {
    for (int tx = glyph; tx + glyph < width - glyph; tx += glyph + glyph / 3) {
      if (rnd() % 9 == 0) continue;  // spaces between words
      const unsigned shape = rnd();
      for (int s = 0; s < 3; ++s) {
        // Bits 0 to 2 of shape switch the three strokes on, bits 3 to 5 make them vertical, and
        // higher bits modulo glyph place a vertical stroke. Horizontal strokes ignore sx and lie
        // at half the glyph height.
        if (!(shape >> s & 1)) continue;
        const bool vertical = (shape >> (s + 3)) & 1;
        const int sx = tx + static_cast<int>((shape >> (s * 4 + 6)) % glyph);
        for (int i = 0; i < glyph; ++i) {
          for (int w = 0; w < 2; ++w) put(vertical ? sx + w : tx + i, vertical ? ty + i : ty + glyph / 2 + w, 0, 0, 0);
        }
      }
    }
  }
  // The last quarter of the page is split into thirds: gradient, coloured area, noisy patch. The
  // formulas stay within 0 to 255, so the byte casts do not wrap; the noise, for instance, runs
  // from 68 to 217.
  const int band = height * 3 / 4;
  for (int py = band; py < height; ++py) {
    for (int px = 0; px < width; ++px) {
      if (px < width / 3) {
        const BYTE g = static_cast<BYTE>(255 * px / std::max(1, width / 3));
        put(px, py, g, g, g);
      } else if (px < 2 * width / 3) {
        put(px, py, static_cast<BYTE>(200 + 40 * std::sin(px * 0.05)), static_cast<BYTE>(60 + (py - band) % 90),
            static_cast<BYTE>(40 + 30 * std::cos(py * 0.07)));
      } else {
        const BYTE n = static_cast<BYTE>(128 + 60 * std::sin(px * 0.11 + py * 0.05) + (rnd() % 30));
        put(px, py, n, static_cast<BYTE>(n / 2 + 60), static_cast<BYTE>(255 - n));
      }
    }
  }
  return r;
}

// The height is passed apart from the raster, so a caller can announce kUnknownHeight while still
// sending all the rows.
inline ImageInfo RasterInfo(const Raster& r, LONG height, LONG dpi = 200) {
  return pipetest::Info(r.width, 8 * r.comps, r.comps, height, dpi, dpi);
}

// Our encoder through the driver, rows as they are; height -1 leaves it to be counted.
inline TransformStatus EncodeOurs(const Raster& r, std::vector<ULONGLONG> params, Bytes* jpeg, bool knownHeight = true,
                                  LONG dpi = 200) {
  std::vector<pipetest::StageSpec> stages;
  stages.push_back(pipetest::StageSpec{std::make_unique<CJPEGEncodeTransform>(), std::move(params)});
  return pipetest::RunRows(std::move(stages), RasterInfo(r, knownHeight ? r.height : kUnknownHeight, dpi),
                           r.pixels, jpeg);
}

// RGB rows to YCbCr with the colour-space transform (mode 3), as the page conversion does before coding.
inline Raster ToYCbCr(const Raster& rgb) {
  Raster out = rgb;
  std::vector<pipetest::StageSpec> stages;
  stages.push_back(pipetest::Stage<CConvertColorSpaceTransform>({3}));
  // The copy was needed for its dimensions; clearing it keeps RGB samples out of the converted
  // result.
  out.pixels.clear();
  pipetest::RunRows(std::move(stages), RasterInfo(rgb, rgb.height), rgb.pixels, &out.pixels);
  return out;
}

inline Raster ToYCbCrIf(int comps, const Raster& r) { return comps == 3 ? ToYCbCr(r) : r; }

struct Decoded {
  TransformStatus status = 0;
  Raster raster;
  ImageInfo info;  // the decoder's output record
  std::vector<std::string> traces;
};

inline void CollectTrace(DWORD /*level*/, const char* text, void* context) {
  static_cast<std::vector<std::string>*>(context)->push_back(text);
}

// Our decoder through the driver.
inline Decoded DecodeOurs(const Bytes& jpeg, std::vector<ULONGLONG> params = {}, LONG dnlFlag = 0,
                          DWORD chunk = kChunkSize) {
  Decoded d;
  auto decoder = std::make_unique<CJPEGDecodeTransform>();
  decoder->SetTraceCallback(CollectTrace, &d.traces);
  // Ownership of the decoder moves into the chain, so this pointer is good just as long as the
  // chain lives; m_outputInfo is read through it before the function returns.
  CJPEGDecodeTransform* raw = decoder.get();
  std::vector<pipetest::StageSpec> stages;
  stages.push_back(pipetest::StageSpec{std::move(decoder), std::move(params)});
  auto chain = pipetest::MakeChain(std::move(stages));
  // A starting record for the chain. The raster's width and component count come from the
  // decoder's output record, so a gray file still yields one component.
  ImageInfo in = pipetest::Info(1728, 24, 3, kUnknownHeight, 100, 100);
  in.m_lDNL = dnlFlag;
  chain->SetDefaultInputInfo(in);
  d.status = PumpChain(*chain, jpeg.data(), jpeg.size(), &d.raster.pixels, chunk);
  d.info = raw->m_outputInfo;
  d.raster.width = d.info.m_lWidth;
  d.raster.comps = d.info.m_lComponents;
  const size_t row = static_cast<size_t>(d.raster.width) * std::max(1, d.raster.comps);
  // Derived from the bytes delivered: 3,110,400 bytes at 1728 x 3 = 5184 per row make 600 rows. A
  // partial last row is not counted, and a width of zero gives height 0 instead of a division by
  // zero.
  d.raster.height = row == 0 ? 0 : static_cast<int>(d.raster.pixels.size() / row);
  return d;
}

// ---- libjpeg ----

struct LibjpegError {
  // Must stay the first member: the callbacks receive a pointer to mgr and cast it to the whole
  // structure.
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  int warnings = 0;
  std::string message;
};

// libjpeg requires that this callback does not return, so it saves the text and jumps to the
// setjmp of the running helper. The text replaces any warnings gathered so far.
inline void LibjpegErrorExit(j_common_ptr cinfo) {
  auto* e = reinterpret_cast<LibjpegError*>(cinfo->err);
  char text[JMSG_LENGTH_MAX];
  (*cinfo->err->format_message)(cinfo, text);
  e->message = text;
  std::longjmp(e->jump, 1);
}

inline void LibjpegEmit(j_common_ptr cinfo, int level) {
  auto* e = reinterpret_cast<LibjpegError*>(cinfo->err);
  // Warnings have level -1. They do not stop libjpeg, so a decode can end with ok set and warnings
  // above zero; a test that wants a flawless file has to check both.
  if (level >= 0) return;  // trace messages
  ++e->warnings;
  char text[JMSG_LENGTH_MAX];
  (*cinfo->err->format_message)(cinfo, text);
  e->message += text;
  e->message += "; ";
}

struct LibjpegDecoded {
  bool ok = false;
  int warnings = 0;
  std::string message;
  Raster raster;
  bool sawJfif = false;
  int densityUnit = 0, xDensity = 0, yDensity = 0;
};

// libjpeg's own components: no colour conversion, samples replicated when upsampled.
inline LibjpegDecoded LibjpegDecodeRaw(const Bytes& jpeg) {
  LibjpegDecoded out;
  jpeg_decompress_struct cinfo;
  LibjpegError err;
  cinfo.err = jpeg_std_error(&err.mgr);
  // jpeg_std_error fills in the default handlers, so the replacements have to come after it.
  err.mgr.error_exit = LibjpegErrorExit;
  err.mgr.emit_message = LibjpegEmit;
  jpeg_create_decompress(&cinfo);
  // A fatal error lands here with a nonzero value; ok is still false, and the message says why.
  if (setjmp(err.jump) != 0) {
    out.message = err.message;
    out.warnings = err.warnings;
    jpeg_destroy_decompress(&cinfo);
    return out;
  }
  jpeg_mem_src(&cinfo, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
  jpeg_read_header(&cinfo, TRUE);
  // jpeg_read_header sets the decoding defaults, so these overrides belong between it and
  // jpeg_start_decompress. Equal input and output colour spaces switch conversion off, which also
  // keeps CIELAB components as they were coded.
  cinfo.out_color_space = cinfo.jpeg_color_space;
  cinfo.do_fancy_upsampling = FALSE;
  cinfo.do_block_smoothing = FALSE;
  jpeg_start_decompress(&cinfo);
  out.sawJfif = cinfo.saw_JFIF_marker;
  out.densityUnit = cinfo.density_unit;
  out.xDensity = cinfo.X_density;
  out.yDensity = cinfo.Y_density;
  Raster& r = out.raster;
  r.width = static_cast<int>(cinfo.output_width);
  r.height = static_cast<int>(cinfo.output_height);
  r.comps = cinfo.output_components;
  r.pixels.resize(static_cast<size_t>(r.width) * r.height * r.comps);
  while (cinfo.output_scanline < cinfo.output_height) {
    // jpeg_read_scanlines advances output_scanline, which is both the loop counter and the row's
    // position in the buffer.
    JSAMPROW row = &r.pixels[static_cast<size_t>(cinfo.output_scanline) * r.width * r.comps];
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  out.ok = true;
  // Copied after jpeg_finish_decompress, since reading on to the end of the file can still raise
  // warnings.
  out.warnings = err.warnings;
  out.message = err.message;
  return out;
}

struct LibjpegOptions {
  int hY = 2, vY = 2;           // luminance sampling (chrominance 1 × 1)
  unsigned restartMcus = 0;     // restart interval in MCUs
  // Each pointer refers to 64 entries owned by the caller, which must stay valid during the call.
  const BYTE* lumZigzag = nullptr;  // quantisation tables (zigzag order); null: the example tables
  const BYTE* chromZigzag = nullptr;
};

// libjpeg coding rows as they are (YCbCr or gray), baseline, example Huffman tables.
inline Bytes LibjpegEncodeRaw(const Raster& r, const LibjpegOptions& o = {}) {
  jpeg_compress_struct cinfo;
  LibjpegError err;
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = LibjpegErrorExit;
  jpeg_create_compress(&cinfo);
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  if (setjmp(err.jump) != 0) {
    jpeg_destroy_compress(&cinfo);
    std::free(mem);
    return {};
  }
  jpeg_mem_dest(&cinfo, &mem, &size);
  cinfo.image_width = static_cast<JDIMENSION>(r.width);
  cinfo.image_height = static_cast<JDIMENSION>(r.height);
  cinfo.input_components = r.comps;
  // Has to be set before jpeg_set_defaults, which derives its settings from it. Equal input and
  // file colour spaces mean the rows are coded without conversion.
  cinfo.in_color_space = r.comps == 1 ? JCS_GRAYSCALE : JCS_YCbCr;
  jpeg_set_defaults(&cinfo);
  jpeg_set_colorspace(&cinfo, r.comps == 1 ? JCS_GRAYSCALE : JCS_YCbCr);
  // jpeg_set_colorspace resets the sampling factors, so they are chosen after it.
  cinfo.comp_info[0].h_samp_factor = r.comps == 1 ? 1 : o.hY;
  cinfo.comp_info[0].v_samp_factor = r.comps == 1 ? 1 : o.vY;
  for (int c = 1; c < r.comps; ++c) cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1;
  cinfo.restart_interval = o.restartMcus;
  const BYTE* tables[2] = {o.lumZigzag, o.chromZigzag};
  for (int t = 0; t < 2; ++t) {
    // Without a table of the caller's, the one installed by jpeg_set_defaults stays in place.
    if (tables[t] == nullptr) continue;
    unsigned natural[64];
    for (int k = 0; k < 64; ++k) natural[kJpegNaturalOrder[k]] = tables[t][k];
    // libjpeg takes the entries in natural order; a scale of 100 percent leaves them unchanged,
    // and TRUE limits them to 255 for baseline.
    jpeg_add_quant_table(&cinfo, t, natural, 100, TRUE);
  }
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<BYTE*>(&r.pixels[static_cast<size_t>(cinfo.next_scanline) * r.width * r.comps]);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  // mem and size are final once jpeg_finish_compress has run. Destroying the compressor does not
  // release this buffer, so it is copied and then freed here.
  Bytes out(mem, mem + size);
  std::free(mem);
  return out;
}

// ---- comparisons and markers ----

inline int MaxDifference(const Raster& a, const Raster& b) {
  // Larger than any difference between two bytes, so a mismatch in shape fails whatever limit a
  // test sets.
  if (a.width != b.width || a.height != b.height || a.comps != b.comps) return 9999;
  int worst = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) worst = std::max(worst, std::abs(a.pixels[i] - b.pixels[i]));
  return worst;
}

inline double Psnr(const Raster& a, const Raster& b) {
  // Zero fails a test's lower bound when sizes differ or nothing was decoded; 99 stands for
  // identical pixels, where the formula would divide by zero. An error of one level everywhere
  // gives about 48.1 dB.
  if (a.pixels.size() != b.pixels.size() || a.pixels.empty()) return 0;
  double se = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) se += std::pow(a.pixels[i] - b.pixels[i], 2);
  if (se == 0) return 99;
  return 10 * std::log10(255.0 * 255.0 * a.pixels.size() / se);
}

struct Segment {
  BYTE code = 0;
  size_t offset = 0;  // of the 0xFF
  Bytes body;         // after the length
};

// The segments up to and including SOS.
inline std::vector<Segment> HeaderSegments(const Bytes& f) {
  std::vector<Segment> out;
  // Skips the two bytes of SOI.
  size_t i = 2;
  while (i + 4 <= f.size() && f[i] == 0xFF) {
    Segment s;
    s.code = f[i + 1];
    s.offset = i;
    const size_t len = (static_cast<size_t>(f[i + 2]) << 8) | f[i + 3];
    // The length counts its own two bytes but not the marker. A DQT length of 67 therefore means a
    // body of 65 bytes and the next marker 69 bytes on. A damaged or cut-off segment ends the
    // walk, and those before it are still returned.
    if (len < 2 || i + 2 + len > f.size()) break;
    s.body.assign(f.begin() + static_cast<long>(i + 4), f.begin() + static_cast<long>(i + 2 + len));
    out.push_back(s);
    i += 2 + len;
    if (s.code == JpegMarker::kSOS) break;
  }
  return out;
}

inline const Segment* Find(const std::vector<Segment>& segs, BYTE code, int nth = 0) {
  for (const Segment& s : segs) {
    // nth counts down only when the code matches, so nth = 1 passes over the first match and
    // returns the second. The pointer leads into segs and is valid only while that vector exists.
    if (s.code == code && nth-- == 0) return &s;
  }
  return nullptr;
}

// A copy of the nth segment's body (empty when there is none).
inline Bytes SegmentBody(const Bytes& file, BYTE code, int nth = 0) {
  const auto segs = HeaderSegments(file);
  const Segment* s = Find(segs, code, nth);
  return s == nullptr ? Bytes{} : s->body;
}

// Offset of the entropy-coded data (just after SOS).
inline size_t ScanStart(const Bytes& f) {
  const auto segs = HeaderSegments(f);
  const Segment* sos = Find(segs, JpegMarker::kSOS);
  // Four bytes cover marker and length: with three components the SOS body has 10 bytes, so the
  // data starts 14 after the 0xFF. Zero means that no SOS was found.
  return sos == nullptr ? 0 : sos->offset + 4 + sos->body.size();
}

}  // namespace ZuImagePipeline::jpegtest
