#pragma once
// The record of everything a scripted user-interface library received, one line per event, appended to a file
// (several processes may share it: each line is one append).
#include <mutex>
#include <string>

namespace zu::sim::ui {

class UILog {
 public:
  // An empty path or a file that does not open makes a log that writes nothing.
  explicit UILog(const std::string& path);
  ~UILog();
  UILog(const UILog&) = delete;
  UILog& operator=(const UILog&) = delete;

  void Write(const std::string& line);
  const std::string& Path() const { return m_path; }

 private:
  std::mutex m_lock;
  std::string m_path;
  int m_fd = -1;
};

// UTF-8 of UTF-16 text (unpaired surrogates become U+FFFD).
std::string Utf8(const std::u16string& text);
std::string Utf8(const char16_t* text);
// UTF-16 of UTF-8 text (bytes that do not decode become U+FFFD).
std::u16string Utf16(const std::string& text);
// The text in double quotes, with " and \ escaped, as the script writes it; "null" for a null pointer.
std::string Quote(const std::string& text);

}  // namespace zu::sim::ui
