#pragma once
// Entries the layer declares but does not build fail as a Windows stub does: last error 120
// (ERROR_CALL_NOT_IMPLEMENTED) and the Windows failure value of the entry's result type. The first call of each
// entry in a process traces "not built: <entry>" on the family's channel (platform/base/Trace.h).
//
//   BOOL DeviceIoControl(...) { return zu::NotBuilt(zu::trace::Channel::File, __func__, FALSE); }
#include "platform/base/Trace.h"
#include "platform/base/WinError.h"

namespace zu {

// Traces the entry (once per process) and sets the last error to ERROR_CALL_NOT_IMPLEMENTED.
void ReportNotBuilt(trace::Channel channel, const char* entry);

template <class T>
T NotBuilt(trace::Channel channel, const char* entry, T failure) {
  ReportNotBuilt(channel, entry);
  return failure;
}

}  // namespace zu
