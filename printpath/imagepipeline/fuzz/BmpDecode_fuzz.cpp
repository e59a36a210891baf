// Fuzz entry: any bytes as a bitmap file through the bitmap decoder, pumped as the page conversion does.
#include <memory>

#include "printpath/imagepipeline/BitmapDecodeTransform.h"
#include "printpath/imagepipeline/fuzz/FuzzPump.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace ZuImagePipeline;
  TransformChain chain;
  chain.Append(std::make_unique<CBitmapDecodeTransform>());
  chain.SetDefaultInputInfo(zufuzz::PageDefaults(24, 3, 100));
  zufuzz::PumpChain(chain, data, size);
  return 0;
}
