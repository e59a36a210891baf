#pragma once
// The layer's own trace, one channel per family, apart from the system's log (foundation/logging): what the
// layer cannot do for a caller (an entry not built, a table full) shows here, off unless asked for.
//
//   ZU_TRACE       the channels to trace, by name, separated by commas or spaces ("module,file"); "all" turns
//                  on every channel. An unknown name is ignored.
//   ZU_TRACE_FILE  a Linux path the lines are appended to (made with mode 0600 when missing); without it, or when
//                  it cannot be opened, the lines go to stderr.
//
// Both are read once per process, at its first trace. A line is "zu:<channel>:<pid>:<tid>: <text>" and is written
// with one write, so the lines of the threads and processes that share a file never mix. Tracing changes neither
// errno nor the last error.
#include "platform/base/Export.h"

namespace zu::trace {

enum class Channel {
  Advapi,
  Com,
  Crypt,
  File,
  Gdi,
  Kernel,
  Module,
  Msi,
  Net,
  Registry,
  SetupApi,
  Shell,
  Spooler,
  User,
  WinInet,
  WinUsb,
};

// The channel's name in ZU_TRACE and in its lines: "advapi", "com", …, "setupapi", "wininet", "winusb".
const char* ChannelName(Channel channel);

bool Enabled(Channel channel);

// One line on the channel when it is on; a longer text is cut to fit a line of 1100 bytes.
void Line(Channel channel, const char* format, ...) __attribute__((format(printf, 2, 3)));

// True the first time the process asks about `key` (since its start, or since Configure): for lines that are
// said once per process.
bool FirstTime(const char* key);

// Test seam: replaces what the environment said, as if ZU_TRACE were `channels` and ZU_TRACE_FILE `path` (null
// or empty: stderr), and forgets which keys FirstTime has seen.
ZU_API void Configure(const char* channels, const char* path);

}  // namespace zu::trace
