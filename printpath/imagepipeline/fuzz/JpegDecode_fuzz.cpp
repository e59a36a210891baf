// Fuzz entry: any bytes as a JPEG file through the JPEG decoder, pumped as the page conversion does; the first
// byte picks the decoder's options (packed output, the alternative table, a height from DNL) and is not part of
// the file.
#include <memory>

#include "printpath/imagepipeline/JPEGDecodeTransform.h"
#include "printpath/imagepipeline/fuzz/FuzzPump.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace ZuImagePipeline;
  if (size == 0) return 0;
  const uint8_t options = data[0];
  TransformChain chain;
  CTransform* decoder = chain.Append(std::make_unique<CJPEGDecodeTransform>());
  decoder->m_aqwParameters[CJPEGDecodeTransform::kSlotInterleavedOutput] = options & 1;
  decoder->m_aqwParameters[CJPEGDecodeTransform::kSlotAlternativeAcTable] = (options >> 1) & 1;
  ImageInfo defaults;  // what the page conversion sets before the decoder reads the file's own values
  defaults.m_lWidth = 1728;
  defaults.m_lBitsPerPixel = 24;
  defaults.m_lComponents = 3;
  defaults.m_lXResolution = 200 * kOneDpi;
  defaults.m_lYResolution = 200 * kOneDpi;
  defaults.m_lHeight = kUnknownHeight;
  defaults.m_lDNL = (options >> 2) & 1;
  chain.SetDefaultInputInfo(defaults);
  zufuzz::PumpChain(chain, data + 1, size - 1);
  return 0;
}
