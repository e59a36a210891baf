// Fuzz entry: any bytes as a JPEG file through the JPEG decoder, pumped as the page conversion does; the first
// byte picks the decoder's options (packed output, the alternative table, a height from DNL, RGB rows) and is not
// part of the file.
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
  decoder->m_aqwParameters[CJPEGDecodeTransform::kSlotRgbOutput] = (options >> 3) & 1;
  ImageInfo defaults = zufuzz::PageDefaults(24, 3, 200);
  defaults.m_lDNL = (options >> 2) & 1;
  chain.SetDefaultInputInfo(defaults);
  zufuzz::PumpChain(chain, data + 1, size - 1);
  return 0;
}
