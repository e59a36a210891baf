#pragma once
// Internal: change notifications between the processes of a root.
//
// Every printer folder holds a "changes" file, and the spooler folder one for the whole spooler: 32 counters, one
// per bit of the PRINTER_CHANGE_* mask, mapped shared. A change bumps the counters of its bits in the printer's
// file and in the spooler's, then wakes every waiter of the root (zu::kernel::NotifyWaiters). A notification
// handle remembers the counters it has seen and is signalled while a counter of its filter differs;
// FindNextPrinterChangeNotification reports those bits and catches up.
#include <string_view>

#include "platform/base/WinTypes.h"

namespace zu::spool {

// `printer` empty: a change of the spooler only (ports, drivers, monitors).
void NoteChange(std::u16string_view printer, DWORD flags);

}  // namespace zu::spool
