/*
 * Turns lists of stages into transform chains, pumps a byte buffer through them in chunks and
 * hands back the resulting status, with the output in a caller's buffer. Specs are consumed on the
 * way: each stage moves from its spec into the chain, so a list serves one run. The rest makes
 * inputs for such runs, as image records, repeatable noise and small bitmaps, and moves byte
 * buffers to and from disk.
 */
#pragma once
// Helpers of the pipeline tests: chains from stage lists, rows and images, a minimal bitmap writer of our own
// (independent of the encoder under test), and running netpbm peers.
#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "printpath/imagepipeline/ChainPump.h"
#include "printpath/imagepipeline/TransformChain.h"

namespace ZuImagePipeline::pipetest {

using Bytes = std::vector<BYTE>;

// A stage with its parameter slots.
struct StageSpec {
  std::unique_ptr<CTransform> stage;
  std::vector<ULONGLONG> params;
};

template <class T>
StageSpec Stage(std::initializer_list<ULONGLONG> params = {}) {
  return StageSpec{std::make_unique<T>(), std::vector<ULONGLONG>(params)};
}

// StageSpec holds a unique_ptr, so a vector of specs must be moved in and cannot be built from a
// braced list of specs. Stages are appended in list order.
inline std::unique_ptr<TransformChain> MakeChain(std::vector<StageSpec> specs, TransformStatus mask = 0x0230) {
  auto chain = std::make_unique<TransformChain>();
  chain->m_wResultMask = mask;
  for (StageSpec& s : specs) {
    // Must come before the move below, which empties s.stage. Parameters past kParameterSlots are
    // dropped, and slots without one keep the stage's own value.
    for (size_t i = 0; i < s.params.size() && i < kParameterSlots; ++i) s.stage->m_aqwParameters[i] = s.params[i];
    chain->Append(std::move(s.stage));
  }
  return chain;
}

inline ImageInfo Info(LONG width, LONG bpp, LONG components, LONG height = kUnknownHeight,
                      LONG xdpi = 200, LONG ydpi = 200) {
  ImageInfo i;
  i.m_lWidth = width;
  i.m_lBitsPerPixel = bpp;
  i.m_lComponents = components;
  i.m_lXResolution = xdpi * kOneDpi;
  i.m_lYResolution = ydpi * kOneDpi;
  i.m_lHeight = height;
  i.m_lPassThrough1 = 1;
  i.m_lPassThrough2 = 7;
  return i;
}

// Runs specs over raw rows (a chain whose first stage is a row transform) with the given default record.
inline TransformStatus RunRows(std::vector<StageSpec> specs, const ImageInfo& info, const Bytes& in, Bytes* out,
                               DWORD chunk = kChunkSize) {
  auto chain = MakeChain(std::move(specs));
  // Raw rows carry no header, so their geometry has to be set before pumping.
  chain->SetDefaultInputInfo(info);
  return PumpChain(*chain, in.data(), in.size(), out, chunk);
}

inline TransformStatus RunFile(std::vector<StageSpec> specs, const Bytes& in, Bytes* out, DWORD chunk = kChunkSize,
                               std::unique_ptr<TransformChain>* keep = nullptr) {
  auto chain = MakeChain(std::move(specs));
  chain->SetDefaultInputInfo(Info(1728, 1, 1));
  const TransformStatus s = PumpChain(*chain, in.data(), in.size(), out, chunk);
  // Handed over whatever the status, so a caller can inspect the chain after a failed run too.
  if (keep != nullptr) *keep = std::move(chain);
  return s;
}

// Deterministic pseudo-random bytes.
inline Bytes Noise(size_t n, unsigned seed) {
  Bytes b(n);
  // Seed 0 starts at x = 1, giving 4 as its first byte; a state of 0 would yield only zeros.
  unsigned x = seed * 2654435761u + 1;
  for (BYTE& v : b) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    v = static_cast<BYTE>(x >> 3);
  }
  return b;
}

// Low byte first, as bitmap headers need; the buffer must already reach past the field.
inline void Put16(Bytes& b, size_t at, DWORD v) {
  b[at] = static_cast<BYTE>(v);
  b[at + 1] = static_cast<BYTE>(v >> 8);
}
inline void Put32(Bytes& b, size_t at, DWORD v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<BYTE>(v >> (8 * i));
}

// A plain bitmap: 40-byte information header, a gray or white/black colour table, stored rows (already padded).
inline Bytes MakeBmp(LONG width, LONG height, WORD bpp, const Bytes& storedRows, DWORD ppm = 7874) {
  const DWORD colours = bpp == 24 ? 0 : (1u << bpp);
  // 1 bit gives 54 + 4 * 2 = 62, 8 bits 1078, and 24 bits 54 with no table.
  const DWORD header = 54 + 4 * colours;
  Bytes b(header + storedRows.size(), 0);
  b[0] = 'B';
  b[1] = 'M';
  Put32(b, 2, static_cast<DWORD>(header + storedRows.size()));
  Put32(b, 10, header);
  Put32(b, 14, 40);
  Put32(b, 18, static_cast<DWORD>(width));
  Put32(b, 22, static_cast<DWORD>(height));
  Put16(b, 26, 1);
  Put16(b, 28, bpp);
  Put32(b, 34, static_cast<DWORD>(storedRows.size()));
  Put32(b, 38, ppm);
  Put32(b, 42, ppm);
  for (DWORD i = 0; i < colours; ++i) {
    // With two colours index 0 is white, so a set bit is black; otherwise grays rise evenly, at 4
    // bits in steps of 17.
    const BYTE level = colours == 2 ? (i == 0 ? 255 : 0) : static_cast<BYTE>(i * 255 / (colours - 1));
    b[54 + 4 * i] = b[55 + 4 * i] = b[56 + 4 * i] = level;
  }
  std::copy(storedRows.begin(), storedRows.end(), b.begin() + header);
  return b;
}

inline bool WriteFile(const std::string& path, const Bytes& data) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
  // Closes even after a short write, and counts a failed close because buffered bytes may only
  // reach the disk there.
  return std::fclose(f) == 0 && ok;
}

// A file that cannot be opened gives the same empty result as an empty one.
inline Bytes ReadFile(const std::string& path) {
  Bytes data;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return data;
  BYTE buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.insert(data.end(), buf, buf + n);
  std::fclose(f);
  return data;
}

}  // namespace ZuImagePipeline::pipetest
