#pragma once
// The image decoders report through a callback rather than the tracing module, so that the codecs run without
// one; the print path hands their lines to the image pipeline's log module.
#include "platform/base/WinTypes.h"

namespace ZuImagePipeline {
class CJPEGDecodeTransform;
}

namespace ZuFax {

// Writes a decoder's line into the FaxImageUtils log at the decoder's level.
void TraceDecoderLine(DWORD dwLevel, const char* pszText, void* pvContext);
void InstallDecoderTrace(ZuImagePipeline::CJPEGDecodeTransform& decoder);

}  // namespace ZuFax
