// Fuzz entry: any bytes as a PCX file through the PCX decoder, pumped as the page conversion does.
#include <memory>

#include "printpath/imagepipeline/PCXDecodeTransform.h"
#include "printpath/imagepipeline/fuzz/FuzzPump.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace ZuImagePipeline;
  TransformChain chain;
  chain.Append(std::make_unique<CPCXDecodeTransform>());
  chain.SetDefaultInputInfo(zufuzz::PageDefaults(1, 1, 100));
  zufuzz::PumpChain(chain, data, size);
  return 0;
}
