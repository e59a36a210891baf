// Fuzz entry: any bytes as a bitmap file through the bitmap decoder, pumped as the page conversion does.
#include <memory>

#include "printpath/imagepipeline/BitmapDecodeTransform.h"
#include "printpath/imagepipeline/fuzz/FuzzPump.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace ZuImagePipeline;
  TransformChain chain;
  chain.Append(std::make_unique<CBitmapDecodeTransform>());
  ImageInfo defaults;  // what the page conversion sets before the decoder reads the file's own values
  defaults.m_lWidth = 1728;
  defaults.m_lBitsPerPixel = 24;
  defaults.m_lComponents = 3;
  defaults.m_lXResolution = 200 * kOneDpi;
  defaults.m_lYResolution = 100 * kOneDpi;
  defaults.m_lHeight = kUnknownHeight;
  chain.SetDefaultInputInfo(defaults);
  zufuzz::PumpChain(chain, data, size);
  return 0;
}
