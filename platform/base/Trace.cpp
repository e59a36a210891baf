/*
 * Decides which channels are traced and writes their lines to stderr or a file. The first call of
 * Enabled, Line or Configure loads the environment's settings, and Apply turns them into a bit
 * mask and a descriptor. Enabled reads the mask without the mutex, so a silent channel stays
 * cheap; the descriptor and the set of seen keys are used under it.
 */
#include "platform/base/Trace.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <unistd.h>

namespace zu::trace {
namespace {

// Counted from the last enumerator, so a new channel must go before WinUsb or this line must
// change. The count must stay below 32 for the mask's shifts.
constexpr int kChannels = static_cast<int>(Channel::WinUsb) + 1;

std::atomic<std::uint32_t> g_mask{0};
std::once_flag g_loaded;
// Guards the descriptor: a line is never written to one that Configure has just closed.
std::mutex g_lock;
int g_fd = STDERR_FILENO;
// Never destroyed: a line may be traced while statics are torn down at exit.
std::set<std::string>& Seen() {
  static auto* seen = new std::set<std::string>;
  return *seen;
}

// Each separator ends a name, so "module, file" also yields an empty name between comma and space,
// which matches no channel.
std::uint32_t ParseChannels(const char* text) {
  std::uint32_t mask = 0;
  std::string_view rest = text ? text : "";
  while (!rest.empty()) {
    size_t end = rest.find_first_of(", ");
    std::string_view name = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (name == "all") mask = (1u << kChannels) - 1;
    for (int c = 0; c < kChannels; ++c)
      if (name == ChannelName(static_cast<Channel>(c))) mask |= 1u << c;
  }
  return mask;
}

void Apply(const char* channels, const char* path) {
  int fd = STDERR_FILENO;
  if (path && *path) {
    fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) fd = STDERR_FILENO;
  }
  std::lock_guard guard(g_lock);
  Seen().clear();
  // Stderr belongs to the process and is never closed here.
  if (g_fd != STDERR_FILENO) ::close(g_fd);
  g_fd = fd;
  g_mask.store(ParseChannels(channels), std::memory_order_release);
}

void Load() {
  std::call_once(g_loaded, [] {
    // Opening the file may set errno, which a traced caller must not notice.
    const int saved = errno;
    Apply(std::getenv("ZU_TRACE"), std::getenv("ZU_TRACE_FILE"));
    errno = saved;
  });
}

}  // namespace

const char* ChannelName(Channel channel) {
  switch (channel) {
    case Channel::Advapi: return "advapi";
    case Channel::Com: return "com";
    case Channel::Crypt: return "crypt";
    case Channel::File: return "file";
    case Channel::Gdi: return "gdi";
    case Channel::Kernel: return "kernel";
    case Channel::Module: return "module";
    case Channel::Msi: return "msi";
    case Channel::Net: return "net";
    case Channel::Registry: return "registry";
    case Channel::SetupApi: return "setupapi";
    case Channel::Shell: return "shell";
    case Channel::Spooler: return "spooler";
    case Channel::User: return "user";
    case Channel::WinInet: return "wininet";
    case Channel::WinUsb: return "winusb";
  }
  return "?";
}

bool Enabled(Channel channel) {
  Load();
  return (g_mask.load(std::memory_order_acquire) >> static_cast<int>(channel)) & 1u;
}

void Line(Channel channel, const char* format, ...) {
  if (!Enabled(channel)) return;
  const int saved = errno;
  char line[1100];
  int n = std::snprintf(line, sizeof line, "zu:%s:%d:%d: ", ChannelName(channel), static_cast<int>(::getpid()),
                        static_cast<int>(::gettid()));
  va_list args;
  va_start(args, format);
  // One byte is held back for the newline. vsnprintf returns the untruncated length, hence the
  // clamp below to what it really stored.
  int text = std::vsnprintf(line + n, sizeof line - n - 1, format, args);
  va_end(args);
  size_t length = static_cast<size_t>(n) + (text < 0 ? 0 : std::min<size_t>(text, sizeof line - n - 2));
  line[length++] = '\n';
  {
    std::lock_guard guard(g_lock);
    (void)!::write(g_fd, line, length);
  }
  errno = saved;
}

bool FirstTime(const char* key) {
  std::lock_guard guard(g_lock);
  return Seen().insert(key).second;
}

void Configure(const char* channels, const char* path) {
  // Uses up the once flag first; otherwise a later trace would load the environment over these
  // settings.
  Load();
  Apply(channels, path);
}

}  // namespace zu::trace
