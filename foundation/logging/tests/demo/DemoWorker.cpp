// The demo's second source file, so that per-source-file keys have something to select.
#include "foundation/logging/Logging.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::Utils);

namespace ZuDemo {

void Work(int nPhase) {
  ZU_LOG_FUNCTION(u"ZuDemo::CWorker::Work");
  ZU_LOG(ZuLogging::kLogInfo, u"working in phase %d", nPhase);
}

}  // namespace ZuDemo
