/*
 * Passes a variable argument list on to the fax service's log module, and drops the line when
 * there is no module.
 */
#include "faxservice/service/ServiceTrace.h"

#include <cstdarg>

#include "foundation/logging/Logging.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::FaxService);

namespace ZuDeviceModel {

void ServiceTrace(DWORD dwLevel, const WCHAR* pszFormat, ...) {
  ZuLogging::CLogModule* pModule = ZuLogModule();
  if (pModule == nullptr) return;
  va_list args;
  va_start(args, pszFormat);
  pModule->TraceFormatV(nullptr, dwLevel, pszFormat, args);
  va_end(args);
}

}  // namespace ZuDeviceModel
