#include "sim/rundll32/RunDll32Line.h"

namespace zu::rundll32 {
namespace {

bool IsBlank(char16_t c) {
  return c == u' ' || c == u'\t';
}

}  // namespace

bool Parse(std::u16string_view s, Line& line) {
  size_t i = 0;
  // The program: inside leading quotes, else up to the first blank.
  if (i < s.size() && s[i] == u'"') {
    const size_t close = s.find(u'"', 1);
    if (close == std::u16string_view::npos) return false;
    i = close + 1;
  } else {
    while (i < s.size() && !IsBlank(s[i])) ++i;
  }
  while (i < s.size() && IsBlank(s[i])) ++i;
  // The library, which may hold blanks: up to its closing quote or the comma.
  size_t comma;
  if (i < s.size() && s[i] == u'"') {
    const size_t close = s.find(u'"', i + 1);
    if (close == std::u16string_view::npos) return false;
    line.dll = std::u16string(s.substr(i + 1, close - i - 1));
    comma = close + 1;
    while (comma < s.size() && IsBlank(s[comma])) ++comma;
    if (comma >= s.size() || s[comma] != u',') return false;
  } else {
    comma = s.find(u',', i);
    if (comma == std::u16string_view::npos) return false;
    line.dll = std::u16string(s.substr(i, comma - i));
    while (!line.dll.empty() && IsBlank(line.dll.back())) line.dll.pop_back();
  }
  size_t j = comma + 1;
  const size_t entryStart = j;
  while (j < s.size() && !IsBlank(s[j])) ++j;
  line.entry = std::u16string(s.substr(entryStart, j - entryStart));
  if (line.dll.empty() || line.entry.empty()) return false;
  // One separator; everything after it is the entry's.
  line.text = j < s.size() ? std::u16string(s.substr(j + 1)) : std::u16string();
  return true;
}

}  // namespace zu::rundll32
