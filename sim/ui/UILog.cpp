/*
 * Appends lines to a file and converts text for them. The constructor makes the folders and opens
 * the file; Write then sends whole lines under a mutex, and a descriptor below 0 makes it do
 * nothing.
 */
#include "sim/ui/UILog.h"

#include "platform/base/Utf.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace zu::sim::ui {

namespace {

// The search starts at 1 to pass over a leading slash: "/r/ui/a.log" makes "/r" and "/r/ui".
// Results are ignored because a folder may already exist.
void MakeParents(const std::string& path) {
  for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1))
    ::mkdir(path.substr(0, at).c_str(), 0777);
}

}  // namespace

UILog::UILog(const std::string& path) : m_path(path) {
  if (path.empty()) return;
  MakeParents(path);
  m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
}

UILog::~UILog() {
  if (m_fd >= 0) ::close(m_fd);
}

void UILog::Write(const std::string& line) {
  std::lock_guard<std::mutex> guard(m_lock);
  if (m_fd < 0) return;
  // The newline is joined on first so that line and ending go out in one write; O_APPEND places
  // each write at the end of the file.
  const std::string text = line + "\n";
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(m_fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // An error other than an interruption gives up the rest of the line without telling the
    // caller.
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

std::string Utf8(const std::u16string& text) { return zu::ToUtf8(text); }

std::string Utf8(const char16_t* text) { return text ? zu::ToUtf8(text) : std::string(); }

std::u16string Utf16(const std::string& text) { return zu::ToUtf16(text); }

std::string Quote(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace zu::sim::ui
