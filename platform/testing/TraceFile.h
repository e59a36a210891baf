#pragma once
// The layer's trace (platform/base/Trace.h) sent to a file of the test's own while it lives, and read back.
#include <fstream>
#include <sstream>
#include <string>

#include "platform/base/Trace.h"
#include "platform/testing/TestRoot.h"

namespace zu::testing {

inline std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline size_t CountOf(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Turns `channels` on (as ZU_TRACE would) into a new file below the root; back to the default at its end.
class TraceFile {
 public:
  explicit TraceFile(const char* channels) : m_path(MakeTempDir("trace") + "/trace.log") {
    zu::trace::Configure(channels, m_path.c_str());
  }
  ~TraceFile() { zu::trace::Configure(nullptr, nullptr); }
  TraceFile(const TraceFile&) = delete;
  TraceFile& operator=(const TraceFile&) = delete;

  const std::string& Path() const { return m_path; }
  std::string Text() const { return ReadText(m_path); }
  size_t Count(const std::string& what) const { return CountOf(Text(), what); }

 private:
  std::string m_path;
};

}  // namespace zu::testing
