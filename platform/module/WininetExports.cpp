// What "Wininet.dll" answers to GetProcAddress: nothing yet, so every lookup fails with ERROR_PROC_NOT_FOUND.
#include "platform/module/ExportTable.h"

namespace zu::module {

ZU_EXPORT_EMPTY(WininetExports)

}  // namespace zu::module
