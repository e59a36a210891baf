// Fuzz entry for the fax encoder: the first bytes choose the width, the coding, the minimum line length and the
// vertical resolution, the rest are rows. Each call gets exactly the output strip the encoder reported, so that a
// worst case larger than the strip shows as an overrun.
#include <cstdlib>
#include <vector>

#include "printpath/imagepipeline/FaxEncodeTransform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace ZuImagePipeline;
  constexpr size_t kHead = 5;
  if (size < kHead) return 0;
  ImageInfo info;
  info.m_lWidth = 1 + ((data[0] | (data[1] << 8)) & 0x1FFF);
  info.m_lBitsPerPixel = 1;
  info.m_lComponents = 1;
  info.m_lXResolution = 200 * kOneDpi;
  info.m_lYResolution = (data[4] & 1) ? 200 * kOneDpi : 100 * kOneDpi;
  info.m_lHeight = kUnknownHeight;
  const ULONGLONG params[kParameterSlots] = {data[2] & 3u, 0, static_cast<ULONGLONG>(data[3]) * 8};
  CFaxEncodeTransform t;
  DWORD consumed = 0, next = 0, produced = 0, pos = 0, cbIn = 0, cbOut = 0;
  ImageInfo in, out;
  if (t.SetInputImageInfo(info) != kStatusDone || t.SetParameters(params) != kStatusDone ||
      t.Start(0, nullptr, &consumed, &next, &in, &out) != kStatusReady ||
      t.GetBufferSizes(&cbIn, &cbOut) != kStatusDone) {
    std::abort();  // every width and parameter above is one the encoder takes
  }
  std::vector<BYTE> output(cbOut);
  std::vector<BYTE> row(cbIn);
  for (size_t at = kHead; at < size; at += cbIn) {
    // The last row may be short: it is repeated from the start of the data as far as needed.
    for (DWORD i = 0; i < cbIn; ++i) row[i] = data[kHead + (at - kHead + i) % (size - kHead)];
    if (t.ProcessStrip(cbIn, row.data(), &consumed, &next, cbOut, output.data(), &produced, &pos) != kStatusRow ||
        produced > cbOut) {
      std::abort();
    }
  }
  if (t.ProcessStrip(0, nullptr, &consumed, &next, cbOut, output.data(), &produced, &pos) != kStatusDone)
    std::abort();
  return 0;
}
