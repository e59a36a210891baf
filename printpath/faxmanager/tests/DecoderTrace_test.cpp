// The decoders' trace lines reach the product log through the callback the print path installs.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "foundation/logging/LogKinds.h"
#include "foundation/testing/LogTestSupport.h"
#include "platform/file/PathMap.h"
#include "platform/testing/TestRoot.h"
#include "printpath/faxmanager/DecoderTrace.h"
#include "printpath/imagepipeline/JPEGDecodeTransform.h"

namespace ZuFax {
namespace {

TEST(DecoderTraceTest, LinesGoToTheImagePipelineLogAsGiven) {
  const std::u16string path = zu::ToWindowsPath(zu::testing::MakeTempDir("log")) + u"\\image.log";
  // The log has to be set up before the first line is traced, at a level that lets the decoder's
  // lines through.
  ZuLogging::testing::Configure(ZuLogging::testing::ModuleKey(u"FaxImageUtils"), ZuLogging::kLogInfo, 0, 15, path);
  const char* const lines[] = {
      "ZuImagePipeline::CJPEGDecodeTransform::mar_parse_sof Should be ignoring SOF height 37",
      "ZuImagePipeline::CJPEGDecodeTransform::checkForDNLMarker Should be using DNL height 37",
      "a % sign and %s stay as they are",
  };
  // The line is handed over as text and never as a format: the third one would come out changed if
  // its percent signs were interpreted.
  for (const char* line : lines) TraceDecoderLine(ZuImagePipeline::CJPEGDecodeTransform::kTraceLevel, line, nullptr);
  TraceDecoderLine(ZuImagePipeline::CJPEGDecodeTransform::kTraceLevel, nullptr, nullptr);  // nothing, no crash
  // The log is read back only after the null line, so that call must not disturb what was written
  // before it.
  const auto written = ZuLogging::testing::ReadLines(zu::ToLinuxPath(path));
  for (const char* line : lines) {
    // Searches for a substring, because a log line may carry more than the traced text.
    EXPECT_TRUE(std::any_of(written.begin(), written.end(),
                            [&](const std::string& l) { return l.find(line) != std::string::npos; }))
        << line;
  }
}

}  // namespace
}  // namespace ZuFax
