#include "printpath/faxmanager/DecoderTrace.h"

#include <cstring>
#include <string>

#include "foundation/logging/Logging.h"
#include "printpath/imagepipeline/JPEGDecodeTransform.h"

// The lines are the decoders': they stay in the image pipeline's module.
ZU_LOG_SOURCE_FILE(ZuLogging::Modules::FaxImageUtils);

namespace ZuFax {

void TraceDecoderLine(DWORD dwLevel, const char* pszText, void*) {
  if (pszText == nullptr) return;
  const std::u16string wsText(pszText, pszText + std::strlen(pszText));
  ZU_LOG_MODULE(dwLevel, u"%s", wsText.c_str());
}

void InstallDecoderTrace(ZuImagePipeline::CJPEGDecodeTransform& decoder) {
  decoder.SetTraceCallback(TraceDecoderLine, nullptr);
}

}  // namespace ZuFax
