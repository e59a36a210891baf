#pragma once
// The page conversion's file pump for fuzz entries: the input is the file, read in 16 KB chunks at the positions the
// driver asks for; the output is dropped. A chain must finish or fail within a bounded number of calls.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "printpath/imagepipeline/TransformChain.h"

namespace zufuzz {

// What the page conversion sets before a decoder reads the file's own values.
inline ZuImagePipeline::ImageInfo PageDefaults(LONG lBitsPerPixel, LONG lComponents, LONG lYDpi) {
  using namespace ZuImagePipeline;
  ImageInfo defaults;
  defaults.m_lWidth = 1728;
  defaults.m_lBitsPerPixel = lBitsPerPixel;
  defaults.m_lComponents = lComponents;
  defaults.m_lXResolution = 200 * kOneDpi;
  defaults.m_lYResolution = lYDpi * kOneDpi;
  defaults.m_lHeight = kUnknownHeight;
  return defaults;
}

inline void PumpChain(ZuImagePipeline::TransformChain& chain, const uint8_t* data, size_t size) {
  using namespace ZuImagePipeline;
  // Every call takes input, gives output or moves a stage on; far more calls than bytes and rows is a hang.
  const size_t maxCalls = 64 + 8 * size;
  DWORD pos = 0;
  for (size_t calls = 0; calls < maxCalls; ++calls) {
    const DWORD cb = pos < size ? static_cast<DWORD>(size - pos < kChunkSize ? size - pos : kChunkSize) : 0;
    DWORD consumed = 0, next = 0;
    const TransformStatus status =
        RunTransformChain(&chain, cb, cb != 0 ? data + pos : nullptr, &consumed, &next, 0, nullptr, nullptr, nullptr);
    if (status & (kStatusDone | kStatusInputError | kStatusFatal)) return;
    pos = next;
  }
  std::fprintf(stderr, "the chain neither finished nor failed after %zu calls\n", maxCalls);
  std::abort();
}

}  // namespace zufuzz
